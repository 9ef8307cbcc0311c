// The value tables and small value parsers of the property readers.
#include <cstring>

#include "lettrino-engine/docx-parts/WordPropertyReaders.h"
#include "platform/core/TextToInt.h"

namespace lettrino {

namespace word_property_values {

// One row of a lookup table: the attribute text as it appears in the XML and the number stored for
// it. Some tables have gaps in their codes, so the code is listed, not derived from the row's
// position.
struct NamedCode {
  const char* name;
  uint16_t code;
};

constexpr NamedCode kUnderlines[] = {
    {"single", 1},       {"words", 2},          {"double", 3},           {"dotted", 4},     {"thick", 6},
    {"dash", 7},         {"dotDash", 9},        {"dotDotDash", 10},      {"wave", 11},      {"dottedHeavy", 20},
    {"dashedHeavy", 23}, {"dashDotHeavy", 25},  {"dashDotDotHeavy", 26}, {"wavyHeavy", 27}, {"dashLong", 39},
    {"wavyDouble", 43},  {"dashLongHeavy", 55},
};

constexpr NamedCode kHighlights[] = {
    {"black", 1},    {"blue", 2},        {"cyan", 3},      {"green", 4},      {"magenta", 5},    {"red", 6},
    {"yellow", 7},   {"white", 8},       {"darkBlue", 9},  {"darkCyan", 10},  {"darkGreen", 11}, {"darkMagenta", 12},
    {"darkRed", 13}, {"darkYellow", 14}, {"darkGray", 15}, {"lightGray", 16},
};

constexpr NamedCode kShadings[] = {
    {"clear", 0},           {"solid", 1},           {"pct5", 2},
    {"pct10", 3},           {"pct20", 4},           {"pct25", 5},
    {"pct30", 6},           {"pct40", 7},           {"pct50", 8},
    {"pct60", 9},           {"pct70", 10},          {"pct75", 11},
    {"pct80", 12},          {"pct90", 13},          {"horzStripe", 14},
    {"vertStripe", 15},     {"diagStripe", 16},     {"reverseDiagStripe", 17},
    {"horzCross", 18},      {"diagCross", 19},      {"thinHorzStripe", 20},
    {"thinVertStripe", 21}, {"thinDiagStripe", 22}, {"thinReverseDiagStripe", 23},
    {"thinHorzCross", 24},  {"thinDiagCross", 25},  {"pct12", 37},
    {"pct15", 38},          {"pct35", 43},          {"pct37", 44},
    {"pct45", 46},          {"pct55", 49},          {"pct62", 51},
    {"pct65", 52},          {"pct85", 57},          {"pct87", 58},
    {"pct95", 60},
};

constexpr NamedCode kJustifications[] = {{"left", 0}, {"center", 1}, {"right", 2}, {"both", 3}, {"distribute", 4}};

// "clear" carries 0x80, the bit that ApplyUsedParagraphProperties tests to remove a tab stop
// instead of inserting one.
constexpr NamedCode kTabKinds[] = {{"left", 0},    {"center", 1}, {"right", 2},
                                   {"decimal", 3}, {"bar", 4},    {"clear", 0x80}};

constexpr NamedCode kTabLeaders[] = {{"dot", 1}, {"hyphen", 2}, {"underscore", 3}, {"heavy", 4}, {"middleDot", 5}};

// Compares the lengths first, so memcmp never runs past either string and text needs no
// terminating NUL. Upper and lower case differ, and a mere prefix does not match: "pct1" is not
// "pct10".
bool SameText(const char* text, unsigned length, const char* name) {
  return std::strlen(name) == length && std::memcmp(text, name, length) == 0;
}

// The code of a value in a table: true and *code when listed.
template <size_t N>
bool FindCode(const NamedCode (&table)[N], const char* text, unsigned length, uint16_t* code) {
  if (text == nullptr) return false;
  for (const NamedCode& entry : table) {
    if (!SameText(text, length, entry.name)) continue;
    *code = entry.code;
    return true;
  }
  return false;
}

// An unlisted text gives 0, which is also the code of "clear" among the shadings, so callers
// cannot tell the two apart.
template <size_t N>
uint16_t CodeOr0(const NamedCode (&table)[N], const char* text, unsigned length) {
  uint16_t code = 0;
  return FindCode(table, text, length, &code) ? code : 0;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Two decimal digits; -1 when either is no digit.
int TwoDigits(const char* text) {
  // Reads two characters without knowing the length, so the caller checks first that two remain.
  // The -1 lies below every range used in ParseDateTime and ends up as 0 there.
  if (text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') return -1;
  return (text[0] - '0') * 10 + (text[1] - '0');
}

// Keeps an out-of-range number from spilling into neighbouring bit fields once it is shifted: an
// hour of 75 would need seven bits, but its field has five.
uint32_t FieldIfWithin(int value, int low, int high) {
  return value >= low && value <= high ? static_cast<uint32_t>(value) : 0;
}

const DXMLTokenizerAttribute* AttributeAt(const DXMLTokenizerItem& item, unsigned attribute) {
  if (attribute >= item.attributeCount || item.attributes == nullptr) return nullptr;
  return &item.attributes[attribute];
}

}  // namespace word_property_values

using namespace word_property_values;

uint16_t UnderlineTypeFromText(const char* text, unsigned length) { return CodeOr0(kUnderlines, text, length); }
uint16_t HighlightColorFromText(const char* text, unsigned length) { return CodeOr0(kHighlights, text, length); }
uint16_t ShadingPatternFromText(const char* text, unsigned length) { return CodeOr0(kShadings, text, length); }
uint8_t TabLeaderFromText(const char* text, unsigned length) {
  return static_cast<uint8_t>(CodeOr0(kTabLeaders, text, length));
}

// Returns a flag besides the code because 0 is a real value here, left. On false *jc keeps what it
// held.
bool JustificationFromText(const char* text, unsigned length, uint8_t* jc) {
  uint16_t code = 0;
  if (!FindCode(kJustifications, text, length, &code)) return false;
  *jc = static_cast<uint8_t>(code);
  return true;
}

bool TabKindFromText(const char* text, unsigned length, uint8_t* kind) {
  uint16_t code = 0;
  if (!FindCode(kTabKinds, text, length, &code)) return false;
  *kind = static_cast<uint8_t>(code);
  return true;
}

uint16_t ParseUnderlineType(const DXMLTokenizerItem& item, unsigned attribute) {
  const DXMLTokenizerAttribute* a = AttributeAt(item, attribute);
  return a != nullptr ? UnderlineTypeFromText(a->value, a->valueLength) : 0;
}

uint16_t ParseHighlightColor(const DXMLTokenizerItem& item, unsigned attribute) {
  const DXMLTokenizerAttribute* a = AttributeAt(item, attribute);
  return a != nullptr ? HighlightColorFromText(a->value, a->valueLength) : 0;
}

uint16_t ParseShadingPattern(const DXMLTokenizerItem& item, unsigned attribute) {
  const DXMLTokenizerAttribute* a = AttributeAt(item, attribute);
  return a != nullptr ? ShadingPatternFromText(a->value, a->valueLength) : 0;
}

// Only three exact spellings switch off, so an empty value or "False" counts as true.
bool GetXMLBooleanAttrValue(const DXMLTokenizerItem& item, unsigned attribute) {
  const DXMLTokenizerAttribute* a = AttributeAt(item, attribute);
  if (a == nullptr) return true;
  return !(SameText(a->value, a->valueLength, "0") || SameText(a->value, a->valueLength, "off") ||
           SameText(a->value, a->valueLength, "false"));
}

uint32_t ParseHexString(const char* text, unsigned length) {
  if (text == nullptr) return 0;
  uint32_t value = 0;
  for (unsigned i = 0; i < length; ++i) {
    const char c = text[i];
    // One character outside the set discards the digits already gathered, so "12G" gives 0 and not
    // 0x12.
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return 0;
    // Four bits per digit: "1A" gives 1, then 16 + 10 = 26. Past eight digits the first ones are
    // shifted out, so "123456789" leaves 0x23456789.
    value = (value << 4) | static_cast<uint32_t>(HexDigit(c));
  }
  return value;
}

int32_t XmlDecimalValue(const DXMLTokenizerAttribute& attribute) {
  return natoi(attribute.value, attribute.valueLength);
}

bool XmlAttributeIs(const DXMLTokenizerAttribute& attribute, const char* name) {
  return SameText(attribute.name, attribute.nameLength, name);
}

bool XmlAttributeValueIs(const DXMLTokenizerAttribute* attribute, const char* text) {
  return attribute != nullptr && SameText(attribute->value, attribute->valueLength, text);
}

bool XmlItemIs(const DXMLTokenizerItem& item, const char* name) {
  return item.text != nullptr && SameText(item.text, item.length, name);
}

const DXMLTokenizerAttribute* FindXmlAttribute(const DXMLTokenizerItem& item, const char* name) {
  for (unsigned i = 0; i < item.attributeCount && item.attributes != nullptr; ++i) {
    if (XmlAttributeIs(item.attributes[i], name)) return &item.attributes[i];
  }
  return nullptr;
}

unsigned NextPropertyItem(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, bool* ended) {
  *ended = false;
  // At the end of the input or on an error *ended stays false, so a loop must also test the
  // returned code to stop.
  const unsigned rc = tokenizer->ParseItem(item);
  if (rc == xmlTokenizerOK && item->type == xmlItemEndTag) *ended = true;
  return rc;
}

// Walks the text once with position, which never exceeds length; that keeps each unsigned length -
// position from wrapping around. A number outside its range clears its own field only, and the
// others are still packed.
uint32_t ParseDateTime(const char* text, unsigned length) {
  if (text == nullptr) return 0;
  unsigned position = 0;
  // A leading minus would otherwise be found as the hyphen after the year; it is passed over and
  // the year is read without its sign.
  if (position < length && text[position] == '-') ++position;
  const void* hyphen = std::memchr(text + position, '-', length - position);
  int year = 0;
  if (hyphen != nullptr) {
    const unsigned end = static_cast<unsigned>(static_cast<const char*>(hyphen) - text);
    year = natoi(text + position, end - position);
    position = end + 1;
  } else {
    // Without a hyphen nothing more is read, and with year, month and day at 0 the result is 0.
    position = length;
  }
  int month = 0;
  if (length - position >= 3 && text[position + 2] == '-') {
    month = TwoDigits(text + position);
    position += 3;
  }
  int day = 0, hours = 0, minutes = 0;
  if (length - position >= 2) {
    day = TwoDigits(text + position);
    position += 2;
    if (position < length && text[position] == 'T') {
      ++position;
      // Hours count only when a colon follows two characters, so "T1015" leaves both hours and
      // minutes 0.
      if (length - position >= 3 && text[position + 2] == ':') {
        hours = TwoDigits(text + position);
        position += 3;
        if (length - position >= 2) minutes = TwoDigits(text + position);
      }
    }
  }
  // Nine bits hold 0 to 511, hence 2411 as the last year that fits.
  const uint32_t yearField = year >= 1900 && year <= 1900 + 511 ? static_cast<uint32_t>(year - 1900) : 0;
  // For 2009-03-12T10:15:00Z the fields are 15, 10 << 6, 12 << 11, 3 << 16 and 109 << 20, together
  // 0x06D3628F.
  return FieldIfWithin(minutes, 0, 59) | FieldIfWithin(hours, 0, 23) << 6 | FieldIfWithin(day, 1, 31) << 11 |
         FieldIfWithin(month, 1, 12) << 16 | yearField << 20;
}

}  // namespace lettrino
