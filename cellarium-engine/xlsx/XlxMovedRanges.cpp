#include "cellarium-engine/xlsx/XlxMovedRanges.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx-model/StructureEdits.h"
#include "cellarium-engine/xlsx/XlxMovedFormulas.h"
#include "cellarium-engine/xlsx/XlxWriteXml.h"
#include "cellarium-engine/xlsx/XlxXml.h"

namespace {

// A package sheet's last row and column, counted from 0.
constexpr int32_t kLastPackageRow = 1048575;
constexpr int32_t kLastPackageColumn = 16383;
// A reference of the package is at most "XFD1048576:XFD1048576".
constexpr uint32_t kLongestRange = 21;

// The elements that name cells: a list whose children each hold a range attribute, or one element
// holding it itself (child null). count, when given, is the list's number of children.
struct Holder {
  const char* element;
  const char* child;
  const char* attribute;
  const char* count;
  bool filter;        // its filterColumn children count columns from the range's first one
  bool formulas;      // the element holding the range holds formulas relative to its first cell
  const char* inner;  // children of the element holding ranges of their own ("ref"), or null
  const char* target;  // an attribute naming cells as a formula does (a link's "location"), or null
};

const Holder kHolders[] = {
    {"hyperlinks", "hyperlink", "ref", nullptr, false, false, nullptr, "location"},
    {"dataValidations", "dataValidation", "sqref", "count", false, true, nullptr, nullptr},
    {"protectedRanges", "protectedRange", "sqref", nullptr, false, false, nullptr, nullptr},
    {"ignoredErrors", "ignoredError", "sqref", nullptr, false, false, nullptr, nullptr},
    {"conditionalFormatting", nullptr, "sqref", nullptr, false, true, nullptr, nullptr},
    {"autoFilter", nullptr, "ref", nullptr, true, false, nullptr, nullptr},
    {"sortState", nullptr, "ref", nullptr, false, false, "sortCondition", nullptr},
};

const Holder* HolderOf(const char* local_name) {
  for (const Holder& h : kHolders) {
    if (std::strcmp(h.element, local_name) == 0) return &h;
  }
  return nullptr;
}

BrmResult AddRange(string_builder_t* out, const cell_rect_t& r) {
  char first[kXlxRefBuffer], last[kXlxRefBuffer];
  cel_xlx_format_cell_ref(first, static_cast<uint32_t>(r.first_column), static_cast<uint32_t>(r.first_row));
  BrmResult rc = sb_add(out, first);
  if (rc != NO_ERROR || (r.first_column == r.last_column && r.first_row == r.last_row)) return rc;
  cel_xlx_format_cell_ref(last, static_cast<uint32_t>(r.last_column), static_cast<uint32_t>(r.last_row));
  rc = sb_add(out, ':');
  return rc == NO_ERROR ? sb_add(out, last) : rc;
}

// One word of a list: moved when it is a reference, else kept as read.
BrmResult MoveWord(const xls_array* moves, const char* word, uint32_t length, string_builder_t* out) {
  cell_rect_t ordered{};
  if (!cel_xlx_read_list_range(word, length, &ordered)) {
    BrmResult rc = out->length != 0 ? sb_add(out, ' ') : NO_ERROR;
    return rc == NO_ERROR ? sb_add(out, word, length) : rc;
  }
  for (uint32_t k = 0; k < moves->count; ++k) {
    if (!cel_xlx_move_range(static_cast<const cel_sheet_move_t*>(xls_array_slot(moves, k)), &ordered)) return NO_ERROR;
  }
  BrmResult rc = out->length != 0 ? sb_add(out, ' ') : NO_ERROR;
  return rc == NO_ERROR ? AddRange(out, ordered) : rc;
}

bool Deletes(const xls_array* moves) {
  for (uint32_t k = 0; k < moves->count; ++k) {
    const uint32_t kind = static_cast<const cel_sheet_move_t*>(xls_array_slot(moves, k))->kind;
    if (kind == XLS_EDIT_DELETE_ROWS || kind == XLS_EDIT_DELETE_COLUMNS) return true;
  }
  return false;
}

BrmResult Skip(DXMLTokenizer* tokenizer, const DXMLTokenizerItem& item) {
  if (item.type != xmlItemStartTag) return NO_ERROR;
  const unsigned skipped = tokenizer->SkipElement(nullptr, nullptr);
  return skipped == xmlTokenizerEndOfInput ? generalErrItemNotFound : skipped;
}

// The element's range attribute moved into moved; kept false when no range is left. An element
// without the attribute is kept as read.
BrmResult MovedAttribute(const DXMLTokenizerItem& item, const char* attribute, const xls_array* moves,
                         string_builder_t* moved, bool* kept, bool* present) {
  moved->length = 0;
  *kept = true;
  *present = false;
  for (uint32_t k = 0; k < item.attributeCount; ++k) {
    const DXMLTokenizerAttribute& a = item.attributes[k];
    if (a.nameLength != std::strlen(attribute) || std::strncmp(a.name, attribute, a.nameLength) != 0) continue;
    *present = true;
    BrmResult rc = cel_xlx_move_range_list(moves, a.value, a.valueLength, moved);
    *kept = moved->length != 0;
    if (rc == NO_ERROR) rc = sb_add(moved, '\0');
    return rc;
  }
  return NO_ERROR;
}

// Where the formulas of a conditional format or validation, or the target of a link, are moved: the
// sheet holding the element, the prefix of the part's vocabulary and the target attribute (or null).
struct MovedFormulaPlace {
  xls_sheet_t* sheet;
  const cel_xlx_main_prefix* prefix;
  const char* target;
  bool* moved;  // set when a formula is written otherwise than read; may be null
};

// Formulas of conditional formats and validations, and of a table's columns (a structured reference
// is text the model cannot parse: such a formula stays as read).
bool IsFormula(const DXMLTokenizerItem& item, const cel_xlx_main_prefix& prefix) {
  return item.type == xmlItemStartTag &&
         (cel_xlx_is_main(item, prefix, "formula") || cel_xlx_is_main(item, prefix, "formula1") ||
          cel_xlx_is_main(item, prefix, "formula2") || cel_xlx_is_main(item, prefix, "calculatedColumnFormula") ||
          cel_xlx_is_main(item, prefix, "totalsRowFormula"));
}

// What a formula element holds, after its start tag was written: its text moved with the ranges the
// element was read with (ranges, terminated), or as read when the formula stays.
BrmResult CopyFormulaText(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, const MovedFormulaPlace& formulas,
                          const xls_array* moves, const char* ranges, string_builder_t* b) {
  BrmResult rc = cel_xlx_next_item(tokenizer, item);
  if (rc != NO_ERROR) return rc;
  if (item->type != xmlItemCharacterData) return cel_xlx_copy_element(tokenizer, item, nullptr, b, nullptr);
  const auto length = static_cast<uint32_t>(std::strlen(ranges));
  return cel_xlx_write_moved_formula(*item, formulas.sheet, moves, ranges, length, b, formulas.moved);
}

// An element whose formulas name cells relative to the first of ranges (as read, terminated): its
// start tag written with replacement (may be null), the formulas among its descendants moved.
BrmResult CopyFormulasWithin(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, cel_xlx_replacement* replacement,
                             const char* ranges, const MovedFormulaPlace& formulas, const xls_array* moves,
                             string_builder_t* b) {
  BrmResult rc = cel_xlx_write_item(item, b, replacement);
  const int32_t depth = item->depth;
  while (rc == NO_ERROR) {
    rc = cel_xlx_next_item(tokenizer, item);
    if (rc != NO_ERROR) break;
    const bool end = item->type == xmlItemEndTag && item->depth <= depth;
    const bool formula = IsFormula(*item, *formulas.prefix);
    rc = cel_xlx_write_item(item, b, nullptr);
    if (end) break;
    if (rc == NO_ERROR && formula) rc = CopyFormulaText(tokenizer, item, formulas, moves, ranges, b);
  }
  return rc;
}

// The element holding a range, its start tag written with the range moved (replacement), and the
// formulas among its descendants moved with it.
BrmResult CopyWithFormulas(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, cel_xlx_replacement* replacement,
                           const MovedFormulaPlace& formulas, const xls_array* moves, string_builder_t* b) {
  const char* read = cel_xlx_attribute(item, replacement[0].name);
  string_builder_t ranges{};
  BrmResult rc = sb_add(&ranges, read != nullptr ? read : "");
  if (rc == NO_ERROR) rc = sb_add(&ranges, '\0');
  if (rc == NO_ERROR) rc = CopyFormulasWithin(tokenizer, item, replacement, ranges.data, formulas, moves, b);
  sb_free(&ranges);
  return rc;
}


// The target attribute (name) of an element whose ranges (as read) the moves move, naming cells as a
// formula at the ranges' first cell does: its text moved into out (escaped, terminated), out left
// empty when it stays as read.
BrmResult MovedTarget(const DXMLTokenizerItem& item, const char* name, xls_sheet_t* sheet, const xls_array* moves,
                      const char* ranges, string_builder_t* out) {
  const char* read = cel_xlx_attribute(&item, name);
  if (read == nullptr || ranges == nullptr) return NO_ERROR;
  brm_stack_str_t unescaped{};
  BrmResult rc = cel_xlx_unescape_text(read, &unescaped, false, false);
  uint16_t* moved = nullptr;
  if (rc == NO_ERROR) {
    rc = cel_xlx_move_range_formula(sheet, moves, ranges, static_cast<uint32_t>(std::strlen(ranges)),
                                    brm_stack_ucs2(&unescaped), &moved);
  }
  brm_stack_free(&unescaped);
  if (rc == NO_ERROR && moved != nullptr) rc = cel_xlx_add_escaped_utf16(out, moved);
  if (rc == NO_ERROR && moved != nullptr) rc = sb_add(out, '\0');
  std::free(moved);
  return rc;
}

// Copies one element that holds a range itself, or drops it when its ranges are all gone; with
// formulas (may be null), the formulas it holds and the cells its target names move with the range.
BrmResult CopyHolder(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, const char* attribute, const xls_array* moves,
                     const MovedFormulaPlace* formulas, cel_xlx_writer_t* writer, string_builder_t* b, bool* kept) {
  string_builder_t moved{}, target{};
  bool present = false;
  BrmResult rc = MovedAttribute(*item, attribute, moves, &moved, kept, &present);
  if (rc == NO_ERROR && *kept && present && formulas != nullptr && formulas->sheet != nullptr &&
      formulas->target != nullptr) {
    rc = MovedTarget(*item, formulas->target, formulas->sheet, moves, cel_xlx_attribute(item, attribute), &target);
  }
  cel_xlx_replacement replacement[] = {{attribute, present ? moved.data : nullptr},
                                       {target.length != 0 ? formulas->target : nullptr, target.data},
                                       {nullptr, nullptr}};
  const bool rewrite = formulas != nullptr && formulas->sheet != nullptr && present && item->type == xmlItemStartTag;
  if (rc == NO_ERROR && !*kept) {
    rc = Skip(tokenizer, *item);
  } else if (rc == NO_ERROR && rewrite) {
    rc = CopyWithFormulas(tokenizer, item, replacement, *formulas, moves, b);
  } else if (rc == NO_ERROR) {
    rc = cel_xlx_copy_element(tokenizer, item, writer, b, present ? replacement : nullptr);
  }
  sb_free(&moved);
  sb_free(&target);
  return rc;
}

// The filter's column colId (counted from the range's first column) after the moves: false when the
// column was deleted. A filter over every column keeps its columns.
bool FilterColumnAfter(const xls_array* moves, cell_rect_t range, uint32_t* column_id) {
  uint32_t at = static_cast<uint32_t>(range.first_column) + *column_id;
  for (uint32_t k = 0; k < moves->count; ++k) {
    const cel_sheet_move_t& move = *static_cast<const cel_sheet_move_t*>(xls_array_slot(moves, k));
    if (xls_edit_along_rows(move.kind) || (range.first_column == 0 && range.last_column == kLastPackageColumn)) continue;
    if (at >= move.first && move.kind == XLS_EDIT_DELETE_COLUMNS) {
      if (at - move.first < move.count) return false;
      at -= move.count;
    } else if (at >= move.first) {
      at += move.count;
    }
    if (!cel_xlx_move_range(&move, &range)) return false;
  }
  *column_id = at - static_cast<uint32_t>(range.first_column);
  return true;
}

// The filter's children, its filterColumn elements renumbered or dropped with their columns; the
// start tag (ref already moved) is written by the caller.
BrmResult CopyFilterColumns(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, const cell_rect_t& range,
                            const cel_xlx_main_prefix& prefix, const xls_array* moves, cel_xlx_writer_t* writer,
                            string_builder_t* b) {
  const int32_t depth = item->depth;
  for (;;) {
    BrmResult rc = cel_xlx_next_item(tokenizer, item);
    if (rc != NO_ERROR) return rc;
    if (item->type == xmlItemEndTag && item->depth <= depth) return cel_xlx_write_item(item, b, nullptr);
    uint32_t column_id = 0;
    // A column number past the sheet's last column names no column to move: copied as read.
    const bool numbered = cel_xlx_is_tag(*item) && cel_xlx_is_main(*item, prefix, "filterColumn") &&
                          cel_xlx_get_uint_attribute(item, "colId", &column_id) == NO_ERROR &&
                          column_id <= uint32_t(kLastPackageColumn);
    if (!numbered) {
      rc = cel_xlx_copy_element(tokenizer, item, writer, b, nullptr);
    } else if (!FilterColumnAfter(moves, range, &column_id)) {
      rc = Skip(tokenizer, *item);
    } else {
      char text[12];
      cel_xlx_replacement replacement[] = {{"colId", cel_xlx_optional_int_text(text, static_cast<int32_t>(column_id), -1)},
                                           {nullptr, nullptr}};
      rc = cel_xlx_copy_element(tokenizer, item, writer, b, replacement);
    }
    if (rc != NO_ERROR) return rc;
  }
}

// The auto-filter: its range moved, and with it the columns its filterColumn children name.
BrmResult CopyFilter(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, const cel_xlx_main_prefix& prefix,
                     const xls_array* moves, cel_xlx_writer_t* writer, string_builder_t* b) {
  const char* ref = cel_xlx_attribute(item, "ref");
  cell_rect_t range{};
  const bool parsed = ref != nullptr && cel_xlx_read_list_range(ref, static_cast<uint32_t>(std::strlen(ref)), &range);
  bool kept = true;
  if (!parsed || item->type != xmlItemStartTag) {
    return CopyHolder(tokenizer, item, "ref", moves, nullptr, writer, b, &kept);
  }
  string_builder_t moved{};
  bool present = false;
  BrmResult rc = MovedAttribute(*item, "ref", moves, &moved, &kept, &present);
  cel_xlx_replacement replacement[] = {{"ref", moved.data}, {nullptr, nullptr}};
  if (rc == NO_ERROR) rc = kept ? cel_xlx_write_item(item, b, replacement) : Skip(tokenizer, *item);
  sb_free(&moved);
  return rc == NO_ERROR && kept ? CopyFilterColumns(tokenizer, item, range, prefix, moves, writer, b) : rc;
}

// An element holding a range whose children (inner) hold ranges too: each moved, a child whose range
// is gone dropped with it; the element goes when its own range does.
BrmResult CopyWithInner(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, const Holder& holder,
                        const cel_xlx_main_prefix& prefix, const xls_array* moves, cel_xlx_writer_t* writer,
                        string_builder_t* b) {
  bool kept = true;
  if (item->type != xmlItemStartTag) {
    return CopyHolder(tokenizer, item, holder.attribute, moves, nullptr, writer, b, &kept);
  }
  string_builder_t moved{};
  bool present = false;
  BrmResult rc = MovedAttribute(*item, holder.attribute, moves, &moved, &kept, &present);
  cel_xlx_replacement replacement[] = {{holder.attribute, present ? moved.data : nullptr}, {nullptr, nullptr}};
  if (rc == NO_ERROR) rc = kept ? cel_xlx_write_item(item, b, present ? replacement : nullptr) : Skip(tokenizer, *item);
  sb_free(&moved);
  const int32_t depth = item->depth;
  while (rc == NO_ERROR && kept) {
    rc = cel_xlx_next_item(tokenizer, item);
    if (rc != NO_ERROR) break;
    if (item->type == xmlItemEndTag && item->depth <= depth) return cel_xlx_write_item(item, b, nullptr);
    bool child_kept = true;
    rc = cel_xlx_is_tag(*item) && cel_xlx_is_main(*item, prefix, holder.inner)
             ? CopyHolder(tokenizer, item, "ref", moves, nullptr, writer, b, &child_kept)
             : cel_xlx_copy_element(tokenizer, item, writer, b, nullptr);
  }
  return rc;
}

// A list whose start tag waits, with what stands between it and its first kept child, until a child
// is kept: a list left empty is no valid element, and goes whole. What waits is never flushed (the
// writer is not given), so it reaches the part in its place.
BrmResult CopyList(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, const Holder& holder,
                   const cel_xlx_main_prefix& prefix, const xls_array* moves, const MovedFormulaPlace* formulas,
                   cel_xlx_writer_t* writer, string_builder_t* b) {
  if (item->type != xmlItemStartTag) return cel_xlx_copy_element(tokenizer, item, writer, b, nullptr);
  string_builder_t waiting{};
  // Children deleted would leave a count that no longer holds; it is optional, so it goes.
  cel_xlx_replacement count[] = {{holder.count, nullptr}, {nullptr, nullptr}};
  const bool recount = holder.count != nullptr && Deletes(moves);
  BrmResult rc = cel_xlx_write_item(item, &waiting, recount ? count : nullptr);
  const int32_t depth = item->depth;
  bool open = false;
  while (rc == NO_ERROR) {
    rc = cel_xlx_next_item(tokenizer, item);
    if (rc != NO_ERROR) break;
    if (item->type == xmlItemEndTag && item->depth <= depth) {
      if (open) rc = cel_xlx_write_item(item, b, nullptr);
      break;
    }
    if (!cel_xlx_is_tag(*item)) {
      rc = cel_xlx_write_item(item, open ? b : &waiting, nullptr);
      continue;
    }
    bool kept = true;
    if (cel_xlx_is_main(*item, prefix, holder.child)) {
      if (!open) {
        // The child is written after the waiting text only when it stays.
        string_builder_t child{};
        rc = CopyHolder(tokenizer, item, holder.attribute, moves, formulas, nullptr, &child, &kept);
        if (rc == NO_ERROR && kept) rc = sb_add(&waiting, child.data, child.length);
        sb_free(&child);
      } else {
        rc = CopyHolder(tokenizer, item, holder.attribute, moves, formulas, writer, b, &kept);
      }
    } else {
      rc = cel_xlx_copy_element(tokenizer, item, open ? writer : nullptr, open ? b : &waiting, nullptr);
    }
    if (rc == NO_ERROR && kept && !open) {
      rc = sb_add(b, waiting.data, waiting.length);
      open = true;
    }
    if (rc == NO_ERROR) rc = cel_xlx_flush_if_full(writer, b);
  }
  sb_free(&waiting);
  return rc;
}

// A kept table column (index counted from the range's first column, as read), the formulas of its
// cells (calculated, totals) moved with the column's cells.
BrmResult CopyTableColumn(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, const cell_rect_t& range, uint32_t index,
                          const cel_xlx_main_prefix& prefix, const xls_array* moves, xls_sheet_t* sheet,
                          string_builder_t* b, bool* moved) {
  if (item->type != xmlItemStartTag || sheet == nullptr) return cel_xlx_copy_element(tokenizer, item, nullptr, b, nullptr);
  const int32_t column = range.first_column + static_cast<int32_t>(index);
  string_builder_t cells{};
  BrmResult rc = AddRange(&cells, cell_rect_t{range.first_row, column, range.last_row, column});
  if (rc == NO_ERROR) rc = sb_add(&cells, '\0');
  const MovedFormulaPlace formulas{sheet, &prefix, nullptr, moved};
  if (rc == NO_ERROR) rc = CopyFormulasWithin(tokenizer, item, nullptr, cells.data, formulas, moves, b);
  sb_free(&cells);
  return rc;
}

}  // namespace

