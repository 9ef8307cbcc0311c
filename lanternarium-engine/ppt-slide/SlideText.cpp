// The text of a slide's blocks and notes, read through the one-entry text cache, and paragraph bounds.
#include <cstdlib>
#include <cstring>
#include <new>

#include "lanternarium-engine/ppt-slide/DPowerPointSlide.h"
#include "lanternarium-engine/ppt/DPowerPointFile.h"
#include "platform/core/DByteView.h"

namespace lanternarium {

namespace {

constexpr uint16_t kParagraphMark = 0x000D;
constexpr uint16_t kRecordTextCharsType = 0x0FA0;
constexpr uint16_t kRecordTextBytesType = 0x0FA8;

// A position or length of 0 means the block has no text atom. The functions below test this before
// they use the cache, as LoadText succeeds with an empty cache for such a block.
bool HasText(const PrvTextBlockInfo& block) {
  return block.textPosition != 0 && block.textLength != 0 &&
         (block.textRecordType == kRecordTextCharsType || block.textRecordType == kRecordTextBytesType);
}

}  // namespace

// Finds the paragraph around pos as a half-open range whose end is one past its mark, or count + 1
// when no mark follows. In "ab", mark, "cd" (count 5), positions 0 to 2 give 0 and 3, and
// positions 3 to 5 give 3 and 6. A mark belongs to the paragraph it closes.
BrmResult FindParagraphBoundaries(const uint16_t* text, uint32_t count, uint32_t pos, uint32_t* start,
                                  uint32_t* end) {
  if (text == nullptr) return ssdmErrMemoryError;
  if (start == nullptr || end == nullptr) return generalErrNULLPointer;
  uint32_t after = count + 1;
  for (uint32_t k = pos; k < count; ++k) {
    if (text[k] != kParagraphMark) continue;
    after = k + 1;
    break;
  }
  uint32_t before = 0;
  // The decrement in the condition makes pos - 1 the first character looked at, so a mark at pos
  // itself does not start a new paragraph. A pos past the text is pulled back to count.
  for (uint32_t k = pos < count ? pos : count; k-- > 0;) {
    if (text[k] != kParagraphMark) continue;
    before = k + 1;
    break;
  }
  *start = before;
  *end = after;
  return NO_ERROR;
}

// The notes have a number of their own outside the block array; any other number must pass
// CheckBlock, or the result is null.
const PrvTextBlockInfo* DPowerPointSlide::TextBlock(uint32_t block) const {
  if (block == kNotesTextBlock) return &notesBlock;
  return CheckBlock(block) == NO_ERROR ? &blocks[block] : nullptr;
}

BrmResult DPowerPointSlide::CheckBlock(uint32_t block) const {
  // A block must lie in the array and also below the text boxes plus the texts the slide atom
  // states. The sum is made in 64 bits so that it cannot overflow; without a slide atom it is the
  // text boxes alone.
  const int64_t counted = static_cast<int64_t>(textBoxCount) + (slideAtomCopy != nullptr ? slideAtomCopy->numberTexts : 0);
  if (block >= blocks.GetCount() || static_cast<int64_t>(block) >= counted) return ssdmErrInvalidTextBlockIndex;
  return NO_ERROR;
}

BrmResult DPowerPointSlide::GetTitleTextBlock(uint32_t* block) {
  if (block == nullptr) return generalErrNULLPointer;
  for (unsigned k = 0; k < blocks.GetCount(); ++k) {
    // Types 0 and 6 are the title types, as in the slide outline. The first match in block order
    // wins, and without one the caller gets all ones together with the error.
    if (blocks[k].textType != 0 && blocks[k].textType != 6) continue;
    *block = k;
    return NO_ERROR;
  }
  *block = 0xFFFFFFFF;
  return ssdmErrTextBlockNotFound;
}

BrmResult DPowerPointSlide::GetTextBlockCount(uint32_t* count) {
  if (count == nullptr) return generalErrNULLPointer;
  *count = blocks.GetCount();
  return NO_ERROR;
}

BrmResult DPowerPointSlide::GetTextBlockType(uint32_t block, uint32_t* type) {
  if (type == nullptr) return generalErrNULLPointer;
  const BrmResult rc = CheckBlock(block);
  if (rc == NO_ERROR) *type = blocks[block].textType;
  return rc;
}

BrmResult DPowerPointSlide::GetTextBlockFlags(uint32_t block, uint32_t* flags) {
  if (flags == nullptr) return generalErrInvalidParameter;
  if (block == kNotesTextBlock) {
    *flags = 0;
    return NO_ERROR;
  }
  const BrmResult rc = CheckBlock(block);
  if (rc == NO_ERROR) *flags = blocks[block].flags;
  return rc;
}

// The key fields are reset along with the text, so nothing of the old entry can match later.
void DPowerPointSlide::ClearTextCache() {
  delete[] cacheText;
  cacheText = nullptr;
  cacheCount = 0;
  cacheType = 0;
  cachePosition = 0;
  cacheLength = 0;
}

// Makes the cache hold this block's text as 16-bit units with a closing 0. Type, position and
// length form the key, and a hit reads nothing. On a miss the old text goes first, so a failed
// read leaves the cache empty and not stale. Pointers into cacheText are valid only until the next
// miss.
BrmResult DPowerPointSlide::LoadText(const PrvTextBlockInfo& block) {
  if (cacheText != nullptr && cacheType == block.textRecordType && cachePosition == block.textPosition &&
      cacheLength == block.textLength)
    return NO_ERROR;
  ClearTextCache();
  if (!HasText(block)) return NO_ERROR;
  const bool wide = block.textRecordType == kRecordTextCharsType;
  // A wide atom of 10 bytes has 5 characters, a byte atom of 10 bytes has 10. An odd last byte of
  // a wide atom is dropped.
  const uint32_t count = wide ? block.textLength / 2 : block.textLength;
  auto* bytes = static_cast<uint8_t*>(std::malloc(block.textLength));
  auto* text = new (std::nothrow) uint16_t[static_cast<size_t>(count) + 1];
  // Both allocations are checked together; freeing a null pointer does nothing, so one cleanup
  // serves either failure.
  if (bytes == nullptr || text == nullptr) {
    std::free(bytes);
    delete[] text;
    return ssdmErrMemoryError;
  }
  // The stored position is that of the record's header, which is skipped here.
  const BrmResult rc = ReadBytesAt(stream, block.textPosition + kRecordHeaderSize, bytes, block.textLength);
  if (rc == NO_ERROR) {
    const DByteView view(bytes, block.textLength);
    for (uint32_t k = 0; k < count; ++k) text[k] = wide ? view.U16(2 * static_cast<size_t>(k)) : view.U8(k);
    text[count] = 0;
    cacheText = text;
    cacheCount = count;
    cacheType = static_cast<uint16_t>(block.textRecordType);
    cachePosition = block.textPosition;
    cacheLength = block.textLength;
  } else {
    delete[] text;
  }
  std::free(bytes);
  return rc;
}

// Puts a space where each slide number stands. The text passed in begins at character first of the
// block, so a number at 12 with first 10 changes text[2], and one outside the window is passed
// over. A record that cannot be read is skipped. It works on the caller's copy and leaves the
// cached text as read.
void DPowerPointSlide::BlankSlideNumbers(const PrvTextBlockInfo& block, uint32_t first, uint16_t* text,
                                         uint32_t count) {
  for (uint32_t k = 0; k < block.slideNumberCount; ++k) {
    uint8_t word[4];
    if (ReadBytesAt(stream, block.slideNumbers[k] + kRecordHeaderSize, word, sizeof word) != NO_ERROR) continue;
    const uint32_t at = DByteView(word, sizeof word).U32(0);
    if (at >= first && at - first < count) text[at - first] = 0x0020;
  }
}

// Gives the caller an array of its own, to be freed with delete[], with a closing 0 that the
// length does not count. A block without text gives length 0 and a null pointer. The length
// pointer must not be null; the callers check it.
BrmResult DPowerPointSlide::CopyText(const PrvTextBlockInfo& block, uint16_t** text, uint32_t* length) {
  if (!HasText(block)) {
    *length = 0;
    if (text != nullptr) *text = nullptr;
    return NO_ERROR;
  }
  *length = block.characterCount;
  // A null text pointer asks for the length alone, which is known without reading the stream.
  if (text == nullptr) return NO_ERROR;
  const BrmResult rc = LoadText(block);
  if (rc != NO_ERROR) return rc;
  auto* copy = new (std::nothrow) uint16_t[static_cast<size_t>(cacheCount) + 1];
  if (copy == nullptr) return ssdmErrMemoryError;
  std::memcpy(copy, cacheText, (static_cast<size_t>(cacheCount) + 1) * sizeof(uint16_t));
  BlankSlideNumbers(block, 0, copy, cacheCount);
  *text = copy;
  *length = cacheCount;
  return NO_ERROR;
}

BrmResult DPowerPointSlide::GetTextBlockText(uint32_t block, uint16_t** text, uint32_t* length) {
  const BrmResult rc = CheckBlock(block);
  if (rc != NO_ERROR) return rc;
  if (length == nullptr) return generalErrNULLPointer;
  return CopyText(blocks[block], text, length);
}

BrmResult DPowerPointSlide::HasNote(bool* has) {
  if (has == nullptr) return generalErrNULLPointer;
  *has = HasText(notesBlock);
  return NO_ERROR;
}

BrmResult DPowerPointSlide::GetNote(uint16_t** text, uint32_t* length) {
  if (length == nullptr) return generalErrNULLPointer;
  return CopyText(notesBlock, text, length);
}

// With a null buffer this reports the note's length; otherwise it copies a window that starts at
// character start. The closing 0 is part of what is copied and counted: a note of 5 characters
// read with capacity 4 gives 4 units from start 0, then 2 from start 4, the last being the 0.
BrmResult DPowerPointSlide::GetNoteInParts(uint32_t start, uint16_t* buffer, uint32_t capacity, uint32_t* copied) {
  if (copied == nullptr) return generalErrNULLPointer;
  if (!HasText(notesBlock)) return NO_ERROR;
  *copied = notesBlock.characterCount;
  if (buffer == nullptr) return NO_ERROR;
  const BrmResult rc = LoadText(notesBlock);
  if (rc != NO_ERROR) return rc;
  // The text and its terminating 0; a start past them copies nothing.
  const uint32_t available = start <= cacheCount ? cacheCount + 1 - start : 0;
  const uint32_t count = capacity < available ? capacity : available;
  if (count > 0) std::memcpy(buffer, cacheText + start, static_cast<size_t>(count) * sizeof(uint16_t));
  // Passing start keeps the slide number positions, which count from the beginning of the note, in
  // line with this window.
  BlankSlideNumbers(notesBlock, start, buffer, count);
  *copied = count;
  return NO_ERROR;
}

BrmResult DPowerPointSlide::GetNoteBlockParagraphBounds(uint32_t block, uint32_t offset, uint32_t* start,
                                                        uint32_t* end) {
  if (block != kNotesTextBlock) return ssdmErrNotImplemented;
  if (start == nullptr || end == nullptr) return generalErrNULLPointer;
  *start = 0;
  *end = 0;
  if (!HasText(notesBlock)) return NO_ERROR;
  // An offset equal to the length is allowed and falls in the last paragraph.
  if (offset > notesBlock.characterCount) return ssdmErrTextBlockNotFound;
  const BrmResult rc = LoadText(notesBlock);
  if (rc != NO_ERROR) return rc;
  return FindParagraphBoundaries(cacheText, cacheCount, offset, start, end);
}

BrmResult DPowerPointSlide::GetTextBlockParagraphBoundaries(uint32_t block, uint32_t offset, uint32_t* start,
                                                            uint32_t* end) {
  BrmResult rc = CheckBlock(block);
  if (rc != NO_ERROR) return rc;
  if (!HasText(blocks[block])) {
    // FindParagraphBoundaries refuses a null text, so an empty block needs a real array. The
    // result is 0 and 1, while empty notes give 0 and 0.
    static const uint16_t empty[1] = {0};
    return FindParagraphBoundaries(empty, 0, offset, start, end);
  }
  rc = LoadText(blocks[block]);
  if (rc != NO_ERROR) return rc;
  return FindParagraphBoundaries(cacheText, cacheCount, offset, start, end);
}

}  // namespace lanternarium
