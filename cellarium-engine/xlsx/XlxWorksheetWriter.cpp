// The worksheet part: dimension, sheet views, columns, cells, protection, merged cells and the
// comments' drawing reference from the model; every other element of the old part copied in its
// place, the ranges of those that name cells moved with the rows and columns inserted or deleted. Shared and array formulas are written as groups: an array formula written cell by cell
// would be a different formula.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cellarium-engine/model/CellCache.h"
#include "cellarium-engine/util/TextPrint.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx/XlxFingerprint.h"
#include "cellarium-engine/xlsx/XlxFormulaGroups.h"
#include "cellarium-engine/xlsx/XlxFormulaText.h"
#include "cellarium-engine/xlsx/XlxMovedFormulas.h"
#include "cellarium-engine/xlsx/XlxMovedRanges.h"
#include "cellarium-engine/xlsx/XlxPlan.h"
#include "cellarium-engine/xlsx/XlxWalk.h"
#include "cellarium-engine/xlsx/XlxWriteXml.h"
#include "cellarium-engine/xlsx/XlxXml.h"

namespace {

// Bit of the window options that marks the sheet's tab as selected; the view writers test it to
// set or drop tabSelected.
constexpr uint16_t kWindowSelected = 0x0200;
const char* const kPaneNames[] = {"topLeft", "topRight", "bottomLeft", "bottomRight"};

// Positions of the elements in the child order the worksheet schema prescribes. WriteChildren
// compares them with what cel_xlx_worksheet_position returns, so the numbers must agree with that
// function's order.
enum Element : uint32_t {
  kDimension = 1,
  kSheetViews = 2,
  kCols = 4,
  kSheetData = 5,
  kSheetProtection = 7,
  kMergeCells = 14,
  kLegacyDrawing = 30,
};
// The elements written from the model whether or not the old part had them. WriteMissing inserts
// those the old part lacks and WriteChildren replaces those it has, so an element added here also
// needs a case in WriteRegenerated.
const uint32_t kRegenerated[] = {kDimension, kSheetViews, kCols, kSheetData, kSheetProtection, kMergeCells, kLegacyDrawing};

// The state of one worksheet being written. Item is the tokenizer's current item, and each step
// that consumes old content moves it on, so a depth or type needed later must be saved first.
// Without an old part the tokenizer stays null, and only the paths that pass old as false may run.
struct Sheet {
  cel_xlx_writer_t* w;
  xls_file* wb;
  cel_sheet_cache_t* sheet;
  DXMLTokenizer* tokenizer;
  DXMLTokenizerItem item;
  string_builder_t* b;
  cel_xlx_formula_groups groups;
  cel_xlx_main_prefix prefix;  // the one the old part gives the spreadsheet vocabulary
  bool carried_move;  // what the part carries as read names cells or sheets that moved or were renamed
  char relationship_id[24];  // the attribute naming a relationship: the prefix the root binds, then ":id"
};

template <typename T>
T* At(xls_array* list, uint32_t n) {
  return static_cast<T*>(xls_array_slot(list, n));
}

bool IsTag(const DXMLTokenizerItem& item) {
  return item.type == xmlItemStartTag || item.type == xmlItemEmptyElementTag;
}

// Whether the item read is the tag of the spreadsheet vocabulary's element name.
bool IsOld(const Sheet* s, const char* name) { return IsTag(s->item) && cel_xlx_is_main(s->item, s->prefix, name); }

// Reads the next item into s->item. The end of input becomes generalErrItemNotFound, which is a
// failure inside an open element but the normal end once the root has closed.
BrmResult Next(Sheet* s) {
  const unsigned parsed = s->tokenizer->ParseItem(&s->item);
  return parsed == xmlTokenizerEndOfInput ? generalErrItemNotFound : parsed;
}

// Passes over the rest of the current element without writing it. An empty element has no content
// or end tag to pass, so nothing is read for it; reading on there would swallow its next sibling.
BrmResult SkipOld(Sheet* s) {
  if (s->item.type != xmlItemStartTag) return NO_ERROR;
  const unsigned skipped = s->tokenizer->SkipElement(nullptr, nullptr);
  return skipped == xmlTokenizerEndOfInput ? generalErrItemNotFound : skipped;
}

// The name of the relationship id attribute under the prefix the element binds to the relationships
// namespace, whatever the producer called it; as inherited (out as given) when it binds none.
void ReadRelationshipIdName(const DXMLTokenizerItem& element, char* out, size_t size) {
  // The transitional and the strict form of the standard use different namespaces for the same
  // attribute, so both are recognised.
  static const char* const kNamespaces[] = {"http://schemas.openxmlformats.org/officeDocument/2006/relationships",
                                            "http://purl.oclc.org/ooxml/officeDocument/relationships"};
  for (uint32_t k = 0; k < element.attributeCount; ++k) {
    const DXMLTokenizerAttribute& a = element.attributes[k];
    // The name must hold at least one character after "xmlns:", and the prefix with ":id" and the
    // terminator must fit in out. For xmlns:r the length is 7, and 7 + 4 fits the 24 bytes of
    // relationship_id; the result is "r:id".
    if (a.nameLength <= 6 || a.nameLength + 4 > size || std::strncmp(a.name, "xmlns:", 6) != 0) continue;
    for (const char* uri : kNamespaces) {
      if (a.valueLength != std::strlen(uri) || std::strncmp(a.value, uri, a.valueLength) != 0) continue;
      std::snprintf(out, size, "%.*s:id", static_cast<int>(a.nameLength - 6), a.name + 6);
      return;
    }
  }
}

// --- dimension, views, columns ------------------------------------------------------------------

BrmResult WriteDimension(Sheet* s) {
  cel_xlx_attr_ref ref{"ref", 0, 0, s->sheet->last_column, s->sheet->last_row};
  // A sheet without cells gets the single first cell as its dimension, whatever last column and
  // row the model still holds.
  if (cel_cell_cache_count(&s->sheet->cells) == 0) ref.last_column = ref.last_row = 0;
  return cel_xlx_write_tag(s->b, true, "dimension", "%r", &ref);
}

BrmResult WritePaneAndSelection(Sheet* s, bool selection) {
  const biff_pane& pane = s->sheet->pane;
  // A split in either direction is enough to write a pane; the selection then has to name the pane
  // it belongs to.
  const bool frozen = pane.x != 0 || pane.y != 0;
  const char* active_pane = kPaneNames[pane.active_pane < 4 ? pane.active_pane : 3];
  BrmResult rc = NO_ERROR;
  if (frozen) {
    cel_xlx_attr_int x{"xSplit", pane.x, 0};
    cel_xlx_attr_int y{"ySplit", pane.y, 0};
    cel_xlx_attr_ref top_left{"topLeftCell", pane.left_column, pane.top_row, pane.left_column, pane.top_row};
    cel_xlx_attr_text active{"activePane", active_pane, nullptr};
    cel_xlx_attr_text state{"state", "frozen", nullptr};
    rc = cel_xlx_write_tag(s->b, true, "pane", "%D%D%r%s%s", &x, &y, &top_left, &active, &state);
  }
  if (rc != NO_ERROR || !selection) return rc;
  const cel_selection_t& sel = s->sheet->selection;
  cel_xlx_attr_ref active_cell{"activeCell", sel.active_column, sel.active_row, sel.active_column, sel.active_row};
  // The active corner may lie on either side of the other corner, while a range is written from
  // its upper left to its lower right. With the active cell at column 3, row 7 and the other
  // corner at column 1, row 2, the range covers columns 1 to 3 and rows 2 to 7, and the active
  // cell stays at column 3, row 7.
  const uint32_t c1 = sel.active_column < sel.last_column ? sel.active_column : sel.last_column;
  const uint32_t c2 = sel.active_column < sel.last_column ? sel.last_column : sel.active_column;
  const uint32_t r1 = sel.active_row < sel.last_row ? sel.active_row : sel.last_row;
  const uint32_t r2 = sel.active_row < sel.last_row ? sel.last_row : sel.active_row;
  cel_xlx_attr_ref sqref{"sqref", c1, r1, c2, r2};
  if (frozen) {
    cel_xlx_attr_text which{"pane", active_pane, nullptr};
    return cel_xlx_write_tag(s->b, true, "selection", "%s%r%r", &which, &active_cell, &sqref);
  }
  return cel_xlx_write_tag(s->b, true, "selection", "%r%r", &active_cell, &sqref);
}

// Builds the whole list with a single view bound to the first workbook view. It serves parts that
// had no sheetViews as well as those whose sheetViews was an empty element. The selection is
// written for sheets of type 0 alone.
BrmResult WriteViewsFromModel(Sheet* s) {
  const bool selected = (s->sheet->window.options & kWindowSelected) != 0;
  BrmResult rc = sb_add(s->b, selected ? "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\">"
                                       : "<sheetViews><sheetView workbookViewId=\"0\">");
  if (rc == NO_ERROR) rc = WritePaneAndSelection(s, s->sheet->type == 0);
  return rc == NO_ERROR ? sb_add(s->b, "</sheetView></sheetViews>") : rc;
}

// The attribute (a cell or a list of ranges) of an element of a view moved into out (terminated);
// out is left empty when the attribute is absent or every cell it names was deleted.
BrmResult MovedViewCells(const DXMLTokenizerItem& item, const char* name, const xls_array* moves,
                         string_builder_t* out) {
  const char* read = name != nullptr ? cel_xlx_attribute(&item, name) : nullptr;
  if (read == nullptr) return NO_ERROR;
  const BrmResult rc = cel_xlx_move_range_list(moves, read, static_cast<uint32_t>(std::strlen(read)), out);
  return rc == NO_ERROR && out->length != 0 ? sb_add(out, '\0') : rc;
}

// An element of a view (its start tag read) copied with the cells its attributes first and second
// (may be null) name moved: an attribute naming only deleted cells is left out, and a selection whose
// ranges (first) are all deleted goes whole.
BrmResult CopyViewElement(Sheet* s, const char* first, const char* second, bool selection) {
  const xls_array* moves = &s->sheet->moves;
  string_builder_t one{}, two{};
  BrmResult rc = MovedViewCells(s->item, first, moves, &one);
  if (rc == NO_ERROR) rc = MovedViewCells(s->item, second, moves, &two);
  // A null name ends the list, so a null second simply makes the list one entry long. First has to
  // be a real name, or second would be lost behind it. A null value leaves the attribute out.
  cel_xlx_replacement replacements[] = {{first, one.length != 0 ? one.data : nullptr},
                                        {second, two.length != 0 ? two.data : nullptr},
                                        {nullptr, nullptr}};
  // The attribute is looked up again to tell two cases with an empty result apart: a selection
  // that has no ranges attribute is kept, while one whose ranges were all deleted is dropped.
  const bool gone = selection && one.length == 0 && cel_xlx_attribute(&s->item, first) != nullptr;
  if (rc == NO_ERROR) rc = gone ? SkipOld(s) : cel_xlx_copy_element(s->tokenizer, &s->item, s->w, s->b, replacements);
  sb_free(&one);
  sb_free(&two);
  return rc;
}

// A view after the first, which the model does not keep: its corner, its pane's corner and its
// selections move with the rows and columns inserted or deleted.
BrmResult CopyOtherView(Sheet* s) {
  // Without insertions or deletions no reference can have changed, so the view is copied whole.
  if (s->sheet->moves.count == 0) return cel_xlx_copy_element(s->tokenizer, &s->item, s->w, s->b, nullptr);
  // An empty view has no children to walk and no end tag to wait for; its corner is the one thing
  // to move.
  if (s->item.type != xmlItemStartTag) return CopyViewElement(s, "topLeftCell", nullptr, false);
  string_builder_t corner{};
  BrmResult rc = MovedViewCells(s->item, "topLeftCell", &s->sheet->moves, &corner);
  cel_xlx_replacement replacements[] = {{"topLeftCell", corner.length != 0 ? corner.data : nullptr},
                                        {nullptr, nullptr}};
  if (rc == NO_ERROR) rc = cel_xlx_write_item(&s->item, s->b, replacements);
  sb_free(&corner);
  // The depth is saved because the loop overwrites s->item. The view ends at the first end tag
  // that is no deeper than its start tag; the children's own end tags are consumed by the calls
  // that copy or skip them.
  const int32_t depth = s->item.depth;
  while (rc == NO_ERROR) {
    rc = Next(s);
    if (rc != NO_ERROR) return rc;
    if (s->item.type == xmlItemEndTag && s->item.depth <= depth) return cel_xlx_write_item(&s->item, s->b, nullptr);
    if (IsOld(s, "pane")) {
      rc = CopyViewElement(s, "topLeftCell", nullptr, false);
    } else if (IsOld(s, "selection")) {
      rc = CopyViewElement(s, "sqref", "activeCell", true);
    } else {
      rc = cel_xlx_copy_element(s->tokenizer, &s->item, s->w, s->b, nullptr);
    }
  }
  return rc;
}

// The old views stay; the first view's tab selection and corner follow the model, and its pane and
// selection are written anew; the others' cells move with the rows and columns.
BrmResult WriteViews(Sheet* s) {
  if (s->item.type != xmlItemStartTag) {
    BrmResult rc = WriteViewsFromModel(s);
    return rc;
  }
  BrmResult rc = cel_xlx_write_item(&s->item, s->b, nullptr);
  const int32_t depth = s->item.depth;
  bool first = true;
  while (rc == NO_ERROR) {
    rc = Next(s);
    if (rc != NO_ERROR) return rc;
    if (s->item.type == xmlItemEndTag && s->item.depth <= depth) return cel_xlx_write_item(&s->item, s->b, nullptr);
    // Whitespace, comments and other elements are copied in place. Views after the first go to
    // CopyOtherView, because the model holds the state of one view.
    if (!first || !IsOld(s, "sheetView")) {
      rc = IsOld(s, "sheetView") ? CopyOtherView(s) : cel_xlx_copy_element(s->tokenizer, &s->item, s->w, s->b, nullptr);
      continue;
    }
    first = false;
    const biff_window2& window = s->sheet->window;
    char corner[kXlxRefBuffer];
    cel_xlx_format_cell_ref(corner, window.left_column, window.top_row);
    // A null value removes tabSelected, so a sheet that is no longer selected does not keep the
    // old mark.
    cel_xlx_replacement replacements[] = {{"tabSelected", (window.options & kWindowSelected) != 0 ? "1" : nullptr},
                                          {"topLeftCell", corner},
                                          {nullptr, nullptr}};
    const bool empty = s->item.type == xmlItemEmptyElementTag;
    // An old view may be an empty element, yet a pane and a selection are about to be written
    // inside it. A copy of the item is turned into a start tag, while s->item keeps its type and
    // depth for the loop below.
    DXMLTokenizerItem start = s->item;
    start.type = xmlItemStartTag;
    rc = cel_xlx_write_item(&start, s->b, replacements);
    const int32_t view_depth = s->item.depth;
    // The view's end tag is read here but not written, since the model's pane and selection still
    // have to go in before it. An empty view has no end tag to read, so the loop is not entered.
    while (rc == NO_ERROR && !empty) {
      rc = Next(s);
      if (rc != NO_ERROR || (s->item.type == xmlItemEndTag && s->item.depth <= view_depth)) break;
      const bool replaced = IsOld(s, "pane") || IsOld(s, "selection");
      rc = replaced ? SkipOld(s) : cel_xlx_copy_element(s->tokenizer, &s->item, s->w, s->b, nullptr);
    }
    if (rc == NO_ERROR) rc = WritePaneAndSelection(s, s->sheet->type == 0);
    // The old view closes under its own name, prefix and all.
    if (rc == NO_ERROR) rc = cel_xlx_write_main_end(s->b, s->prefix, "sheetView");
  }
  return rc;
}

// An empty column list writes nothing at all, because the schema does not allow a cols element
// without a col.
BrmResult WriteCols(Sheet* s) {
  xls_array* columns = &s->sheet->columns;
  if (columns->count == 0) return NO_ERROR;
  // The width unit is a divisor below, so a missing one counts as 1.
  const double unit = s->sheet->width_unit != 0 ? s->sheet->width_unit : 1;
  BrmResult rc = sb_add(s->b, "<cols>");
  for (uint32_t k = 0; rc == NO_ERROR && k < columns->count; ++k) {
    const cel_col_info_t* c = At<cel_col_info_t>(columns, k);
    // The model counts columns from 0 and the file from 1: a record for columns 2 to 4 is written
    // as min 3 and max 5.
    cel_xlx_attr_int min{"min", static_cast<int32_t>(c->first + 1), 0};
    cel_xlx_attr_int max{"max", static_cast<int32_t>(c->last + 1), 0};
    // A record without a width of its own (width 0) still needs one: readers take 0 as a hidden column.
    const double characters = c->width != 0 ? c->width / unit : s->sheet->default_column_width / 256.0;
    cel_xlx_attr_double width{"width", characters, 0};
    cel_xlx_attr_int style{"style", static_cast<int32_t>(c->xf), 0};
    cel_xlx_attr_int hidden{"hidden", c->hidden != 0, 0};
    cel_xlx_attr_int custom{"customWidth", c->custom_width != 0, 0};
    rc = cel_xlx_write_tag(s->b, true, "col", "%d%d%f%D%D%D", &min, &max, &width, &style, &hidden, &custom);
  }
  return rc == NO_ERROR ? sb_add(s->b, "</cols>") : rc;
}

// --- cells --------------------------------------------------------------------------------------

struct CellText {
  const char* type;  // null for a number
  string_builder_t value;
  bool has_value;
};

// Turns a constant or a formula's cached result into text and type. The two differ for text: a
// constant refers to the shared string table, whereas a formula's result is written out in the
// cell itself.
BrmResult ValueText(Sheet* s, const xls_cell_t* cell, const xls_basic_value_t& v, bool formula, CellText* out) {
  char number[kXlxNumberBuffer];
  out->has_value = true;
  switch (v.type) {
    case XLS_VALUE_EMPTY:
      out->has_value = false;
      return NO_ERROR;
    case XLS_VALUE_INTEGER:
      brm_printf_int32(number, v.integer);
      return sb_add(&out->value, number);
    case XLS_VALUE_NUMBER:
      return sb_add(&out->value, cel_xlx_format_number(number, v.number));
    case XLS_VALUE_TEXT: {
      if (!formula) {
        // The index written is the string's place in the table being saved, not the old one. A
        // text without an entry fails the save, since no index would be right for it.
        const cel_xlx_string_entry_t* entry = cel_xlx_string_of_text(s->w, v.text);
        if (entry == nullptr) return generalErrUnknownError;
        out->type = "s";
        brm_printf_int32(number, static_cast<int32_t>(entry->new_index));
        return sb_add(&out->value, number);
      }
      out->type = "str";
      brm_stack_str_t utf8;
      brm_stack_init(&utf8);
      BrmResult rc = cel_xlx_utf16_to_stack(v.text, &utf8);
      if (rc == NO_ERROR) rc = cel_xlx_add_escaped_text(&out->value, brm_stack_utf8(&utf8));
      brm_stack_free(&utf8);
      return rc;
    }
    case XLS_VALUE_ERROR: {
      out->type = "e";
      brm_stack_str_t utf8;
      brm_stack_init(&utf8);
      BrmResult rc = cel_xlx_utf16_to_stack(xls_error_str(v.error, nullptr), &utf8);
      if (rc == NO_ERROR) rc = sb_add(&out->value, brm_stack_utf8(&utf8));
      brm_stack_free(&utf8);
      return rc;
    }
    case XLS_VALUE_BOOLEAN:
      out->type = "b";
      return sb_add(&out->value, v.boolean != 0 ? "1" : "0");
    case XLS_VALUE_ARRAY:
      // A cell shows one value of an array, so the first element stands for the whole. An array
      // without elements, rows or columns gives no value, and this test must come before the
      // access to element 0.
      if (v.array->elements == nullptr || v.array->rows <= 0 || v.array->columns == 0) {
        out->has_value = false;
        return NO_ERROR;
      }
      return ValueText(s, cell, v.array->elements[0], formula, out);
    default:
      out->has_value = false;
      return NO_ERROR;
  }
}

// Searches the formula's text, so a quoted string that contains #REF! counts as well; the cost is
// that such a formula is written in full rather than shared. A null text gives false.
bool HasRefError(const uint16_t* text) {
  static const char kRef[] = "#REF!";
  for (const uint16_t* p = text; p != nullptr && *p != 0; ++p) {
    uint32_t k = 0;
    while (kRef[k] != 0 && p[k] == static_cast<uint16_t>(kRef[k])) ++k;
    if (kRef[k] == 0) return true;
  }
  return false;
}

// The formula's text, and how the cell's group has it written.
BrmResult FormulaText(Sheet* s, const xls_cell_t* cell, cel_xlx_formula_role* role, cel_xlx_formula_group** group,
                      uint16_t** text) {
  *role = cel_xlx_formula_role_of(&s->groups, cell, group);
  // Members return early: a shared member needs just the group's index, an array member just its
  // cached value.
  if (*role == cel_xlx_formula_member || *role == cel_xlx_formula_array_member) return NO_ERROR;
  BrmResult rc = cel_xlx_formula_text(cel_sheet_handle_of(s->sheet), static_cast<int32_t>(cell->row),
                                      static_cast<int32_t>(cell->column), &cell->value.formula.expr, text);
  // An array formula keeps its group even with a reference error in its text, because writing it
  // as a plain formula would change its meaning. What follows concerns the masters of shared
  // groups.
  if (rc != NO_ERROR || *role != cel_xlx_formula_master || (*group)->array) return rc;
  // A reference the master cannot name would reach the members as #REF! too, though theirs may be valid.
  if (HasRefError(*text)) {
    (*group)->whole = true;
    *role = cel_xlx_formula_whole;
    *group = nullptr;
    return NO_ERROR;
  }
  (*group)->index = s->groups.next_index++;
  return NO_ERROR;
}

// Writes the f element for the role FormulaText chose. A shared member becomes an empty element
// such as t="shared" si="0"; an array member gets none and is left with its value.
BrmResult WriteFormula(Sheet* s, cel_xlx_formula_role role, const cel_xlx_formula_group* group, const uint16_t* text) {
  BrmResult rc = NO_ERROR;
  switch (role) {
    case cel_xlx_formula_array_member:
      return NO_ERROR;
    case cel_xlx_formula_member: {
      cel_xlx_attr_text t{"t", "shared", nullptr};
      cel_xlx_attr_int si{"si", static_cast<int32_t>(group->index), 0};
      return cel_xlx_write_tag(s->b, true, "f", "%s%d", &t, &si);
    }
    case cel_xlx_formula_master: {
      cel_xlx_attr_text t{"t", group->array ? "array" : "shared", nullptr};
      cel_xlx_attr_ref ref{"ref", group->first_column, group->first_row, group->last_column, group->last_row};
      cel_xlx_attr_int si{"si", static_cast<int32_t>(group->index), 0};
      // An array master is identified by its range alone; a shared master also needs the index its
      // members repeat.
      rc = group->array ? cel_xlx_write_tag(s->b, false, "f", "%s%r", &t, &ref)
                        : cel_xlx_write_tag(s->b, false, "f", "%s%r%d", &t, &ref, &si);
      break;
    }
    default:
      rc = sb_add(s->b, "<f>");
      break;
  }
  if (rc == NO_ERROR) rc = cel_xlx_add_escaped_utf16(s->b, text);
  return rc == NO_ERROR ? sb_add(s->b, "</f>") : rc;
}

BrmResult WriteCell(Sheet* s, const xls_cell_t* cell) {
  const xls_value_t& value = cell->value;
  // Refused before anything is allocated or written, so this return has nothing to free.
  if (value.kind == XLS_KIND_RANGE) return generalErrNotImplemented;
  const bool formula = value.kind == XLS_KIND_FORMULA;
  CellText text{nullptr, {}, false};
  // Value and formula text are both prepared before the first byte of the cell is written. A
  // failure in either then leaves no half-open element, and the frees at the end cover both.
  BrmResult rc = ValueText(s, cell, formula ? value.formula.cached : value.constant, formula, &text);
  uint16_t* formula_text = nullptr;
  cel_xlx_formula_role role = cel_xlx_formula_whole;
  cel_xlx_formula_group* group = nullptr;
  if (rc == NO_ERROR && formula) rc = FormulaText(s, cell, &role, &group, &formula_text);
  cel_xlx_attr_ref ref{"r", cell->column, cell->row, cell->column, cell->row};
  cel_xlx_attr_int style{"s", cell->xf, 0};
  cel_xlx_attr_text type{"t", text.type, nullptr};
  // A cell with neither formula nor value exists for its style and closes itself. A formula
  // without a cached value still needs an open tag for its f element.
  const bool empty = !formula && !text.has_value;
  if (rc == NO_ERROR) {
    rc = text.type != nullptr ? cel_xlx_write_tag(s->b, empty, "c", "%r%D%s", &ref, &style, &type)
                              : cel_xlx_write_tag(s->b, empty, "c", "%r%D", &ref, &style);
  }
  // The schema wants f before v.
  if (rc == NO_ERROR && formula) rc = WriteFormula(s, role, group, formula_text);
  if (rc == NO_ERROR && text.has_value) {
    rc = sb_add(s->b, "<v>");
    // The buffer may be unallocated when the value is an empty text, as for a formula that returns
    // one; the v element is then written empty.
    if (rc == NO_ERROR) rc = sb_add(s->b, text.value.data != nullptr ? text.value.data : "");
    if (rc == NO_ERROR) rc = sb_add(s->b, "</v>");
  }
  if (rc == NO_ERROR && !empty) rc = sb_add(s->b, "</c>");
  std::free(formula_text);
  sb_free(&text.value);
  return rc;
}

// Writes the row's opening tag, closed at once when empty is true; otherwise the caller adds the
// cells and the end tag. A row without a record carries just its number, counted from 1 in the
// file.
BrmResult WriteRowStart(Sheet* s, uint32_t row, const cel_row_info_t* record, bool empty) {
  cel_xlx_attr_int r{"r", static_cast<int32_t>(row + 1), 0};
  if (record == nullptr) return cel_xlx_write_tag(s->b, empty, "row", "%d", &r);
  const bool custom = (record->flags & 0x02) != 0 || (record->flags & 0x04) != 0;
  // Heights are stored in twentieths of a point and written in points: 300 gives 15. Without flag
  // 0x04 the record has no height to write and 0 is passed.
  cel_xlx_attr_double height{"ht", (record->flags & 0x04) != 0 ? record->height / 20.0 : 0, 0};
  cel_xlx_attr_int custom_height{"customHeight", (record->flags & 0x02) != 0, 0};
  cel_xlx_attr_int hidden{"hidden", (record->flags & 0x01) != 0, 0};
  cel_xlx_attr_int custom_format{"customFormat", (record->flags & 0x08) != 0, 0};
  cel_xlx_attr_int style{"s", static_cast<int32_t>(record->xf), 0};
  (void)custom;
  return cel_xlx_write_tag(s->b, empty, "row", "%d%F%D%D%D%D", &r, &height, &custom_height, &hidden, &custom_format,
                           &style);
}

// Merges two lists, both of which must be sorted by row: the cells and the row records. A row is
// written when either list has it. With records for rows 2 and 5 and cells in rows 2 and 3, row 2
// gets its record and cells, row 3 has cells but no attributes, and row 5 is an empty element.
BrmResult WriteSheetData(Sheet* s) {
  cel_cell_cache_t* cells = &s->sheet->cells;
  xls_array* rows = &s->sheet->rows;
  const uint32_t count = cel_cell_cache_count(cells);
  if (count == 0 && rows->count == 0) return sb_add(s->b, "<sheetData/>");
  // The groups must be complete before the first cell is written, because a master states the
  // range of its whole group.
  BrmResult rc = cel_xlx_collect_formula_groups(s->sheet, &s->groups);
  if (rc == NO_ERROR) rc = sb_add(s->b, "<sheetData>");
  uint32_t next_cell = 0;
  uint32_t next_record = 0;
  while (rc == NO_ERROR && (next_cell < count || next_record < rows->count)) {
    xls_cell_t* cell = next_cell < count ? cel_cell_cache_access(cells, next_cell, &rc) : nullptr;
    if (rc != NO_ERROR) return rc;
    // The row is copied before the cell is released; the cell is fetched again below when it is
    // written. UINT32_MAX stands for "no cells left", so any remaining records come first.
    const uint32_t cell_row = cell != nullptr ? cell->row : UINT32_MAX;
    if (cell != nullptr) cel_cell_cache_release(cell);
    const cel_row_info_t* record = next_record < rows->count ? At<cel_row_info_t>(rows, next_record) : nullptr;
    const uint32_t row = record != nullptr && record->row < cell_row ? record->row : cell_row;
    // A record for a later row is put aside without advancing next_record, and is met again when
    // its row comes up.
    if (record != nullptr && record->row != row) record = nullptr;
    if (record != nullptr) ++next_record;
    rc = WriteRowStart(s, row, record, cell_row != row);
    while (rc == NO_ERROR && cell_row == row && next_cell < count) {
      cell = cel_cell_cache_access(cells, next_cell, &rc);
      // The first cell of the next row ends this one. It is released but not counted, so the outer
      // loop fetches it again. A failed access also ends here, with rc set.
      if (cell == nullptr || cell->row != row) {
        if (cell != nullptr) cel_cell_cache_release(cell);
        break;
      }
      rc = WriteCell(s, cell);
      cel_cell_cache_release(cell);
      ++next_cell;
      // Flushing between cells keeps the buffer from growing with the size of the sheet.
      if (rc == NO_ERROR) rc = cel_xlx_flush_if_full(s->w, s->b);
    }
    if (rc == NO_ERROR && cell_row == row) rc = sb_add(s->b, "</row>");
  }
  return rc == NO_ERROR ? sb_add(s->b, "</sheetData>") : rc;
}

// --- protection, merged cells, drawing ----------------------------------------------------------

// The old element keeps its password and options; only sheet follows the model.
BrmResult WriteProtection(Sheet* s, bool old) {
  const bool protect = s->sheet->protect != 0;
  // Without an old element an unprotected sheet needs none. An old element is kept even when the
  // sheet is now unprotected, with sheet="0".
  if (!old) return protect ? sb_add(s->b, "<sheetProtection sheet=\"1\"/>") : NO_ERROR;
  cel_xlx_replacement replacements[] = {{"sheet", protect ? "1" : "0"}, {nullptr, nullptr}};
  return cel_xlx_copy_element(s->tokenizer, &s->item, s->w, s->b, replacements);
}

BrmResult WriteMergeCells(Sheet* s) {
  xls_array* merged = &s->sheet->merged;
  // A mergeCells element must hold at least one range, so a sheet without merged cells has none,
  // even if the old part did.
  if (merged->count == 0) return NO_ERROR;
  cel_xlx_attr_int count{"count", static_cast<int32_t>(merged->count), 0};
  BrmResult rc = cel_xlx_write_tag(s->b, false, "mergeCells", "%d", &count);
  for (uint32_t k = 0; rc == NO_ERROR && k < merged->count; ++k) {
    const cell_rect_t* r = At<cell_rect_t>(merged, k);
    // The corners may be stored in any order; the range is written from the smaller to the larger
    // column and row.
    const uint32_t c1 = static_cast<uint32_t>(r->first_column < r->last_column ? r->first_column : r->last_column);
    const uint32_t c2 = static_cast<uint32_t>(r->first_column < r->last_column ? r->last_column : r->first_column);
    const uint32_t r1 = static_cast<uint32_t>(r->first_row < r->last_row ? r->first_row : r->last_row);
    const uint32_t r2 = static_cast<uint32_t>(r->first_row < r->last_row ? r->last_row : r->first_row);
    cel_xlx_attr_ref ref{"ref", c1, r1, c2, r2};
    rc = cel_xlx_write_tag(s->b, true, "mergeCell", "%r", &ref);
  }
  return rc == NO_ERROR ? sb_add(s->b, "</mergeCells>") : rc;
}

// The comments' drawing a save adds to a sheet that had none.
BrmResult WriteLegacyDrawing(Sheet* s) {
  const uint32_t id = static_cast<cel_sheet_ident_t*>(s->sheet->ident)->id;
  for (uint32_t k = 0; k < s->w->plan.count; ++k) {
    const cel_xlx_plan_entry_t* entry = cel_xlx_plan_at(s->w, k);
    if (entry->kind != XLX_PART_VML_DRAWING || entry->owner_sheet != id || entry->action != cel_xlx_action_new ||
        entry->relationship_id == nullptr) {
      continue;
    }
    cel_xlx_attr_text rel{"r:id", entry->relationship_id, nullptr};
    return cel_xlx_write_tag(s->b, true, "legacyDrawing", "%s", &rel);
  }
  return NO_ERROR;
}

// Whether the plan drops the sheet's table of the relationship id (any table of the sheet for a null
// id) because the edits deleted its every row or column.
bool DroppedTable(const Sheet* s, const char* id) {
  const uint32_t sheet = static_cast<cel_sheet_ident_t*>(s->sheet->ident)->id;
  for (uint32_t k = 0; k < s->w->plan.count; ++k) {
    const cel_xlx_plan_entry_t* entry = cel_xlx_plan_at(s->w, k);
    if (entry->write != cel_xlx_write_table_part || entry->owner_sheet != sheet ||
        entry->action != cel_xlx_action_omit || entry->relationship_id == nullptr) {
      continue;
    }
    if (id == nullptr || std::strcmp(entry->relationship_id, id) == 0) return true;
  }
  return false;
}

// The sheet's table list without the tables the plan drops; its start tag (less the count, which
// is optional and would no longer hold) waits for a kept table, and a list left empty goes whole.
BrmResult WriteTableParts(Sheet* s) {
  // With no table dropped the list is copied unchanged, count included.
  if (s->item.type != xmlItemStartTag || !DroppedTable(s, nullptr)) {
    return cel_xlx_copy_element(s->tokenizer, &s->item, s->w, s->b, nullptr);
  }
  // The attribute's name is resolved from the outside in: the root's name is the default, the list
  // may override it, and each entry may override that for itself.
  char list_id[sizeof s->relationship_id];
  std::memcpy(list_id, s->relationship_id, sizeof list_id);
  ReadRelationshipIdName(s->item, list_id, sizeof list_id);
  // Holds the start tag until a table is known to stay. With rId1 dropped and rId2 kept, rId1 is
  // skipped, rId2 is added behind the waiting tag, and both then go to the output. With both
  // dropped, the buffer is freed unwritten.
  string_builder_t waiting{};
  cel_xlx_replacement count[] = {{"count", nullptr}, {nullptr, nullptr}};
  BrmResult rc = cel_xlx_write_item(&s->item, &waiting, count);
  const int32_t depth = s->item.depth;
  bool open = false;
  while (rc == NO_ERROR) {
    rc = Next(s);
    if (rc != NO_ERROR) break;
    if (s->item.type == xmlItemEndTag && s->item.depth <= depth) {
      // The end tag is written just when the start tag was, so the output stays balanced.
      if (open) rc = cel_xlx_write_item(&s->item, s->b, nullptr);
      break;
    }
    const bool table = IsOld(s, "tablePart");
    // The list or the entry itself may bind the relationships namespace anew.
    char attribute[sizeof s->relationship_id];
    std::memcpy(attribute, list_id, sizeof attribute);
    if (table) ReadRelationshipIdName(s->item, attribute, sizeof attribute);
    const char* id = table ? cel_xlx_attribute(&s->item, attribute) : nullptr;
    if (id != nullptr && DroppedTable(s, id)) {
      rc = SkipOld(s);
      continue;
    }
    // Items before the first kept table, such as whitespace, join the waiting tag and share its
    // fate.
    rc = cel_xlx_copy_element(s->tokenizer, &s->item, nullptr, open ? s->b : &waiting, nullptr);
    if (rc == NO_ERROR && table && !open) {
      rc = sb_add(s->b, waiting.data, waiting.length);
      open = true;
    }
  }
  sb_free(&waiting);
  return rc;
}

// Old says that the tokenizer stands on the old element. Views, protection and the legacy drawing
// then read that element to its end; the other cases leave it unread, and the caller has to skip
// it.
BrmResult WriteRegenerated(Sheet* s, uint32_t element, bool old) {
  switch (element) {
    case kDimension:
      return WriteDimension(s);
    case kSheetViews:
      return old ? WriteViews(s) : WriteViewsFromModel(s);
    case kCols:
      return WriteCols(s);
    case kSheetData:
      return WriteSheetData(s);
    case kSheetProtection:
      return WriteProtection(s, old);
    case kMergeCells:
      return WriteMergeCells(s);
    case kLegacyDrawing:
      return old ? cel_xlx_copy_element(s->tokenizer, &s->item, s->w, s->b, nullptr) : WriteLegacyDrawing(s);
    default:
      return NO_ERROR;
  }
}

bool Regenerated(uint32_t position) {
  for (uint32_t e : kRegenerated) {
    if (e == position) return true;
  }
  return false;
}

// Regenerated elements in [*next, until) that the old part did not have.
BrmResult WriteMissing(Sheet* s, uint32_t* next, uint32_t until) {
  BrmResult rc = NO_ERROR;
  for (; rc == NO_ERROR && *next < until; ++*next) {
    if (Regenerated(*next)) rc = WriteRegenerated(s, *next, false);
  }
  return rc;
}

// Builds the part without an old one: each regenerated element counts as missing and is written in
// schema order. The root binds the prefix r, which WriteLegacyDrawing uses for its id.
BrmResult WriteFromModel(Sheet* s) {
  BrmResult rc = sb_add(s->b, kXlxDeclaration);
  if (rc == NO_ERROR) {
    rc = sb_add(s->b,
                "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">");
  }
  uint32_t next = 0;
  if (rc == NO_ERROR) rc = WriteMissing(s, &next, kXlxWorksheetOrderSize);
  return rc == NO_ERROR ? sb_add(s->b, "</worksheet>") : rc;
}

// Walks the root's children and keeps next at the first position not yet dealt with. For an old
// part with sheetViews and sheetData, the dimension is added before the views, the columns between
// the two, and protection, merged cells and drawing before the end tag, as far as the model has
// them.
BrmResult WriteChildren(Sheet* s) {
  const int32_t depth = s->item.depth;
  uint32_t next = 0;
  for (;;) {
    BrmResult rc = Next(s);
    if (rc != NO_ERROR) return rc;
    if (s->item.type == xmlItemEndTag && s->item.depth <= depth) {
      rc = WriteMissing(s, &next, kXlxWorksheetOrderSize);
      return rc == NO_ERROR ? cel_xlx_write_item(&s->item, s->b, nullptr) : rc;
    }
    if (!IsTag(s->item)) {
      rc = cel_xlx_copy_element(s->tokenizer, &s->item, s->w, s->b, nullptr);
    } else {
      const uint32_t at = cel_xlx_worksheet_position(cel_xlx_main_name(s->item, s->prefix));
      // An element without a known position, such as one of another vocabulary, is copied where it
      // stands and does not move next. One that comes earlier than next triggers no insertion
      // either.
      if (at < kXlxWorksheetOrderSize && at >= next) rc = WriteMissing(s, &next, at);
      // These elements are written wholly from the model, so the old one is skipped afterwards.
      // The three excluded here consume the old element themselves; skipping after them would lose
      // the content that follows.
      if (rc == NO_ERROR && at < kXlxWorksheetOrderSize && Regenerated(at) && at != kSheetProtection &&
          at != kSheetViews && at != kLegacyDrawing) {
        rc = WriteRegenerated(s, at, true);
        if (rc == NO_ERROR) rc = SkipOld(s);
      } else if (rc == NO_ERROR && at < kXlxWorksheetOrderSize && Regenerated(at)) {
        rc = WriteRegenerated(s, at, true);
      } else if (rc == NO_ERROR && s->sheet->moves.count != 0 && IsOld(s, "tableParts")) {
        rc = WriteTableParts(s);
      } else if (rc == NO_ERROR && s->carried_move && cel_xlx_holds_moved_ranges(cel_xlx_main_name(s->item, s->prefix))) {
        rc = cel_xlx_copy_moved_element(s->tokenizer, &s->item, cel_xlx_main_name(s->item, s->prefix), s->prefix,
                                        &s->sheet->moves, cel_sheet_handle_of(s->sheet), s->w, s->b);
      } else if (rc == NO_ERROR) {
        rc = cel_xlx_copy_element(s->tokenizer, &s->item, s->w, s->b, nullptr);
      }
      // Taking the larger value keeps next from going back after an element out of order, which
      // would write regenerated elements a second time.
      if (at < kXlxWorksheetOrderSize && at + 1 > next) next = at + 1;
    }
    if (rc == NO_ERROR) rc = cel_xlx_flush_if_full(s->w, s->b);
    if (rc != NO_ERROR) return rc;
  }
}

}  // namespace

// Changes nothing but the tab selection of the first view. The start tag is replaced and the bytes
// before and after it are copied as they are, so cells and formulas are not written anew. Without
// an old part it falls back to writing the whole part.
BrmResult cel_xlx_write_worksheet_tab(cel_xlx_writer_t* w, cel_zfile_ident_t* old, const char* part, xls_file* wb) {
  if (w == nullptr || part == nullptr || wb == nullptr) return generalErrNULLPointer;
  cel_sheet_cache_t* sheet = cel_xlx_sheet_by_id(wb, w->current_sheet);
  if (sheet == nullptr) return generalErrUnknownError;
  if (old == nullptr || !cel_xlx_has_part(old, part)) return cel_xlx_write_worksheet_part(w, old, part, wb);
  cel_xlx_part_context context{};
  BrmResult rc = cel_xlx_reset_on_part(old, &context, part);
  DXMLTokenizerItem view{};
  // The query comes before any output, so the fallback below can still write the whole part
  // without leaving a partial copy in front of it.
  if (rc == NO_ERROR) rc = cel_xlx_query_element(old->tokenizer, &view, nullptr, "/worksheet/sheetViews/sheetView");
  // A part without a view gets one from the model: the whole part is written.
  if (rc == generalErrItemNotFound) return cel_xlx_write_worksheet_part(w, old, part, wb);
  if (rc != NO_ERROR) return rc;
  string_builder_t tag{};
  cel_xlx_replacement replacements[] = {{"tabSelected", cel_xlx_tab_selected(sheet) ? "1" : nullptr},
                                        {nullptr, nullptr}};
  // The tag is built and its offsets are taken before the part is read again for copying.
  rc = cel_xlx_write_item(&view, &tag, replacements);
  const uint32_t start = view.startOffset;
  const uint32_t end = view.endOffset;
  // The two copies leave out exactly the bytes from start to end, where the old tag stood;
  // UINT32_MAX asks for everything up to the end of the part.
  if (rc == NO_ERROR) rc = cel_xlx_copy_part_bytes(w, old, part, 0, start);
  if (rc == NO_ERROR) rc = sb_add(&w->builder, tag.data, tag.length);
  if (rc == NO_ERROR) rc = cel_xlx_copy_part_bytes(w, old, part, end, UINT32_MAX);
  sb_free(&tag);
  return rc;
}

// Writes the part for the writer's current sheet. With an old part, the items before the root are
// copied, the root's children go through WriteChildren, and whatever follows the root is copied to
// the end.
BrmResult cel_xlx_write_worksheet_part(cel_xlx_writer_t* w, cel_zfile_ident_t* old, const char* part, xls_file* wb) {
  if (w == nullptr || part == nullptr || wb == nullptr) return generalErrNULLPointer;
  cel_sheet_cache_t* sheet = cel_xlx_sheet_by_id(wb, w->current_sheet);
  if (sheet == nullptr) return generalErrUnknownError;
  // The output goes straight to the writer's own builder, which is what the flushes empty. The
  // prefix is still unset here and must be filled in from the root before IsOld can recognise any
  // element.
  Sheet s{w, wb, sheet, nullptr, DXMLTokenizerItem{}, &w->builder, {}, {}, cel_xlx_carried_formulas_move(sheet), {}};
  if (old == nullptr || !cel_xlx_has_part(old, part)) return WriteFromModel(&s);
  s.tokenizer = old->tokenizer;
  cel_xlx_part_context context{};
  BrmResult rc = cel_xlx_reset_on_part(old, &context, part);
  for (;;) {
    // Reaching the end of input in this loop means the part has no worksheet root, and that is
    // returned as an error.
    if (rc == NO_ERROR) rc = Next(&s);
    if (rc != NO_ERROR) return rc;
    if (IsTag(s.item) && xml_is_local(s.item, "worksheet")) break;
    rc = cel_xlx_copy_element(s.tokenizer, &s.item, w, s.b, nullptr);
  }
  // The usual name is set first because ReadRelationshipIdName leaves it untouched when the root
  // binds no prefix to the namespace.
  std::snprintf(s.relationship_id, sizeof s.relationship_id, "r:id");
  ReadRelationshipIdName(s.item, s.relationship_id, sizeof s.relationship_id);
  rc = cel_xlx_write_main_root(&s.item, true, &s.prefix, s.b);
  if (rc == NO_ERROR && s.item.type == xmlItemStartTag) rc = WriteChildren(&s);
  while (rc == NO_ERROR) {
    rc = Next(&s);
    // After the root has closed, the end of input is the successful end of the part.
    if (rc == generalErrItemNotFound) return NO_ERROR;
    if (rc == NO_ERROR) rc = cel_xlx_copy_element(s.tokenizer, &s.item, w, s.b, nullptr);
  }
  return rc;
}
