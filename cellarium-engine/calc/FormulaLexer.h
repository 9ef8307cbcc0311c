// The lexer of the formula parser: one token at a time from a cursor, with the locale's
// separators, error words and references; constants and references become builder nodes.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/calc/FormulaParser.h"

enum formula_token : int32_t {
  TOK_END = 0,
  TOK_NAME = 258,
  TOK_TEXT = 259,
  TOK_CONSTANT = 260,
  TOK_REFERENCE = 261,
  TOK_GE = 262,
  TOK_LE = 263,
  TOK_NE = 264,
  TOK_SEP = 266,
  TOK_BANG = 267,
  TOK_LEXERROR = 268,
  TOK_LBRACE = 269,
  TOK_COLON = 272,
  TOK_SHEET = 273,  // 'sheet name'! before a defined name; the lexeme's name is the sheet's name
  TOK_SPACE = ' ',
};

struct formula_lexeme {
  int32_t token;
  uint16_t node;      // builder node of a constant, text or reference
  uint16_t* name;     // identifier of a NAME (malloc), owned by the lexeme
  uint32_t start;     // where the token began
};

class FormulaLexer {
 public:
  FormulaLexer(const uint16_t* text, uint32_t length, const xls_locale* locale, const xls_parser_workbook* book,
               int32_t column, int32_t row, dynamic_expr_t* builder, xls_parser_error_t* error);

  // The next token; a failure of memory is reported through failure() with TOK_LEXERROR.
  formula_lexeme Next();
  uint32_t cursor() const { return cursor_; }
  BrmResult failure() const { return failure_; }

 private:
  uint16_t At(uint32_t i) const { return i < length_ ? text_[i] : 0; }
  void SkipSpaces();
  void SetError(uint32_t code, uint32_t start, uint32_t end);
  bool Reference(formula_lexeme* out);
  formula_lexeme Number();
  formula_lexeme Text();
  bool QuotedSheet(formula_lexeme* out);
  formula_lexeme ErrorLiteral();
  formula_lexeme Name();
  formula_lexeme Simple(int32_t token, uint32_t width, bool skip);
  bool NewNode(uint16_t* index);

  const uint16_t* text_;
  uint32_t length_;
  uint32_t cursor_;
  const xls_locale* locale_;
  const xls_parser_workbook* book_;
  int32_t column_;
  int32_t row_;
  dynamic_expr_t* builder_;
  xls_parser_error_t* error_;
  uint16_t decimal_;
  BrmResult failure_;
};

// Name characters of identifiers.
bool xls_parser_is_name_char(uint16_t c);
