/*
 * Finds the character properties stored in a page and has no default pages to create, so that
 * request fails with its own error.
 */
#include "lettrino-engine/store/fkp/DChpx.h"

namespace lettrino {

constexpr BrmResult wdmErrNoCharacterPages = 0x0737031C;

// The byte at offset gives the length of the data after it, and both must end before the page's
// last byte. A length of 0 is accepted.
bool LocateChpx(const uint8_t* page, uint32_t offset, uint32_t* at, uint32_t* length) {
  if (offset + 1 > DPx::kPageSize - 1) return false;
  *at = offset + 1;
  *length = page[offset];
  return *at + *length <= DPx::kPageSize - 1;
}

BrmResult DChpx::Load(const DataLoadParams* params, DStream* main, DStream* data, uint32_t) {
  return DPx::Load(params, main, data, kCharacterKind);
}

bool DChpx::LocateGrpprl(const uint8_t* page, uint32_t offset, uint32_t* at, uint32_t* length) const {
  return LocateChpx(page, offset, at, length);
}

BrmResult DChpx::CreateDefaultData(DStream*, DStream*) { return wdmErrNoCharacterPages; }

}  // namespace lettrino
