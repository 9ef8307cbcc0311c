// What the save tests through the engine interface share: a file instance over private folders,
// fixtures copied before they are opened, edits, and the blocks of the oracles' output.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cellarium-engine/interface/CelInterface.h"
#include "testsupport/TestSupport.h"

namespace xlx_test {

inline std::string Hex(const std::string& text) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

// The lines of one file's block of an oracle's output whose first letter is in kinds.
inline std::string Block(const std::string& output, const std::string& file, const std::string& kinds) {
  const size_t at = output.find("F " + file + "\n");
  if (at == std::string::npos) return "(file missing)\n" + output;
  std::istringstream in(output.substr(at));
  std::string line;
  std::string out;
  std::getline(in, line);
  while (std::getline(in, line) && line.rfind("F ", 0) != 0) {
    if (!line.empty() && kinds.find(line[0]) != std::string::npos) out += line + "\n";
  }
  return out;
}

// The digest of each entry of a package (entry_digests.py), by name.
inline std::map<std::string, std::string> Digests(const std::string& output, const std::string& file) {
  std::map<std::string, std::string> out;
  std::istringstream in(Block(output, file, "0123456789abcdef"));
  std::string digest;
  std::string name;
  while (in >> digest >> name) out[name] = digest;
  return out;
}

// Types text into a cell of a sheet, as the program's cell editor does.
inline cel_result Enter(cel_file* file, int32_t sheet, int32_t column, int32_t row, const std::string& text) {
  const cel_cell_reference at{column, row};
  cel_result rc = cel_set_active_sheet(file, sheet);
  if (rc == 0) rc = cel_select_cell(file, &at);
  const std::u16string wide = officina::test::Wide(text);
  return rc == 0 ? cel_set_cell_contents(file, officina::test::U16(wide), static_cast<int32_t>(wide.size()), nullptr)
                 : rc;
}

inline std::string Fixture(const std::string& name) {
  return officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/fixtures/" + name;
}

inline std::string Script(const std::string& name) {
  return officina::test::SourceDir() + "/cellarium-engine/xlsx/tests/" + name;
}

// One file instance for the test; books are copies of fixtures in a folder of the test's own.
class SavedBook : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::u16string fonts = officina::test::Wide("/usr/share/fonts/truetype/liberation");
    ASSERT_EQ(0u, cel_get_file_instance(officina::test::U16(fonts), officina::test::U16(officina::test::Wide(work)),
                                        &file));
  }
  void TearDown() override {
    cel_close_file(file);
    cel_release_file_instance(&file);
  }
  // Copies a fixture to a new name in the documents folder and opens it.
  void OpenCopy(const std::string& fixture, const std::string& name, std::string* path) {
    *path = docs + "/" + name;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(officina::test::ReadFileBytes(fixture, &bytes));
    ASSERT_TRUE(officina::test::WriteFileBytes(*path, bytes));
    ASSERT_EQ(0u, cel_open_file(file, officina::test::U16(officina::test::Wide(*path)), nullptr, signature));
  }
  std::string work = officina::test::MakeTempDir();
  std::string docs = officina::test::MakeTempDir();
  cel_file* file = nullptr;
  uint32_t signature[2] = {0, 0};
};

}  // namespace xlx_test