bool cel_xlx_read_list_range(const char* word, uint32_t length, cell_rect_t* range) {
  char text[kLongestRange + 1];
  cell_rect_t r{};
  if (word == nullptr || range == nullptr || length > kLongestRange) return false;
  std::memcpy(text, word, length);
  text[length] = 0;
  if (cel_xlx_parse_range_ref(text, &r) != length) return false;
  *range = cell_rect_t{std::min(r.first_row, r.last_row), std::min(r.first_column, r.last_column),
                       std::max(r.first_row, r.last_row), std::max(r.first_column, r.last_column)};
  return true;
}

bool cel_xlx_move_range(const cel_sheet_move_t* move, cell_rect_t* r) {
  if (move == nullptr || r == nullptr) return false;
  const bool rows = xls_edit_along_rows(move->kind);
  const int32_t limit = rows ? kLastPackageRow : kLastPackageColumn;
  int32_t& first = rows ? r->first_row : r->first_column;
  int32_t& last = rows ? r->last_row : r->last_column;
  // A range over the whole axis stays so, as a whole column (row) of a formula does.
  if (first == 0 && last == limit) return true;
  insert_delete_info_t e{};
  e.kind = move->kind;
  e.first = move->first;
  e.count = move->count;
  bool changed = false, removed = false;
  if (insert_delete_update_range(&e, r, &changed, &removed) != NO_ERROR || removed) return false;
  // Inserted rows (columns) push the end of the range off the package, and a range beyond it away.
  if (first > limit) return false;
  last = std::min(last, limit);
  return true;
}

