/*
 * Reduces what the model holds for a worksheet to one 64-bit number and tells whether that number
 * still matches the one recorded earlier. A sheet's layout goes into a single running hash first,
 * then its cells, whose formulas are walked node by node down through shared and array records.
 * Comments are hashed separately, so either part can change alone. Recording stores the results in
 * the sheet's ident, and the two "changed" checks read them from there, so a recording must come
 * first for a sheet to count as unchanged. Pointers are followed to their content instead of being
 * hashed as addresses.
 */
#include "cellarium-engine/xlsx/XlxFingerprint.h"

#include <cstring>

#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/model/CellCache.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx/XlxPackage.h"

namespace {

// Shared and array formulas point at records that may point on; real ones go one level deep.
constexpr int kMaxNesting = 8;
// The view option of a selected tab.
constexpr uint16_t kTabSelected = 0x0200;

// Eight bytes a round, each round a multiply and a rotation (as in xxHash64), with a final mix so
// that every input bit reaches every output bit: a cell costs a few rounds rather than a multiply
// per byte, and a collision would still need two different contents of one sheet.
class Hasher {
 public:
  void Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (; size >= 8; size -= 8, p += 8) {
      uint64_t word = 0;
      // Copying through memcpy lets p have any alignment, as with a text of 16-bit units.
      std::memcpy(&word, p, 8);
      Round(word);
    }
    // A size that is a multiple of 8 ends here without a length round, so an 8-byte field costs
    // exactly one round.
    if (size == 0) return;
    uint64_t word = 0;
    std::memcpy(&word, p, size);
    Round(word ^ (uint64_t{size} << 56));  // the length keeps short fields apart from long ones
  }
  template <typename T>
  void Add(T field) {
    // The field's width counts as well as its number: a uint16_t 5 is tagged with length 2 and a
    // uint32_t 5 with length 4, so changing a field's type changes the hash. Pass the content
    // behind a pointer, not the pointer, whose address would differ between equal sheets.
    Bytes(&field, sizeof field);
  }
  void Text(const uint16_t* text) {
    uint32_t n = 0;
    while (text != nullptr && text[n] != 0) ++n;
    // The length goes first so that neighbouring texts can't run together: "ab" then "c" gives 2,
    // ab, 1, c, while "a" then "bc" gives 1, a, 2, bc. Null and empty text both give just 0 and so
    // count as equal.
    Add(n);
    if (n != 0) Bytes(text, n * sizeof(uint16_t));
  }
  uint64_t value() const {
    uint64_t v = value_;
    v ^= v >> 33;
    v *= kPrime2;
    v ^= v >> 29;
    v *= kPrime3;
    v ^= v >> 32;
    return v;
  }

 private:
  static constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
  static constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
  static constexpr uint64_t kPrime3 = 0x165667B19E3779F9ull;

  void Round(uint64_t word) {
    const uint64_t v = value_ + word * kPrime2;
    // Multiplication carries bits only upwards; the rotation left by 31 brings the high ones back
    // down for the next multiply. Because each round starts from the last state, the order of
    // fields matters.
    value_ = ((v << 31) | (v >> 33)) * kPrime1;
  }

  // The start must not be zero: a zero word would then leave the state at zero, and leading zero
  // fields would vanish from the hash.
  uint64_t value_ = 0x27D4EB2F165667C5ull;
};

template <typename T>
const T* At(const xls_array* list, uint32_t k) {
  return static_cast<const T*>(xls_array_slot(const_cast<xls_array*>(list), k));
}

