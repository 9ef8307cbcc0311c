/*
 * Reads one worksheet part into the caller's sheet data in a forward walk, then the sheet's
 * comments if it names any. A dispatcher takes the root's children and fills view, column, row,
 * merge and protection records, going down through rows to cells. A cell is first collected as
 * formula and value text, then turned into a constant, a pool string or a formula, and then placed
 * in the cell store. Shared and array formulas go into lists that later cells refer to, so masters
 * must precede members. The running row, column and last position follow document order.
 */
#include "cellarium-engine/xlsx/XlxSheetReader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cellarium-engine/calc/CellValue.h"
#include "cellarium-engine/calc/FormulaParser.h"
#include "cellarium-engine/model/XlsModel.h"
#include "cellarium-engine/util/CNumericLocale.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/util/Utf8.h"
#include "cellarium-engine/xlsx/XlxCommentsReader.h"
#include "cellarium-engine/xlsx/XlxDrawings.h"
#include "cellarium-engine/xlsx/XlxFormulaText.h"
#include "cellarium-engine/xlsx/XlxKeptNames.h"
#include "cellarium-engine/xlsx/XlxWalk.h"
#include "cellarium-engine/xlsx/XlxWorkbookReader.h"
#include "cellarium-engine/xlsx/XlxXml.h"

namespace {

// Both limits are zero-based: 256 columns by 65536 rows. Cell positions are narrowed to an 8-bit
// column and a 16-bit row further down, so raising a limit means widening those casts too.
constexpr uint32_t kLastColumn = 255;
constexpr uint32_t kLastRow = 65535;
// In 1/256 characters, so 8 characters are 2048. The row height next to it is in twips: 255 is
// 12.75 points.
constexpr uint32_t kDefaultColumnWidth = 8 * 256;
constexpr uint32_t kDefaultRowHeight = 255;
constexpr uint32_t kMaxRowHeight = 8190;  // 409.5 points
constexpr double kMaxColumnWidth = 255;
constexpr uint16_t kWindowSelected = 0x0200;
constexpr uint16_t kWindowFrozen = 0x0008;

// A height in points as twips, truncated: every height given to a twentieth of a point is kept exactly.
uint32_t Twips(double points) { return static_cast<uint32_t>(points * 20); }

// What the "t" attribute of a cell says its value is. kNoValue has no such text: it is set for a
// cell element without content.
enum CellType { kBoolean = 0, kNumber = 1, kError = 2, kFormulaString = 3, kShared = 4, kInline = 5, kNoValue = 6 };

// The view fields of the sheet record, which follow the pane in this order.
struct ViewFields {
  // These point into the sheet record and own nothing, so what the view elements say is written
  // straight into the sheet.
  biff_pane* pane;
  biff_window2* window;
  cel_selection_t* selection;
  uint8_t* protect;
  uint32_t* protection_options;
};

// What the children of one cell say, gathered before any value is built: the formula, its cached
// result and their attributes have to be known together to choose the kind of value.
struct CellParts {
  int type = kNumber;
  bool has_formula = false;
  bool shared = false;
  bool array = false;
  // Set when the formula element has a readable "ref", for shared and array formulas alike; only
  // then does the range mean anything. The shared index likewise counts only while the shared flag
  // is set.
  bool master = false;
  uint32_t shared_index = 0;
  cell_rect_t range{};
  bool has_value = false;
  // The reader's own builders, emptied for each cell: their memory serves every cell of the sheet.
  string_builder_t& formula;
  string_builder_t& value;

  CellParts(string_builder_t* formula_text, string_builder_t* value_text)
      : formula(Emptied(formula_text)), value(Emptied(value_text)) {}
  // Drops the text but keeps the buffer. As all parts use the same two builders, only one
  // CellParts may be in use at a time: a second one would empty the texts of the first.
  static string_builder_t& Emptied(string_builder_t* b) {
    b->length = 0;
    if (b->data != nullptr) b->data[0] = 0;
    return *b;
  }
  // A builder that never received text may have no buffer, so callers get "" and need no null
  // test.
  const char* Formula() const { return formula.data == nullptr ? "" : formula.data; }
  const char* Value() const { return value.data == nullptr ? "" : value.data; }
};

// Reads one sheet, once: the running positions and the open array formulas are never reset. It is
// not copyable, because the parser's workbook record holds its address and the destructor releases
// its builders.
class SheetReader {
 public:
  SheetReader(cel_sheet_ident_t* ident, cel_sheet_data_t* data)
      : ident_(ident), data_(data), package_(ident->package), wb_(data->workbook), sheet_(data->sheet),
        blocks_(FormulaBlocks(data->sheet)) {
    w_ = cel_xlx_walker{package_->tokenizer, DXMLTokenizerItem{}, nullptr};
    // The formula parser reaches the workbook through these callbacks and gets this reader back as
    // their context.
    book_ = xls_parser_workbook{this, SheetIndex, SheetAt, AddSheetRef, FindName};
    view_ = ViewFields{&sheet_->pane, &sheet_->window, &sheet_->selection, &sheet_->protect,
                       &sheet_->protection_options};
  }
  // Releases only the working builders; the records and cells read so far stay with the sheet
  // data.
  ~SheetReader() {
    expr_d_destroy(&scratch_);
    sb_free(&formula_text_);
    sb_free(&value_text_);
  }
  SheetReader(const SheetReader&) = delete;
  SheetReader& operator=(const SheetReader&) = delete;

  BrmResult Run() {
    // A sheet without a part is no error: it stays empty with the defaults it was given.
    if (ident_->part_path == nullptr) return NO_ERROR;
    cel_xlx_part_context context{};
    BrmResult rc = cel_xlx_reset_on_part(package_, &context, str8_text(ident_->part_path));
    if (rc != NO_ERROR) return rc;
    rc = cel_xlx_find_root(&w_, "worksheet");
    if (rc == NO_ERROR && !cel_xlx_read_main_prefix(w_.item, &prefix_)) rc = generalErrItemNotFound;
    // A part with another root, or without one this reader knows, also leaves an empty sheet, and
    // its comments are not read either.
    if (rc == generalErrItemNotFound) return NO_ERROR;
    if (rc != NO_ERROR) return rc;
    rc = cel_xlx_for_each_child(&w_, [this](cel_xlx_walker* w, bool* consumed) { return Element(w, consumed); });
    // Comments wait until the walk is over, since they are read through the same package as the
    // part being walked.
    if (rc != NO_ERROR || ident_->comments_path == nullptr) return rc;
    return cel_xlx_read_comments(package_, str8_text(ident_->comments_path), data_->comments, &sheet_->far_comments);
  }

 private:
  // --- parser access to the workbook --------------------------------------------------------------