BrmResult cel_xlx_move_range_list(const xls_array* moves, const char* text, uint32_t length, string_builder_t* out) {
  if (moves == nullptr || text == nullptr || out == nullptr) return generalErrNULLPointer;
  out->length = 0;
  BrmResult rc = NO_ERROR;
  for (uint32_t at = 0; rc == NO_ERROR && at < length;) {
    while (at < length && text[at] == ' ') ++at;
    uint32_t end = at;
    while (end < length && text[end] != ' ') ++end;
    if (end > at) rc = MoveWord(moves, text + at, end - at, out);
    at = end;
  }
  return rc;
}

BrmResult cel_xlx_write_moved_formula(const DXMLTokenizerItem& text, xls_sheet_t* sheet, const xls_array* moves,
                                      const char* ranges, uint32_t length, string_builder_t* b, bool* moved_out) {
  if (moves == nullptr || ranges == nullptr || b == nullptr) return generalErrNULLPointer;
  brm_stack_str_t unescaped{};
  BrmResult rc = cel_xlx_unescape_text(text.text, &unescaped, false, false);
  uint16_t* moved = nullptr;
  if (rc == NO_ERROR && sheet != nullptr) {
    rc = cel_xlx_move_range_formula(sheet, moves, ranges, length, brm_stack_ucs2(&unescaped), &moved);
  }
  brm_stack_free(&unescaped);
  if (rc == NO_ERROR && moved != nullptr && moved_out != nullptr) *moved_out = true;
  if (rc == NO_ERROR) rc = moved != nullptr ? cel_xlx_add_escaped_utf16(b, moved) : cel_xlx_write_item(&text, b, nullptr);
  std::free(moved);
  return rc;
}

