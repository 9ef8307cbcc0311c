// Copies of w:rPr and w:pPr elements as they are stored, and writing such copies back in place.
#include <cstdlib>
#include <cstring>

#include "lettrino-engine/docx-parts/WordPropertyReaders.h"
#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/LvcEntry.h"
#include "package/stream/DStreamBuffer.h"

namespace lettrino {

namespace raw_properties {

bool PrStartTag(const DXMLTokenizerItem& item, const char* name) {
  return item.type == xmlItemStartTag && XmlItemIs(item, name);
}

bool PrEmptyTag(const DXMLTokenizerItem& item, const char* name) {
  return item.type == xmlItemEmptyElementTag && XmlItemIs(item, name);
}

// Text of length 0 counts as white space too.
bool PrOnlyWhiteSpace(const DXMLTokenizerItem& item) {
  for (uint32_t i = 0; i < item.length; ++i)
    if (item.text[i] != ' ' && item.text[i] != '\t' && item.text[i] != '\n' && item.text[i] != '\r') return false;
  return true;
}

// How often the removers look for another element before they give up (a damaged part).
constexpr uint32_t kMaxRemovals = 64;

}  // namespace raw_properties

using namespace raw_properties;

// Copies the element whose start tag item was just read, inserting it into buffer at position. The
// tokenizer must stand right behind that tag, and origin is the offset it was restarted at. Nested
// w:rPr and w:pPr are left out whatever the flags say; GetPpr puts the run properties back
// separately. If nothing but white space is left, the buffer stays as it was and the result is
// NO_ERROR.
BrmResult DXmlDomainPart::CopyPrToBuffer(uint32_t origin, const DXMLTokenizerItem* item, char** buffer,
                                         uint32_t* length, uint32_t position, bool leaveOutVanish,
                                         bool leaveOutTracked, bool leaveOutSection) {
  if (item == nullptr || buffer == nullptr || length == nullptr || position > *length) return generalErrInvalidParameter;
  const uint32_t firstPosition = position;
  // The copy is built from the stretches between the left-out children. For
  // <w:rPr><w:b/><w:vanish/><w:i/></w:rPr> at 100 with leaveOutVanish, w:vanish covers [113, 124),
  // so the pieces are [100, 113) and [124, 138), 27 bytes together.
  uint32_t pieceStart = origin + item->startOffset;
  uint32_t counted = 0;
  XmlFragment copy;
  // The piece [pieceStart, end) joins the copy.
  auto copyPiece = [&](uint32_t end) -> BrmResult {
    if (end <= pieceStart) return NO_ERROR;
    return AppendPartBytes(pieceStart, end - pieceStart, &copy, copy.length);
  };
  DXMLTokenizerItem child;
  for (;;) {
    BrmResult result = ReadItem(&child);
    if (result != NO_ERROR) return result;
    const uint32_t start = origin + child.startOffset;
    // Children with content are skipped whole, so the first end tag seen here belongs to the
    // copied element, and it closes the last piece.
    if (child.type == xmlItemEndTag) {
      result = copyPiece(origin + child.endOffset);
      if (result != NO_ERROR) return result;
      break;
    }
    const bool nested = PrStartTag(child, "w:rPr") || PrStartTag(child, "w:pPr");
    const bool tracked = leaveOutTracked && (PrStartTag(child, "w:rPrChange") || PrStartTag(child, "w:pPrChange"));
    const bool section = leaveOutSection && (PrStartTag(child, "w:sectPr") || PrEmptyTag(child, "w:sectPr"));
    const bool trackedMark = leaveOutTracked && (PrEmptyTag(child, "w:ins") || PrEmptyTag(child, "w:del"));
    const bool vanish = leaveOutVanish && PrEmptyTag(child, "w:vanish");
    if (nested || tracked || section || trackedMark || vanish) {
      // Everything up to the left-out child joins the copy now; the next piece starts behind the
      // child, or behind its end tag if it has content.
      result = copyPiece(start);
      uint32_t end = origin + child.endOffset;
      if (result == NO_ERROR && child.type == xmlItemStartTag) {
        unsigned a = 0, b = 0;
        result = tokenizer.SkipElement(&a, &b);
        end = origin + b;
      }
      if (result != NO_ERROR) return result;
      pieceStart = end;
      continue;
    }
    if (child.type == xmlItemStartTag) {
      unsigned a = 0, b = 0;
      result = tokenizer.SkipElement(&a, &b);
      if (result != NO_ERROR) return result;
    }
    // White space between the children does not make an element worth copying.
    if (child.type != xmlItemCharacterData || !PrOnlyWhiteSpace(child)) ++counted;
  }
  // The start and end tags are already in the copy at this point, so its length alone does not
  // tell whether a child remained.
  if (counted == 0 || copy.length == 0) return NO_ERROR;
  (void)firstPosition;
  return InsertToBuffer(position, copy.data, copy.length, buffer, length);
}

// Inserts the w:rPr found for cp into buffer at position, which must not lie beyond *length. No
// w:rPr, or one stored as an empty tag, adds nothing and is no error.
BrmResult DXmlDomainPart::GetRpr(uint32_t cp, char** buffer, uint32_t* length, uint32_t position, bool leaveOutVanish,
                                 bool leaveOutTracked) {
  if (buffer == nullptr || length == nullptr) return generalErrInvalidParameter;
  uint32_t offset = 0;
  bool has = false;
  BrmResult result = FindRpr(cp, &offset, &has);
  if (result != NO_ERROR || !has) return result;
  DXMLTokenizerItem item;
  result = Restart(offset);
  if (result == NO_ERROR) result = ReadItem(&item);
  if (result != NO_ERROR || !PrStartTag(item, "w:rPr")) return result;
  return CopyPrToBuffer(offset, &item, buffer, length, position, leaveOutVanish, leaveOutTracked);
}

// Appends the stored w:rPr at the end of the buffer with vanish and tracked changes included.
BrmResult DXmlDomainPart::GetRawCharFormat(uint32_t cp, char** buffer, uint32_t* length) {
  if (length == nullptr) return generalErrInvalidParameter;
  return GetRpr(cp, buffer, length, *length, false, false);
}

// Appends the w:pPr of cp with its w:rPr as the last child. CopyPrToBuffer leaves the nested w:rPr
// out, so GetRpr fetches it separately and it is placed in front of the closing tag. Both parts go
// through the same vanish and tracked filters.
BrmResult DXmlDomainPart::GetPpr(uint32_t cp, char** buffer, uint32_t* length, bool leaveOutVanish,
                                 bool leaveOutTracked, bool leaveOutSection) {
  if (buffer == nullptr || length == nullptr) return generalErrInvalidParameter;
  uint32_t offset = 0;
  bool has = false;
  BrmResult result = FindPpr(cp, &offset, &has);
  if (result != NO_ERROR) return result;
  const uint32_t before = *length;
  if (has) {
    DXMLTokenizerItem item;
    result = Restart(offset);
    if (result == NO_ERROR) result = ReadItem(&item);
    if (result == NO_ERROR && PrStartTag(item, "w:pPr"))
      result = CopyPrToBuffer(offset, &item, buffer, length, *length, leaveOutVanish, leaveOutTracked, leaveOutSection);
    if (result != NO_ERROR) return result;
  }
  static const char kClose[] = "</w:pPr>";
  const uint32_t closeLength = sizeof kClose - 1;
  // Comparing with the length on entry makes sure that the closing tag belongs to this call and
  // not to what the buffer held before. If 50 bytes were there and 40 were added, the w:rPr goes
  // in at 90 - 8 = 82.
  if (*length - before > closeLength && std::memcmp(*buffer + *length - closeLength, kClose, closeLength) == 0)
    return GetRpr(cp, buffer, length, *length - closeLength, leaveOutVanish, leaveOutTracked);
  if (*length != before) return NO_ERROR;
  // No paragraph property was worth copying, so run properties, if there are any, get a w:pPr of
  // their own around them.
  XmlFragment runProperties;
  result = GetRpr(cp, &runProperties.data, &runProperties.length, 0, leaveOutVanish, leaveOutTracked);
  if (result != NO_ERROR || runProperties.length == 0) return result;
  result = PrependAndAppendToBuffer("<w:pPr>", 7, kClose, closeLength, &runProperties.data, &runProperties.length);
  if (result == NO_ERROR) result = InsertToBuffer(*length, runProperties.data, runProperties.length, buffer, length);
  return result;
}

// Asks finder for an element and removes it, again and again until finder reports none, so
// duplicates go as well. After kMaxRemovals successful removals it gives up with an error, which
// keeps a damaged part from looping for long.
BrmResult DXmlDomainPart::RemovePropertyElements(uint32_t cp,
                                                 BrmResult (DXmlDomainPart::*finder)(uint32_t, uint32_t*, bool*)) {
  for (uint32_t round = 0; round < kMaxRemovals; ++round) {
    uint32_t offset = 0;
    bool has = false;
    BrmResult result = (this->*finder)(cp, &offset, &has);
    if (result != NO_ERROR || !has) return result;
    DXMLTokenizerItem item;
    unsigned a = 0, end = 0;
    result = Restart(offset);
    if (result == NO_ERROR) result = ReadItem(&item);
    if (result == NO_ERROR) result = tokenizer.SkipElement(&a, &end);
    // The tokenizer was restarted at the element, so the end it reports counts from there and
    // serves as the length to remove.
    if (result == NO_ERROR) result = RemoveAndTrack(kAnyParagraph, offset, end);
    // The next finder call must not work from positions cached before the removal. The cache is
    // dropped ahead of the result test, so a failed step leaves no old positions behind either.
    ClearCache();
    if (result != NO_ERROR) return result;
  }
  return wdmErrFilePositionError;
}

BrmResult DXmlDomainPart::RemoveRpr(uint32_t cp) { return RemovePropertyElements(cp, &DXmlDomainPart::FindRpr); }

BrmResult DXmlDomainPart::RemovePpr(uint32_t cp) { return RemovePropertyElements(cp, &DXmlDomainPart::FindPpr); }

// Gives the paragraph's end mark a copy of the run properties at cp, without vanish and tracked
// changes. If there is nothing to copy, the mark just loses its own.
BrmResult DXmlDomainPart::ReplaceEOPRpr(uint32_t cp) {
  if (lvc == nullptr) return generalErrInvalidParameter;
  XmlFragment copy;
  uint32_t first = 0, end = 0;
  // The copy is taken before the removal, because cp may be the mark itself.
  BrmResult result = GetRpr(cp, &copy.data, &copy.length, 0, true, true);
  if (result == NO_ERROR) result = lvc->GetRangeByOffset(cp, &first, &end, nullptr);
  if (result == NO_ERROR) result = RemoveRpr(end - 1);
  if (result != NO_ERROR || copy.length == 0) return result;
  uint32_t offset = 0;
  bool has = false;
  result = FindRpr(end - 1, &offset, &has);
  // FindRpr also reports where a missing w:rPr would go, so offset can be set while has is false.
  // An offset of 0 means that there is no such place.
  if (result == NO_ERROR && offset == 0) {
    // No w:pPr to hold the mark's properties yet.
    result = EnsureParagraphTagIsSplit(end - 1);
    if (result == NO_ERROR) result = FindRpr(end - 1, &offset, &has);
  }
  if (result != NO_ERROR) return result;
  if (offset == 0) return NO_ERROR;
  result = InsertAndTrack(first, offset, copy.data, copy.length);
  ClearCache();
  return result;
}

// Replaces the w:rPr of each run in [first, end) with bytes, which are inserted as they are. With
// count 0 the old properties are only removed.
BrmResult DXmlDomainPart::SetRpr(uint32_t first, uint32_t end, const char* bytes, uint32_t count) {
  if (bytes == nullptr && count > 0) return generalErrInvalidParameter;
  return ForEachRunOfRange(first, end, [this, bytes, count](uint32_t cp) {
    uint32_t offset = 0;
    bool has = false;
    BrmResult result = FindRpr(cp, &offset, &has);
    if (result == NO_ERROR && has) {
      result = RemoveRpr(cp);
      // The removal changed the part, so the place for the insertion is looked up afresh.
      if (result == NO_ERROR) result = FindRpr(cp, &offset, &has);
    }
    if (result == NO_ERROR && offset != 0 && count != 0) result = InsertAndTrack(kAnyParagraph, offset, bytes, count);
    ClearCache();
    return result;
  });
}

// Replaces the w:pPr of every paragraph that [first, end) touches, even partly. With paragraphs
// [0, 10) and [10, 25), the range [5, 12) changes both: cp goes from 5 to 10 to 25. Row ends are
// passed over. No characters are added or removed, so the ranges from lvc stay usable throughout.
BrmResult DXmlDomainPart::SetPpr(uint32_t first, uint32_t end, const char* bytes, uint32_t count) {
  if (lvc == nullptr || (bytes == nullptr && count > 0)) return generalErrInvalidParameter;
  uint32_t cp = first;
  while (cp < end) {
    uint32_t index = 0, start = 0, stop = 0;
    LvcEntry entry;
    BrmResult result = lvc->GetRangeIndex(cp, &index);
    if (result == NO_ERROR) result = lvc->GetRangeByIndex(index, &start, &stop, &entry);
    if (result != NO_ERROR) return result;
    // Without this test a range that does not reach beyond cp would keep the loop from ever moving
    // on.
    if (stop <= cp) return wdmErrFilePositionError;
    uint32_t type = 0, breakClass = 0;
    if (!entry.Has(LvcEntry::kRowEnd)) result = GetCharType(stop - 1, &type, &breakClass);
    if (result != NO_ERROR) return result;
    if (!entry.Has(LvcEntry::kRowEnd) && type == 3) {
      const uint32_t mark = stop - 1;
      XmlFragment saved;
      uint32_t offset = 0;
      bool has = false;
      result = EnsureParagraphTagIsSplit(mark);
      // The mark's run properties lie inside the w:pPr, so they are saved before RemovePpr takes
      // them away with it.
      if (result == NO_ERROR) result = GetRpr(mark, &saved.data, &saved.length, 0, false, false);
      if (result == NO_ERROR) result = RemovePpr(mark);
      if (result == NO_ERROR) result = FindPpr(mark, &offset, &has);
      if (result == NO_ERROR && offset != 0 && count != 0) result = InsertAndTrack(kAnyParagraph, offset, bytes, count);
      ClearCache();
      // With nothing saved, a w:rPr that came in with bytes stays in place.
      if (result == NO_ERROR && saved.length > 0) {
        // The mark keeps its own run properties.
        result = RemoveRpr(mark);
        if (result == NO_ERROR) result = FindRpr(mark, &offset, &has);
        // With count 0 there may be no w:pPr left at this point, and so no place for the saved
        // properties until the paragraph is prepared again.
        if (result == NO_ERROR && offset == 0) {
          result = EnsureParagraphTagIsSplit(mark);
          if (result == NO_ERROR) result = FindRpr(mark, &offset, &has);
        }
        if (result == NO_ERROR && offset != 0) result = InsertAndTrack(kAnyParagraph, offset, saved.data, saved.length);
        ClearCache();
      }
      if (result != NO_ERROR) return result;
    }
    cp = stop;
  }
  return NO_ERROR;
}

}  // namespace lettrino
