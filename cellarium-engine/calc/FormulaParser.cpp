// The formula grammar by recursive descent, one function per precedence level, lowest first:
// comparisons, '&', '+' and '-', '*' and '/', '^' (right-associative), postfix '%', prefix '-' and
// '+', and the intersection (white space), which binds tightest. Nodes are created children
// first, so the builder's last node is the root.
#include "cellarium-engine/calc/FormulaParser.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "cellarium-engine/calc/FormatMatchSimple.h"
#include "cellarium-engine/calc/FormulaLexer.h"
#include "cellarium-engine/calc/FunctionTable.h"
#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/util/Ucs2Builder.h"

namespace {

// Nesting of parentheses, calls and prefix operators; deeper formulas fail as syntax errors
// instead of exhausting the stack.
constexpr int kMaxDepth = 1000;
// The function number whose argument limit Call raises to three when the first argument is an
// array node.
constexpr int32_t kIndexFunction = 29;

// Holds one level of nesting for as long as it lives, so every early return gives the level back.
// Copying is deleted because a copy would decrement the shared counter a second time.
class DepthGuard {
 public:
  explicit DepthGuard(int* depth) : depth_(depth) { ++*depth_; }
  ~DepthGuard() { --*depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  // The counter already includes this guard: with a limit of 1000 the 1000th level passes and the
  // 1001st fails.
  bool too_deep() const { return *depth_ > kMaxDepth; }

 private:
  int* depth_;
};

// Lets Arguments tell an omitted argument from an expression. A token outside this list, such as
// ')', makes the argument a missing one.
bool StartsExpression(int32_t token) {
  switch (token) {
    case TOK_CONSTANT: case TOK_TEXT: case TOK_REFERENCE: case TOK_NAME: case TOK_SHEET: case TOK_LBRACE:
    case '(': case '-': case '+': case '[':
      return true;
    default:
      return false;
  }
}

// Works with one token of lookahead, current_: a grammar function starts with it on the first
// token of its construct and, on success, leaves it on the first token after. The lexer shares the
// builder and creates the constant, text and reference nodes itself; the parser adds operators,
// names and calls. A false return means the parse is over, and failure_ tells a failed builder or
// lexer (nonzero) from a plain syntax error (0).
class Parser {
 public:
  Parser(const uint16_t* text, uint32_t length, const xls_locale* locale, const xls_parser_workbook* book,
         xls_sheet_t* sheet, int32_t column, int32_t row, dynamic_expr_t* builder, xls_parser_error_t* error)
      : lexer_(text, length, locale, book, column, row, builder, error),
        locale_(locale),
        book_(book),
        sheet_(sheet),
        builder_(builder),
        error_(error) {}

  // The lexeme's name is owned by whoever holds it; the last one read is still here when parsing
  // ends.
  ~Parser() { std::free(current_.name); }

  // true when the whole text is one expression.
  bool Parse() {
    Advance();
    uint16_t root = 0;
    if (!Expression(&root)) return false;
    // Text left over after a complete expression, such as the ')' of "1)", makes the whole formula
    // invalid.
    if (current_.token != TOK_END) return Syntax();
    return true;
  }

  BrmResult failure() const { return failure_; }
  uint32_t cursor() const { return lexer_.cursor(); }

 private:
  // Frees the name of the old token, so a function that needs it longer must first take the
  // pointer and null current_.name. The first failure is kept; later ones do not replace it.
  void Advance() {
    std::free(current_.name);
    current_ = lexer_.Next();
    if (lexer_.failure() != 0 && failure_ == 0) failure_ = lexer_.failure();
  }

  // Records nothing, only answers false. Unless SetError or the lexer has filled the error,
  // ParseInto works out code and position from where the lexer stopped.
  bool Syntax() { return false; }
  bool Ok() const { return failure_ == 0; }

  bool Make(uint32_t op, uint16_t* index) {
    const BrmResult r = expr_d_create(builder_, op, index);
    // An unspecific builder failure is reported as lack of memory; other codes pass through.
    if (r != 0 && failure_ == 0) failure_ = r == generalErrUnknownError ? generalErrMemoryError : r;
    return r == 0;
  }

  // The operand index is taken by value, so callers pass *out as left and out as the result. In
  // 1+2+3 the index of the first sum becomes the left operand of the second.
  bool Binary(uint32_t op, uint16_t left, uint16_t right, uint16_t* out) {
    if (!Make(op, out)) return false;
    expr_set_ptg_binary_family(expr_d_from_idx(builder_, *out), op, left, right);
    return true;
  }

