#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "cellarium-engine/model/XlsSheetObjects.h"
#include "cellarium-engine/save/tests/EditOracles.h"
#include "cellarium-engine/save/tests/SaveTestSupport.h"
#include "testsupport/LibreOffice.h"

namespace {

using save_test::Book;

std::string Hex(BrmResult rc) {
  char buffer[16];
  std::snprintf(buffer, sizeof(buffer), "0x%08X", rc);
  return buffer;
}

std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

bool Encrypted(const std::string& path) { return BaseName(path) == "password.xls"; }

// The oracles' lines "P <path> <verdict>": each path with its verdict ("OK", "DIFF ...", "SKIP ...").
std::vector<std::pair<std::string, std::string>> OracleLines(const std::string& out) {
  std::vector<std::pair<std::string, std::string>> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("P ", 0) != 0) continue;
    std::istringstream fields(line.substr(2));
    std::string path, kind;
    fields >> path >> kind;
    std::string rest;
    std::getline(fields, rest);
    lines.emplace_back(path, kind + rest);
  }
  return lines;
}

// The oracle's verdict per original: "OK", or the DIFF lines. Encrypted copies are compared in a run of
// their own, whose answer the committed store does not keep: their bytes differ with every save (a
// fresh salt), so no kept answer could serve them.
std::map<std::string, std::vector<std::string>> Compare(const std::vector<std::string>& pairs) {
  const std::string script = officina::test::SourceDir() + "/cellarium-engine/save/tests/xls_roundtrip.py";
  std::vector<std::string> plain = {"--password", "password"}, encrypted = plain;
  for (size_t k = 0; k + 1 < pairs.size(); k += 2) {
    std::vector<std::string>& args = Encrypted(pairs[k]) ? encrypted : plain;
    args.insert(args.end(), pairs.begin() + k, pairs.begin() + k + 2);
  }
  std::map<std::string, std::vector<std::string>> verdicts;
  for (const std::vector<std::string>* args : {&plain, &encrypted}) {
    if (args->size() == 2) continue;
    std::string out;
    EXPECT_EQ(officina::test::RunPythonCached(script, *args, &out, args == &plain), 0);
    for (const auto& [path, line] : OracleLines(out)) {
      if (line != "OK") verdicts[path].push_back(line);
      else verdicts[path];
    }
  }
  return verdicts;
}

std::string HexBytes(const VString& s) {
  const char* narrow = nullptr;
  const unsigned short* wide = nullptr;
  s.GetStringPointer(&narrow, &wide);
  std::string out;
  char digits[3];
  for (const char* p = narrow; p != nullptr && *p != 0; ++p) {
    std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(*p));
    out += digits;
  }
  return out;
}

// The document properties in the form summary_oracle.py prints them.
std::string Summary(xls_file* wb) {
  doc_props_t props{};
  const BrmResult rc = xls_get_summary_information(wb, &props);
  if (rc != NO_ERROR) return "error " + Hex(rc) + "\n";
  return "T " + HexBytes(props.title) + "\nA " + HexBytes(props.author) + "\nD " + HexBytes(props.description) +
         "\nC " + std::to_string(props.created) + "\nM " + std::to_string(props.last_saved) + "\n";
}

// What python3-olefile reads from each file's summary information, keyed by path.
std::map<std::string, std::string> OlefileSummaries(const std::vector<std::string>& paths) {
  std::string out;
  EXPECT_EQ(officina::test::RunPythonCached(
                officina::test::SourceDir() + "/cellarium-engine/save/tests/summary_oracle.py", paths, &out),
            0);
  std::map<std::string, std::string> summaries;
  std::istringstream in(out);
  std::string line, file;
  while (std::getline(in, line)) {
    if (line.rfind("F ", 0) == 0) file = line.substr(2);
    else summaries[file] += line + "\n";
  }
  return summaries;
}

std::string Stem(const std::string& path) {
  const std::string name = BaseName(path);
  return name.substr(0, name.find_last_of('.'));
}

