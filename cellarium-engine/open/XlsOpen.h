// Opening a document: recognising a zip package or a compound file, finding the binary workbook
// stream, stacking the stream layers (with decryption when the workbook is encrypted), reading the
// globals and every sheet into the cell caches, and starting the dependency tracking.
#pragma once

#include <cstdint>

#include "cellarium-engine/model/XlsModel.h"

struct xls_locale;

// Opens pool's document (or creates a new binary workbook when the pool has none and format is not
// CEL_FORMAT_XLSX). load_cells 0 reads only the globals. password (may be null) opens an RC4-encrypted
// workbook. On failure *out is null and no working file of the open is left behind.
BrmResult xls_open(const xls_pool* pool, xls_file** out, int load_cells, const xls_locale* locale, cel_format_t format,
                   const uint16_t* password);

// Opening pages the cells out to a swap file over the pool's swap stream when the active
// configuration turns swapping on; the stream must then allow reading, writing and resizing.

// Closes a workbook that xls_open returned (xls_close) and nulls the pointer.
void xls_open_release(xls_file** wb);
