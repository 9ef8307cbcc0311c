/*
 * Converts level records between their stored bytes and wdLVLF, and moves a stream buffer across
 * whole records. A read decodes the header first, because two of its bytes give the sizes of the
 * grpprls behind it, and the counted number text comes last. A skip takes the same path but picks
 * out just the three lengths. Both work from the buffer's current position, and a failure can
 * leave that position inside the record.
 */
#include "lettrino-engine/store/lists/LevelRecord.h"

#include <new>

#include "lettrino-engine/store/lists/ListBufferIO.h"
#include "package/stream/DStreamBuffer.h"
#include "platform/core/DByteView.h"

namespace lettrino::lists {

void DecodeLvlf(const uint8_t* bytes, wdLVLF* lvlf) {
  const DByteView view(bytes, kLvlfSize);
  lvlf->startValue = static_cast<int32_t>(view.U32(0));
  lvlf->numberFormat = view.U8(4);
  lvlf->flags = view.U8(5);
  for (uint32_t i = 0; i < kLvlPlaceholders; ++i) lvlf->placeholders[i] = view.U8(6 + i);
  lvlf->follower = view.U8(15);
  lvlf->spaceValue = static_cast<int32_t>(view.U32(16));
  lvlf->indentValue = static_cast<int32_t>(view.U32(20));
  lvlf->chpxLength = view.U8(24);
  lvlf->papxLength = view.U8(25);
  lvlf->restartLimit = view.U8(26);
  lvlf->reserved = view.U8(27);
}

// Must mirror DecodeLvlf offset for offset, or a level changes when it is read and written back.
void EncodeLvlf(const wdLVLF& lvlf, uint8_t* bytes) {
  DByteWriter out(bytes, kLvlfSize);
  out.Put32(0, static_cast<uint32_t>(lvlf.startValue));
  out.Put8(4, lvlf.numberFormat);
  out.Put8(5, lvlf.flags);
  for (uint32_t i = 0; i < kLvlPlaceholders; ++i) out.Put8(6 + i, lvlf.placeholders[i]);
  out.Put8(15, lvlf.follower);
  out.Put32(16, static_cast<uint32_t>(lvlf.spaceValue));
  out.Put32(20, static_cast<uint32_t>(lvlf.indentValue));
  out.Put8(24, lvlf.chpxLength);
  out.Put8(25, lvlf.papxLength);
  out.Put8(26, lvlf.restartLimit);
  out.Put8(27, lvlf.reserved);
}

namespace {

BrmResult ReadOrSkipGrpprl(DStreamBuffer* buffer, uint8_t* into, uint8_t length) {
  if (into == nullptr) return SkipBytes(buffer, length, wdmErrCorruptedLVLFData);
  return ReadExact(buffer, into, length, wdmErrCorruptedLVLFData);
}

}  // namespace

BrmResult ReadLevelRecord(DStreamBuffer* buffer, wdLVLF* lvlf, uint8_t* papx, uint8_t* chpx, uint16_t** text,
                          uint16_t* textLength) {
  if (buffer == nullptr || lvlf == nullptr) return generalErrNULLPointer;
  *lvlf = wdLVLF{};
  uint8_t header[kLvlfSize] = {};
  BrmResult result = ReadExact(buffer, header, kLvlfSize, wdmErrCorruptedLVLFData);
  if (result != NO_ERROR) return result;
  DecodeLvlf(header, lvlf);
  // The paragraph grpprl comes first in the record, although its length byte (25) follows the
  // character one (24).
  result = ReadOrSkipGrpprl(buffer, papx, lvlf->papxLength);
  if (result == NO_ERROR) result = ReadOrSkipGrpprl(buffer, chpx, lvlf->chpxLength);
  // Without textLength the buffer stays in front of the text length, not at the next record.
  if (result != NO_ERROR || textLength == nullptr) return result;
  uint16_t length = 0;
  result = ReadU16(buffer, &length, wdmErrCorruptedLVLFData);
  if (result != NO_ERROR) return result;
  *textLength = length;
  if (text == nullptr) return NO_ERROR;
  // Checked before allocating, so that a damaged length cannot claim up to 128 KB for text that is
  // not there.
  if (RemainingBytes(buffer) < 2u * length) return wdmErrCorruptedLVLFData;
  auto* characters = new (std::nothrow) uint16_t[size_t{length} + 1];
  if (characters == nullptr) return wdmErrMemoryError;
  characters[length] = 0;
  for (uint16_t i = 0; i < length && result == NO_ERROR; ++i)
    result = ReadU16(buffer, &characters[i], wdmErrCorruptedLVLFData);
  // The caller's text pointer is assigned only on success, so the partial text is freed here.
  if (result != NO_ERROR) {
    delete[] characters;
    return result;
  }
  *text = characters;
  return NO_ERROR;
}

BrmResult SkipLevelRecord(DStreamBuffer* buffer) {
  if (buffer == nullptr) return generalErrNULLPointer;
  // 24 bytes up to the grpprl lengths, plus the two length bytes themselves.
  if (RemainingBytes(buffer) < 26) return wdmErrCorruptedLVLFData;
  BrmResult result = SkipBytes(buffer, 24, wdmErrCorruptedLVLFData);
  uint8_t chpx = 0;
  uint8_t papx = 0;
  if (result == NO_ERROR) result = ReadU8(buffer, &chpx, wdmErrCorruptedLVLFData);
  if (result == NO_ERROR) result = ReadU8(buffer, &papx, wdmErrCorruptedLVLFData);
  if (result != NO_ERROR) return result;
  // The 4 are the header's last two bytes and the text length. With grpprls of 3 and 5 bytes, 12
  // must remain; the skip takes 10 and stops at the text length.
  if (RemainingBytes(buffer) < uint64_t{chpx} + papx + 4) return wdmErrCorruptedLVLFData;
  result = SkipBytes(buffer, uint64_t{chpx} + papx + 2, wdmErrCorruptedLVLFData);
  uint16_t length = 0;
  if (result == NO_ERROR) result = ReadU16(buffer, &length, wdmErrCorruptedLVLFData);
  if (result == NO_ERROR) result = SkipBytes(buffer, 2u * uint64_t{length}, wdmErrCorruptedLVLFData);
  return result;
}

}  // namespace lettrino::lists
