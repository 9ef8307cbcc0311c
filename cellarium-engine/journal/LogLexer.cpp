/*
 * Turns the journal's bytes into lexemes one at a time, reading them through a small window over
 * the block cache. log_lexer_start prepares a state with an empty window; log_lex then skips
 * blanks, looks at one unit and hands over to the integer, text or keyword scanner, which share
 * that state. A scanner moves the position only when its lexeme is complete, so a refused one
 * leaves it at the lexeme's start. Text blocks come from the journal's own memory functions and go
 * back through log_free.
 */
#include "cellarium-engine/journal/LogLexer.h"

#include <cstring>

namespace {

constexpr uint32_t kIntegerSpan = 20;  // characters an integer is looked for in

// The unit at a position, or false at the end of the journal or on a read failure.
bool UnitAt(log_parser_state* s, uint32_t position, uint16_t* unit) {
  // The 64-bit sum keeps a position near UINT32_MAX from wrapping. With 512 bytes loaded from 0,
  // position 510 is served from the window and 512 reloads it. A step back before the window
  // reloads too, as the second pass of Text may need.
  if (position < s->window_start || uint64_t(position) + 2 > uint64_t(s->window_start) + s->window_length) {
    BrmResult error = NO_ERROR;
    s->window_start = position;
    s->window_length = ioc_read(s->log->cache, s->window, sizeof s->window, position, &error);
    if (s->window_length < 2) return false;
  }
  const uint32_t at = position - s->window_start;
  *unit = static_cast<uint16_t>(s->window[at] | (s->window[at + 1] << 8));
  return true;
}

bool IsBlank(uint16_t unit) { return unit == ' ' || unit == '\t'; }
bool IsDigit(uint16_t unit) { return unit >= '0' && unit <= '9'; }

void Integer(log_parser_state* s, log_lexeme* out) {
  const uint32_t start = s->position;
  uint32_t at = start;
  uint16_t unit = 0;
  bool negative = false;
  UnitAt(s, at, &unit);
  if (unit == '+' || unit == '-') {
    negative = unit == '-';
    at += 2;
  }
  int64_t value = 0;
  // A sign counts towards the span, which leaves 19 digits after it. The value stops growing once
  // above INT32_MAX, so it peaks at 21474836479 and cannot overflow int64_t.
  while ((at - start) / 2 < kIntegerSpan && UnitAt(s, at, &unit) && IsDigit(unit)) {
    // Past 32 bits the value only has to stay too large.
    if (value <= INT32_MAX) value = value * 10 + (unit - '0');
    at += 2;
  }
  s->position = at;
  // Negated in 64 bits, so that -2147483648 is accepted although its magnitude is above INT32_MAX.
  if (negative) value = -value;
  out->kind = value < INT32_MIN || value > INT32_MAX ? kLexInvalid : kLexInt;
  out->number = static_cast<int32_t>(value);
}

// A quoted text; false when it is not closed on its line or cannot be allocated.
bool Text(log_parser_state* s, log_lexeme* out) {
  // The first pass finds the closing quote and counts an escape pair as one unit, so the block can
  // be allocated at its exact size; the second pass decodes into it.
  uint32_t at = s->position + 2;
  uint32_t length = 0;
  uint16_t unit = 0;
  for (;; at += 2, ++length) {
    if (!UnitAt(s, at, &unit) || unit == '\n') return false;
    if (unit == '"') break;
    if (unit == '\\') {
      at += 2;
      if (!UnitAt(s, at, &unit) || unit == '\n') return false;
    }
  }
  const uint32_t end = at + 2;
  auto* text = static_cast<uint16_t*>(log_alloc(s, (size_t{length} + 1) * sizeof(uint16_t)));
  if (!text) return false;
  at = s->position + 2;
  for (uint32_t k = 0; k < length; ++k, at += 2) {
    UnitAt(s, at, &unit);
    if (unit == '\\') {
      at += 2;
      UnitAt(s, at, &unit);
      if (unit == 'n') unit = '\n';
    }
    text[k] = unit;
  }
  text[length] = 0;
  s->position = end;
  out->kind = kLexText;
  out->text = text;
  return true;
}

// Takes units up to a blank, LF, parenthesis or comma. A 64th unit, a zero or a unit outside
// Latin-1 refuses the word, and kind then stays kLexEnd.
bool Keyword(log_parser_state* s, log_lexeme* out) {
  uint32_t at = s->position;
  uint32_t length = 0;
  uint16_t unit = 0;
  while (UnitAt(s, at, &unit) && !IsBlank(unit) && unit != '\n' && unit != '(' && unit != ')' && unit != ',') {
    if (length == kLogKeywordMax || unit >= 0x100 || unit == 0) return false;
    out->word[length++] = static_cast<char>(unit);
    at += 2;
  }
  out->word[length] = '\0';
  s->position = at;
  out->kind = kLexKeyword;
  return true;
}

}  // namespace

void log_lexer_start(log_parser_state* state, xls_log* log, uint32_t position, log_cmd* cmd) {
  state->log = log;
  state->position = position;
  state->cmd = cmd;
  state->built = false;
  // A window of length 0 covers no position, so the first UnitAt reads from the cache.
  state->window_start = 0;
  state->window_length = 0;
}

void log_lex(log_parser_state* s, log_lexeme* out) {
  // Set first because the early returns and refused lexemes below rely on it.
  out->kind = kLexEnd;
  out->text = nullptr;
  out->number = 0;
  out->word[0] = '\0';
  out->start = s->position;
  uint16_t unit = 0;
  while (UnitAt(s, s->position, &unit) && IsBlank(unit)) s->position += 2;
  if (!UnitAt(s, s->position, &unit)) return;
  const uint32_t start = s->position;
  out->start = start;
  switch (unit) {
    case '\n':
      s->position += 2;
      return;
    case '(':
    case ')':
    case ',':
      s->position += 2;
      out->kind = unit == '(' ? kLexOpen : unit == ')' ? kLexClose : kLexComma;
      return;
    case '"':
      if (!Text(s, out)) log_lex_stop_at(s, start);
      return;
    default:
      break;
  }
  if (unit == '+' || unit == '-' || IsDigit(unit)) {
    Integer(s, out);
    return;
  }
  if (!Keyword(s, out)) log_lex_stop_at(s, start);
}

void log_lex_stop_at(log_parser_state* state, uint32_t position) { state->position = position; }

void* log_alloc(log_parser_state* state, size_t size) {
  return state->log->mem.alloc(state->log->mem.context, size);
}

void log_free(log_parser_state* state, void* block) {
  if (block) state->log->mem.free(state->log->mem.context, block);
}
