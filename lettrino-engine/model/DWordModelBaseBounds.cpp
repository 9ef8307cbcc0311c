// Bounds the views lay out and select by: the data range at a table depth and the visible bounds of
// a paragraph, both read from the paragraph-level cache in document positions and reported in the
// story's positions; the visible word around a position, read from the text near it; and the
// displayed text of the selection.
//
// Deleted revision text is not hidden here: tracked-change ranges are not loaded yet, so every
// document reads as having no revisions and a paragraph mark's visibility is its displayable range's.
#include <algorithm>
#include <vector>

#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/model/DSelectionManager.h"
#include "lettrino-engine/model/WordCharacters.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"
#include "platform/core/VString.h"

namespace lettrino {

BrmResult DWordModelBase::GetDataRange(DomainType story, unsigned cp, unsigned depth, unsigned* start,
                                       unsigned* end, DDataType* type) {
  unsigned documentCp = 0;
  BrmResult rc = ToDocumentPosition(story, cp, &documentCp);
  if (rc != NO_ERROR) return rc;
  DLvc* cache = nullptr;
  rc = GetLvcPointer(&cache);
  if (rc != NO_ERROR) return rc;
  if (cache == nullptr) return generalErrNotInitialized;
  // The limits come in as story positions and are used as document positions.
  unsigned limitStart = start != nullptr ? *start : DPlex::kNotSet;
  unsigned limitEnd = end != nullptr ? *end : DPlex::kNotSet;
  if (limitStart != DPlex::kNotSet) domainManager->DomainCP2DocumentCP(limitStart, &limitStart);
  if (limitEnd != DPlex::kNotSet) domainManager->DomainCP2DocumentCP(limitEnd, &limitEnd);
  uint32_t index = 0;
  rc = cache->GetRangeIndex(documentCp, &index);
  if (rc != NO_ERROR) return rc;
  uint32_t first = 0, last = 0;
  const bool deeper = cache->Entry(index).depth > depth;
  rc = deeper ? cache->GetTableBounds(documentCp, depth + 1, limitStart, limitEnd, &first, &last)
              : cache->GetTextBounds(documentCp, limitStart, limitEnd, &first, &last);
  if (rc != NO_ERROR) return rc;
  domainManager->RestrictRangeToDomain(&first, &last);
  if (start != nullptr) *start = first;
  if (end != nullptr) *end = last;
  if (type != nullptr) *type = deeper ? kDataTable : kDataText;
  return NO_ERROR;
}

BrmResult DWordModelBase::IsMarkDisplayable(DomainType story, unsigned documentMark, bool* displayable) {
  unsigned storyMark = 0;
  domainManager->DocumentCP2DomainCP(documentMark, &storyMark, false);
  return GetDisplayableRange(story, storyMark, nullptr, nullptr, displayable, nullptr);
}

BrmResult DWordModelBase::GetVisibleParagraphBounds(DomainType story, unsigned cp, unsigned* start, unsigned* end) {
  BrmResult rc = SetDataDomain(story);
  if (rc != NO_ERROR) return rc;
  if (domainManager == nullptr) return generalErrNotInitialized;
  const unsigned size = domainManager->GetDomainSize();
  if (cp == size && cp > 0) --cp;
  unsigned documentCp = 0;
  rc = ToDocumentPosition(story, cp, &documentCp);
  if (rc != NO_ERROR) return rc;
  DLvc* cache = nullptr;
  rc = GetLvcPointer(&cache);
  if (rc != NO_ERROR) return rc;
  if (cache == nullptr) return generalErrNotInitialized;
  unsigned storyFirst = 0, storyEnd = 0;
  domainManager->DomainCP2DocumentCP(0, &storyFirst);
  domainManager->DomainCP2DocumentCP(size, &storyEnd);
  uint32_t index = 0;
  rc = cache->GetRangeIndex(documentCp, &index);
  if (rc != NO_ERROR) return rc;
  // Backwards over paragraphs of this story whose marks are hidden.
  uint32_t first = index;
  while (first > 0) {
    uint32_t previousEnd = 0;
    rc = cache->GetRangeByIndex(first - 1, nullptr, &previousEnd, nullptr);
    if (rc != NO_ERROR) return rc;
    if (previousEnd <= storyFirst) break;
    bool shown = false;
    rc = IsMarkDisplayable(story, previousEnd - 1, &shown);
    if (rc != NO_ERROR) return rc;
    if (shown) break;
    --first;
  }
  // Forwards through the first paragraph with a displayed mark, never past the story's last one.
  uint32_t last = index;
  for (;;) {
    uint32_t lastEnd = 0;
    rc = cache->GetRangeByIndex(last, nullptr, &lastEnd, nullptr);
    if (rc != NO_ERROR) return rc;
    if (lastEnd == 0 || lastEnd >= storyEnd || last + 1 >= cache->GetCount()) break;
    bool shown = false;
    rc = IsMarkDisplayable(story, lastEnd - 1, &shown);
    if (rc != NO_ERROR) return rc;
    if (shown) break;
    ++last;
  }
  uint32_t low = 0, high = 0;
  rc = cache->GetRangeByIndex(first, &low, nullptr, nullptr);
  if (rc == NO_ERROR) rc = cache->GetRangeByIndex(last, nullptr, &high, nullptr);
  if (rc != NO_ERROR) return rc;
  domainManager->RestrictRangeToDomain(&low, &high);
  if (start != nullptr) *start = low;
  if (end != nullptr) *end = high;
  return NO_ERROR;
}

namespace word_bounds {
constexpr unsigned kWindow = 100;  // characters read on each side of the position
}

// The word is searched for in a window of the text around the position: backwards to the last
// displayed word ender that follows a character other than a space, forwards to the first displayed
// word ender.
BrmResult DWordModelBase::GetVisibleWordBounds(DomainType story, unsigned cp, bool skipSpaces, unsigned* start,
                                               unsigned* end) {
  BrmResult rc = SetDataDomain(story);
  if (rc != NO_ERROR) return rc;
  if (domainManager == nullptr) return generalErrNotInitialized;
  const unsigned size = domainManager->GetDomainSize();
  if (cp == size && cp > 0) --cp;
  if (cp >= size) return wdmErrOffsetOutsideDomain;
  const unsigned windowStart = cp > word_bounds::kWindow ? cp - word_bounds::kWindow : 0;
  const unsigned windowEnd = size - cp > word_bounds::kWindow ? cp + word_bounds::kWindow : size;
  VString text;
  rc = GetText(story, windowStart, windowEnd - windowStart, &text);
  if (rc == NO_ERROR) rc = text.Convert(VString::kEncodingUTF16LE);
  if (rc != NO_ERROR) return rc;
  const unsigned read = windowStart + std::min(text.GetNumChars(), windowEnd - windowStart);
  if (cp >= read) return wdmErrOffsetOutsideDomain;
  auto at = [&](unsigned position) { return static_cast<char16_t>(text.GetUCharAt(position - windowStart)); };
  unsigned shownStart = 1, shownEnd = 0;  // the displayable range last asked for
  bool shown = false;
  auto boundary = [&](unsigned position, bool* is) {
    *is = false;
    if (!IsWordEnder(at(position))) return NO_ERROR;
    if (position < shownStart || position >= shownEnd) {
      const BrmResult asked = GetDisplayableRange(story, position, &shownStart, &shownEnd, &shown, nullptr);
      if (asked != NO_ERROR) return asked;
      if (shownEnd <= position) shownStart = shownEnd = position;  // not kept: asked again next time
    }
    *is = shown;
    return NO_ERROR;
  };
  unsigned first = windowStart;
  bool metWord = false;
  for (unsigned position = cp + 1; position-- > windowStart;) {
    metWord = metWord || at(position) != u' ';
    bool is = false;
    if (metWord && (rc = boundary(position, &is)) != NO_ERROR) return rc;
    if (!is) continue;
    first = position == cp ? cp : position + 1;
    break;
  }
  unsigned last = read;
  for (unsigned position = cp; position < read; ++position) {
    bool is = false;
    if ((rc = boundary(position, &is)) != NO_ERROR) return rc;
    if (!is) continue;
    last = position;
    break;
  }
  if (last == cp) last = cp + 1;
  while (skipSpaces && last < read && at(last) == u' ') ++last;
  if (start != nullptr) *start = first;
  if (end != nullptr) *end = last;
  return NO_ERROR;
}

namespace selected_text {
constexpr unsigned kMaxChars = 511;
}

// The displayed characters of the first selection, at most 511 of them; hidden ranges are left out.
BrmResult DWordModelBase::GetDisplayableSelectedText(VString* text) {
  if (text == nullptr) return generalErrInvalidParameter;
  text->Clear();
  if (selectionManager == nullptr || selectionManager->GetCount() == 0) return NO_ERROR;
  DSelection selection{};
  BrmResult rc = selectionManager->GetAt(0, &selection, true);
  if (rc != NO_ERROR) return rc;
  const auto story = static_cast<DomainType>(selectionManager->GetStory());
  std::vector<unsigned short> units;
  for (unsigned cp = selection.start; cp < selection.end && units.size() < selected_text::kMaxChars;) {
    unsigned first = 0, last = 0;
    bool shown = false;
    rc = GetDisplayableRange(story, cp, &first, &last, &shown, nullptr);
    if (rc != NO_ERROR) return rc;
    last = std::min(std::max(last, cp + 1), selection.end);
    if (shown) {
      const unsigned wanted = std::min<unsigned>(last - cp, selected_text::kMaxChars - units.size());
      VString piece;
      rc = GetText(story, cp, wanted, &piece);
      if (rc == NO_ERROR) rc = piece.Convert(VString::kEncodingUTF16LE);
      if (rc != NO_ERROR) return rc;
      for (unsigned i = 0; i < piece.GetNumChars() && i < wanted; ++i) units.push_back(piece.GetUCharAt(i));
    }
    cp = last;
  }
  return units.empty() ? NO_ERROR
                       : text->SetString(units.data(), static_cast<unsigned>(units.size()), VString::kEncodingUTF16LE);
}

}  // namespace lettrino
