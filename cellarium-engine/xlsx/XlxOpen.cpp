/*
 * Turns a document stream into an open workbook record and tears it down again. The ways in share
 * one path: a zeroed record comes from the pool's allocator, ReadPackage attaches the zip package
 * and builds the cached model in the record, and the finished record is handed out. The encrypted
 * way first puts a decryption layer in place of the record's document, so the same path reads
 * plaintext. A failed step undoes what was built before it and hands out no record.
 */
#include "cellarium-engine/xlsx/XlxOpen.h"

#include <cstring>

#include "cellarium-engine/io/EncIoXml.h"
#include "cellarium-engine/model/XlsModel.h"
#include "cellarium-engine/xlsx-model/WbCache.h"
#include "cellarium-engine/xlsx/XlxChartReader.h"
#include "cellarium-engine/xlsx/XlxDrawings.h"
#include "cellarium-engine/xlsx/XlxFingerprint.h"
#include "cellarium-engine/xlsx/XlxMovedFormulas.h"
#include "cellarium-engine/xlsx/XlxPackage.h"
#include "cellarium-engine/xlsx/XlxPackageWriter.h"
#include "cellarium-engine/xlsx/XlxSheetReader.h"
#include "cellarium-engine/xlsx/XlxWorkbookReader.h"

namespace {

// The package word is filled in once the package exists.
const cel_wb_cache_driver_t kWorkbookDriver = {nullptr,
                                               0x4000,
                                               0x100000,
                                               cel_xlx_fragment_read_wb,
                                               nullptr,
                                               cel_xlx_fragment_sheet_ident_equal,
                                               cel_xlx_fragment_read_doc_props,
                                               cel_xlx_remember_fingerprints};

// The entries are positional, so their order must follow the fields of the struct.
const cel_sheet_cache_driver_t kSheetDriver = {nullptr,
                                               cel_xlx_fragment_read_sheet,
                                               cel_xlx_fragment_create_new_ident,
                                               cel_xlx_fragment_assoc_sheet_with_ident,
                                               cel_xlx_fragment_free_ident,
                                               cel_xlx_get_sheet_chart,
                                               cel_xlx_get_embedded_charts,
                                               cel_xlx_get_chart_file,
                                               cel_xlx_new_chart_id,
                                               cel_xlx_add_drawing,
                                               cel_xlx_notes_editable,
                                               cel_xlx_sheet_read_name};

xls_file* AsWorkbook(cel_xlx_file_t* wb) { return reinterpret_cast<xls_file*>(wb); }

BrmResult MakeRecord(const xls_pool* pool, cel_xlx_file_t** out) {
  auto* wb = static_cast<cel_xlx_file_t*>(pool->mem.alloc(pool->mem.context, sizeof(cel_xlx_file_t)));
  if (wb == nullptr) return generalErrMemoryError;
  std::memset(static_cast<void*>(wb), 0, sizeof *wb);
  wb->model = 1;
  // The record keeps its own copy of the pool struct. The callbacks and contexts named in it must
  // stay valid until cel_xlx_close, which still frees through them.
  wb->pool = *pool;
  *out = wb;
  return NO_ERROR;
}

// Package, entry list and model over the record's pool; on failure the package is gone again. A
// new workbook has a package without a zip, whose parts the first save writes.
BrmResult ReadPackage(cel_xlx_file_t* wb, const xls_locale* locale, bool create = false) {
  // Attach opens the zip itself when the pool has a document. A new workbook has none, so the
  // listing is skipped: cel_xlx_read_substreams would answer the null zip with
  // generalErrNULLPointer.
  BrmResult rc = cel_zfile_attach(&wb->pool, &wb->package);
  if (rc == NO_ERROR && !create) rc = cel_xlx_read_substreams(wb->package);
  if (rc == NO_ERROR) {
    // The shared table is constant while the package differs per workbook, so the package is set
    // in a local copy.
    cel_wb_cache_driver_t workbook = kWorkbookDriver;
    workbook.package = wb->package;
    rc = cel_wb_construct(&wb->pool, locale, AsWorkbook(wb), create, &workbook, &kSheetDriver);
  }

  // Attach may fail with null or with a partly built package in wb->package; the destroy takes
  // both. The record itself is left to the caller.
  if (rc != NO_ERROR) cel_zfile_destroy(&wb->package);
  return rc;
}

void FreeRecord(cel_xlx_file_t** wb) {
  // The allocator is stored inside the record, so it is copied out before the record is freed.
  const brm_mem mem = (*wb)->pool.mem;
  mem.free(mem.context, *wb);
  *wb = nullptr;
}

}  // namespace