  bool Unary(uint32_t op, uint16_t operand, uint16_t* out) {
    if (!Make(op, out)) return false;
    expr_set_ptg_unary_family(expr_d_from_idx(builder_, *out), op, operand);
    return true;
  }

  static int32_t ComparisonOp(int32_t token) {
    switch (token) {
      case '=': return EXPR_OP_EQ;
      case '<': return EXPR_OP_LT;
      case '>': return EXPR_OP_GT;
      case TOK_GE: return EXPR_OP_GE;
      case TOK_LE: return EXPR_OP_LE;
      case TOK_NE: return EXPR_OP_NE;
      // A negative value ends the loop in Expression, so the operator codes above must not be
      // negative.
      default: return -1;
    }
  }

  bool Expression(uint16_t* out) {
    if (!Concatenation(out)) return false;
    // Comparisons group from the left: 1<2=3 becomes (1<2)=3.
    for (int32_t op = ComparisonOp(current_.token); op >= 0; op = ComparisonOp(current_.token)) {
      Advance();
      uint16_t right = 0;
      if (!Ok() || !Concatenation(&right) || !Binary(static_cast<uint32_t>(op), *out, right, out)) return false;
    }
    // Catches a lexer failure met while fetching the token after the last operand, which the loop
    // would take for a normal end.
    return Ok();
  }

  bool Concatenation(uint16_t* out) {
    if (!Additive(out)) return false;
    while (current_.token == '&') {
      Advance();
      uint16_t right = 0;
      if (!Ok() || !Additive(&right) || !Binary(EXPR_OP_CONCAT, *out, right, out)) return false;
    }
    return true;
  }

  // Looping instead of recursing groups from the left: 5-2-1 becomes (5-2)-1, which is 2, not
  // 5-(2-1), which is 4.
  bool Additive(uint16_t* out) {
    if (!Multiplicative(out)) return false;
    while (current_.token == '+' || current_.token == '-') {
      // The operator is saved first because Advance replaces the token.
      const uint32_t op = current_.token == '+' ? EXPR_OP_ADD : EXPR_OP_SUB;
      Advance();
      uint16_t right = 0;
      if (!Ok() || !Multiplicative(&right) || !Binary(op, *out, right, out)) return false;
    }
    return true;
  }

  // Grouped from the left like sums: 8/4/2 becomes (8/4)/2, which is 1.
  bool Multiplicative(uint16_t* out) {
    if (!Power(out)) return false;
    while (current_.token == '*' || current_.token == '/') {
      const uint32_t op = current_.token == '*' ? EXPR_OP_MUL : EXPR_OP_DIV;
      Advance();
      uint16_t right = 0;
      if (!Ok() || !Power(&right) || !Binary(op, *out, right, out)) return false;
    }
    return true;
  }

  // Calls itself for the right operand, so 2^3^2 becomes 2^(3^2), which is 512. The left operand
  // comes from Percent and so includes its sign: -2^2 is (-2)^2, which is 4. A long chain of '^'
  // nests one call per operator, hence the depth guard.
  bool Power(uint16_t* out) {
    DepthGuard guard(&depth_);
    if (guard.too_deep()) return Syntax();
    if (!Percent(out)) return false;
    if (current_.token != '^') return true;
    Advance();
    uint16_t right = 0;
    return Ok() && Power(&right) && Binary(EXPR_OP_POW, *out, right, out);
  }

  // Each sign wraps what came before it, so 50%% becomes (50%)%, which is 0.005. As the operand
  // comes from Prefix, -50% is the percentage of -50.
  bool Percent(uint16_t* out) {
    if (!Prefix(out)) return false;
    while (current_.token == '%') {
      Advance();
      if (!Ok() || !Unary(EXPR_OP_PERCENT, *out, out)) return false;
    }
    return true;
  }

  // Each sign is a node of its own, so --1 gives two negations around the constant. Only a call
  // that consumes a sign takes a depth level.
  bool Prefix(uint16_t* out) {
    if (current_.token != '-' && current_.token != '+') return Intersection(out);
    DepthGuard guard(&depth_);
    if (guard.too_deep()) return Syntax();
    const uint32_t op = current_.token == '-' ? EXPR_OP_NEGATE : EXPR_OP_PLUS;
    Advance();
    uint16_t operand = 0;
    return Ok() && Prefix(&operand) && Unary(op, operand, out);
  }

