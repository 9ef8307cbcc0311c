/*
 * Holds the fixed number-format strings and currency tokens as constant arrays of 16-bit units and
 * finds them by index. The strings come first, and the default table, the currency rows and the
 * exported names only point into them, so one array may be reached in several ways. A lookup of a
 * built-in format checks the range, then lets the locale replace some entries, and only then reads
 * the default table. The currency lookup hands back a token together with its place relative to
 * the number. Both lookups depend on the position of a row in its table, so the order of the rows
 * is part of the data.
 */
#include "cellarium-engine/format/NumberFormatTables.h"

#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/format/Ucs2Literal.h"

namespace {

// These arrays have static storage, so the pointers handed out from them stay valid for the whole
// run and callers must not release them.
constexpr auto kGeneral = MakeUcs2(u"General");
constexpr auto kZero = MakeUcs2(u"0");
constexpr auto kZeroTwo = MakeUcs2(u"0.00");
constexpr auto kGrouped = MakeUcs2(u"#,##0");
constexpr auto kGroupedTwo = MakeUcs2(u"#,##0.00");
// Two sections: "_)" after the positive number leaves a space where the negative has its closing
// parenthesis, so the digits of both line up.
constexpr auto kDollar = MakeUcs2(u"\"$\"#,##0_);(\"$\"#,##0)");
constexpr auto kDollarRed = MakeUcs2(u"\"$\"#,##0_);[Red](\"$\"#,##0)");
constexpr auto kDollarTwo = MakeUcs2(u"\"$\"#,##0.00_);(\"$\"#,##0.00)");
constexpr auto kDollarTwoRed = MakeUcs2(u"\"$\"#,##0.00_);[Red](\"$\"#,##0.00)");
constexpr auto kPercent = MakeUcs2(u"0%");
constexpr auto kPercentTwo = MakeUcs2(u"0.00%");
constexpr auto kScientific = MakeUcs2(u"0.00E+00");
// One '?' on each side of the slash limits the fraction to one-digit denominators: 2.5 prints as 2
// 1/2.
constexpr auto kFraction = MakeUcs2(u"# ?/?");
constexpr auto kFractionTwo = MakeUcs2(u"# ?\?/?\?");
constexpr auto kDate = MakeUcs2(u"M/D/YYYY");
constexpr auto kDayMonthYear = MakeUcs2(u"D-MMM-YY");
constexpr auto kDayMonth = MakeUcs2(u"D-MMM");
constexpr auto kMonthYear = MakeUcs2(u"MMM-YY");
// AM/PM switches the hour to the twelve-hour clock, so h prints 1 for 13 and 12 for 0.
constexpr auto kTimeAmPm = MakeUcs2(u"h:mm AM/PM");
constexpr auto kTimeAmPmSec = MakeUcs2(u"h:mm:ss AM/PM");
constexpr auto kTime = MakeUcs2(u"h:mm");
constexpr auto kTimeSec = MakeUcs2(u"h:mm:ss");
// M and mm are told apart by place: before an hour token M is the month, after one it is the
// minutes.
constexpr auto kDateTime = MakeUcs2(u"M/D/YYYY h:mm");
constexpr auto kAccountParen = MakeUcs2(u"#,##0_);(#,##0)");
constexpr auto kAccountParenRed = MakeUcs2(u"#,##0_);[Red](#,##0)");
constexpr auto kAccountParenTwo = MakeUcs2(u"#,##0.00_);(#,##0.00)");
constexpr auto kAccountParenTwoRed = MakeUcs2(u"#,##0.00_);[Red](#,##0.00)");
// Four sections, for positive, negative, zero and text. "* " asks for filling with spaces; the
// section printer skips the star and the character after it.
constexpr auto kAccountingDollar = MakeUcs2(u"_(\"$\"* #,##0_);_(\"$\"* (#,##0);_(\"$\"* \"-\"_);_(@_)");
constexpr auto kAccounting = MakeUcs2(u"_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)");
constexpr auto kAccountingDollarTwo =
    MakeUcs2(u"_(\"$\"* #,##0.00_);_(\"$\"* (#,##0.00);_(\"$\"* \"-\"??_);_(@_)");
constexpr auto kAccountingTwo = MakeUcs2(u"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)");
// No hour comes first here. mm is read as minutes because ":s" follows directly.
constexpr auto kMinutesSeconds = MakeUcs2(u"mm:ss");
// The brackets ask for elapsed hours, which do not wrap at 24.
constexpr auto kElapsed = MakeUcs2(u"[h]:mm:ss");
constexpr auto kMinutesSecondsTenths = MakeUcs2(u"mm:ss.0");
constexpr auto kEngineering = MakeUcs2(u"##0.0E+0");
constexpr auto kText = MakeUcs2(u"@");
// The bracket has nothing between '$' and '-', so the printer writes no symbol for it.
constexpr auto kTimeAmPmUs = MakeUcs2(u"[$-409]h:mm AM/PM");
constexpr auto kTimeAmPmSecUs = MakeUcs2(u"[$-409]h:mm:ss AM/PM");
constexpr auto kDmy = MakeUcs2(u"D/M/YYYY");
constexpr auto kYmd = MakeUcs2(u"YYYY/M/D");
constexpr auto kDmyTime = MakeUcs2(u"D/M/YYYY h:mm");
constexpr auto kYmdTime = MakeUcs2(u"YYYY/M/D h:mm");
constexpr auto kMdyTimeSecAmPm = MakeUcs2(u"M/D/YYYY h:mm:ss AM/PM");
constexpr auto kMdyTimeSec = MakeUcs2(u"M/D/YYYY h:mm:ss");
constexpr auto kDmyTimeSecAmPm = MakeUcs2(u"D/M/YYYY h:mm:ss AM/PM");
constexpr auto kDmyTimeSec = MakeUcs2(u"D/M/YYYY h:mm:ss");
constexpr auto kYmdTimeSecAmPm = MakeUcs2(u"YYYY/M/D h:mm:ss AM/PM");
constexpr auto kYmdTimeSec = MakeUcs2(u"YYYY/M/D h:mm:ss");

// The position is the built-in index: 14 is the date, 22 the date with time and 49 the text
// format. Indexes 23 to 36 have no entry and hold null. Inserting or removing a row would shift
// the meaning of all that follow.
const uint16_t* const kDefaultFormats[kXlsDefaultFormatCount] = {
    kGeneral.units, kZero.units, kZeroTwo.units, kGrouped.units, kGroupedTwo.units,
    kDollar.units, kDollarRed.units, kDollarTwo.units, kDollarTwoRed.units, kPercent.units,
    kPercentTwo.units, kScientific.units, kFraction.units, kFractionTwo.units, kDate.units,
    kDayMonthYear.units, kDayMonth.units, kMonthYear.units, kTimeAmPm.units, kTimeAmPmSec.units,
    kTime.units, kTimeSec.units, kDateTime.units, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, kAccountParen.units, kAccountParenRed.units, kAccountParenTwo.units,
    kAccountParenTwoRed.units, kAccountingDollar.units, kAccounting.units, kAccountingDollarTwo.units,
    kAccountingTwo.units,
    kMinutesSeconds.units, kElapsed.units, kMinutesSecondsTenths.units, kEngineering.units, kText.units,
};

// A token as it goes into a format string, with the position bits that PutPositive tests.
struct CurrencyRow {
  const uint16_t* token;
  int position;
};

// Defines one array per token, numbered like its row in kCurrencies. It is undefined again after
// the last token.
#define CURRENCY(name, text) constexpr auto name = MakeUcs2(text)
// A bare sign without brackets, which the section printer writes as an ordinary literal.
CURRENCY(kC0, u"$");
// Form of the other tokens: a symbol, a dash and a hexadecimal code inside [$ and ]. The printer
// writes only what stands before the dash, so [$$-1004] shows $ and [$kr-406] shows kr. Rows that
// print the same symbol still differ in code and often in position.
CURRENCY(kC1, u"[$$-1004]");
CURRENCY(kC2, u"[$$-C09]");
CURRENCY(kC3, u"[$$-1009]");
CURRENCY(kC4, u"[$$-2409]");
CURRENCY(kC5, u"[$$-1409]");
CURRENCY(kC6, u"[$$-409]");
CURRENCY(kC7, u"[$$-C0C]");
CURRENCY(kC8, u"[$$-83E]");
CURRENCY(kC9, u"[$$-2C0A]");
CURRENCY(kC10, u"[$$-340A]");
CURRENCY(kC11, u"[$$-240A]");
CURRENCY(kC12, u"[$$-300A]");
CURRENCY(kC13, u"[$$-440A]");
CURRENCY(kC14, u"[$$-80A]");
CURRENCY(kC15, u"[$$-500A]");
CURRENCY(kC16, u"[$£-809]");
CURRENCY(kC17, u"[$£-452]");
CURRENCY(kC18, u"[$¥-411]");
CURRENCY(kC19, u"[$¥-804]");
CURRENCY(kC20, u"[$€-42D]");
CURRENCY(kC21, u"[$€-403]");
CURRENCY(kC22, u"[$€-813]");
CURRENCY(kC23, u"[$€-413]");
CURRENCY(kC24, u"[$€-1809]");
CURRENCY(kC25, u"[$€-2]");
CURRENCY(kC26, u"[$€-1]");
CURRENCY(kC27, u"[$€-40B]");
CURRENCY(kC28, u"[$€-80C]");
CURRENCY(kC29, u"[$€-40C]");
CURRENCY(kC30, u"[$€-140C]");
CURRENCY(kC31, u"[$€-180C]");
CURRENCY(kC32, u"[$€-456]");
CURRENCY(kC33, u"[$€-C07]");
CURRENCY(kC34, u"[$€-407]");
CURRENCY(kC35, u"[$€-1007]");
CURRENCY(kC36, u"[$€-408]");
CURRENCY(kC37, u"[$€-410]");
CURRENCY(kC38, u"[$€-816]");
CURRENCY(kC39, u"[$€-243B]");
CURRENCY(kC40, u"[$€-C3B]");
CURRENCY(kC41, u"[$€-203B]");
CURRENCY(kC42, u"[$€-C0A]");
CURRENCY(kC43, u"[$€-40A]");
CURRENCY(kC44, u"[$€-81D]");
CURRENCY(kC45, u"[$CHF-1407]");
CURRENCY(kC46, u"[$Ft-40E]");
CURRENCY(kC47, u"[$HK$-C04]");
CURRENCY(kC48, u"[$kr-406]");
CURRENCY(kC49, u"[$kr-425]");
CURRENCY(kC50, u"[$kr-438]");
CURRENCY(kC51, u"[$kr-414]");
CURRENCY(kC52, u"[$kr-814]");
CURRENCY(kC53, u"[$kr-41D]");
CURRENCY(kC54, u"[$kr.-40F]");
CURRENCY(kC55, u"[$Lm-43A]");
CURRENCY(kC56, u"[$Ls-426]");
CURRENCY(kC57, u"[$Lt-427]");
CURRENCY(kC58, u"[$NT$-404]");
CURRENCY(kC59, u"[$P-1404]");
CURRENCY(kC60, u"[$Php-3409]");
CURRENCY(kC61, u"[$R-1C09]");
CURRENCY(kC62, u"[$R-43E]");
// The symbol ends in a space of its own, so the row has position 0 and the space still shows
// before the number.
CURRENCY(kC63, u"[$R$ -416]");
CURRENCY(kC64, u"[$SFr.-100C]");
CURRENCY(kC65, u"[$SFr.-807]");
CURRENCY(kC66, u"[$SFr.-810]");
CURRENCY(kC67, u"[$SIT-424]");
CURRENCY(kC68, u"[$TL-41F]");
CURRENCY(kC69, u"[$zł-415]");
CURRENCY(kC70, u"[$р.-419]");
#undef CURRENCY

// The row number is the currency index, so the order has to match the numbers stored in
// descriptions. The second field combines bit 0 (after the number) and bit 1 (one space between).
// Row 7 has 3 and prints after a space, row 9 has 2 and prints before the number with a space, and
// row 70 is the only one with 1, after the number without a space.
const CurrencyRow kCurrencies[xls_currency_count] = {
    {kC0.units, 0},  {kC1.units, 0},  {kC2.units, 0},  {kC3.units, 0},  {kC4.units, 0},
    {kC5.units, 0},  {kC6.units, 0},  {kC7.units, 3},  {kC8.units, 0},  {kC9.units, 2},
    {kC10.units, 2}, {kC11.units, 2}, {kC12.units, 2}, {kC13.units, 0}, {kC14.units, 0},
    {kC15.units, 2}, {kC16.units, 0}, {kC17.units, 0}, {kC18.units, 0}, {kC19.units, 2},
    {kC20.units, 3}, {kC21.units, 3}, {kC22.units, 3}, {kC23.units, 2}, {kC24.units, 0},
    {kC25.units, 2}, {kC26.units, 3}, {kC27.units, 3}, {kC28.units, 3}, {kC29.units, 3},
    {kC30.units, 3}, {kC31.units, 3}, {kC32.units, 2}, {kC33.units, 2}, {kC34.units, 3},
    {kC35.units, 3}, {kC36.units, 3}, {kC37.units, 2}, {kC38.units, 3}, {kC39.units, 3},
    {kC40.units, 3}, {kC41.units, 3}, {kC42.units, 3}, {kC43.units, 3}, {kC44.units, 3},
    {kC45.units, 2}, {kC46.units, 3}, {kC47.units, 0}, {kC48.units, 2}, {kC49.units, 3},
    {kC50.units, 2}, {kC51.units, 2}, {kC52.units, 2}, {kC53.units, 3}, {kC54.units, 3},
    {kC55.units, 0}, {kC56.units, 2}, {kC57.units, 3}, {kC58.units, 0}, {kC59.units, 0},
    {kC60.units, 0}, {kC61.units, 2}, {kC62.units, 0}, {kC63.units, 0}, {kC64.units, 2},
    {kC65.units, 2}, {kC66.units, 2}, {kC67.units, 3}, {kC68.units, 3}, {kC69.units, 3},
    {kC70.units, 1},
};

// Built-in indexes that a locale's format block replaces, in the block's slot order.
constexpr int kLocaleSlotIndexes[] = {14, 15, 16, 17, 20, 21};

}  // namespace

