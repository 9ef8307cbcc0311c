// The order of sorted values: numbers, booleans and texts. Texts go by a collation of their own that
// folds case as the C locale does, whatever locale the program set, so that a sort gives the same
// order everywhere.
#include <algorithm>
#include <cmath>
#include <vector>

#include "cellarium-engine/commands/Sort.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

// Orders two key values of the same rank, answering 0, 1 or 2 rather than a signed number. Texts
// are compared in layers: hyphens are taken out, ligatures are spelled as two letters, and the
// characters are then compared by class, base letter and code. Accents and hyphens matter only
// when the layers before them find no difference, and letter case does not matter at all. Numbers
// are compared as doubles.
constexpr int kEqual = 0, kAfter = 1, kBefore = 2;

int ByCode(uint32_t a, uint32_t b) { return a == b ? kEqual : a > b ? kAfter : kBefore; }

uint16_t AsciiLower(uint16_t c) { return c >= 'A' && c <= 'Z' ? uint16_t(c + 0x20) : c; }

// The class numbers are themselves the sort order: spaces, punctuation, mathematical signs,
// currency, other signs, digits, letters. So "9" (5) goes before "a" (6). 0xD7 and 0xF7 lie among
// the accented letters but are the multiplication and division signs.
int CharClass(uint16_t c) {
  if (c == 0x20 || c == 0xA0) return 0;
  if ((c >= '0' && c <= '9') || c == 0xB2 || c == 0xB3 || c == 0xB9 || c == 0xBC || c == 0xBD || c == 0xBE) return 5;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == 0xAA || c == 0xBA || (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) ||
      c == 0x178) {
    return 6;
  }
  switch (c) {
    case '+': case '<': case '=': case '>': case 0xAB: case 0xB1: case 0xBB: case 0xD7: case 0xF7: return 2;
    case 0xA2: case 0xA3: case 0xA4: case 0xA5: return 3;
    case 0xA7: case 0xA9: case 0xAC: case 0xAE: case 0xB0: case 0xB5: case 0xB6: case 0xB7: return 4;
    default: return 1;
  }
}

// 0, the fractions, then each digit with its superscript, then the other digits.
int DigitRank(uint16_t c) {
  static const uint16_t kOrder[] = {'0', 0xBC, 0xBD, 0xBE, '1', 0xB9, '2', 0xB2, '3', 0xB3};
  for (int k = 0; k < 10; ++k) {
    if (kOrder[k] == c) return k;
  }
  // The offset of 10 keeps the remaining digits behind the table's ranks 0 to 9: "4" gets 62 and
  // "5" gets 63.
  return 10 + c;
}

uint16_t FoldLetter(uint16_t c) {
  if ((c >= 0xC0 && c <= 0xCF) || (c >= 0xD1 && c <= 0xD6) || (c >= 0xD8 && c <= 0xDE)) return uint16_t(c + 0x20);
  if (c == 0x152) return 0x153;
  return AsciiLower(c);
}

// The base letter of a folded letter, or 0 when it has none.
uint16_t BaseLetter(uint16_t c) {
  struct Family {
    uint16_t base;
    const char16_t* members;
  };
  static const Family kFamilies[] = {
      {'a', u"a\u00AA\u00E0\u00E1\u00E2\u00E3\u00E4\u00E5"}, {'c', u"c\u00E7"}, {'d', u"d\u00F0"},
      {'e', u"e\u00E8\u00E9\u00EA\u00EB"}, {'i', u"i\u00EC\u00ED\u00EE\u00EF"}, {'n', u"n\u00F1"},
      {'o', u"o\u00BA\u00F2\u00F3\u00F4\u00F5\u00F6\u00F8"}, {'t', u"t\u00FE"}, {'u', u"u\u00F9\u00FA\u00FB\u00FC"},
      {'y', u"y\u00FD\u00FF"},
  };
  for (const Family& family : kFamilies) {
    for (const char16_t* m = family.members; *m; ++m) {
      if (*m == c) return family.base;
    }
  }
  return 0;
}

// The order of the accented forms of one base letter.
int AccentRank(uint16_t c) {
  static const char16_t* kOrders[] = {u"a\u00AA\u00E1\u00E0\u00E2\u00E4", u"e\u00E9", u"i\u00ED",
                                      u"o\u00BA\u00F3\u00F2\u00F4\u00F6", u"u\u00FA"};
  for (const char16_t* order : kOrders) {
    for (int k = 0; order[k]; ++k) {
      if (order[k] == c) return k;
    }
  }
  // Forms outside the lists come after the listed ones, by code. This also puts a plain c (16 + 99
  // = 115) before its cedilla form (16 + 231 = 247).
  return 16 + c;
}

// Two letters replace one character, so this has to happen before texts are paired up by position.
// A null text gives an empty vector.
std::vector<uint16_t> Expanded(const uint16_t* text) {
  std::vector<uint16_t> out;
  for (const uint16_t* p = text; p && *p; ++p) {
    switch (*p) {
      case 0xC6: case 0xE6: out.insert(out.end(), {'a', 'e'}); break;
      case 0x152: case 0x153: out.insert(out.end(), {'o', 'e'}); break;
      case 0xDF: out.insert(out.end(), {'s', 's'}); break;
      default: out.push_back(*p);
    }
  }
  return out;
}

