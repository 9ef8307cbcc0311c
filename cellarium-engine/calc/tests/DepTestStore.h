// Sheets of cells sorted by row and column, with dependency links and positions as a cell cache
// keeps them, behind the dependency tracker's store table.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "cellarium-engine/calc/Dependencies.h"
#include "cellarium-engine/calc/tests/EvalTestStore.h"

namespace dep_test {

// Keeps each sheet as a vector of cells ordered by row, then column, and lets the dependency
// tracker work on it through a table of callbacks. A cell is known by its index in its sheet's
// vector, and a link is a sheet with such an index, so an insertion moves the positions behind it.
// Tests fill the sheets, run the tracker over the table, then read back values, the chain and the
// counters. Access and release must pair up, which the reference counts let a test check.
struct Cell {
  int32_t row;
  int32_t column;
  xls_value_t value;
  dep_link_t link;
  int touched;
  int evaluations;
  int refs;
};

class SheetStore {
 public:
  explicit SheetStore(int sheets = 2) {
    for (int i = 0; i < sheets; ++i) {
      sheets_.push_back({eval_test::Sheet(i), {}});
    }
  }
  // Cell frees nothing itself, so the values are freed here. Shared formulas that cells refer to
  // must still exist at this point.
  ~SheetStore() {
    for (auto& sheet : sheets_) {
      for (Cell& cell : sheet.cells) {
        xls_free_value(&cell.value);
      }
    }
  }
  // A copy would hold the same values and free them a second time.
  SheetStore(const SheetStore&) = delete;
  SheetStore& operator=(const SheetStore&) = delete;

