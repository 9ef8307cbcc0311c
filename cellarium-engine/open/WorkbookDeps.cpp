#include "cellarium-engine/open/WorkbookDeps.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "cellarium-engine/calc/DepSharedRefs.h"
#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/CellFormats.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/format/NumberFormatParser.h"
#include "cellarium-engine/model/CellLinks.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/xlsx-model/CacheGeometry.h"

namespace {

// A formula that calls a function this engine cannot compute, or refers to what the workbook does not
// hold, keeps the result its writer stored rather than turning into an error on open.
//
// Most formula cells are one node naming a shared formula, and for those the answer is the shared
// formula's: it is remembered for the recalculation, during which no formula changes, instead of
// walking the shared tree again for every cell. A slot holds the last shared formula that hashed to it.
class StoredResultKeeper {
 public:
  explicit StoredResultKeeper(bool (*keeps)(const xls_packed_expr_t*)) : keeps_(keeps) {}

  bool Keep(const xls_packed_expr_t* formula) {
    const xls_shared_expr* shared = dep_sole_shared(formula);
    if (shared == nullptr) {
      return keeps_(formula);
    }
    Remembered& slot = slots_[dep_shared_slot(shared, kSlots)];
    if (slot.shared != shared) {
      slot.shared = shared;
      slot.keep = keeps_(formula);
    }
    return slot.keep;
  }

  static bool Callback(void* context, const xls_packed_expr_t* formula) {
    return static_cast<StoredResultKeeper*>(context)->Keep(formula);
  }

 private:
  static constexpr uint32_t kSlots = 1024;

  struct Remembered {
    const xls_shared_expr* shared;
    bool keep;
  };

