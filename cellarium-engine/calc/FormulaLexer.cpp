/*
 * Splits formula text into tokens, one per Next() call, for a parser that pulls them until TOK_END
 * or TOK_LEXERROR. Next() picks a reader by the characters at cursor_, and the reader moves
 * cursor_ past what it took; Reference() and QuotedSheet() leave it alone when they decline, so
 * another reader can try the same text. Constants, texts and references are stored as nodes in the
 * shared builder and the token carries the node index, while names travel as allocated copies. Bad
 * input is described in the caller's error record, whereas failed calls and lack of memory go to
 * failure_.
 */
#include "cellarium-engine/calc/FormulaLexer.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "cellarium-engine/calc/CellValueLocale.h"
#include "cellarium-engine/calc/TextReference.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/util/Ucs2Builder.h"

namespace {

bool IsWhite(uint16_t c) { return (c >= 0x09 && c <= 0x0D) || c == 0x20; }
bool IsDigit(uint16_t c) { return c >= '0' && c <= '9'; }

// Characters before which white space is no intersection operator.
bool EndsIntersection(uint16_t c) {
  // Zero is listed because At() returns it past the end, so trailing blanks lead to TOK_END and
  // not to an intersection. The opening parenthesis is absent, so the blank in "A1 (B1)" does
  // count as one.
  switch (c) {
    case 0x0000: case 0x0022: case 0x0023: case 0x0025: case 0x0026: case 0x0027: case 0x0029: case 0x002A:
    case 0x002B: case 0x002C: case 0x002D: case 0x002F: case 0x003B: case 0x003C: case 0x003D: case 0x003E:
    case 0x005E: case 0x00AC: case 0x2215: case 0x2227: case 0x2228: case 0x2260: case 0x2264: case 0x2265:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Dollar sign, dot and underscore are not name characters here; Name() and Next() add them where
// they allow them.
bool xls_parser_is_name_char(uint16_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c)) return true;
  // The two code points left out are the multiplication and division signs, which sit among the
  // Latin letters.
  if (c >= 0x00C0 && c <= 0x024F) return c != 0x00D7 && c != 0x00F7;
  return (c >= 0x0260 && c <= 0x2C6C) || (c >= 0x2C74 && c <= 0x2C77) || c == 0xA721;
}

// The text is kept by pointer, not copied, so it has to outlive the lexer. The column and row are
// those of the formula's own cell, from which relative references are measured.
FormulaLexer::FormulaLexer(const uint16_t* text, uint32_t length, const xls_locale* locale,
                           const xls_parser_workbook* book, int32_t column, int32_t row, dynamic_expr_t* builder,
                           xls_parser_error_t* error)
    : text_(text),
      length_(length),
      cursor_(0),
      locale_(locale),
      book_(book),
      column_(column),
      row_(row),
      builder_(builder),
      error_(error),
      decimal_(LocaleDecimalSeparator(locale)),
      failure_(0) {}

// Run after operators and separators so that a following blank is not taken for an intersection:
// in "1+ A1" the blank before A would otherwise come out as TOK_SPACE.
void FormulaLexer::SkipSpaces() {
  while (At(cursor_) == ' ') ++cursor_;
}

// The first code set stands.
void FormulaLexer::SetError(uint32_t code, uint32_t start, uint32_t end) {
  if (error_->code != 0) return;
  error_->code = code;
  error_->start = static_cast<int32_t>(start);
  error_->end = static_cast<int32_t>(end);
}

// The node starts as a constant placeholder, and the caller must give it its real content through
// one of the expr_set functions. *index is meaningful only when this returns true.
bool FormulaLexer::NewNode(uint16_t* index) {
  const BrmResult r = expr_d_create(builder_, EXPR_OP_CONSTANT, index);
  if (r != 0) failure_ = r == generalErrUnknownError ? generalErrMemoryError : r;
  return r == 0;
}

// The lexeme is built before cursor_ moves, so its start is the first character of the token.
formula_lexeme FormulaLexer::Simple(int32_t token, uint32_t width, bool skip) {
  formula_lexeme out{token, 0, nullptr, cursor_};
  cursor_ += width;
  if (skip) SkipSpaces();
  return out;
}

formula_lexeme FormulaLexer::Next() {
  const uint32_t before = cursor_;
  while (IsWhite(At(cursor_))) ++cursor_;
  // The cursor is already past the blanks, so a whole run gives one TOK_SPACE and the next call
  // starts at the operand. "A1  B1" yields reference, space, reference; "A1 +B1" yields no space
  // token.
  if (cursor_ != before && !EndsIntersection(At(cursor_))) return formula_lexeme{TOK_SPACE, 0, nullptr, before};
  const uint16_t c = At(cursor_);
  if (c == 0) return formula_lexeme{TOK_END, 0, nullptr, cursor_};
  if (c == ':') return Simple(TOK_COLON, 1, true);
  if (c == '!') return Simple(TOK_BANG, 1, true);
  // A comma separates arguments only where the decimal separator is a dot; a semicolon does so in
  // any locale.
  if (c == ';' || (c == ',' && decimal_ == '.')) return Simple(TOK_SEP, 1, true);
  formula_lexeme ref{};
  // References go first because "A1" consists of name characters and Name() would swallow it.
  if (Reference(&ref)) return ref;
  // A false return alone means "not a reference"; failure_ tells a real breakdown apart from that.
  if (failure_ != 0) return formula_lexeme{TOK_LEXERROR, 0, nullptr, cursor_};
  if (IsDigit(c) || (c == decimal_ && IsDigit(At(cursor_ + 1)))) return Number();
  // Must precede Text(), which also accepts an apostrophe as its opening quote.
  if (c == '\'' && QuotedSheet(&ref)) return ref;
  if (failure_ != 0) return formula_lexeme{TOK_LEXERROR, 0, nullptr, cursor_};
  if (c == '"' || c == '\'') return Text();
  if (c == '#') return ErrorLiteral();
  if (xls_parser_is_name_char(c) || c == '$' || c == '_') return Name();
  switch (c) {
    case '<':
      if (At(cursor_ + 1) == '=') return Simple(TOK_LE, 2, true);
      if (At(cursor_ + 1) == '>') return Simple(TOK_NE, 2, true);
      return Simple('<', 1, true);
    case '>':
      if (At(cursor_ + 1) == '=') return Simple(TOK_GE, 2, true);
      return Simple('>', 1, true);
    case '%': case '&': case '(': case '*': case '+': case '-': case '/': case '=': case '^':
      return Simple(c, 1, true);
    case '{':
      return Simple(TOK_LBRACE, 1, false);
    default:
      // Other characters become tokens with their own code, leaving the grammar to judge them.
      // Blanks are not skipped, so the one after the closing parenthesis in "(A1) B1" still
      // reaches Next() as an intersection.
      return Simple(c, 1, false);
  }
}

bool FormulaLexer::Reference(formula_lexeme* out) {
  int32_t consumed = 0;
  bool is_reference = false;
  xls_reference ref{};
  const BrmResult r = xls_parse_reference(book_, text_ + cursor_, static_cast<int32_t>(length_ - cursor_), &consumed,
                                          &is_reference, &ref);
  if (r != 0) {
    failure_ = r;
    xls_free_reference(&ref);
    return false;
  }
  const bool named = ref.kind == xls_reference_one_sheet || ref.kind == xls_reference_sheet_range;
  bool resolved = is_reference && consumed > 0;
  if (resolved && named) {
    // A sheet name still present in the result means it was not turned into an index. Such text is
    // declined, not failed, and Next() goes on to the other readers.
    resolved = ref.first_sheet.name_length == 0 && book_ != nullptr && book_->sheet_at != nullptr &&
               (ref.kind == xls_reference_one_sheet || ref.second_sheet.name_length == 0);
  }
  xls_free_reference(&ref);
  if (!resolved) return false;

  xls_sheet_t* first_sheet = nullptr;
  xls_sheet_t* last_sheet = nullptr;
  if (named) {
    first_sheet = book_->sheet_at(book_->context, ref.first_sheet.sheet_index);
    last_sheet = ref.kind == xls_reference_sheet_range ? book_->sheet_at(book_->context, ref.second_sheet.sheet_index)
                                                        : first_sheet;
    if (first_sheet == nullptr || last_sheet == nullptr) return false;
  }
  const bool first_error = (ref.first.flags & XLS_REF_CELL_ERROR) != 0;
  const bool second_error = ref.range != 0 && (ref.second.flags & XLS_REF_CELL_ERROR) != 0;
  // Deletion is recorded by replacing the sheet. In a sheet range each end is marked by its own
  // corner; otherwise one bad corner marks both ends. A reference without a sheet keeps null.
  if (ref.kind == xls_reference_sheet_range) {
    if (first_error) first_sheet = XLS_SHEET_DELETED;
    if (second_error) last_sheet = XLS_SHEET_DELETED;
  } else if (ref.kind == xls_reference_deleted_sheet || first_error || second_error) {
    first_sheet = last_sheet = XLS_SHEET_DELETED;
  }
  auto corner = [&](const xls_reference_cell& cell, xls_sheet_t* sheet) {
    xls_cell_ref_t out_ref{};
    out_ref.sheet = sheet;
    out_ref.row_relative = (cell.flags & XLS_REF_ROW_RELATIVE) != 0 ? 1 : 0;
    out_ref.column_relative = (cell.flags & XLS_REF_COLUMN_RELATIVE) != 0 ? 1 : 0;
    // Relative coordinates are stored as offsets from the formula's cell and may be negative: with
    // row_ 4, a relative row 1 becomes -3, while an absolute row 1 stays 1.
    out_ref.row = out_ref.row_relative ? int32_t{cell.row} - row_ : cell.row;
    out_ref.column = out_ref.column_relative ? int32_t{cell.column} - column_ : cell.column;
    return out_ref;
  };
  const xls_cell_ref_t a = corner(ref.first, first_sheet);
  // A single cell over a sheet range repeats its cell on the last sheet, so it becomes an area
  // whose corners differ only by sheet.
  const xls_cell_ref_t b = ref.range != 0 ? corner(ref.second, last_sheet) : corner(ref.first, last_sheet);
  uint16_t index = 0;
  if (!NewNode(&index)) return false;
  xls_expr_t* node = expr_d_from_idx(builder_, index);
  // The relative flags count too: A1:A1 collapses to a single reference, but A1:$A$1 stays an area
  // even if the stored numbers agree.
  const bool same = a.sheet == b.sheet && a.row == b.row && a.column == b.column &&
                    a.row_relative == b.row_relative && a.column_relative == b.column_relative;
  if (same) {
    expr_set_ref_family(node, &a);
  } else {
    const xls_range_ref_t range{a, b};
    const BrmResult set = expr_set_area_family(node, &range);
    if (set != 0) {
      failure_ = set;
      return false;
    }
  }
  // The sheets passed are those after the replacement above, so the callback can receive
  // XLS_SHEET_DELETED.
  if (named && book_->add_sheet_ref != nullptr) {
    const BrmResult added = book_->add_sheet_ref(book_->context, first_sheet, last_sheet);
    if (added != 0) {
      failure_ = added;
      return false;
    }
  }
  *out = formula_lexeme{TOK_REFERENCE, index, nullptr, cursor_};
  // Moved last, so every earlier false return leaves the text untouched for another reader.
  cursor_ += static_cast<uint32_t>(consumed);
  return true;
}

formula_lexeme FormulaLexer::Number() {
  const uint32_t start = cursor_;
  uint32_t i = cursor_;
  while (IsDigit(At(i))) ++i;
  const uint32_t digits_end = i;
  const uint16_t after = At(i);
  std::string ascii;
  for (uint32_t k = start; k < i; ++k) ascii.push_back(static_cast<char>(At(k)));
  uint16_t index = 0;
  // Plain digits become an integer constant. A decimal separator or an E right after them selects
  // the double path, even if the E turns out not to start an exponent.
  if (after != 'e' && after != 'E' && after != decimal_) {
    int32_t integer = 0;
    const auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), integer);
    // Digits beyond the int32_t range, such as 3000000000, fail here and fall through to be read
    // as a double.
    if (r.ec == std::errc() && r.ptr == ascii.data() + ascii.size()) {
      if (!NewNode(&index)) return formula_lexeme{TOK_LEXERROR, 0, nullptr, start};
      expr_set_ptg_int(expr_d_from_idx(builder_, index), integer);
      cursor_ = i;
      return formula_lexeme{TOK_CONSTANT, index, nullptr, start};
    }
  } else {
    if (after == decimal_) {
      // std::from_chars expects a dot whatever the locale: with a decimal comma, "1,5e3" is
      // collected as "1.5e3" and gives 1500.
      ascii.push_back('.');
      ++i;
      while (IsDigit(At(i))) ascii.push_back(static_cast<char>(At(i++)));
    }
    if ((At(i) == 'e' || At(i) == 'E')) {
      uint32_t k = i + 1;
      std::string exponent = "e";
      if (At(k) == '+' || At(k) == '-') exponent.push_back(static_cast<char>(At(k++)));
      // The exponent is taken only if a digit follows. In "2e+" the number is 2 and "e+" stays for
      // the next call.
      if (IsDigit(At(k))) {
        while (IsDigit(At(k))) exponent.push_back(static_cast<char>(At(k++)));
        ascii += exponent;
        i = k;
      }
    }
  }
  double number = 0;
  const auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), number);
  // A number too large for a double would become an infinite constant, which no cell can hold.
  if (r.ec != std::errc() || !std::isfinite(number)) {
    SetError(XLS_PARSE_OUT_OF_RANGE, digits_end, i);
    cursor_ = i;
    return formula_lexeme{TOK_LEXERROR, 0, nullptr, start};
  }
  if (!NewNode(&index)) return formula_lexeme{TOK_LEXERROR, 0, nullptr, start};
  expr_set_ptg_num(expr_d_from_idx(builder_, index), number);
  cursor_ = i;
  return formula_lexeme{TOK_CONSTANT, index, nullptr, start};
}

