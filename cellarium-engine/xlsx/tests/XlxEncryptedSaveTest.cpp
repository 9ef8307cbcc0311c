// Password-protected workbooks edited and saved through the engine interface, twice over the same
// document: each save stays a compound file with the original EncryptionInfo, python3-msoffcrypto-tool
// decrypts it with the password, and python3-openpyxl reads the edits from the decrypted package.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cellarium-engine/interface/CelFile.h"
#include "cellarium-engine/interface/CelInterface.h"
#include "cellarium-engine/open/tests/OpenTestSupport.h"
#include "cellarium-engine/xlsx-model/SheetCache.h"
#include "cellarium-engine/xlsx/tests/XlxSaveSupport.h"

namespace {

using officina::test::U16;
using officina::test::Wide;

// What python3's olefile and msoffcrypto report of one file (encrypted_package_check.py).
struct Inspection {
  // Compared only for equality between the fixture and each save, so its layout is up to the
  // script.
  std::string streams;
  // Expected to be 64 characters long; the length check on the fixture's digest keeps two empty
  // digests from passing as a match.
  std::string info_digest;
  std::string decrypted;  // "ok" or the error's name
  std::string zip;        // the decrypted package's path
};

// One script run covers all the files with one password. Results are keyed by path, so the paths
// must differ, and each file's index in the list names its decrypted package in dir: the third
// file becomes dir/2.xlsx.
std::map<std::string, Inspection> Inspect(const std::vector<std::string>& files, const std::string& password,
                                          const std::string& dir) {
  std::vector<std::string> args{dir, password};
  args.insert(args.end(), files.begin(), files.end());
  std::string output;
  const std::string script = officina::test::SourceDir() + "/testsupport/encrypted_package_check.py";
  // A non-fatal check, since a function that returns a value cannot use ASSERT. If the script
  // fails, the fields can stay empty and the caller's check for "ok" on the fixture stops the
  // test.
  EXPECT_EQ(officina::test::RunPython(script, args, &output), 0);
  std::map<std::string, Inspection> out;
  for (size_t n = 0; n < files.size(); ++n) {
    Inspection& i = out[files[n]];
    i.zip = dir + "/" + std::to_string(n) + ".xlsx";
    std::istringstream in(xlx_test::Block(output, files[n], "EID"));
    for (std::string line; std::getline(in, line);) {
      // Each line is a letter, one separator and the value: "D ok" gives "ok". A line of two
      // characters or fewer gives an empty value, so substr never starts past the end.
      const std::string rest = line.size() > 2 ? line.substr(2) : "";
      if (line[0] == 'E') i.streams = rest;
      if (line[0] == 'I') i.info_digest = rest;
      if (line[0] == 'D') i.decrypted = rest;
    }
  }
  return out;
}

// The model's cells in the oracle's form (open_test::OracleForm), every worksheet.
std::map<std::string, std::string> ModelCells(cel_file* file) {
  std::map<std::string, std::string> cells;
  xls_file* wb = file->workbook;
  for (uint32_t s = 0; s < cel_wb_sheet_count(wb); ++s) {
    cel_sheet_cache_t* sheet = cel_wb_sheet(wb, s);
    // Other sheet types are left out, so the map can be compared one to one with the cells
    // openpyxl reports.
    if (sheet->type == 0) open_test::AddCells(&sheet->cells, sheet->name, &cells);
  }
  return cells;
}

// The decrypted packages in the instance's working folder (beside its journal).
size_t DecryptedPackages(const std::string& dir) {
  // A folder that cannot be opened also counts as 0, so the checks for 1 are what show that the
  // right folder is being watched.
  size_t count = 0;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) count += std::strstr(e->d_name, "noenc") != nullptr ? 1 : 0;
    ::closedir(d);
  }
  return count;
}

struct Book {
  std::string fixture;
  std::u16string password;  // empty: none given (the formats' default one)
  std::string oracle_password;
  int32_t sheet;  // the sheet edited: one the package does not protect
};

class EncryptedSave : public xlx_test::SavedBook {
 protected:
  // Edits, saves over the document twice and reopens it; each save is checked by the oracles.
  void EditSaveTwiceAndReopen(const Book& book);
};