  dep_store_t Table() {
    dep_store_t t{};
    // The callbacks capture nothing and reach the store through this pointer, so the store must
    // outlive every table made from it.
    t.context = this;
    t.sheet_count = [](void* c) { return static_cast<int32_t>(Self(c)->sheets_.size()); };
    t.sheet_at = [](void* c, int32_t i) { return Self(c)->sheets_[static_cast<size_t>(i)].sheet; };
    t.cell_count = [](void* c, xls_sheet_t* s) { return static_cast<uint32_t>(Self(c)->Cells(s)->size()); };
    t.access = [](void* c, xls_sheet_t* s, uint32_t position, dep_cell_t* out) -> BrmResult {
      std::vector<Cell>* cells = Self(c)->Cells(s);
      if (cells == nullptr || position >= cells->size()) {
        return generalErrUnknownError;
      }
      // The value goes out as a pointer into the vector but the link as a copy, so a changed link
      // reaches the cell only through store_link. An insertion into the sheet can invalidate the
      // pointers.
      Cell& cell = (*cells)[position];
      // Counted only after the checks, so a failed access leaves nothing to release.
      ++cell.refs;
      *out = dep_cell_t{&cell, cell.row, cell.column, &cell.value, cell.link, s};
      return NO_ERROR;
    };
    t.access_at = [](void* c, int32_t sheet, uint32_t position, dep_cell_t* out) -> BrmResult {
      if (sheet < 0 || static_cast<size_t>(sheet) >= Self(c)->sheets_.size()) {
        return generalErrUnknownError;
      }
      return Self(c)->Table().access(c, Self(c)->sheets_[static_cast<size_t>(sheet)].sheet, position, out);
    };
    t.release = [](void*, dep_cell_t* cell) { --static_cast<Cell*>(cell->handle)->refs; };
    t.store_link = [](void* c, dep_cell_t* cell) -> BrmResult {
      // Refuses before changing anything, so the cell keeps its old link. With links_left at 3,
      // three links are stored and the fourth is refused.
      if (Self(c)->links_left == 0) {
        return generalErrMemoryError;
      }
      // Starting from -1 the count moves away from 0 and nothing is refused; after four links it
      // is -5, and -1 - (-5) gives the four stored.
      --Self(c)->links_left;
      static_cast<Cell*>(cell->handle)->link = cell->link;
      ++static_cast<Cell*>(cell->handle)->touched;
      return NO_ERROR;
    };
    t.store_link_at = [](void* c, int32_t sheet, uint32_t position, dep_link_t link) -> BrmResult {
      const dep_store_t table = Self(c)->Table();
      dep_cell_t cell{};
      BrmResult rc = table.access_at(c, sheet, position, &cell);
      if (rc != NO_ERROR) {
        return rc;
      }
      cell.link = link;
      rc = table.store_link(c, &cell);
      // Released whether or not the link was taken, so a refusal leaves no reference behind.
      table.release(c, &cell);
      return rc;
    };
    t.touch = [](void*, dep_cell_t* cell) {
      ++static_cast<Cell*>(cell->handle)->touched;
      // Storing a link raises touched alone; evaluations counts only calls of touch.
      ++static_cast<Cell*>(cell->handle)->evaluations;
    };
    t.find = [](void* c, xls_sheet_t* s, int32_t row, int32_t column, int* found) {
      // Counts searches made through the table only; the store's own helpers call Find directly
      // and leave the number alone.
      ++Self(c)->finds;
      return Self(c)->Find(s, row, column, found);
    };
    t.each_position_in_rect = [](void* c, xls_sheet_t* s, const cell_rect_t* rect,
                                 BrmResult (*visit)(void*, uint32_t, int32_t, int32_t), void* argument) {
      const std::vector<Cell>* cells = Self(c)->Cells(s);
      // Visits in position order, with all four bounds inclusive. An unknown sheet visits nothing
      // and still succeeds.
      for (size_t i = 0; cells != nullptr && i < cells->size(); ++i) {
        const Cell& cell = (*cells)[i];
        if (cell.row >= rect->first_row && cell.row <= rect->last_row && cell.column >= rect->first_column &&
            cell.column <= rect->last_column) {
          const BrmResult rc = visit(argument, static_cast<uint32_t>(i), cell.row, cell.column);
          // The first failing visit ends the walk, and its code goes back to the caller.
          if (rc != NO_ERROR) {
            return rc;
          }
        }
      }
      return BrmResult{NO_ERROR};
    };
    t.used_area = [](void* c, xls_sheet_t* s, cell_rect_t* area) {
      *area = cell_rect_t{-1, -1, -1, -1};
      for (const Cell& cell : *Self(c)->Cells(s)) {
        // A negative row means no cell has been seen yet, so an empty sheet keeps -1 in all four
        // fields. Cells A1 and D3 give rows 0 to 2 and columns 0 to 3.
        if (area->first_row < 0) {
          *area = cell_rect_t{cell.row, cell.column, cell.row, cell.column};
        }
        area->first_row = std::min(area->first_row, cell.row);
        area->last_row = std::max(area->last_row, cell.row);
        area->first_column = std::min(area->first_column, cell.column);
        area->last_column = std::max(area->last_column, cell.column);
      }
    };
    t.add_unsupported = [](void* c, xls_sheet_t* s, int32_t row, int32_t column) -> BrmResult {
      Self(c)->unsupported.push_back(Name(Self(c)->SheetIndex(s), row, column));
      return NO_ERROR;
    };
    t.has_unsupported = [](void* c) { return !Self(c)->unsupported.empty(); };
    t.read_cell = [](void* c, xls_sheet_t* s, int32_t row, int32_t column, xls_value_t* out) -> BrmResult {
      ++Self(c)->reads;
      // Emptied first, so a missing cell reads as an empty value without an error.
      xls_value_empty(out);
      Cell* cell = Self(c)->At(s, row, column);
      return cell == nullptr ? NO_ERROR : xls_value_copy(out, &cell->value);
    };
    t.next_sheet = [](void* c, xls_sheet_t* s) -> xls_sheet_t* {
      const int i = Self(c)->SheetIndex(s);
      return i + 1 < static_cast<int>(Self(c)->sheets_.size()) ? Self(c)->sheets_[i + 1].sheet : nullptr;
    };
    return t;
  }

