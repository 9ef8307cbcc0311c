// Reading the text and paragraph formats of the outline and notes flows through the view's flattener.
#include <algorithm>
#include <memory>

#include "lanternarium-engine/lines/DRenderEngine.h"
#include "lanternarium-engine/lines/SlideRef.h"
#include "lanternarium-engine/model/PowerPointTextFormats.h"

namespace lanternarium {

namespace {

constexpr uint16_t kTitlePlaceholder = DPowerPointFlattener::kTitlePlaceholder;
constexpr uint16_t kNotesBlock = DPowerPointFlattener::kNotesBlock;

// These types make a paragraph a title in GetParagraphFormat and keep its outline level as stored,
// where others get one more.
bool IsTitleType(uint32_t type) { return type == 0 || type == 6; }
bool IsBodyType(uint32_t type) { return type == 1 || type == 7 || type == 8; }

}  // namespace

bool DRenderEngine::NotesView() const { return flattener != nullptr && flattener->ViewKind() == 2; }

// On success the slide is not null and the caller holds a reference that it has to release, by
// hand or through SlideRef.
BrmResult DRenderEngine::SlideOf(uint16_t slideIndex, ISlide** slide) {
  if (model == nullptr) return ssViewErrInvalidParam;
  uint32_t id = 0;
  BrmResult result = model->GetSlideID(slideIndex, &id, true);
  if (result == NO_ERROR) result = model->GetSlide(id, slide);
  if (result == NO_ERROR && *slide == nullptr) result = ssViewErrInvalidParam;
  return result;
}

// Maps the offset to its slide and block and then back to the flat range [start, end) of that
// block.
BrmResult DRenderEngine::GetDisplayableRange(uint32_t offset, uint16_t* slide, uint16_t* block, uint32_t* start,
                                             uint32_t* end) {
  if (flattener == nullptr || slide == nullptr || block == nullptr || start == nullptr || end == nullptr) {
    return ssViewErrInvalidParam;
  }
  uint32_t column = 0;
  BrmResult result = flattener->MapCharOffsetToSlideId(offset, slide, block, &column);
  if (result == NO_ERROR) result = flattener->MapSlideIdToCharOffset(*slide, *block, start, end);
  return result;
}

// Reads up to count characters at a flat offset, from that offset's block only, and supplies the
// closing paragraph end itself. A caller wanting more has to ask again at the next block.
BrmResult DRenderEngine::GetText(uint32_t offset, uint32_t count, VString* out) {
  if (out == nullptr) return ssViewErrInvalidParam;
  uint16_t slideIndex = 0, block = 0;
  uint32_t start = 0, end = 0;
  BrmResult result = GetDisplayableRange(offset, &slideIndex, &block, &start, &end);
  if (result != NO_ERROR) return result;
  SlideRef slide;
  result = SlideOf(slideIndex, &slide.slide);
  if (result != NO_ERROR) return result;
  uint16_t* raw = nullptr;
  uint32_t length = 0;
  if (block == kNotesBlock) {
    result = slide.slide->GetNote(&raw, &length);
  } else if (block != kTitlePlaceholder) {
    result = slide.slide->GetTextBlockText(block, &raw, &length);
  }
  // Takes over the array before the result is checked, so it is freed on an error too. For the
  // title placeholder no text is fetched and the pointer stays null.
  std::unique_ptr<uint16_t[]> owned(raw);
  if (result != NO_ERROR) return result;
  if (raw == nullptr) length = 0;
  // The flow gives each block its length plus one position, where a paragraph end stands.
  const uint32_t flowLength = end - start;
  // Text longer than the flow's range is cut, so the paragraph end keeps its place: a block from
  // 10 to 14 gives at most 3 characters, with the end at 13.
  length = std::min(length, flowLength > 0 ? flowLength - 1 : 0);
  const uint32_t from = offset - start;
  std::u16string chunk;
  if (from < length) chunk.assign(reinterpret_cast<const char16_t*>(raw) + from, std::min(count, length - from));
  // The end is added only if the request has room for it. With 3 characters of text, asking for 5
  // from position 2 gives the last character and the end, from 3 the end alone, from 4 nothing.
  if (chunk.size() < count && from <= length) chunk.push_back(13);
  return out->SetString(reinterpret_cast<const unsigned short*>(chunk.data()), static_cast<unsigned>(chunk.size()),
                        VString::kEncodingUTF16LE);
}

// Searches backwards in chunks for the nearest paragraph end before the offset. The character at
// the offset isn't looked at, so a paragraph end belongs to the paragraph it closes.
BrmResult DRenderEngine::FindParagraphStart(uint32_t offset, uint32_t blockStart, uint32_t* start) {
  uint32_t to = offset;
  while (to > blockStart) {
    const uint32_t from = to - std::min(kSearchChunk, to - blockStart);
    VString chunk;
    const BrmResult result = GetText(from, to - from, &chunk);
    if (result != NO_ERROR) return result;
    for (uint32_t i = std::min<uint32_t>(chunk.GetNumChars(), to - from); i > 0; --i) {
      // i is one past the character tested, so from + i is the position right after the paragraph
      // end.
      if (chunk.GetUCharAt(i - 1) == 13) {
        *start = from + i;
        return NO_ERROR;
      }
    }
    to = from;
  }
  *start = blockStart;
  return NO_ERROR;
}

// Unlike the search for the start, this one includes the offset itself. It gives the position of
// the paragraph end, or blockEnd if there is none.
BrmResult DRenderEngine::FindParagraphEnd(uint32_t offset, uint32_t blockEnd, uint32_t* end) {
  for (uint32_t from = offset; from < blockEnd; from += kSearchChunk) {
    VString chunk;
    const BrmResult result = GetText(from, std::min(kSearchChunk, blockEnd - from), &chunk);
    if (result != NO_ERROR) return result;
    for (uint32_t i = 0; i < chunk.GetNumChars(); ++i) {
      if (chunk.GetUCharAt(i) == 13) {
        *end = from + i;
        return NO_ERROR;
      }
    }
  }
  *end = blockEnd;
  return NO_ERROR;
}

// Collects the format in a local copy and hands it out at the very end, so after an error the
// caller's format is unchanged.
BrmResult DRenderEngine::GetParagraphFormat(uint32_t offset, uint32_t* paragraphStart, uint32_t* paragraphEnd,
                                            ParaFormat* format) {
  if (format == nullptr || flattener == nullptr) return ssViewErrInvalidParam;
  uint16_t slideIndex = 0, block = 0;
  uint32_t column = kNone;
  BrmResult result = flattener->MapCharOffsetToSlideId(offset, &slideIndex, &block, &column);
  uint32_t slideStart = 0, slideEnd = 0, blockStart = 0, blockEnd = 0;
  if (result == NO_ERROR) result = flattener->MapSlideIdToCharOffset(slideIndex, &slideStart, &slideEnd);
  if (result == NO_ERROR) result = flattener->MapSlideIdToCharOffset(slideIndex, block, &blockStart, &blockEnd);
  SlideRef slide;
  if (result == NO_ERROR) result = SlideOf(slideIndex, &slide.slide);
  if (result != NO_ERROR) return result;

  ParaFormat f;
  bool title = false;
  // A slide's first block with no text, only its closing position, is treated as a title.
  if (blockEnd <= blockStart + 1 && blockStart == slideStart) {
    title = true;
  } else if (block == kTitlePlaceholder || block == kNotesBlock) {
    title = block == kTitlePlaceholder;
  } else {
    uint32_t type = 0;
    result = slide.slide->GetTextBlockType(block, &type);
    // The walk stops at the run holding the offset; past the last run (the block's closing paragraph
    // end) the last run counts.
    uint32_t runStart = blockStart;
    bool found = false;
    for (uint16_t run = 0; result == NO_ERROR && !found; ++run) {
      uint32_t runLength = 0;
      uint16_t level = 0;
      PowerPointParaFormat paraFormat{};
      const BrmResult step = slide.slide->GetTextBlockParaFmtRun(block, type, run, &runLength, &level, &paraFormat);
      if (step != NO_ERROR) {
        // Failing on the first run is an error; failing on a later one only means the runs are
        // used up, and the values of the last run stand.
        if (run == 0) result = step;
        break;
      }
      // A run of length 0 also ends the walk, since it would not bring the offset any nearer.
      found = runLength == 0 || offset < runStart + runLength;
      f.level = level + (IsTitleType(type) ? 0 : 1);
      // The column label belongs to the start of the block, so an offset in a later run gets none.
      f.column = run == 0 ? column : kNone;
      runStart += runLength;
    }
    if (result != NO_ERROR) return result;
    f.bulleted = IsBodyType(type) ? 1 : 0;
    title = IsTitleType(type);
  }
  if (title) {
    f.title = 1;
    if (displayNoteIcons != 0) {
      bool has = false;
      result = slide.slide->HasNote(&has);
      // A slide without the shape for a note simply has no note.
      if (result == ssdmErrXmlShapeNotFound) result = NO_ERROR, has = false;
      if (result != NO_ERROR) return result;
      f.hasNote = has ? 1 : 0;
    }
  }
  uint32_t start = blockStart;
  result = FindParagraphStart(offset, blockStart, &start);
  if (result != NO_ERROR) return result;
  // Only the block's first paragraph carries the slide icon, the note icon and the column label;
  // later ones keep just their level and bullet.
  if (start != blockStart) {
    f.title = 0;
    f.hasNote = 0;
    f.column = kNone;
  }
  if (paragraphStart != nullptr) *paragraphStart = start;
  if (paragraphEnd != nullptr) {
    result = FindParagraphEnd(offset, blockEnd, paragraphEnd);
    if (result != NO_ERROR) return result;
  }
  *format = f;
  return NO_ERROR;
}

}  // namespace lanternarium
