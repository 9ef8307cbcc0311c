// Printing a formula tree as input text. Precedence decides the parentheses: a node is wrapped
// when the operator around it binds at least as tightly, and each side of a binary operator lowers
// that level by its adjustment, so a+b+c and a^(b^c) print without any, a+(b+c) and (a^b)^c with.
#include "cellarium-engine/calc/FormulaInputText.h"

#include <cstdlib>
#include <utility>

#include "cellarium-engine/calc/CellValueLocale.h"
#include "cellarium-engine/calc/FunctionTable.h"
#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/format/FormulaBarText.h"
#include "cellarium-engine/model/XlsExternalBooks.h"
#include "cellarium-engine/model/XlsModel.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

// Sizes for wrapping positions; the two constants after them are the highest zero-based column and
// row, used to recognise whole rows and columns.
constexpr uint32_t kColumns = 256;
constexpr uint32_t kRows = 65536;
constexpr int32_t kLastColumn = 255;
constexpr int32_t kLastRow = 65535;

// An operand that is itself an operator gets parentheses when the level it is printed at is not
// below its own. For "-" the left side is printed at 3 - 1 = 2 and the right at 3 - 0 = 3, so
// a-b-c stays bare, while the inner minus of a-(b-c), of level 3, is wrapped.
struct OperatorForm {
  const char* text;
  int level;
  int left;   // the left operand is printed at level - left
  int right;  // the right operand at level - right
};

// By operator code; level 0 marks codes that are no operator.
const OperatorForm kOperators[] = {
    {"=", 1, 1, 0},  {">", 1, 1, 0},  {"<", 1, 1, 0}, {">=", 1, 1, 0}, {"<=", 1, 1, 0}, {"<>", 1, 1, 0},
    {"+", 3, 1, 0},  {"-", 3, 1, 0},  {"*", 4, 1, 0}, {"/", 4, 1, 0},  {"^", 5, 0, 1},  {"&", 2, 1, 0},
    {nullptr, 0, 0, 0}, {nullptr, 0, 0, 0}, {nullptr, 0, 0, 0}, {nullptr, 0, 0, 0},
    {"-", 7, 0, 0},  {"+", 7, 0, 0},  {"%", 6, 0, 0}, {nullptr, 0, 0, 0}, {nullptr, 0, 0, 0},
    {":", 9, 1, 0},  {" ", 8, 1, 0},
};

// For short fixed pieces only: text beyond seven characters is cut off, which keeps the terminator
// inside the buffer.
BrmResult AppendAscii(ucs2_str_builder* b, const char* text) {
  uint16_t units[8];
  uint32_t n = 0;
  while (text[n] != 0 && n < 7) {
    units[n] = static_cast<uint8_t>(text[n]);
    ++n;
  }
  units[n] = 0;
  return ucs2_str_builder_append(b, units);
}

BrmResult AppendUnit(ucs2_str_builder* b, uint16_t unit) {
  const uint16_t units[2] = {unit, 0};
  return ucs2_str_builder_append(b, units);
}

// These two values stand in the place of a sheet pointer but point at no sheet, so they have to be
// ruled out before any field is read.
bool IsMarker(const xls_sheet_t* sheet) { return sheet == XLS_SHEET_DELETED || sheet == XLS_SHEET_WORKBOOK; }

// The list separator the lexer takes: ';' wherever ',' is the decimal separator's neighbour.
uint16_t ListSeparator(const xls_locale* locale) {
  // A null locale gets ',' like one whose decimal separator is '.'. With a decimal comma, ','
  // between arguments could not be told from 1,5.
  return locale != nullptr && LocaleDecimalSeparator(locale) != '.' ? ';' : ',';
}

bool Uses1904(const xls_sheet_t* sheet) {
  // The order matters: null and marker values are ruled out before model and workbook are read.
  return sheet != nullptr && !IsMarker(sheet) && sheet->model == 0 && sheet->workbook != nullptr &&
         sheet->workbook->date1904 != 0;
}

