// Every Word 97-2003 document of the shared corpus opened into the store: the file information block
// read equals what python3-olefile and struct read, and the block written back after a flush differs
// only where the store means it to; antiword and LibreOffice read the written copy as the original.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "lettrino-engine/store/DDop.h"
#include "lettrino-engine/tests/support/CorpusDocs.h"
#include "lettrino-engine/store/tests/support/StoreDocument.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {
namespace {

const char kNoCorpus[] = "the shared corpus (../shared/corpus) is absent";

BrmResult ExpectedRefusal(const std::string& answer) {
  if (answer.rfind("refused old", 0) == 0) return wdmErrFileIsTooOld;
  if (answer.rfind("refused workbook", 0) == 0) return wdmErrFileIsWorkbook;
  if (answer.rfind("refused encrypted", 0) == 0) return wdmErrPasswordProtected;
  if (answer.rfind("refused damaged", 0) == 0) return wdmErrUnknown;
  return wdmErrFileNotRecognized;
}

// The word at a DOP offset as DDop keeps it; an absent word keeps the default.
int16_t DopValue(long long word, int shift, int16_t absent) {
  return word < 0 ? absent : static_cast<int16_t>(static_cast<int16_t>(word) >> shift);
}

const char kAntiword[] = "/usr/bin/antiword";

std::string Antiword(const std::string& path) {
  std::string out;
  return officina::test::RunCommand({kAntiword, path}, &out) == 0 ? out : "antiword failed";
}

// The fuzzers' reduced files are damaged beyond what the readers agree on: a structure the flush
// drops changes how antiword lays out one of them, and LibreOffice fails on several.
bool ReaderComparable(const std::string& path) { return path.find("clusterfuzz") == std::string::npos; }

// The fields of a block as the store writes it on flush.
std::vector<long long> AfterFlush(std::vector<long long> fields) {
  constexpr size_t kFlags = 5, kShorts = 14, kPairs = 14 + 16 + 22 + 1;
  fields[kFlags] |= 0x0004;
  fields[kShorts + 2] = 0x4E4C;
  fields[kShorts + 4] = 0x4E4C;
  for (size_t pair : {8, 14, 30, 63, 64, 88}) fields[kPairs + 2 * pair + 1] = 0;
  for (size_t e = 0; kPairs + 2 * (93 + e) < fields.size(); ++e)
    if (e != 26) fields[kPairs + 2 * (93 + e) + 1] = 0;
  return fields;
}

// Each document is opened once: its block and DOP are checked against the oracle, then it is
// flushed and written back, and the copy is read by the oracle, antiword and LibreOffice.
TEST(FibCorpus, EveryDocumentLoadsAsTheOracleReadsItAndAFlushedCopyReadsAsTheOriginal) {
  const std::vector<CorpusDoc> docs = LoadCorpusDocs();
  if (docs.empty()) GTEST_SKIP() << kNoCorpus;
  int loaded = 0;
  int compoundRefused = 0;
  std::ostringstream refused;
  const std::string folder = officina::test::MakeTempDir();
  std::vector<std::string> originals;
  std::vector<std::string> copies;
  std::map<std::string, std::string> originalAnswer;
  for (const CorpusDoc& doc : docs) {
    SCOPED_TRACE(doc.path);
    ASSERT_FALSE(doc.answer.empty()) << "the oracle gave no answer";
    StoreDocument store;
    const BrmResult result = store.Open(doc.loaded, officina::test::MakeTempDir());
    if (doc.answer.rfind("fib", 0) != 0) {
      EXPECT_EQ(result, ExpectedRefusal(doc.answer));
      refused << " " << doc.path.substr(doc.path.rfind('/') + 1) << " (" << doc.answer.substr(8) << ")";
      continue;
    }
    if (result == wdmErrFileNotRecognized) {
      // The platform's compound-file reader refuses a directory whose tree loops back on itself.
      refused << " " << doc.path.substr(doc.path.rfind('/') + 1) << " (compound file refused)";
      ++compoundRefused;
      continue;
    }
    ASSERT_EQ(result, NO_ERROR);
    ++loaded;
    std::vector<long long> fields;
    std::vector<long long> dopWords;
    ParseAnswer(doc.answer, &fields, &dopWords);
    EXPECT_EQ(FibFields(*store.Fib()->GetFib()), fields);
    {
      DDop dop;
      ASSERT_EQ(dop.Load(store.Params()), NO_ERROR);
      ASSERT_EQ(dopWords.size(), 6u);
      EXPECT_EQ(dop.GetFootnoteStart(), DopValue(dopWords[0], 2, -1));
      EXPECT_EQ(dop.GetRevisionMarking(), dopWords[1] >= 0 && (dopWords[1] & 0x8000) != 0);
      EXPECT_EQ(dop.GetDisplayFlag(), dopWords[2] >= 0 && (dopWords[2] & 0x0004) != 0 ? 1 : 0);
      EXPECT_EQ(dop.GetEndnoteStart(), DopValue(dopWords[3], 2, -1));
      EXPECT_EQ(dop.GetFootnoteNumberFormat(), DopValue(dopWords[4], 0, -1));
      EXPECT_EQ(dop.GetEndnoteNumberFormat(), DopValue(dopWords[5], 0, -1));
    }
    ASSERT_EQ(store.Flush(), NO_ERROR);
    // The copy keeps the document's name: a field may show it.
    const std::string copyFolder = folder + "/c" + std::to_string(copies.size());
    ASSERT_EQ(::mkdir(copyFolder.c_str(), 0700), 0);
    const std::string copy = copyFolder + doc.loaded.substr(doc.loaded.rfind('/'));
    ASSERT_EQ(store.WriteCopy(copy), NO_ERROR);
    originals.push_back(doc.loaded);
    copies.push_back(copy);
    originalAnswer[copy] = doc.answer;
  }
  std::cout << "FIB corpus: " << docs.size() << " documents, " << loaded << " loaded, "
            << docs.size() - loaded << " refused:" << refused.str() << "\n";
  EXPECT_EQ(loaded, 88);
  EXPECT_EQ(compoundRefused, 1);
  const std::map<std::string, std::string> answers = AskOracle(copies);
  const bool antiword = ::access(kAntiword, X_OK) == 0;
  for (size_t i = 0; i < copies.size(); ++i) {
    SCOPED_TRACE(originals[i]);
    std::vector<long long> before, after, unused;
    ParseAnswer(originalAnswer[copies[i]], &before, &unused);
    const auto found = answers.find(copies[i]);
    ASSERT_NE(found, answers.end());
    ASSERT_EQ(found->second.rfind("fib", 0), 0u) << found->second;
    ParseAnswer(found->second, &after, &unused);
    EXPECT_EQ(after, AfterFlush(before));
    if (antiword && ReaderComparable(originals[i])) EXPECT_EQ(Antiword(copies[i]), Antiword(originals[i]));
  }
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  // The originals' texts are kept in the oracle cache; the copies are read in every run.
  const std::string script = officina::test::SourceDir() + "/lettrino-engine/store/tests/lo_text.py";
  std::vector<std::string> originalArgs = {officina::test::kOracleOutputFolder};
  std::vector<std::string> copyArgs = {folder};
  std::vector<size_t> compared;
  for (size_t i = 0; i < originals.size(); ++i) {
    if (!ReaderComparable(originals[i])) continue;
    originalArgs.push_back(originals[i]);
    copyArgs.push_back(copies[i]);
    compared.push_back(i);
  }
  const std::string originalTexts = officina::test::RunPythonCachedFolder(script, originalArgs);
  ASSERT_FALSE(originalTexts.empty());
  std::string ignored;
  ASSERT_EQ(officina::test::RunPython(script, copyArgs, &ignored), 0);
  // The office now and then fails on one document of a long run (it is started again and goes on):
  // a document read on one side only is read once more, alone on both sides, before it counts.
  std::vector<size_t> oneSided;
  for (size_t n = 0; n < compared.size(); ++n) {
    const std::string name = "/" + std::to_string(n) + ".txt";
    if (::access((originalTexts + name).c_str(), R_OK) != ::access((folder + name).c_str(), R_OK)) oneSided.push_back(n);
  }
  std::map<size_t, std::pair<std::string, std::string>> reread;
  for (size_t n : oneSided) {
    const std::string again = officina::test::MakeTempDir();
    ASSERT_EQ(officina::test::RunPython(script, {again, originals[compared[n]], copies[compared[n]]}, &ignored), 0);
    reread[n] = {again + "/0.txt", again + "/1.txt"};
  }
  size_t read = 0;
  for (size_t n = 0; n < compared.size(); ++n) {
    SCOPED_TRACE(originals[compared[n]]);
    const std::string name = "/" + std::to_string(n) + ".txt";
    const auto again = reread.find(n);
    const std::string originalText = again != reread.end() ? again->second.first : originalTexts + name;
    const std::string copyText = again != reread.end() ? again->second.second : folder + name;
    std::vector<uint8_t> original, copy;
    const bool readOriginal = officina::test::ReadFileBytes(originalText, &original);
    const bool readCopy = officina::test::ReadFileBytes(copyText, &copy);
    EXPECT_EQ(readCopy, readOriginal);
    EXPECT_EQ(copy, original);
    read += readOriginal ? 1 : 0;
  }
  EXPECT_GT(read, compared.size() * 9 / 10);
}

}  // namespace
}  // namespace lettrino::test