// The extern declarations in the header give these const pointers external linkage; without that
// include they would be local to this file.
const uint16_t* const xls_bfmt_general_str = kGeneral.units;
const uint16_t* const xls_bfmt_decimal_str = kGrouped.units;
const uint16_t* const xls_bfmt_decimal_with_decimal_str = kGroupedTwo.units;
const uint16_t* const xls_bfmt_percent_str = kPercent.units;
const uint16_t* const xls_bfmt_percent_with_decimal_str = kPercentTwo.units;
const uint16_t* const xls_bfmt_scientific_str = kScientific.units;
const uint16_t* const xls_bfmt_date_str = kDate.units;
const uint16_t* const xls_bfmt_time_am_pm_str = kTimeAmPm.units;
const uint16_t* const xls_bfmt_time_am_pm_sec_str = kTimeAmPmSec.units;
const uint16_t* const xls_bfmt_time_str = kTime.units;
const uint16_t* const xls_bfmt_time_sec_str = kTimeSec.units;
const uint16_t* const xls_bfmt_date_time_str = kDateTime.units;
const uint16_t* const xls_bfmt_text_str = kText.units;
const uint16_t* const xls_bfmt_time_am_pm_us_str = kTimeAmPmUs.units;
const uint16_t* const xls_bfmt_time_am_pm_sec_us_str = kTimeAmPmSecUs.units;
const uint16_t* const xls_fmt_D_M_YYYY_str = kDmy.units;
const uint16_t* const xls_fmt_YYYY_M_D_str = kYmd.units;
const uint16_t* const xls_fmt_D_M_YYYY_H_MM_str = kDmyTime.units;
const uint16_t* const xls_fmt_YYYY_M_D_H_MM_str = kYmdTime.units;
// The same array as xls_bfmt_date_time_str and entry 22 of the default table, so comparing
// pointers cannot tell these names apart.
const uint16_t* const xls_fmt_M_D_YYYY_H_MM_str = kDateTime.units;
const uint16_t* const xls_fmt_M_D_YYYY_H_MM_SS_AM_PM_str = kMdyTimeSecAmPm.units;
const uint16_t* const xls_fmt_M_D_YYYY_H_MM_SS_str = kMdyTimeSec.units;
const uint16_t* const xls_fmt_D_M_YYYY_H_MM_SS_AM_PM_str = kDmyTimeSecAmPm.units;
const uint16_t* const xls_fmt_D_M_YYYY_H_MM_SS_str = kDmyTimeSec.units;
const uint16_t* const xls_fmt_YYYY_M_D_H_MM_SS_AM_PM_str = kYmdTimeSecAmPm.units;
const uint16_t* const xls_fmt_YYYY_M_D_H_MM_SS_str = kYmdTimeSec.units;

