// The scratch file that pages of cells go to when memory runs short, and come back from.
//
// Each page is one record: its total length, then one entry per slot. Whatever a cell points at
// (sheets, defined names, shared formulas) is stored as an index that the workbook translates both
// ways, so a page read back never carries an address from the file. The file means nothing outside
// the workbook that wrote it; the host creates it privately and unlinks it once open.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/io/XlsPool.h"
#include "cellarium-engine/model/XlsCell.h"

constexpr uint32_t kSwapBufferSize = 30000;
constexpr uint32_t kSwapNoPosition = 0xFFFFFFFF;  // a page never written

// Stored words of a sheet reference: the two markers and null keep their own values; a sheet is its
// index plus kSwapSheetBase.
constexpr uint32_t kSwapSheetBase = 3;
constexpr uint32_t kSwapNoIndex = 0xFFFFFFFF;  // a null name or shared formula

// How the workbook turns what cells point at into indexes and back. A lookup that fails returns
// kSwapNoIndex or null; the page is then refused (written) or damaged (read).
struct swap_links {
  void* context;
  uint32_t (*sheet_index)(void* context, const xls_sheet_t* sheet);
  xls_sheet_t* (*sheet_at)(void* context, uint32_t index);
  uint32_t (*name_index)(void* context, const xls_expr_named_t* name);
  xls_expr_named_t* (*name_at)(void* context, uint32_t index);
  uint32_t (*shared_index)(void* context, const xls_shared_expr* shared);
  xls_shared_expr* (*shared_at)(void* context, uint32_t index);
  // Texts of the workbook's shared-string table go by their place in it and come back pointing into
  // it, not as copies; without these every text is stored whole.
  uint32_t (*shared_text_index)(void* context, const unsigned short* text);
  unsigned short* (*shared_text_at)(void* context, uint32_t index);
};

struct swap_read_half {
  uint8_t buffer[kSwapBufferSize];
  uint32_t limit;          // bytes valid in the buffer
  uint32_t position;       // next byte to consume
  uint32_t file_position;  // where the next fill reads
  brm_io io;
  uint32_t read_ahead;  // bytes of the record still to be filled; the first fill stops there
};

struct swap_write_half {
  uint8_t buffer[kSwapBufferSize];
  uint32_t fill;
  uint32_t file_position;  // where the buffer goes
  brm_io io;
};

struct swap_file_t {
  swap_read_half read;
  swap_write_half write;
  uint32_t end_of_file;  // where the next appended page goes
  swap_links links;
  const xls_pool* pool;
};

struct cel_os_file;

// Creates the swap file for a workbook the way the host does: named by the pool's namer from its
// working directory, document id and "swap_file", created exclusively with mode 0600, and unlinked
// at once so that nothing else can open it while the workbook uses it. io gets its stream; close
// the file with cel_os_file_close.
BrmResult swap_file_open_private(const xls_pool* pool, cel_os_file** file, brm_io* io);

// The stream needs read, write and change-size operations (generalErrUnknownError otherwise); it is
// truncated to 0 bytes. links may be null: then only cells that point at nothing can be paged.
BrmResult swap_file_create(const xls_pool* pool, const brm_io* io, const swap_links* links, swap_file_t** out);
// Truncates the stream, frees the object and nulls the pointer.
void swap_file_destroy(swap_file_t** swap);

// Writes count slots (an empty slot has refs 0) as one page record. *position is kSwapNoPosition for
// a page never written and receives where the record went.
BrmResult swap_file_write(swap_file_t* swap, uint32_t* position, const xls_cell_t* cells, uint32_t count);
// Reads the page record at position into count slots, which must hold no values. Resident cells get
// refs 1, empty slots 0. A damaged record frees what was read and returns generalErrUnknownError.
BrmResult swap_file_read(swap_file_t* swap, uint32_t position, xls_cell_t* cells, uint32_t count);
// Makes room for n more bytes in the write buffer, writing it out when full.
BrmResult swap_file_reserve(swap_write_half* half, uint32_t n);
