// On the corpus workbooks, against python3-xlrd: a whole-workbook find-next loop for a text of ASCII
// letters finds, once each and in order, every text cell whose xlrd string holds it; and every
// comment reads as xlrd's cell_note_map text. One xlrd run serves every file.
#include <dirent.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cellarium-engine/interface/tests/EntryTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using namespace entry_test;
using officina::test::Utf8;

const char kNeedle[] = "ion";

// Per file: "file <path>", then "text <sheet>\t<row>\t<column>" for each text cell holding the needle
// (ASCII letters folded), "note <sheet>\t<row>\t<column>\t<text escaped>" for each comment, and
// "skip" for a file xlrd cannot read.
const char* const kXlrdScript =
    "import sys, xlrd\n"
    "needle = sys.argv[1]\n"
    "def fold(t): return ''.join(c.lower() if 'A' <= c <= 'Z' else c for c in t)\n"
    "for p in sys.argv[2:]:\n"
    "    print('file', p)\n"
    "    try:\n"
    "        b = xlrd.open_workbook(p, formatting_info=True)\n"
    "    except Exception:\n"
    "        print('skip'); continue\n"
    "    for s in b.sheets():\n"
    "        for r in range(s.nrows):\n"
    "            for c in range(s.ncols):\n"
    "                if s.cell_type(r, c) == xlrd.XL_CELL_TEXT and needle in fold(s.cell_value(r, c)):\n"
    "                    print('text %s\\t%d\\t%d' % (s.name, r, c))\n"
    "        for (r, c), n in sorted(s.cell_note_map.items()):\n"
    "            print('note %s\\t%d\\t%d\\t%s' % (s.name, r, c, n.text.encode('unicode_escape').decode('ascii')))\n";

struct Expected {
  bool readable = true;
  std::vector<std::string> texts;  // "sheet\trow\tcolumn" in sheet order, then row, then column
  std::map<std::string, std::string> notes;  // "sheet\trow\tcolumn" -> escaped text
};

std::vector<std::string> CorpusWorkbooks() {
  std::vector<std::string> files;
  const std::string dir = officina::test::CorpusDir();
  if (dir.empty()) return files;
  DIR* d = opendir((dir + "/spreadsheet").c_str());
  if (d == nullptr) return files;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() > 4 && name.substr(name.size() - 4) == ".xls") files.push_back(dir + "/spreadsheet/" + name);
  }
  closedir(d);
  std::sort(files.begin(), files.end());
  return files;
}

std::map<std::string, Expected> ReadWithXlrd(const std::vector<std::string>& files) {
  std::vector<std::string> argv = {"/usr/bin/python3", "-c", kXlrdScript, kNeedle};
  argv.insert(argv.end(), files.begin(), files.end());
  std::string out;
  officina::test::RunCommand(argv, &out);
  std::map<std::string, Expected> expected;
  std::istringstream lines(out);
  std::string line, current;
  while (std::getline(lines, line)) {
    if (line.rfind("file ", 0) == 0) {
      current = line.substr(5);
      expected[current];
    } else if (line == "skip") {
      expected[current].readable = false;
    } else if (line.rfind("text ", 0) == 0) {
      expected[current].texts.push_back(line.substr(5));
    } else if (line.rfind("note ", 0) == 0) {
      const std::string rest = line.substr(5);
      size_t tab = rest.find('\t');
      tab = rest.find('\t', tab + 1);
      tab = rest.find('\t', tab + 1);
      expected[current].notes[rest.substr(0, tab)] = rest.substr(tab + 1);
    }
  }
  return expected;
}

// Escapes as Python's unicode_escape does for the characters comments hold.
std::string Escape(const std::u16string& text) {
  std::string out;
  char hex[12];
  for (char16_t c : text) {
    if (c == u'\\') {
      out += "\\\\";
    } else if (c == u'\n') {
      out += "\\n";
    } else if (c == u'\r') {
      out += "\\r";
    } else if (c == u'\t') {
      out += "\\t";
    } else if (c >= 0x20 && c < 0x7F) {
      out += char(c);
    } else {
      snprintf(hex, sizeof hex, c < 0x100 ? "\\x%02x" : "\\u%04x", unsigned(c));
      out += hex;
    }
  }
  return out;
}

std::string Title(cel_file* file, int32_t sheet) {
  uint16_t buffer[64] = {};
  cel_get_sheet_title(file, sheet, buffer, 64, nullptr);
  return Utf8(reinterpret_cast<const char16_t*>(buffer));
}

std::string Key(const std::string& sheet, int32_t row, int32_t column) {
  return sheet + "\t" + std::to_string(row) + "\t" + std::to_string(column);
}