BrmResult AppendDoubledApostrophes(ucs2_str_builder* b, const uint16_t* s) {
  BrmResult rc = NO_ERROR;
  for (; rc == NO_ERROR && *s != 0; ++s) {
    // The extra apostrophe goes in front of the original, so It's becomes It''s.
    if (*s == '\'') rc = AppendUnit(b, '\'');
    if (rc == NO_ERROR) rc = AppendUnit(b, *s);
  }
  return rc;
}

const uint16_t* SheetName(xls_sheet_t* sheet) {
  // A sheet without a name is treated as having an empty one, so callers need no null check.
  const uint16_t* name = xls_sheet_name(sheet);
  static const uint16_t kEmpty[] = {0};
  return name != nullptr ? name : kEmpty;
}

// 'Name'! for one sheet, 'First:Last'! for a range of sheets (each name with its apostrophes
// doubled, as the reference reader undoes), #REF! for a deleted sheet, nothing for none.
BrmResult AppendSheetPrefix(ucs2_str_builder* b, xls_sheet_t* first, xls_sheet_t* last, const xls_locale* locale) {
  // A missing last sheet means a single sheet. Having no first sheet means the reference names
  // none and gets no prefix.
  if (last == nullptr) last = first;
  if (first == nullptr) return NO_ERROR;
  // Tested before a name is looked up, because the marker has none. One deleted end is enough to
  // turn the prefix into #REF!.
  if (first == XLS_SHEET_DELETED || last == XLS_SHEET_DELETED) {
    return ucs2_str_builder_append(b, xls_error_str(BIFF_ERR_REF, locale));
  }
  if (first == XLS_SHEET_WORKBOOK) return NO_ERROR;
  BrmResult rc = NO_ERROR;
  if (first == last || last == XLS_SHEET_WORKBOOK) {
    rc = ucs2_str_builder_append_doubled(b, SheetName(first), '\'');
  } else {
    // One pair of apostrophes encloses both names and the colon, which is why the names are
    // doubled here without quotes of their own.
    rc = AppendUnit(b, '\'');
    if (rc == NO_ERROR) rc = AppendDoubledApostrophes(b, SheetName(first));
    if (rc == NO_ERROR) rc = AppendUnit(b, ':');
    if (rc == NO_ERROR) rc = AppendDoubledApostrophes(b, SheetName(last));
    if (rc == NO_ERROR) rc = AppendUnit(b, '\'');
  }
  return rc != NO_ERROR ? rc : AppendUnit(b, '!');
}

// Rows are stored from 0 and shown from 1; a fixed row gets its '$' in front.
BrmResult AppendRow(ucs2_str_builder* b, int32_t row, bool relative) {
  BrmResult rc = relative ? NO_ERROR : AppendUnit(b, '$');
  return rc != NO_ERROR ? rc : ucs2_str_builder_append_int(b, row + 1);
}

BrmResult AppendColumn(ucs2_str_builder* b, int32_t column, bool relative) {
  BrmResult rc = relative ? NO_ERROR : AppendUnit(b, '$');
  return rc != NO_ERROR ? rc : xls_expr_render_colname(b, static_cast<uint32_t>(column));
}

// A resolved position with its relative flags, which from here on only decide where a '$' is
// printed.
struct Corner {
  int32_t row;
  int32_t column;
  bool row_relative;
  bool column_relative;
};

// Resolves a reference against the cell holding the formula and wraps the result into the sheet.
// The detour through unsigned makes negative positions wrap as well: row -1 becomes 65535. This
// works because both sizes divide 2^32.
Corner Resolve(const xls_cell_ref_t& ref, int32_t base_row, int32_t base_column) {
  const cell_t base{base_row, base_column};
  cell_t cell{};
  expr_abs_pos(&cell, &ref, &base);
  return {static_cast<int32_t>(static_cast<uint32_t>(cell.row) % kRows),
          static_cast<int32_t>(static_cast<uint32_t>(cell.column) % kColumns), ref.row_relative != 0,
          ref.column_relative != 0};
}

BrmResult AppendCorner(ucs2_str_builder* b, const Corner& c) {
  BrmResult rc = AppendColumn(b, c.column, c.column_relative);
  return rc != NO_ERROR ? rc : AppendRow(b, c.row, c.row_relative);
}

