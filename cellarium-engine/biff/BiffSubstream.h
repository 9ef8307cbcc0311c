// Whole sheet substreams (BOF to EOF) in a workbook stream: writing BOF, inserting a new worksheet
// or chart sheet with its BOUNDSHEET, deleting one with any charts embedded in it, copying a
// substream record by record, stepping over one, and writing the workbook a new document starts as.
#pragma once

#include <cstdint>

#include "cellarium-engine/biff/BiffRecord.h"
#include "cellarium-engine/io/XlsPool.h"

struct xls_locale;

struct biff_bof_v8 {
  uint16_t version;
  uint16_t type;
  uint16_t build;
  uint16_t year;
  uint32_t history;
  uint32_t lowest_version;
};

enum : uint16_t {
  kBofGlobals = 0x0005,
  kBofWorksheet = 0x0010,
  kBofChart = 0x0020,
};

enum : uint8_t {
  kSheetKindWorksheet = 0,
  kSheetKindChart = 2,
};

constexpr unsigned kWorksheetSubstreamSize = 117;
constexpr unsigned kChartSubstreamSize = 24;
constexpr uint16_t kWindow2Plain = 0x00B6;
constexpr uint16_t kWindow2Selected = 0x06B6;

// Puts the 20-byte BOF record through a writer.
void biff_put_bof(BiffWriter* w, const biff_bof_v8& bof);
// The BOF the engine writes for a substream type.
biff_bof_v8 xls_default_bof(uint16_t type);
// Writes the 20-byte BOF in place; the position moves past it.
BrmResult xls_write_BOF_v8(const biff_bof_v8* bof, uint8_t* buffer, brm_io* io, uint32_t* position);

// Inserts a new worksheet (kind 0) or chart-sheet (kind 2) substream at the position through the
// stream's edit overlay; any other kind inserts nothing. Reports no shift.
BrmResult insert_sheet_substream(const xls_pool* pool, brm_io* io, uint8_t* buffer, uint32_t position,
                                 uint16_t window2_flags, uint32_t* length, uint32_t* index_position,
                                 uint32_t* window2_position, uint8_t kind);

// Inserts BOUNDSHEET at boundsheet_position and the substream at sheet_position (both before the
// insertion), reporting (boundsheet_position, BOUNDSHEET size) and then (new BOF, substream size).
BrmResult xls_insert_worksheet(const xls_pool* pool, brm_io* io, uint8_t* buffer, uint32_t boundsheet_position,
                               uint32_t sheet_position, uint32_t* bof_position, uint32_t* index_position,
                               uint32_t* window2_position, const uint16_t* name, unsigned name_length,
                               xls_shift_callback shift, void* context, uint8_t sheet_type);
BrmResult xls_insert_worksheet(const xls_pool* pool, brm_io* io, uint8_t* buffer, uint32_t boundsheet_position,
                               uint32_t sheet_position, uint32_t* bof_position, uint32_t* index_position,
                               uint32_t* window2_position, const uint16_t* name, unsigned name_length,
                               xls_shift_callback shift, void* context);

// Removes the sheet's substream (nested substreams included) and then its BOUNDSHEET, reporting each
// removal at the end of the removed range.
BrmResult xls_delete_worksheet(const xls_pool* pool, brm_io* io, uint32_t boundsheet_position,
                               xls_shift_callback shift, void* context);

// Writes a new three-sheet workbook into an empty stream over an edit overlay.
BrmResult xls_create_empty_workbook(const xls_pool* pool, const xls_locale* locale, uint8_t* buffer, brm_io* io);

// Copies records up to and including the first EOF, advancing both positions.
BrmResult xls_copy_until_EOF(const xls_pool* pool, brm_io* source, uint32_t* source_position, uint8_t* buffer,
                             brm_io* target, uint32_t* target_position);

// Length from the BOF to the end of the first EOF after it.
BrmResult skip_substream(brm_io* io, uint32_t bof_position, uint32_t bof_size, uint32_t* length);