void AddBasic(Hasher* h, const xls_basic_value_t& v) {
  // A whole number is written alike as either type; recalculation turns the one read into the other.
  if (v.type == XLS_VALUE_INTEGER || v.type == XLS_VALUE_NUMBER) {
    h->Add(static_cast<uint32_t>(XLS_VALUE_NUMBER));
    // An integer 3 and a number 3.0 both enter as the double 3.0 under the same type tag.
    h->Add(v.type == XLS_VALUE_INTEGER ? static_cast<double>(v.integer) : v.number);
    return;
  }
  h->Add(v.type);
  switch (v.type) {
    case XLS_VALUE_TEXT:
      h->Text(v.text);
      return;
    case XLS_VALUE_ERROR:
      h->Add(static_cast<uint32_t>(v.error));
      return;
    case XLS_VALUE_BOOLEAN:
      h->Add(v.boolean);
      return;
    case XLS_VALUE_ARRAY: {
      h->Add(v.array->rows);
      h->Add(v.array->columns);
      // A row count below zero would turn into a huge unsigned count in the next line, so it stops
      // here with only the dimensions hashed.
      if (v.array->elements == nullptr || v.array->rows <= 0) return;
      const uint64_t count = static_cast<uint64_t>(v.array->rows) * v.array->columns;
      for (uint64_t k = 0; k < count; ++k) AddBasic(h, v.array->elements[k]);
      return;
    }
    default:
      return;
  }
}

// A sheet as formula text names it: by its name, so that renaming it changes the text and moving
// or inserting other sheets does not.
void AddSheet(Hasher* h, xls_sheet_t* sheet) {
  // The special sheet values are told apart by comparing pointers, and a name is asked for only
  // under tag 3, when the pointer is none of them.
  const uint32_t tag = sheet == nullptr ? 0 : sheet == XLS_SHEET_DELETED ? 1 : sheet == XLS_SHEET_WORKBOOK ? 2 : 3;
  h->Add(tag);
  if (tag == 3) h->Text(xls_sheet_name(sheet));
}

void AddCellRef(Hasher* h, const xls_cell_ref_t& ref) {
  AddSheet(h, ref.sheet);
  h->Add(ref.row);
  h->Add(ref.column);
  // The relative flags keep A1 and $A$1 apart, which share row and column.
  h->Add(ref.row_relative);
  h->Add(ref.column_relative);
}

void AddValue(Hasher* h, const xls_value_t& v) {
  h->Add(v.kind);
  if (v.kind == XLS_KIND_CONSTANT) {
    AddBasic(h, v.constant);
  } else if (v.kind == XLS_KIND_RANGE && v.range != nullptr) {
    AddCellRef(h, v.range->first);
    AddCellRef(h, v.range->second);
  }
}

void AddExpr(Hasher* h, const xls_packed_expr_t& expr, int nesting);

void AddNamed(Hasher* h, const xls_expr_named_t* named) {
  if (named != nullptr) h->Text(named->text);
}

void AddNode(Hasher* h, const xls_expr_t& node, int nesting) {
  h->Add(node.op);
  switch (node.op) {
    case EXPR_OP_FUNC: {
      h->Add(node.func.number);
      h->Add(node.func.count);
      // Few parameters lie inside the node and more lie behind a pointer; the count decides which
      // member is valid, so reading the other one would be wrong.
      const bool inline_params = node.func.count <= EXPR_FUNC_INLINE_PARAMS;
      const uint16_t* params = inline_params ? node.func.inline_params : node.func.params;
      if (params != nullptr && node.func.count > 0) h->Bytes(params, sizeof(uint16_t) * node.func.count);
      return;
    }
    case EXPR_OP_NAME:
      h->Add(node.name.index);
      AddNamed(h, node.name.named);
      return;
    case EXPR_OP_CONSTANT:
      AddValue(h, node.constant);
      return;
    case EXPR_OP_CELLREF:
      AddCellRef(h, node.cellref);
      return;
    case EXPR_OP_ARRAY:
      if (node.array == nullptr) return;
      AddValue(h, node.array->value);
      AddExpr(h, node.array->expr, nesting + 1);
      return;
    case EXPR_OP_REF3D_UNRESOLVED:
      h->Add(node.ref3d.extern_sheet);
      h->Add(node.ref3d.row);
      h->Add(node.ref3d.column);
      h->Add(node.ref3d.last_row);
      h->Add(node.ref3d.last_column);
      h->Add(node.ref3d.area);
      return;
    case EXPR_OP_EXTERN_NAME:
      h->Add(node.extern_name.extern_sheet);
      h->Add(node.extern_name.index);
      AddNamed(h, node.extern_name.named);
      if (node.extern_name.named != nullptr) AddSheet(h, node.extern_name.named->sheet);
      return;
    case EXPR_OP_SHARED:
      if (node.shared == nullptr) return;
      h->Add(node.shared->flags);
      h->Add(node.shared->array_anchor.row);
      h->Add(node.shared->array_anchor.column);
      h->Add(node.shared->shared_anchor.row);
      h->Add(node.shared->shared_anchor.column);
      AddExpr(h, node.shared->expr, nesting + 1);
      return;
    case EXPR_OP_DELETED_AREA_3D:
      h->Add(node.deleted3d.first);
      h->Add(node.deleted3d.last);
      h->Add(node.deleted3d.cell);
      return;
    default:
      // Operators: their operand positions.
      h->Add(node.binary.left);
      h->Add(node.binary.right);
      return;
  }
}

