// Fast-saved documents opened by the binary model: the pieces' property modifiers are folded into
// the character and paragraph pages. The fixtures come from fixtures/make_fast_save_docs.py (simple
// and complex prms, two pieces sharing bytes, a prm naming an entry past the CLX, a document stamped
// by this program and one not marked complex); with the corpus's Bug33519.doc and ob_is.doc every
// word reads as LibreOffice reads it (lo_format_words.py). The merge is not undoable, the table
// stream loses the modifier entries, and documents the merge leaves alone keep their copies.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/doc/tests/OpenedDocument.h"
#include "lettrino-engine/doc/tests/OracleLines.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/DSelection.h"
#include "lettrino-engine/store/IFib.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "platform/core/VString.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {
namespace {

std::string FastFixture(const char* name) {
  return officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/" + name;
}

struct FastDocument : OpenedDocument {
  explicit FastDocument(const std::string& path) : OpenedDocument(path) {
    opened = Open();
    unsigned end = 0;
    if (opened == NO_ERROR) opened = model.GetDomainRange(kDomainMain, nullptr, &end);
    VString all;
    if (opened == NO_ERROR) opened = model.GetText(kDomainMain, 0, end, &all);
    if (opened == NO_ERROR && all.GetNumChars() > 0)
      text.assign(reinterpret_cast<const char16_t*>(all.GetWideStringPointer()), all.GetNumChars());
  }
  BrmResult Select(unsigned start, unsigned end) {
    const DSelection range{start, end};
    return model.SetSelection(kDomainMain, 1, &range, static_cast<SelectionSourceType>(1), kNoLimit, kNoLimit);
  }
  // The word's formats as one line in the oracle's fields: bold, italic, underline (0 or 1), size,
  // strike, small caps, paragraph adjust.
  std::string Formats(unsigned start, unsigned end) {
    DCharFormat chars;
    DParaFormat paras;
    if (Select(start, end) != NO_ERROR || model.GetCharacterFormat(kDomainMain, &chars) != NO_ERROR ||
        model.GetParagraphFormat(kDomainMain, &paras) != NO_ERROR)
      return "unread";
    const int adjust[] = {0, 3, 1, 2};
    const int jc = paras.alignment >= 0 && paras.alignment < 4 ? adjust[paras.alignment] : -1;
    std::ostringstream line;
    line << int{chars.bold} << ' ' << int{chars.italic} << ' ' << (chars.underline != 0) << ' ' << chars.size
         << ' ' << int{chars.strike} << ' ' << int{chars.smallCaps} << ' ' << jc;
    return line.str();
  }
  BrmResult opened = NO_ERROR;
  std::u16string text;
};

// The oracle's line in the same shape.
std::string OracleFormats(const std::vector<std::string>& f) {
  return f[2] + ' ' + f[3] + ' ' + (f[4] == "0" ? "0" : "1") + ' ' + f[5] + ' ' + f[7] + ' ' + f[8] + ' ' + f[9];
}

// Every word LibreOffice reads is looked for after the previous one in the model's main text (words
// it does not hold, such as field results, are passed over); its formats must agree. A long document
// is compared over its first kWordsPerDocument words.
constexpr size_t kWordsPerDocument = 600;

void CompareWords(const std::vector<std::string>& files, size_t* compared) {
  std::string out;
  const std::string script = officina::test::SourceDir() + "/lettrino-engine/doc/tests/lo_format_words.py";
  ASSERT_EQ(0, officina::test::RunPythonCached(script, files, &out));
  std::unique_ptr<FastDocument> doc;
  std::istringstream lines(out);
  std::string line, file;
  size_t cursor = 0, words = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("F ", 0) == 0) {
      file = line.substr(2);
      doc = std::make_unique<FastDocument>(file);
      EXPECT_EQ(doc->opened, NO_ERROR) << file;
      cursor = 0;
      words = 0;
      continue;
    }
    ASSERT_NE(line.rfind("R ", 0), 0u) << file << ": " << line;
    const std::vector<std::string> f = TabFields(line);
    if (f.size() != 12 || f[0] != "W" || doc == nullptr || doc->opened != NO_ERROR || words == kWordsPerDocument)
      continue;
    const std::u16string word = officina::test::Wide(f[1]);
    const size_t at = doc->text.find(word, cursor);
    if (at == std::u16string::npos) continue;
    cursor = at + word.size();
    const auto start = static_cast<unsigned>(at);
    EXPECT_EQ(doc->Formats(start, start + static_cast<unsigned>(word.size())), OracleFormats(f))
        << file << " word " << f[1] << " at " << at;
    ++*compared;
    ++words;
  }
}

