/*
 * Checks the built-in regional settings and formats, the choice of the thousands separator shown,
 * the release of a locale's strings, and a locale filled from the C library. The two tables are
 * text that Rows splits into cells, and the table tests fill a zeroed record for each type and
 * compare it with its row. Other tests compare whole records with memcmp, which works because
 * ZeroLocale gives them the same starting bytes. The last test changes LC_ALL and the global
 * g_os_locale, so it clears both before it ends.
 */
#include "cellarium-engine/calc/XlsLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cellarium-engine/calc/LinuxCelLocale.h"
#include "cellarium-engine/calc/tests/CalcTestText.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/util/Utf8.h"
#include "testsupport/GermanLocale.h"

namespace {

using calc_test::Utf8;

// The regional settings as the product documents them, transcribed separately from the code so
// that a slip on either side shows. Separators are quoted; formats are between backticks.
const char kSettings[] = R"(
| 1 | '.' | ',' | '/' | ':' | D M Y | yes | 16 |
| 2 | ',' | '.' | '/' | ':' | D M Y | yes | 42 |
| 3 | ',' | '.' | '.' | ':' | D M Y | yes | 34 |
| 4 | ',' | ' ' | '/' | ':' | D M Y | yes | 29 |
| 5 | ',' | '.' | '/' | '.' | D M Y | yes | 37 |
| 6 | ',' | '.' | '/' | ':' | D M Y | yes | 63 |
| 7 | ',' | ' ' | '.' | ':' | D M Y | yes | 27 |
| 8 | ',' | ' ' | '.' | ':' | D M Y | yes | 70 |
| 0 | '.' | ',' | '/' | ':' | M D Y | no | 6 |
)";

// Cell 0 is the type and the eight after it are the slots of format_block in order, so slot f is
// compared with cell f + 1.
const char kFormats[] = R"(
| 1 | `dd/mm/yyyy` | `dd\-mmm\-yy` | `dd\-mmm` | `mmm\-yy` | `h:mm` | `hh:mm:ss` | `dd\ mmmm\ yyyy` | `hh:mm:ss` |
| 2 | `dd/mm/yyyy` | `dd\-mmm\-yy` | `dd\-mmm` | `mmm\-yy` | `h:mm` | `h:mm:ss` | `dddd\,\ dd\ "de"\ mmmm\ "de"\ yyyy` | `h:mm:ss` |
| 3 | `dd/mm/yyyy` | `dd/\ mmm\ yy` | `dd/\ mmm` | `mmm\ yy` | `h:mm` | `h:mm:ss` | `dddd\,\ d/\ mmmm\ yyyy` | `hh:mm:ss` |
| 4 | `dd/mm/yyyy` | `dd\-mmm\-yy` | `dd\-mmm` | `mmm\-yy` | `h:mm` | `h:mm:ss` | `dddd\ d\ mmmm\ yyyy` | `h:mm:ss` |
| 5 | `dd/mm/yyyy` | `dd\-mmm\-yy` | `dd\-mmm` | `mmm\-yy` | `h:mm` | `h:mm:ss` | `dddd\ d\ mmmm\ yyyy` | `h:mm:ss` |
| 6 | `d/m/yyyy` | `d/mmm/yy` | `d/mmm` | `mmm/yy` | `hh:mm` | `hh:mm:ss` | `dddd\,\ d\ "de"\ mmmm\ "de"\ yyyy` | `hh:mm:ss` |
| 7 | `d/m/yyyy` | `d/mmm/yy` | `d/mmm` | `mmm/yy` | `h:mm` | `h:mm:ss` | `d\.\ mmm\t\a yyyy` | `h:mm:ss` |
| 8 | `dd/mm/yyyy` | `dd/mmm/yy` | `dd/mmm` | `mmm/yy` | `h:mm` | `h:mm:ss` | `dd\ mmm\ yyyy\ \г\.` | `h:mm:ss` |
| 0 | `m/d/yyyy` | `d\-mmm\-yy` | `d\-mmm` | `mmm\-yy` | `h:mm` | `h:mm:ss` | `dddd\,\ mmmm\ dd\,\ yyyy` | `h:mm:ss\ AM/PM` |
)";