  static int32_t SheetIndex(void* context, const uint16_t* name, uint32_t length) {
    auto* self = static_cast<SheetReader*>(context);
    cel_wb_cache_t* model = cel_cache_get(self->wb_);
    for (uint32_t k = 0; model != nullptr && k < model->sheets.count; ++k) {
      auto* sheet = *static_cast<cel_sheet_cache_t**>(xls_array_slot(&model->sheets, k));
      // The lengths are compared first: over the 6 units of "Sheet1" alone, a sheet called
      // "Sheet10" would match as well.
      if (ucs2_len(sheet->name) == length && ucs2_ncmpi(sheet->name, name, length) == 0) {
        return static_cast<int32_t>(k);
      }
    }
    return -1;
  }

  static xls_sheet_t* SheetAt(void* context, int32_t index) {
    auto* self = static_cast<SheetReader*>(context);
    // SheetIndex answers -1 for an unknown name, which becomes a null sheet here.
    return index < 0 ? nullptr : reinterpret_cast<xls_sheet_t*>(cel_wb_sheet(self->wb_, static_cast<uint32_t>(index)));
  }

  // The parser reports references between sheets here; reading accepts them all and records
  // nothing.
  static BrmResult AddSheetRef(void*, xls_sheet_t*, xls_sheet_t*) { return NO_ERROR; }

  // Names kept as their package text are found too: a formula using one is read, not kept aside.
  static expr_node_blocks_t* FormulaBlocks(cel_sheet_cache_t* sheet) {
    cel_wb_cache_t* model = cel_sheet_model(sheet);
    return model != nullptr ? &model->formula_blocks : nullptr;
  }

  static xls_expr_named_t* FindName(void* context, xls_sheet_t* sheet, const uint16_t* text, uint16_t* index) {
    return cel_get_named_expr_by_name(static_cast<SheetReader*>(context)->wb_, sheet, text, true, index);
  }

  // --- the worksheet's elements ------------------------------------------------------------------

  BrmResult Element(cel_xlx_walker* w, bool* consumed) {
    const DXMLTokenizerItem& item = w->item;
    // Counted before the element is recognised, so an id on an element that is otherwise passed
    // over still raises the counter.
    CountRelationship(item);
    if (cel_xlx_is_main(item, prefix_, "drawing") || cel_xlx_is_main(item, prefix_, "legacyDrawing")) {
      // A drawing element without a relationship id names no part and is passed over.
      const char* id = cel_xlx_relationship_id(&item);
      return id != nullptr ? cel_xlx_add_drawing_rel(ident_, cel_xlx_is_main(item, prefix_, "legacyDrawing"), id) : NO_ERROR;
    }
    if (cel_xlx_is_main(item, prefix_, "hyperlinks")) {
      *consumed = true;
      return cel_xlx_for_each_child(w, [this](cel_xlx_walker* h, bool*) {
        CountRelationship(h->item);
        // A link's location is a reference kept as text, so the sheet is flagged as one that
        // carries formulas outside its cells.
        if (cel_xlx_attribute(&h->item, "location") != nullptr) ident_->carries_formulas = true;
        return NO_ERROR;
      });
    }
    if (cel_xlx_is_main(item, prefix_, "conditionalFormatting") || cel_xlx_is_main(item, prefix_, "dataValidations") ||
        cel_xlx_is_main(item, prefix_, "extLst")) {
      // Only the flag is set; the contents of these elements are not read here.
      ident_->carries_formulas = true;
    }
    if (cel_xlx_is_main(item, prefix_, "tableParts")) ident_->holds_tables = true;
    if (cel_xlx_is_main(item, prefix_, "sheetFormatPr")) {
      SheetFormat(item);
    } else if (cel_xlx_is_main(item, prefix_, "dimension")) {
      Dimension(item);
    } else if (cel_xlx_is_main(item, prefix_, "sheetViews")) {
      *consumed = true;
      return SheetViews(w);
    } else if (cel_xlx_is_main(item, prefix_, "sheetProtection")) {
      Protection(item);
    } else if (cel_xlx_is_main(item, prefix_, "cols")) {
      *consumed = true;
      return cel_xlx_for_each_child(w, [this](cel_xlx_walker* c, bool*) { return Column(c->item); });
    } else if (cel_xlx_is_main(item, prefix_, "sheetData")) {
      *consumed = true;
      return cel_xlx_for_each_child(w, [this](cel_xlx_walker* r, bool* in) { return Row(r, in); });
    } else if (cel_xlx_is_main(item, prefix_, "mergeCells")) {
      *consumed = true;
      return cel_xlx_for_each_child(w, [this](cel_xlx_walker* m, bool*) { return MergeCell(m->item); });
    }
    return NO_ERROR;
  }

  // Relationships a save adds to the sheet are numbered after the largest "rIdN" it uses.
  void CountRelationship(const DXMLTokenizerItem& item) {
    const char* id = cel_xlx_relationship_id(&item);
    if (id == nullptr || std::strncmp(id, "rId", 3) != 0) return;
    char* end = nullptr;
    const unsigned long v = std::strtoul(id + 3, &end, 10);
    // "rId12" counts as 12, while "rId" and "rId12a" are passed over. UINT32_MAX is left out so
    // that the number after the largest still fits.
    if (end == id + 3 || *end != 0 || v >= UINT32_MAX) return;
    if (v > ident_->relationship_counter) ident_->relationship_counter = static_cast<uint32_t>(v);
  }

  // A missing or out-of-range attribute leaves the default that was set before the part was
  // opened.
  void SheetFormat(const DXMLTokenizerItem& item) {
    double value = 0;
    if (cel_xlx_get_double_attribute(&item, "defaultColWidth", &value) == NO_ERROR && value >= 0 &&
        value <= kMaxColumnWidth) {
      // Kept in 1/256 characters: a default such as 10.96 characters is not cut to 10.
      *data_->default_column_width = static_cast<uint32_t>(std::lround(value * 256));
    }
    if (cel_xlx_get_double_attribute(&item, "defaultRowHeight", &value) == NO_ERROR && value >= 0 &&
        value * 20 <= kMaxRowHeight) {
      // Kept in twips: a default of 12.75 points is 255 twips, not the 240 of its whole points.
      *data_->default_row_height = Twips(value);
    }
  }

