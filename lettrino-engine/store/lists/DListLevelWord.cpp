/*
 * Holds one level of a Word list and converts it to and from its record. The number's formatting
 * exists as format objects and as grpprl byte blocks: the CreateOptional methods derive the blocks
 * from the objects, the Interpret methods the objects from the blocks, and a change to one side
 * does not update the other. Equality, size and serialisation use the blocks, not the objects. The
 * level owns its text, both objects and both blocks.
 */
#include "lettrino-engine/store/lists/DListLevelWord.h"

#include <cstring>
#include <new>

#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "lettrino-engine/store/lists/IListInfoProvider.h"
#include "lettrino-engine/store/lists/LevelRecord.h"
#include "lettrino-engine/store/lists/ListBufferIO.h"
#include "package/stream/DStreamBuffer.h"
#include "platform/core/DByteView.h"

namespace lettrino {

using namespace lists;

namespace {

constexpr uint32_t kParagraphGrpprlCapacity = 488;
constexpr uint32_t kCharacterGrpprlCapacity = 255;
constexpr uint32_t kLevelSpaceValue = 360;

// The copy is made before the old block is freed, so from may point into that block and a failed
// allocation changes nothing. Length 0 stores a null block.
BrmResult CopyBlock(const uint8_t* from, uint16_t length, uint8_t** block, uint16_t* blockLength) {
  uint8_t* copy = nullptr;
  if (length != 0) {
    if (from == nullptr) return generalErrNULLPointer;
    copy = new (std::nothrow) uint8_t[length];
    if (copy == nullptr) return wdmErrMemoryError;
    memcpy(copy, from, length);
  }
  delete[] *block;
  *block = copy;
  *blockLength = length;
  return NO_ERROR;
}

// A block of length 0 may be null, and memcmp must not get a null pointer even for no bytes.
bool SameBytes(const uint8_t* a, const uint8_t* b, uint32_t length) {
  return length == 0 || memcmp(a, b, length) == 0;
}

}  // namespace

DListLevelWord::DListLevelWord(uint32_t startValue, uint8_t numberFormat, uint8_t alignment, uint8_t follower,
                               bool noRestart, uint16_t linkedStyle)
    : startValue(startValue),
      numberFormat(numberFormat),
      alignment(alignment),
      noRestart(noRestart),
      follower(follower),
      linkedStyle(linkedStyle) {}

DListLevelWord::~DListLevelWord() {
  delete[] text;
  delete paraFormat;
  delete charFormat;
  delete[] chpx;
  delete[] papx;
}

// Has to agree with what SerializeOut writes. A text of 3 characters with grpprls of 10 and 6
// bytes adds 10 + 6 + 2 * 3 = 22 bytes to the fixed part.
uint32_t DListLevelWord::GetSize() const { return kLvlFixedSize + chpxLength + papxLength + 2u * textLength; }

// The terminating zero is stored but not counted in textLength. Readers must go by the length,
// because the placeholder of the first level is itself character 0 and would end the string early.
// Copying before the delete lets newText point at the current text.
BrmResult DListLevelWord::SetLevelText(const uint16_t* newText, uint16_t length) {
  if (newText == nullptr && length != 0) return generalErrNULLPointer;
  auto* copy = new (std::nothrow) uint16_t[size_t{length} + 1];
  if (copy == nullptr) return wdmErrMemoryError;
  for (uint16_t i = 0; i < length; ++i) copy[i] = newText[i];
  copy[length] = 0;
  delete[] text;
  text = copy;
  textLength = length;
  return NO_ERROR;
}

void DListLevelWord::SetParagraphFormat(DParaFormat* format) {
  // Setting the format already held must not delete it.
  if (format == paraFormat) return;
  delete paraFormat;
  paraFormat = format;
}

void DListLevelWord::SetCharacterFormat(DCharFormat* format) {
  if (format == charFormat) return;
  delete charFormat;
  charFormat = format;
}

BrmResult DListLevelWord::SetParagraphGrpprl(const uint8_t* grpprl, uint16_t length) {
  return CopyBlock(grpprl, length, &papx, &papxLength);
}

BrmResult DListLevelWord::SetCharacterGrpprl(const uint8_t* grpprl, uint16_t length) {
  return CopyBlock(grpprl, length, &chpx, &chpxLength);
}

// Drops the old grpprl first, so a failure leaves the level without one. With no paragraph format
// the result is a block of length 0.
BrmResult DListLevelWord::CreateOptionalPapx(IListInfoProvider* provider) {
  if (provider == nullptr) return generalErrNULLPointer;
  delete[] papx;
  papx = nullptr;
  papxLength = 0;
  auto* block = new (std::nothrow) uint8_t[kParagraphGrpprlCapacity];
  if (block == nullptr) return wdmErrMemoryError;
  uint32_t length = 0;
  BrmResult result = paraFormat != nullptr ? provider->CreatePapx(paraFormat, block, &length) : NO_ERROR;
  if (result == NO_ERROR && length > kParagraphGrpprlCapacity) result = generalErrBufferTooSmall;
  if (result != NO_ERROR) {
    delete[] block;
    return result;
  }
  papx = block;
  papxLength = static_cast<uint16_t>(length);
  return NO_ERROR;
}

BrmResult DListLevelWord::CreateOptionalChpx(IListInfoProvider* provider) {
  if (provider == nullptr) return generalErrNULLPointer;
  delete[] chpx;
  chpx = nullptr;
  chpxLength = 0;
  auto* block = new (std::nothrow) uint8_t[kCharacterGrpprlCapacity];
  if (block == nullptr) return wdmErrMemoryError;
  uint32_t length = 0;
  BrmResult result = charFormat != nullptr ? provider->CreateChpx(charFormat, block, &length) : NO_ERROR;
  if (result == NO_ERROR && length > kCharacterGrpprlCapacity) result = generalErrBufferTooSmall;
  if (result != NO_ERROR) {
    delete[] block;
    return result;
  }
  chpx = block;
  chpxLength = static_cast<uint16_t>(length);
  return NO_ERROR;
}

// Fills a fresh object and swaps it in only on success, so a failure keeps the previous format.
// The swap deletes that one, which ends the use of pointers taken from GetParagraphFormat earlier.
BrmResult DListLevelWord::InterpretParagraphFormat(IListInfoProvider* provider) {
  if (provider == nullptr) return generalErrNULLPointer;
  auto* format = new (std::nothrow) DParaFormat;
  if (format == nullptr) return wdmErrMemoryError;
  BrmResult result = provider->CreateParaFormat(papx, papxLength, format);
  if (result != NO_ERROR) {
    delete format;
    return result;
  }
  SetParagraphFormat(format);
  return NO_ERROR;
}

BrmResult DListLevelWord::InterpretCharacterFormat(IListInfoProvider* provider) {
  if (provider == nullptr) return generalErrNULLPointer;
  auto* format = new (std::nothrow) DCharFormat;
  if (format == nullptr) return wdmErrMemoryError;
  BrmResult result = provider->CreateCharFormat(chpx, chpxLength, format);
  if (result != NO_ERROR) {
    delete format;
    return result;
  }
  SetCharacterFormat(format);
  return NO_ERROR;
}

// Levels that differ only in noRestart, linkedStyle or their format objects count as equal, also
// when the list manager looks for duplicates. Lengths are compared ahead of the bytes, which keeps
// memcmp inside both buffers.
bool DListLevelWord::operator==(const DListLevelWord& other) const {
  return startValue == other.startValue && numberFormat == other.numberFormat && alignment == other.alignment &&
         follower == other.follower && textLength == other.textLength &&
         (textLength == 0 || memcmp(text, other.text, 2u * textLength) == 0) && chpxLength == other.chpxLength &&
         SameBytes(chpx, other.chpx, chpxLength) && papxLength == other.papxLength &&
         SameBytes(papx, other.papx, papxLength);
}

BrmResult DListLevelWord::CheckWritable() const {
  return chpxLength > kLvlGrpprlMax || papxLength > kLvlGrpprlMax ? generalErrInvalidParameter : NO_ERROR;
}

// Positions count from 1, so 0 marks an unused slot. A text of character 0, a dot, character 1 and
// a dot has placeholders at indexes 0 and 2 and gives 1, 3 and zeros. The caller supplies room for
// kLvlPlaceholders bytes.
void DListLevelWord::GetPlaceholderPositions(uint8_t* positions) const {
  memset(positions, 0, kLvlPlaceholders);
  uint32_t next = 0;
  // Only nine positions fit the record: further placeholders stay in the text as plain characters.
  for (uint32_t i = 0; i < textLength && next < kLvlPlaceholders; ++i)
    if (text[i] < kListLevels) positions[next++] = static_cast<uint8_t>(i + 1);
}

BrmResult DListLevelWord::WriteRgbxchNums(DStreamBuffer* buffer) const {
  uint8_t positions[kLvlPlaceholders];
  GetPlaceholderPositions(positions);
  return WriteExact(buffer, positions, kLvlPlaceholders);
}

BrmResult DListLevelWord::SerializeOut(DStreamBuffer* buffer) const {
  if (buffer == nullptr) return generalErrNULLPointer;
  // The casts to one byte below depend on this check: a length of 300 would be stored as 44, and
  // the header would no longer match the bytes after it.
  BrmResult result = CheckWritable();
  if (result != NO_ERROR) return result;
  wdLVLF lvlf;
  lvlf.startValue = static_cast<int32_t>(startValue);
  lvlf.numberFormat = numberFormat;
  lvlf.flags = static_cast<uint8_t>((alignment & kLvlAlignmentMask) | (noRestart ? kLvlNoRestart : 0) |
                                    kLvlWrittenByFormat);
  GetPlaceholderPositions(lvlf.placeholders);
  lvlf.follower = follower;
  lvlf.spaceValue = kLevelSpaceValue;
  lvlf.chpxLength = static_cast<uint8_t>(chpxLength);
  lvlf.papxLength = static_cast<uint8_t>(papxLength);
  uint8_t header[kLvlfSize];
  EncodeLvlf(lvlf, header);
  result = WriteExact(buffer, header, kLvlfSize);
  // The header gives only the lengths of the two grpprls, so their order is what tells them apart:
  // paragraph first, then character.
  if (result == NO_ERROR && papxLength != 0) result = WriteExact(buffer, papx, papxLength);
  if (result == NO_ERROR && chpxLength != 0) result = WriteExact(buffer, chpx, chpxLength);
  uint8_t length[2];
  DByteWriter(length, sizeof length).Put16(0, textLength);
  if (result == NO_ERROR) result = WriteExact(buffer, length, sizeof length);
  for (uint16_t i = 0; i < textLength && result == NO_ERROR; ++i) {
    uint8_t unit[2];
    DByteWriter(unit, sizeof unit).Put16(0, text[i]);
    result = WriteExact(buffer, unit, sizeof unit);
  }
  return result;
}

BrmResult DListLevelWord::SerializeIn(DStreamBuffer* buffer) {
  if (buffer == nullptr) return generalErrNULLPointer;
  uint8_t paragraph[kLvlGrpprlBuffer];
  uint8_t character[kLvlGrpprlBuffer];
  wdLVLF lvlf;
  uint16_t* newText = nullptr;
  uint16_t length = 0;
  // newText belongs to this method until it is stored in text, hence the delete on failure. The
  // grpprls are copied because they sit in local buffers.
  BrmResult result = ReadLevelRecord(buffer, &lvlf, paragraph, character, &newText, &length);
  if (result == NO_ERROR) result = SetParagraphGrpprl(paragraph, lvlf.papxLength);
  if (result == NO_ERROR) result = SetCharacterGrpprl(character, lvlf.chpxLength);
  if (result != NO_ERROR) {
    delete[] newText;
    return result;
  }
  delete[] text;
  text = newText;
  textLength = length;
  // The linked style is not taken from the record and keeps its value. Existing format objects are
  // not refreshed either; that needs the Interpret methods.
  startValue = static_cast<uint32_t>(lvlf.startValue);
  numberFormat = lvlf.numberFormat;
  alignment = lvlf.flags & kLvlAlignmentMask;
  noRestart = (lvlf.flags & kLvlNoRestart) != 0;
  follower = lvlf.follower;
  return NO_ERROR;
}

}  // namespace lettrino