void AddExpr(Hasher* h, const xls_packed_expr_t& expr, int nesting) {
  h->Add(static_cast<uint16_t>(expr.flags & ~EXPR_PACKED_NODES_NOT_OWNED));  // not where the nodes lie
  h->Add(expr.count);
  // Levels 0 to 8 are hashed in full; at level 9 only flags and count go in. This also ends the
  // recursion if records point back at each other.
  if (nesting > kMaxNesting) return;
  if ((expr.flags & EXPR_PACKED_UNPARSED_TEXT) != 0) {
    h->Text(expr.text);
    return;
  }
  for (uint32_t k = 0; expr.nodes != nullptr && k < expr.count; ++k) AddNode(h, expr.nodes[k], nesting);
}

void AddCell(Hasher* h, const xls_cell_t& cell) {
  h->Add(cell.column);
  h->Add(cell.row);
  h->Add(cell.xf);
  h->Add(cell.value.kind);
  if (cell.value.kind == XLS_KIND_FORMULA) {
    AddExpr(h, cell.value.formula.expr, 0);
    // The cached result is hashed beside the formula, so a recalculation that gives a new result
    // changes the fingerprint though the formula stays the same.
    AddBasic(h, cell.value.formula.cached);
  } else {
    AddValue(h, cell.value);
  }
}

BrmResult AddCells(Hasher* h, cel_sheet_cache_t* sheet) {
  const uint32_t count = cel_cell_cache_count(&sheet->cells);
  h->Add(count);
  for (uint32_t k = 0; k < count; ++k) {
    BrmResult rc = NO_ERROR;
    xls_cell_t* cell = cel_cell_cache_access(&sheet->cells, k, &rc);
    // A missing cell is an error even when rc reports none; otherwise a hash over part of the
    // cells would pass for the whole sheet.
    if (cell == nullptr) return rc != NO_ERROR ? rc : generalErrUnknownError;
    AddCell(h, *cell);
    // Each cell obtained is released before the next one is fetched; AddCell keeps no pointer to
    // it.
    cel_cell_cache_release(cell);
  }
  return NO_ERROR;
}

void AddLayout(Hasher* h, const cel_sheet_cache_t& sheet) {
  h->Add(sheet.type);
  h->Add(sheet.first_column);
  h->Add(sheet.first_row);
  h->Add(sheet.last_column);
  h->Add(sheet.last_row);
  h->Add(sheet.default_row_height);
  h->Add(sheet.default_column_width);
  h->Add(sheet.width_unit);
  // Each list is preceded by its count, so an entry can't be mistaken for the start of the
  // following list.
  h->Add(sheet.rows.count);
  for (uint32_t k = 0; k < sheet.rows.count; ++k) {
    const cel_row_info_t* r = At<cel_row_info_t>(&sheet.rows, k);
    h->Add(r->row);
    h->Add(r->height);
    h->Add(r->xf);
    h->Add(r->flags);
  }
  h->Add(sheet.columns.count);
  for (uint32_t k = 0; k < sheet.columns.count; ++k) {
    const cel_col_info_t* c = At<cel_col_info_t>(&sheet.columns, k);
    h->Add(c->first);
    h->Add(c->last);
    h->Add(c->width);
    h->Add(c->xf);
    h->Add(c->custom_width);
    h->Add(c->hidden);
  }
  h->Add(sheet.pane);
  // Switching the active tab changes only the view's start tag: the tab writer's share.
  biff_window2 window = sheet.window;
  // The mask works on a copy, so the sheet's own selection bit stays as it is.
  window.options &= static_cast<uint16_t>(~kTabSelected);
  h->Add(window);
  h->Add(sheet.selection);
  h->Add(sheet.protect);
  h->Add(sheet.protection_options);
  h->Add(sheet.merged.count);
  for (uint32_t k = 0; k < sheet.merged.count; ++k) h->Add(*At<cell_rect_t>(&sheet.merged, k));
}