formula_lexeme FormulaLexer::Text() {
  const uint32_t start = cursor_;
  uint16_t* content = nullptr;
  // The scan stops at the terminator; the text handed in is always terminated at length_.
  const uint16_t* after = ucs2_cpy_unescape(&content, text_ + cursor_);
  // A null return means no closing quote was found; the cursor then jumps to the end, so a further
  // call gives TOK_END. A non-null return with null content is a lack of memory.
  if (after == nullptr) {
    std::free(content);
    SetError(XLS_PARSE_MISSING_CLOSING_QUOTE, start, length_);
    cursor_ = length_;
    return formula_lexeme{TOK_LEXERROR, 0, nullptr, start};
  }
  if (content == nullptr) {
    failure_ = generalErrMemoryError;
    return formula_lexeme{TOK_LEXERROR, 0, nullptr, start};
  }
  uint16_t index = 0;
  if (!NewNode(&index)) {
    std::free(content);
    return formula_lexeme{TOK_LEXERROR, 0, nullptr, start};
  }
  // Until this call each failure path has to free content; from here on it is left to the node.
  expr_set_ptg_string(expr_d_from_idx(builder_, index), content);
  cursor_ = static_cast<uint32_t>(after - text_);
  SkipSpaces();
  return formula_lexeme{TOK_TEXT, index, nullptr, start};
}

