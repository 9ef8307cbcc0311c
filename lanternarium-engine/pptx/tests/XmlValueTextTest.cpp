// The number readers and the UTF-8 reader of attribute values, with entity references.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lanternarium-engine/pptx/files/XmlValueText.h"
#include "package/xml/ResolveEntity.h"

using lanternarium::atoui;
using lanternarium::htoui;
using lanternarium::Utf8ToWide;

// Each row pins one rule of the readers: "zz" in base 36 is 35 * 36 + 35 = 1295, "19" in base 8
// stops before the 9, and a leading space or minus sign is no digit and gives 0. Bases 1 and 37
// give 0 even for a valid digit.
TEST(XmlValueText, NumbersStopAtTheFirstCharacterThatIsNoDigit) {
  struct Case {
    const char* text;
    uint32_t base;
    uint32_t value;
  } cases[] = {
      {"12ab", 10, 12},        {"1F", 16, 31},         {"", 10, 0},          {"-5", 10, 0},
      {" 7", 10, 0},           {"4294967295", 10, 4294967295u},              {"4294967296", 10, 0},
      {"ffffffff", 16, 0xFFFFFFFFu},                   {"zz", 36, 1295},     {"19", 8, 1},
      {"7", 1, 0},             {"7", 37, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(atoui(c.text, c.base), c.value) << c.text << " base " << c.base;
  EXPECT_EQ(atoui("12ab"), 12u);
  EXPECT_EQ(htoui("1F"), 31u);
  // The g ends the number, so only the a counts.
  EXPECT_EQ(htoui("ag"), 10u);
  EXPECT_EQ(atoui(nullptr), 0u);
}

// The entity references of the presentation parts: nbsp is a plain space, a reference without its
// semicolon takes the rest of the text, and a hexadecimal reference gives its character.
TEST(XmlValueText, EntitiesOfAttributeValues) {
  struct Case {
    const char* text;
    unsigned consumed;
    uint16_t value;
  } cases[] = {
      {"&nbsp;", 6, 0x20}, {"&#65;", 5, 0x41}, {"&#x41;", 6, 0x41}, {"&#;", 3, 0x5F},
      {"&lt no", 6, 0x5F}, {"&amp;&lt;", 5, 0x26}, {"&bogus;", 7, 0x5F}, {"&", 1, 0x5F},
  };
  for (const Case& c : cases) {
    uint16_t value = 0;
    // The reference is bounded by this length, which leaves out the terminator; "&lt no" has no
    // semicolon and uses up all 6 characters.
    const unsigned length = static_cast<unsigned>(std::string(c.text).size());
    EXPECT_EQ(ResolveEntity(c.text, length, &value), c.consumed) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    // The output pointer is optional, and the consumed length must not depend on it.
    EXPECT_EQ(ResolveEntity(c.text, length, nullptr), c.consumed) << c.text;
  }
}

// Sequences of four and five bytes come out as one 0x5F unit, while a sequence cut short, a stray
// continuation byte and the lead bytes 0xFC and 0xFF fail the whole text.
TEST(XmlValueText, Utf8ToWideDecodesTextAndEntities) {
  struct Case {
    const char* text;
    BrmResult result;
    std::vector<uint16_t> units;
  } cases[] = {
      {"a&lt;b", NO_ERROR, {'a', 0x3C, 'b'}},
      {"", NO_ERROR, {}},
      {"caf\xC3\xA9", NO_ERROR, {'c', 'a', 'f', 0xE9}},
      {"\xE2\x82\xAC!", NO_ERROR, {0x20AC, '!'}},
      {"\xF0\x9F\x98\x80x", NO_ERROR, {0x5F, 'x'}},
      {"\xF8\x88\x80\x80\x80y", NO_ERROR, {0x5F, 'y'}},
      {"&#x20AC;&amp;", NO_ERROR, {0x20AC, '&'}},
      {"x &", NO_ERROR, {'x', ' ', 0x5F}},
      {"ab\xC3", lanternarium::kUtf8ToWideFailed, {}},
      {"\xE2\x82", lanternarium::kUtf8ToWideFailed, {}},
      {"\xF0\x9F\x98", lanternarium::kUtf8ToWideFailed, {}},
      {"a\x80", lanternarium::kUtf8ToWideFailed, {}},
      {"\xFC\x80\x80\x80\x80\x80", lanternarium::kUtf8ToWideFailed, {}},
      {"\xFF", lanternarium::kUtf8ToWideFailed, {}},
  };
  for (const Case& c : cases) {
    uint16_t* units = nullptr;
    uint32_t count = 99;
    EXPECT_EQ(Utf8ToWide(c.text, &units, &count), c.result) << c.text;
    // A buffer is expected on failure too, so the free below runs for every row.
    ASSERT_NE(units, nullptr) << c.text;
    if (c.result == NO_ERROR) {
      EXPECT_EQ(std::vector<uint16_t>(units, units + count), c.units) << c.text;
      // The units end in a zero that the count leaves out.
      EXPECT_EQ(units[count], 0u);
    }
    std::free(units);
  }
  // The pointer starts out non-null, so the null check below proves that the call cleared it.
  uint16_t* units = reinterpret_cast<uint16_t*>(&cases);
  uint32_t count = 0;
  EXPECT_EQ(Utf8ToWide(nullptr, &units, &count), ssdmErrNULLPointer);
  EXPECT_EQ(units, nullptr);
  EXPECT_EQ(Utf8ToWide("a", nullptr, &count), ssdmErrNULLPointer);
}
