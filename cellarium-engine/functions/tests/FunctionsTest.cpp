/*
 * Pins down what the worksheet functions return, from sums and lookups to dates, interest rates
 * and database queries, by evaluating typed formulas and comparing the printed results. A test
 * fills the cells of a FunctionSheet and hands Check a table of Case entries; Check runs each
 * formula through Eval, and Same decides whether the printed result agrees. Where the position of
 * the formula matters, a test calls Formula with an address instead, because a range argument can
 * be narrowed to the cell in the formula's row. Expected strings use the notation of Show, so they
 * fix the kind of a result as well as its value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "cellarium-engine/calc/CellValue.h"
#include "cellarium-engine/functions/tests/FunctionSheet.h"
#include "cellarium-engine/util/Clock.h"

namespace {

using function_test::FunctionSheet;

// The formula has no equals sign. The expected text marks the kind of value: i3 is an integer, 3 a
// floating-point number, 'a' a text and {i1,i2} an array. An integer result therefore does not
// satisfy a plain number, nor the other way round.
struct Case {
  const char* formula;
  const char* expected;
};

// Numbers agree to about 15 significant digits, as the comparison operators have it.
bool Same(const std::string& got, const std::string& expected) {
  // Texts, errors, booleans, integers and arrays can only agree here, by identical spelling; what
  // follows is for plain numbers.
  if (got == expected) {
    return true;
  }
  char* end_got = nullptr;
  char* end_expected = nullptr;
  const double a = std::strtod(got.c_str(), &end_got);
  const double b = std::strtod(expected.c_str(), &end_expected);
  // Both strings must be numbers to their last character. For "i4" strtod stops at the i, so "i4"
  // and "4" count as different.
  if (got.empty() || expected.empty() || *end_got != 0 || *end_expected != 0) {
    return false;
  }
  // The engine's own comparison supplies the tolerance, so the last printed digits of a result
  // such as 29.600000000000023 need not match exactly.
  xls_value_t x{};
  xls_value_t y{};
  xls_value_double(&x, a);
  xls_value_double(&y, b);
  return xls_value_compare(&x, &y) == 0;
}

// Every case is evaluated in the same cell, Z100, and replaces the one before it. Data must stay
// out of that cell, and a formula that refers to column Z would meet itself. A failed case is
// reported with its formula and the rest still run.
void Check(FunctionSheet* sheet, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const std::string got = sheet->Eval(c.formula);
    EXPECT_TRUE(Same(got, c.expected)) << c.formula << " gives " << got << ", not " << c.expected;
  }
}

// Error values as Show prints them.
constexpr const char* kDiv0 = "err7";
// The digits are the error's code in decimal, so a failure message can be read against the BIFF
// error values: 15 is 0x0F, 23 is 0x17, 36 is 0x24 and 42 is 0x2A.
constexpr const char* kValue = "err15";
constexpr const char* kRef = "err23";
constexpr const char* kNum = "err36";
constexpr const char* kNa = "err42";

// A2 and column D stay empty, since the difference between an empty cell, a text and an error is
// what the cases turn on.
TEST(MathFunctions, AggregatesFollowTheirCollectionRules) {
  FunctionSheet sheet;
  sheet.Number("A1", 1);
  sheet.Text("A3", "text");
  sheet.Number("B1", 1);
  sheet.Error("B2", BIFF_ERR_DIV0);
  sheet.Number("B3", 3);
  sheet.Number("C1", 5);
  // COUNT finds two numbers, the direct 1 and A1, while COUNTA takes three direct arguments and
  // three cells, the error included. The same error in B2 comes through SUM unchanged but turns
  // into #VALUE! in VAR. Without any number MAX and PRODUCT give 0 and AVERAGE divides by zero.
  // VARP(1,2,3,4) has mean 2.5 and squared deviations adding up to 5, so 5/4 = 1.25; STDEV of one
  // value would divide by 1 - 1.
  Check(&sheet, {
                    {"SUM(A1:A3)", "1"},
                    {"SUM(\"3\",TRUE)", "0"},  // direct texts and booleans are skipped
                    {"ABS(\"-3\")", "3"},
                    {"SUM(B1:B3)", kDiv0},
                    {"VAR(B1:B3)", kValue},
                    {"AVERAGE(D1:D5)", kDiv0},
                    {"MAX(D1:D5)", "0"},
                    {"PRODUCT(D1:D5)", "0"},
                    {"STDEV(C1)", kDiv0},
                    {"STDEVP(C1)", "0"},
                    {"COUNT(1,\"a\",TRUE,A1:A3)", "2"},
                    {"COUNTA(1,\"a\",TRUE,B1:B3)", "6"},
                    {"VARP(1,2,3,4)", "1.25"},
                    {"MIN(3,1,2)", "1"},
                    {"SUM(A:A)", "1"},  // a whole column
                });
}

TEST(MathFunctions, FunctionsOfOneOrTwoNumbers) {
  FunctionSheet sheet;
  // MOD takes the sign of the divisor: -3 - 2*floor(-1.5) = 1 and 3 + 2*floor(-1.5) = -1.
  // ROUND(2.675,2) must give 2.68 although the nearest double lies just below 2.675, so plain
  // scaling and rounding of the binary value is not enough. EVEN and ODD move away from zero and
  // give integers, but 3e9 exceeds 32 bits and comes back as a floating-point number.
  Check(&sheet, {
                    {"MOD(-3,2)", "1"},           {"MOD(3,-2)", "-1"},           {"MOD(-3,-2)", "-1"},
                    {"MOD(1,0)", kDiv0},          {"ROUND(2.5,0)", "3"},         {"ROUND(-2.5,0)", "-3"},
                    {"ROUND(1234.5,-2)", "1200"}, {"ROUND(2.675,2)", "2.68"},    {"TRUNC(-1.9)", "-1"},
                    {"POWER(-8,1/3)", kNum},      {"POWER(0,-1)", kDiv0},        {"POWER(0,0)", kNum},
                    {"FACT(3.9)", "6"},           {"FACT(171)", kNum},           {"EVEN(-1.5)", "i-2"},
                    {"ODD(2)", "i3"},             {"ODD(0)", "i1"},              {"EVEN(3e9)", "3e+09"},
                    {"SQRT(-1)", kNum},           {"LN(0)", kNum},               {"LOG(8,2)", "3"},
                    {"LOG(8,1)", kNum},           {"ATAN2(0,0)", kDiv0},         {"ASIN(2)", kNum},
                    {"INT(-1.5)", "-2"},          {"DEGREES(PI())", "180"},      {"ABS(1/0)", kDiv0},
                    {"ABS(\"x\")", kValue},       {"EXP(1000)", kNum},
                });
  // 170! is about 7.26e306 and the last factorial that fits a double, so the limit has to lie
  // exactly between 170 and 171.
  EXPECT_NE(sheet.Eval("FACT(170)"), kNum);
}

TEST(LogicalFunctions, ConditionsTestsAndSelection) {
  FunctionSheet sheet;
  sheet.Error("A3", BIFF_ERR_REF);
  sheet.Text("A4", "0");
  // A1 is an empty cell: IF hands it on as 0, NOT reads it as false and ISBLANK sees it as blank.
  // AND skips a text beside a usable value but fails when nothing usable is left. OR stops at the
  // first true argument, so the division by zero after 1 does no harm, while after 0 it is reached
  // and returned.
  Check(&sheet, {
                    {"IF(\"x\",1,2)", kValue},
                    {"IF(TRUE,1)", "i1"},
                    {"IF(FALSE,1)", "FALSE"},
                    {"IF(1,A1)", "i0"},
                    {"AND(1,\"a\")", "TRUE"},
                    {"AND(\"a\")", kValue},
                    {"OR(0,1/0)", kDiv0},
                    {"OR(1,1/0)", "TRUE"},
                    {"NOT(A1)", "TRUE"},
                    {"NOT(A4)", kValue},
                    {"N(TRUE)", "i1"},
                    {"N(\"7\")", "i0"},
                    {"N(A3)", kRef},
                    {"ISBLANK(A1)", "TRUE"},
                    {"ISERROR(A3)", "TRUE"},
                    {"ISNA(NA())", "TRUE"},
                    {"ISERR(NA())", "FALSE"},
                    {"ISNUMBER(1)", "TRUE"},
                    {"ISTEXT(A4)", "TRUE"},
                    {"ISLOGICAL(FALSE)", "TRUE"},
                    {"ISNONTEXT(A4)", "FALSE"},
                    {"ERROR.TYPE(A3)", "i4"},
                    {"ERROR.TYPE(1)", kNa},
                });
  // Through a one-column range in the formula's row, and through one that selects no cell.
  EXPECT_EQ(sheet.Formula("C2", "ISBLANK(B1:B5)"), "TRUE");
  // No single cell of a two-column range can be chosen for a formula in column C. The four results
  // together show that the argument then acts as an error other than #N/A: not blank, true for
  // ISERR, false for ISNA. ERROR.TYPE still answers #N/A and no error number.
  EXPECT_EQ(sheet.Formula("C3", "ISBLANK(A1:B5)"), "FALSE");
  EXPECT_EQ(sheet.Formula("C4", "ISERR(A1:B5)"), "TRUE");
  EXPECT_EQ(sheet.Formula("C5", "ISNA(A1:B5)"), "FALSE");
  EXPECT_EQ(sheet.Formula("C6", "ERROR.TYPE(A1:B5)"), kNa);
}

TEST(LookupFunctions, TheLinearOrderedSearch) {
  FunctionSheet sheet;
  sheet.Number("A1", 1);
  sheet.Number("A2", 3);
  sheet.Text("A3", "x");
  sheet.Number("A4", 4);
  sheet.Text("B1", "one");
  sheet.Text("B2", "three");
  sheet.Text("B3", "ex");
  sheet.Text("B4", "four");
  sheet.Number("D1", 0);
  // Columns F, G and H hold an ascending, an unordered and a descending vector; v selects the
  // column letter and i the row.
  const double vectors[3][3] = {{10, 20, 30}, {10, 30, 20}, {30, 20, 10}};
  for (int v = 0; v < 3; ++v) {
    for (int i = 0; i < 3; ++i) {
      sheet.Number(std::string(1, static_cast<char>('F' + v)) + std::to_string(i + 1), vectors[v][i]);
    }
  }
  sheet.Number("K1", 1);
  sheet.Number("L1", 3);
  sheet.Text("K2", "a");
  sheet.Text("L2", "b");
  // The ordered search walks from the top and keeps the last key that still fits. In G1:G3 the key
  // 25 passes 10 and stops at 30, giving position 1, although 20 comes later; with -1 the key 15
  // passes 30 and 20 and stops at 10, giving 2. An INDEX row of 0 means the whole column, hence 1
  // + 3 = 4. The computed array is {11,12} above {21,22}, so row 2 alone yields {21,22}. ROW and
  // COLUMN return integers, but their sum is a floating-point 126.
  Check(&sheet, {
                    {"MATCH(25,F1:F3)", "i2"},
                    {"MATCH(5,F1:F3)", kNa},
                    {"MATCH(40,F1:F3)", "i3"},
                    {"MATCH(25,G1:G3)", "i1"},  // the search ends at 30
                    {"MATCH(15,H1:H3,-1)", "i2"},
                    {"MATCH(17,F1:F3,0)", kNa},
                    {"MATCH(20,ROW(F1:F3)*10)", "i2"},  // an array argument
                    {"MATCH(D5,D1:D3)", "i1"},  // an empty key finds 0
                    {"VLOOKUP(D5,A1:B4,2)", kNa},
                    {"VLOOKUP(3,A1:B4,0)", kValue},
                    {"VLOOKUP(3,A1:B4,3)", kRef},
                    {"VLOOKUP(5,A1:B4,2)", "'three'"},  // the text ends the ascending search
                    {"VLOOKUP(4,A1:B4,2,FALSE)", "'four'"},
                    {"VLOOKUP(\"X\",A1:B4,2,0)", "'ex'"},
                    {"HLOOKUP(3,K1:L2,2)", "'b'"},
                    {"VLOOKUP(2,A:B,2)", "'one'"},
                    {"INDEX(ROW(A1:B2)*10+COLUMN(A1:B2),2,1)", "21"},
                    {"INDEX(ROW(A1:B2)*10+COLUMN(A1:B2),2)", "{21,22}"},
                    {"INDEX(A1:B2,3,1)", kRef},
                    {"INDEX(A1:B2,1,1,2)", kRef},
                    {"INDEX(A1:B4,2,2)", "'three'"},
                    {"INDEX(A1:B4,5,1)", kRef},
                    {"INDEX(C1:C4,2,1)", "i0"},
                    {"SUM(INDEX(A1:B2,0,1))", "4"},
                    {"CHOOSE(3,1,2)", kValue},
                    {"CHOOSE(1.9,\"a\",\"b\")", "'a'"},
                    {"ROW(C10)", "i10"},
                    {"ROW(A1:A3)", "{i1,i2,i3}"},
                    {"COLUMN(C10)", "i3"},
                    {"COLUMN(A1:C1)", "{i1,i2,i3}"},
                    {"ROW()", "i100"},  // the formula's own cell, Z100
                    {"COLUMN()", "i26"},
                    {"ROW()+COLUMN()", "126"},
                    {"ROWS(\"t\")", "i1"},
                    {"COLUMNS(\"t\")", kValue},
                    {"ROWS(A1:B4)", "i4"},
                    {"COLUMNS(A1:B4)", "i2"},
                });
}

TEST(TextFunctions, UnitsPositionsAndLimits) {
  FunctionSheet sheet;
  // SUBSTITUTE without an instance number replaces from the left without overlap, so "aaa" becomes
  // "xa"; instance 2 counts overlapping matches, finds the second "aa" at position 2 and gives
  // "ax". The limit cases sit close to the longest text: 3 * 10922 = 32766 units pass and 32769
  // fail. Concatenation, substitution and replacement each exceed it by their own route, with
  // 33000, 40000 and 33000 units, so each needs its own check.
  Check(&sheet, {
                    {"LEN(12.5)", "i4"},
                    {"LEN(TRUE)", "i4"},
                    {"LEN(A1)", "i0"},
                    {"TRIM(\"  a   b \")", "'a b'"},
                    {"FIND(\"\",\"abc\",0)", "i0"},
                    {"FIND(\"b\",\"abc\",3)", kValue},
                    {"FIND(\"B\",\"abc\")", kValue},
                    {"FIND(\"c\",\"abc\")", "i3"},
                    {"SUBSTITUTE(\"aaa\",\"aa\",\"x\")", "'xa'"},
                    {"SUBSTITUTE(\"aaa\",\"aa\",\"x\",2)", "'ax'"},
                    {"SUBSTITUTE(\"abc\",\"\",\"x\")", "'abc'"},
                    {"REPLACE(\"abcdef\",3,2,\"XY\")", "'abXYef'"},
                    {"REPLACE(\"abcdef\",10,2,\"XY\")", "'abcdefXY'"},
                    {"MID(\"abc\",4,1)", "''"},
                    {"MID(\"abc\",2,5)", "'bc'"},
                    {"MID(\"abc\",0,1)", kValue},
                    {"PROPER(\"hELLO wORLD-fOO\")", "'Hello World-Foo'"},
                    {"PROPER(\"o'neil\")", "'O'Neil'"},
                    {"LEFT(\"abc\")", "'a'"},
                    {"RIGHT(\"abc\",5)", "'abc'"},
                    {"LEFT(\"abc\",-1)", kValue},
                    {"UPPER(\"aBc\")", "'ABC'"},
                    {"LOWER(\"aBc\")", "'abc'"},
                    {"EXACT(\"a\",\"A\")", "FALSE"},
                    {"T(1)", "''"},
                    {"T(\"x\")", "'x'"},
                    {"CONCATENATE(\"a\",1,TRUE)", "'a1TRUE'"},
                    {"LEN(REPT(\"abc\",10922))", "i32766"},
                    {"REPT(\"abc\",10923)", kValue},
                    {"LEN(CONCATENATE(REPT(\"a\",30000),REPT(\"b\",3000)))", kValue},
                    {"LEN(SUBSTITUTE(REPT(\"a\",20000),\"a\",\"bb\"))", kValue},
                    {"LEN(REPLACE(REPT(\"a\",30000),1,0,REPT(\"b\",3000)))", kValue},
                });
}

// VALUE, arithmetic and the functions' conversions read a text as a cell entry would: dates, times,
// percentages and amounts count, other notations of the C library do not, and booleans stay no numbers.
TEST(TextFunctions, ValueAndArithmeticReadTextAsACellEntry) {
  // B1 is a text that reads as a date, B2 a real boolean and B3 empty, one cell for each row the
  // range cases below can select.
  FunctionSheet sheet;
  sheet.Text("B1", "2000-01-01");
  sheet.Bool("B2", true);
  // A date text becomes its serial, 36526 for 1 January 2000, and 18:00 becomes 18/24. The text
  // "#N/A" is the one place where the two readers differ: VALUE returns the error it names,
  // arithmetic gives #VALUE!. "1e400" is rejected because it overflows a double.
  Check(&sheet, {
                    {"VALUE(\"12\")", "12"},
                    {"VALUE(\"=1\")", kValue},
                    {"VALUE(TRUE)", kValue},
                    {"VALUE(B2)", kValue},
                    {"VALUE(A1)", "0"},
                    {"VALUE(\"12%\")", "0.12"},
                    {"VALUE(\"2000-01-01\")", "36526"},
                    {"VALUE(\"18:00\")", "0.75"},
                    {"VALUE(\"#N/A\")", kNa},
                    {"VALUE(\"TRUE\")", kValue},
                    {"VALUE(\"'5\")", kValue},
                    {"VALUE(\"\")", kValue},
                    {"VALUE(ROW(A3:A4))", "3"},  // an array by its first element
                    {"\"2000-01-01\"+1", "36527"},
                    {"B1+1", "36527"},
                    {"-\"12%\"", "-0.12"},
                    {"\"0x10\"+1", kValue},
                    {"\"1e400\"+0", kValue},
                    {"\"inf\"+0", kValue},
                    {"\"TRUE\"+1", kValue},
                    {"\"#N/A\"+1", kValue},
                    {"ABS(\"2000-01-01\")", "36526"},
                    {"INT(\"-1.5\")", "-2"},
                });
  EXPECT_TRUE(Same(sheet.Formula("C1", "VALUE(B1:B3)"), "36526"));  // the cell of the formula's row
  // Row 2 selects the boolean B2, which VALUE refuses; the formula in C5 finds no cell of B1:B3 in
  // its row and fails in the same way.
  EXPECT_EQ(sheet.Formula("C2", "VALUE(B1:B3)"), kValue);
  EXPECT_EQ(sheet.Formula("C5", "VALUE(B1:B3)"), kValue);
  EXPECT_TRUE(Same(sheet.Formula("C3", "VALUE(\"2000-01-01\")"), "36526"));
  // The sheet keeps only the format suggested by the latest evaluation, so this check has to
  // follow the VALUE formula directly.
  EXPECT_EQ(sheet.suggested, nullptr);  // the cell keeps its own format
  // Serials of the 1904 system are 1462 smaller: 36526 - 1462 = 35064. Both VALUE and arithmetic
  // on text have to honour the setting.
  sheet.date1904 = true;
  EXPECT_TRUE(Same(sheet.Eval("VALUE(\"2000-01-01\")"), "35064"));
  EXPECT_TRUE(Same(sheet.Eval("\"2000-01-01\"+1"), "35065"));
  EXPECT_TRUE(Same(sheet.Eval("DAY(\"1904-01-02\")"), "i2"));
}

TEST(DateFunctions, SerialsOfBothDateSystems) {
  FunctionSheet sheet;
  // The 1900 system has a 29 February 1900 as serial 60, so 1 March is 61. Months and days outside
  // their range carry over, and a fractional day is rounded down: -0.5 becomes -1, two days before
  // 1 March 2008. Times are rounded to whole seconds: 0.99999 of a day is 86399.136 s and stays
  // 23:59:59, but 0.999995 is 86399.568 s and rolls over to hour 0. Serial 2958466 is the day
  // after 31 December 9999.
  Check(&sheet, {
                    {"DATE(2008,14,1)", "i39845"},  // 1 February 2009
                    {"DATE(2008,1,0)", "i39447"},   // 31 December 2007
                    {"DATE(2008,3,-0.5)", "i39506"},  // 28 February 2008
                    {"DATE(1900,2,29)", "i60"},
                    {"DATE(1900,3,1)", "i61"},
                    {"DAY(60)", "i29"},
                    {"MONTH(60)", "i2"},
                    {"DATE(10000,1,1)", kNum},
                    {"DATE(-1,1,1)", kNum},
                    {"DATE(99,1,1)", "i36161"},
                    {"YEAR(0)", "i1900"},
                    {"MONTH(0)", "i1"},
                    {"DAY(0)", "i0"},
                    {"YEAR(-1)", kNum},
                    {"YEAR(39845)", "i2009"},
                    {"WEEKDAY(1)", "i1"},
                    {"WEEKDAY(39468,2)", "i1"},  // a Monday
                    {"WEEKDAY(39470,4)", kNum},
                    {"HOUR(0.99999)", "i23"},
                    {"MINUTE(0.99999)", "i59"},
                    {"HOUR(0.999995)", "i0"},
                    {"SECOND(2958466)", kNum},
                    {"TIME(25,0,0)", "0.041666666666666664"},
                    {"TIME(0,90,0)", "0.0625"},
                    {"TIME(-1,0,0)", kNum},
                });
  // Here serial 0 is 1 January 1904. That year really has a 29 February, so 31 + 29 days later
  // serial 60 falls on 1 March.
  sheet.date1904 = true;
  EXPECT_EQ(sheet.Eval("DAY(60)"), "i1");
  EXPECT_EQ(sheet.Eval("MONTH(60)"), "i3");
  EXPECT_EQ(sheet.Eval("DATE(1904,1,1)"), "i0");
}

TEST(DateFunctions, NowAndTodayReadTheOneClock) {
  // The expected serials hold only when local time is UTC, and tzset makes the C library take up
  // the changed variable. Both act on the whole process, not just on this test.
  setenv("TZ", "UTC", 1);
  tzset();
  cel_clock_set_fixed(1230768000 + 18 * 3600);  // 1 January 2009, 18:00 UTC
  FunctionSheet sheet;
  EXPECT_EQ(sheet.Eval("TODAY()"), "i39814");
  // The 18 hours are three quarters of a day, which a double holds exactly, so the printed text
  // can be compared literally.
  EXPECT_EQ(sheet.Eval("NOW()"), "39814.75");
  sheet.date1904 = true;
  EXPECT_EQ(sheet.Eval("TODAY()"), "i38352");
  // The clock is set outside the sheet and would otherwise keep the 2009 time after this test
  // ends.
  cel_clock_set_fixed(0);
}

TEST(FinancialFunctions, TimeValueAndDepreciation) {
  FunctionSheet sheet;
  sheet.Number("A1", -100);
  sheet.Error("A2", BIFF_ERR_REF);
  sheet.Number("A3", 110);
  sheet.Number("B1", -100);
  sheet.Number("B2", 110);
  sheet.Number("C1", 100);
  sheet.Number("C2", 200);
  sheet.Number("D1", -100);
  sheet.Number("D2", 90);
  // IRR has no root when all flows share one sign or there is a single flow. A rate of 0 needs the
  // linear formulas, as the annuity formula would divide by it: PMT is -100/10. DDB takes 2/5 of
  // the book value, which falls 1000, 600, 360, 216, 129.6; period 5 would take 51.84 but may only
  // go down to the salvage value 100, leaving 29.6. SYD in year 1 is 900 * 5/15.
  Check(&sheet, {
                    {"IRR(C1:C2)", kNum},
                    {"IRR(B1)", kNum},
                    {"IRR(D1:D2)", kNum},  // -10 % lies below the solver's bound
                    {"RATE(10,0,100)", kNum},
                    {"RATE(10,-1,10,0,2)", kValue},
                    {"NPV(0.1,110)", "100"},
                    {"NPV(0.1,A1:A3)", kRef},
                    {"PMT(0,10,100)", "-10"},
                    {"PV(0,10,-10)", "100"},
                    {"FV(0,10,-10)", "100"},
                    {"NPER(0,-10,100)", "10"},
                    {"NPER(0.1,0,100)", kNum},
                    {"DDB(1000,100,5,1)", "400"},
                    {"DDB(1000,100,5,5)", "29.600000000000023"},
                    {"SYD(1000,100,5,1)", "300"},
                    {"SLN(1000,100,0)", kDiv0},
                    {"PMT(-1,10,100,0,1)", kNum},  // a zero divisor gives #NUM!, never an infinite result
                    {"FV(1e10,1e10,1)", kNum},
                });
  // The solvers' answers hold to 1e-9 relative.
  EXPECT_NEAR(std::strtod(sheet.Eval("IRR(B1:B2)").c_str(), nullptr), 0.1, 1e-10);
  // Twelve payments of 100 repay a loan of 1000 at roughly 2.92 % a period; the wide tolerance
  // only confirms that the solver found this root.
  const std::string rate = sheet.Eval("RATE(12,-100,1000)");
  EXPECT_NEAR(std::strtod(rate.c_str(), nullptr), 0.0292, 0.0001) << rate;
}

// The rate solvers end on every cash flow, with a root where there is one and #NUM! where not.
TEST(FinancialFunctions, SolversStayBoundedOnRandomCashFlows) {
  // A fixed seed makes the flows repeat from run to run, so a failure can be reproduced.
  std::srand(25);
  int solved = 0;
  for (int trial = 0; trial < 200; ++trial) {
    FunctionSheet sheet;
    const int n = 2 + std::rand() % 12;
    std::string flows;
    for (int i = 0; i < n; ++i) {
      const int v = std::rand() % 2001 - 1000;
      // The first flow is an outlay of 1 to 1001, never zero; the later ones range from -1000 to
      // 1000. There are 2 to 13 flows in all.
      const double flow = i == 0 ? -std::abs(v) - 1 : v;
      sheet.Number("A" + std::to_string(i + 1), flow);
      flows += std::to_string(flow) + " ";
    }
    const std::string range = "A1:A" + std::to_string(n);
    const std::string irr = sheet.Eval("IRR(" + range + ")");
    // Random flows may have no rate that satisfies them, so #NUM! is an acceptable answer and
    // there is nothing to substitute back.
    if (irr == kNum) {
      continue;
    }
    ++solved;
    // Substituted back, the root makes the net present value vanish.
    const std::string npv = sheet.Eval("NPV(" + irr + "," + range + ")");
    // NPV discounts the first flow by one period as well, which scales the whole sum but leaves
    // its zero where IRR puts it. The tolerance grows with the number of flows and their size,
    // about 1000.
    EXPECT_NEAR(std::strtod(npv.c_str(), nullptr), 0, 1e-9 * n * 1000) << flows << "irr " << irr;
  }
  // A solver that always answered #NUM! would skip every check in the loop; this demands that more
  // than 20 of the 200 trials were solved.
  EXPECT_GT(solved, 20);
  for (int trial = 0; trial < 50; ++trial) {
    // Payments are negative and the present value positive, as for a loan received and paid back
    // over 1 to 360 periods.
    const double payment = -(1 + std::rand() % 500);
    const double present = 1 + std::rand() % 10000;
    const int periods = 1 + std::rand() % 360;
    FunctionSheet sheet;
    const std::string rate = sheet.Eval("RATE(" + std::to_string(periods) + "," + std::to_string(payment) + "," +
                                        std::to_string(present) + ")");
    if (rate == kNum) {
      continue;
    }
    const double r = std::strtod(rate.c_str(), nullptr);
    // The present value is rebuilt from the rate with the annuity formula, independently of the
    // engine's PV. Its ratio to the real one is compared with 1, so loans of 1 and of 10000 are
    // held to the same relative accuracy.
    const double pv = -payment * (1 - std::pow(1 + r, -periods)) / r;
    EXPECT_NEAR(pv / present, 1, 1e-9) << rate;
  }
}

TEST(ConditionalFunctions, CriteriaCountAndSum) {
  FunctionSheet sheet;
  sheet.Number("A1", 1);
  sheet.Number("A2", 2);
  sheet.Number("A3", 3);
  sheet.Text("A4", "abc");
  sheet.Text("A5", "ABC");
  sheet.Text("A6", "a*");
  sheet.Text("A7", "5");
  sheet.Error("A8", BIFF_ERR_NA);
  sheet.Bool("A9", true);
  sheet.Number("B1", 10);
  sheet.Text("B2", "t");
  sheet.Number("B3", 30);
  sheet.Error("C2", BIFF_ERR_DIV0);
  sheet.Text("E1", "");
  // A criterion with "<>3" counts only the numbers 1 and 2; texts, the error and the boolean do
  // not count as different from 3. Equality ignores case, takes the asterisk literally and lets 5
  // match the text "5", whereas ">4" does not see that text. SUMIF adds 10 + 30 and passes over
  // the text in B2, but an error in a selected cell of C1:C3 becomes the result. COUNTBLANK counts
  // the empty text in E1 along with the two missing cells.
  Check(&sheet, {
                    {"COUNTIF(A1:A9,\">2\")", "i1"},
                    {"COUNTIF(A1:A9,\"<>3\")", "i2"},
                    {"COUNTIF(A1:A9,\"abc\")", "i2"},
                    {"COUNTIF(A1:A9,\"a*\")", "i1"},
                    {"COUNTIF(A1:A9,5)", "i1"},
                    {"COUNTIF(A1:A9,\">4\")", "i0"},
                    {"COUNTIF(A1:A9,D1)", "i0"},
                    {"COUNTIF(A1:A9,\"#N/A\")", "i1"},
                    {"COUNTIF(A1:A9,TRUE)", "i1"},
                    {"COUNTIF(A1:A9,\"true\")", "i1"},
                    {"COUNTIF(A:A,\">=1\")", "i3"},
                    {"SUMIF(A1:A3,\">0\",B1:B3)", "40"},
                    {"SUMIF(A1:A3,\">1\",C1:C3)", kDiv0},
                    {"SUMIF(A1:A3,\">1\")", "5"},
                    {"COUNTBLANK(E1:E3)", "i3"},
                    {"COUNTBLANK(A1:B3)", "i0"},
                });
}

// A criterion naming nothing after its sign selects by emptiness: stored empty cells (formatted, no
// value) count like the positions that hold no cell.
TEST(ConditionalFunctions, EmptyCriteriaSelectEmptyCellsStoredOrNot) {
  FunctionSheet sheet;
  sheet.Number("A1", 1);
  sheet.Empty("A2");
  sheet.Text("A3", "");
  sheet.Text("A4", "x");
  // The weights are powers of two, so each sum tells exactly which rows were selected.
  sheet.Number("B1", 1);
  sheet.Number("B2", 2);
  sheet.Number("B3", 4);
  sheet.Number("B4", 8);
  sheet.Number("B5", 16);
  sheet.Number("B6", 32);
  // An empty criterion takes A2, A5, A6 and the empty text A3: 2 + 16 + 32 + 4 = 54. A bare "="
  // leaves out A3, giving 50, and "<>" selects the other three, 1 + 4 + 8 = 13. Over the whole
  // column 65536 - 3 positions are empty. With shifted ranges the pairing goes by position: A2, A5
  // and A6 select B1, B4 and B5, so 1 + 8 + 16 = 25.
  Check(&sheet, {
                    {"COUNTIF(A1:A6,\"\")", "i4"},
                    {"COUNTIF(A1:A6,\"=\")", "i3"},
                    {"COUNTIF(A1:A6,\"<>\")", "i3"},
                    {"COUNTIF(A1:A6,A3)", "i4"},
                    {"COUNTIF(A1:A6,A6)", "i0"},
                    {"COUNTIF(A1:A6,\">=\")", "i2"},
                    {"COUNTIF(A:A,\"=\")", "i65533"},
                    {"SUMIF(A1:A6,\"\",B1:B6)", "54"},
                    {"SUMIF(A1:A6,\"=\",B1:B6)", "50"},
                    {"SUMIF(A1:A6,\"<>\",B1:B6)", "13"},
                    {"SUMIF(A2:A6,\"=\",B1:B5)", "25"},
                });
}

TEST(DatabaseFunctions, CriteriaRangesSelectRecords) {
  FunctionSheet sheet;
  // The database C1:E5 with headings Name, Price, Count; criteria in G1:H3.
  sheet.Text("C1", "Name");
  sheet.Text("D1", "Price");
  sheet.Text("E1", "Count");
  const char* names[] = {"pear", "apple", "fig", "apple"};
  const double prices[] = {3, 5, 7, 9};
  for (int i = 0; i < 4; ++i) {
    sheet.Text("C" + std::to_string(i + 2), names[i]);
    sheet.Number("D" + std::to_string(i + 2), prices[i]);
    sheet.Number("E" + std::to_string(i + 2), i + 1);
  }
  // The criteria headings are lower case while the database has capitals, so the cases work only
  // if headings match without regard to case.
  sheet.Text("G1", "name");
  sheet.Text("G2", "apple");
  sheet.Text("G3", "fig");
  sheet.Text("J1", "price");
  sheet.Text("J2", ">6");
  // Rows of a criteria range are alternatives: G1:G3 selects both apples and the fig, 5 + 9 + 7 =
  // 21. DGET needs exactly one record, and ">6" matches two. A criteria range or database of a
  // single row leaves no condition or record and gives #VALUE!. For the prices 5 and 9 the mean is
  // 7, so DSTDEVP is 2 and DVAR is (4 + 4)/1 = 8.
  Check(&sheet, {
                    {"DSUM(C1:E5,2,G1:G2)", "14"},
                    {"DSUM(C1:E5,\"PRICE\",G1:G3)", "21"},  // either criteria row
                    {"DCOUNT(C1:E5,\"Count\",J1:J2)", "2"},
                    {"DAVERAGE(C1:E5,2,J1:J2)", "8"},
                    {"DMAX(C1:E5,2,G1:G2)", "9"},
                    {"DMIN(C1:E5,2,G1:G2)", "5"},
                    {"DGET(C1:E5,\"Name\",J1:J2)", kNum},
                    {"DGET(C1:E5,\"Count\",G3:G3)", kValue},
                    {"DSUM(C1:E1,2,G1:G2)", kValue},
                    {"DSUM(C1:E5,2,G1:G1)", kValue},
                    {"DPRODUCT(C1:E5,2,G1:G2)", "45"},
                    {"DSTDEVP(C1:E5,2,G1:G2)", "2"},
                    {"DVAR(C1:E5,2,G1:G2)", "8"},
                    {"DCOUNTA(C1:E5,1,G1:G2)", "2"},
                });
}

TEST(FunctionTable, UnsupportedCallsFollowTheHandlerColumn) {
  FunctionSheet sheet;
  // COMBIN still parses, as the result is not "parse error", and yields a code outside the five
  // error values above. The SUM after it shows that the same cell evaluates normally again.
  EXPECT_EQ(sheet.Eval("COMBIN(4,2)"), "err259");
  EXPECT_EQ(sheet.Eval("SUM(1,2)"), "3");
}

}  // namespace
