/*
 * Builds the outline of a slide in two passes over its entries in the outline flattener. The first
 * pass steps through the slide's character range, notes each entry's block and column, and counts
 * the elements needed. The array and its texts are then allocated to that count, and the second
 * pass reads the block texts again and fills one element per paragraph. Both passes must agree on
 * which blocks give elements, so a change to the counting rule needs the same change in the
 * filling. CommonReleaseSlideOutline frees the result, also after an error.
 */
#include "lanternarium-engine/ppt-slide/SlideOutline.h"

#include <new>
#include <vector>

#include "lanternarium-engine/model/DOutlineViewFlattener.h"
#include "lanternarium-engine/model/ISlide.h"
#include "lanternarium-engine/model/PowerPointTextFormats.h"
#include "lanternarium-engine/ppt-slide/DPowerPointSlide.h"
#include "platform/core/VString.h"

namespace lanternarium {

namespace {

// The flattener's block number for a title the slide lacks; there is no block text to read behind
// it.
constexpr uint16_t kMissingTitle = DPowerPointFlattener::kTitlePlaceholder;
constexpr uint32_t kOwnTextType = 0xFFFFFFFF;

struct OutlineEntry {
  uint16_t block;
  uint32_t column;
};

// A block's text, owned.
struct BlockText {
  // The text is freed as an array, so ReadText must receive a pointer from new[]. ReadText
  // overwrites the pointer without freeing it, so each BlockText is filled once.
  ~BlockText() { delete[] text; }
  uint16_t* text = nullptr;
  uint32_t length = 0;
};

BrmResult ReadText(ISlide* slide, uint16_t block, BlockText* out) {
  return slide->GetTextBlockText(block, &out->text, &out->length);
}

// Paragraph bounds from position 0 on, one per paragraph.
uint32_t CountParagraphs(const BlockText& text) {
  uint32_t count = 0;
  for (uint32_t at = 0; at < text.length;) {
    uint32_t start = 0;
    uint32_t end = 0;
    // The check on end keeps the loop moving forward. "ab", mark, "cd" counts 2; "ab" with a
    // closing mark counts 1, because the position after the mark is already the length.
    if (FindParagraphBoundaries(text.text, text.length, at, &start, &end) != NO_ERROR || end <= at) break;
    ++count;
    at = end;
  }
  return count;
}

// An empty text is passed as a pointer to a real zero, so a caller may give null with length 0.
BrmResult SetText(VString* to, const uint16_t* text, uint32_t length) {
  static const unsigned short kEmpty[] = {0};
  return to->SetString(length > 0 ? text : kEmpty, length, VString::kEncodingUTF16LE);
}

// Adds one element per paragraph from *filled on and never goes past capacity, since only that
// many elements own a VString. Indents come from the block's paragraph runs, read in order while
// the paragraphs advance.
BrmResult FillParagraphs(ISlide* slide, const OutlineEntry& entry, const BlockText& text, SlideOutlineData* out,
                         uint32_t capacity, uint32_t* filled) {
  uint32_t type = 0;
  BrmResult rc = slide->GetTextBlockType(entry.block, &type);
  const bool title = type == 0 || type == 6;
  uint16_t run = 0;
  uint32_t runEnd = 0;
  uint16_t indent = 0;
  for (uint32_t at = 0; rc == NO_ERROR && at < text.length && *filled < capacity;) {
    uint32_t start = 0;
    uint32_t end = 0;
    rc = FindParagraphBoundaries(text.text, text.length, at, &start, &end);
    if (rc != NO_ERROR || end <= at) break;
    // The next run is fetched only when a paragraph begins at or after the end of the runs read so
    // far; otherwise the last indent still holds.
    if (start >= runEnd) {
      uint32_t runLength = 0;
      PowerPointParaFormat format{};
      const BrmResult read = slide->GetTextBlockParaFmtRun(entry.block, kOwnTextType, run++, &runLength, &indent, &format);
      // Without a reader of runs every paragraph stands at indent 0.
      if (read == ssdmErrNotImplemented) {
        indent = 0;
        // One more than the text length puts every later paragraph start inside this run, so the
        // reader is not asked again.
        runLength = text.length + 1;
      } else if (read != NO_ERROR) {
        return read;
      }
      runEnd += runLength;
    }
    SlideOutlineData& item = out[(*filled)++];
    // The end lies one past the paragraph mark, or one past the length when no mark follows. For
    // "ab", mark, "cd" the ends are 3 and 6 and the stops 2 and 5, so the mark is left out.
    const uint32_t stop = end > text.length ? text.length : end - 1;
    rc = SetText(item.text, text.text + start, stop - start);
    item.level = title ? indent - 1 : indent;
    item.textBlock = entry.column;
    at = end;
  }
  return rc;
}

}  // namespace

BrmResult CommonGetSlideOutline(ISlide* slide, uint16_t slideIndex, DOutlineViewFlattener* flattener,
                                SlideOutlineData** outline, int32_t* count) {
  if (slide == nullptr || flattener == nullptr || outline == nullptr || count == nullptr) return generalErrNULLPointer;
  *count = 0;
  *outline = nullptr;
  uint32_t blocks = 0;
  BrmResult rc = slide->GetTextBlockCount(&blocks);
  uint32_t first = 0;
  uint32_t end = 0;
  if (rc == NO_ERROR) rc = flattener->MapSlideIdToCharOffset(slideIndex, &first, &end);
  if (rc != NO_ERROR) return rc;
  std::vector<OutlineEntry> entries;
  uint32_t elements = 0;
  for (uint32_t at = first; at < end;) {
    OutlineEntry entry{};
    uint16_t index = 0;
    rc = flattener->MapCharOffsetToSlideId(at, &index, &entry.block, &entry.column);
    uint32_t entryEnd = 0;
    if (rc == NO_ERROR) rc = flattener->MapSlideIdToCharOffset(slideIndex, entry.block, nullptr, &entryEnd);
    if (rc != NO_ERROR) return rc;
    // An entry that does not end after its start would keep this loop from advancing.
    if (entryEnd <= at) return generalErrInvalidParameter;
    if (entry.block == kMissingTitle) {
      ++elements;
    } else {
      BlockText text;
      rc = ReadText(slide, entry.block, &text);
      if (rc != NO_ERROR) return rc;
      const uint32_t paragraphs = CountParagraphs(text);
      // An empty block counts only while nothing has been counted before it, which matches the
      // test on filled in the second pass.
      elements += paragraphs > 0 ? paragraphs : (elements == 0 ? 1 : 0);
    }
    entries.push_back(entry);
    at = entryEnd;
  }
  // One element more, whose null text ends the array for the release.
  auto* items = new (std::nothrow) SlideOutlineData[static_cast<size_t>(elements) + 1];
  if (items == nullptr) return generalErrMemoryError;
  *outline = items;
  for (uint32_t k = 0; k < elements; ++k) {
    // Texts are created from the front and *outline is already set, so after a failure the
    // caller's release finds the ones made so far before the first null.
    items[k].text = new (std::nothrow) VString();
    if (items[k].text == nullptr) return generalErrMemoryError;
  }
  uint32_t filled = 0;
  for (size_t k = 0; k < entries.size() && filled < elements; ++k) {
    const OutlineEntry& entry = entries[k];
    BlockText text;
    if (entry.block != kMissingTitle) rc = ReadText(slide, entry.block, &text);
    if (rc != NO_ERROR) return rc;
    // A later empty block matches neither branch and adds no element.
    if (entry.block == kMissingTitle || (text.length == 0 && filled == 0)) {
      SlideOutlineData& item = items[filled++];
      rc = SetText(item.text, nullptr, 0);
      item.level = -1;
      item.textBlock = entry.column;
    } else if (text.length > 0) {
      rc = FillParagraphs(slide, entry, text, items, elements, &filled);
    }
    if (rc != NO_ERROR) return rc;
  }
  *count = static_cast<int32_t>(filled);
  return NO_ERROR;
}

void CommonReleaseSlideOutline(SlideOutlineData** outline) {
  if (outline == nullptr || *outline == nullptr) return;
  size_t count = 0;
  while ((*outline)[count].text != nullptr) ++count;
  while (count-- > 0) delete (*outline)[count].text;
  delete[] * outline;
  *outline = nullptr;
}

}  // namespace lanternarium
