// Reading one record of a workbook stream for a dump, and the dump entry points of the locale and
// of formula trees, which write nothing.
#pragma once

#include <cstdint>

#include "cellarium-engine/io/BrmIo.h"
#include "cellarium-engine/io/XlsPool.h"

struct xls_locale;
struct xls_packed_expr_t;
struct xls_expr_t;

// Reads the record at offset into buffer (kBiffRecordBufferSize bytes) with the store's record
// reader; when that fails, the buffer's header becomes record number 0xFFFF and length 0.
void celdbg_read_rec(xls_pool* pool, brm_io* io, uint8_t* buffer, uint32_t offset);
// The record's length field after celdbg_read_rec.
uint32_t xls_dump_rec_contents(xls_pool* pool, brm_io* io, uint8_t* buffer, uint32_t offset);

void xls_dump_locale(bool all, const xls_locale* locale);
void xls_expr_dump(int depth, const xls_packed_expr_t* packed, const xls_expr_t* node);