// The ASSERT checks here return from this method only, not from the calling test, so a test should
// have nothing after the call that relies on its success.
void EncryptedSave::EditSaveTwiceAndReopen(const Book& book) {
  const std::u16string& password = book.password;
  const std::string path = docs + "/book.xlsx";
  std::vector<uint8_t> original;
  ASSERT_TRUE(officina::test::ReadFileBytes(book.fixture, &original));
  ASSERT_TRUE(officina::test::WriteFileBytes(path, original));
  // An empty password is passed as null, not as an empty string; the refusal test passes both
  // forms.
  ASSERT_EQ(0u, cel_open_file(file, U16(Wide(path)), password.empty() ? nullptr : U16(password), signature));
  EXPECT_EQ(DecryptedPackages(work), 1u);
  // Taken while the workbook is open, because the expected cell keys are built from it after the
  // document has been closed and reopened.
  const std::string edited_sheet = open_test::Hex16(cel_wb_sheet(file->workbook, book.sheet)->name);
  const std::string keep = officina::test::MakeTempDir();
  // The second save overwrites the document, so each result is copied here under its own name
  // before the next round.
  const std::vector<std::string> saves{keep + "/first.xlsx", keep + "/second.xlsx"};
  // One row per save. The rounds touch different cells, so the second package must hold all four
  // edits, and each round has a number and a text; the first text also has characters that XML
  // must escape.
  const struct {
    int32_t column, row;
    const char* text;
  } edits[][2] = {{{0, 0, "123.25"}, {3, 4, "edited & <saved>"}}, {{1, 1, "-7"}, {4, 5, "saved again"}}};
  std::vector<std::map<std::string, std::string>> models;
  for (size_t round = 0; round < saves.size(); ++round) {
    for (const auto& e : edits[round]) ASSERT_EQ(0u, xlx_test::Enter(file, book.sheet, e.column, e.row, e.text));
    ASSERT_EQ(0u, cel_save_file(file, signature)) << "save " << round;
    EXPECT_EQ(DecryptedPackages(work), 1u) << "one decrypted package after save " << round;
    // Snapshot per round: the first saved file must match the model as it stood then, without the
    // later edits.
    models.push_back(ModelCells(file));
    std::vector<uint8_t> saved;
    ASSERT_TRUE(officina::test::ReadFileBytes(path, &saved));
    ASSERT_TRUE(officina::test::WriteFileBytes(saves[round], saved));
  }
  cel_close_file(file);
  // Closing must remove the decrypted package, so no plain copy of the document stays in the
  // working folder.
  EXPECT_EQ(DecryptedPackages(work), 0u);
  ASSERT_EQ(0u, cel_open_file(file, U16(Wide(path)), password.empty() ? nullptr : U16(password), signature));
  EXPECT_EQ(ModelCells(file), models.back()) << "reopened with its password";

  // The fixture goes first, so its package is 0.xlsx and those of the saves are 1.xlsx and 2.xlsx.
  std::vector<std::string> files{book.fixture};
  files.insert(files.end(), saves.begin(), saves.end());
  const std::map<std::string, Inspection> seen = Inspect(files, book.oracle_password, officina::test::MakeTempDir());
  const Inspection& before = seen.at(book.fixture);
  ASSERT_EQ(before.decrypted, "ok");
  ASSERT_EQ(before.info_digest.size(), 64u);
  std::vector<std::string> zips;
  for (const std::string& save : saves) {
    const Inspection& after = seen.at(save);
    EXPECT_EQ(after.streams, before.streams) << save;
    EXPECT_EQ(after.info_digest, before.info_digest) << save << ": EncryptionInfo kept byte for byte";
    EXPECT_EQ(after.decrypted, "ok") << save;
    zips.push_back(after.zip);
  }
  std::string checks, cells;
  // The arguments are pairs of original and saved package, so both saves are compared with the
  // fixture and not with each other.
  ASSERT_EQ(officina::test::RunPython(xlx_test::Script("saved_package_check.py"),
                                      {before.zip, zips[0], before.zip, zips[1]}, &checks),
            0);
  EXPECT_EQ(checks.find("X "), std::string::npos) << checks;
  ASSERT_EQ(officina::test::RunPython(xlx_test::Script("openpyxl_cells.py"), zips, &cells), 0);
  const std::map<std::string, open_test::OracleFile> oracle = open_test::ParseOracle(cells);
  for (size_t round = 0; round < zips.size(); ++round) {
    SCOPED_TRACE(saves[round]);
    auto found = oracle.find(zips[round]);
    ASSERT_TRUE(found != oracle.end() && !found->second.refused) << cells;
    // With equal counts, finding every model key below proves that the two key sets are the same
    // and openpyxl sees no extra cell.
    EXPECT_EQ(found->second.cells.size(), models[round].size());
    for (const auto& [key, form] : models[round]) {
      auto it = found->second.cells.find(key);
      EXPECT_TRUE(it != found->second.cells.end() && open_test::SameResult(form, it->second))
          << key << " model " << form << " openpyxl " << (it == found->second.cells.end() ? "-" : it->second);
    }
    // The edits themselves, as openpyxl reads them.
    for (size_t upto = 0; upto <= round; ++upto) {
      // Round 1 checks the edits of rounds 0 and 1, so a second save that dropped the first one's
      // changes would fail here.
      for (const auto& e : edits[upto]) {
        // Row comes before column in the key, the reverse of the edit's order: the edit {3, 4} is
        // looked up as the sheet's hex name followed by " 4 3".
        const std::string key = edited_sheet + " " + std::to_string(e.row) + " " + std::to_string(e.column);
        const char* text = e.text;
        // The first character decides: "-7" becomes "N -7", while "saved again" becomes "T " and
        // its UTF-16 hex. An edit text must not be empty, since strchr also matches the
        // terminating zero.
        const bool number = std::strchr("-0123456789", text[0]) != nullptr;
        const std::u16string wide = Wide(text);
        const std::string expected =
            number ? "N " + std::string(text) : "T " + open_test::Hex16(reinterpret_cast<const unsigned short*>(wide.c_str()));
        auto it = found->second.cells.find(key);
        EXPECT_TRUE(it != found->second.cells.end() && open_test::SameResult(expected, it->second))
            << key << " expected " << expected;
      }
    }
  }
}