cel_sheet_ident_t* Ident(const cel_sheet_cache_t* sheet) {
  return sheet == nullptr ? nullptr : static_cast<cel_sheet_ident_t*>(sheet->ident);
}

}  // namespace

BrmResult cel_xlx_sheet_fingerprint(xls_file* wb, cel_sheet_cache_t* sheet, uint64_t* out) {
  if (wb == nullptr || sheet == nullptr || out == nullptr) return generalErrNULLPointer;
  Hasher h;
  AddLayout(&h, *sheet);
  const BrmResult rc = AddCells(&h, sheet);
  // On failure *out is left untouched, so callers must look at the result before using it.
  if (rc != NO_ERROR) return rc;
  *out = h.value();
  return NO_ERROR;
}

bool cel_xlx_tab_selected(const cel_sheet_cache_t* sheet) {
  return sheet != nullptr && (sheet->window.options & kTabSelected) != 0;
}

uint64_t cel_xlx_comments_fingerprint(const cel_sheet_cache_t* sheet) {
  Hasher h;
  if (sheet == nullptr) return h.value();
  h.Add(sheet->comments.count);
  for (uint32_t k = 0; k < sheet->comments.count; ++k) {
    const cel_comment_t* c = At<cel_comment_t>(&sheet->comments, k);
    h.Add(c->column);
    h.Add(c->row);
    h.Text(c->text);
  }
  // Comments beyond the grid count by where they stand: moved ones make the part change.
  h.Add(sheet->far_comments.count);
  for (uint32_t k = 0; k < sheet->far_comments.count; ++k) {
    const cel_far_comment_t* c = At<cel_far_comment_t>(&sheet->far_comments, k);
    h.Add(c->column);
    h.Add(c->row);
  }
  return h.value();
}

void cel_xlx_remember_fingerprints(xls_file* wb) {
  const uint32_t sheets = cel_wb_sheet_count(wb);
  for (uint32_t k = 0; k < sheets; ++k) {
    cel_sheet_cache_t* sheet = cel_wb_sheet(wb, k);
    cel_sheet_ident_t* ident = Ident(sheet);
    // A null sheet also gives a null ident, so this check covers the uses of sheet below.
    if (ident == nullptr) continue;
    ucs2_cpy(ident->read_name, sheet->name);
    // The name is recorded for sheets of every type, but fingerprints only for type 0.
    if (sheet->type != 0) continue;
    // A failed fingerprint leaves the flag false, which makes cel_xlx_sheet_changed answer true
    // whatever number it is given.
    ident->fingerprinted = cel_xlx_sheet_fingerprint(wb, sheet, &ident->fingerprint) == NO_ERROR;
    ident->comments_fingerprint = cel_xlx_comments_fingerprint(sheet);
    ident->tab_selected = cel_xlx_tab_selected(sheet);
  }
}

// The caller supplies the current fingerprint, since computing it can fail. Without an ident or a
// recorded fingerprint the answer is true, so doubt leads to writing the sheet.
bool cel_xlx_sheet_changed(const cel_sheet_cache_t* sheet, uint64_t fingerprint) {
  const cel_sheet_ident_t* ident = Ident(sheet);
  return ident == nullptr || !ident->fingerprinted || ident->fingerprint != fingerprint;
}

// Unlike the sheet check, this computes the current hash itself and needs no flag, because hashing
// comments has no failure result.
bool cel_xlx_comments_changed(const cel_sheet_cache_t* sheet) {
  const cel_sheet_ident_t* ident = Ident(sheet);
  return ident == nullptr || ident->comments_fingerprint != cel_xlx_comments_fingerprint(sheet);
}
