// Saving an Office Open XML workbook through the workbook store's save path.
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/XlsModel.h"
#include "cellarium-engine/xlsx/XlxPackageWriter.h"

BrmResult cel_save_as(cel_xlx_file_t* wb, const brm_io* target, bool switch_to_target) {
  if (wb == nullptr || target == nullptr) return generalErrNULLPointer;
  if (wb->package == nullptr) return generalErrFileNotOpen;
  auto* workbook = reinterpret_cast<xls_file*>(wb);
  // Cell texts that point into the shared strings are the workbook's while they are written.
  current_wb_scope current(workbook);
  brm_io stream = *target;
  if (!switch_to_target) return cel_xlx_write_package(wb->package, workbook, &stream, nullptr);
  const BrmResult rc = cel_xlx_fragment_write_wb(wb->package, workbook, &stream);
  // The package may now read through a new encrypted-package layer; the record follows it.
  if (rc == NO_ERROR) wb->pool.document = wb->package->pool.document;
  return rc;
}