  // The used area is widened by every cell read; a writer's claim beyond the limits is cut to them.
  void Dimension(const DXMLTokenizerItem& item) {
    // A missing or unreadable reference leaves the used area as it was.
    const char* ref = cel_xlx_attribute(&item, "ref");
    cell_rect_t rect{};
    if (ref == nullptr || cel_xlx_parse_range_ref(ref, &rect) == 0) return;
    uint32_t* area = data_->used_area;
    // The corners may come in either order, and the area is stored as first column, first row,
    // last column, last row. "A1:XFD1048576" becomes 0, 0, 255, 65535.
    area[0] = Clip(std::min(rect.first_column, rect.last_column), kLastColumn);
    area[1] = Clip(std::min(rect.first_row, rect.last_row), kLastRow);
    area[2] = Clip(std::max(rect.first_column, rect.last_column), kLastColumn);
    area[3] = Clip(std::max(rect.first_row, rect.last_row), kLastRow);
  }

  // Moves a value to the nearest limit, where Zeroed sends one out of range back to 0: an area may
  // be cut, but a position past the limit has no near equivalent.
  static uint32_t Clip(int32_t value, uint32_t last) {
    return value < 0 ? 0 : static_cast<uint32_t>(value) > last ? last : static_cast<uint32_t>(value);
  }

  BrmResult SheetViews(cel_xlx_walker* w) {
    bool first = true;
    return cel_xlx_for_each_child(w, [this, &first](cel_xlx_walker* v, bool* consumed) -> BrmResult {
      // Only the first sheetView is read; further ones are skipped with their children.
      if (!first || !cel_xlx_is_main(v->item, prefix_, "sheetView")) return NO_ERROR;
      first = false;
      SheetView(v->item);
      *consumed = true;
      return cel_xlx_for_each_child(v, [this](cel_xlx_walker* c, bool*) -> BrmResult {
        if (cel_xlx_is_main(c->item, prefix_, "selection")) Selection(c->item);
        if (cel_xlx_is_main(c->item, prefix_, "pane")) Pane(c->item);
        return NO_ERROR;
      });
    });
  }

  void SheetView(const DXMLTokenizerItem& item) {
    // Bits are only added to the options set before reading, so an absent attribute changes
    // nothing.
    if (cel_xlx_get_bool_attribute(&item, "tabSelected", false)) view_.window->options |= kWindowSelected;
    const char* top_left = cel_xlx_attribute(&item, "topLeftCell");
    cell_rect_t rect{};
    if (top_left != nullptr && cel_xlx_parse_range_ref(top_left, &rect) != 0) {
      // A negative number turns into a huge unsigned one, so the one comparison sends both kinds
      // of bad position to 0.
      view_.window->left_column = static_cast<uint16_t>(static_cast<uint32_t>(rect.first_column) > kLastColumn ? 0 : rect.first_column);
      view_.window->top_row = static_cast<uint16_t>(static_cast<uint32_t>(rect.first_row) > kLastRow ? 0 : rect.first_row);
    }
    uint32_t grid = 0;
    if (cel_xlx_get_uint_attribute(&item, "gridColor", &grid) == NO_ERROR && grid <= 0xFFFF) {
      view_.window->grid_colour = static_cast<uint16_t>(grid);
    }
  }

  void Selection(const DXMLTokenizerItem& item) {
    cell_rect_t active{};
    cell_rect_t range{};
    const char* active_text = cel_xlx_attribute(&item, "activeCell");
    const char* sqref = cel_xlx_attribute(&item, "sqref");
    const bool has_active = active_text != nullptr && cel_xlx_parse_range_ref(active_text, &active) != 0;
    const bool has_range = sqref != nullptr && cel_xlx_parse_range_ref(sqref, &range) != 0;
    if (!has_active && !has_range) return;
    // An active cell alone selects itself, and a range alone stands in for the active cell. With
    // neither readable, the selection is left as it was.
    if (!has_range) range = active;
    if (!has_active) active = range;
    cel_selection_t* s = view_.selection;
    // When the active cell is the range's last corner, the corners are swapped so that the first
    // one is the active cell. Active C5 in A1:C5 is stored as first row 4, column 2 and last row
    // 0, column 0.
    const bool at_last = active.first_row == range.last_row && active.first_column == range.last_column;
    s->active_row = Zeroed(active.first_row, kLastRow);
    s->active_column = Zeroed(active.first_column, kLastColumn);
    s->first_row = Zeroed(at_last ? range.last_row : range.first_row, kLastRow);
    s->first_column = Zeroed(at_last ? range.last_column : range.first_column, kLastColumn);
    s->last_row = Zeroed(at_last ? range.first_row : range.last_row, kLastRow);
    s->last_column = Zeroed(at_last ? range.first_column : range.last_column, kLastColumn);
  }

  static uint32_t Zeroed(int32_t value, uint32_t last) {
    return value < 0 || static_cast<uint32_t>(value) > last ? 0 : static_cast<uint32_t>(value);
  }

  void Pane(const DXMLTokenizerItem& item) {
    const char* state = cel_xlx_attribute(&item, "state");
    // Only frozen panes are taken. Below, the split values are read as counts of columns and rows,
    // which holds for a frozen pane but not for a plain split.
    if (state == nullptr || (std::strcmp(state, "frozen") != 0 && std::strcmp(state, "frozenSplit") != 0)) return;
    view_.window->options |= kWindowFrozen;
    uint32_t split = 0;
    if (cel_xlx_get_uint_attribute(&item, "xSplit", &split) == NO_ERROR && split <= kLastColumn) {
      view_.pane->x = static_cast<uint16_t>(split);
    }
    if (cel_xlx_get_uint_attribute(&item, "ySplit", &split) == NO_ERROR && split <= kLastRow) {
      view_.pane->y = static_cast<uint16_t>(split);
    }
    const char* top_left = cel_xlx_attribute(&item, "topLeftCell");
    cell_rect_t rect{};
    if (top_left != nullptr && cel_xlx_parse_range_ref(top_left, &rect) != 0) {
      view_.pane->left_column = static_cast<uint16_t>(Zeroed(rect.first_column, kLastColumn));
      view_.pane->top_row = static_cast<uint16_t>(Zeroed(rect.first_row, kLastRow));
    }
    const char* active = cel_xlx_attribute(&item, "activePane");
    static const char* const kPanes[] = {"topLeft", "topRight", "bottomLeft"};
    // The table index is the stored number: "topRight" gives 1. The value 3 stands for a name not
    // in the table, "bottomRight" among them, and for a missing attribute.
    view_.pane->active_pane = 3;
    for (uint16_t k = 0; active != nullptr && k < 3; ++k) {
      if (std::strcmp(active, kPanes[k]) == 0) view_.pane->active_pane = k;
    }
  }

