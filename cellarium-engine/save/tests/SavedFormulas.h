// The formulas of saved workbooks as the tests check them: the token bytes of a FORMULA record read
// from the file, and the formulas and results LibreOffice reads from it (stored as .xlsx by one
// office and read by python3-openpyxl, formula_cells_oracle.py).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "cellarium-engine/io/tests/WorkbookStreamOf.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/TestSupport.h"

namespace save_test {

// The token bytes of the FORMULA record at a cell of a saved file, empty without one.
inline std::vector<uint8_t> SavedTokens(const std::vector<uint8_t>& file, uint16_t column, uint16_t row) {
  std::vector<uint8_t> stream;
  if (!officina::test::WorkbookStreamOf(file.data(), file.size(), SIZE_MAX, &stream)) return {};
  auto u16 = [&](size_t at) { return static_cast<uint16_t>(stream[at] | stream[at + 1] << 8); };
  for (size_t at = 0; at + 4 <= stream.size();) {
    const uint16_t type = u16(at), length = u16(at + 2);
    const size_t body = at + 4;
    if (body + length > stream.size()) break;
    if (type == 0x0006 && length >= 22 && u16(body) == row && u16(body + 2) == column) {
      const size_t tokens = std::min<size_t>(u16(body + 20), length - 22);
      return std::vector<uint8_t>(stream.begin() + body + 22, stream.begin() + body + 22 + tokens);
    }
    at = body + length;
  }
  return {};
}

// Bytes as two hex digits each, separated by spaces.
inline std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  char two[4];
  for (uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%s%02X", out.empty() ? "" : " ", b);
    out += two;
  }
  return out;
}

// The formula cells of the first sheet of each saved file as LibreOffice reads them: the oracle's
// whole answer, or "" without LibreOffice.
inline std::string OfficeFormulaCells(const std::vector<std::string>& saved) {
  if (!officina::test::LibreOfficeAvailable()) return "";
  const std::string folder = officina::test::LibreOfficeStore(saved, "Calc MS Excel 2007 XML", "xlsx");
  EXPECT_NE(folder, "");
  std::vector<std::string> converted;
  for (const std::string& path : saved) {
    const std::string name = path.substr(path.rfind('/') + 1);
    converted.push_back(folder + "/" + name.substr(0, name.rfind('.')) + ".xlsx");
  }
  std::string out;
  EXPECT_EQ(officina::test::RunPython(
                officina::test::SourceDir() + "/cellarium-engine/save/tests/formula_cells_oracle.py", converted, &out),
            0)
      << out;
  return out;
}

// The oracle's lines for one converted file ("<name>.xlsx"): "<cell> <formula> | <result>" each.
inline std::vector<std::string> OfficeLines(const std::string& out, const std::string& file) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  const std::string prefix = "F " + file + " ";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
  }
  return lines;
}

}  // namespace save_test