  // The lexer decides which white space is an operator and sends TOK_SPACE for it. Both operands
  // are primaries, so a sign straight after that token is a syntax error.
  bool Intersection(uint16_t* out) {
    if (!Primary(out)) return false;
    while (current_.token == TOK_SPACE) {
      Advance();
      uint16_t right = 0;
      if (!Ok() || !Primary(&right) || !Binary(EXPR_OP_INTERSECT, *out, right, out)) return false;
    }
    return true;
  }

  bool Primary(uint16_t* out) {
    // Every operand passes here, so a failure of the very first Advance in Parse also ends the
    // parse at this point.
    if (!Ok()) return false;
    switch (current_.token) {
      case TOK_CONSTANT:
        *out = current_.node;
        Advance();
        return Ok();
      case TOK_TEXT:
        *out = current_.node;
        Advance();
        // Syntax() is false, so the condition holds only when no '!' follows; a text cannot stand
        // for a sheet name.
        return Ok() && (current_.token != TOK_BANG || Syntax());
      case TOK_REFERENCE:
        *out = current_.node;
        Advance();
        return Ok() && (current_.token != TOK_COLON || Syntax());
      case TOK_NAME:
        return NameOrCall(out);
      case TOK_SHEET: {
        // Ownership moves to this function. Had the pointer stayed in current_, Advance would free
        // it and the call below would free it again.
        uint16_t* sheet_name = current_.name;
        current_.name = nullptr;
        const bool ok = SheetQualifiedName(sheet_name, out);
        std::free(sheet_name);
        return ok;
      }
      case '(':
        return Parenthesised(out);
      case TOK_LBRACE:
        // Takes no result index because it never succeeds.
        return ArrayConstant();
      default:
        return Syntax();
    }
  }

  // The token after the name decides what it is: '(' makes it a function, '!' a sheet, ':' an
  // error, and anything else TRUE, FALSE or a defined name. The name is taken out of current_
  // since it is needed after the Advance, and is freed on every path.
  bool NameOrCall(uint16_t* out) {
    uint16_t* name = current_.name;
    current_.name = nullptr;
    Advance();
    bool ok = Ok();
    if (ok && current_.token == '(') {
      ok = Call(name, out);
    } else if (ok && current_.token == TOK_BANG) {
      ok = SheetQualifiedName(name, out);
    } else if (ok) {
      ok = current_.token != TOK_COLON && NameNode(name, out);
    }
    std::free(name);
    return ok;
  }

  // Sheet!Name: the defined name the sheet of that name owns, never the workbook's nor another
  // sheet's. The current token ends the sheet's name ('!' or a quoted sheet with its '!').
  bool SheetQualifiedName(const uint16_t* sheet_name, uint16_t* out) {
    if (book_ == nullptr || book_->sheet_index == nullptr || book_->sheet_at == nullptr || book_->find_name == nullptr) {
      return Syntax();
    }
    const int32_t at = book_->sheet_index(book_->context, sheet_name, ucs2_len(sheet_name));
    xls_sheet_t* sheet = at >= 0 ? book_->sheet_at(book_->context, at) : nullptr;
    if (sheet == nullptr) return Syntax();  // the error stands at what follows the '!'
    Advance();
    if (!Ok() || current_.token != TOK_NAME) return Syntax();
    uint16_t index = 0;
    xls_expr_named_t* named = book_->find_name(book_->context, sheet, current_.name, &index);
    if (named == nullptr || named->sheet != sheet) return Syntax();
    if (!Make(EXPR_OP_NAME, out)) return false;
    expr_set_name(expr_d_from_idx(builder_, *out), index, named);
    // The name lookup has to come first, because this Advance frees the name it reads.
    Advance();
    // A sheet's name cannot be called, qualify another name or begin a range, so these tokens are
    // refused here.
    return Ok() && current_.token != '(' && current_.token != TOK_BANG && current_.token != TOK_COLON;
  }

  // TRUE and FALSE in the locale's words, else a defined name of the workbook.
  bool NameNode(const uint16_t* name, uint16_t* out) {
    xls_value_t value{};
    // The boolean words are tried first, so a defined name spelled like one of them is not reached
    // from here.
    if (xls_format_match_simple(name, locale_, &value) && value.kind == XLS_KIND_CONSTANT &&
        value.constant.type == XLS_VALUE_BOOLEAN) {
      if (!Make(EXPR_OP_CONSTANT, out)) return false;
      expr_replace_with_constant(expr_d_from_idx(builder_, *out), &value);
      return true;
    }
    // The match may have produced some other kind of value, which is released before the name is
    // looked up.
    xls_free_value(&value);
    uint16_t index = 0;
    xls_expr_named_t* named = (book_ != nullptr && book_->find_name != nullptr)
                                  ? book_->find_name(book_->context, sheet_, name, &index)
                                  : nullptr;
    if (named == nullptr) return Syntax();
    if (!Make(EXPR_OP_NAME, out)) return false;
    expr_set_name(expr_d_from_idx(builder_, *out), index, named);
    return true;
  }

