#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace officina::test {
namespace {

// Each case counts the oracle's runs in a file of its own; the scratch folder's name in the arguments
// keeps answers of earlier test runs out of the way.
class OracleCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir();
    ASSERT_FALSE(dir_.empty());
    count_ = dir_ + "/count";
    ::setenv("COUNT_FILE", count_.c_str(), 1);
  }

  int Runs() const {
    std::ifstream in(count_);
    int lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
  }

  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name, std::ios::trunc) << text;
  }

  static std::string Script() { return SourceDir() + "/testsupport/tests/counting_oracle.py"; }

  std::string dir_, count_;
};

TEST_F(OracleCacheTest, TheSameInputsRunTheOracleOnce) {
  Write("a.txt", "four");
  const std::vector<std::string> args{dir_, dir_ + "/a.txt"};
  std::string first, second;
  ASSERT_EQ(0, RunPythonCached(Script(), args, &first));
  ASSERT_EQ(0, RunPythonCached(Script(), args, &second));
  EXPECT_EQ(1, Runs());
  EXPECT_EQ(dir_ + " -\n" + dir_ + "/a.txt 4\n", first);
  EXPECT_EQ(first, second);
}

TEST_F(OracleCacheTest, ChangedFileContentAsksAgain) {
  Write("a.txt", "four");
  const std::vector<std::string> args{dir_, dir_ + "/a.txt"};
  std::string out;
  ASSERT_EQ(0, RunPythonCached(Script(), args, &out));
  Write("a.txt", "seven");
  ASSERT_EQ(0, RunPythonCached(Script(), args, &out));
  EXPECT_EQ(2, Runs());
  EXPECT_EQ(dir_ + " -\n" + dir_ + "/a.txt 5\n", out);
  // The first content's answer is still kept.
  Write("a.txt", "four");
  ASSERT_EQ(0, RunPythonCached(Script(), args, &out));
  EXPECT_EQ(2, Runs());
  EXPECT_EQ(dir_ + " -\n" + dir_ + "/a.txt 4\n", out);
}

TEST_F(OracleCacheTest, FailuresAreNotKept) {
  std::string out;
  EXPECT_EQ(3, RunPythonCached(Script(), {dir_, "fail"}, &out));
  EXPECT_EQ(3, RunPythonCached(Script(), {dir_, "fail"}, &out));
  EXPECT_EQ(2, Runs());
}

TEST_F(OracleCacheTest, FoldersAreFilledOnceAndShared) {
  const std::vector<std::string> args{"write", kOracleOutputFolder, dir_};
  const std::string folder = RunPythonCachedFolder(Script(), args);
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder, RunPythonCachedFolder(Script(), args));
  EXPECT_EQ(1, Runs());
  std::vector<uint8_t> answer;
  ASSERT_TRUE(ReadFileBytes(folder + "/answer.txt", &answer));
  EXPECT_EQ(dir_ + "\n", std::string(answer.begin(), answer.end()));
  EXPECT_EQ("", RunPythonCachedFolder(Script(), {"write", kOracleOutputFolder, dir_, "fail"}));
}

TEST(LibreOfficeOracle, StoresEveryInputInOneOffice) {
  if (!LibreOfficeAvailable()) GTEST_SKIP() << kLibreOfficeAbsent;
  const std::string dir = MakeTempDir();
  std::ofstream(dir + "/one.csv") << "1,2\n3,4\n";
  std::ofstream(dir + "/two.csv") << "text,5.5\n";
  const std::string out = LibreOfficeStore({dir + "/one.csv", dir + "/two.csv"}, "MS Excel 97", "xls");
  ASSERT_FALSE(out.empty());
  for (const char* name : {"/one.xls", "/two.xls"}) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadFileBytes(out + name, &bytes)) << name;
    // A compound file's signature.
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(0xD0, bytes[0]);
    EXPECT_EQ(0xCF, bytes[1]);
  }
}

}  // namespace
}  // namespace officina::test
