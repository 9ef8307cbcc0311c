// Number-format objects: default lists with and without the locale's lists, the built-in currencies,
// classification, category switching, setters refused per category, and previews with the format's
// colour.
#include <string>
#include <vector>

#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/interface/tests/NewBookTest.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

using namespace entry_test;

// Drives the number-format calls of the engine's C interface on a workbook that the fixture
// provides. Each test gets an object either from a format string or from a category and an index
// into its default list, changes or classifies it, then reads the format string, category or
// preview back and compares. A result of 0 means success; kInvalid, kNull and kTooSmall are the
// refusals checked. The lists come from the engine's own tables or from the locale held by the
// file, which one test alters before it creates anything.
constexpr cel_result kTooSmall = 0x07370006;  // generalErrBufferTooSmall

// Owns one format handle and releases it when the scope ends, also when a failed ASSERT leaves the
// test early. Pass it by pointer and don't copy it: both copies would release the same handle.
struct Object {
  cel_number_format* object = nullptr;
  ~Object() { cel_number_format_release(&object); }
};

// Reads up to the first zero unit, so the buffer must be terminated. Callers zero the whole array
// and offer one unit less than its size, which keeps the last unit zero.
std::u16string Text(const uint16_t* units) { return std::u16string(reinterpret_cast<const char16_t*>(units)); }

class NumberFormat : public NewBookTest {
 protected:
  std::u16string FormatString(cel_number_format* object) {
    uint16_t buffer[300] = {};
    uint16_t capacity = 299;
    EXPECT_EQ(0u, cel_number_format_get_format_string(object, buffer, &capacity));
    return Text(buffer);
  }
  // The ASSERT here leaves only this helper, not the calling test, so after a failure the test
  // goes on with a null object.
  void Make(const std::u16string& format, Object* out) {
    ASSERT_EQ(0u, cel_number_format_init(file, U16(format), &out->object));
  }
  // A sample shown under a format: the text, and the colour as three numbers.
  std::pair<std::u16string, std::vector<int>> Sample(cel_number_format* object, const std::u16string& sample) {
    uint16_t buffer[100] = {};
    uint16_t capacity = 99;
    // Starts at 7, 7, 7 so that a call which leaves the colour alone can be told from one that
    // writes black, 0, 0, 0.
    uint8_t colour[3] = {7, 7, 7};
    EXPECT_EQ(0u, cel_file_generate_number_format_sample(file, object, U16(sample), int32_t(sample.size()), buffer,
                                                         &capacity, colour));
    return {Text(buffer), {colour[0], colour[1], colour[2]}};
  }
  // Gives the instance's locale date and time lists of its own (freed with the locale).
  void GiveLocaleLists() {
    // The counts must match the arrays below, as the engine goes by them when it checks an index.
    xls_locale* locale = file->locale;
    locale->date_format_count = 2;
    locale->date_formats = new uint16_t*[2];
    locale->date_formats[0] = Copy(u"YYYY-MM-DD");
    locale->date_formats[1] = Copy(u"D.M.YYYY");
    locale->time_format_count = 1;
    locale->time_formats = new uint16_t*[1];
    locale->time_formats[0] = Copy(u"hh:mm");
  }
  // Allocates one unit more than the text for the closing zero, since the locale's lists hold
  // plain pointers without lengths.
  static uint16_t* Copy(const std::u16string& text) {
    auto* units = new uint16_t[text.size() + 1];
    std::copy(text.begin(), text.end(), units);
    units[text.size()] = 0;
    return units;
  }
};