  bool (*keeps_)(const xls_packed_expr_t*);
  Remembered slots_[kSlots] = {};
};

xls_file* Wb(void* context) {
  return static_cast<xls_file*>(context);
}

bool IsRealSheet(const xls_file* wb, const xls_sheet_t* sheet) {
  return sheet != nullptr && sheet != XLS_SHEET_DELETED && sheet != XLS_SHEET_WORKBOOK &&
         xls_sheet_index(wb, sheet) >= 0;
}

int32_t SheetCount(void* context) {
  return static_cast<int32_t>(xls_sheet_count(Wb(context)));
}

xls_sheet_t* SheetAt(void* context, int32_t index) {
  return xls_sheet_handle(Wb(context), index);
}

// The cells of a sheet of either kind of workbook.
cel_cell_cache_t* Cells(xls_sheet_t* sheet) {
  return xls_sheet_cell_info_array(sheet);
}

uint32_t CellCount(void* context, xls_sheet_t* sheet) {
  return IsRealSheet(Wb(context), sheet) ? cel_cell_cache_count(Cells(sheet)) : 0;
}

dep_cell_t Describe(const cel_cell_cache_t* cache, xls_sheet_t* sheet, xls_cell_t* cell) {
  dep_cell_t described{cell, static_cast<int32_t>(cell->row), static_cast<int32_t>(cell->column), &cell->value,
                       dep_link_t{nullptr, 0}, sheet};
  uint32_t position = 0;
  cel_cell_link_get(cache, sheet, cell, &described.link.sheet, &position);
  described.link.position = static_cast<int32_t>(position);
  return described;
}

// The cell at a position of a sheet the workbook holds.
BrmResult AccessCell(xls_sheet_t* sheet, uint32_t position, dep_cell_t* out) {
  BrmResult rc = NO_ERROR;
  cel_cell_cache_t* cache = Cells(sheet);
  xls_cell_t* cell = cel_cell_cache_access(cache, position, &rc);
  if (cell == nullptr) {
    return rc != NO_ERROR ? rc : generalErrUnknownError;
  }
  *out = Describe(cache, sheet, cell);
  return NO_ERROR;
}

BrmResult Access(void* context, xls_sheet_t* sheet, uint32_t position, dep_cell_t* out) {
  return IsRealSheet(Wb(context), sheet) ? AccessCell(sheet, position, out) : generalErrUnknownError;
}

// A sheet found by its index is one the workbook holds (null past the last).
BrmResult AccessAt(void* context, int32_t index, uint32_t position, dep_cell_t* out) {
  xls_sheet_t* sheet = SheetAt(context, index);
  return sheet != nullptr ? AccessCell(sheet, position, out) : generalErrUnknownError;
}

// What the walk over a sheet's cells hands each cell on to, described for the chain build.
struct EachCellVisit {
  cel_cell_cache_t* cache;
  xls_sheet_t* sheet;
  BrmResult (*visit)(void*, uint32_t, dep_cell_t*);
  void* argument;
};

BrmResult VisitDescribed(void* argument, uint32_t position, xls_cell_t* cell) {
  const auto* each = static_cast<const EachCellVisit*>(argument);
  dep_cell_t held = Describe(each->cache, each->sheet, cell);
  return each->visit(each->argument, position, &held);
}

BrmResult EachCell(void* context, xls_sheet_t* sheet, BrmResult (*visit)(void*, uint32_t, dep_cell_t*),
                   void* argument) {
  if (!IsRealSheet(Wb(context), sheet)) {
    return NO_ERROR;  // no cells, as CellCount says
  }
  EachCellVisit each{Cells(sheet), sheet, visit, argument};
  return cel_cell_cache_each_cell(each.cache, VisitDescribed, &each);
}

void Release(void*, dep_cell_t* cell) {
  cel_cell_cache_release(static_cast<xls_cell_t*>(cell->handle));
  cell->handle = nullptr;
}

// Stores the link in a cell of the sheet and marks the cell changed for the cache.
BrmResult SetCellLink(xls_sheet_t* sheet, xls_cell_t* cell, dep_link_t link) {
  const BrmResult rc = cel_cell_link_set(Cells(sheet), sheet, cell, link.sheet, static_cast<uint32_t>(link.position));
  if (rc == NO_ERROR) xls_cell_touch(cell);
  return rc;
}

BrmResult StoreLink(void*, dep_cell_t* cell) {
  return SetCellLink(cell->sheet, static_cast<xls_cell_t*>(cell->handle), cell->link);
}

BrmResult StoreLinkAt(void* context, int32_t index, uint32_t position, dep_link_t link) {
  xls_sheet_t* sheet = SheetAt(context, index);
  if (sheet == nullptr) {
    return generalErrUnknownError;
  }
  BrmResult rc = NO_ERROR;
  xls_cell_t* cell = cel_cell_cache_access(Cells(sheet), position, &rc);
  if (cell == nullptr) {
    return rc != NO_ERROR ? rc : generalErrUnknownError;
  }
  rc = SetCellLink(sheet, cell, link);
  cel_cell_cache_release(cell);
  return rc;
}

void Touch(void*, dep_cell_t* cell) {
  xls_cell_touch(static_cast<xls_cell_t*>(cell->handle));
}

uint32_t Find(void* context, xls_sheet_t* sheet, int32_t row, int32_t column, int* found) {
  *found = 0;
  if (!IsRealSheet(Wb(context), sheet) || row < 0 || column < 0) {
    return 0;
  }
  BrmResult rc = NO_ERROR;
  bool there = false;
  const uint32_t position = cel_cell_cache_find_pos(Cells(sheet), static_cast<uint32_t>(column),
                                                    static_cast<uint32_t>(row), &rc, &there);
  *found = rc == NO_ERROR && there ? 1 : 0;
  return position;
}

void UsedArea(void* context, xls_sheet_t* sheet, cell_rect_t* area) {
  *area = cell_rect_t{-1, -1, -1, -1};
  if (!IsRealSheet(Wb(context), sheet)) {
    return;
  }
  if (xls_is_xlx(sheet)) {
    cel_sheet_used_area(sheet, area);
    return;
  }
  if (sheet->first_row < 0 || sheet->first_column < 0) {
    return;
  }
  *area = cell_rect_t{sheet->first_row, sheet->first_column, sheet->last_row_plus_one - 1,
                      sheet->last_column_plus_one - 1};
}

BrmResult AddUnsupported(void* context, xls_sheet_t* sheet, int32_t row, int32_t column) {
  if (row < 0 || row > 0xFFFF || column < 0 || column > 0xFF) {
    return generalErrInvalidParameter;
  }
  const xls_apos_sheet entry{sheet, xls_apos{static_cast<uint16_t>(row), static_cast<uint8_t>(column)}};
  return xls_add_unsupported_cell(Wb(context), &entry);
}

bool HasUnsupported(void* context) {
  return xls_has_unsupported_cells(Wb(context));
}

xls_sheet_t* NextSheet(void* context, xls_sheet_t* sheet) {
  xls_file* wb = Wb(context);
  const int32_t index = xls_sheet_index(wb, sheet);
  return index < 0 ? nullptr : SheetAt(wb, index + 1);
}

// The cell at a position with a reference taken, or null (no such cell, or rc holds why not).
xls_cell_t* FindCell(void* context, xls_sheet_t* sheet, int32_t row, int32_t column, BrmResult* rc) {
  *rc = NO_ERROR;
  if (!IsRealSheet(Wb(context), sheet) || row < 0 || column < 0) {
    return nullptr;
  }
  return cel_cell_cache_find_cell(Cells(sheet), static_cast<uint32_t>(column), static_cast<uint32_t>(row), rc);
}

// The sheet is checked once per rectangle, then its cache walked by keys; coordinates below zero
// hold no cell.
BrmResult WalkRect(void* context, xls_sheet_t* sheet, const cell_rect_t* rect, cel_cell_rect_visit_t visit,
                   void* argument) {
  if (!IsRealSheet(Wb(context), sheet) || rect->last_row < 0 || rect->last_column < 0) {
    return NO_ERROR;
  }
  return cel_cell_cache_each_in_rect(Cells(sheet), static_cast<uint32_t>(std::max(rect->first_row, 0)),
                                     static_cast<uint32_t>(std::max(rect->first_column, 0)),
                                     static_cast<uint32_t>(rect->last_row), static_cast<uint32_t>(rect->last_column),
                                     visit, argument);
}

BrmResult EachPositionInRect(void* context, xls_sheet_t* sheet, const cell_rect_t* rect,
                             BrmResult (*visit)(void* argument, uint32_t position, int32_t row, int32_t column),
                             void* argument) {
  struct Walk {
    BrmResult (*visit)(void*, uint32_t, int32_t, int32_t);
    void* argument;
  } walk{visit, argument};
  return WalkRect(
      context, sheet, rect,
      [](void* a, uint32_t position, uint32_t row, uint32_t column) {
        auto* w = static_cast<Walk*>(a);
        return w->visit(w->argument, position, static_cast<int32_t>(row), static_cast<int32_t>(column));
      },
      &walk);
}

// Each cell of the rectangle with a copy of its basic value, in cache order (row by row).
BrmResult EachInRect(void* context, xls_sheet_t* sheet, const cell_rect_t* rect, xls_recalc_cell_visit_t visit,
                     void* argument) {
  struct Walk {
    cel_cell_cache_t* cache;
    xls_recalc_cell_visit_t visit;
    void* argument;
  } walk{IsRealSheet(Wb(context), sheet) ? Cells(sheet) : nullptr, visit, argument};
  return WalkRect(
      context, sheet, rect,
      [](void* a, uint32_t position, uint32_t row, uint32_t column) {
        auto* w = static_cast<Walk*>(a);
        BrmResult rc = NO_ERROR;
        xls_cell_t* cell = cel_cell_cache_access(w->cache, position, &rc);
        if (cell == nullptr) {
          return rc != NO_ERROR ? rc : generalErrUnknownError;
        }
        const xls_basic_value_t* basic = nullptr;
        if (xls_basic_value(&cell->value, &basic) != NO_ERROR) {
          cel_cell_cache_release(cell);
          return NO_ERROR;
        }
        xls_basic_value_t copy{};
        rc = xls_copy_basic_value(&copy, basic);
        const uint32_t kind = cell->value.kind == XLS_KIND_FORMULA ? XLS_RECALC_FORMULA : XLS_RECALC_CONSTANT;
        cel_cell_cache_release(cell);
        if (rc == NO_ERROR) {
          rc = w->visit(w->argument, static_cast<int32_t>(row), static_cast<int32_t>(column), &copy, kind);
        }
        xls_free_basic_value(&copy);
        return rc;
      },
      &walk);
}

bool Is1904(void* context) {
  return xls_1904_dates(Wb(context));
}

// The cell of near's row and sheet at row, column when it lies where a full row puts it, with a
// reference taken; null when it does not (the caller then searches). near's sheet is one of the
// store's, checked when its cell was reached.
xls_cell_t* CellNear(const xls_recalc_near_t* near, xls_sheet_t* sheet, int32_t row, int32_t column) {
  if (near == nullptr || near->sheet != sheet || near->cell.row != row || column < 0) {
    return nullptr;
  }
  const int64_t guess = static_cast<int64_t>(near->position) + column - near->cell.column;
  cel_cell_cache_t* cache = Cells(sheet);
  if (guess < 0 || guess >= cel_cell_cache_count(cache)) {
    return nullptr;
  }
  BrmResult rc = NO_ERROR;
  xls_cell_t* cell = cel_cell_cache_access(cache, static_cast<uint32_t>(guess), &rc);
  if (cell != nullptr && (cell->row != static_cast<uint32_t>(row) || cell->column != static_cast<uint32_t>(column))) {
    cel_cell_cache_release(cell);
    return nullptr;
  }
  return cell;
}

BrmResult ReadBasic(void* context, xls_sheet_t* sheet, int32_t row, int32_t column, const xls_recalc_near_t* near,
                    xls_basic_value_t* out, uint32_t* kind) {
  *out = xls_basic_value_t{};
  *kind = XLS_RECALC_MISSING;
  BrmResult rc = NO_ERROR;
  xls_cell_t* cell = CellNear(near, sheet, row, column);
  if (cell == nullptr) {
    cell = FindCell(context, sheet, row, column, &rc);
  }
  if (cell == nullptr) {
    return rc;  // no such cell, or its page could not be read
  }
  const xls_basic_value_t* basic = nullptr;
  if (xls_basic_value(&cell->value, &basic) == NO_ERROR) {
    // Numbers, booleans, errors and empties own nothing: most reads take them as they stand.
    const bool owns = basic->type == XLS_VALUE_TEXT || basic->type == XLS_VALUE_ARRAY;
    if (owns) {
      rc = xls_copy_basic_value(out, basic);
    } else {
      *out = *basic;
    }
    *kind = cell->value.kind == XLS_KIND_FORMULA ? XLS_RECALC_FORMULA : XLS_RECALC_CONSTANT;
  }
  cel_cell_cache_release(cell);
  return rc;
}

// The format a date or time function suggests: the cell's own when it already shows a date or a
// time, else the built-in format of that number.
const unsigned short* DateFormat(void* context, xls_sheet_t* sheet, int32_t row, int32_t column, uint32_t builtin,
                                 const xls_locale* locale) {
  xls_file* wb = Wb(context);
  if (IsRealSheet(wb, sheet) && row >= 0 && column >= 0) {
    xls_read_cell_info info{};
    info.flags = kReadNumberFormat;
    if (xls_read_cell(sheet, static_cast<uint32_t>(column), static_cast<uint32_t>(row), &info, locale) == NO_ERROR &&
        info.format != nullptr) {
      xls_nf_parser parser;
      parser.init(info.format, locale);
      const uint32_t category = parser.parsed().category;
      if (category == xls_nf_date || category == xls_nf_time) {
        return info.format;
      }
    }
  }
  return xls_get_number_format(wb, builtin, locale);
}

}  // namespace