BrmResult AppendCellRef(ucs2_str_builder* b, const xls_cell_ref_t& ref, int32_t row, int32_t column,
                        const xls_locale* locale) {
  BrmResult rc = AppendSheetPrefix(b, ref.sheet, ref.sheet, locale);
  // The sheet is passed as both ends, so the single-sheet form is chosen.
  return rc != NO_ERROR ? rc : AppendCorner(b, Resolve(ref, row, column));
}

// Corners in order, each keeping its own flags as it moves; whole rows and columns in short form.
BrmResult AppendRange(ucs2_str_builder* b, const xls_range_ref_t& range, int32_t row, int32_t column,
                      const xls_locale* locale) {
  BrmResult rc = AppendSheetPrefix(b, range.first.sheet, range.second.sheet, locale);
  if (rc != NO_ERROR) return rc;
  Corner first = Resolve(range.first, row, column);
  Corner second = Resolve(range.second, row, column);
  // Rows and columns are ordered separately, each flag travelling with its coordinate. $B5:A$2 has
  // both axes reversed and prints as A$2:$B5.
  if (second.row < first.row) {
    std::swap(first.row, second.row);
    std::swap(first.row_relative, second.row_relative);
  }
  if (second.column < first.column) {
    std::swap(first.column, second.column);
    std::swap(first.column_relative, second.column_relative);
  }
  // All columns covered means whole rows, printed as 2:5. A range over the entire sheet meets this
  // test first and so prints as rows, not as columns.
  if (first.column == 0 && second.column == kLastColumn) {
    rc = AppendRow(b, first.row, first.row_relative);
    if (rc == NO_ERROR) rc = AppendUnit(b, ':');
    return rc != NO_ERROR ? rc : AppendRow(b, second.row, second.row_relative);
  }
  if (first.row == 0 && second.row == kLastRow) {
    rc = AppendColumn(b, first.column, first.column_relative);
    if (rc == NO_ERROR) rc = AppendUnit(b, ':');
    return rc != NO_ERROR ? rc : AppendColumn(b, second.column, second.column_relative);
  }
  rc = AppendCorner(b, first);
  // An area of one cell prints as that cell, but only when the flags agree too: $A$1:A1 keeps both
  // corners, as its ends move differently when the formula is copied.
  const bool same = first.row == second.row && first.column == second.column &&
                    first.row_relative == second.row_relative && first.column_relative == second.column_relative;
  if (rc != NO_ERROR || same) return rc;
  rc = AppendUnit(b, ':');
  return rc != NO_ERROR ? rc : AppendCorner(b, second);
}

// A name that needs no quotes after "[n]": letters, digits, '_' and '.', not starting with a digit.
bool PlainName(const uint16_t* name) {
  if (name[0] == 0 || (name[0] >= '0' && name[0] <= '9')) return false;
  for (; *name != 0; ++name) {
    const uint16_t c = *name;
    // Only ASCII letters count as plain, so a name with accents, spaces or an apostrophe is
    // quoted.
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
    if (!plain) return false;
  }
  return true;
}

// [n]Sheet! or [n]First:Last!, n the other workbook's number; the whole prefix in apostrophes
// ('[1]My Sheet'!) when a name needs them.
BrmResult AppendWorkbookPrefix(ucs2_str_builder* b, uint32_t number, const uint16_t* first, const uint16_t* last) {
  // The sheets are compared by text, as only their names are known here; equal names print once.
  const bool two = ucs2_cmp(first, last) != 0;
  const bool quoted = !PlainName(first) || (two && !PlainName(last));
  // The opening apostrophe stands before the bracket and the closing one after the last name, so
  // the number is inside the quotes. Both depend on the same flag and so stay paired.
  BrmResult rc = quoted ? AppendUnit(b, '\'') : NO_ERROR;
  if (rc == NO_ERROR) rc = AppendUnit(b, '[');
  if (rc == NO_ERROR) rc = ucs2_str_builder_append_int(b, static_cast<int32_t>(number));
  if (rc == NO_ERROR) rc = AppendUnit(b, ']');
  if (rc == NO_ERROR) rc = AppendDoubledApostrophes(b, first);
  if (rc == NO_ERROR && two) rc = AppendUnit(b, ':');
  if (rc == NO_ERROR && two) rc = AppendDoubledApostrophes(b, last);
  if (rc == NO_ERROR && quoted) rc = AppendUnit(b, '\'');
  return rc != NO_ERROR ? rc : AppendUnit(b, '!');
}

