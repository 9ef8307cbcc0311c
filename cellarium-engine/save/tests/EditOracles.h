// Edited workbooks checked against their originals by two independent readers: python3-xlrd on the
// saved .xls files, and python3-openpyxl on the .xlsx copies one LibreOffice session stores of
// originals and saved files alike (structure/tests/structure_oracle.py does both comparisons).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace save_test {

// An original workbook, its edited and saved copy, and the edit: "insert-rows", "insert-columns",
// "delete-rows", "delete-columns" (first and count rows or columns of the sheet), "delete-sheet", or
// "write-cells" with first the written cells as "row.column.N<number>" or "row.column.T<UTF-8 hex>"
// joined by ";". An edit that deletes cells formulas read has their formula cells compared by place.
struct EditCase {
  std::string original, saved;
  uint32_t sheet = 0;
  std::string op, first, count = "0";
  bool formulas_by_place = false;

  std::string Argument() const {
    return original + "|" + saved + "|" + std::to_string(sheet) + "|" + op + "|" + first + "|" + count +
           (formulas_by_place ? "|places" : "");
  }
};

// A written cell as a write-cells case gives it.
inline std::string WrittenNumber(uint32_t row, uint32_t column, double number) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.precision(17);
  out << row << "." << column << ".N" << number;
  return out.str();
}
inline std::string WrittenText(uint32_t row, uint32_t column, const std::string& utf8) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out = std::to_string(row) + "." + std::to_string(column) + ".T";
  for (unsigned char c : utf8) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

inline std::string OraclePath(const char* name) {
  return officina::test::SourceDir() + "/cellarium-engine/structure/tests/" + name;
}

// Each file once, in the order first named.
inline std::vector<std::string> Distinct(const std::vector<std::string>& files) {
  std::vector<std::string> distinct;
  std::set<std::string> seen;
  for (const std::string& file : files) {
    if (seen.insert(file).second) distinct.push_back(file);
  }
  return distinct;
}

// The originals and saved files of the cases, each once.
inline std::vector<std::string> CaseFiles(const std::vector<EditCase>& cases) {
  std::vector<std::string> files;
  for (const EditCase& c : cases) {
    files.push_back(c.original);
    files.push_back(c.saved);
  }
  return Distinct(files);
}

// The oracle's "CASE <n> ..." lines of its output, one per case: "CASE <n> ok" or the first difference.
inline std::vector<std::string> CaseLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("CASE ", 0) == 0) lines.push_back(line);
  }
  return lines;
}

// Expects every case to read back as its edit says, through the reader's lines.
inline void ExpectAllOk(const std::vector<std::string>& lines, const std::vector<EditCase>& cases, const char* reader) {
  ASSERT_EQ(lines.size(), cases.size()) << reader;
  for (size_t k = 0; k < cases.size(); ++k) {
    EXPECT_NE(lines[k].find(" ok"), std::string::npos) << reader << ": " << lines[k] << "\n  " << cases[k].Argument();
  }
}

// The arguments naming the cases, after the oracle's options.
inline std::vector<std::string> CaseArguments(std::vector<std::string> options, const std::vector<EditCase>& cases) {
  for (const EditCase& c : cases) options.push_back(c.Argument());
  return options;
}

// The oracle's lines for the cases as python3-xlrd reads originals and saved files. The files are named
// to the oracle run as well, so that its answer is kept by their bytes.
inline std::vector<std::string> XlrdOracleLines(const std::vector<EditCase>& cases) {
  std::string out;
  EXPECT_EQ(officina::test::RunPythonCachedOnFiles(CaseFiles(cases), OraclePath("structure_oracle.py"),
                                                   CaseArguments({}, cases), &out),
            0)
      << out;
  return CaseLines(out);
}

inline void ExpectXlrdReadsTheEdits(const std::vector<EditCase>& cases) {
  ExpectAllOk(XlrdOracleLines(cases), cases, "xlrd");
}

// A file's name without folder and extension: LibreOffice's copies are named after it.
inline std::string Stem(const std::string& path) {
  const std::string name = path.substr(path.rfind('/') + 1);
  return name.substr(0, name.rfind('.'));
}

// What structure_oracle.py prints with the arguments about the .xlsx copies one LibreOffice session
// stores of the files, in which each file's path is replaced by its copy's; false when LibreOffice is
// absent.
inline bool OnOfficeCopies(const std::vector<std::string>& files, const std::vector<std::string>& arguments,
                           std::string* out) {
  if (!officina::test::LibreOfficeAvailable()) return false;
  EXPECT_EQ(officina::test::RunOracleOnOfficeCopies(files, "Calc MS Excel 2007 XML", "xlsx",
                                                    OraclePath("structure_oracle.py"), arguments, out),
            0)
      << *out;
  return true;
}

// The oracle's lines for the cases as LibreOffice reads originals and saved files; false when
// LibreOffice is absent. Original and saved file names must differ apart from their folders.
inline bool OfficeOracleLines(const std::vector<EditCase>& cases, std::vector<std::string>* lines) {
  std::string out;
  if (!OnOfficeCopies(CaseFiles(cases), CaseArguments({"--office"}, cases), &out)) return false;
  *lines = CaseLines(out);
  return true;
}

// The same check as LibreOffice reads originals and saved files. False when LibreOffice is absent.
inline bool ExpectOfficeReadsTheEdits(const std::vector<EditCase>& cases) {
  std::vector<std::string> lines;
  if (!OfficeOracleLines(cases, &lines)) return false;
  ExpectAllOk(lines, cases, "LibreOffice");
  return true;
}

// What LibreOffice reads of each file's defined names and comments, from its .xlsx copy: per file
// stem, lines "D <name> <sheet index or -> <content>" and "N <sheet> <row> <column> <text>". Empty
// when LibreOffice is absent.
inline std::map<std::string, std::vector<std::string>> OfficeListings(const std::vector<std::string>& files) {
  std::map<std::string, std::vector<std::string>> out;
  const std::vector<std::string> distinct = Distinct(files);
  std::vector<std::string> arguments{"--listing"};
  arguments.insert(arguments.end(), distinct.begin(), distinct.end());
  std::string text;
  if (!OnOfficeCopies(distinct, arguments, &text)) return out;
  std::istringstream in(text);
  std::string stem;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("F ", 0) == 0) {
      stem = Stem(line.substr(2));
      out[stem];
    } else {
      out[stem].push_back(line);
    }
  }
  return out;
}

}  // namespace save_test
