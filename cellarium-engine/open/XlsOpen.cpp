#include "cellarium-engine/open/XlsOpen.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "cellarium-engine/biff/BiffSubstream.h"
#include "cellarium-engine/biff/RowBlocks.h"
#include "cellarium-engine/biff/TableLayout.h"
#include "cellarium-engine/calc/ExprEval.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/CellStream.h"
#include "cellarium-engine/cells/RowIndex.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/io/IoStack.h"
#include "cellarium-engine/io/OleFile.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/XlsReader.h"
#include "cellarium-engine/open/OpenDecryption.h"
#include "cellarium-engine/open/WorkbookDeps.h"
#include "cellarium-engine/os/CelConfig.h"
#include "cellarium-engine/xlsx/XlxOpen.h"

namespace {

constexpr uint32_t kZipSignature = 0x04034B50;

bool SameName(const uint16_t* name, const char* ascii) {
  size_t i = 0;
  for (; ascii[i] != 0; ++i) {
    if (name[i] != static_cast<unsigned char>(ascii[i])) {
      return false;
    }
  }
  return name[i] == 0;
}

// Whether the compound file holds both parts of an encrypted package; a document that is no
// compound file is not one.
bool IsEncryptedPackage(const xls_pool* pool) {
  ole_open_params params{pool->document, pool->mem, false};
  ole_file* file = nullptr;
  ole_storage* root = nullptr;
  if (ole_open(&params, &file, &root) != NO_ERROR) {
    return false;
  }
  int parts = 0;
  ole_dir_entry entry{};
  for (unsigned k = 0; ole_get_dir(root, k, &entry) == NO_ERROR; ++k) {
    if (SameName(entry.name, "EncryptionInfo") || SameName(entry.name, "EncryptedPackage")) {
      ++parts;
    }
  }
  ole_close_storage(root);
  ole_close(file);
  return parts == 2;
}

// The first "Workbook", "WORKBOOK" or "workbook" stream of the root storage.
BrmResult FindWorkbookStream(ole_storage* root, ole_dir_entry* found) {
  bool book = false;
  for (unsigned k = 0;; ++k) {
    ole_dir_entry entry{};
    const BrmResult rc = ole_get_dir(root, k, &entry);
    if (rc == oleErrNotFound) {
      return book ? sdmErrUnsupportedPreExcel97File : sdmErrNoWorkbookStream;
    }
    if (rc != NO_ERROR) {
      return rc;
    }
    if (SameName(entry.name, "Book") || SameName(entry.name, "BOOK")) {
      book = true;
    } else if (SameName(entry.name, "Workbook") || SameName(entry.name, "WORKBOOK") ||
               SameName(entry.name, "workbook")) {
      *found = entry;
      return NO_ERROR;
    }
  }
}

uint16_t* CopyPassword(const xls_pool* pool, const uint16_t* password) {
  size_t n = 0;
  while (password[n] != 0) {
    ++n;
  }
  auto* copy = static_cast<uint16_t*>(pool->mem.alloc(pool->mem.context, (n + 1) * sizeof(uint16_t)));
  if (copy != nullptr) {
    std::memcpy(copy, password, (n + 1) * sizeof(uint16_t));
  }
  return copy;
}

// The used area of each sheet covers every cell it holds: the DIMENSIONS record a writer stored may
// say less, and range walks skip what lies outside the used area.
BrmResult FitDimensionsToCells(xls_file* wb) {
  for (uint32_t s = 0; s < wb->sheet_info.count; ++s) {
    xls_sheet_t* sheet = wb->sheets[s];
    const uint32_t count = cel_cell_cache_count(&sheet->cells);
    for (uint32_t i = 0; i < count; ++i) {
      BrmResult rc = NO_ERROR;
      xls_cell_t* cell = cel_cell_cache_access(&sheet->cells, i, &rc);
      if (cell == nullptr) {
        return rc != NO_ERROR ? rc : generalErrUnknownError;
      }
      xls_update_sheet_dimensions(sheet, cell->column, cell->row);
      cel_cell_cache_release(cell);
    }
  }
  return NO_ERROR;
}

BrmResult StartTracking(xls_file* wb, const xls_locale* locale) {
  if (xls_has_unsupported_cells(wb)) {
    return NO_ERROR;
  }
  BrmResult rc = FitDimensionsToCells(wb);
  if (rc != NO_ERROR) {
    return rc;
  }
  rc = xls_dep_create(wb);
  return rc == NO_ERROR ? xls_dep_rebuild(wb, locale, xls_expr_keeps_stored_result) : rc;
}

BrmResult OpenStack(xls_file* wb) {
  ole_open_params params{wb->pool.document, wb->pool.mem, false};
  ole_file* file = nullptr;
  ole_storage* root = nullptr;
  BrmResult rc = ole_open(&params, &file, &root);
  if (rc != NO_ERROR) {
    return rc;
  }
  wb->compound_file = file;
  wb->root_storage = root;
  ole_dir_entry entry{};
  rc = FindWorkbookStream(root, &entry);
  ole_stream* stream = nullptr;
  if (rc == NO_ERROR) {
    rc = ole_open_stream(root, &entry, &stream);
  }
  if (rc != NO_ERROR) {
    return rc;
  }
  wb->workbook_stream = stream;
  brm_io* top = nullptr;
  rc = cel_io_stack_open(&wb->pool, stream, ole_get_stream_size(stream), nullptr, &top);
  if (rc == NO_ERROR) {
    wb->stream = top;
    wb->owns_stack = 1;
  }
  return rc;
}

BrmResult CreateNew(xls_file* wb, const xls_locale* locale) {
  brm_io* top = nullptr;
  BrmResult rc = cel_io_stack_create(&wb->pool, &top);
  if (rc != NO_ERROR) {
    return rc;
  }
  wb->stream = top;
  wb->owns_stack = 1;
  return xls_create_empty_workbook(&wb->pool, locale, wb->record1, wb->stream);
}

}  // namespace

