// The references paragraph properties hold into the data stream: a paragraph whose properties live
// there (sprmPHugePapx), or whose row keeps more cell properties there (sprmPTableProps), must find a
// whole record at the position it names. Part of the model's own check after edits and recovery.
#include <cstdlib>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/store/fkp/DPapx.h"
#include "lettrino-engine/store/sprm/DataStreamGrpprl.h"
#include "lettrino-engine/store/sprm/GrpprlBuffer.h"
#include "lettrino-engine/store/sprm/SprmDecoding.h"
#include "platform/core/DByteView.h"

namespace lettrino {

namespace data_references {

// The data-stream position the sprm's 4-byte operand names; false when the sprm is absent.
bool ReferenceOf(unsigned sprm, const uint8_t* sprms, unsigned length, unsigned* position) {
  unsigned at = 0, operandLength = 0;
  if (FindSprm(sprm, sprms, length, false, &at, &operandLength) != NO_ERROR || at == kSprmNotFound) return false;
  if (operandLength < 4 || uint64_t{at} + 6 > length) return false;
  *position = DByteView(sprms, length).U32(size_t(at) + 2);
  return true;
}

// Reads the record at position whole, then checks the records its own sprms refer to (only a
// paragraph's page grpprl may send its properties to the data stream).
BrmResult CheckRecord(IBrmShiftStream* data, unsigned position, bool fromPage);

BrmResult CheckSprms(IBrmShiftStream* data, const uint8_t* sprms, unsigned length, bool fromPage) {
  unsigned position = 0;
  BrmResult rc = NO_ERROR;
  if (ReferenceOf(sprmPTableProps, sprms, length, &position)) rc = CheckRecord(data, position, false);
  if (rc == NO_ERROR && fromPage && ReferenceOf(sprmPHugePapx, sprms, length, &position))
    rc = CheckRecord(data, position, true);
  return rc;
}

BrmResult CheckRecord(IBrmShiftStream* data, unsigned position, bool huge) {
  if (data == nullptr) return wdmErrMissingHugePapx;
  uint8_t* record = nullptr;
  unsigned length = 0;
  BrmResult rc = ReadDataStreamGrpprl(data, position, &record, &length);
  if (rc == NO_ERROR && huge) rc = CheckSprms(data, record, length, false);
  std::free(record);
  return rc;
}

}  // namespace data_references

BrmResult DWordModel::VerifyDataStreamReferences() {
  if (paragraphCache == nullptr || paragraphPages == nullptr) return NO_ERROR;
  IBrmShiftStream* data = sprmInfo.GetDataStream();
  uint8_t grpprl[kPapxCapacity];
  for (uint32_t i = 0; i < paragraphCache->GetCount(); ++i) {
    uint32_t end = 0, length = 0;
    BrmResult rc = paragraphCache->GetRangeByIndex(i, nullptr, &end, nullptr);
    if (rc == NO_ERROR && end == 0) continue;
    if (rc == NO_ERROR) rc = ReadGrpprlAt(paragraphPages, end - 1, grpprl, sizeof grpprl, &length);
    if (rc == NO_ERROR && length > 2) rc = data_references::CheckSprms(data, grpprl + 2, length - 2, true);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

}  // namespace lettrino
