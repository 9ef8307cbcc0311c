// The cell table of a worksheet: row blocks of up to 32 rows, each its ROW records, the cells of
// those rows and a DBCELL pointing back at them, listed by the INDEX record near the start of the
// substream. Reading a row, the row-height grid, writing ROW records, inserting and deleting rows,
// checking and rebuilding INDEX at open, and COLINFO. Every writer reports its net change once, at
// the INDEX position.
#pragma once

#include <cstdint>
#include <vector>

#include "cellarium-engine/biff/BiffRecord.h"
#include "cellarium-engine/io/XlsPool.h"

struct biff_row_v2 {
  uint16_t row;
  uint16_t first_column;
  uint16_t after_last_column;
  uint16_t height;  // twips; bit 15: default height
  uint16_t options;
  uint16_t xf;
};

struct biff_colinfo {
  uint16_t first_column;
  uint16_t last_column;
  uint16_t width;
  uint16_t xf;
  uint16_t options;
  uint16_t reserved;
};

constexpr uint16_t kRowDefaultHeight = 0x8000;
constexpr uint16_t kRowDefaultOptions = 0x0100;
constexpr uint16_t kRowDefaultXf = 0x000F;
constexpr uint16_t kRowHidden = 0x0020;
constexpr unsigned kHeightGridEntries = 256;
constexpr uint32_t kRowsPerSheet = 65536;

// True for the records whose body starts with the row of a cell. Inline: the open's read asks it of
// every record of a sheet.
inline bool biff_is_cell_record(uint16_t opcode) {
  switch (opcode) {
    case BIFF_FORMULA:
    case BIFF_FORMULA_V3:
    case BIFF_FORMULA_V4:
    case BIFF_BLANK:
    case BIFF_MULBLANK:
    case BIFF_NUMBER:
    case BIFF_RK:
    case BIFF_MULRK:
    case BIFF_LABEL:
    case BIFF_RSTRING:
    case BIFF_LABELSST:
    case BIFF_BOOLERR:
      return true;
    default:
      return false;
  }
}

// The row's ROW record; a row without one gives the defaults (xf left as the caller set it) and
// missing = 1.
BrmResult xls_read_ROW_v2(const xls_pool* pool, brm_io* io, uint32_t index_position, uint16_t row,
                          biff_row_v2* out, int* missing);

// The ROW records of the rows first to last, in row order: INDEX is read once, and only the blocks
// that hold those rows are walked.
BrmResult xls_read_ROW_range(brm_io* io, uint32_t index_position, uint32_t first, uint32_t last,
                             std::vector<biff_row_v2>* out);

// grid[k] (k < 255): total height of rows 0 to 256(k+1)-1; grid[255]: rows 0 to 65534.
BrmResult xls_read_height_grid(const xls_pool* pool, brm_io* io, uint8_t* buffer, uint32_t index_position,
                               uint16_t default_height, uint32_t grid[kHeightGridEntries]);

// Sets (or with null data makes sure of) the row's ROW record, creating its block as needed.
BrmResult xls_write_ROW_v2(const xls_pool* pool, uint8_t* index_buffer, uint8_t* row_buffer, brm_io* io,
                           uint32_t index_position, uint16_t row, const biff_row_v2* data, xls_shift_callback shift,
                           void* context);
BrmResult xls_insert_ROW_v2(const xls_pool* pool, brm_io* io, uint8_t* index_buffer, uint8_t* row_buffer,
                            uint32_t index_position, uint32_t first_row, uint32_t count, xls_shift_callback shift,
                            void* context);
BrmResult xls_delete_ROW_v2(const xls_pool* pool, brm_io* io, uint8_t* index_buffer, uint8_t* row_buffer,
                            uint32_t index_position, uint32_t first_row, uint32_t count, xls_shift_callback shift,
                            void* context);

// Moves the column spans of the sheet's ROW records with columns inserted at first (delta > 0) or
// deleted from first (delta < 0), so that they keep covering their rows' cells. Sizes do not change.
BrmResult xls_move_ROW_columns(const xls_pool* pool, brm_io* io, uint32_t index_position, uint32_t first,
                               int32_t delta);

// Checks INDEX against the DBCELL records and rebuilds blocks and INDEX when they disagree or INDEX
// is missing (*index_position 0); *index_position gets the position of the INDEX in use.
BrmResult xls_verify_INDEX(const xls_pool* pool, brm_io* io, uint8_t* index_buffer, uint8_t* row_buffer,
                           uint32_t bof_position, uint32_t* index_position, xls_shift_callback shift,
                           void* context);

// Writes COLINFO in place (last column 255 as 256); the position moves past it.
BrmResult xls_write_COLINFO(const xls_pool* pool, const biff_colinfo* colinfo, uint8_t* buffer, brm_io* io,
                            uint32_t* position);

// Where the walks for the records behind the cell table start: the last DBCELL INDEX names, or
// INDEX itself when it names no block.
BrmResult find_cell_table_end(brm_io* io, uint32_t index_position, uint32_t* position);