// Checks the range before the locale, so a bad index gives null with or without one. Without a
// locale the default table answers alone.
const uint16_t* xls_default_format_by_index(int index, const xls_locale* locale) {
  if (index < 0 || index >= kXlsDefaultFormatCount) return nullptr;
  if (locale != nullptr) {
    for (uint32_t slot = 0; slot < sizeof kLocaleSlotIndexes / sizeof kLocaleSlotIndexes[0]; ++slot) {
      // The slot number, not the index, selects in the block: 14 is slot 0, 17 is slot 3, 20 is
      // slot 4 and 21 is slot 5. The result comes from the locale and not from the tables here.
      if (kLocaleSlotIndexes[slot] == index) return locale->format_block[slot];
    }
    // Date with time has no slot in the block, so the locale's date order picks one of three fixed
    // strings. An order other than day first or year first gives month first.
    if (index == 22) {
      if (locale->date_order == xls_date_order_dmy) return kDmyTime.units;
      if (locale->date_order == xls_date_order_ymd) return kYmdTime.units;
      return kDateTime.units;
    }
  }
  // Still null for indexes 23 to 36, so callers must test the result even for an index in range.
  return kDefaultFormats[index];
}

// A null position is allowed when only the token is wanted. For an index outside the table nothing
// is written, and PutPositive counts on that when it retries with the dollar.
const uint16_t* xls_currency_format(int32_t currency, int* position) {
  if (currency < 0 || currency >= xls_currency_count) return nullptr;
  if (position != nullptr) *position = kCurrencies[currency].position;
  return kCurrencies[currency].token;
}