// A cell's row and column words as a token of another workbook holds them: the file's row and
// column, whatever the relative flags say.
xls_cell_ref_t WordsRef(uint16_t row_word, uint16_t column_word) {
  xls_cell_ref_t ref{};
  ref.row = row_word;
  // The low byte is the column and the two top bits are the flags. 0x4002 gives column 2, shown as
  // C, with a relative column and a fixed row, so row word 4 prints as C$5.
  ref.column = column_word & 0xFF;
  ref.row_relative = (column_word & 0x8000) != 0 ? 1 : 0;
  ref.column_relative = (column_word & 0x4000) != 0 ? 1 : 0;
  return ref;
}

// A cell or an area of another workbook as it was written, [1]Sheet1!$A$2:$B$3; #REF! when the
// workbook does not say which book and sheets the entry names.
BrmResult AppendOtherWorkbook(ucs2_str_builder* b, xls_sheet_t* sheet, const xls_expr_t& node,
                              const xls_locale* locale) {
  uint32_t number = 0;
  const uint16_t* first = nullptr;
  const uint16_t* last = nullptr;
  // The checks run left to right, so the workbook is read only from a real sheet, and the names
  // and number are used only after the lookup succeeds.
  const bool known = sheet != nullptr && !IsMarker(sheet) && sheet->model == 0 &&
                     xls_external_sheets(sheet->workbook, node.ref3d.extern_sheet, &number, &first, &last);
  if (!known) return ucs2_str_builder_append(b, xls_error_str(BIFF_ERR_REF, locale));
  BrmResult rc = AppendWorkbookPrefix(b, number, first, last);
  if (rc != NO_ERROR) return rc;
  const xls_cell_ref_t corner = WordsRef(node.ref3d.row, node.ref3d.column);
  // Resolved against row 0 and column 0, so relative parts print as the stored position and the
  // place of the formula has no influence.
  if (node.ref3d.area == 0) return AppendCorner(b, Resolve(corner, 0, 0));
  const xls_range_ref_t range{corner, WordsRef(node.ref3d.last_row, node.ref3d.last_column)};
  // The corners carry no sheet, so AppendRange adds no second prefix after the one already
  // written.
  return AppendRange(b, range, 0, 0, locale);
}

// A name of another workbook as it was written: [1]!Rate for the workbook's name, '[1]My Sheet'!Rate
// for a sheet's; #NAME? when the workbook does not say which book and name the token means.
BrmResult AppendOtherWorkbookName(ucs2_str_builder* b, xls_sheet_t* sheet, const xls_expr_t& node,
                                  const xls_locale* locale) {
  uint32_t number = 0;
  const uint16_t* name_sheet = nullptr;
  const uint16_t* text = nullptr;
  // The same conditions as for a reference to cells: without a real sheet there is no workbook to
  // ask for the name.
  const bool known = sheet != nullptr && !IsMarker(sheet) && sheet->model == 0 &&
                     xls_external_name(sheet->workbook, node.extern_name.extern_sheet, node.extern_name.index,
                                       &number, &name_sheet, &text);
  if (!known) return ucs2_str_builder_append(b, xls_error_str(BIFF_ERR_NAME, locale));
  BrmResult rc = NO_ERROR;
  // A name of one sheet passes it as both ends, so the prefix shows a single name. A name of the
  // workbook itself has only the number in brackets before the '!'.
  if (name_sheet != nullptr) {
    rc = AppendWorkbookPrefix(b, number, name_sheet, name_sheet);
  } else {
    rc = AppendUnit(b, '[');
    if (rc == NO_ERROR) rc = ucs2_str_builder_append_int(b, static_cast<int32_t>(number));
    if (rc == NO_ERROR) rc = AppendAscii(b, "]!");
  }
  return rc != NO_ERROR ? rc : ucs2_str_builder_append(b, text);
}

