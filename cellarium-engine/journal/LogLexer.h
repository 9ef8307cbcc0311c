// The journal reader's state for one line and its lexer, which turns the journal's UTF-16 units into
// integers, texts, punctuation and keywords.
#pragma once

#include <cstdint>

#include "cellarium-engine/journal/XlsLog.h"

constexpr uint32_t kLogKeywordMax = 63;

struct log_parser_state {
  xls_log* log;
  uint32_t position;  // advanced by the lexer
  log_cmd* cmd;       // filled by the grammar's actions
  bool built;         // cmd holds a command that must be released if the line is refused
  uint8_t window[512];  // journal bytes from window_start
  uint32_t window_start;
  uint32_t window_length;
};

enum log_lexeme_kind {
  kLexEnd,      // LF (consumed), end of the journal, or something that is no token (not consumed)
  kLexInvalid,  // an integer outside 32 bits
  kLexInt,
  kLexText,     // allocated through the journal; the caller owns it
  kLexOpen,
  kLexClose,
  kLexComma,
  kLexKeyword,  // one of the journal's words, in word
};

struct log_lexeme {
  log_lexeme_kind kind;
  uint32_t start;  // where the lexeme began
  int32_t number;
  uint16_t* text;
  char word[kLogKeywordMax + 1];
};

void log_lexer_start(log_parser_state* state, xls_log* log, uint32_t position, log_cmd* cmd);
// The next lexeme; keywords are checked against the journal's word list by the caller.
void log_lex(log_parser_state* state, log_lexeme* out);
// Moves the state back to the start of a lexeme that turned out to be no token.
void log_lex_stop_at(log_parser_state* state, uint32_t position);

// Memory of the reader, through the journal's functions.
void* log_alloc(log_parser_state* state, size_t size);
void log_free(log_parser_state* state, void* block);
