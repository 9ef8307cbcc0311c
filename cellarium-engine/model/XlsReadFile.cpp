/*
 * Turns a document stream into a loaded workbook in a fixed order: the xls_file is created, the
 * compound file opened, the workbook stream found and opened, then the globals and the sheets are
 * read. What has been opened is stored in the workbook at once, so that one xls_file_destroy ends
 * a failed read. *out is set only after the last step succeeds.
 */
#include "cellarium-engine/model/XlsReadFile.h"

#include "cellarium-engine/io/OleFile.h"
#include "cellarium-engine/model/XlsReader.h"

namespace {

const uint16_t kWorkbookName[] = {'W', 'o', 'r', 'k', 'b', 'o', 'o', 'k', 0};

uint16_t Lower(uint16_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint16_t>(c + 32) : c; }

// Compound-file names compare without case: some writers store "WORKBOOK".
BrmResult FindWorkbook(ole_storage* root, ole_dir_entry* entry) {
  for (unsigned k = 0; ole_get_dir(root, k, entry) == NO_ERROR; ++k) {
    size_t i = 0;
    while (kWorkbookName[i] != 0 && Lower(entry->name[i]) == Lower(kWorkbookName[i])) ++i;
    // Both names must end at the same place: "Workbook2" matches eight characters and still fails,
    // as does an entry of the right name that is no stream.
    if (kWorkbookName[i] == 0 && entry->name[i] == 0 && entry->type == kOleEntryStream) return NO_ERROR;
  }
  return sdmErrNoWorkbookStream;
}

}  // namespace

BrmResult xls_read_document(const xls_pool* pool, xls_file** out) {
  if (pool == nullptr || out == nullptr) return generalErrNULLPointer;
  *out = nullptr;
  if (pool->document.read == nullptr) return generalErrInvalidParameter;
  xls_file* wb = xls_file_create(pool);
  if (wb == nullptr) return generalErrMemoryError;
  ole_open_params params{pool->document, pool->mem, false};
  ole_file* file = nullptr;
  ole_storage* root = nullptr;
  BrmResult rc = ole_open(&params, &file, &root);
  ole_dir_entry entry{};
  ole_stream* stream = nullptr;
  if (rc == NO_ERROR) {
    wb->compound_file = file;
    wb->root_storage = root;
    rc = FindWorkbook(root, &entry);
    if (rc == NO_ERROR) rc = ole_open_stream(root, &entry, &stream);
  }
  if (rc == NO_ERROR) {
    wb->workbook_stream = stream;
    wb->stream = &wb->own_stream;
    ole_get_stream_io(stream, wb->stream);
    rc = xls_read_globals(wb);
  }
  if (rc == NO_ERROR) rc = xls_read_sheets(wb);
  if (rc != NO_ERROR) {
    xls_file_destroy(&wb);
    return rc;
  }
  *out = wb;
  return NO_ERROR;
}