std::string CorpusFile(const std::string& name) { return officina::test::SourceDir() + "/../shared/corpus/" + name; }

TEST_F(EncryptedSave, TheDefaultPasswordsPackageEditedAndSavedTwice) {
  // Read only to learn whether the corpus is there; without it the test is skipped, not failed.
  std::vector<uint8_t> probe;
  if (!officina::test::ReadFileBytes(CorpusFile("poifs/protect.xlsx"), &probe)) GTEST_SKIP() << "corpus folder absent";
  EditSaveTwiceAndReopen({CorpusFile("poifs/protect.xlsx"), u"", "VelvetSweatshop", 1});
}

// The fixture of make_encrypted_fixture.py: a password of the user's, with a letter beyond ASCII.
TEST_F(EncryptedSave, AUserPasswordsPackageEditedAndSavedTwice) {
  EditSaveTwiceAndReopen({xlx_test::Fixture("secret.xlsx"), u"Quill \u00fcber 7", "Quill \u00fcber 7", 0});
}

// The cases share one file object. The wrong passwords differ from the right one by the last digit
// or by the case of the first letter, and the right one comes last, showing that earlier refusals
// do not block a later open.
TEST_F(EncryptedSave, AWrongOrMissingPasswordIsRefusedAndLeavesNothing) {
  const std::string path = docs + "/secret.xlsx";
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(officina::test::ReadFileBytes(xlx_test::Fixture("secret.xlsx"), &bytes));
  ASSERT_TRUE(officina::test::WriteFileBytes(path, bytes));
  const struct {
    const char16_t* password;
    cel_result expected;
  } cases[] = {{u"Quill \u00fcber 8", 0x07371732u}, {u"quill \u00fcber 7", 0x07371732u}, {u"", 0x07371732u},
               {nullptr, 0x07371732u}, {u"Quill \u00fcber 7", 0u}};
  for (const auto& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - cases));
    // The raw pointer is cast directly so that null stays null and stays distinct from the empty
    // string.
    EXPECT_EQ(cel_open_file(file, U16(Wide(path)), reinterpret_cast<const uint16_t*>(c.password), signature), c.expected);
    EXPECT_EQ(DecryptedPackages(work), c.expected == 0 ? 1u : 0u);
    // Called after a refused open too, so each case starts from a closed file.
    cel_close_file(file);
  }
  std::vector<uint8_t> after;
  ASSERT_TRUE(officina::test::ReadFileBytes(path, &after));
  // Neither the refusals nor the successful open and close without a save may change the document
  // on disk.
  EXPECT_EQ(after, bytes);
}

}  // namespace
