// Saving through the interface: the edit reaches the file, everything else stays as it was, and a
// save that fails part way leaves the document untouched and every edit in place.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/interface/CelFile.h"
#include "cellarium-engine/interface/CelInterface.h"
#include "cellarium-engine/model/XlsModel.h"
#include "cellarium-engine/os/FileReplace.h"
#include "cellarium-engine/calc/CellValue.h"
#include "cellarium-engine/model/CellCache.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/TestSupport.h"

namespace {

using officina::test::Wide;
using officina::test::U16;
using officina::test::FilesIn;

// Opens workbooks in a temporary folder, writes a number into the first sheet, saves, and has
// independent readers list the cells of the result. Edits and direct reads go to the workbook
// model, while opening, saving and closing go through the interface. The listings are kept as text
// per file, so an expected workbook is the original listing with one line changed. Documents and
// working files live in separate folders, which lets each test look for leftovers in either. The
// failure tests compare the document byte for byte, then save again to show that the edit
// survived.
std::vector<uint8_t> Bytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  officina::test::ReadFileBytes(path, &bytes);
  return bytes;
}

// The cells python3-xlrd reads from each file, one "F"-headed block per file (see xlrd_cells.py).
std::map<std::string, std::string> XlrdCells(const std::vector<std::string>& paths) {
  std::string out;
  officina::test::RunPython(officina::test::SourceDir() + "/cellarium-engine/open/tests/xlrd_cells.py", paths, &out);
  std::map<std::string, std::string> blocks;
  std::istringstream lines(out);
  std::string line, current;
  while (std::getline(lines, line)) {
    // A header line starts the block of the path after "F "; the lines up to the next header are
    // appended to it. A path with no lines after its header gets no entry, so at() on it throws.
    if (line.rfind("F ", 0) == 0) {
      current = line.substr(2);
      continue;
    }
    blocks[current] += line + "\n";
  }
  return blocks;
}

// What python3-openpyxl reads from each .xlsx, in XlrdCells' form.
std::map<std::string, std::string> OpenpyxlCells(const std::vector<std::string>& paths) {
  // Both readers give the same line format, so a block from here can be compared as a string with
  // one from XlrdCells.
  std::string out;
  officina::test::RunPython(officina::test::SourceDir() + "/cellarium-engine/open/tests/openpyxl_cells.py", paths,
                            &out);
  std::map<std::string, std::string> blocks;
  std::istringstream lines(out);
  std::string line, current;
  while (std::getline(lines, line)) {
    if (line.rfind("F ", 0) == 0) {
      current = line.substr(2);
      continue;
    }
    blocks[current] += line + "\n";
  }
  return blocks;
}

// xlrd's listing of a workbook after one number cell of its first sheet was written: the cell's
// line replaces the old one, or goes in its row-major place.
std::string WithNumber(const std::string& cells, int row, int column, const std::string& value) {
  char written[64];
  std::snprintf(written, sizeof written, "C %d %d N %s\n", row, column, value.c_str());
  std::ostringstream wanted;
  std::istringstream lines(cells);
  std::string line;
  int sheets = 0;
  bool placed = false;
  while (std::getline(lines, line)) {
    // Lines starting with "S " open a sheet and "C row column" lines are its cells. The count of
    // sheet lines seen so far is 1 exactly while the first sheet is being read.
    const bool sheet_line = line.rfind("S ", 0) == 0;
    int r = 0, c = 0;
    const bool cell_line = std::sscanf(line.c_str(), "C %d %d", &r, &c) == 2;
    // True from the first cell at or past the target. For row 7, column 5, "C 7 4" is passed over,
    // while "C 7 5", "C 7 6" and "C 8 0" all stop here.
    const bool after = cell_line && (r > row || (r == row && c >= column));
    if (sheets == 1 && !placed && (sheet_line || after)) {
      wanted << written;
      placed = true;
      // The cell existed already: its old line is dropped, as the new one has just been written.
      if (cell_line && r == row && c == column) continue;
    }
    // Counted after the test above, so the second sheet's header still sees 1 and the new cell
    // lands before it, at the end of the first sheet.
    sheets += sheet_line ? 1 : 0;
    wanted << line << "\n";
  }
  // With a single sheet whose cells all come before the target, no line triggered the insertion,
  // so it goes last.
  if (sheets == 1 && !placed) wanted << written;
  return wanted.str();
}

class CelSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("OFFICINA_FALLBACK_FONT_DIR", officina::test::MakeTempDir().c_str(), 1);
    docs = officina::test::MakeTempDir();
    work = officina::test::MakeTempDir();
  }
  // Also runs after a skipped test, when file is still null, and after tests that closed the file
  // themselves. The working folder is looked at last, since closing is what has to empty it.
  void TearDown() override {
    cel_close_file(file);
    cel_release_file_instance(&file);
    EXPECT_TRUE(FilesIn(work).empty()) << "working files left behind";
  }
  // A corpus workbook copied into the test's folder, or "" without the corpus.
  std::string Copy(const std::string& name) {
    // An empty result makes REQUIRE skip the test. Calling this again with the same name rewrites
    // the copy with the corpus bytes.
    const std::string corpus = officina::test::CorpusDir();
    if (corpus.empty()) return "";
    const std::string copy = docs + "/" + name;
    return officina::test::WriteFileBytes(copy, Bytes(corpus + "/spreadsheet/" + name)) ? copy : "";
  }
  cel_result OpenIn(const std::string& working_folder, const std::string& path, const char* password = nullptr) {
    // The instance is made once per test and takes its working folder then; a later call with
    // another folder keeps the first. The value returned on failure only has to be non-zero for
    // the callers' checks.
    if (!file && cel_get_file_instance(nullptr, U16(Wide(working_folder)), &file) != 0) return 0x073700FF;
    // Held in a variable so that the text outlives the pointer passed to the open call; without a
    // password the call gets null, not an empty string.
    const std::u16string wide_password = password ? Wide(password) : u"";
    return cel_open_file(file, U16(Wide(path)), password ? U16(wide_password) : nullptr, signature);
  }
  cel_result Open(const std::string& path, const char* password = nullptr) { return OpenIn(work, path, password); }
  // Takes column before row, the reverse of WithNumber and of the "C row column" listing lines.
  // The write bypasses the entry points and always goes to the first sheet.
  cel_result WriteNumber(uint32_t column, uint32_t row, double number) {
    xls_write_cell_info info{};
    info.flags = kWriteValue;
    xls_value_double(&info.value, number);
    current_wb_scope scope(file->workbook);
    return xls_write_cell(file->workbook->sheets[0], column, row, &info, nullptr);
  }
  // Gives -1 for a failed read, an absent cell or a value that is not a number, so tests should
  // write some other number.
  double ReadNumber(uint32_t column, uint32_t row) {
    xls_read_cell_info info{};
    info.flags = kReadCell;
    current_wb_scope scope(file->workbook);
    if (xls_read_cell(file->workbook->sheets[0], column, row, &info, nullptr) != NO_ERROR || !info.cell) return -1;
    const xls_basic_value_t& value = info.cell->value.constant;
    // Copied out before the release below, because value refers into the cell being released.
    const double number = value.type == XLS_VALUE_NUMBER ? value.number : -1;
    cel_cell_cache_release(info.cell);
    return number;
  }

  std::string docs;
  std::string work;
  cel_file* file = nullptr;
  // Filled by opening and refreshed by each save: the first element is the journal's id, the
  // second the checksum of the file.
  uint32_t signature[2] = {0, 0};
};

// The skip returns from the enclosing function, so this works only directly in a test body.
#define REQUIRE(path) \
  if ((path).empty()) GTEST_SKIP() << "corpus absent: skipped"

