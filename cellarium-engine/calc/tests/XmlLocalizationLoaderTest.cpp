// Localisation files the tests write: the loader's structure rules and lookups, filling an engine
// locale from a file, and the function names of the C library's locale.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "cellarium-engine/calc/FormulaInputText.h"
#include "cellarium-engine/calc/FormulaParser.h"
#include "cellarium-engine/calc/FunctionTable.h"
#include "cellarium-engine/calc/LinuxCelLocale.h"
#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/calc/XmlLocalizationLoader.h"
#include "cellarium-engine/calc/tests/CalcTestText.h"
#include "testsupport/TestSupport.h"

namespace {

using calc_test::Utf16;
using calc_test::Utf8;

// Places in the locale's function_names: 4 is SUM, and 53 is an entry that the C library's locale
// leaves empty.
constexpr int32_t kSumIndex = 4;
constexpr int32_t kGotoIndex = 53;

// Gives each test its own directory and loader. One loader may load several files in turn, and
// each load replaces what the one before it held.
class LocalizationFile : public ::testing::Test {
 protected:
  // Writes the root with the given children and loads it.
  BrmResult Load(const std::string& children, const std::string& component = "cel") {
    return LoadText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<localization component=\"" + component +
                    "\" locale=\"de_DE_x\">\n" + children + "\n</localization>\n");
  }
  BrmResult LoadText(const std::string& text) {
    const std::string path = dir_ + "/cel_test.xml";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // Init reads the file. Opening it also truncates the text of an earlier load.
    std::ofstream(path) << text;
    return loader_.Init(path.c_str());
  }
  std::string Value(const char* id) {
    char* text = nullptr;
    EXPECT_EQ(loader_.AllocLocalizedStringForId(id, &text), NO_ERROR);
    std::string out = text != nullptr ? text : "<none>";
    std::free(text);
    return out;
  }

  std::string dir_ = officina::test::MakeTempDir();
  DXmlLocalizationLoader loader_;
};

TEST_F(LocalizationFile, ReadsStringsCurrenciesAndFormatLists) {
  // Entities must be decoded in ids and texts alike: a&amp;b is looked up as "a&b", and &#252;
  // becomes the two bytes C3 BC. The unknown elements at the end are passed over, the nested one
  // included.
  ASSERT_EQ(Load("<string id=\"true\">WAHR</string>\n<string id=\"a&amp;b\">x &lt; y &#252;</string>"
                 "<string id=\"empty\"/><string>no id</string>"
                 "<currency id=\"69\">Euro</currency><currency id=\"70\">Yen</currency>"
                 "<dateformat id=\"2\">two</dateformat><dateformat id=\"0\">zero</dateformat>"
                 "<dateformat id=\"1\">one</dateformat><timeformat id=\"0\">hh:mm</timeformat>"
                 "<other><deep/></other>"),
            NO_ERROR);
  EXPECT_EQ(loader_.GetComponent(), xls_localization_spreadsheet);
  // The root says "de_DE_x", of which only the first six characters are kept.
  EXPECT_STREQ(loader_.GetLocale(), "de_DE_");
  EXPECT_EQ(Value("true"), "WAHR");
  EXPECT_EQ(Value("a&b"), "x < y \xC3\xBC");
  EXPECT_EQ(Value("empty"), "");
  // A string without an id is found under the empty id.
  EXPECT_EQ(Value(""), "no id");
  EXPECT_EQ(Value("missing"), "<none>");
  uint16_t* wide = nullptr;
  // Currency text comes as 16-bit units and date formats as bytes, but both are the caller's to
  // release with std::free.
  ASSERT_EQ(loader_.AllocLocalizedCurrencyStringForId(69, &wide), NO_ERROR);
  EXPECT_EQ(Utf8(wide), "Euro");
  std::free(wide);
  char* narrow = nullptr;
  ASSERT_EQ(loader_.AllocLocalizedDateFormatString(1, &narrow), NO_ERROR);
  EXPECT_STREQ(narrow, "one");
  std::free(narrow);
  unsigned count = 0;
  ASSERT_EQ(loader_.GetDateFormatCount(&count), NO_ERROR);
  EXPECT_EQ(count, 3u);
  ASSERT_EQ(loader_.GetTimeFormatCount(&count), NO_ERROR);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(loader_.GetTimeFormatCount(nullptr), generalErrNULLPointer);
  EXPECT_EQ(loader_.AllocLocalizedStringForId(nullptr, &narrow), generalErrNULLPointer);

  xls_locale locale{};
  ASSERT_EQ(xls_init_locale_strings(&locale, &loader_), NO_ERROR);
  ASSERT_EQ(locale.date_format_count, 3u);  // listed by id, whatever their order in the file
  EXPECT_EQ(Utf8(locale.date_formats[0]), "zero");
  EXPECT_EQ(Utf8(locale.date_formats[2]), "two");
  ASSERT_EQ(locale.currency_desc_count, 2u);  // missing ones before the first found are allowed
  // Found currencies are packed from the front, so id 70 lands in entry 1 and its number has to be
  // stored with it.
  EXPECT_EQ(locale.currency_descs[1].currency, 70u);
  EXPECT_EQ(Utf8(locale.true_word), "WAHR");
  EXPECT_EQ(locale.day_names[0][0], nullptr);  // no weekdays: the built-in English names apply
  xls_free_locale_strings(&locale);
}

