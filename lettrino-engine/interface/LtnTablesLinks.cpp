// The ltn_ table and hyperlink functions.
#include "lettrino-engine/action/DActionManager.h"
#include "lettrino-engine/interface/DLTNEngineBase.h"
#include "lettrino-engine/interface/LtnChecks.h"
#include "package/interface/TextBuffer.h"
#include "platform/core/VString.h"

using lettrino::EngineOf;
using lettrino::LtnCall;
using lettrino::LtnCheckFile;

extern "C" {

ltn_result ltn_file_insert_table(ltn_file* file, uint32_t rows, uint32_t columns) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileInsertTable, file, {});
  // The row and column counts go on unchanged, so the action manager's result is the answer for
  // any size, zero included.
  return result != NO_ERROR ? result : EngineOf(file)->GetActionManager()->InsertTable(rows, columns);
}

ltn_result ltn_file_delete_table(ltn_file* file) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileDeleteTable, file, {});
  return result != NO_ERROR ? result : EngineOf(file)->GetActionManager()->DeleteTable();
}

ltn_result ltn_file_insert_rows(ltn_file* file, ltn_insertion_location_type location) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileInsertRows, file, {});
  if (result != NO_ERROR) return result;
  // The location is tested after the handle and state, so a wrong value with no document open
  // gives the state's code. A C caller can pass a number that is neither enumerator, and it is
  // stopped here.
  if (location != LTN_INSERT_BEFORE && location != LTN_INSERT_AFTER) return generalErrInvalidParameter;
  return EngineOf(file)->GetActionManager()->InsertRows(location);
}

ltn_result ltn_file_delete_rows(ltn_file* file) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileDeleteRows, file, {});
  return result != NO_ERROR ? result : EngineOf(file)->GetActionManager()->DeleteRows();
}

// Both strings must be non-null, but an empty text gets past the checks. Both are converted before
// the action manager is called, so a failed conversion leaves the document as it was.
ltn_result ltn_file_set_hyperlink(ltn_file* file, const uint16_t* address, const uint16_t* text) {
  ltn_result result = LtnCheckFile(LtnCall::kFileSetHyperlink, file, {address, text});
  if (result != NO_ERROR) return result;
  VString link, shown;
  result = link.Copy(address, VString::kEncodingUTF16LE);
  // The text is converted only after the address succeeded, so the first failure is the one
  // returned.
  if (result == NO_ERROR) result = shown.Copy(text, VString::kEncodingUTF16LE);
  return result != NO_ERROR ? result : EngineOf(file)->GetActionManager()->SetHyperlink(link, shown);
}

// All outputs may be null as far as the checks go. The results are delivered in order: status,
// address, text. An error while copying the address therefore leaves status already written and
// the text outputs untouched.
ltn_result ltn_file_get_hyperlink(ltn_file* file, uint32_t* status, uint16_t* address, uint32_t address_capacity,
                                  uint32_t* address_needed, uint16_t* text, uint32_t text_capacity,
                                  uint32_t* text_needed) {
  ltn_result result = LtnCheckFile(LtnCall::kFileGetHyperlink, file, {});
  if (result != NO_ERROR) return result;
  VString link, shown;
  uint32_t found = 0;
  // Both strings are fetched into locals first, so an error here returns before any of the
  // caller's outputs is written.
  result = EngineOf(file)->GetActionManager()->GetHyperlink(&link, &shown, &found);
  if (result != NO_ERROR) return result;
  if (status != nullptr) *status = found;
  result = ::VstringToBuffer(link, address, address_capacity, address_needed);
  return result != NO_ERROR ? result : ::VstringToBuffer(shown, text, text_capacity, text_needed);
}

ltn_result ltn_file_remove_hyperlink(ltn_file* file) {
  const ltn_result result = LtnCheckFile(LtnCall::kFileRemoveHyperlink, file, {});
  return result != NO_ERROR ? result : EngineOf(file)->GetActionManager()->RemoveHyperlink();
}

}  // extern "C"