  // An omitted argument gets a node, which keeps the later arguments in their positions.
  bool Missing(std::vector<uint16_t>* items) {
    uint16_t index = 0;
    if (!Make(EXPR_OP_MISSING_ARG, &index)) return false;
    items->push_back(index);
    return true;
  }

  // arg_list: expr | expr SEP arg_list | SEP arg_list | (empty).
  bool Arguments(std::vector<uint16_t>* items) {
    // With ',' as the separator, "1,,3" gives 1, missing, 3; "1," gives 1, missing; "," gives two
    // missing items. An empty list gives one missing item, so on success the list is never empty
    // and callers may read items[0].
    for (;;) {
      if (current_.token == TOK_SEP) {
        if (!Missing(items)) return false;
        Advance();
        if (!Ok()) return false;
        continue;
      }
      // The token need not be the closing parenthesis; both callers test for that themselves.
      if (!StartsExpression(current_.token)) return Missing(items);
      uint16_t item = 0;
      if (!Expression(&item)) return false;
      items->push_back(item);
      if (current_.token != TOK_SEP) return true;
      Advance();
      if (!Ok()) return false;
    }
  }

  bool IsMissing(uint16_t index) { return expr_d_from_idx(builder_, index)->op == EXPR_OP_MISSING_ARG; }

  // The first error stays, including one the lexer has set in the same structure. Answers false so
  // that callers can return it directly.
  bool SetError(uint32_t code, uint32_t start, uint32_t end) {
    if (error_->code == 0) {
      error_->code = code;
      error_->start = static_cast<int32_t>(start);
      error_->end = static_cast<int32_t>(end);
    }
    return false;
  }

  // Reads the content as an argument list so that "()" and a list in parentheses get error codes
  // of their own. Parentheses leave no node: the index of the inner expression is passed on, and
  // the shape of the tree keeps the grouping.
  bool Parenthesised(uint16_t* out) {
    DepthGuard guard(&depth_);
    if (guard.too_deep()) return Syntax();
    Advance();
    std::vector<uint16_t> items;
    if (!Ok() || !Arguments(&items)) return false;
    if (current_.token != ')') return Syntax();
    const uint32_t at = cursor();
    if (items.size() == 1 && IsMissing(items[0])) return SetError(XLS_PARSE_INVALID_EMPTY, at - 2, at);
    // An omitted item counts too, so both (1,2) and (1,) end here when ',' is the separator.
    if (items.size() > 1) return SetError(XLS_PARSE_RANGES_NOT_SUPPORTED, at - 2, at);
    *out = items[0];
    Advance();
    return Ok();
  }

  // Checks the form of the array without building a node for it: a malformed one fails as a syntax
  // error, a well-formed one with XLS_PARSE_ARRAY_NOT_SUPPORTED.
  bool ArrayConstant() {
    Advance();
    for (;;) {
      if (!Ok()) return false;
      if (current_.token == '-') {
        Advance();
        // A minus may stand only before a constant, not before a name or a text.
        if (!Ok() || current_.token != TOK_CONSTANT) return Syntax();
      } else if (current_.token != TOK_CONSTANT && current_.token != TOK_NAME && current_.token != TOK_TEXT) {
        return Syntax();
      }
      Advance();
      if (!Ok()) return false;
      if (current_.token != ',' && current_.token != ';') break;
      Advance();
    }
    if (current_.token != '}') return Syntax();
    return SetError(XLS_PARSE_ARRAY_NOT_SUPPORTED, cursor(), cursor());
  }

  // Returns the function number, which is the row index, or -1. Rows without a name or with a
  // negative min_args cannot be called by name.
  int32_t FindFunction(const uint16_t* name) const {
    for (int32_t i = 0; i < EXPR_FUNC_COUNT; ++i) {
      const expr_func_row_t* row = expr_func_row(i);
      if (row == nullptr || row->name == nullptr || row->min_args < 0) continue;
      const unsigned short* local = locale_ != nullptr ? locale_->function_names[i] : nullptr;
      // A locale name replaces the table's name for that function; the table's name is matched
      // only where the locale has none.
      if (ucs2_cmpi(local != nullptr ? local : row->name, name) == 0) return i;
    }
    return -1;
  }