  void Protection(const DXMLTokenizerItem& item) {
    static const struct {
      const char* name;
      uint32_t bit;
    } kCleared[] = {{"objects", 0x0001},       {"scenarios", 0x0002},      {"formatCells", 0x0004},
                    {"formatColumns", 0x0008}, {"formatRows", 0x0010},     {"insertColumns", 0x0020},
                    {"insertRows", 0x0040},    {"insertHyperlinks", 0x0080}, {"deleteColumns", 0x0100},
                    {"deleteRows", 0x0200},    {"sort", 0x0800},           {"autoFilter", 0x1000},
                    {"pivotTables", 0x2000}};
    // All bits of the table set together. These attributes count as true when absent, so each one
    // written as false clears its bit: sort="0" turns 0x3BFF into 0x33FF.
    uint32_t options = 0x3BFF;
    *view_.protect = cel_xlx_get_bool_attribute(&item, "sheet", false) ? 1 : 0;
    for (const auto& c : kCleared) {
      if (!cel_xlx_get_bool_attribute(&item, c.name, true)) options &= ~c.bit;
    }
    // The two selection attributes count as false when absent, so their bits start clear and are
    // added.
    if (cel_xlx_get_bool_attribute(&item, "selectLockedCells", false)) options |= 0x0400;
    if (cel_xlx_get_bool_attribute(&item, "selectUnlockedCells", false)) options |= 0x4000;
    *view_.protection_options = options;
  }

  BrmResult Column(const DXMLTokenizerItem& item) {
    if (!cel_xlx_is_main(item, prefix_, "col")) return NO_ERROR;
    uint32_t min = 0;
    uint32_t max = 0;
    // Columns are numbered from 1 here. A range that starts beyond the last column is dropped,
    // while one that only ends beyond it is cut below.
    if (cel_xlx_get_uint_attribute(&item, "min", &min) != NO_ERROR || cel_xlx_get_uint_attribute(&item, "max", &max) != NO_ERROR ||
        min == 0 || max < min || min > kLastColumn + 1) {
      return NO_ERROR;  // a column record that names no column of this format
    }
    cel_col_info_t column{};
    // Made zero-based: min 3 with max 16384 becomes columns 2 to 255.
    column.first = min - 1;
    column.last = std::min(max - 1, kLastColumn);
    double width = 0;
    // A missing or out-of-range width leaves 0 in the record; the record itself is still added.
    if (cel_xlx_get_double_attribute(&item, "width", &width) == NO_ERROR && width >= 0 && width <= kMaxColumnWidth) {
      column.width = width;
    }
    uint32_t style = 0;
    if (cel_xlx_get_uint_attribute(&item, "style", &style) == NO_ERROR) column.xf = style;
    column.custom_width = cel_xlx_get_bool_attribute(&item, "customWidth", false) ? 1 : 0;
    column.hidden = cel_xlx_get_bool_attribute(&item, "hidden", false) ? 1 : 0;
    return xls_array_insert(data_->columns, data_->columns->count, &column);
  }

  BrmResult MergeCell(const DXMLTokenizerItem& item) {
    if (!cel_xlx_is_main(item, prefix_, "mergeCell")) return NO_ERROR;
    const char* ref = cel_xlx_attribute(&item, "ref");
    cell_rect_t rect{};
    if (ref == nullptr || cel_xlx_parse_range_ref(ref, &rect) == 0) return NO_ERROR;
    // A merge reaching past the limits fails the read and is not cut as the dimension is. The
    // unsigned cast catches negative corners in the same test.
    if (static_cast<uint32_t>(std::max(rect.first_column, rect.last_column)) > kLastColumn ||
        static_cast<uint32_t>(std::max(rect.first_row, rect.last_row)) > kLastRow) {
      return sdmErrXLXCellPosExceeded;
    }
    return cel_cell_cache_array_insert(data_->cells, data_->merged, data_->merged->count, &rect);
  }

  // --- rows and cells ----------------------------------------------------------------------------

  BrmResult Row(cel_xlx_walker* w, bool* consumed) {
    const DXMLTokenizerItem& item = w->item;
    if (!cel_xlx_is_main(item, prefix_, "row")) return NO_ERROR;
    uint32_t number = 0;
    // A row without its number follows the previous one.
    if (cel_xlx_get_uint_attribute(&item, "r", &number) != NO_ERROR || number == 0 || number > kXlxMaxRows) {
      // next_row_ holds the number of the row read last, so after row 5 an unnumbered row becomes
      // 6, and the first one in the sheet becomes 1.
      number = next_row_ + 1;
    }
    row_ = number - 1;
    next_row_ = number;
    // Cells without a reference count from the first column again in each row.
    next_column_ = 0;
    // Rows past the limit are refused only for the cells they hold: some writers list every row
    // of the format, formatted and empty.
    if (row_ <= kLastRow) {
      // A row past the limit gets no record, but its cells are still walked: the first one found
      // there fails the read in Cell.
      const BrmResult rc = RowRecord(item);
      if (rc != NO_ERROR) return rc;
    }
    *consumed = true;
    return cel_xlx_for_each_child(w, [this](cel_xlx_walker* c, bool* in) -> BrmResult {
      if (!cel_xlx_is_main(c->item, prefix_, "c")) return NO_ERROR;
      *in = true;
      return Cell(c);
    });
  }

  BrmResult RowRecord(const DXMLTokenizerItem& item) {
    cel_row_info_t record{};
    record.row = row_;
    uint32_t style = 0;
    if (cel_xlx_get_uint_attribute(&item, "s", &style) == NO_ERROR) record.xf = style;
    double height = 0;
    // The limit is tested before the conversion: 409.5 points give exactly 8190 twips and pass.
    if (cel_xlx_get_double_attribute(&item, "ht", &height) == NO_ERROR && height >= 0 && height * 20 <= kMaxRowHeight) {
      record.height = Twips(height);
      record.flags |= 0x04;
    }
    if (cel_xlx_get_bool_attribute(&item, "customHeight", false)) record.flags |= 0x02;
    if (cel_xlx_get_bool_attribute(&item, "hidden", false)) record.flags |= 0x01;
    if (cel_xlx_get_bool_attribute(&item, "customFormat", false)) record.flags |= 0x08;
    // A row gets a record only if one of its flags is set. A style alone, without customFormat, is
    // not enough.
    if (record.flags == 0) return NO_ERROR;
    return xls_array_insert(data_->rows, data_->rows->count, &record);
  }

  static int CellTypeOf(const char* t) {
    // A cell without a type is a number.
    if (t == nullptr || std::strcmp(t, "n") == 0) return kNumber;
    if (std::strcmp(t, "s") == 0) return kShared;
    if (std::strcmp(t, "str") == 0) return kFormulaString;
    if (std::strcmp(t, "b") == 0) return kBoolean;
    if (std::strcmp(t, "e") == 0) return kError;
    if (std::strcmp(t, "inlineStr") == 0) return kInline;
    // An unknown type is reported as -1, which Cell turns into an error.
    return -1;
  }

