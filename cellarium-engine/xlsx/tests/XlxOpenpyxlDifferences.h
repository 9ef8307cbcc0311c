// Corpus packages where python3-openpyxl reads otherwise than the engine, with the reason: the
// reader's and the save tests report their differences rather than fail on them.
#pragma once

#include <string>

namespace xlx_test {

struct OpenpyxlDifference {
  const char* file;  // the file's name without its folder
  const char* reason;
};

inline const char* OpenpyxlDifferenceOf(const std::string& path) {
  static const OpenpyxlDifference kDifferences[] = {
      {"52575_main.xlsx", "a formula result stored as an inline string, which openpyxl drops"},
      {"duplicate-filename.xlsx", "two zip entries of one name: the later one is the part"},
      {"64420.xlsm", "a macro sheet, which is no worksheet of this engine"},
      {"sample-beta.xlsx", "the namespace of an early format, which openpyxl reads as empty"},
      {"stress024.xlsx", "NOW and TODAY are recalculated at open: their stored results are from the day of writing"},
      {"FormulaEvalTestData_Copy.xlsx",
       "edge cases of the worksheet functions, recalculated at open: about a hundred results the function "
       "library computes otherwise than the writer (open with the function library's issue)"},
  };
  const std::string file = path.substr(path.find_last_of('/') + 1);
  for (const OpenpyxlDifference& d : kDifferences) {
    if (file == d.file) return d.reason;
  }
  return nullptr;
}

}  // namespace xlx_test
