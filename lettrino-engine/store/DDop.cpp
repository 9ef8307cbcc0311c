/*
 * Reads a few 16-bit words from a settings block in the table stream, whose place and length the
 * fib gives, and switches single flags there in place. Load keeps the stream and the fib and
 * copies the words it finds into members. The setters go through SetBit, which reads, changes and
 * writes back one word, so Load must come first. They write to the stream and leave the members as
 * Load set them.
 */
#include "lettrino-engine/store/DDop.h"

#include "lettrino-engine/store/DFib.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "platform/core/DByteView.h"

namespace lettrino {

namespace {
// Byte offsets within the block; ReadWord and WriteWord add the block's position in the stream.
constexpr uint32_t kFootnoteStartAt = 2;
constexpr uint32_t kRevisionAt = 4;
constexpr uint32_t kFlagsAt = 6;
constexpr uint32_t kEndnoteStartAt = 52;
constexpr uint32_t kCompatibilityAt = 512;
constexpr uint32_t kFootnoteFormatAt = 492;
constexpr uint32_t kEndnoteFormatAt = 494;
// Each mask belongs to one word: kDisplayBit and kFixedAutoSpacingBit are equal but test the words
// at 6 and 512.
constexpr uint16_t kRevisionBit = 0x8000;
constexpr uint16_t kDisplayBit = 0x0004;
constexpr uint16_t kProtectionBit = 0x0200;
constexpr uint16_t kFixedAutoSpacingBit = 0x0004;
}  // namespace

BrmResult DDop::Load(const DataLoadParams* params) {
  if (params == nullptr || params->fib == nullptr || params->tableStream == nullptr) return generalErrNULLPointer;
  // Both pointers are used again by the setters, so they must stay valid after Load.
  tableStream = params->tableStream;
  fib = params->fib;
  unsigned size = 0;
  BrmResult result = tableStream->GetSize(&size);
  if (result == NO_ERROR) result = fib->CheckDataRange(IFib::kFcLcbDop, size);
  if (result != NO_ERROR) return result;
  struct Value {
    uint32_t offset;
    int16_t* into;
    int shift;
  };
  // The start words are shifted right by two, dropping their low two bits; the format words are
  // taken whole.
  const Value values[] = {{kFootnoteFormatAt, &footnoteNumberFormat, 0},
                          {kFootnoteStartAt, &footnoteStart, 2},
                          {kEndnoteFormatAt, &endnoteNumberFormat, 0},
                          {kEndnoteStartAt, &endnoteStart, 2}};
  for (const Value& value : values) {
    uint16_t word = 0;
    bool present = false;
    result = ReadWord(value.offset, &word, &present);
    if (result != NO_ERROR) return result;
    // The cast to signed comes before the shift, so 0xFFFC gives -1 and not 16383. A word the
    // block does not hold leaves its member unchanged.
    if (present) *value.into = static_cast<int16_t>(static_cast<int16_t>(word) >> value.shift);
  }
  uint16_t word = 0;
  bool present = false;
  result = ReadWord(kFlagsAt, &word, &present);
  if (result != NO_ERROR) return result;
  if (present) displayFlag = (word & kDisplayBit) != 0 ? 1 : 0;
  present = false;
  result = ReadWord(kRevisionAt, &word, &present);
  if (result != NO_ERROR) return result;
  if (present) revisionMarking = (word & kRevisionBit) != 0;
  present = false;
  // A block of 500 bytes still holds the format words at 492 and 494 but ends before this one, so
  // fixedAutoSpacing then keeps its value.
  result = ReadWord(kCompatibilityAt, &word, &present);
  if (result == NO_ERROR && present) fixedAutoSpacing = (word & kFixedAutoSpacingBit) != 0;
  return result;
}

BrmResult DDop::ReadWord(uint32_t offset, uint16_t* word, bool* present) {
  *present = false;
  // The whole word must fit: a length of 514 holds the word at 512, while 513 does not. Absence is
  // reported through present, not as an error.
  if (uint64_t{offset} + 2 > fib->GetDataLength(IFib::kFcLcbDop)) return NO_ERROR;
  BrmResult result = tableStream->Seek(fib->GetDataPos(IFib::kFcLcbDop) + offset, IBrmStream::kFromStart);
  if (result != NO_ERROR) return result;
  uint8_t bytes[2] = {};
  unsigned got = 0;
  result = tableStream->Read(sizeof bytes, bytes, &got);
  // A short read of a word the fib counts as present is an error, unlike a word beyond the block.
  if (result == NO_ERROR && got != sizeof bytes) result = vfileErrEOF;
  if (result != NO_ERROR) return result;
  *word = DByteView(bytes, got).U16(0);
  *present = true;
  return NO_ERROR;
}

// Does not check the block's length itself; SetBit calls it only after ReadWord has found the word
// present.
BrmResult DDop::WriteWord(uint32_t offset, uint16_t word) {
  BrmResult result = tableStream->Seek(fib->GetDataPos(IFib::kFcLcbDop) + offset, IBrmStream::kFromStart);
  if (result != NO_ERROR) return result;
  uint8_t bytes[2] = {};
  DByteWriter(bytes, sizeof bytes).Put16(0, word);
  unsigned written = 0;
  result = tableStream->Write(sizeof bytes, bytes, &written);
  return result == NO_ERROR && written != sizeof bytes ? vfileErrOutOfStorageSpace : result;
}

BrmResult DDop::SetBit(uint32_t offset, uint16_t bit, bool set) {
  if (tableStream == nullptr || fib == nullptr) return generalErrNotInitialized;
  uint16_t word = 0;
  bool present = false;
  BrmResult result = ReadWord(offset, &word, &present);
  if (result != NO_ERROR) return result;
  // A block too short to hold the word has nowhere to keep the flag.
  if (!present) return wdmErrUnknown;
  // The other bits survive: setting 0x0200 in 0x0011 gives 0x0211, and clearing it gives 0x0011
  // again.
  word = set ? static_cast<uint16_t>(word | bit) : static_cast<uint16_t>(word & ~bit);
  return WriteWord(offset, word);
}

BrmResult DDop::SetProtectionEnabled(bool enabled) { return SetBit(kFlagsAt, kProtectionBit, enabled); }

BrmResult DDop::SetRevisionMarking(bool enabled) { return SetBit(kRevisionAt, kRevisionBit, enabled); }

// No stream position is stored here; each access asks the fib for the block's place, so there is
// nothing to move.
BrmResult DDop::ShiftDataPosition(unsigned position, int delta, const IBrmShiftStream* stream) {
  (void)position;
  (void)delta;
  (void)stream;
  return NO_ERROR;
}

}  // namespace lettrino