TEST_F(CelSaveTest, SaveAndSaveAsWriteTheEditAndKeepTheRest) {
  const std::string book = Copy("SimpleMultiCell.xls");
  REQUIRE(book);
  // A second copy is kept for comparison, because saving replaces the book itself.
  const std::string original = docs + "/original.xls";
  ASSERT_TRUE(officina::test::WriteFileBytes(original, Bytes(book)));
  ASSERT_EQ(0u, Open(book));
  ASSERT_EQ(NO_ERROR, WriteNumber(5, 7, 42));
  ASSERT_EQ(0u, cel_save_file(file, signature));
  const std::string copy = docs + "/copy.xls";
  uint32_t copy_signature[2] = {0, 0};
  ASSERT_EQ(0u, cel_save_file_as(file, U16(Wide(copy)), copy_signature));
  EXPECT_EQ(signature[0], copy_signature[0]) << "the journal keeps its id";
  // The book still exists under that name, so saving as onto it is refused; the listing below
  // shows that it kept the earlier save.
  EXPECT_EQ(0x0737010Cu, cel_save_file_as(file, U16(Wide(book)), nullptr));

  const auto cells = XlrdCells({original, book, copy});
  ASSERT_FALSE(cells.at(original).empty());
  // Column 5, row 7 was written, so the listing must differ from the original by the line "C 7 5 N
  // 42.0" alone.
  EXPECT_EQ(WithNumber(cells.at(original), 7, 5, "42.0"), cells.at(book));
  EXPECT_EQ(cells.at(book), cells.at(copy));

  // The signature names the saved file: its checksum is the new file's.
  std::string crc;
  ASSERT_EQ(0, officina::test::RunPython("-c", {"import sys,zlib;print(zlib.crc32(open(sys.argv[1],'rb').read()))", copy},
                                         &crc));
  EXPECT_EQ(std::stoul(crc), copy_signature[1]);
  // After save-as the document is the new file: a save replaces it, not the old one.
  const std::vector<uint8_t> before = Bytes(book);
  ASSERT_EQ(NO_ERROR, WriteNumber(5, 7, 43));
  ASSERT_EQ(0u, cel_save_file(file, signature));
  EXPECT_EQ(before, Bytes(book));
  EXPECT_NE(Bytes(copy), before);
  std::vector<std::string> names = FilesIn(docs);
  // The folder listing has no promised order. Exactly three names also means that no temporary
  // file was left beside the documents.
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"SimpleMultiCell.xls", "copy.xls", "original.xls"}), names);

  // Another office reads the saved workbook alike: LibreOffice stores it as .xlsx, which openpyxl reads.
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string converted = officina::test::LibreOfficeStore({book}, "Calc MS Excel 2007 XML", "xlsx");
  ASSERT_FALSE(converted.empty());
  const std::string xlsx = converted + "/SimpleMultiCell.xlsx";
  const auto theirs = OpenpyxlCells({xlsx});
  EXPECT_EQ(XlrdCells({book}).at(book), theirs.at(xlsx));
}

TEST_F(CelSaveTest, SavedFileKeepsThePermissionBits) {
  // The combinations matter because a newly created file takes its bits from the umask: 0644 under
  // 077 would shrink to 0600, and 0600 under 022 could widen. The document's own bits must win in
  // all four.
  for (mode_t mode : {0600, 0644}) {
    for (mode_t mask : {022, 077}) {
      const std::string book = Copy("SimpleMultiCell.xls");
      REQUIRE(book);
      ASSERT_EQ(0, ::chmod(book.c_str(), mode));
      const mode_t old_mask = ::umask(mask);
      ASSERT_EQ(0u, Open(book));
      ASSERT_EQ(NO_ERROR, WriteNumber(1, 1, 42));
      EXPECT_EQ(0u, cel_save_file(file, signature));
      // Closed in each round so that the same instance can open the next copy.
      cel_close_file(file);
      ::umask(old_mask);
      struct stat st;
      ASSERT_EQ(0, ::stat(book.c_str(), &st));
      EXPECT_EQ(mode, st.st_mode & 0777) << std::oct << mode << " under umask " << mask;
    }
  }
}

TEST_F(CelSaveTest, AFailedMoveAcrossFileSystemsLeavesTheDocument) {
  const std::string book = Copy("SimpleMultiCell.xls");
  REQUIRE(book);
  // A working folder in shared memory puts the save file on another file system than the document.
  char shm[] = "/dev/shm/cel-save-XXXXXX";
  if (!::mkdtemp(shm)) GTEST_SKIP() << "no /dev/shm here";
  const std::string other = shm;
  const std::vector<uint8_t> before = Bytes(book);
  // This has to be the test's first open, as the working folder is fixed when the instance is
  // made.
  ASSERT_EQ(0u, OpenIn(other, book));
  ASSERT_EQ(NO_ERROR, WriteNumber(2, 3, 42));
  // Makes the rename step of the replacement report a full disk. It is switched off again before
  // the second save, which has to succeed.
  file_replace_fail_at(kReplaceStepRename, vfileErrOutOfStorageSpace);
  EXPECT_EQ(vfileErrOutOfStorageSpace, cel_save_file(file, signature));
  file_replace_fail_at(kReplaceStepNone, NO_ERROR);
  EXPECT_EQ(before, Bytes(book));
  EXPECT_EQ((std::vector<std::string>{"SimpleMultiCell.xls"}), FilesIn(docs)) << "nothing beside the document";
  EXPECT_EQ(42, ReadNumber(2, 3)) << "the edit stays";
  ASSERT_EQ(0u, cel_save_file(file, signature));
  EXPECT_NE(before, Bytes(book));
  // Closing must come before the two lines below: it clears the working files, and rmdir removes
  // only an empty folder.
  cel_close_file(file);
  EXPECT_TRUE(FilesIn(other).empty());
  ::rmdir(other.c_str());
  const auto cells = XlrdCells({book});
  EXPECT_NE(std::string::npos, cells.at(book).find("C 3 2 N 42.0"));
}