void xls_open_release(xls_file** wb) {
  if (wb == nullptr || *wb == nullptr) {
    return;
  }
  xls_close(wb);
  *wb = nullptr;
}

namespace {

// Every worksheet gets a checked INDEX, rebuilt (or made) where it is missing or disagrees with the
// row blocks: reading a row's record (its format, its height) goes through it.
// The layouts are what reading the sheets saw of their cell tables, one per sheet.
BrmResult VerifyIndexes(xls_file* wb, const cell_table::TableLayout* layouts) {
  for (uint32_t k = 0; k < wb->sheet_info.count; ++k) {
    xls_sheet_t* sheet = wb->sheets[k];
    if (sheet->type != 0) continue;
    uint32_t index = sheet->index_offset;
    bool from_layout = false;
    const BrmResult rc = xls_verify_INDEX_seen(&wb->pool, wb->stream, sheet->bof_offset, &index,
                                               xls_shift_stream_positions, wb, &layouts[k], &from_layout);
    if (rc != NO_ERROR) return rc;
    sheet->index_offset = index;
    // Blocks made from what the read saw hold the ROW records it saw: their heights give the rows'
    // positions without reading every block back when the sheet is first shown.
    uint32_t grid[kHeightGridEntries];
    if (from_layout && layouts[k].HeightGrid(sheet->default_row_height, grid)) {
      xls_row_index_reset(&sheet->row_index, grid);
    }
  }
  return NO_ERROR;
}

// The INDEX step takes what the read saw of each table, so that tables whose rows already come in
// groups are not walked a second time.
BrmResult ReadSheetsAndVerifyIndexes(xls_file* wb) {
  try {
    std::vector<cell_table::TableLayout> layouts(wb->sheet_info.count);
    BrmResult rc = xls_read_sheets_seen(wb, layouts.data());
    if (rc != NO_ERROR) return rc;
    return VerifyIndexes(wb, layouts.data());
  } catch (const std::bad_alloc&) {
    return generalErrMemoryError;
  }
}

BrmResult OpenBinary(const xls_pool* pool, xls_file** out, int load_cells, const xls_locale* locale,
                     const uint16_t* password) {
  xls_file* wb = xls_file_create(pool);
  if (wb == nullptr) {
    return generalErrMemoryError;
  }
  current_wb_scope current(wb);
  BrmResult rc = NO_ERROR;
  if (password != nullptr) {
    wb->password = CopyPassword(&wb->pool, password);
    rc = wb->password == nullptr ? generalErrMemoryError : NO_ERROR;
  }
  if (rc == NO_ERROR && cel_config_get_boolean_configuration_option(CEL_CONFIG_SWAP_CELLS)) {
    rc = xls_file_start_swapping(wb);
  }
  if (rc == NO_ERROR) {
    rc = pool->document.read == nullptr ? CreateNew(wb, locale) : OpenStack(wb);
  }
  if (rc == NO_ERROR && pool->document.read != nullptr) {
    int encrypted = 0;
    rc = xls_open_start_decryption(&wb->pool, wb->stream, wb->password, &encrypted);
    wb->encrypted = static_cast<uint8_t>(encrypted);
  }
  if (rc == NO_ERROR) {
    rc = xls_read_globals(wb);
  }
  if (rc == NO_ERROR && load_cells != 0) {
    rc = ReadSheetsAndVerifyIndexes(wb);
  }
  if (rc == NO_ERROR && load_cells != 0) {
    rc = StartTracking(wb, locale);
  }
  if (rc != NO_ERROR) {
    xls_open_release(&wb);
    return rc;
  }
  *out = wb;
  return NO_ERROR;
}

}  // namespace

BrmResult xls_open(const xls_pool* pool, xls_file** out, int load_cells, const xls_locale* locale, cel_format_t format,
                   const uint16_t* password) {
  if (pool == nullptr || out == nullptr) {
    return generalErrNULLPointer;
  }
  *out = nullptr;
  if (pool->document.read == nullptr) {
    if (format == CEL_FORMAT_XLSX) return cel_xlx_create(pool, locale, reinterpret_cast<cel_xlx_file_t**>(out));
    return OpenBinary(pool, out, 1, locale, nullptr);
  }
  uint8_t head[4] = {};
  BrmResult rc = NO_ERROR;
  if (pool->document.read(pool->document.context, head, sizeof(head), 0, &rc) < sizeof(head)) {
    return rc != NO_ERROR ? rc : vfileErrEOF;
  }
  const uint32_t signature = head[0] | head[1] << 8 | head[2] << 16 | static_cast<uint32_t>(head[3]) << 24;
  if (signature == kZipSignature) {
    return cel_xlx_open(pool, locale, reinterpret_cast<cel_xlx_file_t**>(out));
  }
  if (IsEncryptedPackage(pool)) {
    return cel_xlx_open_with_passwd(pool, locale, password, reinterpret_cast<cel_xlx_file_t**>(out));
  }
  return OpenBinary(pool, out, load_cells, locale, password);
}