TEST_F(NumberFormat, DefaultListsWithoutTheLocalesLists) {
  // The position is the category: 0 has no defaults, 4 (dates) has eight, 5 (times) has four, and
  // the others have one each.
  const std::vector<uint32_t> lengths = {0, 1, 1, 1, 8, 4, 1, 1, 1};
  for (int32_t category = 0; category < 9; ++category) {
    // Starts at 99 so that category 0 passes only if the call really writes its zero.
    uint32_t count = 99;
    ASSERT_EQ(0u, cel_file_get_number_format_default_list_count(file, category, &count));
    EXPECT_EQ(lengths[size_t(category)], count) << category;
  }
  uint32_t count = 0;
  EXPECT_EQ(kInvalid, cel_file_get_number_format_default_list_count(file, 9, &count));
  EXPECT_EQ(kInvalid, cel_file_get_number_format_default_list_count(file, -1, &count));
  Object date, missing, negative;
  // With eight date formats the valid indexes are 0 to 7, so 8 is the first one refused; 7 is
  // accepted further down.
  EXPECT_EQ(kInvalid, cel_file_number_format_create_from_default(file, 4, 8, &missing.object));
  EXPECT_EQ(nullptr, missing.object);
  EXPECT_EQ(kInvalid, cel_file_number_format_create_from_default(file, 4, -1, &negative.object));
  EXPECT_EQ(kInvalid, cel_file_number_format_create_from_default(file, -1, 0, &negative.object));
  // Index 0 is already out of range here, because category 0 has an empty list.
  EXPECT_EQ(kInvalid, cel_file_number_format_create_from_default(file, 0, 0, &negative.object));
  ASSERT_EQ(0u, cel_file_number_format_create_from_default(file, 4, 7, &date.object));
  EXPECT_EQ(u"DD/MM/YYYY;@", FormatString(date.object));
  const std::vector<std::pair<int32_t, std::u16string>> singles = {
      {1, u"General"}, {2, u"0"}, {3, u"[$$-409]0.00"}, {6, u"0%"}, {7, u"0.00E+00"}, {8, u"@"}};
  for (const auto& single : singles) {
    Object object;
    ASSERT_EQ(0u, cel_file_number_format_create_from_default(file, single.first, 0, &object.object));
    EXPECT_EQ(single.second, FormatString(object.object)) << single.first;
    uint32_t category = 99, index = 99;
    // The way back: the string made from a category's entry must be classified as that same
    // category and index.
    ASSERT_EQ(0u, cel_number_format_string_get_category_and_default_index(object.object, &category, &index));
    EXPECT_EQ(uint32_t(single.first), category);
    EXPECT_EQ(0u, index);
  }
  Object none;
  EXPECT_EQ(kNull, cel_file_number_format_create_from_default(nullptr, 1, 0, &none.object));
  cel_file* empty = nullptr;
  // No workbook is opened on this instance, and creating a format on it gives the same result as
  // passing a null file.
  ASSERT_EQ(0u, cel_get_file_instance(nullptr, U16(Wide(work)), &empty));
  EXPECT_EQ(kNull, cel_file_number_format_create_from_default(empty, 1, 0, &none.object));
  EXPECT_EQ(kNull, cel_number_format_init(empty, U16(std::u16string(u"0")), &none.object));
  cel_release_file_instance(&empty);
}

TEST_F(NumberFormat, DefaultListsWithTheLocalesLists) {
  GiveLocaleLists();
  uint32_t count = 0;
  // The locale's lists replace the built-in ones and are not added to them: dates go from eight to
  // two, times from four to one.
  ASSERT_EQ(0u, cel_file_get_number_format_default_list_count(file, 4, &count));
  EXPECT_EQ(2u, count);
  ASSERT_EQ(0u, cel_file_get_number_format_default_list_count(file, 5, &count));
  EXPECT_EQ(1u, count);
  Object date, time, beyond;
  ASSERT_EQ(0u, cel_file_number_format_create_from_default(file, 4, 1, &date.object));
  EXPECT_EQ(u"D.M.YYYY", FormatString(date.object));
  ASSERT_EQ(0u, cel_file_number_format_create_from_default(file, 5, 0, &time.object));
  EXPECT_EQ(u"hh:mm", FormatString(time.object));
  EXPECT_EQ(kInvalid, cel_file_number_format_create_from_default(file, 4, 2, &beyond.object));
  // Classification walks the built-in lengths; the locale's entries stand in below its own length.
  uint32_t category = 0, index = 0;
  ASSERT_EQ(0u, cel_number_format_string_get_category_and_default_index(date.object, &category, &index));
  EXPECT_EQ(4u, category);
  EXPECT_EQ(1u, index);
  Object builtin;
  // The eighth built-in date format is still recognised as index 7 although the date list now
  // counts two. An index from classification can therefore lie past the end of the list that
  // creation accepts.
  Make(u"DD/MM/YYYY;@", &builtin);
  ASSERT_EQ(0u, cel_number_format_string_get_category_and_default_index(builtin.object, &category, &index));
  EXPECT_EQ(4u, category);
  EXPECT_EQ(7u, index);
}

TEST_F(NumberFormat, ClassificationWithoutTheLocalesLists) {
  Object time, custom;
  // This is the third built-in time format, hence index 2.
  Make(u"h:mm;@", &time);
  uint32_t category = 0, index = 0;
  ASSERT_EQ(0u, cel_number_format_string_get_category_and_default_index(time.object, &category, &index));
  EXPECT_EQ(5u, category);
  EXPECT_EQ(2u, index);
  Make(u"0.0#\"kg\"", &custom);
  // Both start at 9, so the zeros expected for a format that matches no default must have been
  // written by the call.
  category = index = 9;
  ASSERT_EQ(0u, cel_number_format_string_get_category_and_default_index(custom.object, &category, &index));
  EXPECT_EQ(0u, category);
  EXPECT_EQ(0u, index);
  // Either output may be left out by passing null.
  ASSERT_EQ(0u, cel_number_format_string_get_category_and_default_index(custom.object, nullptr, nullptr));
}

