/*
 * Checks the number format parser in both directions: format strings are classified into a
 * description, and edited descriptions are turned back into format strings. The table tests come
 * first and pin the built-in formats and currency rows whose indices the later tests use, such as
 * currency 34 for [$€-407]. The parser tests follow one path: init reads a string, current gives a
 * description to copy, make_changes takes the edited copy, and get_current_number_format gives the
 * resulting string. The format buffer has to outlive that sequence, because an unchanged parser
 * hands back the caller's own pointer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/format/NumberFormatParser.h"
#include "cellarium-engine/format/NumberFormatTables.h"
#include "cellarium-engine/format/tests/FormatTestText.h"

using format_test::U8;
using format_test::W;

namespace {

// The part of a parsed description that the classification table compares. Date and time kinds and
// the custom strings are left out; DatesAndTimes checks those.
struct Classified {
  uint32_t category;
  uint32_t places;
  int thousands;
  int red;
  int paren;
  int32_t currency;
};

// The fields are copied out of the parser, so the result stays valid after w and p are gone.
Classified Classify(const std::u16string& text, const xls_locale* locale = nullptr) {
  auto w = W(text);
  xls_nf_parser p;
  p.init(w.data(), locale);
  const auto& i = p.parsed();
  return {i.category, i.decimal_places, i.thousands, i.red_negative, i.paren_negative, i.currency};
}

// An index without a built-in format gives null rather than General, both outside the range (-1,
// 50) and in gaps within it (23, 30, 36), so a caller has to test the pointer.
TEST(NumberFormatTables, BuiltInFormatsByIndex) {
  EXPECT_EQ(U8(xls_default_format_by_index(0, nullptr)), "General");
  EXPECT_EQ(U8(xls_default_format_by_index(5, nullptr)), "\"$\"#,##0_);(\"$\"#,##0)");
  EXPECT_EQ(U8(xls_default_format_by_index(13, nullptr)), "# ?\?/?\?");
  EXPECT_EQ(U8(xls_default_format_by_index(22, nullptr)), "M/D/YYYY h:mm");
  EXPECT_EQ(U8(xls_default_format_by_index(44, nullptr)), "_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)");
  EXPECT_EQ(U8(xls_default_format_by_index(49, nullptr)), "@");
  for (int none : {-1, 23, 30, 36, 50, 1000}) EXPECT_EQ(xls_default_format_by_index(none, nullptr), nullptr) << none;
}

// The German locale replaces index 14 but leaves index 18 as built in. Index 22 is chosen from
// date_order at the time of the call: changing that field alone, without initialising the locale
// again, turns D/M/YYYY h:mm into YYYY/M/D h:mm.
TEST(NumberFormatTables, LocaleReplacesDateFormatsAndIndex22FollowsDateOrder) {
  xls_locale locale{};
  ASSERT_EQ(xls_init_locale_formats(&locale, ofc_locale_germany), 0u);
  EXPECT_EQ(U8(xls_default_format_by_index(14, &locale)), "dd/mm/yyyy");
  EXPECT_EQ(U8(xls_default_format_by_index(21, &locale)), "h:mm:ss");
  EXPECT_EQ(U8(xls_default_format_by_index(22, &locale)), "D/M/YYYY h:mm");
  EXPECT_EQ(U8(xls_default_format_by_index(18, &locale)), "h:mm AM/PM");
  locale.date_order = xls_date_order_ymd;
  EXPECT_EQ(U8(xls_default_format_by_index(22, &locale)), "YYYY/M/D h:mm");
  locale.date_order = xls_date_order_mdy;
  EXPECT_EQ(U8(xls_default_format_by_index(22, &locale)), "M/D/YYYY h:mm");
}

// The position says where the symbol goes. Read together with the strings in Rebuilding, 0 puts it
// directly before the digits, 1 directly after them, and 3 after them with an escaped space
// between. Row 70 is the last one.
TEST(NumberFormatTables, CurrencyRows) {
  int position = -1;
  EXPECT_EQ(U8(xls_currency_format(0, &position)), "$");
  EXPECT_EQ(position, 0);
  EXPECT_EQ(U8(xls_currency_format(34, &position)), "[$€-407]");
  EXPECT_EQ(position, 3);
  EXPECT_EQ(U8(xls_currency_format(70, &position)), "[$р.-419]");
  EXPECT_EQ(position, 1);
  EXPECT_EQ(U8(xls_currency_format(63, &position)), "[$R$ -416]");
  // A marker that is no position seen above: a failed lookup returns null and must leave the
  // output argument as it was.
  position = 9;
  EXPECT_EQ(xls_currency_format(71, &position), nullptr);
  EXPECT_EQ(xls_currency_format(-1, &position), nullptr);
  EXPECT_EQ(position, 9);
}

// The family is 5 for dates, 6 for times, 7 for both, 8 for percent and 0 for the rest. Date and
// time letters win over a percent sign, so d% is 5 and not 8. Letters in quotes still count, which
// makes "day"0 a date, while the d of [Red] does not. A leading mm before :ss is read as minutes
// only (6), but a single m there gives 7.
TEST(NumberFormatFamily, Table) {
  const struct {
    const char16_t* text;
    int family;
  } cases[] = {
      {u"", 0},           {u"General", 0},     {u"0.00", 0},          {u"0%", 8},
      {u"0.00%", 8},      {u"mm:ss", 6},       {u"h:m", 6},           {u"m:ss", 7},
      {u"D-MMM-YY", 5},   {u"M/D/YYYY", 5},    {u"M/D/YYYY h:mm", 7}, {u"[h]:mm:ss", 6},
      {u"[m]", 6},        {u"h:mm AM/PM", 6},  {u"AM/PM", 6},         {u"yyyy", 5},
      {u"\"day\"0", 5},   {u"[Red]0", 0},      {u"[$-409]mmm", 5},    {u"d%", 5},
      {u"h%", 6},         {u"dh%", 7},         {u"a", 0},             {u"mmmm", 5},
  };
  for (const auto& c : cases) {
    auto w = W(std::u16string(c.text));
    EXPECT_EQ(xls_nf_parser::format_family(w.data()), c.family) << U8(w.data());
  }
  EXPECT_EQ(xls_nf_parser::format_family(nullptr), 0);
}

// The expected values are category, decimal places, thousands, red, parentheses and currency row.
// A string that fits no known shape becomes custom and reports the defaults, 2 places and currency
// -1, whatever its digits say: 0;0;0 has no decimals and still yields 2. A second section fits
// when it repeats the first, with or without [Red] and parentheses, but a minus sign in it makes
// the format custom. The currency row is found with the symbol on either side of the digits, so
// both euro forms give 34.
TEST(NumberFormatParser, ClassificationTable) {
  const struct {
    const char16_t* text;
    Classified want;
  } cases[] = {
      {u"General", {xls_nf_general, 2, 0, 0, 0, -1}},
      {u"gEnErAl", {xls_nf_general, 2, 0, 0, 0, -1}},
      {u"@", {xls_nf_text, 2, 0, 0, 0, -1}},
      {u"0", {xls_nf_number, 0, 0, 0, 0, -1}},
      {u"0.00", {xls_nf_number, 2, 0, 0, 0, -1}},
      {u"#,##0", {xls_nf_number, 0, 1, 0, 0, -1}},
      {u"#,##0.000", {xls_nf_number, 3, 1, 0, 0, -1}},
      {u"#,##0.00_);[Red](#,##0.00)", {xls_nf_number, 2, 1, 1, 1, -1}},
      {u"#,##0_);(#,##0)", {xls_nf_number, 0, 1, 0, 1, -1}},
      {u"0;[Red]0", {xls_nf_number, 0, 0, 1, 0, -1}},
      {u"0.00;[Red]-0.00", {xls_nf_custom, 2, 0, 0, 0, -1}},
      {u"\"$\"#,##0_);(\"$\"#,##0)", {xls_nf_currency, 0, 1, 0, 1, 0}},
      {u"$#,##0.00", {xls_nf_currency, 2, 1, 0, 0, 0}},
      {u"[$€-407] #,##0.00", {xls_nf_currency, 2, 1, 0, 0, 34}},
      {u"#,##0.00\\ [$€-407]", {xls_nf_currency, 2, 1, 0, 0, 34}},
      {u"#,##0.00 [$€-407];[Red]-#,##0.00 [$€-407]", {xls_nf_custom, 2, 0, 0, 0, -1}},
      {u"[$$-409]#,##0.00;[Red]\\([$$-409]#,##0.00\\)", {xls_nf_currency, 2, 1, 1, 1, 6}},
      {u"0%", {xls_nf_percentage, 0, 0, 0, 0, -1}},
      {u"0.0%", {xls_nf_percentage, 1, 0, 0, 0, -1}},
      {u"0%;0%", {xls_nf_percentage, 0, 0, 0, 0, -1}},
      {u"0.00E+00", {xls_nf_scientific, 2, 0, 0, 0, -1}},
      {u"0.E+00", {xls_nf_scientific, 0, 0, 0, 0, -1}},
      {u"0.00E+00;0", {xls_nf_custom, 2, 0, 0, 0, -1}},
      {u"##0.0E+0", {xls_nf_custom, 2, 0, 0, 0, -1}},
      {u"0;0;0", {xls_nf_custom, 2, 0, 0, 0, -1}},
      {u"_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)", {xls_nf_custom, 2, 0, 0, 0, -1}},
      {u"# ?/?", {xls_nf_custom, 2, 0, 0, 0, -1}},
  };
  for (const auto& c : cases) {
    const Classified got = Classify(c.text);
    const std::string name = U8(W(std::u16string(c.text)).data());
    EXPECT_EQ(got.category, c.want.category) << name;
    EXPECT_EQ(got.places, c.want.places) << name;
    EXPECT_EQ(got.thousands, c.want.thousands) << name;
    EXPECT_EQ(got.red, c.want.red) << name;
    EXPECT_EQ(got.paren, c.want.paren) << name;
    EXPECT_EQ(got.currency, c.want.currency) << name;
  }
}

// Kinds below the custom one stand for fixed patterns; date kind 10 and time kind 11 mean that the
// string itself is kept. A trailing ;@ does not affect the match, so D/M;@ is still kind 5. The
// [$-409] prefix does matter for AM/PM times, where it turns kind 1 into 3 and kind 2 into 4,
// whereas [$-407]h:mm is the same kind 5 as h:mm.
TEST(NumberFormatParser, DatesAndTimes) {
  const struct {
    const char16_t* text;
    uint32_t category;
    uint32_t kind;
  } cases[] = {
      {u"M/D", xls_nf_date, 1},           {u"m/d/yy", xls_nf_date, 2},
      {u"MM/DD/YY", xls_nf_date, 3},      {u"M/D/YYYY", xls_nf_date, 4},
      {u"D/M;@", xls_nf_date, 5},         {u"YYYY/M/D", xls_nf_date, 9},
      {u"D-MMM-YY", xls_nf_date, 10},     {u"M/D/YYYY h:mm", xls_nf_date, 10},
      {u"yyyy-mm-dd hh:mm", xls_nf_date, 10},
      {u"h:mm AM/PM", xls_nf_time, 1},    {u"h:mm\\ AM/PM", xls_nf_time, 1},
      {u"h:mm:ss AM/PM;@", xls_nf_time, 2}, {u"[$-409]h:mm AM/PM", xls_nf_time, 3},
      {u"[$-409]h:mm:ss AM/PM;@", xls_nf_time, 4}, {u"h:mm", xls_nf_time, 5},
      {u"h:mm:ss", xls_nf_time, 6},       {u"hh:mm:ss", xls_nf_time, 7},
      {u"hh:mm:ss AM/PM", xls_nf_time, 8}, {u"[h]:mm", xls_nf_time, 9},
      {u"[h]:mm:ss", xls_nf_time, 10},    {u"mm:ss", xls_nf_time, 11},
      {u"[$-407]h:mm", xls_nf_time, 5},   {u"M/D;0", xls_nf_custom, 3},
      {u"d;d;d", xls_nf_custom, 3},
  };
  for (const auto& c : cases) {
    auto w = W(std::u16string(c.text));
    xls_nf_parser p;
    p.init(w.data(), nullptr);
    EXPECT_EQ(p.parsed().category, c.category) << U8(w.data());
    // Kinds are compared only for their own category, so the 3 in the two custom rows is a filler
    // that is not checked.
    if (c.category == xls_nf_date) {
      EXPECT_EQ(p.parsed().date_kind, c.kind) << U8(w.data());
    }
    if (c.category == xls_nf_time) {
      EXPECT_EQ(p.parsed().time_kind, c.kind) << U8(w.data());
    }
  }
  auto custom = W(std::u16string(u"D-MMM-YY"));
  xls_nf_parser p;
  p.init(custom.data(), nullptr);
  EXPECT_EQ(U8(p.parsed().custom_date), "D-MMM-YY");
  auto minutes = W(std::u16string(u"mm:ss"));
  // The same parser is initialised a second time here, and the new format has to replace the
  // earlier result.
  p.init(minutes.data(), nullptr);
  EXPECT_EQ(U8(p.parsed().custom_time), "mm:ss");
}

// A custom date or time string may have at most 255 units. One more and the format is classified
// as custom instead of being kept in shortened form, and the caller's full string is still
// returned as the current format.
TEST(NumberFormatParser, OverlongCustomDateOrTimeStaysCustom) {
  for (const char* unit : {"d", "h"}) {
    for (size_t length : {size_t{255}, size_t{256}, size_t{5000}}) {
      std::string text(length, unit[0]);
      auto w = W(text);
      xls_nf_parser p;
      p.init(w.data(), nullptr);
      const uint32_t want = length < 256 ? (unit[0] == 'd' ? xls_nf_date : xls_nf_time) : xls_nf_custom;
      EXPECT_EQ(p.parsed().category, want) << unit << " x " << length;
      const uint16_t* current = nullptr;
      EXPECT_EQ(p.get_current_number_format(&current), w.data());
    }
  }
}

// A null format leaves the defaults in place. Without a locale there is no currency (-1); the
// German locale supplies row 34. Kind 0 stands for an entry of the locale's own date or time list,
// so it becomes the default only once such lists are set.
TEST(NumberFormatParser, DefaultsWithAndWithoutLocale) {
  xls_nf_parser p;
  p.init(nullptr, nullptr);
  EXPECT_EQ(p.parsed().category, xls_nf_custom);
  EXPECT_EQ(p.parsed().decimal_places, 2u);
  EXPECT_EQ(p.parsed().currency, -1);
  EXPECT_EQ(p.parsed().date_kind, 1u);
  EXPECT_EQ(p.parsed().time_kind, 3u);

  xls_locale locale{};
  ASSERT_EQ(xls_init_locale_formats(&locale, ofc_locale_germany), 0u);
  p.init(nullptr, &locale);
  EXPECT_EQ(p.parsed().currency, 34);
  EXPECT_EQ(p.parsed().date_kind, 1u);
  auto date_entry = W(std::u16string(u"DD.MM.YYYY"));
  auto time_entry = W(std::u16string(u"HH:MM"));
  // The locale borrows these arrays and the strings behind them.
  uint16_t* dates[] = {date_entry.data()};
  uint16_t* times[] = {time_entry.data()};
  locale.date_formats = dates;
  locale.date_format_count = 1;
  locale.time_formats = times;
  locale.time_format_count = 1;
  p.init(nullptr, &locale);
  EXPECT_EQ(p.parsed().date_kind, 0u);
  EXPECT_EQ(p.parsed().time_kind, 0u);
  // The list entry is DD.MM.YYYY, so the match has to ignore case and the ;@ ending. The time
  // below likewise has to match HH:MM despite its [$-407] prefix.
  auto listed = W(std::u16string(u"dd.mm.yyyy;@"));
  p.init(listed.data(), &locale);
  EXPECT_EQ(p.parsed().category, xls_nf_date);
  EXPECT_EQ(p.parsed().date_kind, 0u);
  auto listed_time = W(std::u16string(u"[$-407]hh:mm"));
  p.init(listed_time.data(), &locale);
  EXPECT_EQ(p.parsed().category, xls_nf_time);
  EXPECT_EQ(p.parsed().time_kind, 0u);
  // The locale is declared before the arrays and therefore outlives them, so the borrowed pointers
  // are cleared while the arrays still exist.
  locale.date_formats = nullptr;
  locale.time_formats = nullptr;
  locale.date_format_count = locale.time_format_count = 0;
}

// Parses the text, lets the callback edit a copy of the description and returns the string rebuilt
// from it. Starting from the current description means that only the fields the callback touches
// differ. The result is converted to a std::string before the parser and the buffer go away.
std::string Rebuilt(const std::u16string& text, void (*change)(xls_nf_parser::inf*)) {
  auto w = W(text);
  xls_nf_parser p;
  p.init(w.data(), nullptr);
  xls_nf_parser::inf info = p.current();
  change(&info);
  EXPECT_EQ(p.make_changes(&info, nullptr), 0u);
  return U8(p.get_current_number_format(nullptr));
}

TEST(NumberFormatParser, Rebuilding) {
  // The symbol stood before the digits, but row 34 has position 3, so the rebuilt string moves it
  // behind them.
  EXPECT_EQ(Rebuilt(u"[$€-407] #,##0.00", [](xls_nf_parser::inf* i) { i->decimal_places = 0; }),
            "#,##0\\ [$€-407]");
  // With parentheses, the positive section gains _) so that its digits line up with those of the
  // negative section.
  EXPECT_EQ(Rebuilt(u"0.00", [](xls_nf_parser::inf* i) { i->thousands = 1; i->red_negative = 1; i->paren_negative = 1; }),
            "#,##0.00_);[Red](#,##0.00)");
  EXPECT_EQ(Rebuilt(u"0", [](xls_nf_parser::inf* i) { i->red_negative = 1; }), "0;[Red]0");
  // Currency formats are written with grouping even though the description parsed from 0 has
  // thousands off.
  EXPECT_EQ(Rebuilt(u"0", [](xls_nf_parser::inf* i) { i->category = xls_nf_currency; i->currency = 9; }),
            "[$$-2C0A]\\ #,##0");
  EXPECT_EQ(Rebuilt(u"0", [](xls_nf_parser::inf* i) { i->category = xls_nf_currency; i->currency = 70; }),
            "#,##0[$р.-419]");
  // There is no row 99, and the rebuild falls back to a plain dollar sign.
  EXPECT_EQ(Rebuilt(u"0", [](xls_nf_parser::inf* i) { i->category = xls_nf_currency; i->currency = 99; }),
            "$#,##0");
  EXPECT_EQ(Rebuilt(u"0", [](xls_nf_parser::inf* i) { i->category = xls_nf_percentage; i->decimal_places = 0; }),
            "0%");
  EXPECT_EQ(Rebuilt(u"0", [](xls_nf_parser::inf* i) { i->category = xls_nf_percentage; i->decimal_places = 3; }),
            "0.000%");
  // The point stays even without decimals, matching the 0.E+00 form that the classification table
  // reads as scientific with 0 places.
  EXPECT_EQ(Rebuilt(u"0", [](xls_nf_parser::inf* i) { i->category = xls_nf_scientific; i->decimal_places = 0; }),
            "0.E+00");
  EXPECT_EQ(Rebuilt(u"0", [](xls_nf_parser::inf* i) { i->category = xls_nf_scientific; i->decimal_places = 2; }), "0.00E+00");
  EXPECT_EQ(Rebuilt(u"0", [](xls_nf_parser::inf* i) { i->category = xls_nf_text; }), "@");
  EXPECT_EQ(Rebuilt(u"0", [](xls_nf_parser::inf* i) { i->category = xls_nf_general; }), "General");
  EXPECT_EQ(Rebuilt(u"0", [](xls_nf_parser::inf* i) { i->category = xls_nf_date; i->date_kind = 8; }),
            "DD/MM/YYYY;@");
  // The parsed date is custom (kind 10). Choosing a fixed kind makes the rebuild use that pattern
  // and ignore the stored string.
  EXPECT_EQ(Rebuilt(u"D-MMM-YY", [](xls_nf_parser::inf* i) { i->date_kind = 9; }), "YYYY/M/D;@");
  EXPECT_EQ(Rebuilt(u"0", [](xls_nf_parser::inf* i) { i->category = xls_nf_time; i->time_kind = 10; }),
            "[h]:mm:ss;@");
  EXPECT_EQ(Rebuilt(u"h:mm", [](xls_nf_parser::inf* i) { i->time_kind = 3; }), "[$-409]h:mm AM/PM;@");
}

// Round trip: what make_changes writes, init must read back as the same description. One decimal
// is added first to force a rebuild; 0;[Red]0, for example, should come back as a number with 1
// place and red negatives.
TEST(NumberFormatParser, RebuiltStringsClassifyAsTheirDescription) {
  const char16_t* formats[] = {u"#,##0.00_);[Red](#,##0.00)", u"0;[Red]0", u"#,##0_);(#,##0)",
                               u"$#,##0.00_);[Red]($#,##0.00)", u"#,##0\\ [$€-407]", u"[$£-809]#,##0.00"};
  for (const char16_t* f : formats) {
    auto w = W(std::u16string(f));
    xls_nf_parser p;
    p.init(w.data(), nullptr);
    xls_nf_parser::inf info = p.current();
    info.decimal_places += 1;
    ASSERT_EQ(p.make_changes(&info, nullptr), 0u);
    ASSERT_TRUE(p.changed());
    const uint16_t* rebuilt = p.get_current_number_format(nullptr);
    xls_nf_parser again;
    again.init(rebuilt, nullptr);
    EXPECT_TRUE(nf_infos_equal(&again.parsed(), &info)) << U8(rebuilt);
  }
}

// Changes are measured against the parsed description, not against the previous edit. Going from 2
// places to 1 and back to 2 therefore counts as unchanged, and the original string is returned
// instead of an equal rebuilt one.
TEST(NumberFormatParser, ChangeBackToParsedRestoresTheParsedString) {
  auto w = W(std::u16string(u"#,##0.00_);[Red](#,##0.00)"));
  xls_nf_parser p;
  p.init(w.data(), nullptr);
  EXPECT_FALSE(p.changed());
  xls_nf_parser::inf info = p.current();
  info.decimal_places = 1;
  ASSERT_EQ(p.make_changes(&info, nullptr), 0u);
  EXPECT_EQ(U8(p.get_current_number_format(nullptr)), "#,##0.0_);[Red](#,##0.0)");
  info.decimal_places = 2;
  ASSERT_EQ(p.make_changes(&info, nullptr), 0u);
  EXPECT_FALSE(p.changed());
  // This compares pointers, not text: the caller's own buffer has to come back.
  EXPECT_EQ(p.get_current_number_format(nullptr), w.data());
  EXPECT_EQ(p.make_changes(nullptr, nullptr), generalErrNULLPointer);
}

// A refused rebuild reports an error and leaves the parser unchanged, so no shortened format can
// be picked up afterwards.
TEST(NumberFormatParser, RebuildThatDoesNotFitIsRefused) {
  std::string text(250, 'd');
  auto w = W(text);
  xls_nf_parser p;
  p.init(w.data(), nullptr);
  ASSERT_EQ(p.parsed().category, xls_nf_date);
  xls_nf_parser::inf info = p.current();
  for (int i = 250; i < 255; ++i) info.custom_date[i] = 'y';  // 255 units: with ";@" it no longer fits
  EXPECT_EQ(p.make_changes(&info, nullptr), generalErrBufferTooSmall);
  EXPECT_FALSE(p.changed());
  // Starts again from the parser's own description to drop the lengthened date. The 400 decimals
  // alone are then too long for the rebuilt string.
  info = p.current();
  info.category = xls_nf_number;
  info.decimal_places = 400;
  EXPECT_EQ(p.make_changes(&info, nullptr), generalErrBufferTooSmall);
}

// Two descriptions are equal when the fields that matter for their category agree. The steps build
// on each other, and differences left over from earlier ones are part of the test.
TEST(NumberFormatParser, Equality) {
  xls_nf_parser::inf a{};
  xls_nf_parser::inf b{};
  a.category = b.category = xls_nf_number;
  b.currency = 5;
  EXPECT_TRUE(nf_infos_equal(&a, &b));
  b.thousands = 1;
  EXPECT_FALSE(nf_infos_equal(&a, &b));
  a.category = b.category = xls_nf_currency;
  EXPECT_FALSE(nf_infos_equal(&a, &b));
  // Thousands still differs here (0 against 1) and is ignored for currencies, although it decided
  // the number comparison above.
  a.currency = 5;
  EXPECT_TRUE(nf_infos_equal(&a, &b));
  a.category = b.category = xls_nf_date;
  a.date_kind = b.date_kind = 10;
  // A custom date is compared by its string, so the list index does not count.
  a.date_list_index = 3;
  EXPECT_TRUE(nf_infos_equal(&a, &b));
  a.custom_date[0] = 'd';
  EXPECT_FALSE(nf_infos_equal(&a, &b));
  a.category = b.category = xls_nf_time;
  a.time_kind = b.time_kind = 5;
  a.time_list_index = 1;
  EXPECT_FALSE(nf_infos_equal(&a, &b));
  // By now several fields differ, but a text format has none that count.
  a.category = b.category = xls_nf_text;
  EXPECT_TRUE(nf_infos_equal(&a, &b));
}

}  // namespace