  // Settles the position first, then gathers the children, then builds the value and places the
  // cell. The style is read before the children are walked, because the item belongs to the walker
  // and moves on with it.
  BrmResult Cell(cel_xlx_walker* w) {
    const DXMLTokenizerItem& item = w->item;
    CellParts parts(&formula_text_, &value_text_);
    parts.type = CellTypeOf(cel_xlx_attribute(&item, "t"));
    if (parts.type < 0) return generalErrUnknownError;
    cell_rect_t at{};
    BrmResult rc = cel_xlx_read_cell_ref_attribute(&item, &at);
    uint32_t column = next_column_;
    uint32_t row = row_;
    if (rc == NO_ERROR) {
      // A reference of the cell's own wins over the running position, for its row as well as its
      // column. Without one, the cell falls next to the previous cell: after C1 comes D1.
      column = static_cast<uint32_t>(at.first_column);
      row = static_cast<uint32_t>(at.first_row);
    } else if (rc != generalErrItemNotFound) {
      return rc;  // a range, or no reference at all
    }
    // Advanced from the column actually used, so an unreferenced cell after a gap continues from
    // there.
    next_column_ = column + 1;
    // Checked before the position is stored; the later casts to 8 and 16 bits rely on it.
    if (column > kLastColumn || row > kLastRow) return sdmErrXLXCellPosExceeded;
    uint32_t style = 0;
    // The cell keeps its format index in 16 bits. A larger one falls back to 0, where a plain cast
    // would pick some other format.
    if (cel_xlx_get_uint_attribute(&item, "s", &style) != NO_ERROR || style > 0xFFFF) style = 0;
    // An element such as <c r="A1" s="3"/> has no value, but it is still placed, so the blank cell
    // keeps its format.
    if (item.type == xmlItemEmptyElementTag) parts.type = kNoValue;
    rc = cel_xlx_for_each_child(w, [this, &parts](cel_xlx_walker* c, bool* in) { return CellChild(c, &parts, in); });
    if (rc != NO_ERROR) return rc;
    xls_cell_t cell{};
    cell.column = column;
    cell.row = row;
    cell.xf = static_cast<uint16_t>(style);
    cell.flags = XLS_CELL_OWN_VALUE;
    rc = CellValue(&parts, &cell);
    if (rc == NO_ERROR) rc = Place(&cell);
    if (rc != NO_ERROR) xls_free_value(&cell.value);
    return rc;
  }

  BrmResult CellChild(cel_xlx_walker* c, CellParts* parts, bool* consumed) const {
    const DXMLTokenizerItem& item = c->item;
    if (cel_xlx_is_main(item, prefix_, "f")) {
      parts->has_formula = true;
      const char* t = cel_xlx_attribute(&item, "t");
      parts->shared = t != nullptr && std::strcmp(t, "shared") == 0;
      parts->array = t != nullptr && std::strcmp(t, "array") == 0;
      const char* ref = cel_xlx_attribute(&item, "ref");
      // A shared formula's master looks like <f t="shared" ref="B1:B9" si="0">, and a member like
      // <f t="shared" si="0"/>. The readable "ref" is what tells them apart.
      parts->master = ref != nullptr && cel_xlx_parse_range_ref(ref, &parts->range) != 0;
      // Without an index there is nothing to share, so the formula is read as the cell's own.
      if (parts->shared && cel_xlx_get_uint_attribute(&item, "si", &parts->shared_index) != NO_ERROR) {
        parts->shared = false;
      }
      *consumed = true;
      return cel_xlx_append_element_text(c, &parts->formula);
    }
    if (cel_xlx_is_main(item, prefix_, "v")) {
      // Set for an empty <v/> as well: that a value was written and what it says are two separate
      // facts for CellValue.
      parts->has_value = true;
      *consumed = true;
      return cel_xlx_append_element_text(c, &parts->value);
    }
    if (cel_xlx_is_main(item, prefix_, "is")) {
      parts->has_value = true;
      *consumed = true;
      // An inline string goes into the same builder as a plain value. The string reader empties it
      // first, so it replaces a text gathered before it.
      return cel_xlx_read_string_item(c->tokenizer, &c->item, prefix_, &parts->value);
    }
    return NO_ERROR;
  }

  // --- values ------------------------------------------------------------------------------------

  static BrmResult Utf16(const char* text, uint16_t** out) {
    *out = cel_xlx_dup_utf16(text);
    return *out == nullptr ? generalErrMemoryError : NO_ERROR;
  }

  // Accepts an optional '-', digits and trailing spaces, within 32 bits. "1.0", "+5" and "1e3" are
  // refused and left to Decimal.
  static bool WholeNumber(const char* text, int32_t* out) {
    const char* s = text;
    const bool negative = *s == '-';
    if (negative) ++s;
    if (*s < '0' || *s > '9') return false;
    int64_t value = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
      value = value * 10 + (*s - '0');
      // Stopping just past 2147483648 keeps the 64-bit sum from overflowing however many digits
      // follow, and still lets -2147483648 through.
      if (value > int64_t{INT32_MAX} + 1) return false;
    }
    while (*s == ' ') ++s;
    if (*s != 0) return false;
    value = negative ? -value : value;
    // Turns away 2147483648 without a sign, which the loop had to let pass.
    if (value < INT32_MIN || value > INT32_MAX) return false;
    *out = static_cast<int32_t>(value);
    return true;
  }

  // A plain decimal ("-12.25") of at most 15 digits is its digits over a power of ten, both exact in
  // a double, so the one rounding of the division gives the nearest double as strtod does.
  static bool ShortDecimal(const char* text, double* out) {
    static const double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* s = text;
    const bool negative = *s == '-';
    if (negative) ++s;
    int64_t digits = 0;
    int count = 0;
    int decimals = -1;  // digits after the point, once there is one
    for (;; ++s) {
      if (*s >= '0' && *s <= '9') {
        // Every digit counts, leading zeros included; a longer number is left to the library
        // conversion.
        if (++count > 15) return false;
        digits = digits * 10 + (*s - '0');
        if (decimals >= 0) ++decimals;
      } else if (*s == '.' && decimals < 0) {
        decimals = 0;
      } else {
        break;
      }
    }
    while (*s == ' ') ++s;
    // An exponent or a second point ends the loop early and is refused here, as is a text without
    // digits.
    if (*s != 0 || count == 0) return false;
    // "-12.25" arrives as digits 1225 with 2 decimals: 1225 / 100 is 12.25, and the sign is put on
    // afterwards.
    const double value = static_cast<double>(digits) / kPowers[decimals < 0 ? 0 : decimals];
    *out = negative ? -value : value;
    return true;
  }