// Splits a table into rows of cells without their padding. The empty line after the opening of the
// raw string is skipped, and a row has to end in " |" because a cell is taken only when that
// closing mark is found.
std::vector<std::vector<std::string>> Rows(const char* table) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(table);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    std::vector<std::string> cells;
    // Starting at 1 steps over the row's opening bar. In "| 1 | '.' |" the first " |" is at 3,
    // which gives " 1" and then "1", and the next search starts at 5.
    size_t start = 1;
    for (size_t bar = line.find(" |", start); bar != std::string::npos;
         start = bar + 2, bar = line.find(" |", start)) {
      std::string cell = line.substr(start, bar - start);
      // Only leading spaces go, so the quoted ' ' keeps its inner space. A cell of nothing but
      // spaces would make substr throw, since find_first_not_of then returns npos.
      cells.push_back(cell.substr(cell.find_first_not_of(' ')));
    }
    rows.push_back(cells);
  }
  return rows;
}

// Takes the byte after the opening quote, so it suits single-byte separators only; at() throws if
// the cell has fewer than two characters.
uint16_t Quoted(const std::string& cell) { return static_cast<uint16_t>(cell.at(1)); }

// The parentheses value-initialise the record. Without them its plain fields could hold leftover
// bytes, and the memcmp checks would fail at random.
std::unique_ptr<xls_locale> ZeroLocale() { return std::unique_ptr<xls_locale>(new xls_locale()); }

TEST(XlsLocale, RegionalSettingsByType) {
  auto rows = Rows(kSettings);
  // Types 0 to 8 have one row each; without this count a row lost in splitting would go unnoticed.
  ASSERT_EQ(rows.size(), 9u);
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 8u);
    int type = std::stoi(row[0]);
    auto locale = ZeroLocale();
    ASSERT_EQ(xls_init_locale_formats(locale.get(), static_cast<ofc_locale_type_t>(type)),
              NO_ERROR);
    EXPECT_EQ(locale->decimal_separator, Quoted(row[1])) << type;
    EXPECT_EQ(locale->thousands_separator, Quoted(row[2])) << type;
    EXPECT_EQ(locale->date_separator, Quoted(row[3])) << type;
    EXPECT_EQ(locale->time_separator, Quoted(row[4])) << type;
    EXPECT_EQ(locale->date_order, row[5] == "D M Y" ? xls_date_order_dmy : xls_date_order_mdy);
    EXPECT_EQ(locale->clock_24h, row[6] == "yes" ? 1u : 0u) << type;
    EXPECT_EQ(locale->default_currency, static_cast<uint32_t>(std::stoi(row[7]))) << type;
    EXPECT_EQ(locale->day_names[0][0], nullptr);  // strings are left alone
  }
}

TEST(XlsLocale, FormatBlocksByType) {
  auto rows = Rows(kFormats);
  ASSERT_EQ(rows.size(), 9u);
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 9u);
    int type = std::stoi(row[0]);
    auto locale = ZeroLocale();
    ASSERT_EQ(xls_init_locale_formats(locale.get(), static_cast<ofc_locale_type_t>(type)),
              NO_ERROR);
    for (uint32_t f = 0; f < xls_locale_format_count; ++f) {
      // Drops the backticks: `h:mm` is six characters long with them, so four are taken from
      // position 1.
      std::string expected = row[f + 1].substr(1, row[f + 1].size() - 2);
      EXPECT_EQ(Utf8(locale->format_block[f]), expected) << "type " << type << " slot " << f;
      // The last unit of a slot must stay zero, so that even a long format is terminated inside
      // its slot.
      EXPECT_EQ(locale->format_block[f][kXlsLocaleFormatLength - 1], 0);
    }
  }
}