// Declared ahead because arrays and their elements call each other.
BrmResult AppendBasic(ucs2_str_builder* b, xls_sheet_t* sheet, int32_t row, int32_t column,
                      const xls_basic_value_t& basic, const xls_locale* locale);

// {1,2;3,4}: ',' between items and ';' between rows whatever the locale.
BrmResult AppendArray(ucs2_str_builder* b, xls_sheet_t* sheet, int32_t row, int32_t column,
                      const xls_basic_value_t& array, const xls_locale* locale) {
  BrmResult rc = AppendUnit(b, '{');
  for (int32_t r = 0; rc == NO_ERROR && r < array.array->rows; ++r) {
    for (int32_t c = 0; rc == NO_ERROR && c < array.array->columns; ++c) {
      // No separator stands before the first element. Otherwise a new column brings ',' and the
      // start of a later row ';'.
      if (c > 0 || r > 0) rc = AppendUnit(b, c > 0 ? ',' : ';');
      const xls_basic_value_t& item = array.array->elements[static_cast<size_t>(r) * array.array->columns + c];
      // Elements lie row by row: with 3 columns, row 1 column 2 is element 5. An element that is
      // itself an array prints as nothing, since the text form has no nested braces, but its
      // separator remains.
      if (rc == NO_ERROR && item.type != XLS_VALUE_ARRAY) rc = AppendBasic(b, sheet, row, column, item, locale);
    }
  }
  return rc != NO_ERROR ? rc : AppendUnit(b, '}');
}

// Texts and arrays are written here, the remaining types by the formula bar's own formatter, so
// that a number or an error reads the same in a formula as in a cell.
BrmResult AppendBasic(ucs2_str_builder* b, xls_sheet_t* sheet, int32_t row, int32_t column,
                      const xls_basic_value_t& basic, const xls_locale* locale) {
  static const uint16_t kEmpty[] = {0};
  // Text without characters still has to show its quotes, or the operand would vanish from the
  // formula; a null pointer counts as empty text.
  if (basic.type == XLS_VALUE_TEXT) return ucs2_str_builder_append_escaped(b, basic.text ? basic.text : kEmpty, '"');
  if (basic.type == XLS_VALUE_ARRAY) return AppendArray(b, sheet, row, column, basic, locale);
  xls_value_t value{};
  value.kind = XLS_KIND_CONSTANT;
  // A plain copy that only borrows the payload for the call, so value is not freed here.
  value.constant = basic;
  xls_formula_bar_params bar{};
  bar.sheet = sheet;
  bar.row = static_cast<uint32_t>(row);
  bar.column = static_cast<uint32_t>(column);
  bar.value = &value;
  bar.locale = locale;
  bar.flags = Uses1904(sheet) ? XLS_FORMULA_BAR_1904 : 0;
  BrmResult rc = xls_create_formula_bar_str(&bar, false);
  if (rc != NO_ERROR) return rc;
  rc = ucs2_str_builder_append(b, bar.result);
  // The formatter allocates its result and the builder has taken the characters by now. On a
  // failed append the result is freed as well, before rc is returned.
  std::free(bar.result);
  return rc;
}

// Areas are stored as constants of kind range and resolved against the formula's cell. Other kinds
// besides plain constants have no text form and are refused.
BrmResult AppendConstant(ucs2_str_builder* b, xls_sheet_t* sheet, int32_t row, int32_t column,
                         const xls_value_t& value, const xls_locale* locale) {
  if (value.kind == XLS_KIND_RANGE) {
    return value.range != nullptr ? AppendRange(b, *value.range, row, column, locale) : generalErrNULLPointer;
  }
  if (value.kind != XLS_KIND_CONSTANT) return generalErrUnknownError;
  return AppendBasic(b, sheet, row, column, value.constant, locale);
}