  static bool Decimal(const char* text, double* out) {
    if (ShortDecimal(text, out)) return true;
    char* end = nullptr;
    // The conversion uses the C numeric locale where there is one, so that '.' is the decimal
    // point whatever locale the user runs in.
    const locale_t c = c_numeric_locale();
    const double value = c != (locale_t)0 ? strtod_l(text, &end, c) : std::strtod(text, &end);
    if (end == text) return false;
    while (*end == ' ') ++end;
    // The number must fill the text up to trailing spaces. Infinities and NaN are refused, so
    // Constant keeps such a text as text.
    if (*end != 0 || !std::isfinite(value)) return false;
    *out = value;
    return true;
  }

  // A constant of a cell's type from its text.
  static BrmResult Constant(int type, const char* text, xls_basic_value_t* out) {
    *out = xls_basic_value_t{};
    switch (type) {
      case kBoolean:
        out->type = XLS_VALUE_BOOLEAN;
        out->boolean = std::strcmp(text, "1") == 0 || std::strcmp(text, "true") == 0 || std::strcmp(text, "TRUE") == 0;
        return NO_ERROR;
      case kError: {
        uint16_t units[16] = {};
        // At most 15 are asked for, so the last of the 16 zeroed units still ends the string.
        utf8n_to_ucs2(units, text, 15);
        biff_error_t code = BIFF_ERR_VALUE;
        const int length = static_cast<int>(ucs2_len(units));
        // The match has to cover the whole text; a known error followed by anything else becomes
        // the general value error.
        if (xls_match_error_str(units, length, nullptr, &code) != length) code = BIFF_ERR_VALUE;
        out->type = XLS_VALUE_ERROR;
        out->error = code;
        return NO_ERROR;
      }
      case kNumber: {
        int32_t whole = 0;
        double number = 0;
        // A number cell with an empty value keeps the empty constant set above.
        if (text[0] == 0) return NO_ERROR;
        // Whole numbers are tried first: "42" becomes an integer, "42.5" a double, and "abc" falls
        // through to text.
        if (WholeNumber(text, &whole)) {
          out->type = XLS_VALUE_INTEGER;
          out->integer = whole;
          return NO_ERROR;
        }
        if (Decimal(text, &number)) {
          out->type = XLS_VALUE_NUMBER;
          out->number = number;
          return NO_ERROR;
        }
        break;  // not a number after all: kept as the text it is
      }
      default:
        break;
    }
    // Inline strings, formula strings and failed numbers end here, with a copy of the text that
    // belongs to the value.
    out->type = XLS_VALUE_TEXT;
    return Utf16(text, &out->text);
  }

  BrmResult CellValue(CellParts* parts, xls_cell_t* cell) {
    // The cells of an array formula after its master carry only their results.
    xls_shared_expr* array = parts->has_formula ? nullptr : ArrayAt(cell->column, cell->row);
    // Formulas go first: a cell inside an array range has no formula element of its own and would
    // otherwise pass for a constant.
    if (parts->has_formula || parts->shared || array != nullptr) return FormulaValue(parts, cell, array);
    // An inline cell without its string element goes on and becomes an empty text; another type
    // without a value leaves the cell blank.
    if (parts->type == kNoValue || (!parts->has_value && parts->type != kInline)) return NO_ERROR;
    // A shared-string cell whose value is empty ("<v/>") indexes no string: a blank cell keeping its format.
    if (parts->type == kShared && parts->Value()[0] == 0) return NO_ERROR;
    if (parts->type == kShared) {
      const uint16_t* text = nullptr;
      const BrmResult rc = PoolText(*parts, &text);
      if (rc != NO_ERROR) return rc;
      // The text stays the pool's.
      xls_value_string(&cell->value, const_cast<uint16_t*>(text));
      // Clears the flag that marks the value as the cell's own, since the pool owns this text.
      cell->flags = 0;
      return NO_ERROR;
    }
    xls_basic_value_t constant{};
    const BrmResult rc = Constant(parts->type, parts->Value(), &constant);
    if (rc != NO_ERROR) return rc;
    cell->value.kind = XLS_KIND_CONSTANT;
    cell->value.constant = constant;
    return NO_ERROR;
  }

  // The shared string a cell's value indexes.
  BrmResult PoolText(const CellParts& parts, const uint16_t** text) {
    // An index that is no whole number, is negative or names no string fails the read; no text is
    // made up for it.
    int32_t index = 0;
    if (!WholeNumber(parts.Value(), &index) || index < 0 ||
        data_->sst_string_at(wb_, static_cast<uint32_t>(index), text) != NO_ERROR) {
      return generalErrUnknownError;
    }
    return NO_ERROR;
  }

  // Works out the saved result first, then attaches it to one of three things: the array formula
  // covering the cell, the shared formula it is a member of, or a formula of its own.
  BrmResult FormulaValue(CellParts* parts, xls_cell_t* cell, xls_shared_expr* array) {
    xls_basic_value_t cached{};
    BrmResult rc = NO_ERROR;
    if (array != nullptr && parts->has_value && parts->type == kShared) {
      // A cell of an array range holds its result as any value cell does, a shared string too; the
      // formula's result is a copy of it.
      const uint16_t* text = nullptr;
      rc = PoolText(*parts, &text);
      if (rc != NO_ERROR) return rc;
      cached.type = XLS_VALUE_TEXT;
      cached.text = ucs2_dup(text);
      if (cached.text == nullptr) return generalErrMemoryError;
    } else if (parts->has_value) {
      rc = Constant(parts->type == kShared || parts->type == kInline ? kFormulaString : parts->type, parts->Value(),
                    &cached);
    } else if (parts->type == kFormulaString) {
      // A string formula saved without a value still has a text result and not an empty one.
      cached.type = XLS_VALUE_TEXT;
    }
    if (rc != NO_ERROR) return rc;
    if (array != nullptr) {
      rc = expr_refer_to_shared(&cell->value, array, &cached);
    } else if (parts->shared && !parts->master) {
      rc = SharedMember(parts, cell, &cached);
    } else {
      rc = OwnFormula(parts, cell, &cached);
    }
    if (rc != NO_ERROR) xls_free_basic_value(&cached);
    return rc;
  }