// The disk fills up while the save file is written: run in a child whose file size limit is too
// small for the workbook, with the signal that limit raises ignored, so writes fail instead.
TEST_F(CelSaveTest, DiskFullDuringSaveLeavesTheDocumentAndTheEdits) {
  const std::string book = Copy("SimpleMultiCell.xls");
  REQUIRE(book);
  const std::vector<uint8_t> before = Bytes(book);
  ASSERT_EQ(0u, Open(book));
  ASSERT_EQ(NO_ERROR, WriteNumber(4, 4, 42));
  // The child inherits the open document with its unsaved edit, and the lowered limit stays
  // confined to it.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    rlimit small = limit;
    // A quarter of the original size stops the save part way. Only the soft limit is lowered, so
    // the child may raise it again for the retry.
    small.rlim_cur = before.size() / 4;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // Assertions made in the child would not reach the parent's test result, so each check sets a
    // bit of the exit status; six bits fit in its eight. A status of 9, for instance, means saved
    // anyway (1) and edit lost (8).
    int status = 0;
    if (cel_save_file(file, signature) == 0) status |= 1;
    if (Bytes(book) != before) status |= 2;
    if (FilesIn(docs).size() != 1) status |= 4;
    if (ReadNumber(4, 4) != 42) status |= 8;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // With the limit restored, the same open document must save, showing that the failure left it
    // usable.
    if (cel_save_file(file, signature) != 0) status |= 16;
    if (Bytes(book) == before) status |= 32;
    ::_exit(status);
  }
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status)) << "bits: 1 saved anyway, 2 document changed, 4 file beside it, 8 edit lost, "
                                       "16 later save failed, 32 later save wrote nothing";
}

TEST_F(CelSaveTest, EncryptedWorkbookStaysEncrypted) {
  const std::string book = Copy("password.xls");
  REQUIRE(book);
  if (!officina::test::PythonHasModules({"msoffcrypto", "xlrd"})) GTEST_SKIP() << "python3-msoffcrypto-tool absent";
  ASSERT_EQ(0u, Open(book, "password"));
  ASSERT_EQ(NO_ERROR, WriteNumber(6, 9, 42));
  ASSERT_EQ(0u, cel_save_file(file, signature));
  const std::string plain = docs + "/plain.xls";
  std::string out;
  // The saved file is decrypted with the same password into a plain copy, because the listing
  // script is given none.
  ASSERT_EQ(0, officina::test::RunPython(
                   "-c",
                   {"import sys,msoffcrypto\n"
                    "f=msoffcrypto.OfficeFile(open(sys.argv[1],'rb'))\n"
                    "f.load_key(password='password')\n"
                    "f.decrypt(open(sys.argv[2],'wb'))",
                    book, plain},
                   &out))
      << out;
  const auto cells = XlrdCells({plain});
  EXPECT_NE(std::string::npos, cells.at(plain).find("C 9 6 N 42.0"));
}

TEST_F(CelSaveTest, CreatedWorkbookIsReadByXlrd) {
  // Nothing is opened here, so the instance is made directly; the test needs no corpus.
  ASSERT_EQ(0u, cel_get_file_instance(nullptr, U16(Wide(work)), &file));
  const std::string created = docs + "/Book1.xls";
  ASSERT_EQ(0u, cel_create_file(file, U16(Wide(created)), 0, signature));
  // Writes to the first sheet, so the new workbook must already come with one.
  ASSERT_EQ(NO_ERROR, WriteNumber(0, 0, 42));
  ASSERT_EQ(0u, cel_save_file(file, signature));
  cel_close_file(file);
  const auto cells = XlrdCells({created});
  EXPECT_NE(std::string::npos, cells.at(created).find("C 0 0 N 42.0")) << cells.at(created);
}

}  // namespace