  // The arguments are parsed before the name is looked up, so an error inside them is met before
  // an unknown function is.
  bool Call(const uint16_t* name, uint16_t* out) {
    DepthGuard guard(&depth_);
    if (guard.too_deep()) return Syntax();
    Advance();
    std::vector<uint16_t> items;
    if (!Ok() || !Arguments(&items)) return false;
    if (current_.token != ')') return Syntax();
    // Arguments reports an empty list as one missing item. The node is already in the builder, so
    // it is marked as removed and left out of the list.
    if (items.size() == 1 && IsMissing(items[0])) {
      expr_d_from_idx(builder_, items[0])->op = EXPR_OP_REMOVED;  // F() has no argument
      items.clear();
    }
    const int32_t number = FindFunction(name);
    if (number < 0) return Syntax();
    const expr_func_row_t* row = expr_func_row(number);
    const int32_t count = static_cast<int32_t>(items.size());
    int32_t max_args = row->max_args;
    if (number == kIndexFunction && count > 0 && expr_d_from_idx(builder_, items[0])->op == EXPR_OP_ARRAY) {
      max_args = 3;
    }
    // Omitted arguments count, so F(,) has two; only F() has none.
    if (count < row->min_args) return SetError(XLS_PARSE_TOO_FEW_PARAMS, cursor(), cursor());
    if (count > max_args) return SetError(XLS_PARSE_TOO_MANY_PARAMS, cursor(), cursor());
    uint16_t* list = items.data();
    uint16_t* owned = nullptr;
    // A list longer than the node's inline room can be taken over by the node, so it must be a
    // malloc block and not the vector's storage.
    if (count > EXPR_FUNC_INLINE_PARAMS) {
      owned = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t) * items.size()));
      if (owned == nullptr) {
        failure_ = generalErrMemoryError;
        return false;
      }
      std::memcpy(owned, items.data(), sizeof(uint16_t) * items.size());
      list = owned;
    }
    if (!Make(EXPR_OP_FUNC, out)) {
      std::free(owned);
      return false;
    }
    expr_set_func_family(expr_d_from_idx(builder_, *out), number, &list, count);
    if (count > EXPR_FUNC_INLINE_PARAMS) std::free(list);  // null once the node took it
    Advance();
    return Ok();
  }

  FormulaLexer lexer_;
  const xls_locale* locale_;
  const xls_parser_workbook* book_;
  xls_sheet_t* sheet_;  // where the formula stands: its own defined names come first
  dynamic_expr_t* builder_;
  xls_parser_error_t* error_;
  // The lookahead token, owner of its name until a function takes it.
  formula_lexeme current_{};
  BrmResult failure_ = 0;
  // Shared by the guards in Power, Prefix, Parenthesised and Call. A pair of parentheses costs two
  // levels, its own and that of the Power inside, so 499 nested pairs around a constant use 999
  // levels and 500 pairs fail.
  int depth_ = 0;
};

// A right parenthesis without a left one (code 5 at its position) or a left one never closed
// (code 6); quoted texts are skipped.
void FindUnbalancedParen(const uint16_t* text, uint32_t length, xls_parser_error_t* error) {
  // In "(1))" the depth returns to 0 at position 2, so the ')' at 3 is reported as 3 to 4. In
  // "((1)" the depth is still 1 at the end, reported as 4 to 4.
  uint32_t depth = 0;
  uint32_t i = 0;
  while (i < length) {
    const uint16_t c = text[i];
    if (c == '"' || c == '\'') {
      // With a null destination the call only finds the end of the quoted text. An unterminated
      // quote stops the scan, and the depth counted so far decides.
      const uint16_t* after = ucs2_cpy_unescape(nullptr, text + i);
      if (after == nullptr) break;
      i = static_cast<uint32_t>(after - text);
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')') {
      if (depth == 0) {
        *error = {XLS_PARSE_MISSING_PAREN_OPEN, static_cast<int32_t>(i), static_cast<int32_t>(i + 1)};
        return;
      }
      --depth;
    }
    ++i;
  }
  if (depth > 0) {
    *error = {XLS_PARSE_MISSING_PAREN_CLOSE, static_cast<int32_t>(length), static_cast<int32_t>(length)};
  }
}

}  // namespace

