/*
 * Reads spreadsheet XML through the tokenizer: finds elements by a small path query, decodes
 * entities and turns attribute text into numbers, colours and cell references.
 * cel_xlx_query_element first compiles its query into steps and then runs them one after another
 * with SearchStep, each inside the element the step before it found. The tokenizer only moves
 * forward, so what a search passes over cannot be found by a later one. The attribute getters
 * share cel_xlx_attribute, which returns the raw, still escaped value, and tell a missing
 * attribute apart from a malformed one by their result code. Text is decoded by Unescape into a
 * Sink that writes either UTF-8 or UTF-16.
 */
#include "cellarium-engine/xlsx/XlxXml.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "cellarium-engine/util/CNumericLocale.h"
#include "cellarium-engine/util/Utf8.h"
#include "cellarium-engine/util/XlsArray.h"

namespace {

// --- the path query ---------------------------------------------------------------------------

enum Operator { kEqual, kLess, kLessEqual, kGreater, kGreaterEqual };

// attribute points into the query string and text at the caller's argument. Neither is copied, so
// a condition is valid only during the query call.
struct Condition {
  bool position;  // "position()", else an attribute
  const char* attribute;
  uint32_t attribute_length;
  Operator op;
  bool number;  // "%d", else "%s"
  int32_t value;
  const char* text;
};

// The name is a stretch of the query string without a null at its end, so it must be used together
// with name_length.
struct Step {
  const char* name;
  uint32_t name_length;
  bool text;  // "text()"
  uint32_t conditions;
  Condition condition[2];
};

// Reads one condition at *p; false when it is malformed.
bool CompileCondition(const char** p, Condition* c, va_list* args) {
  const char* s = *p;
  if (std::strncmp(s, "position()", 10) == 0) {
    c->position = true;
    s += 10;
  } else if (*s == '@') {
    c->position = false;
    // The name runs up to the operator, blanks included, so a query has to be written without a
    // blank in front of the operator.
    c->attribute = ++s;
    while (*s != 0 && *s != '=' && *s != '<' && *s != '>') ++s;
    if (*s == 0 || s == c->attribute) return false;
    c->attribute_length = static_cast<uint32_t>(s - c->attribute);
  } else {
    return false;
  }
  // The operators of two characters are tried first. Otherwise "<=" would be taken as '<' and the
  // '=' left over would fail the test for '%'.
  if (s[0] == '<' && s[1] == '=') {
    c->op = kLessEqual;
    s += 2;
  } else if (s[0] == '>' && s[1] == '=') {
    c->op = kGreaterEqual;
    s += 2;
  } else if (s[0] == '<' || s[0] == '>' || s[0] == '=') {
    c->op = s[0] == '<' ? kLess : s[0] == '>' ? kGreater : kEqual;
    s += 1;
  } else {
    return false;
  }
  if (s[0] != '%' || (s[1] != 'd' && s[1] != 's')) return false;
  c->number = s[1] == 'd';
  // Arguments are taken in the order their conditions stand in the query. The list is passed by
  // pointer, so that the next condition goes on behind this one.
  if (c->number) {
    c->value = va_arg(*args, int32_t);
  } else {
    c->text = va_arg(*args, const char*);
    if (c->text == nullptr) return false;
  }
  *p = s + 2;
  return true;
}

// Reads the step at *p (after any '/'); false when it is malformed.
bool CompileStep(const char** p, Step* step, va_list* args) {
  // For "row[@r>=%d and @r<=%d]" the name is "row", and the two conditions take two int arguments.
  const char* s = *p;
  *step = Step{};
  step->name = s;
  while (*s != 0 && *s != '/' && *s != '[') ++s;
  step->name_length = static_cast<uint32_t>(s - step->name);
  if (step->name_length == 0) return false;
  step->text = step->name_length == 6 && std::strncmp(step->name, "text()", 6) == 0;
  if (*s == '[') {
    ++s;
    for (;;) {
      // A third condition is refused here, before it could be written beyond the array of two.
      if (step->conditions == 2 || !CompileCondition(&s, &step->condition[step->conditions], args)) return false;
      ++step->conditions;
      // The word must stand between single blanks exactly as written; anything else is expected to
      // be the closing bracket.
      if (std::strncmp(s, " and ", 5) == 0) {
        s += 5;
        continue;
      }
      if (*s != ']') return false;
      ++s;
      break;
    }
  }
  *p = s;
  return true;
}

// The lengths are compared first, so a name never matches one that merely begins with it.
bool NameIs(const DXMLTokenizerItem* item, const char* name, uint32_t length) {
  return item->length == length && std::memcmp(item->text, name, length) == 0;
}

// The result points into item, so it should be used before the item is filled by the next parse.
const DXMLTokenizerAttribute* FindAttribute(const DXMLTokenizerItem* item, const char* name, uint32_t length) {
  for (uint32_t k = 0; k < item->attributeCount; ++k) {
    const DXMLTokenizerAttribute& a = item->attributes[k];
    if (a.nameLength == length && std::memcmp(a.name, name, length) == 0) return &a;
  }
  return nullptr;
}

// exact tells a caller of "<=" or ">=" whether the values were equal or only in order. The strict
// operators leave it alone, as equality cannot satisfy them.
template <typename T>
bool Compare(T a, Operator op, T b, uint8_t* exact) {
  switch (op) {
    case kEqual:
      if (exact != nullptr) *exact = a == b;
      return a == b;
    case kLessEqual:
      if (exact != nullptr) *exact = a == b;
      return a <= b;
    case kGreaterEqual:
      if (exact != nullptr) *exact = a == b;
      return a >= b;
    case kLess:
      return a < b;
    case kGreater:
      return a > b;
  }
  return false;
}

bool ConditionHolds(const Condition& c, const DXMLTokenizerItem* item, uint32_t position, uint8_t* exact) {
  if (c.position) return Compare<uint32_t>(position, c.op, static_cast<uint32_t>(c.value), exact);
  const DXMLTokenizerAttribute* a = FindAttribute(item, c.attribute, c.attribute_length);
  // An attribute that is absent fails the condition with every operator.
  if (a == nullptr) return false;
  if (c.number) {
    // Numbers are compared as unsigned 32-bit values, so "-1" counts as 4294967295. Reading stops
    // at the first character that is no digit.
    const long v = std::strtol(a->value, nullptr, 10);
    return Compare<uint32_t>(static_cast<uint32_t>(v), c.op, static_cast<uint32_t>(c.value), exact);
  }
  // The sign of strcmp is compared with 0, which lets the same operators order texts: "b" against
  // "a" gives a positive order, so '>' holds. The attribute value is compared without decoding its
  // entities.
  const int order = std::strcmp(a->value, c.text);
  return Compare<int>(order, c.op, 0, exact);
}

bool PredicateHolds(const Step& step, const DXMLTokenizerItem* item, uint32_t position, uint8_t* exact) {
  // Cleared for each candidate, so a near miss leaves no old answer behind. With two conditions
  // that set it, the second one decides.
  if (exact != nullptr) *exact = 0;
  for (uint32_t k = 0; k < step.conditions; ++k) {
    if (!ConditionHolds(step.condition[k], item, position, exact)) return false;
  }
  return true;
}

// Running out of input counts as not found; other codes keep their number.
BrmResult TokenizerResult(unsigned result) {
  return result == xmlTokenizerEndOfInput ? generalErrItemNotFound : static_cast<BrmResult>(result);
}

// Searches one step below the depth limit; on success the limit becomes the match's depth.
BrmResult SearchStep(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, const Step& step, int32_t* limit,
                     uint8_t* exact) {
  // Only the very next item is looked at, so text behind a child element is not found.
  if (step.text) {
    const unsigned r = tokenizer->ParseItem(item);
    if (r != xmlTokenizerOK) return TokenizerResult(r);
    return item->type == xmlItemCharacterData ? NO_ERROR : generalErrItemNotFound;
  }
  // Counts the elements of this name passed over so far, beginning with 0: "position()=%d" with 0
  // takes the first one. It counts from where the search starts, not from the start of the parent.
  uint32_t position = 0;
  for (;;) {
    const unsigned r = tokenizer->ParseItem(item);
    if (r != xmlTokenizerOK) return TokenizerResult(r);
    const bool tag = item->type == xmlItemStartTag || item->type == xmlItemEmptyElementTag;
    // An item at or above the limit means that the enclosing element is over. Blank text between
    // tags may also show up at that depth and does not end the search. On failure item keeps the
    // item that ended it, which the tokenizer has already consumed.
    if (item->depth <= *limit) {
      if (item->type == xmlItemCharacterData && cel_xlx_is_blank_text(item)) continue;
      return generalErrItemNotFound;
    }
    if (!tag) continue;
    if (NameIs(item, step.name, step.name_length)) {
      // A step without conditions takes the first element of its name and leaves exact as it was.
      if (step.conditions == 0 || PredicateHolds(step, item, position, exact)) {
        *limit = item->depth;
        return NO_ERROR;
      }
      ++position;
    }
    // The content of an element that did not match is skipped whole, so that a nested element of
    // the wanted name is not taken for a sibling. An empty tag has nothing to skip.
    if (item->type == xmlItemStartTag) {
      const unsigned s = tokenizer->SkipElement(nullptr, nullptr);
      if (s != xmlTokenizerOK) return TokenizerResult(s);
    }
  }
}

// --- entity decoding --------------------------------------------------------------------------

struct Sink {
  // Chooses which of the two pointers is used; the other one is null. Nothing here checks for
  // room, so the creator must provide enough for the whole text and its terminator.
  bool utf8;
  char* bytes;
  uint16_t* units;
  uint32_t length;