// Tries both sides of the table's range, 9 just above it and -1 just below, and wants the same
// bytes as the United States record.
TEST(XlsLocale, OtherTypesAreTheUnitedStates) {
  auto us = ZeroLocale();
  ASSERT_EQ(xls_init_locale_formats(us.get(), ofc_locale_united_states), NO_ERROR);
  for (int32_t type : {9, -1, 1000, INT32_MIN}) {
    auto locale = ZeroLocale();
    ASSERT_EQ(xls_init_locale_formats(locale.get(), static_cast<ofc_locale_type_t>(type)),
              NO_ERROR);
    EXPECT_EQ(memcmp(locale.get(), us.get(), sizeof(xls_locale)), 0) << type;
  }
  EXPECT_EQ(xls_init_locale_formats(nullptr, ofc_locale_italy), generalErrNULLPointer);
  // Row 5 is the only one with '.' as time separator, so this value cannot come from the United
  // States fallback, which has ':'.
  auto italy = ZeroLocale();
  xls_init_locale_formats(italy.get(), ofc_locale_italy);
  EXPECT_EQ(italy->time_separator, '.');
}

// The thousands separator is shown as it is unless it equals the decimal one. Then '.' takes its
// place when both are ',', and ',' in the other equal cases, such as two spaces or two 0x2019.
TEST(XlsLocale, ThousandSeparator) {
  struct Case {
    uint16_t decimal, thousands, shown;
  } cases[] = {{',', ',', '.'}, {'.', '.', ','}, {'.', ',', ','}, {',', ' ', ' '},
               {' ', ' ', ','}, {',', '.', '.'}, {0x2019, 0x2019, ','}};
  for (const Case& c : cases) {
    xls_locale locale = {};
    locale.decimal_separator = c.decimal;
    locale.thousands_separator = c.thousands;
    EXPECT_EQ(xls_thousand_separator(&locale), c.shown);
  }
}

// Copies the text with its terminator, which is why the loop runs to len inclusive. The new[]
// array then belongs to the locale it is stored in, and xls_free_locale_strings releases it.
uint16_t* NewText(const char16_t* text) {
  size_t len = std::char_traits<char16_t>::length(text);
  uint16_t* out = new uint16_t[len + 1];
  for (size_t i = 0; i <= len; ++i) out[i] = text[i];
  return out;
}

// Puts text into many kinds of string field, some far into their arrays, such as month 11 and
// function 379. A release that stops early leaves a pointer that the final memcmp finds.
TEST(XlsLocale, FreeingStringsKeepsTheFormats) {
  auto locale = ZeroLocale();
  ASSERT_EQ(xls_init_locale_formats(locale.get(), ofc_locale_germany), NO_ERROR);
  for (auto& day : locale->day_names) day[0] = NewText(u"Tag");
  locale->month_names[11][2] = NewText(u"D");
  locale->new_book_sheet_names[1] = NewText(u"Tabelle2");
  locale->new_sheet_base = NewText(u"Tabelle");
  locale->new_chart_base = NewText(u"Diagramm");
  locale->function_names[379] = NewText(u"SUMME");
  locale->error_words[xls_locale_error_div0] = NewText(u"#DIV/0!");
  locale->true_word = NewText(u"WAHR");
  locale->false_word = NewText(u"FALSCH");
  locale->date_format_count = 2;
  // Two levels are owned here, the array of pointers and the texts it points to, and both have to
  // be released.
  locale->date_formats = new uint16_t*[2]{NewText(u"TT.MM.JJJJ"), NewText(u"T. MMMM JJJJ")};
  locale->time_format_count = 1;
  locale->time_formats = new uint16_t*[1]{NewText(u"hh:mm")};
  locale->currency_desc_count = 2;
  // Field by field: a whole-record assignment may leave padding bytes that memcmp would see.
  locale->currency_descs[0].currency = 34;
  locale->currency_descs[0].text = NewText(u"\u20ac Euro");
  // Entry 70 lies beyond the count of 2 set above, and its text must still be released.
  locale->currency_descs[70].currency = 6;
  locale->currency_descs[70].text = NewText(u"$ Dollar");
  auto formats_before = ZeroLocale();
  memcpy(formats_before->format_block, locale->format_block, sizeof locale->format_block);

  xls_free_locale_strings(locale.get());
  xls_free_locale_strings(locale.get());  // a second release finds nothing to free
  xls_free_locale_strings(nullptr);

  auto expected = ZeroLocale();
  xls_init_locale_formats(expected.get(), ofc_locale_germany);
  // The currency numbers survive the release, while texts, counts and list pointers must be back
  // at zero.
  expected->currency_descs[0].currency = 34;
  expected->currency_descs[70].currency = 6;
  EXPECT_EQ(memcmp(locale.get(), expected.get(), sizeof(xls_locale)), 0);
  EXPECT_EQ(xls_thousand_separator(locale.get()), '.');
}