// The apostrophe counts as a hyphen here, along with the soft hyphen and the dashes.
bool IsHyphen(uint16_t c) {
  return c == 0x2D || c == 0x27 || c == 0x96 || c == 0x97 || c == 0xAD || c == 0x2013 || c == 0x2014 || c == 0x2015;
}

// One character pair; *tie gets the first accent difference.
int CompareChars(uint16_t a, uint16_t b, int* tie) {
  // Characters beyond Latin-1 have no class and go by code, so they sort after every Latin-1
  // character.
  if ((a > 0xFF && a != 0x178) || (b > 0xFF && b != 0x178)) return ByCode(AsciiLower(a), AsciiLower(b));
  const int ca = CharClass(a), cb = CharClass(b);
  if (ca != cb) return ByCode(uint32_t(ca), uint32_t(cb));
  if (ca == 5) return ByCode(uint32_t(DigitRank(a)), uint32_t(DigitRank(b)));
  if (ca != 6) return ByCode(AsciiLower(a), AsciiLower(b));
  const uint16_t fa = FoldLetter(a), fb = FoldLetter(b);
  if (fa == fb) return kEqual;
  const uint16_t ba = BaseLetter(fa), bb = BaseLetter(fb);
  // A letter without a family stands for itself: "b" against an accented e compares b with e and
  // goes before.
  if (ba == 0 || bb == 0 || ba != bb) return ByCode(ba ? ba : fa, bb ? bb : fb);
  if (*tie == kEqual) *tie = ByCode(uint32_t(AccentRank(fa)), uint32_t(AccentRank(fb)));
  return kEqual;
}

int Collate(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
  int tie = kEqual;
  const size_t common = std::min(a.size(), b.size());
  for (size_t k = 0; k < common; ++k) {
    const int order = CompareChars(a[k], b[k], &tie);
    if (order != kEqual) return order;
  }
  // Length decides before accents do: a lone accented e goes before "ea", although the accent
  // alone would put it after.
  if (a.size() != b.size()) return a.size() < b.size() ? kBefore : kAfter;
  return tie;
}

std::vector<uint16_t> Stripped(const uint16_t* text, bool* had) {
  std::vector<uint16_t> out;
  for (const uint16_t* p = text; p && *p; ++p) {
    if (IsHyphen(*p)) {
      *had = true;
    } else {
      out.push_back(*p);
    }
  }
  return out;
}

// "co-op" against "coop" is equal once stripped, so the longer original goes after. Against "cop"
// the stripped text decides at the third letter, o before p, and the hyphen plays no part.
int CompareTexts(const uint16_t* a, const uint16_t* b) {
  const bool empty_a = !a || !*a, empty_b = !b || !*b;
  if (empty_a || empty_b) return empty_a && empty_b ? kEqual : empty_a ? kBefore : kAfter;
  bool hyphen_a = false, hyphen_b = false;
  std::vector<uint16_t> sa = Stripped(a, &hyphen_a), sb = Stripped(b, &hyphen_b);
  if (!hyphen_a && !hyphen_b) return xls_sort_compare_text(a, b);
  // The stripped vectors carry no terminator, and the comparison reads up to a zero.
  sa.push_back(0);
  sb.push_back(0);
  const int order = xls_sort_compare_text(sa.data(), sb.data());
  if (order != kEqual) return order;
  const uint32_t length_a = ucs2_len(a), length_b = ucs2_len(b);
  if (length_a != length_b) return length_a < length_b ? kBefore : kAfter;
  for (uint32_t k = 0; k < length_a; ++k) {
    // With equal lengths, the text whose hyphen comes earlier goes first: "a-bc" before "ab-c".
    // The next test separates different hyphen characters at the same place.
    if (IsHyphen(a[k]) != IsHyphen(b[k])) return IsHyphen(a[k]) ? kBefore : kAfter;
    if (AsciiLower(a[k]) != AsciiLower(b[k])) return ByCode(AsciiLower(a[k]), AsciiLower(b[k]));
  }
  return kEqual;
}

// Zero is answered separately because its logarithm is minus infinity, which cannot be converted
// to an int.
int Exponent(double value) { return value == 0 ? 0 : int(std::floor(std::log10(std::fabs(value)))); }

int CompareNumbers(double a, double b) {
  // Not-a-number equals itself and sorts after every other number, so that the order stays total.
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) ? kEqual : std::isnan(a) ? kAfter : kBefore;
  if (a == b) return kEqual;
  if ((a < 0) != (b < 0)) return a < 0 ? kBefore : kAfter;
  // Infinities skip the tolerance test, since their exponent would not fit an int either.
  if (std::isfinite(a) && std::isfinite(b)) {
    const int exponent = Exponent(a);
    if (exponent == Exponent(b) && std::fabs(a - b) < std::pow(10.0, std::abs(exponent) - 14)) return kEqual;
  }
  return a > b ? kAfter : kBefore;
}

}  // namespace

int xls_sort_compare_text(const uint16_t* text, const uint16_t* other) { return Collate(Expanded(text), Expanded(other)); }

int xls_sort_compare_values(int32_t rank, const xls_basic_value_t* value, const xls_basic_value_t* other) {
  switch (rank) {
    case 1: return CompareNumbers(xls_basic_value_todouble(value), xls_basic_value_todouble(other));
    case 2: return CompareTexts(value->text, other->text);
    case 3: return ByCode(value->boolean != 0, other->boolean != 0);
    // Errors and empty cells count as equal among themselves, which leaves the decision to the
    // next key or the old row order.
    default: return kEqual;
  }
}