BrmResult xls_dep_read_cell(void* context, xls_sheet_t* sheet, int32_t row, int32_t column, xls_value_t* out) {
  xls_value_empty(out);
  BrmResult rc = NO_ERROR;
  xls_cell_t* cell = FindCell(context, sheet, row, column, &rc);
  if (cell == nullptr) {
    return rc;  // no such cell, or its page could not be read
  }
  rc = xls_value_copy(out, &cell->value);
  cel_cell_cache_release(cell);
  return rc;
}

dep_store_t xls_dep_store(xls_file* wb) {
  dep_store_t store{};
  store.context = wb;
  store.sheet_count = SheetCount;
  store.sheet_at = SheetAt;
  store.cell_count = CellCount;
  store.access = Access;
  store.access_at = AccessAt;
  store.release = Release;
  store.each_cell = EachCell;
  store.store_link = StoreLink;
  store.store_link_at = StoreLinkAt;
  store.touch = Touch;
  store.find = Find;
  store.each_position_in_rect = EachPositionInRect;
  store.used_area = UsedArea;
  store.add_unsupported = AddUnsupported;
  store.has_unsupported = HasUnsupported;
  store.read_cell = xls_dep_read_cell;
  store.next_sheet = NextSheet;
  store.read_basic = ReadBasic;
  store.each_in_rect = EachInRect;
  store.is_1904 = Is1904;
  store.date_format = DateFormat;
  store.pool_services = const_cast<xls_pool*>(xls_pool_from_wb(wb));
  return store;
}

