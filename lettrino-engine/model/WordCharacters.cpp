/*
 * Classifies single UTF-16 units by linear search through two independent range tables, so a
 * character can be in both classes: the hyphen U+002D is a joining word character and also a word
 * ender.
 */
#include "lettrino-engine/model/WordCharacters.h"

namespace lettrino {

namespace word_characters {

struct WordRange {
  char16_t first, last;
  bool joiner;
};

// Tried in this order.
constexpr WordRange kWordRanges[] = {
    {0x0027, 0x0027, true},  {0x002D, 0x002E, true},  {0x0030, 0x0039, false}, {0x0041, 0x005A, false},
    {0x0061, 0x007A, false}, {0x00AD, 0x00AD, true},  {0x00C0, 0x00D6, false}, {0x00D8, 0x00F6, false},
    {0x00F8, 0x00FF, false}, {0x0100, 0x0241, false}, {0x1E00, 0x1EFF, false}, {0x2010, 0x2014, true},
    {0x2019, 0x2019, true},  {0x02BC, 0x02BC, true},  {0x275C, 0x275C, true},  {0x3400, 0x4DBF, false},
    {0x4E00, 0x9FBF, false}, {0xF900, 0xFAFF, false},
};

// Both bounds are inclusive, as in the table above. IsWordEnder returns false on a match, and the
// joiner flag has no effect here.
constexpr WordRange kNotEnders[] = {
    {0x0041, 0x005A, false}, {0x0061, 0x007A, false}, {0x0030, 0x0039, false}, {0x0080, 0x009A, false},
    {0x0027, 0x0027, false}, {0x00A1, 0x00A5, false}, {0x001F, 0x001F, false}, {0x200C, 0x200D, false},
    {0x2019, 0x2019, false},
};

}  // namespace word_characters

bool IsValidWordCharacter(char16_t c, bool* joiner) {
  // Cleared first, so that a character outside the table leaves false rather than the caller's old
  // value.
  if (joiner != nullptr) *joiner = false;
  for (const word_characters::WordRange& range : word_characters::kWordRanges) {
    if (c < range.first || c > range.last) continue;
    if (joiner != nullptr) *joiner = range.joiner;
    return true;
  }
  return false;
}

bool IsWordEnder(char16_t c) {
  for (const word_characters::WordRange& range : word_characters::kNotEnders)
    if (c >= range.first && c <= range.last) return false;
  return true;
}

}  // namespace lettrino