BrmResult AppendFunction(ucs2_str_builder* b, xls_sheet_t* sheet, int32_t row, int32_t column,
                         const xls_packed_expr_t* packed, const xls_expr_t* node, const xls_locale* locale) {
  const expr_func_row_t* table_row = expr_func_row(node->func.number);
  // A function number without a table row still prints something, so the rest of the formula stays
  // readable. This check also comes before the number is used as an index into the locale's names.
  if (table_row == nullptr) return AppendAscii(b, "?()");
  // An empty local name only keeps the function from being typed; it still prints by its own.
  const uint16_t* local = locale != nullptr ? locale->function_names[node->func.number] : nullptr;
  BrmResult rc = ucs2_str_builder_append(b, local != nullptr && local[0] != 0 ? local : table_row->name);
  if (rc == NO_ERROR) rc = AppendUnit(b, '(');
  const uint16_t separator = ListSeparator(locale);
  for (int32_t i = 0; rc == NO_ERROR && i < expr_func_param_count(node); ++i) {
    if (i > 0) rc = AppendUnit(b, separator);
    if (rc == NO_ERROR) {
      // Each argument starts afresh at level 0: the parentheses of the call and the separators
      // already keep it apart, so no operator in it needs wrapping at its top.
      rc = xls_expr_node_to_input_str(b, sheet, row, column, packed, expr_func_param(packed, node, i), 0, locale);
    }
  }
  return rc != NO_ERROR ? rc : AppendUnit(b, ')');
}

// Another sheet's own name carries that sheet, which a formula on the sheet reads back as that name
// and not as its own sheet's or the workbook's; a name whose sheet was deleted is #REF!.
BrmResult AppendName(ucs2_str_builder* b, xls_sheet_t* sheet, const xls_expr_named_t* named,
                     const xls_locale* locale) {
  if (named == nullptr || named->text == nullptr) return ucs2_str_builder_append(b, xls_error_str(BIFF_ERR_NAME, locale));
  if (named->sheet == XLS_SHEET_DELETED) return ucs2_str_builder_append(b, xls_error_str(BIFF_ERR_REF, locale));
  // A name of the formula's own sheet or of the workbook prints bare. Marker values are excluded,
  // as they have no sheet name to show.
  const bool other = named->sheet != nullptr && named->sheet != sheet && !IsMarker(named->sheet);
  const BrmResult rc = other ? AppendSheetPrefix(b, named->sheet, named->sheet, locale) : NO_ERROR;
  return rc != NO_ERROR ? rc : ucs2_str_builder_append(b, named->text);
}

// Puts the text from mark on in parentheses.
BrmResult WrapFrom(ucs2_str_builder* b, uint16_t mark) {
  // Appending both characters makes the room: the stretch from mark then moves up one place, over
  // the new '(', and the ')' is already at the end. "x" becomes "x()" and then "(x)".
  BrmResult rc = AppendAscii(b, "()");
  if (rc != NO_ERROR) return rc;
  // Read only after the append, in case that moved the buffer.
  uint16_t* text = b->units + mark;
  const uint32_t length = b->count - 2u - mark;
  // Runs from the end downwards, since each unit would otherwise overwrite the next one before it
  // was moved.
  for (uint32_t i = length; i > 0; --i) text[i] = text[i - 1];
  text[0] = '(';
  return NO_ERROR;
}