// The pairs (original, saved copy) stored as .xlsx by one LibreOffice and read by python3-openpyxl:
// the oracle's lines per original, "OK", "DIFF ..." or "SKIP ...". Originals whose name another
// original shares are left out: the verdicts are keyed by name.
std::map<std::string, std::vector<std::string>> OfficeVerdicts(const std::vector<std::string>& pairs) {
  std::map<std::string, size_t> stems;
  for (size_t k = 0; k < pairs.size(); k += 2) ++stems[Stem(pairs[k])];
  std::vector<std::string> inputs;
  for (size_t k = 0; k < pairs.size(); k += 2) {
    if (stems[Stem(pairs[k])] != 1 || Encrypted(pairs[k])) continue;
    inputs.push_back(pairs[k]);
    inputs.push_back(pairs[k + 1]);
  }
  std::map<std::string, std::vector<std::string>> verdicts;
  std::string out;
  const int status = officina::test::RunOracleOnOfficeCopies(
      inputs, "Calc MS Excel 2007 XML", "xlsx",
      officina::test::SourceDir() + "/cellarium-engine/save/tests/xlsx_pairs.py", inputs, &out);
  if (status != 0) {
    ADD_FAILURE() << "LibreOffice's .xlsx copies of the corpus were not compared (status " << status << "):\n" << out;
    return verdicts;
  }
  for (const auto& [path, line] : OracleLines(out)) verdicts[Stem(path)].push_back(line);
  return verdicts;
}

// Files whose saved copy differs from the original for reasons the save cannot mend.
// Files whose saved copy differs from the original in ways that do not change what is read: ROW
// records of empty rows past the last cell, which the repair of a damaged INDEX does not keep; and
// shared formulas that overlap, of which the later one covers the cells of both.
const std::set<std::string> kKnownDifferences = {
    "47245_test.xls",
    "ex47747-sharedFormula.xls",
    "overlapSharedFormula.xls",
};

// One file at a time, for looking into a failure: SAVE_ONE=<path>.
TEST(XlsSave, SavesTheFileNamedBySaveOne) {
  const char* path = std::getenv("SAVE_ONE");
  if (path == nullptr) GTEST_SKIP() << "SAVE_ONE not set";
  Book book;
  ASSERT_EQ(book.Open(path, Encrypted(path) ? "password" : nullptr), NO_ERROR);
  EXPECT_EQ(Hex(book.Save(true, nullptr)), Hex(NO_ERROR));
}

// A macro sheet's substream is copied whole, its text cells naming entries of the string table the
// save writes anew: every entry it names is copied into the new table and its cells renumbered, so
// python3-xlrd reads the same texts on every sheet after a save, and after a second save of the copy.
TEST(XlsSave, TextsOfAMacroSheetKeepTheirStrings) {
  const std::string dir = officina::test::MakeTempDir();
  Book book;
  ASSERT_EQ(book.Open(save_test::Fixture("macro_strings.xls")), NO_ERROR);
  std::vector<uint8_t> first, second;
  ASSERT_EQ(Hex(book.Save(true, &first)), Hex(NO_ERROR));
  ASSERT_EQ(Hex(book.WriteText(0, 2, 0, "epsilon")), Hex(NO_ERROR));
  ASSERT_EQ(Hex(book.Save(true, &second)), Hex(NO_ERROR));
  ASSERT_TRUE(officina::test::WriteFileBytes(dir + "/first.xls", first));
  ASSERT_TRUE(officina::test::WriteFileBytes(dir + "/second.xls", second));
  std::string out;
  ASSERT_EQ(officina::test::RunPython(officina::test::SourceDir() + "/cellarium-engine/save/tests/macro_strings.py",
                                      {save_test::Fixture("macro_strings.xls"), dir + "/first.xls",
                                       dir + "/second.xls"},
                                      &out),
            0)
      << out;
  const std::string cells =
      "C Data 0 0 'alpha'\nC Data 0 1 1.0\nC Data 1 0 'beta'\nC Macro 0 0 'beta'\nC Macro 0 1 'alpha'\n"
      "C Macro 1 0 'gamma'\nC Macro 2 0 'delta'\n";
  const std::string edited =
      "C Data 0 0 'alpha'\nC Data 0 1 1.0\nC Data 0 2 'epsilon'\nC Data 1 0 'beta'\nC Macro 0 0 'beta'\n"
      "C Macro 0 1 'alpha'\nC Macro 1 0 'gamma'\nC Macro 2 0 'delta'\n";
  EXPECT_EQ(out, "F " + save_test::Fixture("macro_strings.xls") + "\n" + cells + "F " + dir + "/first.xls\n" +
                     cells + "F " + dir + "/second.xls\n" + edited);
}

