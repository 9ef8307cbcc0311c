/*
 * Turns integers into list-number text and supplies the text, number format, alignment, indents
 * and bullet font of the predefined list levels. A level's text is a template: a character with
 * the value 0 to 8 stands for the number of that level, the others are literal. The getters check
 * their pointers, then style and level, and only then index the constant tables or expand a
 * pattern. Text and formatting of a level come from separate calls that share these tables, so a
 * bullet's character and font stay paired. There is no shared state; callers own the buffers.
 */
#include "lettrino-engine/store/lists/DAutoNumberUtils.h"

#include <new>

#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "lettrino-engine/store/lists/ListRecords.h"
#include "package/numbering/NumberLetters.h"
#include "platform/core/VString.h"

namespace lettrino {

using namespace lists;

namespace {

constexpr uint8_t kAlignLeft = 0;
constexpr uint8_t kAlignRight = 2;

// Decimal digits of |n| into digits (at least 11 bytes); the count.
uint32_t DecimalDigits(int32_t n, char* digits) {
  // Widening before the negation keeps the lowest int32_t from overflowing: it becomes 2147483648.
  // The sign itself is not written, so -42 gives "42".
  uint64_t magnitude = n < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(n)) : static_cast<uint64_t>(n);
  char reversed[24];
  uint32_t count = 0;
  // Testing at the end makes 0 yield one digit. The digits come out lowest first (305 gives 5, 0,
  // 3), hence the reversing copy below.
  do {
    reversed[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  for (uint32_t i = 0; i < count; ++i) digits[i] = reversed[count - 1 - i];
  return count;
}

// Must pass before style or level is used as an index, since the tables below are read without any
// check of their own.
bool ValidPredefined(uint32_t style, uint32_t level) {
  return style < DAutoNumberUtils::kPredefinedStyles && level < kListLevels;
}

struct LevelText {
  const char* pattern;  // '#' stands for the level's own placeholder, digits 0-8 after '%' for others
  uint8_t format;
};

// Builds a number text from a pattern in which "%k" is the placeholder of level k.
uint16_t BuildText(const char* pattern, uint32_t level, uint16_t* text) {
  uint16_t length = 0;
  // The length test keeps the output within kMaxListText, the room callers promise; a longer
  // pattern would be cut off.
  for (const char* c = pattern; *c != '\0' && length < DAutoNumberUtils::kMaxListText; ++c) {
    if (*c == '#') {
      // The level is stored as a raw value, not as a digit character: "#)" at level 2 becomes the
      // two characters 2 and ')'.
      text[length++] = static_cast<uint16_t>(level);
    } else if (*c == '%' && c[1] >= '0' && c[1] <= '8') {
      // Advancing c consumes the digit too, so "%3" yields the single character 3. A '%' without a
      // digit from 0 to 8 after it is copied as it stands.
      text[length++] = static_cast<uint16_t>(*++c - '0');
    } else {
      // Going through uint8_t prevents a char above 0x7F from being sign-extended into a different
      // 16-bit character.
      text[length++] = static_cast<uint8_t>(*c);
    }
  }
  return length;
}

// Repeats every three levels: 0, 3 and 6 are decimal, 1, 4 and 7 lower letters, 2, 5 and 8 lower
// Roman.
uint8_t CycleFormat(uint32_t level) {
  static constexpr uint8_t kCycle[3] = {kFormatArabic, kFormatLowerLetter, kFormatLowerRoman};
  return kCycle[level % 3];
}

// Roman levels differ from the others in two places that must agree: they are right-aligned, and
// their hanging indent is 180 instead of 360.
bool IsRoman(uint8_t format) { return format == kFormatUpperRoman || format == kFormatLowerRoman; }

struct Bullet {
  uint16_t character;
  const char* font;
};

constexpr Bullet kBulletFirstLevels[DAutoNumberUtils::kPredefinedStyles] = {
    {0x00B7, "Symbol"}, {0x006F, "Courier New"}, {0x00A7, "Wingdings"}, {0x00D8, "Wingdings"},
    {0x00FC, "Wingdings"}};
// Entry 0 serves levels 3 and 6 only, because level 0 takes its bullet from the table of first
// levels.
constexpr Bullet kBulletCycle[3] = {{0x00B7, "Symbol"}, {0x006F, "Courier New"}, {0x00A7, "Wingdings"}};
// Character and font are read by different methods but belong together: the code selects the
// intended glyph only in its own symbol font.
constexpr Bullet kOutlineBullets[kListLevels] = {
    {0x0076, "Wingdings"}, {0x00D8, "Wingdings"}, {0x00A7, "Wingdings"}, {0x00B7, "Symbol"}, {0x00A8, "Symbol"},
    {0x00D8, "Wingdings"}, {0x00A7, "Wingdings"}, {0x00B7, "Symbol"},    {0x00A8, "Symbol"}};

// Style matters only at level 0: style 3 gives 0x00D8 there, while level 4 gives entry 4 % 3 = 1
// of the cycle in every style.
Bullet BulletOf(uint32_t style, uint32_t level) {
  return level == 0 ? kBulletFirstLevels[style] : kBulletCycle[level % 3];
}

constexpr LevelText kOutlineStyle4[kListLevels] = {
    {"#.", kFormatUpperRoman},  {"#.", kFormatUpperLetter}, {"#.", kFormatArabic},
    {"#)", kFormatLowerLetter}, {"(#)", kFormatArabic},     {"(#)", kFormatLowerLetter},
    {"(#)", kFormatLowerRoman}, {"(#)", kFormatLowerLetter}, {"(#)", kFormatLowerRoman}};

// Read together with the first-line table: left plus first line is 360 times the level, for
// example 1224 - 504 = 720 at level 2. The hanging part widens with depth because this style's
// text gains two characters per level.
constexpr int32_t kOutline2Left[kListLevels] = {360, 792, 1224, 1728, 2232, 2736, 3240, 3744, 4320};
constexpr int32_t kOutline2FirstLine[kListLevels] = {-360, -432, -504, -648, -792, -936, -1080, -1224, -1440};

// The hanging flag is marked along with the first-line flag because one value carries both: a
// negative firstLine is a hanging indent.
void SetIndents(DParaFormat* para, int32_t left, int32_t firstLine) {
  para->leftIndent = left;
  para->firstLineIndent = firstLine;
  para->SetAttributeChange(DParaFormat::kLeftIndent, true);
  para->SetAttributeChange(DParaFormat::kFirstLineIndent, true);
  para->SetAttributeChange(DParaFormat::kHangingIndent, true);
}

// The attribute is marked only after the copy succeeded, so a failed copy does not announce a font
// name that was not set.
BrmResult SetSymbolFont(DCharFormat* chars, const char* font) {
  BrmResult result = chars->fontName.Copy(font, VString::kEncodingWindows1252);
  if (result != NO_ERROR) return result;
  chars->SetAttributeChange(DCharFormat::kFontName, true);
  chars->allScripts = 1;
  return NO_ERROR;
}

}  // namespace

// The number is built in a local string and appended at the end, so a failed conversion leaves
// text as it was. Formats without a case of their own fall back to decimal, and an empty
// conversion appends nothing.
BrmResult DAutoNumberUtils::ConcatOneAutoNumber(int32_t n, int8_t numberFormat, VString* text) {
  if (text == nullptr) return generalErrNULLPointer;
  VString number;
  BrmResult result = NO_ERROR;
  switch (numberFormat) {
    case kFormatUpperRoman: result = ::ConvertToRoman(n, true, &number); break;
    case kFormatLowerRoman: result = ::ConvertToRoman(n, false, &number); break;
    case kFormatUpperLetter: result = ::ConvertToLetter(n, true, &number); break;
    case kFormatLowerLetter: result = ::ConvertToLetter(n, false, &number); break;
    case kFormatOrdinal: result = ConvertToOrdinal(n, &number); break;
    case -1: return NO_ERROR;
    default: result = ConvertToArabic(n, &number); break;
  }
  if (result != NO_ERROR || number.GetNumBytes() == 0) return result;
  return text->Concat(number);
}

BrmResult DAutoNumberUtils::ConvertToArabic(int32_t n, VString* text) {
  if (text == nullptr) return generalErrNULLPointer;
  char digits[24];
  const uint32_t count = DecimalDigits(n, digits);
  return text->SetString(digits, count, VString::kEncodingWindows1252);
}

// ConvertToArabic also does the null check for text. The last two digits override the last one for
// 11, 12 and 13: 21 gives "21st", but 112 has 12 as its last two digits and gives "112th".
BrmResult DAutoNumberUtils::ConvertToOrdinal(int32_t n, VString* text) {
  BrmResult result = ConvertToArabic(n, text);
  if (result != NO_ERROR) return result;
  const int64_t magnitude = n < 0 ? -static_cast<int64_t>(n) : n;
  const int64_t ones = magnitude % 10;
  const int64_t tens = magnitude % 100;
  const char* suffix = "th";
  if (ones == 1 && tens != 11) suffix = "st";
  else if (ones == 2 && tens != 12) suffix = "nd";
  else if (ones == 3 && tens != 13) suffix = "rd";
  return text->Concat(suffix, VString::kEncodingWindows1252);
}

BrmResult DAutoNumberUtils::GetBulletedListText(uint32_t style, uint32_t level, uint16_t* text, uint16_t* length) {
  if (text == nullptr || length == nullptr) return generalErrNULLPointer;
  if (!ValidPredefined(style, level)) return generalErrInvalidParameter;
  text[0] = BulletOf(style, level).character;
  *length = 1;
  return NO_ERROR;
}

BrmResult DAutoNumberUtils::GetNumberedListText(uint32_t style, uint32_t level, uint8_t* numberFormat,
                                                uint8_t* alignment, uint16_t* text, uint16_t* length) {
  if (numberFormat == nullptr || alignment == nullptr || text == nullptr || length == nullptr)
    return generalErrNULLPointer;
  if (!ValidPredefined(style, level)) return generalErrInvalidParameter;
  static constexpr LevelText kFirstLevels[kPredefinedStyles] = {{"#.", kFormatArabic},
                                                                {"#)", kFormatArabic},
                                                                {"#.", kFormatUpperRoman},
                                                                {"#.", kFormatUpperLetter},
                                                                {"#)", kFormatLowerLetter}};
  // Only level 0 depends on the style. Style 1, level 0 gives "#)" in decimal; level 2 of any
  // style gives "#." in lower Roman, right-aligned.
  const LevelText entry = level == 0 ? kFirstLevels[style] : LevelText{"#.", CycleFormat(level)};
  *numberFormat = entry.format;
  *alignment = IsRoman(entry.format) ? kAlignRight : kAlignLeft;
  *length = BuildText(entry.pattern, level, text);
  return NO_ERROR;
}

BrmResult DAutoNumberUtils::GetOutlineListText(uint32_t style, uint32_t level, uint8_t* numberFormat,
                                               uint8_t* alignment, uint16_t* text, uint16_t* length) {
  if (numberFormat == nullptr || alignment == nullptr || text == nullptr || length == nullptr)
    return generalErrNULLPointer;
  if (!ValidPredefined(style, level)) return generalErrInvalidParameter;
  *alignment = kAlignLeft;
  switch (style) {
    case 0:
      // The call overwrites the left alignment set above, so Roman levels of this style still come
      // out right-aligned.
      return GetNumberedListText(0, level, numberFormat, alignment, text, length);
    case 1: {
      // The pattern changes every three levels while the format cycles within them: level 4 is a
      // lower letter in parentheses, stored as '(', 4, ')'.
      static constexpr const char* kPatterns[3] = {"#)", "(#)", "#."};
      *numberFormat = CycleFormat(level);
      *length = BuildText(kPatterns[level / 3], level, text);
      return NO_ERROR;
    }
    case 2: {
      *numberFormat = kFormatArabic;
      uint16_t count = 0;
      // Spells out the whole path: level 2 gives 0 . 1 . 2 . as six characters. Level 8 gives 18,
      // exactly kMaxListText, so more levels or a longer separator would need a larger buffer.
      for (uint32_t k = 0; k <= level; ++k) {
        text[count++] = static_cast<uint16_t>(k);
        text[count++] = '.';
      }
      *length = count;
      return NO_ERROR;
    }
    case 3:
      *numberFormat = kFormatBullet;
      text[0] = kOutlineBullets[level].character;
      *length = 1;
      return NO_ERROR;
    // Only style 4 arrives here, since ValidPredefined has refused anything higher.
    default:
      *numberFormat = kOutlineStyle4[level].format;
      *length = BuildText(kOutlineStyle4[level].pattern, level, text);
      return NO_ERROR;
  }
}

BrmResult DAutoNumberUtils::GetBulletedListFormatting(uint32_t style, uint32_t level, DParaFormat* para,
                                                      DCharFormat* chars) {
  if (para == nullptr || chars == nullptr) return generalErrNULLPointer;
  if (!ValidPredefined(style, level)) return generalErrInvalidParameter;
  SetIndents(para, static_cast<int32_t>(720 * (level + 1)), -360);
  return SetSymbolFont(chars, BulletOf(style, level).font);
}

BrmResult DAutoNumberUtils::GetNumberedListFormatting(uint32_t style, uint32_t level, DParaFormat* para,
                                                      DCharFormat* chars) {
  if (para == nullptr || chars == nullptr) return generalErrNULLPointer;
  if (!ValidPredefined(style, level)) return generalErrInvalidParameter;
  uint8_t format = 0;
  uint8_t alignment = 0;
  uint16_t text[kMaxListText];
  uint16_t length = 0;
  // Called only to learn the format; the text and alignment are dropped, but the buffer must still
  // have the full promised size.
  BrmResult result = GetNumberedListText(style, level, &format, &alignment, text, &length);
  if (result != NO_ERROR) return result;
  SetIndents(para, static_cast<int32_t>(720 * (level + 1)), IsRoman(format) ? -180 : -360);
  return NO_ERROR;
}

BrmResult DAutoNumberUtils::GetOutlineListFormatting(uint32_t style, uint32_t level, DParaFormat* para,
                                                     DCharFormat* chars) {
  if (para == nullptr || chars == nullptr) return generalErrNULLPointer;
  if (!ValidPredefined(style, level)) return generalErrInvalidParameter;
  const auto step = static_cast<int32_t>(level);
  switch (style) {
    case 1:
      SetIndents(para, 360 * (step + 1), -360);
      return NO_ERROR;
    case 2:
      SetIndents(para, kOutline2Left[level], kOutline2FirstLine[level]);
      return NO_ERROR;
    case 3:
      SetIndents(para, 360 * (step + 1), -360);
      return SetSymbolFont(chars, kOutlineBullets[level].font);
    // Styles 0 and 4 have no hanging indent: level 0 starts at 0 and each deeper level adds 720.
    default:
      SetIndents(para, 720 * step, 0);
      return NO_ERROR;
  }
}

}  // namespace lettrino