bool cel_xlx_holds_moved_ranges(const char* local_name) {
  return local_name != nullptr && (HolderOf(local_name) != nullptr || std::strcmp(local_name, "extLst") == 0);
}

BrmResult cel_xlx_copy_moved_element(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, const char* local_name,
                                     const cel_xlx_main_prefix& prefix, const xls_array* moves, xls_sheet_t* sheet,
                                     cel_xlx_writer_t* writer, string_builder_t* b) {
  if (tokenizer == nullptr || item == nullptr || local_name == nullptr || moves == nullptr || b == nullptr) {
    return generalErrNULLPointer;
  }
  if (std::strcmp(local_name, "extLst") == 0)
    return cel_xlx_copy_moved_extensions(tokenizer, item, moves, sheet, writer, b);
  const Holder* holder = HolderOf(local_name);
  if (holder == nullptr) return generalErrInvalidParameter;
  const MovedFormulaPlace formulas{sheet, &prefix, holder->target, nullptr};
  const MovedFormulaPlace* moved_formulas = holder->formulas || holder->target != nullptr ? &formulas : nullptr;
  if (holder->child != nullptr) return CopyList(tokenizer, item, *holder, prefix, moves, moved_formulas, writer, b);
  if (holder->filter) return CopyFilter(tokenizer, item, prefix, moves, writer, b);
  if (holder->inner != nullptr) return CopyWithInner(tokenizer, item, *holder, prefix, moves, writer, b);
  bool kept = true;
  return CopyHolder(tokenizer, item, holder->attribute, moves, moved_formulas, writer, b, &kept);
}