  // Inserts a cell (with a new empty value) and returns its position; cells after it move up by one.
  uint32_t Insert(int sheet, int32_t row, int32_t column) {
    int found = 0;
    const uint32_t position = Find(eval_test::Sheet(sheet), row, column, &found);
    std::vector<Cell>& cells = sheets_[static_cast<size_t>(sheet)].cells;
    if (found == 0) {
      // Find's position keeps the vector sorted: adding A1 before C1 and D1 returns 0 and moves
      // them to 1 and 2. Links that name the moved positions are not adjusted here; the tracker's
      // dep_shift_indices does that.
      cells.insert(cells.begin() + position, Cell{row, column, {}, {nullptr, 0}, 0, 0, 0});
    } else {
      // A cell already there keeps its position, link and counters; only its value is replaced.
      xls_free_value(&cells[position].value);
    }
    return position;
  }
  void PutNumber(int sheet, int32_t row, int32_t column, double v) {
    xls_value_double(&CellAt(sheet, Insert(sheet, row, column)).value, v);
  }
  // The formula takes the tree built so far; cached is its stored result.
  uint32_t PutFormula(int sheet, int32_t row, int32_t column, eval_test::TreeBuilder* tree, double cached = 0) {
    const uint32_t position = Insert(sheet, row, column);
    xls_packed_expr_t packed{};
    tree->Pack(&packed);
    xls_basic_value_t result{};
    result.type = XLS_VALUE_NUMBER;
    result.number = cached;
    xls_create_expr_value(&CellAt(sheet, position).value, &packed, &result);
    return position;
  }
  // A cell of the shared formula (which the caller keeps until the store is gone).
  uint32_t PutShared(int sheet, int32_t row, int32_t column, xls_shared_expr* shared) {
    const uint32_t position = Insert(sheet, row, column);
    const xls_basic_value_t result{};
    EXPECT_EQ(NO_ERROR, expr_refer_to_shared(&CellAt(sheet, position).value, shared, &result));
    return position;
  }
  Cell& CellAt(int sheet, uint32_t position) { return sheets_[static_cast<size_t>(sheet)].cells[position]; }
  Cell* At(xls_sheet_t* s, int32_t row, int32_t column) {
    int found = 0;
    const uint32_t position = Find(s, row, column, &found);
    return found != 0 ? &(*Cells(s))[position] : nullptr;
  }
  uint32_t PositionOf(int sheet, int32_t row, int32_t column) {
    int found = 0;
    // For a missing cell this is the position where it would be inserted, which may be one past
    // the last cell.
    return Find(eval_test::Sheet(sheet), row, column, &found);
  }
  std::string Shown(int sheet, int32_t row, int32_t column) {
    Cell* cell = At(eval_test::Sheet(sheet), row, column);
    return cell == nullptr ? "missing" : eval_test::Show(cell->value);
  }
  // The chain from the head as cell names, e.g. "0:B1 0:C1".
  std::string Chain(const dep_global_t& global) {
    std::string out;
    dep_link_t link{global.head_sheet, global.head_position};
    // A link without a sheet ends the chain. The guard stops after 1000 cells, so a chain that
    // loops still ends.
    for (int guard = 0; link.sheet != nullptr && guard < 1000; ++guard) {
      const int sheet = SheetIndex(link.sheet);
      const Cell& cell = CellAt(sheet, static_cast<uint32_t>(link.position));
      out += (out.empty() ? "" : " ") + Name(sheet, cell.row, cell.column);
      link = cell.link;
    }
    return out;
  }
  bool AllReleased() const {
    for (const auto& sheet : sheets_) {
      for (const Cell& cell : sheet.cells) {
        if (cell.refs != 0) {
          return false;
        }
      }
    }
    return true;
  }
  void ResetCounters() {
    for (auto& sheet : sheets_) {
      for (Cell& cell : sheet.cells) {
        // Leaves touched, reads and finds as they are.
        cell.evaluations = 0;
      }
    }
  }
  int Evaluations(int sheet, int32_t row, int32_t column) {
    Cell* cell = At(eval_test::Sheet(sheet), row, column);
    // -1 tells a missing cell from one that was not evaluated, which gives 0.
    return cell == nullptr ? -1 : cell->evaluations;
  }
  int SheetIndex(xls_sheet_t* s) const {
    for (size_t i = 0; i < sheets_.size(); ++i) {
      if (sheets_[i].sheet == s) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }
  static std::string Name(int sheet, int32_t row, int32_t column) {
    // Rows and columns count from 0, so sheet 0, row 0, column 1 is "0:B1". Column letters run
    // only from A to Z.
    return std::to_string(sheet) + ":" + static_cast<char>('A' + column) + std::to_string(row + 1);
  }
  std::vector<std::string> unsupported;
  int reads = 0;
  int finds = 0;
  int64_t links_left = -1;  // links the store still takes before refusing for want of memory; -1: all

 private:
  struct SheetCells {
    xls_sheet_t* sheet;
    std::vector<Cell> cells;
  };
  static SheetStore* Self(void* c) { return static_cast<SheetStore*>(c); }
  std::vector<Cell>* Cells(xls_sheet_t* s) {
    const int i = SheetIndex(s);
    return i < 0 ? nullptr : &sheets_[static_cast<size_t>(i)].cells;
  }
  uint32_t Find(xls_sheet_t* s, int32_t row, int32_t column, int* found) {
    *found = 0;
    std::vector<Cell>* cells = Cells(s);
    if (cells == nullptr) {
      return 0;
    }
    // Gives the first cell not before the key. Among A1, C1 and A2, a search for B1 stops at
    // position 1 with found left at 0.
    const auto it = std::lower_bound(cells->begin(), cells->end(), std::make_pair(row, column),
                                     [](const Cell& cell, const std::pair<int32_t, int32_t>& key) {
                                       return std::make_pair(cell.row, cell.column) < key;
                                     });
    *found = it != cells->end() && it->row == row && it->column == column ? 1 : 0;
    return static_cast<uint32_t>(it - cells->begin());
  }

  // Filled only in the constructor, so sheet indices and pointers to the cell vectors stay valid
  // while cells are inserted.
  std::vector<SheetCells> sheets_;
};

}  // namespace dep_test