BrmResult xls_parser_error_result(uint32_t code) {
  if (code == 0) return 0;
  if (code == XLS_PARSE_GENERAL_ERROR) return sdmErrEditGeneralParserError;
  // Codes 1 to 12 map to consecutive results: 5 gives 0x07371744. Code 13 is outside this run and
  // is tested before it.
  if (code <= XLS_PARSE_ARRAY_NOT_SUPPORTED) return 0x0737173F + code;
  return sdmErrEditInvalidExpression;
}

namespace {

// Parses text into the builder. Returns 0 with parsed true when the builder holds the formula, 0 with
// error filled on a syntax error, or the failure (error cleared).
BrmResult ParseInto(const uint16_t* text, const xls_locale* locale, const xls_parser_workbook* book, xls_sheet_t* sheet,
                    int32_t column, int32_t row, dynamic_expr_t* builder, xls_parser_error_t* error, bool* parsed) {
  *parsed = false;
  *error = xls_parser_error_t{0, 0, 0};
  const uint32_t length = ucs2_len(text);
  bool complete = false;
  BrmResult r = 0;
  uint32_t cursor = 0;
  {
    // The block ends the parser's life, freeing its last token, before the results are judged;
    // what is needed later is copied out first.
    Parser parser(text, length, locale, book, sheet, column, row, builder, error);
    complete = parser.Parse();
    r = parser.failure();
    cursor = parser.cursor();
  }
  // A failure outranks a syntax error, and clearing the error keeps the caller from seeing both.
  if (r != 0) {
    *error = xls_parser_error_t{0, 0, 0};
    return r;
  }
  if (!complete) {
    // An error set by the lexer or SetError is more exact than what the cursor can tell, so it
    // stays.
    if (error->code != 0) return 0;
    if (cursor < length) {
      *error = {XLS_PARSE_UNEXPECTED_TOKEN, static_cast<int32_t>(cursor), static_cast<int32_t>(cursor + 1)};
      return 0;
    }
    // The whole text was read, so parentheses are checked next: "(1+2" gets code 6 at its end,
    // while "1+" has none to blame and becomes XLS_PARSE_INVALID_EXPRESSION.
    FindUnbalancedParen(text, length, error);
    if (error->code == 0) {
      *error = {XLS_PARSE_INVALID_EXPRESSION, static_cast<int32_t>(cursor), static_cast<int32_t>(cursor)};
    }
    return 0;
  }
  if (builder->info.count == 0) {
    *error = {XLS_PARSE_GENERAL_ERROR, 0, static_cast<int32_t>(length)};
    return 0;
  }
  *parsed = true;
  return 0;
}

}  // namespace

BrmResult xls_parser(const uint16_t* text, const xls_locale* locale, const xls_parser_workbook* book,
                     xls_sheet_t* sheet, int32_t column, int32_t row, xls_parser_error_t* error,
                     xls_packed_expr_t* packed) {
  if (text == nullptr || error == nullptr || packed == nullptr) return generalErrNULLPointer;
  dynamic_expr_t builder{};
  BrmResult r = expr_d_init(&builder, 0);
  // Returns before ParseInto has reset *error, so only the result code means something here.
  if (r != 0) return r;
  bool parsed = false;
  r = ParseInto(text, locale, book, sheet, column, row, &builder, error, &parsed);
  // Packs into a local so that *packed changes only after both parsing and packing have succeeded.
  xls_packed_expr_t out{};
  if (r == 0 && parsed) r = expr_d_to_packed_expr(&out, &builder);
  expr_d_destroy(&builder);
  if (r == 0 && parsed) *packed = out;
  return r;
}

BrmResult xls_parser(const uint16_t* text, const xls_locale* locale, const xls_parser_workbook* book,
                     xls_sheet_t* sheet, int32_t column, int32_t row, xls_parser_error_t* error,
                     xls_packed_expr_t* packed, dynamic_expr_t* scratch, expr_node_blocks_t* blocks) {
  if (text == nullptr || error == nullptr || packed == nullptr || scratch == nullptr) return generalErrNULLPointer;
  BrmResult r = expr_d_begin_scratch(scratch);
  if (r != 0) return r;
  bool parsed = false;
  r = ParseInto(text, locale, book, sheet, column, row, scratch, error, &parsed);
  xls_packed_expr_t out{};
  if (r == 0 && parsed) r = expr_d_hand_out(&out, scratch, blocks);
  // Runs on success and failure alike, so the next formula finds the scratch builder empty.
  expr_d_clear(scratch);
  if (r == 0 && parsed) *packed = out;
  return r;
}