  void Put(uint32_t code) {
    if (!utf8) {
      // Characters above 0xFFFF take two units: 0x1F600 less 0x10000 is 0xF600, which gives D83D
      // and DE00.
      if (code >= 0x10000) {
        code -= 0x10000;
        units[length++] = static_cast<uint16_t>(0xD800 | code >> 10);
        units[length++] = static_cast<uint16_t>(0xDC00 | (code & 0x3FF));
      } else {
        units[length++] = static_cast<uint16_t>(code);
      }
      return;
    }
    if (code < 0x80) {
      bytes[length++] = static_cast<char>(code);
    } else if (code < 0x800) {
      bytes[length++] = static_cast<char>(0xC0 | code >> 6);
      bytes[length++] = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      bytes[length++] = static_cast<char>(0xE0 | code >> 12);
      bytes[length++] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
      bytes[length++] = static_cast<char>(0x80 | (code & 0x3F));
    } else {
      bytes[length++] = static_cast<char>(0xF0 | code >> 18);
      bytes[length++] = static_cast<char>(0x80 | (code >> 12 & 0x3F));
      bytes[length++] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
      bytes[length++] = static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // The terminator is not counted in length.
  void End() {
    if (utf8) {
      bytes[length] = 0;
    } else {
      units[length] = 0;
    }
  }
};

// White space ends an entity name as well as ';' does, and Unescape consumes whichever character
// it was.
bool EndsEntity(char c) { return c == ';' || c == ' ' || c == '\t' || c == '\n'; }

// The character of a numeric reference ("#65", "#x41"), or 0 when it names none.
uint32_t NumericReference(const char* name, uint32_t length) {
  // "#65" is read from index 1 in base 10, and "#x41" from index 2 in base 16 as 4 * 16 + 1; both
  // give 65, the letter A.
  uint32_t base = 10;
  uint32_t k = 1;
  if (length > 1 && (name[1] == 'x' || name[1] == 'X')) {
    base = 16;
    k = 2;
  }
  if (k >= length) return 0;
  uint32_t value = 0;
  for (; k < length; ++k) {
    const char c = name[k];
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return 0;
    }
    value = value * base + digit;
    // Testing after each digit also keeps value small enough that the next multiplication cannot
    // overflow 32 bits.
    if (value > 0x10FFFF) return 0;
  }
  // A surrogate is no character by itself, and encoding one would give malformed UTF-8.
  if (value >= 0xD800 && value <= 0xDFFF) return 0;
  return value;
}

// The character an entity name stands for, or 0 to drop it.
uint32_t EntityCharacter(const char* name, uint32_t length) {
  if (length > 0 && name[0] == '#') return NumericReference(name, length);
  // Only the first letters are compared, so the order of these tests and the length checks decide
  // which name is taken.
  if (length >= 4 && std::strncmp(name, "quot", 4) == 0) return '"';
  if (length >= 3 && std::strncmp(name, "amp", 3) == 0) return '&';
  if (length >= 2 && std::strncmp(name, "lt", 2) == 0) return '<';
  if (length >= 2 && std::strncmp(name, "gt", 2) == 0) return '>';
  if (length >= 4 && std::strncmp(name, "apos", 4) == 0) return '\'';
  return 0;
}

void Unescape(const char* source, Sink* sink, bool fold) {
  const auto* s = reinterpret_cast<const unsigned char*>(source);
  while (*s != 0) {
    if (*s == '&') {
      const char* name = reinterpret_cast<const char*>(s + 1);
      uint32_t length = 0;
      while (name[length] != 0 && !EndsEntity(name[length])) ++length;
      if (name[length] == 0) break;  // not terminated: dropped with the rest
      // An unknown name gives 0 and leaves nothing in the output. A character named by number is
      // put in directly, so "&#10;" stays a line feed even when fold is set.
      const uint32_t code = EntityCharacter(name, length);
      if (code != 0) sink->Put(code);
      // Steps over the '&', the name and the character that ended it: for "&lt;" that is 2 + 2 =
      // 4.
      s += length + 2;
      continue;
    }
    // Carriage returns are dropped, so that a CR LF pair counts as one line break and folds to a
    // single blank.
    if (*s == '\r') {
      ++s;
      continue;
    }
    if (*s == '\n') {
      sink->Put(fold ? ' ' : '\n');
      ++s;
      continue;
    }
    uint32_t code = 0;
    s += utf8_next_code_point(reinterpret_cast<const char*>(s), &code);
    sink->Put(code);
  }
  sink->End();
}

bool ParseUnsigned(const char* text, uint32_t* out) {
  // Blanks around the digits are allowed, but a sign, a fraction or an empty text is refused. out
  // is written only on success.
  const char* s = text;
  while (*s == ' ') ++s;
  if (*s < '0' || *s > '9') return false;
  uint64_t value = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    value = value * 10 + static_cast<uint64_t>(*s - '0');
    // The 64-bit value is tested after each digit, so it cannot overflow however long the text is:
    // "4294967296" fails here.
    if (value > UINT32_MAX) return false;
  }
  while (*s == ' ') ++s;
  if (*s != 0) return false;
  *out = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

BrmResult cel_xlx_query_element(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, uint8_t* exact,
                                const char* query, ...) {
  if (tokenizer == nullptr || item == nullptr || query == nullptr) return generalErrNULLPointer;
  const char* p = query;
  // An empty-element tag has no content: a search from it goes on among its siblings.
  int32_t limit = item->type == xmlItemEmptyElementTag ? item->depth - 1 : item->depth;
  // With -1 any depth is deep enough. The tokenizer is not rewound, so such a query still searches
  // onwards from its current place.
  if (*p == '/') {
    limit = -1;
    ++p;
  }
  if (*p == 0) return NO_ERROR;
  Step steps[8];
  uint32_t count = 0;
  va_list args;
  va_start(args, query);
  bool valid = true;
  // The whole query is compiled before the first item is read, so a malformed one fails with the
  // tokenizer unmoved. It may have up to eight steps.
  while (valid && *p != 0) {
    valid = count < 8 && CompileStep(&p, &steps[count], &args);
    if (!valid) break;
    // "text()" ends the query.
    if (steps[count++].text && *p != 0) valid = false;
    if (*p == '/') ++p;
  }
  va_end(args);
  if (!valid) return generalErrUnknownError;
  for (uint32_t k = 0; k < count; ++k) {
    // limit carries over from step to step: in "sheetData/row" the second step looks only inside
    // the sheetData that the first one found.
    const BrmResult rc = SearchStep(tokenizer, item, steps[k], &limit, exact);
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

BrmResult cel_xlx_skip_to_end_tags(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, const char* path) {
  if (tokenizer == nullptr || item == nullptr || path == nullptr) return generalErrNULLPointer;
  const char* p = path;
  // The names are taken from the inside outwards: "row/sheetData" leaves the current row and then
  // the sheetData around it.
  if (*p == '/') ++p;
  while (*p != 0) {
    const char* name = p;
    while (*p != 0 && *p != '/') ++p;
    const auto length = static_cast<uint32_t>(p - name);
    if (*p == '/') ++p;
    for (;;) {
      const unsigned r = tokenizer->ParseItem(item);
      if (r != xmlTokenizerOK) return TokenizerResult(r);
      if (item->type == xmlItemEndTag && NameIs(item, name, length)) break;
      // Elements that open on the way are skipped whole, so that their own end tags are not taken
      // for the one wanted.
      if (item->type == xmlItemStartTag) {
        const unsigned s = tokenizer->SkipElement(nullptr, nullptr);
        if (s != xmlTokenizerOK) return TokenizerResult(s);
      }
    }
  }
  return NO_ERROR;
}

void cel_xlx_unescape_utf8(const char* source, char* destination, bool fold) {
  if (source == nullptr || destination == nullptr) return;
  // The destination must hold as many bytes as the source, with its terminator, because decoding
  // never makes the text longer.
  Sink sink{true, destination, nullptr, 0};
  Unescape(source, &sink, fold);
}

BrmResult cel_xlx_unescape_text(const char* source, brm_stack_str_t* out, bool fold, bool utf8) {
  if (source == nullptr || out == nullptr) return generalErrNULLPointer;
  // No character or reference decodes to more bytes or units than it takes in the source.
  const BrmResult rc = brm_stack_create(out, static_cast<uint32_t>(std::strlen(source)), utf8 ? 1 : 0);
  if (rc != NO_ERROR) return rc;
  Sink sink{utf8, utf8 ? brm_stack_utf8(out) : nullptr, utf8 ? nullptr : brm_stack_ucs2(out), 0};
  Unescape(source, &sink, fold);
  return NO_ERROR;
}

BrmResult cel_xlx_read_element_text(DXMLTokenizer* tokenizer, brm_stack_str_t* out, bool fold, bool utf8) {
  if (tokenizer == nullptr || out == nullptr) return generalErrNULLPointer;
  // A local item is used, so the item the caller holds for the start tag stays as it is. The call
  // belongs right after that start tag.
  DXMLTokenizerItem item{};
  const unsigned r = tokenizer->ParseItem(&item);
  if (r != xmlTokenizerOK) return TokenizerResult(r);
  // An end tag at once means an element without text, which is a valid empty string and not an
  // error. The end tag is then consumed, whereas after real text it is still to come.
  if (item.type == xmlItemEndTag) return cel_xlx_unescape_text("", out, fold, utf8);
  if (item.type != xmlItemCharacterData) return generalErrItemNotFound;
  return cel_xlx_unescape_text(item.text, out, fold, utf8);
}

uint16_t* cel_xlx_dup_utf16(const char* utf8) {
  if (utf8 == nullptr) return nullptr;
  // One unit per byte is enough, since four UTF-8 bytes become at most two units. The memory comes
  // from malloc, and the caller has to free it.
  auto* out = static_cast<uint16_t*>(std::malloc((std::strlen(utf8) + 1) * sizeof(uint16_t)));
  return out != nullptr ? utf8_to_utf16(out, utf8) : nullptr;
}

const char* cel_xlx_attribute(const DXMLTokenizerItem* item, const char* name) {
  // The getters below rely on these null checks and do not test item and name themselves.
  if (item == nullptr || name == nullptr) return nullptr;
  const DXMLTokenizerAttribute* a = FindAttribute(item, name, static_cast<uint32_t>(std::strlen(name)));
  return a == nullptr ? nullptr : a->value;
}

const char* cel_xlx_relationship_id(const DXMLTokenizerItem* item) {
  if (item == nullptr) return nullptr;
  const char* usual = cel_xlx_attribute(item, "r:id");
  if (usual != nullptr) return usual;
  for (uint32_t k = 0; k < item->attributeCount; ++k) {
    const DXMLTokenizerAttribute& a = item->attributes[k];
    // Other prefixes may be bound to the relationships namespace, so a name such as "rel:id" is
    // accepted too. "xml:id" is excluded, because the prefix xml is reserved and never names a
    // relationship.
    if (a.nameLength > 3 && std::memcmp(a.name + a.nameLength - 3, ":id", 3) == 0 &&
        !(a.nameLength == 6 && std::memcmp(a.name, "xml", 3) == 0)) {
      return a.value;
    }
  }
  return nullptr;
}

BrmResult cel_xlx_get_text_attribute(const DXMLTokenizerItem* item, const char* name, brm_stack_str_t* out,
                                     bool utf8) {
  if (out == nullptr) return generalErrNULLPointer;
  // Set up before the lookup, so the caller can free out after a failure as well.
  brm_stack_init(out);
  const char* value = cel_xlx_attribute(item, name);
  if (value == nullptr) return generalErrItemNotFound;
  return cel_xlx_unescape_text(value, out, false, utf8);
}

BrmResult cel_xlx_get_uint_attribute(const DXMLTokenizerItem* item, const char* name, uint32_t* out) {
  if (out == nullptr) return generalErrNULLPointer;
  const char* value = cel_xlx_attribute(item, name);
  if (value == nullptr) return generalErrItemNotFound;
  // out keeps its value on both kinds of failure, so a default stored there beforehand survives.
  return ParseUnsigned(value, out) ? NO_ERROR : generalErrUnknownError;
}

BrmResult cel_xlx_get_double_attribute(const DXMLTokenizerItem* item, const char* name, double* out) {
  if (out == nullptr) return generalErrNULLPointer;
  const char* value = cel_xlx_attribute(item, name);
  if (value == nullptr) return generalErrItemNotFound;
  char* end = nullptr;
  const locale_t c = c_numeric_locale();
  // The C locale makes the point the decimal separator whatever the process uses. Plain strtod is
  // only the way out when that locale could not be had.
  const double v = c != (locale_t)0 ? strtod_l(value, &end, c) : std::strtod(value, &end);
  if (end == value) return generalErrUnknownError;
  while (*end == ' ') ++end;
  // Only blanks may follow the number. strtod also reads the word "nan", which is why NaN has to
  // be refused separately.
  if (*end != 0 || std::isnan(v)) return generalErrUnknownError;
  *out = v;
  return NO_ERROR;
}

bool cel_xlx_get_bool_attribute(const DXMLTokenizerItem* item, const char* name, bool fallback) {
  const char* value = cel_xlx_attribute(item, name);
  if (value == nullptr) return fallback;
  // Text other than these four spellings gives the fallback, just as a missing attribute does.
  if (std::strcmp(value, "1") == 0 || std::strcmp(value, "true") == 0) return true;
  if (std::strcmp(value, "0") == 0 || std::strcmp(value, "false") == 0) return false;
  return fallback;
}

void cel_xlx_get_rgb_attribute(const DXMLTokenizerItem* item, const char* name, DRGBValue* out) {
  if (out == nullptr) return;
  // The colours become 0 when the attribute is missing, while flag keeps what it held.
  out->red = out->green = out->blue = 0;
  const char* value = cel_xlx_attribute(item, name);
  if (value == nullptr) return;
  // Eight hex digits hold flag, red, green and blue from the top: "FF336699" gives 0xFF, 0x33,
  // 0x66 and 0x99. With six digits flag becomes 0.
  const uint32_t v = static_cast<uint32_t>(std::strtoul(value, nullptr, 16));
  out->flag = static_cast<uint8_t>(v >> 24);
  out->red = static_cast<uint8_t>(v >> 16);
  out->green = static_cast<uint8_t>(v >> 8);
  out->blue = static_cast<uint8_t>(v);
}

uint32_t cel_xlx_parse_column(const char* text, uint32_t length, uint32_t* column) {
  if (text == nullptr || column == nullptr) return 0;
  // The letters form a number in base 26 with digits from 1 to 26: "AB" is 1 * 26 + 2 = 28, which
  // is column 27 counted from zero. The result is the number of characters used, or 0 on failure
  // with column unchanged.
  uint32_t value = 0;
  uint32_t k = 0;
  for (; k < length; ++k) {
    const char c = text[k];
    uint32_t letter = 0;
    if (c >= 'A' && c <= 'Z') {
      letter = static_cast<uint32_t>(c - 'A' + 1);
    } else if (c >= 'a' && c <= 'z') {
      letter = static_cast<uint32_t>(c - 'a' + 1);
    } else {
      break;
    }
    value = value * 26 + letter;
    // Testing inside the loop stops a long run of letters before value could overflow.
    if (value > kXlxMaxColumns) return 0;
  }
  if (k == 0) return 0;
  *column = value - 1;
  return k;
}

uint32_t cel_xlx_parse_row(const char* text, uint32_t length, uint32_t* row) {
  if (text == nullptr || row == nullptr) return 0;
  uint32_t value = 0;
  uint32_t k = 0;
  for (; k < length && text[k] >= '0' && text[k] <= '9'; ++k) {
    value = value * 10 + static_cast<uint32_t>(text[k] - '0');
    if (value > kXlxMaxRows) return 0;
  }
  // Rows count from one in the text, so "0" is refused; value - 1 would otherwise wrap.
  if (k == 0 || value == 0) return 0;
  *row = value - 1;
  return k;
}

// Returns how many characters were used and leaves the check of what follows to the caller.
// "A1:B3" gives 5 with columns 0 to 1 and rows 0 to 2. Both corners need a column and a row, so
// "A:C" gives 0. The corners are not sorted, and after a failure out may be partly filled.
uint32_t cel_xlx_parse_range_ref(const char* text, cell_rect_t* out) {
  if (text == nullptr || out == nullptr) return 0;
  const auto length = static_cast<uint32_t>(std::strlen(text));
  uint32_t column = 0;
  uint32_t row = 0;
  uint32_t used = cel_xlx_parse_column(text, length, &column);
  if (used == 0) return 0;
  out->first_column = static_cast<int32_t>(column);
  uint32_t n = cel_xlx_parse_row(text + used, length - used, &row);
  if (n == 0) return 0;
  out->first_row = static_cast<int32_t>(row);
  used += n;
  if (text[used] != ':') {
    out->last_row = out->first_row;
    out->last_column = out->first_column;
    return used;
  }
  ++used;
  n = cel_xlx_parse_column(text + used, length - used, &column);
  if (n == 0) return 0;
  out->last_column = static_cast<int32_t>(column);
  used += n;
  n = cel_xlx_parse_row(text + used, length - used, &row);
  if (n == 0) return 0;
  out->last_row = static_cast<int32_t>(row);
  return used + n;
}

BrmResult cel_xlx_read_cell_ref_attribute(const DXMLTokenizerItem* item, cell_rect_t* out) {
  if (out == nullptr) return generalErrNULLPointer;
  const char* value = cel_xlx_attribute(item, "r");
  if (value == nullptr) return generalErrItemNotFound;
  // Parsed into a local first, so that out changes only on success.
  cell_rect_t rect{};
  const uint32_t used = cel_xlx_parse_range_ref(value, &rect);
  // The reference must take up the whole value, so trailing characters make it malformed.
  if (used == 0 || value[used] != 0) return generalErrUnknownError;
  // A range is well formed but not a single cell, hence the different code. "B2:B2" passes.
  if (rect.first_row != rect.last_row || rect.first_column != rect.last_column) return generalErrNotImplemented;
  *out = rect;
  return NO_ERROR;
}

bool cel_xlx_is_blank_text(const DXMLTokenizerItem* item) {
  if (item == nullptr || item->type != xmlItemCharacterData) return false;
  // Text of length 0 counts as blank. The raw text is tested, so a blank written as "&#32;" does
  // not.
  for (uint32_t k = 0; k < item->length; ++k) {
    const char c = item->text[k];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

bool cel_xlx_item_is_element(const DXMLTokenizerItem* item, const char* name) {
  if (item == nullptr || name == nullptr) return false;
  if (item->type != xmlItemStartTag && item->type != xmlItemEmptyElementTag) return false;
  // The name is compared with its prefix, so "x:row" is not "row".
  return NameIs(item, name, static_cast<uint32_t>(std::strlen(name)));
}

bool cel_xlx_string_in_list(const char* text, const char* const* list) {
  if (text == nullptr || list == nullptr) return false;
  // The list has no count and must end with a null pointer.
  for (; *list != nullptr; ++list) {
    if (std::strcmp(text, *list) == 0) return true;
  }
  return false;
}

bool cel_xlx_item_name_in_list(const DXMLTokenizerItem* item, const char* const* list) {
  // The kind of item is not tested here, so an end tag matches as well as a start tag.
  return item != nullptr && cel_xlx_string_in_list(item->text, list);
}

void* cel_xlx_find_named(xls_array* array, const char* name) {
  if (array == nullptr || name == nullptr) return nullptr;
  for (uint32_t k = 0; k < array->count; ++k) {
    void* element = xls_array_slot(array, k);
    // Works for any element type whose first member is its name pointer. Elements without a name
    // are passed over, the first match wins, and the result points into the array itself.
    const char* element_name = *static_cast<const char* const*>(element);
    if (element_name != nullptr && std::strcmp(element_name, name) == 0) return element;
  }
  return nullptr;
}