TEST_F(NumberFormat, CurrenciesFromTheBuiltInTable) {
  uint32_t count = 0;
  ASSERT_EQ(0u, cel_file_get_currency_default_list_count(file, &count));
  EXPECT_EQ(71u, count);
  uint16_t buffer[64] = {};
  uint16_t capacity = 63;
  ASSERT_EQ(0u, cel_file_get_currency_description(file, 25, buffer, &capacity));
  EXPECT_EQ(u"EUR Euro (EUR 123)", Text(buffer));
  // The capacity goes in as the room available, 63, and comes back as the length written: 18
  // units, without the closing zero.
  EXPECT_EQ(18, capacity);
  const std::vector<std::pair<int32_t, std::u16string>> ends = {
      {0, u"$ English (United States)"}, {6, u"$"}, {54, u"kr. Icelandic"}, {70, u"p. Russian"}};
  for (const auto& end : ends) {
    // Has to be set again on each pass, because the previous call left the length of its text
    // here.
    capacity = 63;
    ASSERT_EQ(0u, cel_file_get_currency_description(file, end.first, buffer, &capacity));
    EXPECT_EQ(end.second, Text(buffer));
  }
  EXPECT_EQ(kInvalid, cel_file_get_currency_description(file, 71, buffer, &capacity));
  EXPECT_EQ(kInvalid, cel_file_get_currency_description(file, -1, buffer, &capacity));
  // Entries 0 and 6 swap their identifiers: index 0 is the plain dollar's.
  Object money;
  ASSERT_EQ(0u, cel_file_number_format_create_from_default(file, 3, 0, &money.object));
  int32_t index = -1;
  ASSERT_EQ(0u, cel_number_format_get_currency(money.object, &index));
  EXPECT_EQ(0, index);
  ASSERT_EQ(0u, cel_number_format_set_currency(money.object, 6));
  ASSERT_EQ(0u, cel_number_format_get_currency(money.object, &index));
  EXPECT_EQ(6, index);
  // Checks that the chosen currency reaches the format string itself, by looking for a fragment of
  // entry 29's identifier.
  ASSERT_EQ(0u, cel_number_format_set_currency(money.object, 29));
  EXPECT_NE(std::u16string::npos, FormatString(money.object).find(u"-40C"));
  EXPECT_EQ(kInvalid, cel_number_format_set_currency(money.object, 71));
  EXPECT_EQ(kInvalid, cel_number_format_set_currency(money.object, -1));
}

TEST_F(NumberFormat, CategorySwitchingAndSetters) {
  Object object;
  Make(u"General", &object);
  uint32_t category = 0;
  ASSERT_EQ(0u, cel_number_format_get_category(object.object, &category));
  EXPECT_EQ(1u, category);
  // Has to come before the decimal places are set, as the General category refuses them.
  ASSERT_EQ(0u, cel_number_format_set_category(object.object, 2));
  ASSERT_EQ(0u, cel_number_format_set_decimal_places(object.object, 3));
  EXPECT_EQ(u"0.000", FormatString(object.object));
  // Sets 0 places so that the 2 read after the switch to currency shows that the new category
  // brings its own default and doesn't carry the old number over.
  ASSERT_EQ(0u, cel_number_format_set_decimal_places(object.object, 0));
  ASSERT_EQ(0u, cel_number_format_set_category(object.object, 3));
  int32_t places = 0, currency = -1;
  ASSERT_EQ(0u, cel_number_format_get_decimal_places(object.object, &places));
  EXPECT_EQ(2, places);
  ASSERT_EQ(0u, cel_number_format_get_currency(object.object, &currency));
  EXPECT_EQ(0, currency) << "the plain dollar";
  // A change the parser cannot fit leaves the object as it was.
  const std::u16string before = FormatString(object.object);
  EXPECT_EQ(kTooSmall, cel_number_format_set_decimal_places(object.object, 400));
  EXPECT_EQ(before, FormatString(object.object));
  ASSERT_EQ(0u, cel_number_format_get_decimal_places(object.object, &places));
  EXPECT_EQ(2, places);
  EXPECT_EQ(kInvalid, cel_number_format_set_category(object.object, -1));
  // A number above the last category, 8, is accepted and reads back as 0, whereas a negative one
  // is refused.
  ASSERT_EQ(0u, cel_number_format_set_category(object.object, 12));
  ASSERT_EQ(0u, cel_number_format_get_category(object.object, &category));
  EXPECT_EQ(0u, category);
}

