/*
 * Checks the engine's number texts against an independent printer. The sample numbers go to a
 * script through a temporary file, and its answers come back one line per number in the same
 * order, so the second loop pairs them by position alone.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cellarium-engine/calc/CellValue.h"
#include "cellarium-engine/calc/tests/CalcTestText.h"
#include "testsupport/TestSupport.h"

namespace {

// Hexadecimal digits carry the double exactly, so both sides print the same number; 1.5 becomes
// "1.8p+0", without a 0x prefix.
std::string HexFloat(double v) {
  char buffer[64];
  const auto printed = std::to_chars(buffer, buffer + sizeof(buffer), v, std::chars_format::hex);
  return std::string(buffer, printed.ptr);
}

// Numbers of every magnitude and sign, with integers, halves and a few that sit on rounding edges.
std::vector<double> SampleNumbers() {
  // The fixed seed repeats the same samples on every run of a build.
  std::mt19937_64 random(20261213);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  // The lowest exponents reach subnormal numbers, while 10 times 1e300 still stays finite.
  std::uniform_int_distribution<int> exponent(-320, 300);
  std::vector<double> numbers = {0.0, -0.0, 1.0, -1.0, 0.1, 0.5, 1.5, 100.0, 1e15, 1e16, 123456789012345.0,
                                 1234567890123456.0, 0.1 + 0.2, 1.0 / 3, 2.0 / 3, 9.9999999999999995e-5,
                                 5e-324, 1.7976931348623157e308, 0.000123456789012345678};
  for (int i = 0; i < 3000; ++i) {
    numbers.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
    numbers.push_back(std::round(mantissa(random) * 1e6) / 4);
  }
  return numbers;
}

// The coercing text of a number must read exactly as C's "%.15g" prints it, here computed by Python.
TEST(CellValueOracle, NumbersPrintAsShortestFifteenDigitForm) {
  const std::vector<double> numbers = SampleNumbers();
  const std::string folder = officina::test::MakeTempDir();
  const std::string input = folder + "/numbers.txt";
  {
    // The inner scope closes the stream, so the file is complete before the script reads it.
    std::ofstream out(input);
    for (double v : numbers) {
      out << HexFloat(v) << "\n";
    }
  }
  std::string printed;
  const std::string script = officina::test::SourceDir() + "/cellarium-engine/calc/tests/print_g15.py";
  ASSERT_EQ(officina::test::RunPython(script, {input}, &printed), 0);
  std::istringstream expected(printed);
  for (double v : numbers) {
    std::string want;
    ASSERT_TRUE(std::getline(expected, want));
    xls_value_t value{};
    xls_value_double(&value, v);
    xls_value_t result{};
    unsigned short* text = nullptr;
    ASSERT_EQ(xls_basic_value_tostring(&value.constant, &result, &text, 0, nullptr), NO_ERROR);
    EXPECT_EQ(calc_test::TakeText(text), want) << HexFloat(v);
  }
}

}  // namespace