// A sheet's name in apostrophes (doubled inside, as references quote it) right before '!'; anything
// else is left to the text lexer.
bool FormulaLexer::QuotedSheet(formula_lexeme* out) {
  const uint32_t start = cursor_;
  std::u16string name;
  uint32_t i = start + 1;
  for (; i < length_; ++i) {
    if (At(i) == '\'') {
      if (At(i + 1) != '\'') break;
      // Steps onto the second apostrophe of a pair so that one is stored: 'it''s'! gives the name
      // it's.
      ++i;
    }
    name.push_back(static_cast<char16_t>(At(i)));
  }
  if (i >= length_ || At(i + 1) != '!') return false;
  uint16_t* copy = ucs2_dupl(reinterpret_cast<const uint16_t*>(name.data()), static_cast<uint32_t>(name.size()));
  if (copy == nullptr) {
    failure_ = generalErrMemoryError;
    return false;
  }
  // Passes both the closing apostrophe and the exclamation mark, so no TOK_BANG follows a
  // TOK_SHEET.
  cursor_ = i + 2;
  SkipSpaces();
  *out = formula_lexeme{TOK_SHEET, 0, copy, start};
  return true;
}

formula_lexeme FormulaLexer::ErrorLiteral() {
  const uint32_t start = cursor_;
  biff_error_t code = BIFF_ERR_NULL;
  const int n = xls_match_error_str(text_ + cursor_, static_cast<int>(length_ - cursor_), locale_, &code);
  // No match leaves the cursor on the number sign and sets neither the error record nor failure_,
  // so the token itself is the signal, and calling again would return it again.
  if (n <= 0) return formula_lexeme{TOK_LEXERROR, 0, nullptr, start};
  uint16_t index = 0;
  if (!NewNode(&index)) return formula_lexeme{TOK_LEXERROR, 0, nullptr, start};
  expr_set_ptg_error(expr_d_from_idx(builder_, index), code);
  cursor_ += static_cast<uint32_t>(n);
  return formula_lexeme{TOK_CONSTANT, index, nullptr, start};
}

// Takes the longest run of name characters, dollars, dots and underscores, so "tax.rate_2" is one
// token. Blanks behind it are left for Next(), and the caller has to free the copied name.
formula_lexeme FormulaLexer::Name() {
  const uint32_t start = cursor_;
  uint32_t i = cursor_;
  while (xls_parser_is_name_char(At(i)) || At(i) == '$' || At(i) == '.' || At(i) == '_') ++i;
  uint16_t* name = ucs2_dupl(text_ + start, i - start);
  if (name == nullptr) {
    failure_ = generalErrMemoryError;
    return formula_lexeme{TOK_LEXERROR, 0, nullptr, start};
  }
  cursor_ = i;
  return formula_lexeme{TOK_NAME, 0, name, start};
}
