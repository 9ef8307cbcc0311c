// The word characters and word enders at the edges of their ranges.
#include <gtest/gtest.h>

#include "lettrino-engine/model/WordCharacters.h"

namespace lettrino {
namespace {

TEST(WordCharacters, RangesAndJoiners) {
  struct Case {
    char16_t c;
    bool word, joiner;
  } cases[] = {
      {0x0026, false, false}, {0x0027, true, true},   {0x002C, false, false}, {0x002D, true, true},
      {0x002E, true, true},   {0x002F, false, false}, {0x0030, true, false},  {0x0039, true, false},
      {0x003A, false, false}, {0x0040, false, false}, {0x0041, true, false},  {0x005A, true, false},
      {0x005B, false, false}, {0x0060, false, false}, {0x0061, true, false},  {0x007A, true, false},
      {0x007B, false, false}, {0x00AC, false, false}, {0x00AD, true, true},   {0x00BF, false, false},
      {0x00C0, true, false},  {0x00D6, true, false},  {0x00D7, false, false}, {0x00D8, true, false},
      {0x00F6, true, false},  {0x00F7, false, false}, {0x00F8, true, false},  {0x0241, true, false},
      {0x0242, false, false}, {0x02BC, true, true},   {0x1DFF, false, false}, {0x1E00, true, false},
      {0x1EFF, true, false},  {0x200F, false, false}, {0x2010, true, true},   {0x2014, true, true},
      {0x2015, false, false}, {0x2019, true, true},   {0x275C, true, true},   {0x33FF, false, false},
      {0x3400, true, false},  {0x4DBF, true, false},  {0x4DC0, false, false}, {0x4E00, true, false},
      {0x9FBF, true, false},  {0x9FC0, false, false}, {0xF8FF, false, false}, {0xF900, true, false},
      {0xFAFF, true, false},  {0xFB00, false, false}, {0x0020, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.c));
    bool joiner = !c.joiner;
    EXPECT_EQ(IsValidWordCharacter(c.c, &joiner), c.word);
    EXPECT_EQ(joiner, c.joiner);
  }
  EXPECT_TRUE(IsValidWordCharacter(u'a', nullptr));
}

TEST(WordCharacters, WordEnders) {
  struct Case {
    char16_t c;
    bool ender;
  } cases[] = {
      {0x0020, true},  {0x0026, true},  {0x0027, false}, {0x0028, true},  {0x002D, true},  {0x002F, true},
      {0x0030, false}, {0x0039, false}, {0x003A, true},  {0x0040, true},  {0x0041, false}, {0x005A, false},
      {0x005B, true},  {0x0060, true},  {0x0061, false}, {0x007A, false}, {0x007B, true},  {0x007F, true},
      {0x0080, false}, {0x009A, false}, {0x009B, true},  {0x00A0, true},  {0x00A1, false}, {0x00A5, false},
      {0x00A6, true},  {0x001E, true},  {0x001F, false}, {0x000D, true},  {0x00E9, true},  {0x200B, true},
      {0x200C, false}, {0x200D, false}, {0x200E, true},  {0x2018, true},  {0x2019, false}, {0x201A, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.c));
    EXPECT_EQ(IsWordEnder(c.c), c.ender);
  }
}

}  // namespace
}  // namespace lettrino
