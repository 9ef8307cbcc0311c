#include "lettrino-engine/store/fkp/DPapx.h"

namespace lettrino {

constexpr BrmResult wdmErrNoParagraphPages = 0x0737031D;

BrmResult DPapx::Load(const DataLoadParams* params, DStream* main, DStream* data, uint32_t) {
  return DPx::Load(params, main, data, kParagraphKind);
}

bool DPapx::LocateGrpprl(const uint8_t* page, uint32_t offset, uint32_t* at, uint32_t* length) const {
  if (offset + 1 > kPageSize - 1) return false;
  const uint32_t words = page[offset];
  if (words != 0) {
    *at = offset + 1;
    *length = 2 * words - 1;
  } else {
    if (offset + 2 > kPageSize - 1) return false;
    *at = offset + 2;
    *length = 2u * page[offset + 1];
  }
  return *at + *length <= kPageSize - 1;
}

BrmResult DPapx::CreateDefaultData(DStream*, DStream*) { return wdmErrNoParagraphPages; }

}  // namespace lettrino