TEST_F(NumberFormat, SettersAreRefusedPerCategory) {
  Object percent, general;
  Make(u"0%", &percent);
  Make(u"General", &general);
  uint8_t flag = 0;
  int32_t value = 0;
  EXPECT_EQ(kInvalid, cel_number_format_get_red_negative(percent.object, &flag));
  EXPECT_EQ(kInvalid, cel_number_format_set_parenthesis_negative(percent.object, 1));
  EXPECT_EQ(kInvalid, cel_number_format_get_currency(percent.object, &value));
  // Percentages take a thousands separator, though they refuse the currency and negative-number
  // settings.
  EXPECT_EQ(0u, cel_number_format_set_thousand_separator(percent.object, 1));
  EXPECT_EQ(kInvalid, cel_number_format_set_decimal_places(general.object, 2));
  EXPECT_EQ(kInvalid, cel_number_format_get_thousand_separator(general.object, &flag));
  EXPECT_EQ(u"General", FormatString(general.object));
  EXPECT_EQ(kNull, cel_number_format_get_decimal_places(percent.object, nullptr));
  EXPECT_EQ(kNull, cel_number_format_set_red_negative(nullptr, 1));
  EXPECT_EQ(0u, cel_number_format_release(nullptr));
}

TEST_F(NumberFormat, PreviewsCarryTheFormatsColour) {
  Object red, plain, text;
  // The second section applies to negative numbers and carries its own colour and minus sign, so
  // -1.5 shows as -1.50 in red while 1.5 uses the first section and stays black.
  Make(u"0.00;[Red]-0.00", &red);
  Make(u"0.00", &plain);
  Make(u"@", &text);
  EXPECT_EQ((std::pair<std::u16string, std::vector<int>>{u"-1.50", {255, 0, 0}}), Sample(red.object, u"-1.5"));
  EXPECT_EQ((std::pair<std::u16string, std::vector<int>>{u"1.50", {0, 0, 0}}), Sample(red.object, u"1.5"));
  EXPECT_EQ((std::pair<std::u16string, std::vector<int>>{u"-1.50", {0, 0, 0}}), Sample(plain.object, u"-1.5"));
  EXPECT_EQ((std::pair<std::u16string, std::vector<int>>{u"0012", {7, 7, 7}}), Sample(text.object, u"0012"))
      << "the text category returns the sample and leaves the colour";
  // The active cell under the object's format.
  Put(0, 0, "-2");
  Select(0, 0, 0, 0);
  uint16_t buffer[40] = {};
  uint16_t capacity = 39;
  uint8_t colour[3] = {};
  ASSERT_EQ(0u, cel_file_generate_active_cell_number_format_preview(file, red.object, buffer, &capacity, colour));
  EXPECT_EQ(u"-2.00", Text(buffer));
  EXPECT_EQ(255, colour[0]);
  // An empty cell gives an empty text and still writes the colour: the 9 set below must come back
  // as 0.
  Select(3, 3, 3, 3);
  capacity = 39;
  colour[0] = 9;
  ASSERT_EQ(0u, cel_file_generate_active_cell_number_format_preview(file, red.object, buffer, &capacity, colour));
  EXPECT_EQ(u"", Text(buffer));
  EXPECT_EQ(0, colour[0]);
  capacity = 39;
  // A negative sample length is refused.
  EXPECT_EQ(kInvalid, cel_file_generate_number_format_sample(file, red.object, buffer, -1, buffer, &capacity, colour));
}

TEST_F(NumberFormat, TheSystemLongDateIsReplacedInTheSampleOnly) {
  Object system;
  Make(u"[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy", &system);
  const std::u16string shown = Sample(system.object, u"2024-03-05").first;
  // Taken from the locale in use, so the expected text follows whatever long date that locale has.
  const std::u16string long_date(reinterpret_cast<const char16_t*>(file->locale->format_block[xls_locale_format_long_date]));
  Object local;
  Make(long_date, &local);
  EXPECT_EQ(Sample(local.object, u"2024-03-05").first, shown);
  // Guards the comparison above, which two empty or equally wrong previews would also satisfy.
  EXPECT_NE(std::u16string::npos, shown.find(u"2024"));
  // Making the preview must not write the locale's pattern back into the object.
  EXPECT_EQ(u"[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy", FormatString(system.object));
}

}  // namespace