// Prints an operator node with its operands, each of which comes back through
// xls_expr_node_to_input_str at the level set by this operator. Only valid for operator codes, as
// kOperators has no text for the others and ends at EXPR_OP_INTERSECT.
BrmResult AppendOperator(ucs2_str_builder* b, xls_sheet_t* sheet, int32_t row, int32_t column,
                         const xls_packed_expr_t* packed, const xls_expr_t* node, int parent_level,
                         const xls_locale* locale) {
  const OperatorForm& form = kOperators[node->op];
  // The level 0 of a whole formula or an argument is below every operator's, so nothing is wrapped
  // there. In (a+b)*c the sum, of level 3, is printed at 4 - 1 = 3 and gets its parentheses.
  const bool wrap = parent_level >= form.level;
  BrmResult rc = wrap ? AppendUnit(b, '(') : NO_ERROR;
  if (expr_is_binary_op(node->op)) {
    if (rc == NO_ERROR) {
      rc = xls_expr_node_to_input_str(b, sheet, row, column, packed, expr_binary_left(packed, node),
                                      form.level - form.left, locale);
    }
    if (rc == NO_ERROR) rc = AppendAscii(b, form.text);
    // Where the right operand begins; needed to look at its first character and to wrap it
    // afterwards.
    const uint16_t mark = b->count;
    if (rc == NO_ERROR) {
      rc = xls_expr_node_to_input_str(b, sheet, row, column, packed, expr_binary_right(packed, node),
                                      form.level - form.right, locale);
    }
    // A space before an apostrophe means nothing to the lexer: 'S'!A:A 'S'!1:1 would lose its
    // intersection, so the quoted right operand goes in parentheses.
    if (rc == NO_ERROR && node->op == EXPR_OP_INTERSECT && b->count > mark && b->units[mark] == '\'') {
      rc = WrapFrom(b, mark);
    }
  } else if (node->op == EXPR_OP_PERCENT) {
    if (rc == NO_ERROR) {
      rc = xls_expr_node_to_input_str(b, sheet, row, column, packed, expr_unary(packed, node), form.level, locale);
    }
    if (rc == NO_ERROR) rc = AppendUnit(b, '%');
  } else {
    // A sign inside a sign meets its own level and is wrapped: -(-a) and not --a.
    if (rc == NO_ERROR) rc = AppendAscii(b, form.text);
    if (rc == NO_ERROR) {
      rc = xls_expr_node_to_input_str(b, sheet, row, column, packed, expr_unary(packed, node), form.level, locale);
    }
  }
  if (rc == NO_ERROR && wrap) rc = AppendUnit(b, ')');
  return rc;
}

}  // namespace

// Appends a zero-based column as letters; 27 gives AB. The arithmetic is 64-bit so that adding 1
// to the highest 32-bit column does not wrap to 0, and seven letters are enough for that column
// too.
BrmResult xls_expr_render_colname(ucs2_str_builder* b, uint32_t column) {
  uint16_t letters[8];
  uint32_t n = 0;
  // Bijective base 26: A is 1, Z is 26, AA follows Z.
  for (uint64_t c = uint64_t{column} + 1; c > 0 && n < 7; c = (c - 1) / 26) letters[n++] = uint16_t('A' + (c - 1) % 26);
  uint16_t text[8];
  // The letters were found from the last to the first, so they are turned round here.
  for (uint32_t i = 0; i < n; ++i) text[i] = letters[n - 1 - i];
  text[n] = 0;
  return ucs2_str_builder_append(b, text);
}

