#include "lettrino-engine/store/sections/DSed.h"

#include "lettrino-engine/store/DStream.h"
#include "platform/core/ResultCodes.h"

namespace lettrino {

BrmResult DSed::Load(const DataLoadParams* params, DStream* mainStream) {
  if (mainStream == nullptr) return generalErrInvalidParameter;
  main = mainStream;
  return DRangePlex::Load(params, kDataKind);
}

BrmResult DSed::GetSection(uint32_t index, uint32_t* first, uint32_t* end, wdSED* sed) const {
  return GetRangeByIndex(index, first, end, sed);
}

BrmResult DSed::GetGrpprlByOffset(uint32_t fc, uint16_t* size, uint8_t* buffer, uint32_t capacity) const {
  if (size == nullptr || buffer == nullptr) return generalErrInvalidParameter;
  if (main == nullptr) return generalErrNotInitialized;
  *size = 0;
  unsigned streamSize = 0;
  BrmResult result = main->GetSize(&streamSize);
  if (result != NO_ERROR) return result;
  if (uint64_t{fc} + 2 > streamSize) return wdmErrUnknown;
  uint8_t word[2] = {};
  unsigned got = 0;
  result = main->Seek(fc, IBrmStream::kFromStart);
  if (result == NO_ERROR) result = main->Read(2, word, &got);
  if (result != NO_ERROR) return result;
  const uint16_t cb = static_cast<uint16_t>(word[0] | word[1] << 8);
  if (got != 2 || cb > capacity || cb > kMaxSepxSize || uint64_t{fc} + 2 + cb > streamSize) return wdmErrUnknown;
  result = main->Read(cb, buffer, &got);
  if (result != NO_ERROR) return result;
  if (got != cb) return wdmErrUnknown;
  *size = cb;
  return NO_ERROR;
}

}  // namespace lettrino