// A piece whose bytes begin before an earlier piece's and end inside them shares bytes with it all
// the same: its bold stays its own.
TEST(WordModelFastSave, APieceOverlappingTheBytesOfAnEarlierOneKeepsItsFormatToItself) {
  FastDocument overlap(FastFixture("fast_overlap.doc"));
  ASSERT_EQ(overlap.opened, NO_ERROR);
  EXPECT_EQ(officina::test::Utf8(overlap.text.substr(20, 20)), "Alpha bravo charlie\r");
  EXPECT_EQ(overlap.Formats(0, 5), "0 0 0 24 0 0 0");
  EXPECT_EQ(overlap.Formats(20, 25), "1 0 0 24 0 0 0");
}

TEST(WordModelFastSave, WordsReadAsLibreOfficeReadsThem) {
  std::vector<std::string> files = {FastFixture("fast_simple.doc"), FastFixture("fast_complex.doc"),
                                    FastFixture("fast_shared.doc")};
  const std::string corpus = officina::test::CorpusDir() + "/document/";
  const bool haveCorpus = ::access((corpus + "Bug33519.doc").c_str(), R_OK) == 0;
  if (haveCorpus) {
    files.push_back(corpus + "Bug33519.doc");
    files.push_back(corpus + "ob_is.doc");
  }
  {
    // Without the merge the shared piece's bold would reach the first paragraph too.
    FastDocument shared(files[2]);
    ASSERT_EQ(shared.opened, NO_ERROR);
    EXPECT_EQ(officina::test::Utf8(shared.text.substr(0, 40)), "Alpha bravo charlie\rAlpha bravo charlie\r");
    EXPECT_EQ(shared.Formats(0, 5), "0 0 0 24 0 0 0");
    EXPECT_EQ(shared.Formats(20, 25), "1 0 0 24 0 0 0");
  }
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  size_t compared = 0;
  CompareWords(files, &compared);
  std::printf("fast-saved documents: %zu words read as LibreOffice reads them%s\n", compared,
              haveCorpus ? "" : " (the shared corpus is absent)");
  EXPECT_GE(compared, 36u);
}

// The merge is not recorded; the table stream loses the modifier entries and the CLX starts with
// the piece table.
TEST(WordModelFastSave, MergeIsNotUndoableAndDropsTheModifierEntries) {
  const std::string path = FastFixture("fast_complex.doc");
  FastDocument doc(path);
  ASSERT_EQ(doc.opened, NO_ERROR);
  EXPECT_EQ(doc.model.GetChangeLog()->GetChangeCount(), 0u);
  EXPECT_EQ(doc.model.GetChangeLog()->GetCurrentChangeNumber(), 0u);
  const std::string before = doc.Formats(0, 5);
  EXPECT_EQ(before, "0 1 0 28 0 0 1");
  EXPECT_EQ(doc.model.Undo(), NO_ERROR);
  EXPECT_EQ(doc.Formats(0, 5), before);
  IFib* fib = nullptr;
  ASSERT_EQ(doc.model.GetFibPointer(&fib), NO_ERROR);
  const uint32_t clx = fib->GetDataPos(33);
  std::string table;
  for (const std::string& name : officina::test::FilesIn(doc.folder))
    if (name.size() > 9 && name.compare(name.size() - 9, 9, "Table.brm") == 0) table = doc.folder + "/" + name;
  ASSERT_FALSE(table.empty());
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(officina::test::ReadFileBytes(table, &bytes));
  ASSERT_LT(clx, bytes.size());
  EXPECT_EQ(bytes[clx], 2);
  // Two entries of 3 + 11 and 3 + 9 bytes; the piece table of three pieces follows.
  EXPECT_EQ(fib->GetDataLength(33), 5u + 4u * 4u + 8u * 3u);
}