BrmResult cel_xlx_copy_table_columns(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, const cell_rect_t& range,
                                     const cel_xlx_main_prefix& prefix, const xls_array* moves, xls_sheet_t* sheet,
                                     cel_xlx_writer_t* writer, string_builder_t* b, bool* formulas_moved) {
  if (tokenizer == nullptr || item == nullptr || moves == nullptr || b == nullptr) return generalErrNULLPointer;
  uint32_t count = 0;
  if (item->type != xmlItemStartTag || cel_xlx_get_uint_attribute(item, "count", &count) != NO_ERROR) {
    return cel_xlx_copy_element(tokenizer, item, writer, b, nullptr);
  }
  // A table has a column for each column of its range: those of deleted columns go.
  uint32_t kept = 0;
  for (uint32_t k = 0; k < count && k <= static_cast<uint32_t>(kLastPackageColumn); ++k) {
    uint32_t at = k;
    if (FilterColumnAfter(moves, range, &at)) ++kept;
  }
  char text[12];
  cel_xlx_replacement replacement[] = {{"count", cel_xlx_optional_int_text(text, static_cast<int32_t>(kept), -1)},
                                       {nullptr, nullptr}};
  BrmResult rc = cel_xlx_write_item(item, b, replacement);
  const int32_t depth = item->depth;
  for (uint32_t index = 0; rc == NO_ERROR;) {
    rc = cel_xlx_next_item(tokenizer, item);
    if (rc != NO_ERROR) break;
    if (item->type == xmlItemEndTag && item->depth <= depth) return cel_xlx_write_item(item, b, nullptr);
    if (!cel_xlx_is_tag(*item) || !cel_xlx_is_main(*item, prefix, "tableColumn")) {
      rc = cel_xlx_copy_element(tokenizer, item, writer, b, nullptr);
      continue;
    }
    uint32_t at = index;
    rc = FilterColumnAfter(moves, range, &at)
             ? CopyTableColumn(tokenizer, item, range, index, prefix, moves, sheet, b, formulas_moved)
             : Skip(tokenizer, *item);
    ++index;
  }
  return rc;
}
