#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace officina::test {
namespace {

std::string Parent(const std::string& path) { return path.substr(0, path.rfind('/')); }

// Each case counts the oracle's runs in a file of its own; the scratch folder's name in the arguments
// keeps answers of earlier test runs out of the way.
class OracleCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir();
    ASSERT_FALSE(dir_.empty());
    count_ = dir_ + "/count";
    ::setenv("COUNT_FILE", count_.c_str(), 1);
    // The committed store would answer questions these cases count the oracle's runs of.
    ::setenv("OFFICINA_ORACLE_STORE", "off", 1);
    ::unsetenv("OFFICINA_ORACLE_CHECK");
  }

  int Runs() const {
    std::ifstream in(count_);
    int lines = 0;
    for (std::string line; std::getline(in, line);) lines += line == "run" ? 1 : 0;
    return lines;
  }

  // The inputs of each run of the oracle's "each" form, "|" between runs.
  std::string EachRuns() const {
    std::ifstream in(count_);
    std::string runs;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("inputs ", 0) == 0) runs += (runs.empty() ? "" : "|") + line.substr(7);
    return runs;
  }

  std::string Text(const std::string& path) const {
    std::vector<uint8_t> bytes;
    return ReadFileBytes(path, &bytes) ? std::string(bytes.begin(), bytes.end()) : "(absent)";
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

TEST_F(OracleCacheTest, EachInputIsDoneOnceAcrossCalls) {
  ASSERT_EQ(0, ::mkdir((dir_ + "/other").c_str(), 0700));
  Write("a.txt", "alpha");
  Write("b.txt", "beta");
  Write("c.txt", "none");
  Write("d.txt", "delta");
  Write("e.txt", "echo");
  Write("other/a.txt", "second a");
  Write("other/e.txt", "second e");
  const std::vector<std::string> args{"each", kOracleOutputFolder};
  const std::string a = dir_ + "/a.txt", b = dir_ + "/b.txt", c = dir_ + "/c.txt", d = dir_ + "/d.txt";
  const std::string first = RunPythonCachedEach(Script(), args, {a, b, c}, "out");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ((std::vector<std::string>{"a.out", "b.out"}), FilesIn(first));
  EXPECT_EQ("alpha", Text(first + "/a.out"));
  EXPECT_EQ(first, RunPythonCachedEach(Script(), args, {a, b, c}, "out"));
  // Only the inputs no call did yet run, the same input once; an input named as another of the same
  // run runs apart; the folder holds the later one's output of a name.
  const std::string second = RunPythonCachedEach(
      Script(), args, {c, d, b, d, dir_ + "/e.txt", dir_ + "/other/e.txt", a, dir_ + "/other/a.txt"}, "out");
  ASSERT_FALSE(second.empty());
  EXPECT_EQ("a.txt b.txt c.txt|d.txt e.txt a.txt|e.txt", EachRuns());
  EXPECT_EQ((std::vector<std::string>{"a.out", "b.out", "d.out", "e.out"}), FilesIn(second));
  EXPECT_EQ("second a", Text(second + "/a.out"));
  EXPECT_EQ("second e", Text(second + "/e.out"));
  EXPECT_EQ("delta", Text(second + "/d.out"));
  // Changed content is done again.
  Write("b.txt", "bravo");
  const std::string third = RunPythonCachedEach(Script(), args, {b}, "out");
  EXPECT_EQ("bravo", Text(third + "/b.out"));
  EXPECT_EQ("a.txt b.txt c.txt|d.txt e.txt a.txt|e.txt|b.txt", EachRuns());
  EXPECT_EQ("", RunPythonCachedEach(Script(), {"each", kOracleOutputFolder, "fail"}, {d}, "out"));
}

// The committed store, in a scratch folder of its own: answers written by a refresh serve copies of the
// same files elsewhere (another tree, another scratch folder) without the oracle.
class OracleStoreTest : public OracleCacheTest {
 protected:
  void SetUp() override {
    OracleCacheTest::SetUp();
    store_ = dir_ + "/store";
    ::setenv("OFFICINA_ORACLE_STORE_DIR", store_.c_str(), 1);
    ::setenv("OFFICINA_ORACLE_STORE", "refresh", 1);
    ::setenv("OFFICINA_ORACLE_CHECK_LOG", (dir_ + "/check.log").c_str(), 1);
  }
  void TearDown() override {
    for (const char* name : {"OFFICINA_ORACLE_STORE_DIR", "OFFICINA_ORACLE_STORE", "OFFICINA_ORACLE_CHECK_LOG",
                             "OFFICINA_ORACLE_CHECK"})
      ::unsetenv(name);
  }

  // A fresh scratch folder holding name with text.
  std::string Copy(const std::string& name, const std::string& text) {
    const std::string folder = MakeTempDir();
    std::ofstream(folder + "/" + name, std::ios::trunc) << text;
    return folder + "/" + name;
  }

  std::string store_;
};

TEST_F(OracleStoreTest, KeptAnswersServeCopiesElsewhere) {
  const std::string first = Copy("a.txt", "four");
  std::string out;
  ASSERT_EQ(0, RunPythonCached(Script(), {first}, &out));
  EXPECT_EQ(first + " 4\n", out);
  ASSERT_EQ(1u, FilesIn(store_).size());
  EXPECT_NE(std::string::npos, Text(store_ + "/" + FilesIn(store_)[0]).find("<<arg 0>> 4\n"));
  ::setenv("OFFICINA_ORACLE_STORE", "use", 1);
  const std::string second = Copy("a.txt", "four");
  ASSERT_EQ(0, RunPythonCached(Script(), {second}, &out));
  EXPECT_EQ(second + " 4\n", out);
  EXPECT_EQ(1, Runs());
  // Other bytes, another name or another script's bytes are other questions.
  ASSERT_EQ(0, RunPythonCached(Script(), {Copy("a.txt", "seven")}, &out));
  ASSERT_EQ(0, RunPythonCached(Script(), {Copy("b.txt", "four")}, &out));
  EXPECT_EQ(3, Runs());
  ::setenv("OFFICINA_ORACLE_STORE", "off", 1);
  ASSERT_EQ(0, RunPythonCached(Script(), {Copy("a.txt", "four")}, &out));
  EXPECT_EQ(4, Runs());
  EXPECT_EQ(1u, FilesIn(store_).size());
}

TEST_F(OracleStoreTest, AnAnswerDrawnIsComputedAgainAndCompared) {
  std::string out;
  ASSERT_EQ(0, RunPythonCached(Script(), {Copy("a.txt", "four")}, &out));
  ASSERT_EQ(0, RunPythonCached(Script(), {Copy("b.txt", "seven")}, &out));
  const std::vector<std::string> keys = FilesIn(store_);
  ASSERT_EQ(2u, keys.size());
  // One kept answer edited by hand: both drawn, both computed again, the edited one differs.
  std::string edited = Text(store_ + "/" + keys[0]);
  const size_t digit = edited.find_last_of("45");
  ASSERT_NE(std::string::npos, digit);
  edited[digit] = '9';
  std::ofstream(store_ + "/" + keys[0], std::ios::trunc) << edited;
  std::ofstream(dir_ + "/drawn") << keys[0] << "\n" << keys[1] << "\n";
  ::setenv("OFFICINA_ORACLE_CHECK", (dir_ + "/drawn").c_str(), 1);
  ::setenv("OFFICINA_ORACLE_STORE", "use", 1);
  const std::string a = Copy("a.txt", "four"), b = Copy("b.txt", "seven");
  ASSERT_EQ(0, RunPythonCached(Script(), {a}, &out));
  EXPECT_EQ(a + " 4\n", out);
  ASSERT_EQ(0, RunPythonCached(Script(), {b}, &out));
  EXPECT_EQ(b + " 5\n", out);
  EXPECT_EQ(4, Runs());
  const std::string log = Text(dir_ + "/check.log");
  EXPECT_NE(std::string::npos, log.find("differs " + keys[0] + " <<source>>/testsupport/tests/counting_oracle.py\n"))
      << log;
  EXPECT_NE(std::string::npos, log.find("same " + keys[1] + " ")) << log;
}

// A file named only inside a longer argument keys the answer by its bytes once it is named apart too.
TEST_F(OracleStoreTest, FilesNamedInsideArgumentsKeyTheAnswerByTheirBytes) {
  const std::string first = Copy("a.txt", "four");
  std::string out;
  ASSERT_EQ(0, RunPythonCachedOnFiles({first}, Script(), {"x|" + first}, &out));
  EXPECT_EQ("x|" + first + " -\n", out);
  ::setenv("OFFICINA_ORACLE_STORE", "use", 1);
  const std::string second = Copy("a.txt", "four");
  ASSERT_EQ(0, RunPythonCachedOnFiles({second}, Script(), {"x|" + second}, &out));
  EXPECT_EQ("x|" + second + " -\n", out);
  EXPECT_EQ(1, Runs());
  const std::string other = Copy("a.txt", "seven");
  ASSERT_EQ(0, RunPythonCachedOnFiles({other}, Script(), {"x|" + other}, &out));
  EXPECT_EQ(2, Runs());
}

TEST_F(OracleStoreTest, FolderAndEachAnswersAreKept) {
  const std::string one = Copy("a.txt", "alpha");
  const std::string none = Parent(one) + "/c.txt";
  std::ofstream(none) << "none";
  const std::string folder = RunPythonCachedFolder(Script(), {"write", kOracleOutputFolder, one});
  ASSERT_FALSE(folder.empty());
  const std::string each = RunPythonCachedEach(Script(), {"each", kOracleOutputFolder}, {one, none}, "out");
  ASSERT_FALSE(each.empty());
  EXPECT_EQ(2, Runs());
  EXPECT_EQ(3u, FilesIn(store_).size());  // the folder, and each input's answer (one made none)
  ::setenv("OFFICINA_ORACLE_STORE", "use", 1);
  const std::string other = Copy("a.txt", "alpha");
  const std::string other_none = Parent(other) + "/c.txt";
  std::ofstream(other_none) << "none";
  const std::string again = RunPythonCachedFolder(Script(), {"write", kOracleOutputFolder, other});
  EXPECT_EQ(other + "\n", Text(again + "/answer.txt"));
  const std::string each_again = RunPythonCachedEach(Script(), {"each", kOracleOutputFolder}, {other, other_none}, "out");
  EXPECT_EQ((std::vector<std::string>{"a.out"}), FilesIn(each_again));
  EXPECT_EQ("alpha", Text(each_again + "/a.out"));
  EXPECT_EQ(2, Runs());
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

// The script reads the office's copies in place of the inputs, whole arguments or parts of them; the
// copies' folder is printed as "<copies>".
TEST_F(OracleCacheTest, OracleRunsOnTheOfficesCopies) {
  if (!LibreOfficeAvailable()) GTEST_SKIP() << kLibreOfficeAbsent;
  Write("one.csv", "1,2\n3,4\n");
  Write("two.csv", "text,5.5\n");
  const std::string one = dir_ + "/one.csv", two = dir_ + "/two.csv";
  std::string out;
  ASSERT_EQ(0, RunOracleOnOfficeCopies({one, two}, "MS Excel 97", "xls", Script(), {two, one + "|x", dir_}, &out));
  std::istringstream lines(out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(0u, line.rfind("<copies>/1/two.xls ", 0)) << out;
  EXPECT_NE(line.substr(line.rfind(' ') + 1), "-") << out;  // the copy was made
  std::getline(lines, line);
  EXPECT_EQ("<copies>/0/one.xls|x -", line);
  std::getline(lines, line);
  EXPECT_EQ(dir_ + " -", line);
  EXPECT_EQ(1, Runs());
}

}  // namespace
}  // namespace officina::test
