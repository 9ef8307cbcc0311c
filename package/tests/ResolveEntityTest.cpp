// Entity and character references: the named entities, decimal and hexadecimal references, and what
// malformed or out-of-range references give.
#include <gtest/gtest.h>

#include "package/xml/ResolveEntity.h"

// A reference that cannot be resolved still consumes its bytes and gives '_', so a caller that
// moves on by the result gets past it. 65601 is 0x10041, whose low 16 bits are 'A'; the '_'
// expected for it shows that a large value is refused rather than cut.
TEST(ResolveEntity, NamedAndNumericReferences) {
  struct Case {
    const char* text;
    // How many bytes may be looked at: "&amp;" with 3 is cut short and gives '_' for those 3.
    unsigned available;
    unsigned consumed;
    uint16_t value;
  } cases[] = {
      {"&amp;rest", 9, 5, '&'},  {"&lt;", 4, 4, '<'},        {"&gt;x", 5, 4, '>'},
      {"&quot;", 6, 6, '"'},     {"&apos;", 6, 6, '\''},     {"&nbsp;", 6, 6, ' '},
      {"&#65;", 5, 5, 'A'},      {"&#x41;", 6, 6, 'A'},      {"&#X4a;", 6, 6, 'J'},
      {"&#8364;", 7, 7, 0x20AC}, {"&#x20AC;", 8, 8, 0x20AC}, {"&#xFFFF;", 8, 8, 0xFFFF},
      {"&#x10000;", 9, 9, '_'},  {"&#65601;", 8, 8, '_'},    {"&#0;", 4, 4, '_'},
      {"&#xD800;", 8, 8, '_'},   {"&#xDFFF;", 8, 8, '_'},    {"&#99999999999999;", 17, 17, '_'},
      {"&#65x;", 6, 6, 'A'},     {"&#;", 3, 3, '_'},         {"&#x;", 4, 4, '_'},
      {"&am;", 4, 4, '_'},       {"&;", 2, 2, '_'},          {"&amp", 4, 4, '_'},
      {"&amp;", 3, 3, '_'},      {"&unknown;", 9, 9, '_'},   {"&", 1, 1, '_'},
      {"&#65", 4, 4, '_'},
  };
  for (const Case& c : cases) {
    uint16_t value = 0;
    EXPECT_EQ(c.consumed, ResolveEntity(c.text, c.available, &value)) << c.text;
    EXPECT_EQ(c.value, value) << c.text;
  }
  uint16_t value = 0;
  EXPECT_EQ(0u, ResolveEntity("&amp;", 0, &value));
  EXPECT_EQ(0u, ResolveEntity(nullptr, 5, &value));
  // Without a place for the value only the length is told.
  EXPECT_EQ(6u, ResolveEntity("&nbsp;x", 7, nullptr));
  // No ';' comes within the seven bytes, so all seven count as the reference.
  EXPECT_EQ(7u, ResolveEntity("&nbsp x", 7, nullptr));
}