  // Parses formula text at a cell: 0 with the expression, or 0 with the text kept (a syntax error).
  BrmResult Parse(const char* text, uint32_t column, uint32_t row, xls_packed_expr_t* packed, uint16_t** kept) {
    *kept = nullptr;
    *packed = xls_packed_expr_t{};
    while (*text == ' ') ++text;
    uint16_t* utf16 = nullptr;
    BrmResult rc = Utf16(text, &utf16);
    if (rc != NO_ERROR) return rc;
    bool parsed = false;
    // The parser takes the row before the column, the reverse of this method's own order.
    rc = cel_xlx_parse_formula_text(&book_, reinterpret_cast<xls_sheet_t*>(sheet_), static_cast<int32_t>(row),
                                    static_cast<int32_t>(column), utf16, packed, &parsed, &scratch_, blocks_);
    if (rc == NO_ERROR && !parsed) {
      // Kept as the user would type it.
      *kept = static_cast<uint16_t*>(std::malloc((ucs2_len(utf16) + 2) * sizeof(uint16_t)));
      if (*kept == nullptr) rc = generalErrMemoryError;
      if (*kept != nullptr) {
        (*kept)[0] = '=';
        ucs2_cpy(*kept + 1, utf16);
      }
    }
    std::free(utf16);
    return rc;
  }

  BrmResult OwnFormula(CellParts* parts, xls_cell_t* cell, xls_basic_value_t* cached) {
    xls_packed_expr_t packed{};
    uint16_t* kept = nullptr;
    BrmResult rc = Parse(parts->Formula(), cell->column, cell->row, &packed, &kept);
    if (rc != NO_ERROR) return rc;
    // An array formula that did not parse is not registered: it goes on to the kept-text path
    // below as a formula of this one cell.
    if (parts->array && parts->master && kept == nullptr) return AddArray(*parts, cell, packed, cached);
    // A shared master first stores its formula and then refers to it as any member does, so both
    // take the same path.
    if (parts->shared) {
      rc = AddShared(parts, cell, packed, kept);
      if (rc != NO_ERROR) return rc;
      return SharedMember(parts, cell, cached);
    }
    if (kept != nullptr) {
      rc = xls_create_unparsed_expr_value(&cell->value, cached, kept, 0);
      // The kept text is released on either outcome, so the cell's value does not rely on this
      // buffer.
      std::free(kept);
      if (rc == NO_ERROR) rc = Unsupported(cell);
      return rc;
    }
    // Asked before the next statement hands the expression over to the cell.
    const bool kept_name = cel_xlx_reaches_kept_name(&packed);
    xls_create_expr_value(&cell->value, &packed, cached);
    return kept_name ? Unsupported(cell) : NO_ERROR;
  }

  // A master's formula at its shared index; indexes before it are padded with empty records.
  BrmResult AddShared(CellParts* parts, const xls_cell_t* cell, const xls_packed_expr_t& packed, uint16_t* kept) {
    xls_array* list = data_->shared_formulas;
    BrmResult rc = NO_ERROR;
    // An index of 3 in an empty list adds records 0 to 3. The cap keeps a huge index from growing
    // the list without end; an index at or past it gets no record.
    while (rc == NO_ERROR && list->count <= parts->shared_index && list->count < kMaxShared) {
      rc = cel_cell_cache_array_insert(data_->cells, list, list->count, nullptr);
    }
    xls_shared_expr* shared = rc == NO_ERROR && parts->shared_index < list->count
                                  ? static_cast<xls_shared_expr*>(xls_array_slot(list, parts->shared_index))
                                  : nullptr;
    if (shared == nullptr || shared->expr.flags != 0 || shared->expr.nodes != nullptr) {
      // The expression and the text were not stored in a record, so both are released here; the
      // copy is needed because the parameter is const.
      xls_packed_expr_t unused = packed;
      expr_free(&unused, 1);
      std::free(kept);
      return rc;  // a damaged index, or one used twice: the members keep their results
    }
    // The anchor is the master's own position, kept with the formula for the cells that refer to
    // it. Cell has already checked that it fits these widths.
    const xls_apos anchor{static_cast<uint16_t>(cell->row), static_cast<uint8_t>(cell->column)};
    shared->shared_anchor = anchor;
    shared->array_anchor = anchor;
    if (kept != nullptr) {
      // An unparsed master stores its text in place of an expression, and the flags tell
      // SharedMember which of the two the record holds.
      shared->expr.flags = EXPR_PACKED_UNPARSED_TEXT | EXPR_PACKED_TEXT_SHARED;
      shared->expr.text = kept;
    } else {
      shared->expr = packed;
    }
    return NO_ERROR;
  }

  BrmResult SharedMember(CellParts* parts, xls_cell_t* cell, xls_basic_value_t* cached) {
    xls_array* list = data_->shared_formulas;
    xls_shared_expr* shared = parts->shared_index < list->count
                                  ? static_cast<xls_shared_expr*>(xls_array_slot(list, parts->shared_index))
                                  : nullptr;
    // A padding record has neither flags nor nodes. A member that comes before its master
    // therefore finds nothing usable and takes the constant below.
    const bool usable = shared != nullptr && (shared->expr.flags != 0 || shared->expr.nodes != nullptr);
    if (!usable) {
      // No formula to refer to: the cell keeps the result it was saved with.
      cell->value.kind = XLS_KIND_CONSTANT;
      cell->value.constant = *cached;
      return NO_ERROR;
    }
    if ((shared->expr.flags & EXPR_PACKED_UNPARSED_TEXT) != 0) {
      // Each member of an unparsed master gets the same text and is itself listed as unsupported.
      const BrmResult rc = xls_create_unparsed_expr_value(&cell->value, cached, shared->expr.text, 0);
      return rc == NO_ERROR ? Unsupported(cell) : rc;
    }
    const BrmResult rc = expr_refer_to_shared(&cell->value, shared, cached);
    return rc == NO_ERROR && cel_xlx_reaches_kept_name(&shared->expr) ? Unsupported(cell) : rc;
  }

  // An array formula's master: its formula joins the sheet's array formulas, flagged as an array, and
  // the cells of its range that follow refer to it. Each cell keeps the result it was saved with (the
  // engine computes no arrays); the writer saves the range as one group again, so the workbook stays
  // editable and only edits that would change part of the range are refused.
  BrmResult AddArray(const CellParts& parts, xls_cell_t* cell, const xls_packed_expr_t& packed,
                     xls_basic_value_t* cached) {
    xls_array* list = data_->array_formulas;
    // The list has the same cap as the shared formulas; a full one fails the read with a memory
    // error.
    BrmResult rc = list->count < kMaxShared ? xls_array_insert(list, list->count, nullptr) : generalErrMemoryError;
    if (rc != NO_ERROR) {
      xls_packed_expr_t unused = packed;
      // Without a record to hold it, the expression has to be released here.
      expr_free(&unused, 1);
      return rc;
    }
    auto* shared = static_cast<xls_shared_expr*>(xls_array_slot(list, list->count - 1));
    shared->flags = XLS_SHARED_IS_ARRAY;
    shared->expr = packed;
    const xls_apos anchor{static_cast<uint16_t>(cell->row), static_cast<uint8_t>(cell->column)};
    shared->array_anchor = anchor;
    shared->shared_anchor = anchor;
    // From now on ArrayAt finds the range, so the cells that follow in it pick up this formula.
    arrays_.push_back(ActiveArray{parts.range, shared});
    return expr_refer_to_shared(&cell->value, shared, cached);
  }