class CorpusFindComments : public ::testing::Test {
 protected:
  void SetUp() override {
    files = CorpusWorkbooks();
    if (files.empty()) GTEST_SKIP() << "corpus absent: skipped";
    expected = ReadWithXlrd(files);
    work = officina::test::MakeTempDir();
    ASSERT_EQ(0u, cel_get_file_instance(nullptr, U16(Wide(work)), &file));
  }
  void TearDown() override { cel_release_file_instance(&file); }

  // Opens a corpus workbook that xlrd reads too; false to skip it.
  bool Open(const std::string& path) {
    if (!expected[path].readable) return false;
    return cel_open_file(file, U16(Wide(path)), nullptr, nullptr) == 0;
  }

  std::vector<std::string> files;
  std::map<std::string, Expected> expected;
  std::string work;
  cel_file* file = nullptr;
};

// The find-next loop's cells of the open workbook, "sheet\trow\tcolumn" in the order found.
std::vector<std::string> FoundCells(cel_file* file, const std::string& path) {
  std::vector<std::string> found;
  const std::u16string needle = Wide(kNeedle);
  EXPECT_EQ(0u, cel_find_set_find_replace_parameters(file, U16(needle), nullptr, 0)) << path;
  EXPECT_EQ(0u, cel_find_initialize_find_replace(file, 0, 0, 0, 2, 0)) << path;
  for (int step = 0; step < 100000; ++step) {
    int32_t state = 4;
    cel_cell_info info{};
    if (cel_find_find_next(file, &state, &info) != 0) {
      ADD_FAILURE() << "find next failed: " << path;
      break;
    }
    if (state == 0) found.push_back(Key(Title(file, info.sheet), info.row, info.column));
    if (state == 4) break;
  }
  return found;
}

// The comments of the open workbook's sheets, keyed "sheet\trow\tcolumn", texts escaped.
std::map<std::string, std::string> ReadComments(cel_file* file, int32_t sheets, const std::string& path) {
  std::map<std::string, std::string> read;
  for (int32_t s = 0; s < sheets; ++s) {
    const std::string title = Title(file, s);
    cel_cell_info* marks = nullptr;
    int32_t count = 0;
    if (cel_get_comment_marks_rects(file, s, &marks, &count) != 0) continue;  // a chart sheet
    const std::vector<cel_cell_info> cells(marks, marks + count);
    for (const cel_cell_info& mark : cells) {
      const cel_cell_reference cell{mark.column, mark.row};
      int32_t length = 0;
      if (cel_get_comment(file, s, &cell, nullptr, 0, 0, &length) != 0) continue;
      std::u16string text(size_t(length), u'\0');
      EXPECT_EQ(0u, cel_get_comment(file, s, &cell, reinterpret_cast<uint16_t*>(&text[0]), uint32_t(length), 0,
                                    nullptr))
          << path;
      text.resize(size_t(length) - 1);
      read[Key(title, mark.row, mark.column)] = Escape(text);
    }
  }
  return read;
}

// One opening of each workbook serves both comparisons: opening the corpus is the larger part of
// either comparison's time.
TEST_F(CorpusFindComments, FindNextLoopAndCommentsAgreeWithXlrd) {
  int opened = 0, compared_cells = 0, compared_comments = 0;
  for (const std::string& path : files) {
    if (!Open(path)) continue;
    ++opened;
    int32_t sheets = 0;
    cel_get_sheet_count(file, &sheets);
    std::set<std::string> listed;
    for (int32_t s = 0; s < sheets; ++s) listed.insert(Title(file, s));
    const auto on_listed_sheet = [&listed](const std::string& key) {
      return listed.count(key.substr(0, key.find('\t'))) != 0;
    };

    const std::map<std::string, std::string> read = ReadComments(file, sheets, path);
    std::map<std::string, std::string> wanted_comments;
    for (const auto& note : expected[path].notes) {
      if (on_listed_sheet(note.first)) wanted_comments.insert(note);
    }
    EXPECT_EQ(wanted_comments, read) << path;
    compared_comments += int(wanted_comments.size());

    const std::vector<std::string> found = FoundCells(file, path);
    std::vector<std::string> wanted_cells;
    for (const std::string& cell : expected[path].texts) {
      if (on_listed_sheet(cell)) wanted_cells.push_back(cell);
    }
    EXPECT_EQ(wanted_cells, found) << path;
    compared_cells += int(wanted_cells.size());
    cel_close_file(file);
  }
  std::printf("find over the corpus: %d workbooks opened, %d text cells found as xlrd finds them\n", opened,
              compared_cells);
  std::printf("comments over the corpus: %d workbooks opened, %d comments read as xlrd reads them\n", opened,
              compared_comments);
}

}  // namespace