// Suspended and resumed, the merged copies read as merged: the merge does not run twice over them.
TEST(WordModelFastSave, AResumedDocumentReadsAsMerged) {
  for (const char* name : {"fast_complex.doc", "fast_shared.doc"}) {
    SCOPED_TRACE(name);
    FastDocument first(FastFixture(name));
    ASSERT_EQ(first.opened, NO_ERROR);
    const std::string alpha = first.Formats(0, 5), second = first.Formats(20, 25);
    ltn_file_signature signature{};
    first.model.GetFileSignature(&signature);
    ASSERT_EQ(first.model.SuspendFile(nullptr), NO_ERROR);
    DWordModel resumed;
    bool fresh = true, recovered = true;
    ASSERT_EQ(resumed.UnsuspendFile(&first.file, &first.extender, signature, nullptr, LTN_RECOVERY_UNSUSPEND, nullptr,
                                    &fresh, &recovered),
              NO_ERROR);
    EXPECT_FALSE(fresh);
    VString text;
    ASSERT_EQ(resumed.GetText(kDomainMain, 0, 40, &text), NO_ERROR);
    EXPECT_EQ(officina::test::Utf8(std::u16string(reinterpret_cast<const char16_t*>(text.GetWideStringPointer()),
                                                  text.GetNumChars())),
              officina::test::Utf8(first.text.substr(0, 40)));
    for (const auto& [cp, expected] : {std::make_pair(0u, alpha), std::make_pair(20u, second)}) {
      const DSelection range{cp, cp + 5};
      DCharFormat chars;
      DParaFormat paras;
      ASSERT_EQ(resumed.SetSelection(kDomainMain, 1, &range, static_cast<SelectionSourceType>(1), kNoLimit, kNoLimit),
                NO_ERROR);
      ASSERT_EQ(resumed.GetCharacterFormat(kDomainMain, &chars), NO_ERROR);
      ASSERT_EQ(resumed.GetParagraphFormat(kDomainMain, &paras), NO_ERROR);
      EXPECT_EQ(int{chars.bold}, expected[0] - '0') << cp;
      EXPECT_EQ(int{chars.italic}, expected[2] - '0') << cp;
    }
    EXPECT_EQ(resumed.CloseFile(), NO_ERROR);
  }
}

TEST(WordModelFastSave, APrmPastTheClxRefusesTheDocument) {
  FastDocument doc(FastFixture("fast_past.doc"));
  EXPECT_EQ(doc.opened, wdmErrCantFindGrpprlInClx);
  EXPECT_TRUE(officina::test::FilesIn(doc.folder).empty());
}

// A document this program stamped or one not marked complex is not merged: the working copies
// begin with the stored streams byte for byte (the paragraph cache built at open comes after them).
TEST(WordModelFastSave, DocumentsLeftAloneKeepTheirStreams) {
  if (!officina::test::PythonHasModules({"olefile", "msoffcrypto"})) GTEST_SKIP() << "python3-olefile is absent";
  const std::vector<std::string> files = {FastFixture("fast_stamped.doc"), FastFixture("fast_plain.doc"),
                                          FastFixture("fast_simple.doc")};
  std::vector<std::string> args = {officina::test::kOracleOutputFolder};
  for (const std::string& f : files) {
    args.push_back(f);
    args.push_back("");
  }
  const std::string oracle = officina::test::RunPythonCachedFolder(
      officina::test::SourceDir() + "/lettrino-engine/doc/tests/doc_streams_oracle.py", args);
  ASSERT_FALSE(oracle.empty());
  for (size_t n = 0; n < files.size(); ++n) {
    SCOPED_TRACE(files[n]);
    FastDocument doc(files[n]);
    ASSERT_EQ(doc.opened, NO_ERROR);
    // Only the fast-saved twin reads its first piece bold.
    EXPECT_EQ(doc.Formats(0, 5), n < 2 ? "0 0 0 24 0 0 0" : "1 0 0 24 0 0 0");
    if (n == 2) continue;
    for (const char* kind : {"main", "table"}) {
      std::vector<uint8_t> stored, copy;
      ASSERT_TRUE(officina::test::ReadFileBytes(oracle + "/" + std::to_string(n) + "." + kind, &stored));
      const std::string suffix = std::string(kind) == "main" ? "WdDoc.brm" : "Table.brm";
      for (const std::string& name : officina::test::FilesIn(doc.folder))
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
          ASSERT_TRUE(officina::test::ReadFileBytes(doc.folder + "/" + name, &copy));
      ASSERT_GE(copy.size(), stored.size()) << kind;
      EXPECT_TRUE(std::equal(stored.begin(), stored.end(), copy.begin())) << kind;
    }
  }
}

}  // namespace
}  // namespace lettrino::test