namespace {

// Where the workbook keeps its tracker: the binary record's field, or the cached model's.
void** TrackerSlot(xls_file* wb) {
  if (xls_is_xlx(wb)) {
    return reinterpret_cast<void**>(&cel_cache_get(wb)->dependencies);
  }
  return &wb->dependencies;
}

}  // namespace

BrmResult xls_dep_create(xls_file* wb) {
  void** slot = TrackerSlot(wb);
  if (*slot != nullptr) {
    return NO_ERROR;
  }
  auto* global = new (std::nothrow) dep_global_t{};
  if (global == nullptr) {
    return generalErrMemoryError;
  }
  const dep_store_t store = xls_dep_store(wb);
  dep_init_globals(&store, global);
  *slot = global;
  return NO_ERROR;
}

void xls_dep_destroy(xls_file* wb) {
  void** slot = TrackerSlot(wb);
  auto* global = static_cast<dep_global_t*>(*slot);
  if (global != nullptr) {
    dep_destroy_globals(global);
    delete global;
    *slot = nullptr;
  }
}

BrmResult xls_dep_rebuild(xls_file* wb, const xls_locale* locale, bool (*keeps)(const xls_packed_expr_t*)) {
  dep_global_t* global = xls_dep_global(wb);
  if (global == nullptr) return NO_ERROR;
  BrmResult rc = dep_init_master(global);
  if (rc == NO_ERROR && xls_has_unsupported_cells(wb)) {
    xls_dep_destroy(wb);  // cells on cycles: the workbook stays untracked, with its stored results
    return NO_ERROR;
  }
  if (rc != NO_ERROR) return rc;
  StoredResultKeeper keeper(keeps);
  return dep_recalc_all_expressions(global, locale, StoredResultKeeper::Callback, &keeper);
}
