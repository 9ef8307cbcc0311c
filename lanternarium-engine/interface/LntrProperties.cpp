// The lntr_ entries of one family. Document properties, read when a presentation is opened or created.
#include "lanternarium-engine/interface/LntrChecks.h"
#include "lanternarium-engine/interface/LntrHandles.h"

using lanternarium::EngineOf;
using lanternarium::LntrCall;
using lanternarium::LntrCheckPointers;

extern "C" {

// Hands out the open presentation's properties. Each entry passes its handle and its one required
// output to LntrCheckPointers, returns that code if it is not NO_ERROR, and otherwise returns the
// engine's own result unchanged. The check has to come first because EngineOf merely casts the
// handle.
lntr_result lntr_get_document_name(lntr_file_instance file, uint16_t* buffer, int32_t capacity, int32_t* needed) {
  // needed is left out of the check, so it may be null and the engine still gets the call. For the
  // name "Title" the needed capacity is 6; a capacity of 4 yields "Tit" and a 0.
  const lntr_result checked = LntrCheckPointers(LntrCall::kGetDocumentName, file, {buffer});
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->GetDocumentName(buffer, capacity, needed);
}

lntr_result lntr_get_document_author(lntr_file_instance file, uint16_t* buffer, int32_t capacity, int32_t* needed) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kGetDocumentAuthor, file, {buffer});
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->GetDocumentAuthor(buffer, capacity, needed);
}

lntr_result lntr_get_document_description(lntr_file_instance file, uint16_t* buffer, int32_t capacity, int32_t* needed) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kGetDocumentDescription, file, {buffer});
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->GetDocumentDescription(buffer, capacity, needed);
}

lntr_result lntr_get_document_creation_date(lntr_file_instance file, long* date) {
  // A date has no capacity to report, so its pointer is required. The width of long depends on the
  // platform: 32 bits on 64-bit Windows, 64 on 64-bit Linux.
  const lntr_result checked = LntrCheckPointers(LntrCall::kGetDocumentCreationDate, file, {date});
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->GetDocumentCreationDate(date);
}

lntr_result lntr_get_document_last_saved_date(lntr_file_instance file, long* date) {
  const lntr_result checked = LntrCheckPointers(LntrCall::kGetDocumentLastSavedDate, file, {date});
  if (checked != NO_ERROR) return checked;
  return EngineOf(file)->GetDocumentLastSavedDate(date);
}

}  // extern "C"
