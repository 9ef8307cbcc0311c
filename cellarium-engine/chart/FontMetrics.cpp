#include "cellarium-engine/chart/FontMetrics.h"

#include <cstring>

extern const uint16_t kFeWidths0[1760];
extern const uint16_t kFeWidths1[1760];
extern const uint16_t kFeWidths2[1649];
extern const uint16_t kFeWidths3[1649];
extern const uint16_t kFeWidths4[1760];
extern const uint16_t kFeWidths5[1760];
extern const uint16_t kFeWidths6[1707];
extern const uint16_t kFeWidths7[1707];

namespace {

constexpr uint32_t kFixedAdvance = 1229;
constexpr uint32_t kIdeographAdvance = 1800;

struct Range {
  uint16_t first;
  uint16_t last;
  uint8_t faces;  // bit per face 0 to 7
};

// The ranges the width tables cover, in table order.
constexpr Range kRanges[] = {
    {0x0020, 0x01FF, 0xFF}, {0x02C6, 0x0323, 0xFF}, {0x037E, 0x03CE, 0xFF}, {0x0401, 0x045F, 0xFF},
    {0x0490, 0x04E9, 0xFF}, {0x1E80, 0x1EF9, 0xFF}, {0x200C, 0x20AC, 0xF3}, {0x200C, 0x2044, 0x0C},
    {0x207F, 0x20AC, 0x0C}, {0x2105, 0x215E, 0xFF}, {0x2190, 0x21A8, 0xFF}, {0x2202, 0x2265, 0xFF},
    {0x2302, 0x2321, 0xFF}, {0x2500, 0x25E6, 0xFF}, {0x263A, 0x266B, 0xFF}, {0xE801, 0xE83A, 0x33},
    {0xE801, 0xE805, 0xCC}, {0xF001, 0xF031, 0xFF}, {0xFB01, 0xFB02, 0xFF},
};

const uint16_t* const kTables[8] = {kFeWidths0, kFeWidths1, kFeWidths2, kFeWidths3,
                                    kFeWidths4, kFeWidths5, kFeWidths6, kFeWidths7};

const fe_info kInfo[5] = {{2048, 1825, -443}, {2048, 1854, -434}, {2048, 1705, -615}, {2048, 1841, -432},
                          {2048, 2059, -450}};

uint32_t Lookup(uint32_t face, uint16_t c) {
  uint32_t base = 0;
  for (const Range& r : kRanges) {
    if ((r.faces & (1u << face)) == 0) continue;
    if (c >= r.first && c <= r.last) return kTables[face][base + (c - r.first)];
    base += r.last - r.first + 1u;
  }
  if (c == 0x0259) return face < 4 ? 909 : 1139;
  if (c == 0xFFFC) return 2048;
  return 0;
}

struct NamedClass {
  const char* name;
  uint32_t face;
};

constexpr NamedClass kNames[] = {
    {"Bodoni MT", 0}, {"Book Antiqua", 0}, {"Bookman Old Style", 0}, {"Century", 0}, {"Garamond", 0},
    {"Georgia", 0}, {"Monotype Corsiva", 0}, {"Palatino", 0}, {"Palatino Linotype", 0}, {"Times", 0},
    {"Times New Roman", 0}, {"Arial", 4}, {"Arial Black", 4}, {"Arial Narrow", 4}, {"Arial Unicode MS", 4},
    {"AvantGarde", 4}, {"Century Gothic", 4}, {"Comic Sans MS", 4}, {"Crayon", 4},
    {"Franklin Gothic Medium", 4}, {"Geneva", 4}, {"Haettenschweiler", 4}, {"Helvetica", 4},
    {"Helvetica-Narrow", 4}, {"Impact", 4}, {"Lucida Grande", 4}, {"Lucida Sans", 4},
    {"Lucida Sans Unicode", 4}, {"Microsoft Sans Serif", 4}, {"MS Reference Sans Serif", 4},
    {"Monotype Sorts", 4}, {"Osaka", 4}, {"Tahoma", 4}, {"Trebuchet", 4}, {"Trebuchet MS", 4},
    {"Univers 57 Condensed", 4}, {"Verdana", 4}, {"Zapf Dingbats", 4}, {"Courier", 8}, {"Courier New", 8},
    {"Lucida Console", 8}, {"Wingdings", 12}, {"ZapfDingbats", 12}, {"Symbol", 13},
    {"Univers 67 CondensedBold", 5},
};

bool SameName(const uint16_t* wide, const char* name) {
  size_t i = 0;
  for (; name[i] != 0; ++i) {
    if (wide[i] != static_cast<unsigned char>(name[i])) return false;
  }
  return wide[i] == 0;
}

// Fonts whose digits none of the built-in faces share (the default fonts of Office-made packages, and
// Arial Narrow, drawn as Arial): their column-width unit is their own digit zero, not that of the face
// they are drawn with. Advances of the digit zero in font units of em, in the order of StyleOffset, as
// read with FreeType from the metric-compatible free faces Carlito 20220224 (for Calibri), Caladea
// 20200211 (for Cambria) and Liberation Sans Narrow 1.07.4 (for Arial Narrow). Other faces (Aptos,
// Segoe UI) have no such free twin to read them from and count the digit of the face they match.
struct OwnDigit {
  const char* name;
  uint32_t em;
  uint16_t zero[4];
};

constexpr OwnDigit kOwnDigits[] = {
    {"Calibri", 2048, {1038, 1038, 1038, 1038}},
    {"Cambria", 1000, {517, 533, 541, 488}},
    {"Arial Narrow", 2048, {934, 934, 934, 934}},
};

// The offset of a font's style among the four faces of a family: regular, bold, bold italic, italic.
uint32_t StyleOffset(const biff_font* font) {
  const bool italic = (font->options & 0x02) != 0;
  const bool bold = font->weight >= 500;
  return bold && italic ? 2 : bold ? 1 : italic ? 3 : 0;
}

}  // namespace