// Summary information olefile does not read: its section states a size of 72 bytes and its values
// lie beyond them, where the reader, which does not use the size, finds them.
const std::set<std::string> kKnownSummaryDifferences = {"42726.xls"};

// The corpus is taken in quarters (every fourth workbook) so that each test stays well inside the
// test timeout on a two-core machine and the quarters run side by side.
constexpr size_t kCorpusQuarters = 4;

class XlsSaveCorpus : public ::testing::TestWithParam<size_t> {};

TEST_P(XlsSaveCorpus, UnchangedWorkbooksSaveAsTheOriginalsRead) {
  std::vector<std::string> paths;
  const std::vector<std::string> corpus = officina::test::CorpusFiles({".xls"});
  for (size_t k = GetParam(); k < corpus.size(); k += kCorpusQuarters) paths.push_back(corpus[k]);
  if (paths.empty()) GTEST_SKIP() << "corpus folder absent";
  const std::string dir = officina::test::MakeTempDir();
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::string> pairs;
  std::map<std::string, std::string> summaries;
  std::map<BrmResult, size_t> refused;
  std::vector<std::string> failed;
  size_t copies = 0;
  for (size_t k = 0; k < paths.size(); ++k) {
    Book book;
    if (book.Open(paths[k], Encrypted(paths[k]) ? "password" : nullptr) != NO_ERROR) {
      continue;
    }
    copies += xls_has_unsupported_cells(book.wb) ? 1 : 0;
    summaries[paths[k]] = Summary(book.wb);
    std::vector<uint8_t> saved;
    const BrmResult rc = book.Save(true, &saved);
    if (rc != NO_ERROR) {
      ++refused[rc];
      failed.push_back(paths[k] + " " + Hex(rc));
      continue;
    }
    if (xls_has_unsupported_cells(book.wb)) {
      // An unchanged copy needs no oracle: it must be the original byte for byte.
      if (saved != book.document.file.bytes) failed.push_back(paths[k] + " copy differs from the original");
      continue;
    }
    const std::string target = dir + "/saved-" + std::to_string(k) + ".xls";
    ASSERT_TRUE(officina::test::WriteFileBytes(target, saved));
    pairs.push_back(paths[k]);
    pairs.push_back(target);
  }
  const auto saved_at = std::chrono::steady_clock::now();
  const auto verdicts = Compare(pairs);
  size_t same = 0;
  std::vector<std::string> differences;
  for (size_t k = 0; k < pairs.size(); k += 2) {
    auto it = verdicts.find(pairs[k]);
    if (it == verdicts.end()) {
      differences.push_back(pairs[k] + ": no verdict");
      continue;
    }
    bool differs = false;
    for (const std::string& line : it->second) {
      if (line.rfind("DIFF", 0) == 0) {
        differs = true;
        if (kKnownDifferences.count(BaseName(pairs[k])) == 0) differences.push_back(pairs[k] + ": " + line);
      }
    }
    same += differs ? 0 : 1;
  }
  // The document properties read from the originals agree with python3-olefile.
  std::vector<std::string> opened;
  for (const auto& [path, summary] : summaries) opened.push_back(path);
  const auto theirs = OlefileSummaries(opened);
  size_t summaries_differ = 0;
  for (const auto& [path, summary] : summaries) {
    auto it = theirs.find(path);
    if (it == theirs.end() || it->second.rfind("R ", 0) == 0) continue;
    if (kKnownSummaryDifferences.count(BaseName(path)) != 0) continue;
    if (it->second != summary) {
      ++summaries_differ;
      differences.push_back(path + ": summary information ours\n" + summary + " olefile\n" + it->second);
    }
  }
  // The same pairs as LibreOffice stores them in .xlsx and python3-openpyxl reads them.
  const auto office_at = std::chrono::steady_clock::now();
  std::string office = "openpyxl skipped without LibreOffice or python3-openpyxl";
  if (officina::test::LibreOfficeAvailable() && officina::test::PythonHasModules({"openpyxl"})) {
    size_t office_same = 0, office_skipped = 0;
    const auto office_verdicts = OfficeVerdicts(pairs);
    for (const auto& [stem, lines] : office_verdicts) {
      bool differs = false, skipped = false;
      for (const std::string& line : lines) {
        skipped = skipped || line.rfind("SKIP", 0) == 0;
        if (line.rfind("DIFF", 0) != 0) continue;
        differs = true;
        differences.push_back(stem + ".xls via .xlsx: " + line);
      }
      office_same += differs || skipped ? 0 : 1;
      office_skipped += skipped ? 1 : 0;
    }
    office = "openpyxl reads " + std::to_string(office_same) + " of " + std::to_string(office_verdicts.size()) +
             " the same through LibreOffice's .xlsx (" + std::to_string(office_skipped) + " skipped)";
  }
  const auto compared_at = std::chrono::steady_clock::now();
  auto secs = [](auto a, auto b) { return std::chrono::duration<double>(b - a).count(); };
  std::string codes;
  for (const auto& [rc, count] : refused) codes += " " + Hex(rc) + "x" + std::to_string(count);
  std::printf("xls save round trip, quarter %zu: %zu saved (%zu unchanged copies), %zu read back the same, save refused:%s, %zu "
              "differences (%zu in summary information of %zu workbooks); %s; %.0f s opening and saving, %.0f s "
              "oracles, %.0f s of them LibreOffice and openpyxl\n",
              GetParam() + 1, pairs.size() / 2 + copies, copies, same + copies, codes.empty() ? " none" : codes.c_str(),
              differences.size(), summaries_differ, summaries.size(), office.c_str(), secs(started, saved_at),
              secs(saved_at, compared_at), secs(office_at, compared_at));
  for (size_t i = 0; i < failed.size() && i < 40; ++i) std::printf("  not saved: %s\n", failed[i].c_str());
  for (size_t i = 0; i < differences.size() && i < 60; ++i) std::printf("  %s\n", differences[i].c_str());
  EXPECT_TRUE(failed.empty());
  EXPECT_TRUE(differences.empty());
}