  // The array formula whose range holds the position; arrays whose last row lies above it are done.
  xls_shared_expr* ArrayAt(uint32_t column, uint32_t row) {
    // A range A1:A3 ends at row 2 and is dropped once a cell of row 3 is reached. This counts on
    // rows coming in order, because a dropped range is not found again.
    const auto done = [row](const ActiveArray& a) { return a.range.last_row < static_cast<int32_t>(row); };
    arrays_.erase(std::remove_if(arrays_.begin(), arrays_.end(), done), arrays_.end());
    for (const ActiveArray& a : arrays_) {
      const auto r = static_cast<int32_t>(row), c = static_cast<int32_t>(column);
      // The last row needs no test: ranges ending above this row have just been removed.
      if (r >= a.range.first_row && c >= a.range.first_column && c <= a.range.last_column) return a.shared;
    }
    return nullptr;
  }

  // Notes the position of a cell whose formula was kept as text or reaches a kept name.
  BrmResult Unsupported(const xls_cell_t* cell) {
    const xls_apos_sheet entry{reinterpret_cast<xls_sheet_t*>(sheet_),
                               xls_apos{static_cast<uint16_t>(cell->row), static_cast<uint8_t>(cell->column)}};
    return xls_array_insert(data_->unsupported, data_->unsupported->count, &entry);
  }

  // Cells normally come in order and are appended; one out of order is put in its place, and a
  // second cell at a position replaces the first.
  BrmResult Place(xls_cell_t* cell) {
    cel_cell_cache_t* cells = data_->cells;
    // The first cell needs the flag: A1 lies after neither the initial row 0 nor the initial
    // column 0. An equal position is not in order, so a repeated cell takes the search below.
    const bool in_order = !have_last_ || cell->row > last_row_ || (cell->row == last_row_ && cell->column > last_column_);
    if (in_order) {
      const BrmResult rc = cel_cell_cache_insert(cells, cel_cell_cache_count(cells), cell);
      if (rc == NO_ERROR) {
        have_last_ = true;
        last_row_ = cell->row;
        last_column_ = cell->column;
      }
      return rc;
    }
    BrmResult rc = NO_ERROR;
    bool found = false;
    // The last position is not changed on this path: a cell put in its place lies at or before it,
    // so it remains the furthest one.
    const uint32_t position = cel_cell_cache_find_pos(cells, cell->column, cell->row, &rc, &found);
    if (rc != NO_ERROR) return rc;
    if (found) {
      // Removing the old cell first leaves its position free for the new one, so the index found
      // stays right for the insertion.
      rc = cel_cell_cache_remove(cells, position);
      if (rc != NO_ERROR) return rc;
    }
    return cel_cell_cache_insert(cells, position, cell);
  }

  static constexpr uint32_t kMaxShared = 1u << 20;

  // An array formula still being filled: the range its master gave, and its record in the sheet's
  // list, which is not owned here.
  struct ActiveArray {
    cell_rect_t range;
    xls_shared_expr* shared;
  };

  // The pointers from here to the sheet are borrowed from the caller and must outlive the reader.
  cel_sheet_ident_t* ident_;
  cel_sheet_data_t* data_;
  cel_zfile_ident_t* package_;
  xls_file* wb_;
  cel_sheet_cache_t* sheet_;
  cel_xlx_walker w_;
  cel_xlx_main_prefix prefix_{};  // the prefix the part gives the spreadsheet vocabulary
  xls_parser_workbook book_;
  dynamic_expr_t scratch_{};  // the parser's builder, kept from one formula to the next
  expr_node_blocks_t* blocks_;  // where the parsed formulas' nodes go, or null: each its own
  string_builder_t formula_text_{};  // a cell's formula and value texts, kept from one cell to the next
  string_builder_t value_text_{};
  ViewFields view_;
  // The 1-based number of the row read last, 0 before the first. row_ is the zero-based row being
  // read, and next_column_ the zero-based column for a cell without a reference.
  uint32_t next_row_ = 0;
  uint32_t row_ = 0;
  uint32_t next_column_ = 0;
  // Whether a cell has been appended yet; the two fields after it mean nothing until then.
  bool have_last_ = false;
  uint32_t last_row_ = 0;
  uint32_t last_column_ = 0;
  std::vector<ActiveArray> arrays_;  // array formulas whose ranges the cells have not yet passed
};

}  // namespace

// Rewrites string literals from doubled quotes to backslash escapes and leaves the rest alone:
// "a""b" becomes "a\"b", and a backslash inside a literal is doubled. The caller frees the result;
// null comes back for null or when memory runs out.
uint16_t* cel_xlx_formula_to_parser_text(const uint16_t* text) {
  if (text == nullptr) return nullptr;
  const uint32_t length = ucs2_len(text);
  // Each unit becomes at most two.
  auto* out = static_cast<uint16_t*>(std::malloc((size_t{length} * 2 + 1) * sizeof(uint16_t)));
  if (out == nullptr) return nullptr;
  uint32_t n = 0;
  bool in_string = false;
  for (uint32_t k = 0; k < length; ++k) {
    const uint16_t c = text[k];
    if (!in_string) {
      in_string = c == '"';
      out[n++] = c;
      continue;
    }
    // Two quotes in a row inside a literal are one escaped quote, so both are consumed and the
    // literal stays open.
    if (c == '"' && k + 1 < length && text[k + 1] == '"') {
      out[n++] = '\\';
      out[n++] = '"';
      ++k;
    } else if (c == '\\') {
      out[n++] = '\\';
      out[n++] = '\\';
    } else {
      // A single quote closes the literal; another character keeps it open.
      in_string = c != '"';
      out[n++] = c;
    }
  }
  out[n] = 0;
  return out;
}

// Sets the defaults before anything is read, so a sheet without a part, or a part without these
// attributes, still ends up with usable widths, heights and view options.
BrmResult cel_xlx_fragment_read_sheet(void* ident, cel_sheet_data_t* data) {
  if (data == nullptr) return generalErrNULLPointer;
  *data->default_column_width = kDefaultColumnWidth;
  *data->default_row_height = kDefaultRowHeight;
  data->sheet->window.options = 0x00B6;
  if (ident == nullptr) return NO_ERROR;
  // The workbook stays current for the whole read; the reader is a temporary and is destroyed
  // before this scope ends.
  current_wb_scope current(data->workbook);
  return SheetReader(static_cast<cel_sheet_ident_t*>(ident), data).Run();
}
