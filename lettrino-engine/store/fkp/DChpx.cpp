#include "lettrino-engine/store/fkp/DChpx.h"

#include <cstring>

#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/store/sprm/GrpprlEdit.h"

namespace lettrino {

namespace {

constexpr BrmResult wdmErrNoCharacterPages = 0x0737031C;

constexpr uint16_t kRevisionSprms[] = {0x0800, 0x0801, 0x4804, 0x4807, 0x4863, 0x4867, 0x6805, 0x6864, 0xCA57, 0xCA62};
// Revisions, special characters and objects, and hidden text.
constexpr uint16_t kTypedTextSprms[] = {0x0800, 0x0801, 0x4804, 0x4807, 0x4863, 0x4867, 0x6805, 0x6864, 0xCA57,
                                        0xCA62, 0x0802, 0x080A, 0x0855, 0x0856, 0x680E, 0x6A03, 0x6A09, 0x083C};

}  // namespace

void RemoveSprms(const uint16_t* sprms, size_t count, uint8_t* grpprl, uint32_t* length, bool skipIstd, bool* changed) {
  const uint32_t before = *length;
  unsigned size = *length;
  for (size_t i = 0; i < count; ++i) RemoveSprm(sprms[i], grpprl, &size, skipIstd, true);
  *length = size;
  *changed = size != before;
}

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

void DChpx::WriteStored(uint8_t* page, uint32_t offset, uint32_t length, const uint8_t* grpprl) const {
  if (offset == 0 || uint64_t{offset} + 1 + length > kPageSize - 1) return;
  page[offset] = static_cast<uint8_t>(length);
  if (length > 0) std::memcpy(page + offset + 1, grpprl, length);
}

bool DChpx::HasRoomForRun(uint32_t available, bool newGrpprl, uint32_t length) const {
  return (newGrpprl ? length + 6 : 5) < available;
}

BrmResult DChpx::CreateDefaultData(DStream*, DStream*) { return wdmErrNoCharacterPages; }

void DChpx::FilterGrpprl(uint8_t* grpprl, uint32_t* length, bool* changed) const {
  RemoveSprms(kTypedTextSprms, sizeof kTypedTextSprms / sizeof kTypedTextSprms[0], grpprl, length, false, changed);
}

void DChpx::RemoveTrackChangesFromGrpprl(uint8_t* grpprl, uint32_t* length, bool* changed) {
  RemoveSprms(kRevisionSprms, sizeof kRevisionSprms / sizeof kRevisionSprms[0], grpprl, length, false, changed);
}

BrmResult DChpx::SetInsertionPointFormat(const uint8_t* grpprl, uint32_t length, bool keep) {
  if (length > kInsertionPointSize || (grpprl == nullptr && length > 0)) return generalErrInvalidParameter;
  insertionPoint.assign(grpprl, grpprl + length);
  pending = true;
  kept = keep;
  return NO_ERROR;
}

void DChpx::GetInsertionPointFormat(uint8_t* grpprl, uint32_t* length) const {
  *length = static_cast<uint32_t>(insertionPoint.size());
  if (grpprl != nullptr && !insertionPoint.empty()) std::memcpy(grpprl, insertionPoint.data(), insertionPoint.size());
}

void DChpx::ClearInsertionPointFormat(bool force) {
  if (force || !kept) {
    insertionPoint.clear();
    pending = false;
  }
  kept = false;
}

BrmResult DChpx::ChooseTypedGrpprl(uint32_t reference, std::vector<uint8_t>* grpprl, bool* fresh,
                                   uint32_t* sharedOffset) {
  if (!baseOverride.empty() || !pending) return DPx::ChooseTypedGrpprl(reference, grpprl, fresh, sharedOffset);
  uint8_t buffer[kInsertionPointSize];
  uint32_t length = static_cast<uint32_t>(insertionPoint.size());
  if (length > 0) std::memcpy(buffer, insertionPoint.data(), length);
  bool changed = false;
  FilterGrpprl(buffer, &length, &changed);
  grpprl->assign(buffer, buffer + length);
  *fresh = true;
  *sharedOffset = 0;
  return NO_ERROR;
}

bool DChpx::RemovesWholeRun() const { return genericChange != nullptr && genericChange->GetAdded() == 1; }

}  // namespace lettrino