BrmResult cel_xlx_open(const xls_pool* pool, const xls_locale* locale, cel_xlx_file_t** out) {
  if (pool == nullptr || out == nullptr) return generalErrNULLPointer;
  *out = nullptr;
  cel_xlx_file_t* wb = nullptr;
  BrmResult rc = MakeRecord(pool, &wb);
  if (rc != NO_ERROR) return rc;
  // Cell texts that point into the shared strings are the workbook's while it is read.
  current_wb_scope current(AsWorkbook(wb));
  rc = ReadPackage(wb, locale);
  if (rc != NO_ERROR) {
    FreeRecord(&wb);
    return rc;
  }
  *out = wb;
  return NO_ERROR;
}

BrmResult cel_xlx_create(const xls_pool* pool, const xls_locale* locale, cel_xlx_file_t** out) {
  if (pool == nullptr || out == nullptr) return generalErrNULLPointer;
  // With a document present cel_zfile_attach would open it as a zip, but creating needs a package
  // without one.
  if (pool->document.read != nullptr) return generalErrInvalidParameter;
  *out = nullptr;
  cel_xlx_file_t* wb = nullptr;
  BrmResult rc = MakeRecord(pool, &wb);
  if (rc != NO_ERROR) return rc;
  current_wb_scope current(AsWorkbook(wb));
  rc = ReadPackage(wb, locale, true);
  if (rc != NO_ERROR) {
    FreeRecord(&wb);
    return rc;
  }
  *out = wb;
  return NO_ERROR;
}

BrmResult cel_xlx_open_with_passwd(const xls_pool* pool, const xls_locale* locale, const uint16_t* password,
                                   cel_xlx_file_t** out) {
  if (pool == nullptr || out == nullptr) return generalErrNULLPointer;
  *out = nullptr;
  cel_xlx_file_t* wb = nullptr;
  BrmResult rc = MakeRecord(pool, &wb);
  if (rc != NO_ERROR) return rc;
  current_wb_scope current(AsWorkbook(wb));
  cel_io_enc_xml* layer = nullptr;
  rc = cel_encio_xml_init(pool, &layer);
  if (rc == NO_ERROR) rc = cel_encio_xml_check_passwd(layer, password);
  if (rc == NO_ERROR) {
    // From here on the package reads the plaintext; the record owns the layer. Writing goes
    // through the save side, which makes a layer of its own.
    wb->pool.document = layer->self;
    rc = ReadPackage(wb, locale);
    // The item is missing inside the decrypted package, so the caller hears that the format is
    // unsupported.
    if (rc == generalErrItemNotFound) rc = sdmFileFormatNotSupported;
  }
  // A failed ReadPackage has already destroyed the package, so nothing reads through the layer
  // when it is discarded.
  if (rc != NO_ERROR) {
    cel_encio_xml_discard(&layer);
    FreeRecord(&wb);
    return rc;
  }
  *out = wb;
  return NO_ERROR;
}

BrmResult cel_xlx_close(cel_xlx_file_t* wb) {
  if (wb == nullptr) return NO_ERROR;
  // The model goes while its package still exists. Closing the zip flushes through the document
  // stream, so the stream is discarded after it. The record holds the pool and goes last.
  cel_wb_destruct(AsWorkbook(wb));
  cel_zfile_destroy(&wb->package);
  cel_encio_xml_discard_stream(&wb->pool.document);
  FreeRecord(&wb);
  return NO_ERROR;
}