// A string may not hold another string, the root may not hold itself, and tags must pair up. A
// missing component counts as an unknown one, and an empty file loads without error. One loader
// goes through all the cases, so a valid file must also load after failed ones.
TEST_F(LocalizationFile, StructureErrors) {
  const struct {
    const char* text;
    BrmResult rc;
  } cases[] = {
      {"<localization component=\"cel\"><string id=\"a\"><string id=\"b\">x</string></string></localization>",
       kLocalizationErrMalformed},
      {"<localization component=\"cel\"><localization component=\"cel\"/></localization>", kLocalizationErrMalformed},
      {"<string id=\"a\">x</string>", kLocalizationErrMalformed},
      {"<localization component=\"cel\"></string></localization>", kLocalizationErrMalformed},
      {"<localization component=\"cel\"><string id=\"a\">x</localization>", kLocalizationErrMalformed},
      {"<localization component=\"xls\"></localization>", kLocalizationErrUnknownComponent},
      {"<localization></localization>", kLocalizationErrUnknownComponent},
      {"<localization component=\"cel\"><string id=\"a\">x</string></localization>", NO_ERROR},
      {"", NO_ERROR},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LoadText(c.text), c.rc) << c.text;
    if (c.rc != NO_ERROR) EXPECT_EQ(loader_.GetComponent(), 0u) << c.text;  // a failed file is not loaded
  }
  // Before any Init a lookup reports generalErrNotInitialized, whereas a loaded file that lacks
  // the id gives success and a null pointer.
  DXmlLocalizationLoader fresh;
  char* out = nullptr;
  EXPECT_EQ(fresh.AllocLocalizedStringForId("a", &out), generalErrNotInitialized);
  EXPECT_EQ(fresh.GetComponent(), 0u);
  EXPECT_EQ(fresh.GetLocale(), nullptr);
  EXPECT_NE(fresh.Init((dir_ + "/absent.xml").c_str()), NO_ERROR);
  // Init also takes a 16-bit path. The file still holds the empty text of the last case, which
  // loads without error.
  const std::vector<uint16_t> wide_path = Utf16(dir_ + "/cel_test.xml");
  EXPECT_EQ(fresh.Init(wide_path.data()), NO_ERROR);
}

// The members of a series may be missing before the first one found, but a gap after it is an
// error. One locale record serves all the loads, so each fill has to leave it free of strings when
// it fails.
TEST_F(LocalizationFile, WeekdayAndMonthSeries) {
  std::string days;
  for (const char* d : {"mon", "tue", "wed", "thu", "fri", "sat"}) {
    days += std::string("<string id=\"full-") + d + "\">F" + d + "</string><string id=\"part-" + d + "\">P" + d +
            "</string>";
  }
  xls_locale locale{};
  ASSERT_EQ(Load(days), NO_ERROR);  // "full-sun" and "part-sun" missing at the start: accepted
  ASSERT_EQ(xls_init_locale_strings(&locale, &loader_), NO_ERROR);
  EXPECT_EQ(locale.day_names[0][0], nullptr);
  // Monday stays at index 1 although Sunday is missing; weekday names keep their places and are
  // not packed like currencies.
  EXPECT_EQ(Utf8(locale.day_names[1][1]), "Pmon");
  xls_free_locale_strings(&locale);

  // Sunday has both forms and Monday lacks its short one, so the series breaks after it has begun.
  ASSERT_EQ(Load("<string id=\"full-sun\">Sonntag</string><string id=\"part-sun\">So</string>"
                 "<string id=\"full-mon\">Montag</string>"),
            NO_ERROR);
  EXPECT_EQ(xls_init_locale_strings(&locale, &loader_), sdmErrLocaleMissingWeekday);
  EXPECT_EQ(locale.day_names[0][0], nullptr);  // everything freed

  // The weekdays are wholly absent, which is accepted, so the fill gets as far as the months and
  // fails on what is missing after "full-jan".
  ASSERT_EQ(Load("<string id=\"full-jan\">Januar</string>"), NO_ERROR);
  EXPECT_EQ(xls_init_locale_strings(&locale, &loader_), sdmErrLocaleMissingMonth);
  // Id 1 is missing after id 0 was found. Ids 69 and 70 passed in the first test because their gap
  // lay before the first one found.
  ASSERT_EQ(Load("<currency id=\"0\">a</currency><currency id=\"2\">c</currency>"), NO_ERROR);
  EXPECT_EQ(xls_init_locale_strings(&locale, &loader_), sdmErrLocaleMissingCurrency);
}