// The cell one past the used range of the workbook's first worksheet, diagonally, where no formula of
// the corpus reads; false for a workbook without a worksheet or whose used range reaches the sheet's
// last row.
bool CellPastTheUsedRange(xls_file* wb, uint32_t* sheet, uint32_t* column, uint32_t* row) {
  for (uint32_t s = 0; s < wb->sheet_info.count; ++s) {
    const xls_sheet_t* candidate = wb->sheets[s];
    if (candidate->type != 0) continue;
    *sheet = s;
    *column = candidate->last_column_plus_one > 0 && candidate->last_column_plus_one < 256
                  ? static_cast<uint32_t>(candidate->last_column_plus_one)
                  : 0;
    *row = candidate->last_row_plus_one > 0 ? static_cast<uint32_t>(candidate->last_row_plus_one) : 0;
    return *row <= 0xFFFF;
  }
  return false;
}

// Every corpus workbook that opens editable is saved, takes a number in one cell and is saved again:
// python3-xlrd reads the number there and every other cell, number format, comment, merged range,
// defined name, row height, column width and sheet name as in the first save; every tenth pair is
// read so through LibreOffice's .xlsx copies as well. The first save, not the original, is the
// reference: opening recalculates formulas, which the unchanged round trip checks apart. Encrypted
// workbooks are left to their own test (xlrd cannot read them).
TEST_P(XlsSaveCorpus, OneCellWrittenLeavesTheRestOfTheWorkbook) {
  std::vector<std::string> paths;
  const std::vector<std::string> corpus = officina::test::CorpusFiles({".xls"});
  for (size_t k = GetParam(); k < corpus.size(); k += kCorpusQuarters) paths.push_back(corpus[k]);
  if (paths.empty()) GTEST_SKIP() << "corpus folder absent";
  const std::string dir = officina::test::MakeTempDir();
  std::vector<save_test::EditCase> cases, sample;
  std::vector<std::string> failed;
  size_t unsupported = 0, unopened = 0;
  for (size_t k = 0; k < paths.size(); ++k) {
    Book book;
    uint32_t sheet = 0, column = 0, row = 0;
    if (Encrypted(paths[k]) || book.Open(paths[k]) != NO_ERROR ||
        !CellPastTheUsedRange(book.wb, &sheet, &column, &row)) {
      ++unopened;
      continue;
    }
    if (xls_has_unsupported_cells(book.wb)) {
      ++unsupported;
      continue;
    }
    const double kNumber = 4242.5;
    std::vector<uint8_t> unedited, saved;
    BrmResult rc = book.Save(false, &unedited);
    if (rc == NO_ERROR) rc = book.WriteNumber(sheet, column, row, kNumber);
    if (rc == NO_ERROR) rc = book.Save(true, &saved);
    if (rc != NO_ERROR) {
      failed.push_back(paths[k] + " " + Hex(rc));
      continue;
    }
    const std::string stem = dir + "/" + std::to_string(k) + "-" + Stem(paths[k]);
    save_test::EditCase edit{stem + ".xls", stem + "-edited.xls", sheet, "write-cells",
                             save_test::WrittenNumber(row, column, kNumber)};
    ASSERT_TRUE(officina::test::WriteFileBytes(edit.original, unedited));
    ASSERT_TRUE(officina::test::WriteFileBytes(edit.saved, saved));
    cases.push_back(edit);
    if (cases.size() % 10 == 1) sample.push_back(edit);
  }
  std::vector<std::string> differences;
  auto collect = [&](const std::vector<std::string>& lines, const std::vector<save_test::EditCase>& of,
                     const char* reader) {
    for (size_t k = 0; k < of.size(); ++k) {
      const std::string verdict = k < lines.size() ? lines[k] : "no verdict";
      if (verdict.find(" ok") != std::string::npos) continue;
      differences.push_back(BaseName(of[k].original) + " (" + reader + "): " + verdict);
    }
  };
  collect(save_test::XlrdOracleLines(cases), cases, "xlrd");
  std::vector<std::string> office_lines;
  const bool office = !sample.empty() && save_test::OfficeOracleLines(sample, &office_lines);
  if (office) collect(office_lines, sample, "LibreOffice");
  std::printf("xls one-cell edits, quarter %zu: %zu edited and saved, %zu read by LibreOffice too%s, %zu left as "
              "unchanged copies, %zu not opened or without a worksheet, %zu not saved, %zu differences\n",
              GetParam() + 1, cases.size(), office ? sample.size() : 0, office ? "" : " (LibreOffice absent)",
              unsupported, unopened, failed.size(), differences.size());
  for (const std::string& line : failed) std::printf("  not saved: %s\n", line.c_str());
  for (size_t i = 0; i < differences.size() && i < 60; ++i) std::printf("  %s\n", differences[i].c_str());
  EXPECT_TRUE(failed.empty());
  EXPECT_TRUE(differences.empty());
}

// Each quarter is a suite of its own, so that CTest runs the quarters as separate tests side by side.
INSTANTIATE_TEST_SUITE_P(Quarter1, XlsSaveCorpus, ::testing::Values(size_t{0}));
INSTANTIATE_TEST_SUITE_P(Quarter2, XlsSaveCorpus, ::testing::Values(size_t{1}));
INSTANTIATE_TEST_SUITE_P(Quarter3, XlsSaveCorpus, ::testing::Values(size_t{2}));
INSTANTIATE_TEST_SUITE_P(Quarter4, XlsSaveCorpus, ::testing::Values(size_t{3}));
static_assert(kCorpusQuarters == 4, "one suite per quarter above");

}  // namespace