// Writes one node and everything below it, choosing the form by operator code. parent_level is the
// level the surrounding operator prints this operand at and matters only to operators. row and
// column are the cell that relative references are resolved against. On an error the builder may
// already hold part of the text, so the caller has to discard it.
BrmResult xls_expr_node_to_input_str(ucs2_str_builder* b, xls_sheet_t* sheet, int32_t row, int32_t column,
                                     const xls_packed_expr_t* packed, const xls_expr_t* node, int parent_level,
                                     const xls_locale* locale) {
  // A null node is how a broken index or an empty inner formula arrives here, so accessor results
  // can be passed on unchecked.
  if (b == nullptr || node == nullptr) return generalErrNULLPointer;
  if (node->op > EXPR_OP_DELETED_AREA) return generalErrUnknownError;
  if (expr_is_binary_op(node->op) || expr_is_unary_op(node->op)) {
    return AppendOperator(b, sheet, row, column, packed, node, parent_level, locale);
  }
  switch (node->op) {
    case EXPR_OP_FUNC:
      return AppendFunction(b, sheet, row, column, packed, node, locale);
    case EXPR_OP_NAME:
      return AppendName(b, sheet, node->name.named, locale);
    case EXPR_OP_CONSTANT:
      return AppendConstant(b, sheet, row, column, node->constant, locale);
    case EXPR_OP_CELLREF:
      return AppendCellRef(b, node->cellref, row, column, locale);
    case EXPR_OP_ARRAY: {
      // An array constant prints the formula kept beside its value. Node indexes count within that
      // inner formula, so inner replaces packed for everything below.
      const xls_packed_expr_t* inner = expr_array(node);
      return xls_expr_node_to_input_str(b, sheet, row, column, inner, expr_root_expr(inner), parent_level, locale);
    }
    case EXPR_OP_SHARED: {
      // The shared formula is printed as if written in the current cell: its relative references
      // resolve against row and column, so every cell using it shows its own addresses. The parent
      // level is passed on, as the node itself adds no text.
      const xls_packed_expr_t* shared = expr_shared_expr(node);
      return xls_expr_node_to_input_str(b, sheet, row, column, shared, expr_root_expr(shared), parent_level, locale);
    }
    case EXPR_OP_REF3D_UNRESOLVED:
      return AppendOtherWorkbook(b, sheet, *node, locale);
    case EXPR_OP_DELETED_AREA_3D:
    case EXPR_OP_DELETED_AREA:
      return ucs2_str_builder_append(b, xls_error_str(BIFF_ERR_REF, locale));
    case EXPR_OP_EXTERN_NAME: {
      const xls_expr_named_t* named = node->extern_name.named;
      // A name that was never linked has only its numbers, from which the other workbook's entry
      // is looked up. A linked one prints from its own text, with its sheet in front when it has
      // one.
      if (named == nullptr) return AppendOtherWorkbookName(b, sheet, *node, locale);
      if (named->text == nullptr) return ucs2_str_builder_append(b, xls_error_str(BIFF_ERR_NAME, locale));
      BrmResult rc = named->sheet != nullptr ? AppendSheetPrefix(b, named->sheet, named->sheet, locale) : NO_ERROR;
      return rc != NO_ERROR ? rc : ucs2_str_builder_append(b, named->text);
    }
    case EXPR_OP_MISSING_ARG:
      // An omitted argument prints as nothing between its separators, as in F(1,,2).
      return NO_ERROR;
    default:
      return generalErrUnknownError;
  }
}

// Builds the complete text with its leading '='. On success the caller owns *text.
BrmResult xls_expr_to_input_str(xls_sheet_t* sheet, int32_t row, int32_t column, const xls_packed_expr_t* packed,
                                uint16_t** text, const xls_locale* locale) {
  if (packed == nullptr || text == nullptr) return generalErrNULLPointer;
  const xls_expr_t* root = expr_root_expr(packed);
  if (root == nullptr) return generalErrNULLPointer;
  // A cell of an array formula shows the whole array formula, resolved against its anchor.
  const xls_shared_expr* shared = root->op == EXPR_OP_SHARED ? root->shared : nullptr;
  const bool array = shared != nullptr && (shared->flags & XLS_SHARED_IS_ARRAY) != 0;
  if (array) {
    // Relative parts of an array formula are meant from its anchor, so each cell of the array
    // shows the same text whichever one was asked for.
    row = shared->array_anchor.row;
    column = shared->array_anchor.column;
  }
  ucs2_str_builder b;
  BrmResult rc = ucs2_str_builder_init(&b);
  if (rc != NO_ERROR) return rc;
  rc = AppendAscii(&b, array ? "{=" : "=");
  // The root has no operator around it, hence level 0.
  if (rc == NO_ERROR) rc = xls_expr_node_to_input_str(&b, sheet, row, column, packed, root, 0, locale);
  if (rc == NO_ERROR && array) rc = AppendUnit(&b, '}');
  if (rc == NO_ERROR) {
    *text = ucs2_str_builder_str(&b);
    // A text that could not be handed out counts as a lack of memory, so NO_ERROR always comes
    // with a text.
    if (*text == nullptr) rc = generalErrMemoryError;
  }
  // Reached on success and on failure alike once the builder is set up; steps after a failed one
  // are skipped by their rc checks instead of returning early.
  ucs2_str_builder_destroy(&b);
  return rc;
}