// A file for another component loads normally, but filling a spreadsheet locale from it succeeds
// without changing the string already there.
TEST_F(LocalizationFile, OtherComponentsLeaveTheSpreadsheetAlone) {
  ASSERT_EQ(Load("<string id=\"true\">VRAI</string>", "ltn"), NO_ERROR);
  EXPECT_EQ(loader_.GetComponent(), xls_localization_word_processing);
  xls_locale locale{};
  // Allocated with new[] like the locale's other strings, because xls_free_locale_strings releases
  // it below.
  locale.true_word = new uint16_t[2]{'T', 0};
  ASSERT_EQ(xls_init_locale_strings(&locale, &loader_), NO_ERROR);
  EXPECT_EQ(Utf8(locale.true_word), "T");
  xls_free_locale_strings(&locale);
  EXPECT_EQ(xls_init_locale_strings(nullptr, &loader_), generalErrNULLPointer);
}

// A new name has to work both ways, from typed text to packed expression and back, while a
// function the file does not mention keeps its English name.
TEST_F(LocalizationFile, RenamedFunctionParsesAndPrints) {
  ASSERT_EQ(Load("<string id=\"fn-sum\">SUMME</string><string id=\"fn-extension.slot\">EXT</string>"), NO_ERROR);
  xls_locale locale{};
  ASSERT_EQ(xls_init_locale_formats(&locale, ofc_locale_germany), NO_ERROR);
  ASSERT_EQ(xls_init_locale_strings(&locale, &loader_), NO_ERROR);
  EXPECT_EQ(Utf8(locale.function_names[kSumIndex]), "SUMME");
  EXPECT_EQ(Utf8(locale.function_names[EXPR_FUNC_EXTENSION_NUMBER]), "EXT");
  EXPECT_EQ(locale.function_names[0], nullptr);  // COUNT keeps its English name

  // Returns the code from the error record. Text that does not parse is no failure of xls_parser
  // itself, which still returns NO_ERROR, so both results have to be looked at.
  auto parse = [&](const std::string& text, xls_packed_expr_t* packed) {
    const std::vector<uint16_t> wide = Utf16(text);
    xls_parser_error_t error{};
    EXPECT_EQ(xls_parser(wide.data(), &locale, nullptr, nullptr, 0, 0, &error, packed), NO_ERROR);
    return error.code;
  };
  xls_packed_expr_t packed{};
  ASSERT_EQ(parse("SUMME(1;2)+COUNT(3)", &packed), 0u);
  uint16_t* text = nullptr;
  // Printing with the same locale gives SUMME and ';' again, and adds the leading '=' that the
  // typed text did not have.
  ASSERT_EQ(xls_expr_to_input_str(nullptr, 0, 0, &packed, &text, &locale), NO_ERROR);
  EXPECT_EQ(Utf8(text), "=SUMME(1;2)+COUNT(3)");
  std::free(text);
  expr_free(&packed, 1);
  EXPECT_NE(parse("SUM(1;2)", &packed), 0u);  // the English name of a renamed function is gone
  xls_free_locale_strings(&locale);
}

TEST(LinuxCelLocaleNames, MacroSheetFunctionsCannotBeTyped) {
  CLinuxCELLocale locale;
  ASSERT_EQ(locale.setup_locale(), NO_ERROR);
  int empty = 0;
  // No entry may be null, since a null entry means the English name still applies. An empty name
  // is what keeps a function from being typed.
  for (uint32_t n = 0; n < kXlsLocaleFunctionNames; ++n) {
    ASSERT_NE(locale.function_names[n], nullptr) << n;
    empty += locale.function_names[n][0] == 0 ? 1 : 0;
  }
  EXPECT_EQ(empty, 120);
  EXPECT_EQ(Utf8(locale.function_names[kSumIndex]), "SUM");
  EXPECT_EQ(locale.function_names[kGotoIndex][0], 0);
  const std::vector<uint16_t> go = Utf16("GOTO(A1)");
  xls_parser_error_t error{};
  xls_packed_expr_t packed{};
  ASSERT_EQ(xls_parser(go.data(), &locale, nullptr, nullptr, 0, 0, &error, &packed), NO_ERROR);
  EXPECT_NE(error.code, 0u);
  const std::vector<uint16_t> sum = Utf16("SUM(A1)");
  // The record still holds the code of the failed GOTO formula, so the zero checked below also
  // shows that a good parse resets it.
  ASSERT_EQ(xls_parser(sum.data(), &locale, nullptr, nullptr, 0, 0, &error, &packed), NO_ERROR);
  EXPECT_EQ(error.code, 0u);
  expr_free(&packed, 1);
}

}  // namespace