void fe_font_info(uint32_t face, fe_info* out) {
  if (out == nullptr) return;
  if (face >= kFeFaceCount) face = kFeDefaultFace;
  *out = face < 12 ? kInfo[face / 4] : kInfo[face - 9];
}

uint32_t fe_string_width(uint32_t face, const uint16_t* text, uint32_t count) {
  if (face >= kFeFaceCount) face = kFeDefaultFace;
  if (face >= 8) return count * kFixedAdvance;
  if (text == nullptr) return 0;
  uint32_t width = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t c = text[i];
    if ((c >= 0x3000 && c <= 0x303F) || (c >= 0x4E00 && c <= 0x9FBF)) {
      width += kIdeographAdvance;
    } else {
      width += Lookup(face, c == 0x2015 ? 0x2014 : c);
    }
  }
  return width;
}

void fe_match(const biff_font* font, uint32_t* face, uint32_t default_face) {
  if (face == nullptr) return;
  if (font == nullptr) {
    *face = default_face;
    return;
  }
  uint32_t found = kFeFaceCount;
  for (const NamedClass& n : kNames) {
    if (font->name != nullptr && SameName(font->name, n.name)) {
      found = n.face;
      break;
    }
  }
  if (found == kFeFaceCount) {
    found = font->family == 1 ? 0 : font->family == 2 ? 4 : font->family == 3 ? 8 : default_face;
  }
  if (found == 0 || found == 4 || found == 8) found += StyleOffset(font);
  *face = found;
}

uint32_t fe_digit_width(const biff_font* font, uint32_t height) {
  static const uint16_t kZero[] = {'0'};
  if (font != nullptr && font->name != nullptr) {
    for (const OwnDigit& own : kOwnDigits) {
      if (!SameName(font->name, own.name)) continue;
      return height * own.zero[StyleOffset(font)] / own.em;
    }
  }
  uint32_t face = kFeDefaultFace;
  fe_match(font, &face, kFeDefaultFace);
  fe_info info{};
  fe_font_info(face, &info);
  return info.em != 0 ? height * fe_string_width(face, kZero, 1) / info.em : 0;
}
