#include "cellarium-engine/calc/Dependencies.h"

#include <algorithm>
#include <new>

#include "cellarium-engine/calc/DepRecentCells.h"
#include "cellarium-engine/calc/DepSharedRefs.h"
#include "cellarium-engine/calc/ExprEval.h"

namespace {

constexpr dep_link_t kNoLink{nullptr, 0};
constexpr dep_link_t kChainEnd{nullptr, -1};

bool IsParsedFormula(const xls_value_t* value) {
  return value != nullptr && value->kind == XLS_KIND_FORMULA && xls_is_parsed_expr(&value->formula.expr);
}

bool InChain(const dep_link_t& link) {
  return link.sheet != nullptr || link.position == -1;
}

bool SameLink(const dep_link_t& a, const dep_link_t& b) {
  return a.sheet == b.sheet && a.position == b.position;
}

// One cell held for a scope.
class Held {
 public:
  explicit Held(const dep_store_t& store) : store_(store) {}
  ~Held() { Release(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  BrmResult Access(xls_sheet_t* sheet, uint32_t position) {
    Release();
    if (sheet == nullptr || sheet == XLS_SHEET_DELETED || sheet == XLS_SHEET_WORKBOOK) {
      return generalErrUnknownError;
    }
    const BrmResult rc = store_.access(store_.context, sheet, position, &cell_);
    held_ = rc == NO_ERROR;
    sheet_ = sheet;
    position_ = position;
    return rc;
  }
  // The same for the sheet at an index of the store.
  BrmResult AccessAt(int32_t sheet, uint32_t position) {
    Release();
    const BrmResult rc = store_.access_at(store_.context, sheet, position, &cell_);
    held_ = rc == NO_ERROR;
    sheet_ = held_ ? cell_.sheet : nullptr;
    position_ = position;
    return rc;
  }
  void Release() {
    if (held_) {
      store_.release(store_.context, &cell_);
      held_ = false;
    }
  }
  // The link stored, or the store's code with the cell's link as it was.
  [[nodiscard]] BrmResult SetLink(dep_link_t link) {
    const dep_link_t before = cell_.link;
    cell_.link = link;
    const BrmResult rc = store_.store_link(store_.context, &cell_);
    if (rc != NO_ERROR) {
      cell_.link = before;
    }
    return rc;
  }
  dep_cell_t& cell() { return cell_; }
  xls_sheet_t* sheet() const { return sheet_; }
  uint32_t position() const { return position_; }
  cell_t at() const { return cell_t{cell_.row, cell_.column}; }
  bool parsed_formula() const { return IsParsedFormula(cell_.value); }
  const xls_packed_expr_t* expr() const { return &cell_.value->formula.expr; }

 private:
  const dep_store_t& store_;
  dep_cell_t cell_{};
  bool held_ = false;
  xls_sheet_t* sheet_ = nullptr;
  uint32_t position_ = 0;
};

uint64_t TotalCells(const dep_store_t& store) {
  uint64_t total = 0;
  const int32_t sheets = store.sheet_count(store.context);
  for (int32_t s = 0; s < sheets; ++s) {
    total += store.cell_count(store.context, store.sheet_at(store.context, s));
  }
  return total;
}

// Walks the chain from a link to its end, one formula at a time; a chain longer than the workbook
// has cells, or one that names a missing cell, is inconsistent.
class ChainWalk {
 public:
  ChainWalk(const dep_store_t& store, dep_link_t start) : cell_(store), next_(start), bound_(TotalCells(store) + 1) {}

  // Holds the next chain cell; false at the end or on failure (rc set).
  bool Next(BrmResult* rc) {
    *rc = NO_ERROR;
    if (next_.sheet == nullptr) {
      return false;
    }
    if (++steps_ > bound_ || next_.position < 0 ||
        cell_.Access(next_.sheet, static_cast<uint32_t>(next_.position)) != NO_ERROR) {
      *rc = generalErrUnknownError;
      return false;
    }
    current_ = next_;
    next_ = cell_.cell().link;
    return true;
  }
  Held& cell() { return cell_; }
  dep_link_t current() const { return current_; }

 private:
  Held cell_;
  dep_link_t next_;
  dep_link_t current_{};
  uint64_t bound_;
  uint64_t steps_ = 0;
};

dep_link_t Head(const dep_global_t* global) {
  return dep_link_t{global->head_sheet, global->head_position};
}

void SetHead(dep_global_t* global, dep_link_t link) {
  global->head_sheet = link.sheet;
  global->head_position = link.position;
}

xls_recalc_env EnvFor(const dep_global_t* global, const Held& formula, const xls_locale* locale) {
  xls_recalc_env env{};
  env.pool_services = global->store.pool_services;
  env.locale = locale;
  env.sheet = formula.sheet();
  env.cell = formula.at();
  env.has_position = true;
  env.position = formula.position();
  env.read_cell = global->store.read_cell;
  env.read_cell_context = global->store.context;
  env.next_sheet = global->store.next_sheet;
  env.read_basic = global->store.read_basic;
  env.each_in_rect = global->store.each_in_rect;
  env.used_area = global->store.used_area;
  env.is_1904 = global->store.is_1904;
  env.date_format = global->store.date_format;
  return env;
}

// screened: the caller's keep test has already kept every formula that refers into another workbook.
BrmResult Evaluate(dep_global_t* global, Held* cell, const xls_locale* locale, unsigned short** suggested,
                   bool screened = false) {
  xls_recalc_env env = EnvFor(global, *cell, locale);
  const BrmResult rc =
      screened ? expr_recalc_screened(&env, cell->cell().value) : expr_recalc(&env, cell->cell().value);
  if (rc != NO_ERROR) {
    return rc;
  }
  global->store.touch(global->store.context, &cell->cell());
  if (suggested != nullptr) {
    *suggested = env.suggested_format;
  }
  return NO_ERROR;
}

// Visits every cell of every sheet (or of one sheet) in cache order.
template <typename Fn>
BrmResult ForEachCell(const dep_store_t& store, xls_sheet_t* only, bool backward, Fn fn) {
  const int32_t sheets = store.sheet_count(store.context);
  for (int32_t s = 0; s < sheets; ++s) {
    xls_sheet_t* sheet = store.sheet_at(store.context, s);
    if (only != nullptr && sheet != only) {
      continue;
    }
    const uint32_t count = store.cell_count(store.context, sheet);
    for (uint32_t i = 0; i < count; ++i) {
      Held cell(store);
      const uint32_t position = backward ? count - 1 - i : i;
      BrmResult rc = cell.Access(sheet, position);
      if (rc == NO_ERROR) {
        rc = fn(cell);
      }
      if (rc != NO_ERROR) {
        return rc;
      }
    }
  }
  return NO_ERROR;
}

// Copies the scratch list so that it can be walked while other operations use the scratch list.
BrmResult CopyList(const xls_simple_array& from, xls_simple_array* to) {
  *to = xls_simple_array{sizeof(xls_cell_ptr), 0, 0, kDepScratchStep, nullptr};
  for (uint32_t i = 0; i < from.count; ++i) {
    const BrmResult rc = xls_simple_array_insert(to, i, static_cast<const xls_cell_ptr*>(from.data) + i);
    if (rc != NO_ERROR) {
      xls_simple_array_free(to);
      return rc;
    }
  }
  return NO_ERROR;
}

class ListGuard {
 public:
  ListGuard() = default;
  ~ListGuard() { xls_simple_array_free(&list); }
  ListGuard(const ListGuard&) = delete;
  ListGuard& operator=(const ListGuard&) = delete;
  xls_simple_array list{sizeof(xls_cell_ptr), 0, 0, kDepScratchStep, nullptr};
};

BrmResult AddToList(xls_simple_array* list, xls_sheet_t* sheet, cell_t at, uint32_t position) {
  const xls_cell_ptr entry{sheet, at.row, at.column, position};
  int found = 0;
  const uint32_t where = xls_ordered_array_pos(list, &entry, dep_compare_cell_ptr, &found);
  return found != 0 ? NO_ERROR : xls_simple_array_insert(list, where, &entry);
}

// Which cells hold parsed formulas, one bit per cell, sheet after sheet in workbook order; marked
// while the links are cleared. Counting referrers then reads only the precedents that are formulas
// instead of every cell a formula refers to, and placing gives the others their first parent
// without reading them. Only a help: without memory for the bits, or for a sheet it does not know,
// it answers that the cell may be a formula and the cell is read.
class FormulaMap {
 public:
  explicit FormulaMap(const dep_store_t& store) {
    const int32_t sheets = store.sheet_count(store.context);
    if (sheets <= 0) {
      return;
    }
    sheets_ = new (std::nothrow) MapSheet[static_cast<uint32_t>(sheets)];
    if (sheets_ == nullptr) {
      return;
    }
    uint64_t total = 0;
    for (int32_t s = 0; s < sheets; ++s) {
      xls_sheet_t* sheet = store.sheet_at(store.context, s);
      const uint32_t count = store.cell_count(store.context, sheet);
      sheets_[s] = MapSheet{sheet, total, count};
      total += count;
    }
    bits_ = new (std::nothrow) uint64_t[total / 64 + 1]();
    count_ = bits_ != nullptr ? static_cast<uint32_t>(sheets) : 0;
  }
  ~FormulaMap() {
    delete[] bits_;
    delete[] sheets_;
  }
  FormulaMap(const FormulaMap&) = delete;
  FormulaMap& operator=(const FormulaMap&) = delete;

  void Mark(int32_t sheet, uint32_t position) {
    if (sheet >= 0 && static_cast<uint32_t>(sheet) < count_ && position < sheets_[sheet].cells) {
      const uint64_t bit = sheets_[sheet].first_bit + position;
      bits_[bit / 64] |= uint64_t{1} << (bit % 64);
    }
  }
  // False only when the cell is known to hold no parsed formula.
  bool MayBeFormula(xls_sheet_t* sheet, uint32_t position) {
    if (count_ == 0 || (sheets_[last_].sheet != sheet && !Find(sheet))) {
      return true;
    }
    return MayBeFormulaAt(static_cast<int32_t>(last_), position);
  }
  // The same for the sheet at an index of the store.
  bool MayBeFormulaAt(int32_t sheet, uint32_t position) const {
    if (sheet < 0 || static_cast<uint32_t>(sheet) >= count_ || position >= sheets_[sheet].cells) {
      return true;
    }
    const uint64_t bit = sheets_[sheet].first_bit + position;
    return (bits_[bit / 64] >> (bit % 64) & 1) != 0;
  }

 private:
  struct MapSheet {
    xls_sheet_t* sheet;
    uint64_t first_bit;
    uint32_t cells;
  };

  bool Find(xls_sheet_t* sheet) {
    for (uint32_t s = 0; s < count_; ++s) {
      if (sheets_[s].sheet == sheet) {
        last_ = s;
        return true;
      }
    }
    return false;
  }

  MapSheet* sheets_ = nullptr;
  uint64_t* bits_ = nullptr;
  uint32_t count_ = 0;  // sheets mapped: 0 when the map could not be made
  uint32_t last_ = 0;   // the sheet the last question named
};

// Raises the counter of a precedent when it is a parsed formula not yet placed.
BrmResult CountOne(Held* precedent) {
  if (!precedent->parsed_formula() || InChain(precedent->cell().link)) {
    return NO_ERROR;
  }
  return precedent->SetLink(dep_link_t{nullptr, precedent->cell().link.position + 1});
}

// Raises the counters of the unplaced parsed formulas among the scratch list.
BrmResult CountPrecedents(dep_global_t* global, FormulaMap* formulas) {
  const auto* entries = static_cast<const xls_cell_ptr*>(global->scratch.data);
  for (uint32_t i = 0; i < global->scratch.count; ++i) {
    if (!formulas->MayBeFormula(entries[i].sheet, entries[i].position)) {
      continue;
    }
    Held precedent(global->store);
    BrmResult rc = precedent.Access(entries[i].sheet, entries[i].position);
    if (rc == NO_ERROR) {
      rc = CountOne(&precedent);
    }
    if (rc != NO_ERROR) {
      return rc;
    }
  }
  return NO_ERROR;
}

// A precedent kept between counting and placing: its sheet (index in the store) and position.
struct KeptPrecedent {
  int32_t sheet;
  uint32_t position;
};

// The precedents of every formula as counting found them, so that placing need not collect them
// again. Within a budget of one entry per cell of the workbook (and 32 MiB): the formulas whose
// precedents do not fit are collected again when placed.
class KeptPrecedents {
 public:
  static constexpr uint32_t kNotKept = UINT32_MAX;
  static constexpr uint64_t kMostEntries = uint64_t{1} << 22;

  explicit KeptPrecedents(const dep_store_t& store)
      : store_(store), budget_(static_cast<uint32_t>(std::min(TotalCells(store), kMostEntries))) {}
  ~KeptPrecedents() { xls_simple_array_free(&list_); }
  KeptPrecedents(const KeptPrecedents&) = delete;
  KeptPrecedents& operator=(const KeptPrecedents&) = delete;

  // Keeps the scratch list; returns where it starts, or kNotKept.
  uint32_t Keep(const xls_simple_array& scratch) {
    const uint32_t first = list_.count;
    if (full_ || scratch.count > budget_ - first) {
      full_ = true;
      return kNotKept;
    }
    const auto* entries = static_cast<const xls_cell_ptr*>(scratch.data);
    for (uint32_t i = 0; i < scratch.count; ++i) {
      const int32_t sheet = IndexOf(entries[i].sheet);
      list_.step = list_.count / 2 + kDepScratchStep;
      if (sheet < 0 || dep_append(&list_, KeptPrecedent{sheet, entries[i].position}) != NO_ERROR) {
        // Not an error: placing collects this formula's precedents again.
        list_.count = first;
        full_ = true;
        return kNotKept;
      }
    }
    return first;
  }
  const KeptPrecedent& at(uint32_t i) const { return static_cast<const KeptPrecedent*>(list_.data)[i]; }

 private:
  int32_t IndexOf(xls_sheet_t* sheet) {
    if (sheet == last_sheet_) {
      return last_index_;
    }
    const int32_t sheets = store_.sheet_count(store_.context);
    for (int32_t i = 0; i < sheets; ++i) {
      if (store_.sheet_at(store_.context, i) == sheet) {
        last_sheet_ = sheet;
        last_index_ = i;
        return i;
      }
    }
    return -1;
  }

  const dep_store_t& store_;
  uint32_t budget_;
  xls_simple_array list_{sizeof(KeptPrecedent), 0, 0, kDepScratchStep, nullptr};
  bool full_ = false;
  xls_sheet_t* last_sheet_ = nullptr;
  int32_t last_index_ = -1;
};

// The parsed formulas still to be placed, in workbook order: sheet by sheet, by cache position.
struct PendingFormula {
  int32_t sheet;  // index in the store
  uint32_t position;
  uint32_t first_precedent;  // in the kept precedents, or kNotKept
  uint32_t precedents;
};

class PendingList {
 public:
  PendingList() = default;
  ~PendingList() { xls_simple_array_free(&list_); }
  PendingList(const PendingList&) = delete;
  PendingList& operator=(const PendingList&) = delete;

  BrmResult Append(PendingFormula entry) {
    // Grown by half again each time: a workbook may hold hundreds of thousands of formulas.
    list_.step = list_.count / 2 + kDepScratchStep;
    return dep_append(&list_, entry);
  }
  uint32_t count() const { return list_.count; }
  PendingFormula& at(uint32_t i) { return static_cast<PendingFormula*>(list_.data)[i]; }
  const PendingFormula& at(uint32_t i) const { return static_cast<const PendingFormula*>(list_.data)[i]; }
  // Drops the entries marked placed, keeping the order of the others.
  void Compact() {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < list_.count; ++i) {
      if (at(i).sheet >= 0) {
        at(kept++) = at(i);
      }
    }
    list_.count = kept;
  }
  static void MarkPlaced(PendingFormula* entry) { entry->sheet = -1; }

 private:
  xls_simple_array list_{sizeof(PendingFormula), 0, 0, kDepScratchStep, nullptr};
};

// What the walk over every cell of one sheet needs.
struct ScanVisit {
  dep_global_t* global;
  PendingList* pending;
  KeptPrecedents* kept;
  FormulaMap* formulas;
  dep_recent_cells* recent;
  dep_shared_refs* shared;
  int32_t sheet;
};

// Lists a parsed formula with its precedents, collected while the walk holds the formula: most of
// them are cells the walk has just passed. A formula that refers to its own cell is unsupported.
BrmResult ListFormula(ScanVisit* visit, uint32_t position, const dep_cell_t& cell) {
  dep_global_t* global = visit->global;
  const dep_store_t& store = global->store;
  const cell_t at{cell.row, cell.column};
  bool self = false;
  BrmResult rc = dep_collect_precedents(global, &cell.value->formula.expr, cell.sheet, at, &self, visit->recent,
                                        visit->shared);
  if (rc == NO_ERROR && self) {
    rc = store.add_unsupported(store.context, cell.sheet, at.row, at.column);
  }
  if (rc != NO_ERROR) {
    return rc;
  }
  const uint32_t first = visit->kept->Keep(global->scratch);
  return visit->pending->Append(PendingFormula{visit->sheet, position, first, global->scratch.count});
}

// Clears one cell's link and lists it when it is a parsed formula. A link already clear is left
// alone: rewriting it would only mark the cell changed.
BrmResult ScanOne(void* argument, uint32_t position, dep_cell_t* cell) {
  auto* visit = static_cast<ScanVisit*>(argument);
  const dep_store_t& store = visit->global->store;
  if (!SameLink(cell->link, kNoLink)) {
    const dep_link_t before = cell->link;
    cell->link = kNoLink;
    const BrmResult rc = store.store_link(store.context, cell);
    if (rc != NO_ERROR) {
      cell->link = before;
      return rc;
    }
  }
  visit->recent->Push(position, cell->row, cell->column);
  if (!IsParsedFormula(cell->value)) {
    return NO_ERROR;
  }
  visit->formulas->Mark(visit->sheet, position);
  return ListFormula(visit, position, *cell);
}

// One walk over every cell: clears its link and lists the parsed formulas with their precedents.
BrmResult ScanCells(dep_global_t* global, PendingList* pending, KeptPrecedents* kept, FormulaMap* formulas) {
  const dep_store_t& store = global->store;
  dep_recent_cells recent;
  dep_shared_refs shared;
  const int32_t sheets = store.sheet_count(store.context);
  for (int32_t s = 0; s < sheets; ++s) {
    xls_sheet_t* sheet = store.sheet_at(store.context, s);
    recent.Start(sheet);
    ScanVisit visit{global, pending, kept, formulas, &recent, &shared, s};
    if (store.each_cell != nullptr) {
      const BrmResult rc = store.each_cell(store.context, sheet, ScanOne, &visit);
      if (rc != NO_ERROR) {
        return rc;
      }
      continue;
    }
    const uint32_t count = store.cell_count(store.context, sheet);
    for (uint32_t i = 0; i < count; ++i) {
      Held cell(store);
      BrmResult rc = cell.Access(sheet, i);
      if (rc == NO_ERROR) {
        rc = ScanOne(&visit, i, &cell.cell());
      }
      if (rc != NO_ERROR) {
        return rc;
      }
    }
  }
  return NO_ERROR;
}

// Counts for every formula how many formulas refer to it, once every link is clear: from the
// precedents kept, reading only those that are formulas, or for a formula whose precedents did not
// fit, from its precedents collected again.
BrmResult CountReferrers(dep_global_t* global, const PendingList& pending, const KeptPrecedents& kept,
                         FormulaMap* formulas) {
  const dep_store_t& store = global->store;
  for (uint32_t i = 0; i < pending.count(); ++i) {
    const PendingFormula& entry = pending.at(i);
    BrmResult rc = NO_ERROR;
    if (entry.first_precedent != KeptPrecedents::kNotKept) {
      for (uint32_t n = 0; n < entry.precedents && rc == NO_ERROR; ++n) {
        const KeptPrecedent& precedent = kept.at(entry.first_precedent + n);
        if (!formulas->MayBeFormulaAt(precedent.sheet, precedent.position)) {
          continue;
        }
        Held cell(store);
        rc = cell.AccessAt(precedent.sheet, precedent.position);
        if (rc == NO_ERROR) {
          rc = CountOne(&cell);
        }
      }
    } else {
      Held cell(store);
      rc = cell.AccessAt(entry.sheet, entry.position);
      if (rc == NO_ERROR) {
        rc = dep_collect_precedents(global, cell.expr(), cell.sheet(), cell.at());
      }
      if (rc == NO_ERROR) {
        rc = CountPrecedents(global, formulas);
      }
    }
    if (rc != NO_ERROR) {
      return rc;
    }
  }
  return NO_ERROR;
}

// Takes one precedent of a formula being placed: a formula not yet placed counts one referrer less,
// another cell takes the formula as its first parent.
BrmResult PlaceOver(Held* precedent, dep_link_t self) {
  const dep_link_t link = precedent->cell().link;
  if (!precedent->parsed_formula()) {
    return precedent->SetLink(self);
  }
  if (!InChain(link)) {
    if (link.position <= 0) {
      return generalErrUnknownError;
    }
    return precedent->SetLink(dep_link_t{nullptr, link.position - 1});
  }
  return NO_ERROR;
}

// Puts a formula whose counter is 0 at the head of the chain and passes over its precedents. The
// chain runs in the reverse order of placing, so the formula placed last among a cell's referrers
// is the first in the chain, the one the cell keeps as its first parent. A kept precedent that the
// map knows holds no formula takes the link without being read first.
BrmResult Place(dep_global_t* global, Held* cell, const PendingFormula& entry, const KeptPrecedents& kept,
                const FormulaMap& formulas) {
  BrmResult rc = cell->SetLink(Head(global));
  if (rc != NO_ERROR) {
    return rc;
  }
  const dep_link_t self{cell->sheet(), static_cast<int32_t>(cell->position())};
  SetHead(global, self);
  Held precedent(global->store);
  if (entry.first_precedent != KeptPrecedents::kNotKept) {
    for (uint32_t i = 0; i < entry.precedents && rc == NO_ERROR; ++i) {
      const KeptPrecedent& kept_one = kept.at(entry.first_precedent + i);
      if (!formulas.MayBeFormulaAt(kept_one.sheet, kept_one.position)) {
        const dep_store_t& store = global->store;
        rc = store.store_link_at(store.context, kept_one.sheet, kept_one.position, self);
        continue;
      }
      rc = precedent.AccessAt(kept_one.sheet, kept_one.position);
      if (rc == NO_ERROR) {
        rc = PlaceOver(&precedent, self);
      }
    }
    return rc;
  }
  rc = dep_collect_precedents(global, cell->expr(), cell->sheet(), cell->at());
  const auto* entries = static_cast<const xls_cell_ptr*>(global->scratch.data);
  for (uint32_t i = 0; i < global->scratch.count && rc == NO_ERROR; ++i) {
    rc = precedent.Access(entries[i].sheet, entries[i].position);
    if (rc == NO_ERROR) {
      rc = PlaceOver(&precedent, self);
    }
  }
  return rc;
}

// One pass over the formulas still to be placed, placing those whose counter is 0: the sheets in
// workbook order, each sheet's formulas forward or backward. placed reports whether any was.
BrmResult PlacePass(dep_global_t* global, PendingList* pending, const KeptPrecedents& kept,
                    const FormulaMap& formulas, bool backward, bool* placed) {
  const dep_store_t& store = global->store;
  const uint32_t count = pending->count();
  for (uint32_t begin = 0, end = 0; begin < count; begin = end) {
    const int32_t sheet = pending->at(begin).sheet;
    while (end < count && pending->at(end).sheet == sheet) {
      ++end;
    }
    for (uint32_t n = 0; n < end - begin; ++n) {
      PendingFormula& entry = pending->at(backward ? end - 1 - n : begin + n);
      Held cell(store);
      BrmResult rc = cell.AccessAt(sheet, entry.position);
      if (rc != NO_ERROR) {
        return rc;
      }
      if (InChain(cell.cell().link) || cell.cell().link.position > 0) {
        continue;
      }
      *placed = true;
      rc = Place(global, &cell, entry, kept, formulas);
      PendingList::MarkPlaced(&entry);
      if (rc != NO_ERROR) {
        return rc;
      }
    }
  }
  pending->Compact();
  return NO_ERROR;
}

// The formulas left over lie on a cycle or depend on one: they stay out of the chain.
BrmResult ListUnplaced(const dep_store_t& store, PendingList* pending) {
  for (uint32_t i = 0; i < pending->count(); ++i) {
    Held cell(store);
    BrmResult rc = cell.AccessAt(pending->at(i).sheet, pending->at(i).position);
    if (rc == NO_ERROR) {
      rc = cell.SetLink(kNoLink);
    }
    if (rc == NO_ERROR) {
      rc = store.add_unsupported(store.context, cell.sheet(), cell.at().row, cell.at().column);
    }
    if (rc != NO_ERROR) {
      return rc;
    }
  }
  return NO_ERROR;
}

// Finds the chain link that points at target and makes it point past it.
BrmResult Unlink(dep_global_t* global, dep_link_t target, dep_link_t after) {
  if (SameLink(Head(global), target)) {
    SetHead(global, after);
    return NO_ERROR;
  }
  ChainWalk walk(global->store, Head(global));
  BrmResult rc = NO_ERROR;
  while (walk.Next(&rc)) {
    if (SameLink(walk.cell().cell().link, target)) {
      return walk.cell().SetLink(after);
    }
  }
  if (rc != NO_ERROR) {
    return rc;
  }
  return global->store.has_unsupported(global->store.context) ? kDepErrUnsupportedCell : generalErrUnknownError;
}

// Gives every cell that is not a parsed formula and whose link names a sheet (and position, when
// position is not negative) its first parent again.
BrmResult Relink(dep_global_t* global, xls_sheet_t* sheet, int32_t position, xls_sheet_t* skip_sheet) {
  const dep_store_t& store = global->store;
  const int32_t sheets = store.sheet_count(store.context);
  for (int32_t s = 0; s < sheets; ++s) {
    xls_sheet_t* current = store.sheet_at(store.context, s);
    if (current == skip_sheet) {
      continue;
    }
    const uint32_t count = store.cell_count(store.context, current);
    for (uint32_t i = 0; i < count; ++i) {
      Held cell(store);
      BrmResult rc = cell.Access(current, i);
      if (rc != NO_ERROR) {
        return rc;
      }
      const dep_link_t link = cell.cell().link;
      if (cell.parsed_formula() || link.sheet != sheet || (position >= 0 && link.position != position)) {
        continue;
      }
      cell.Release();
      rc = dep_link_cell_to_first_parent_expr(global, current, i);
      if (rc != NO_ERROR) {
        return rc;
      }
    }
  }
  return NO_ERROR;
}

// The last formula of the chain that is among the precedents collected in the scratch list; stays
// {null, -1} when none is.
BrmResult LastPrecedentInChain(dep_global_t* global, dep_link_t* last) {
  BrmResult rc = NO_ERROR;
  ChainWalk walk(global->store, Head(global));
  while (walk.Next(&rc)) {
    const xls_cell_ptr key{walk.cell().sheet(), walk.cell().at().row, walk.cell().at().column, 0};
    int found = 0;
    xls_ordered_array_pos(&global->scratch, &key, dep_compare_cell_ptr, &found);
    if (found != 0) {
      *last = walk.current();
    }
  }
  return rc;
}

}  // namespace

void dep_init_globals(const dep_store_t* store, dep_global_t* global) {
  global->store = *store;
  SetHead(global, kChainEnd);
  global->scratch = xls_simple_array{sizeof(xls_cell_ptr), 0, 0, kDepScratchStep, nullptr};
}

void dep_destroy_globals(dep_global_t* global) {
  dep_clear_cell_list(global);
  xls_simple_array_free(&global->scratch);
}

BrmResult dep_init_master(dep_global_t* global) {
  PendingList pending;
  KeptPrecedents kept(global->store);
  FormulaMap formulas(global->store);
  BrmResult rc = ScanCells(global, &pending, &kept, &formulas);
  if (rc == NO_ERROR) {
    rc = CountReferrers(global, pending, kept, &formulas);
  }
  if (rc != NO_ERROR) {
    return rc;
  }
  SetHead(global, kChainEnd);
  bool placed = true;
  for (int pass = 1; placed && rc == NO_ERROR; ++pass) {
    placed = false;
    rc = PlacePass(global, &pending, kept, formulas, pass % 2 == 0, &placed);
  }
  if (rc == NO_ERROR) {
    rc = ListUnplaced(global->store, &pending);
  }
  dep_clear_cell_list(global);
  return rc;
}

BrmResult dep_insert_expression_into_list(dep_global_t* global, xls_sheet_t* sheet, uint32_t position) {
  Held cell(global->store);
  BrmResult rc = cell.Access(sheet, position);
  if (rc != NO_ERROR) {
    return rc;
  }
  if (!cell.parsed_formula()) {
    return generalErrUnknownError;
  }
  rc = dep_collect_precedents(global, cell.expr(), sheet, cell.at());
  if (rc != NO_ERROR) {
    return rc;
  }
  dep_link_t last{nullptr, -1};
  rc = LastPrecedentInChain(global, &last);
  if (rc != NO_ERROR) {
    return rc;
  }
  const dep_link_t self{sheet, static_cast<int32_t>(position)};
  if (last.sheet == nullptr) {
    rc = cell.SetLink(Head(global));
    if (rc != NO_ERROR) {
      return rc;
    }
    SetHead(global, self);
  } else {
    Held predecessor(global->store);
    rc = predecessor.Access(last.sheet, static_cast<uint32_t>(last.position));
    if (rc == NO_ERROR) {
      rc = cell.SetLink(predecessor.cell().link);
    }
    if (rc == NO_ERROR) {
      rc = predecessor.SetLink(self);
    }
    if (rc != NO_ERROR) {
      return rc;
    }
  }
  cell.Release();
  ListGuard precedents;
  rc = CopyList(global->scratch, &precedents.list);
  const auto* entries = static_cast<const xls_cell_ptr*>(precedents.list.data);
  for (uint32_t i = 0; i < precedents.list.count && rc == NO_ERROR; ++i) {
    Held precedent(global->store);
    rc = precedent.Access(entries[i].sheet, entries[i].position);
    if (rc != NO_ERROR || precedent.parsed_formula()) {
      continue;
    }
    precedent.Release();
    rc = dep_link_cell_to_first_parent_expr(global, entries[i].sheet, entries[i].position);
  }
  dep_clear_cell_list(global);
  return rc;
}

BrmResult dep_remove_expression_from_list(dep_global_t* global, xls_sheet_t* sheet, uint32_t position) {
  Held cell(global->store);
  BrmResult rc = cell.Access(sheet, position);
  if (rc != NO_ERROR) {
    return rc;
  }
  const dep_link_t self{sheet, static_cast<int32_t>(position)};
  rc = Unlink(global, self, cell.cell().link);
  if (rc == NO_ERROR) {
    rc = cell.SetLink(kNoLink);
  }
  if (rc != NO_ERROR) {
    return rc;
  }
  cell.Release();
  return Relink(global, sheet, static_cast<int32_t>(position), nullptr);
}

BrmResult dep_link_cell_to_first_parent_expr(dep_global_t* global, xls_sheet_t* sheet, uint32_t position) {
  Held cell(global->store);
  BrmResult rc = cell.Access(sheet, position);
  if (rc != NO_ERROR) {
    return rc;
  }
  rc = cell.SetLink(kNoLink);
  if (rc != NO_ERROR) {
    return rc;
  }
  const cell_t target = cell.at();
  ChainWalk walk(global->store, Head(global));
  while (walk.Next(&rc)) {
    Held& formula = walk.cell();
    if (dep_expr_refers_to_cell(global, formula.expr(), formula.sheet(), formula.at(), sheet, target, true)) {
      return cell.SetLink(walk.current());
    }
  }
  return rc;
}

BrmResult dep_check_for_circle(dep_global_t* global, xls_sheet_t* sheet, int32_t row, int32_t column,
                               const xls_value_t* formula, int* circular, int* reorder) {
  *circular = 0;
  *reorder = 0;
  if (!IsParsedFormula(formula)) {
    return NO_ERROR;
  }
  const cell_t x{row, column};
  const xls_packed_expr_t* f = &formula->formula.expr;
  if (dep_expr_refers_to_cell(global, f, sheet, x, sheet, x, true)) {
    *circular = 1;
    return NO_ERROR;
  }
  BrmResult rc = dep_collect_precedents(global, f, sheet, x);
  if (rc != NO_ERROR) {
    return rc;
  }
  dep_link_t last{nullptr, -1};
  rc = LastPrecedentInChain(global, &last);
  dep_clear_cell_list(global);
  if (rc != NO_ERROR || last.sheet == nullptr) {
    return rc;
  }
  ChainWalk walk(global->store, Head(global));
  while (walk.Next(&rc)) {
    Held& q = walk.cell();
    const bool is_last = SameLink(walk.current(), last);
    if (dep_expr_refers_to_cell(global, q.expr(), q.sheet(), q.at(), sheet, x, true)) {
      if (is_last) {
        *circular = 1;
        return NO_ERROR;
      }
      // Q depends on X and lies before F's insertion point: grow Q's dependents up to P.
      ListGuard dependents;
      rc = AddToList(&dependents.list, q.sheet(), q.at(), q.position());
      ChainWalk grow(global->store, q.cell().link);
      bool reached = false;
      while (rc == NO_ERROR && !reached && grow.Next(&rc)) {
        Held& g = grow.cell();
        reached = SameLink(grow.current(), last);
        if (dep_expr_refers_to_list(global, g.expr(), g.sheet(), g.at(), &dependents.list)) {
          rc = AddToList(&dependents.list, g.sheet(), g.at(), g.position());
        }
      }
      if (rc != NO_ERROR) {
        return rc;
      }
      if (dep_expr_refers_to_list(global, f, sheet, x, &dependents.list)) {
        *circular = 1;
        return NO_ERROR;
      }
      *reorder = 1;
    }
    if (is_last) {
      break;
    }
  }
  return rc;
}

BrmResult dep_recalc(dep_global_t* global, xls_sheet_t* sheet, uint32_t position, unsigned short** suggested_format,
                     const xls_locale* locale) {
  if (suggested_format != nullptr) {
    *suggested_format = nullptr;
  }
  Held cell(global->store);
  BrmResult rc = cell.Access(sheet, position);
  if (rc != NO_ERROR) {
    return rc;
  }
  if (cell.parsed_formula()) {
    rc = Evaluate(global, &cell, locale, suggested_format);
    if (rc != NO_ERROR) {
      return rc;
    }
  }
  const dep_link_t start = cell.cell().link;
  if (start.sheet == nullptr) {
    return NO_ERROR;
  }
  ListGuard changed;
  rc = AddToList(&changed.list, sheet, cell.at(), position);
  cell.Release();
  ChainWalk walk(global->store, start);
  while (rc == NO_ERROR && walk.Next(&rc)) {
    Held& formula = walk.cell();
    if (!IsParsedFormula(formula.cell().value)) {
      return generalErrUnknownError;
    }
    if (!dep_expr_refers_to_list(global, formula.expr(), formula.sheet(), formula.at(), &changed.list)) {
      continue;
    }
    rc = AddToList(&changed.list, formula.sheet(), formula.at(), formula.position());
    if (rc == NO_ERROR) {
      rc = Evaluate(global, &formula, locale, nullptr);
    }
  }
  return rc;
}

BrmResult dep_recalc_all_expressions(dep_global_t* global, const xls_locale* locale) {
  return dep_recalc_all_expressions(global, locale, nullptr, nullptr);
}

BrmResult dep_recalc_all_expressions(dep_global_t* global, const xls_locale* locale, dep_keep_result_fn keep,
                                     void* context) {
  ChainWalk walk(global->store, Head(global));
  BrmResult rc = NO_ERROR;
  while (walk.Next(&rc)) {
    if (!walk.cell().parsed_formula()) {
      return generalErrUnknownError;
    }
    const bool screened = keep != nullptr;
    if (screened && keep(context, walk.cell().expr())) {
      continue;
    }
    rc = Evaluate(global, &walk.cell(), locale, nullptr, screened);
    if (rc != NO_ERROR) {
      return rc;
    }
  }
  return rc;
}

BrmResult dep_shift_indices(dep_global_t* global, xls_sheet_t* sheet, uint32_t from, int32_t delta) {
  const auto moves = [&](const dep_link_t& link) {
    return link.sheet == sheet && link.position >= 0 && static_cast<uint32_t>(link.position) >= from;
  };
  if (moves(Head(global))) {
    global->head_position += delta;
  }
  return ForEachCell(global->store, nullptr, false, [&](Held& cell) {
    if (moves(cell.cell().link)) {
      return cell.SetLink(dep_link_t{sheet, cell.cell().link.position + delta});
    }
    return BrmResult{NO_ERROR};
  });
}

BrmResult dep_delete_sheet(dep_global_t* global, xls_sheet_t* sheet) {
  // Collect the sheet's chain formulas first: unlinking changes the chain being walked.
  ListGuard doomed;
  BrmResult rc = NO_ERROR;
  {
    ChainWalk walk(global->store, Head(global));
    while (rc == NO_ERROR && walk.Next(&rc)) {
      if (walk.cell().sheet() == sheet) {
        rc = AddToList(&doomed.list, sheet, walk.cell().at(), walk.cell().position());
      }
    }
  }
  const auto* entries = static_cast<const xls_cell_ptr*>(doomed.list.data);
  for (uint32_t i = 0; i < doomed.list.count && rc == NO_ERROR; ++i) {
    Held cell(global->store);
    rc = cell.Access(sheet, entries[i].position);
    if (rc == NO_ERROR) {
      rc = Unlink(global, dep_link_t{sheet, static_cast<int32_t>(entries[i].position)}, cell.cell().link);
    }
    if (rc == NO_ERROR) {
      rc = cell.SetLink(kNoLink);
    }
  }
  if (rc != NO_ERROR) {
    return rc == kDepErrUnsupportedCell ? generalErrUnknownError : rc;
  }
  return Relink(global, sheet, -1, sheet);
}