TEST(LinuxCelLocale, FillsFromTheCLibrary) {
  CLinuxCELLocale locale;
  ASSERT_EQ(locale.setup_locale(), NO_ERROR);
  EXPECT_EQ(locale.decimal_separator, '.');
  EXPECT_EQ(locale.thousands_separator, ',');  // the "C" locale has none
  EXPECT_EQ(locale.time_separator, ':');
  EXPECT_EQ(locale.date_separator, '/');
  EXPECT_EQ(locale.date_order, xls_date_order_mdy);
  EXPECT_EQ(locale.clock_24h, 0u);
  // Days count from Sunday and months from January, both as 0. The second index picks the full
  // name, the short one and, for months, a one-letter form.
  EXPECT_EQ(Utf8(locale.day_names[0][0]), "Sunday");
  EXPECT_EQ(Utf8(locale.day_names[6][1]), "Sat");
  EXPECT_EQ(Utf8(locale.month_names[8][0]), "September");
  EXPECT_EQ(Utf8(locale.month_names[8][1]), "Sep");
  EXPECT_EQ(Utf8(locale.month_names[8][2]), "S");
  const char* errors[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};
  for (uint32_t e = 0; e < xls_locale_error_count; ++e) {
    EXPECT_EQ(Utf8(locale.error_words[e]), errors[e]);
  }
  EXPECT_EQ(Utf8(locale.new_book_sheet_names[2]), "Sheet3");
  EXPECT_EQ(Utf8(locale.new_sheet_base), "Sheet");
  EXPECT_EQ(Utf8(locale.new_chart_base), "Chart");
  EXPECT_EQ(Utf8(locale.true_word), "TRUE");
  EXPECT_EQ(Utf8(locale.false_word), "FALSE");
  EXPECT_EQ(locale.format_block[0][0], 0);
  // Filling again releases the first round (the sanitizer reports a leak otherwise).
  ASSERT_EQ(locale.setup_locale(), NO_ERROR);

  // A null source gives an allocated empty string, not a null pointer, so the result is released
  // with delete[] as for other text.
  uint16_t* text = nullptr;
  ASSERT_EQ(CLinuxCELLocale::set_locale_string(&text, nullptr), NO_ERROR);
  EXPECT_EQ(text[0], 0);
  delete[] text;
  // The literal is split because a hex escape takes in the hex digits that follow it, so the "c"
  // would otherwise be read as part of \xa9.
  ASSERT_EQ(CLinuxCELLocale::set_locale_string(&text, "d\xc3\xa9""c."), NO_ERROR);
  EXPECT_EQ(Utf8(text), "d\xc3\xa9""c.");
  delete[] text;
}

TEST(LinuxCelLocale, GermanEnvironment) {
  officina::test::GermanNumericLocale german;
  // The skip comes before LC_ALL and g_os_locale are touched, so it leaves neither to undo.
  if (!german.active()) GTEST_SKIP() << "no German locale could be made: " << german.why();
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  xls_locale* locale = nullptr;
  ASSERT_EQ(cel_os_get_locale(&locale), NO_ERROR);
  ASSERT_EQ(locale, g_os_locale);
  EXPECT_EQ(locale->decimal_separator, ',');
  EXPECT_EQ(locale->thousands_separator, '.');
  EXPECT_EQ(Utf8(locale->month_names[2][0]), "M\xc3\xa4rz");
  EXPECT_EQ(Utf8(locale->day_names[0][0]), "Sonntag");
  // A second call returns the same object, so the global owns it and callers must not delete what
  // they are given.
  xls_locale* again = nullptr;
  ASSERT_EQ(cel_os_get_locale(&again), NO_ERROR);
  EXPECT_EQ(again, locale);
  // Clearing the pointer after the delete keeps a later call in this process from returning the
  // German locale or reading freed memory.
  delete g_os_locale;
  g_os_locale = nullptr;
  unsetenv("LC_ALL");
  EXPECT_EQ(cel_os_get_locale(nullptr), generalErrNULLPointer);
}

}  // namespace
