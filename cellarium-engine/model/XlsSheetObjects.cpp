/*
 * Reads merged ranges and document properties, sending XML files to the cached model and binary
 * ones to the stream or the compound file. Merged ranges are read from the start that
 * xls_merged_cells_position picks. For the properties, the root directory is searched for the
 * summary stream, which is then parsed through ReadSummary as a read callback and closed again.
 */
#include "cellarium-engine/model/XlsSheetObjects.h"

#include "cellarium-engine/biff/MergedCells.h"
#include "cellarium-engine/io/OleFile.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/xlsx-model/CommentsMerged.h"
#include "cellarium-engine/xlsx-model/WbCache.h"

namespace {

constexpr uint16_t kSummaryName[] = {5, 'S', 'u', 'm', 'm', 'a', 'r', 'y', 'I', 'n', 'f', 'o', 'r', 'm', 'a', 't', 'i', 'o', 'n', 0};

// Exact comparison, ending at the first difference or at the shared terminator. A name that is
// only a prefix, or that runs on longer, differs where one side has its 0.
bool IsSummary(const uint16_t* name) {
  for (unsigned k = 0;; ++k) {
    if (name[k] != kSummaryName[k]) return false;
    if (name[k] == 0) return true;
  }
}

unsigned ReadSummary(void* context, unsigned char* buffer, unsigned maximum, unsigned offset, unsigned* count) {
  BrmResult rc = NO_ERROR;
  *count = ole_read_stream(static_cast<ole_stream*>(context), buffer, maximum, offset, &rc);
  // A short read without an error of its own becomes end of file: asked for 512 bytes with 100
  // left, it reports a count of 100 and vfileErrEOF.
  if (*count < maximum && rc == NO_ERROR) rc = vfileErrEOF;
  return rc;
}

}  // namespace

BrmResult xls_merged_cells_position(xls_sheet_t* sheet, uint32_t* position) {
  if (sheet == nullptr || position == nullptr || sheet->workbook == nullptr) return generalErrNULLPointer;
  *position = sheet->merged_before_window2 != 0 && sheet->bof_offset != 0 ? sheet->bof_offset
                                                                          : sheet->window2_offset;
  return NO_ERROR;
}

BrmResult xls_get_merged_cells(xls_sheet_t* sheet, xls_simple_array* out) {
  if (xls_is_xlx(sheet)) return cel_sheet_merged_cells(sheet, out);
  if (sheet == nullptr || out == nullptr || sheet->workbook == nullptr) return generalErrNULLPointer;
  xls_file* wb = sheet->workbook;
  // Leaves out as it was and reports success, so such a sheet simply adds no ranges.
  if (sheet->type != 0 || sheet->window2_offset == 0) return NO_ERROR;
  current_wb_scope scope(wb);
  uint32_t start = 0;
  const BrmResult rc = xls_merged_cells_position(sheet, &start);
  if (rc != NO_ERROR) return rc;
  return xls_MERGEDCELLS_read(&wb->pool, wb->stream, wb->record2, start, out);
}

BrmResult xls_get_summary_information(xls_file* wb, doc_props_t* props) {
  if (wb == nullptr || props == nullptr) return generalErrNULLPointer;
  if (xls_is_xlx(wb)) return cel_get_document_properties(wb, props);
  // Done before any early return below, so a file without the stream yields empty properties and
  // not the caller's old ones.
  clear_doc_prop(props);
  auto* root = static_cast<ole_storage*>(wb->root_storage);
  if (root == nullptr) return NO_ERROR;  // a new workbook not yet saved
  ole_dir_entry entry{};
  for (unsigned k = 0;; ++k) {
    const BrmResult rc = ole_get_dir(root, k, &entry);
    if (rc == oleErrNotFound) return NO_ERROR;
    if (rc != NO_ERROR) return rc;
    // The type test passes over a storage that happens to bear the same name.
    if (entry.type == kOleEntryStream && IsSummary(entry.name)) break;
  }
  ole_stream* stream = nullptr;
  BrmResult rc = ole_open_stream(root, &entry, &stream);
  if (rc != NO_ERROR) return rc;
  rc = doc_prop_binary(stream, ReadSummary, props);
  ole_close_stream(stream);
  return rc;
}
