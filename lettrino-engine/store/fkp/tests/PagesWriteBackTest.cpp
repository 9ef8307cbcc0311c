// A LibreOffice-made document changed through its pages and style sheet and written back: one word
// made bold and red, one paragraph centred, Heading 1 added to the style sheet and given to a
// paragraph, text typed at the end of the main text. LibreOffice reads exactly those changes (the
// typed text in the format of the text before it) and every other paragraph and portion as in the
// original; antiword reads the text with the addition only.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/store/DPieceTable.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/DTextObject.h"
#include "lettrino-engine/store/fkp/DChpx.h"
#include "lettrino-engine/store/fkp/DPapx.h"
#include "lettrino-engine/store/fkp/tests/PageTestSupport.h"
#include "lettrino-engine/store/style/DStsh.h"
#include "lettrino-engine/store/tests/support/StoreDocument.h"
#include "platform/core/VFile.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

using Bytes = std::vector<uint8_t>;
using officina::test::SourceDir;

std::string OracleDir() { return SourceDir() + "/lettrino-engine/store/fkp/tests/oracle/"; }

// The file position and byte length of a marker's text in "WordDocument" (8-bit or 16-bit text).
bool FindMarker(DStream* stream, const std::string& marker, uint32_t* fc, uint32_t* length) {
  // The whole stream is read into memory, since the marker may lie anywhere in it.
  unsigned size = 0;
  stream->GetSize(&size);
  Bytes bytes(size);
  unsigned got = 0;
  stream->GetFile()->ReadAt(0, size, bytes.data(), &got);
  // Each character followed by a zero byte is the little-endian 16-bit form, which holds for ASCII
  // markers.
  std::string wide;
  for (char c : marker) {
    wide.push_back(c);
    wide.push_back(0);
  }
  const std::string all(bytes.begin(), bytes.end());
  // The 16-bit form is tried first. The length returned is in bytes of the form found: "zqxjmark"
  // gives 16 in 16-bit text and 8 in 8-bit text.
  for (const std::string& form : {wide, marker}) {
    // The search skips the block's 1024 bytes and takes the first match, so a marker should be
    // unique in the text. When nothing matches, fc and length are left alone.
    const size_t at = all.find(form, 1024);
    if (at == std::string::npos) continue;
    *fc = static_cast<uint32_t>(at);
    *length = static_cast<uint32_t>(form.size());
    return true;
  }
  return false;
}

// Adds sprms to the characters from start to end, a run at a time, because the range may cross
// runs with different grpprls. It returns void because ASSERT_ macros need that; a failed one
// leaves this helper, not the calling test.
void FormatCharacters(DChpx* chpx, uint32_t start, uint32_t end, const Bytes& add) {
  for (uint32_t at = start; at < end;) {
    uint8_t old[DPx::kGrpprlBufferSize];
    uint32_t oldLength = 0, runEnd = 0;
    ASSERT_EQ(chpx->GetGrpprlByOffset(at, nullptr, &oldLength, old), NO_ERROR);
    // A character grpprl has no istd in front, so merging starts at byte 0; FormatParagraph below
    // passes 2.
    const Bytes merged = test::MergeFormat(Bytes(old, old + oldLength), add, 0);
    bool done = false;
    ASSERT_EQ(chpx->FormatRange(at, end, merged.data(), static_cast<uint32_t>(merged.size()), old, oldLength, &done,
                                &runEnd),
              NO_ERROR);
    // Without done the position stays, and the next pass reads the grpprl afresh before trying
    // again. With done the next pass starts where the formatted run ends.
    if (done) at = runEnd;
  }
}

// The paragraph at fc gets base's istd (or istd when given) and add merged into its grpprl.
void FormatParagraph(DPapx* papx, uint32_t fc, const Bytes& add, int istd) {
  // As with characters, the call is repeated with a freshly read grpprl until it reports done.
  for (bool done = false; !done;) {
    uint8_t old[DPx::kGrpprlBufferSize];
    uint32_t oldLength = 0;
    ASSERT_EQ(papx->GetGrpprlByOffset(fc, nullptr, &oldLength, old), NO_ERROR);
    // The first two bytes are the istd; they are skipped by the merge and may be overwritten
    // below, so they must be there.
    ASSERT_GE(oldLength, 2u);
    Bytes merged = test::MergeFormat(Bytes(old, old + oldLength), add, 2);
    // A negative istd keeps the paragraph's style. Otherwise the number is stored low byte first.
    if (istd >= 0) {
      merged[0] = static_cast<uint8_t>(istd);
      merged[1] = static_cast<uint8_t>(istd >> 8);
    }
    ASSERT_EQ(papx->FormatParagraph(fc, merged.data(), static_cast<uint32_t>(merged.size()), old, oldLength, &done),
              NO_ERROR);
  }
}

// Must match the text that the test expects at the end of the last paragraph; 11 characters, so 22
// bytes in the stream.
constexpr char16_t kTyped[] = u"typedending";

// Types kTyped before the main text's last paragraph mark, as the model does: the text store's append
// area, the piece table, the story length, and a character run taking the format of the character
// before it.
void TypeAtTheEnd(test::StoreDocument* doc, DChpx* chpx) {
  unsigned wordSize = 0;
  doc->WordStream()->GetSize(&wordSize);
  // Declared ahead of pieces, which is handed its address, so that it is destroyed after pieces.
  DGenericChange log;
  DPieceTable pieces;
  DTextObject text;
  ASSERT_EQ(pieces.Load(doc->Params(), wordSize), NO_ERROR);
  pieces.SetGenericChange(&log);
  ASSERT_EQ(text.Load(doc->Params(), doc->WordStream(), 0, wordSize), NO_ERROR);
  // The main text ends with a paragraph mark, so count - 1 is the mark's own position, and text
  // inserted there lands in front of it.
  const uint32_t cp = static_cast<uint32_t>(doc->Fib()->GetMainTextCount()) - 1;
  uint32_t before = 0;
  // The file position of the character before the insertion point; its run supplies the format of
  // the typed text.
  ASSERT_EQ(pieces.CP2FC(cp - 1, &before), NO_ERROR);
  ASSERT_EQ(pieces.StartChange(), NO_ERROR);
  std::u16string rest = kTyped;
  uint32_t at = cp, first = 0, end = 0;
  // One call may store just part of the text, so the loop goes on until all is set. written counts
  // bytes and the piece table counts characters, hence the halving: 22 bytes move at forward by
  // 11.
  for (bool all = false; !all;) {
    uint32_t position = 0, written = 0;
    bool lineBreak = false;
    ASSERT_EQ(text.AddText(&rest, &position, &written, &all, &lineBreak), NO_ERROR);
    ASSERT_EQ(pieces.AddText(at, position, written / 2, true, true), NO_ERROR);
    log.AddText(DGenericChange::kNoTextbox, at, written / 2);
    // The first part opens a run with the format found at before; later parts extend that run.
    if (at == cp) {
      first = position;
      ASSERT_EQ(chpx->AddText(position, position + written, before), NO_ERROR);
    } else {
      ASSERT_EQ(chpx->AppendText(position, position + written), NO_ERROR);
    }
    at += written / 2;
    end = position + written;
  }
  ASSERT_EQ(pieces.EndChange(), NO_ERROR);
  // The story length grows by what was typed, 11 characters, once the loop has settled the final
  // at.
  doc->Fib()->AdjustMainTextCount(static_cast<int32_t>(at - cp));
  ASSERT_EQ(pieces.Flush(), NO_ERROR);
  ASSERT_EQ(text.Flush(), NO_ERROR);
  uint8_t grpprl[DPx::kGrpprlBufferSize], typed[DPx::kGrpprlBufferSize];
  uint32_t length = 0, typedLength = 0;
  ASSERT_EQ(chpx->GetGrpprlByOffset(before, nullptr, &length, grpprl), NO_ERROR);
  // end is exclusive and the text is 16-bit, so end - 2 is the last typed character. Its grpprl
  // must equal that of the character before the insertion.
  ASSERT_EQ(chpx->GetGrpprlByOffset(end - 2, nullptr, &typedLength, typed), NO_ERROR);
  EXPECT_EQ(Bytes(typed, typed + typedLength), Bytes(grpprl, grpprl + length));
  EXPECT_GT(end, first);
  pieces.UnLoad(true);
}

struct Paragraph {
  // The two joined by a space, so "3 Heading 1" would be a centred heading; the tests split at the
  // first space.
  std::string head;  // adjust and style
  std::vector<std::vector<std::string>> portions;  // text, weight, colour
  // Joins the portions, so that texts compare equal even when new formatting has split a paragraph
  // into more portions.
  std::string Text() const {
    std::string text;
    for (const auto& p : portions) text += p[0];
    return text;
  }
};

// Reads tab-separated lines: F with a path starts a document, P adds a paragraph to it, and R adds
// a portion to its last paragraph. Lines before the first F, and portions before a document's
// first paragraph, are dropped.
std::map<std::string, std::vector<Paragraph>> ParseParagraphs(const std::string& out) {
  std::map<std::string, std::vector<Paragraph>> docs;
  std::vector<Paragraph>* doc = nullptr;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> p;
    std::string part;
    std::istringstream fields(line);
    while (std::getline(fields, part, '\t')) p.push_back(part);
    // The pointer stays valid when further documents are added, since std::map does not move its
    // elements.
    if (p.size() == 2 && p[0] == "F") doc = &docs[p[1]];
    if (doc == nullptr) continue;
    if (p.size() == 4 && p[0] == "P") doc->push_back({p[2] + " " + p[3], {}});
    if (p.size() == 4 && p[0] == "R" && !doc->empty()) doc->back().portions.push_back({p[1], p[2], p[3]});
  }
  return docs;
}

TEST(PagesWriteBack, LibreOfficeReadsTheFormattedWordParagraphAndStyle) {
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string fixtures =
      officina::test::RunPythonCachedFolder(OracleDir() + "make_page_fixtures.py", {officina::test::kOracleOutputFolder});
  ASSERT_FALSE(fixtures.empty());
  const std::string original = fixtures + "/pages.doc";
  const std::string folder = officina::test::MakeTempDir();
  const std::string copy = folder + "/pages.doc";
  {
    // The inner scope ends the document's life before LibreOffice opens the copy.
    test::StoreDocument doc;
    ASSERT_EQ(doc.Open(original, officina::test::MakeTempDir()), NO_ERROR);
    DChpx chpx;
    DPapx papx;
    DStsh stsh;
    // The objects are declared after doc and so are destroyed before it; they are removed again at
    // the end of the scope to leave doc no pointer to them.
    for (DDataObject* object : std::vector<DDataObject*>{&chpx, &papx, &stsh}) doc.AddObject(object);
    ASSERT_EQ(chpx.Load(doc.Params(), doc.WordStream(), doc.DataStream(), 12), NO_ERROR);
    ASSERT_EQ(papx.Load(doc.Params(), doc.WordStream(), doc.DataStream(), 13), NO_ERROR);
    ASSERT_EQ(stsh.Load(doc.Params()), NO_ERROR);
    uint32_t fc = 0, length = 0;
    ASSERT_TRUE(FindMarker(doc.WordStream(), "zqxjmark", &fc, &length));
    // Bold, red as a colour index and as a colour (red in the low byte).
    FormatCharacters(&chpx, fc, fc + length, {0x35, 0x08, 0x01, 0x42, 0x2A, 0x06, 0x70, 0x68, 0xFF, 0x00, 0x00, 0x00});
    ASSERT_TRUE(FindMarker(doc.WordStream(), "qqcentremark", &fc, &length));
    FormatParagraph(&papx, fc, {0x03, 0x24, 0x01, 0x61, 0x24, 0x01}, -1);  // centred
    uint32_t heading = 0;
    // A style has three numbers here: the sti asked for, the index used within the style sheet,
    // and the istd that a paragraph stores. They are converted, never interchanged.
    ASSERT_TRUE(stsh.GetStyleIndexFromSti(1, &heading));
    if (!stsh.DoesStyleExists(heading)) ASSERT_EQ(stsh.AddStyle(heading), NO_ERROR);
    ASSERT_TRUE(stsh.DoesStyleExists(heading));
    ASSERT_TRUE(FindMarker(doc.WordStream(), "qqheadingmark", &fc, &length));
    // An empty add leaves the paragraph's sprms to the merge alone; the change wanted is the istd.
    FormatParagraph(&papx, fc, {}, stsh.GetIstdFromStyleIndex(heading));
    TypeAtTheEnd(&doc, &chpx);
    // The piece table and text store were flushed within TypeAtTheEnd, as they are not among the
    // objects added to doc.
    ASSERT_EQ(doc.Flush(), NO_ERROR);
    ASSERT_EQ(doc.WriteCopy(copy), NO_ERROR);
    for (DDataObject* object : std::vector<DDataObject*>{&chpx, &papx, &stsh}) doc.RemoveObject(object);
  }
  std::string out;
  // Both files are read in one run; the results are looked up by the same path strings that are
  // passed here.
  ASSERT_EQ(0, officina::test::RunPythonCached(OracleDir() + "lo_paragraphs.py", {original, copy}, &out));
  auto docs = ParseParagraphs(out);
  const std::vector<Paragraph>& before = docs[original];
  const std::vector<Paragraph>& after = docs[copy];
  ASSERT_EQ(after.size(), before.size());
  // Keeps the comparison from passing on an empty or cut-off reading of both files.
  ASSERT_GE(before.size(), 80u);
  int checked = 0;
  const std::string typed = "typedending";
  for (size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(i);
    if (i + 1 == before.size()) {
      // The typed text ends the last paragraph in the format of the text before it.
      EXPECT_EQ(after[i].Text(), before[i].Text() + typed);
      EXPECT_EQ(after[i].head, before[i].head);
      ASSERT_FALSE(after[i].portions.empty());
      const auto& last = after[i].portions.back();
      // The typed text has the format of the text before it, so LibreOffice may report both as one
      // portion; hence a search and not an equality.
      EXPECT_NE(last[0].find(typed), std::string::npos);
      EXPECT_EQ(std::vector<std::string>(last.begin() + 1, last.end()),
                std::vector<std::string>(before[i].portions.back().begin() + 1, before[i].portions.back().end()));
      continue;
    }
    EXPECT_EQ(after[i].Text(), before[i].Text());
    // Paragraphs are sorted by the original's text, so the expected change does not depend on what
    // the copy contains.
    const bool word = before[i].Text().find("zqxjmark") != std::string::npos;
    const bool centre = before[i].Text().find("qqcentremark") != std::string::npos;
    const bool headed = before[i].Text().find("qqheadingmark") != std::string::npos;
    if (centre) {
      // The first field is the adjustment and 3 means centred. The style is not compared here, but
      // text, weight and colour must be unchanged.
      EXPECT_EQ(after[i].head.substr(0, 2), "3 ");  // CENTER
      EXPECT_EQ(after[i].portions, before[i].portions);
    } else if (headed) {
      // Just the style name is compared; the portions may take weight and colour from the new
      // style.
      EXPECT_EQ(after[i].head.substr(after[i].head.find(' ') + 1), "Heading 1");
    } else if (word) {
      EXPECT_EQ(after[i].head, before[i].head);
      for (const auto& portion : after[i].portions) {
        // The word must stand as a portion of its own, because its format now differs from its
        // neighbours.
        if (portion[0] != "zqxjmark") continue;
        // 150 is LibreOffice's bold weight. Its colours have red in the high byte, so the value
        // written as FF 00 00 reads back as 0xFF0000.
        EXPECT_EQ(portion[1], "150");
        EXPECT_EQ(portion[2], std::to_string(0xFF0000));
        ++checked;
      }
    } else {
      EXPECT_EQ(after[i].head, before[i].head);
      EXPECT_EQ(after[i].portions, before[i].portions);
    }
  }
  // Without this count the test would pass if no portion equalled the word, for example when it
  // was split.
  EXPECT_EQ(checked, 1);
  ASSERT_EQ(0, officina::test::RunPythonCached(SourceDir() + "/lettrino-engine/store/tests/antiword_text.py",
                                               {original, copy}, &out));
  std::istringstream lines(out);
  std::string first, second;
  std::getline(lines, first);
  std::getline(lines, second);
  // Each file gives one line, and the part before the tab differs between them, so the comparison
  // starts at the tab.
  EXPECT_EQ(second.substr(second.find('\t')), first.substr(first.find('\t')) + typed);
  // Two failures could otherwise look alike, so the original's line must not report one.
  EXPECT_EQ(first.find("failed"), std::string::npos);
}

}  // namespace
}  // namespace lettrino

namespace lettrino {
namespace {

// A corpus document: one word made bold and red and one paragraph centred.
TEST(PagesWriteBack, LibreOfficeReadsACorpusDocumentsFormattedWordAndParagraph) {
  // Needs both LibreOffice and the shared corpus, and is skipped when either is absent.
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus (../shared/corpus) is absent";
  const std::string original = corpus + "/document/HeaderFooterUnicode.doc";
  const std::string copy = officina::test::MakeTempDir() + "/HeaderFooterUnicode.doc";
  {
    test::StoreDocument doc;
    ASSERT_EQ(doc.Open(original, officina::test::MakeTempDir()), NO_ERROR);
    DChpx chpx;
    DPapx papx;
    for (DDataObject* object : std::vector<DDataObject*>{&chpx, &papx}) doc.AddObject(object);
    ASSERT_EQ(chpx.Load(doc.Params(), doc.WordStream(), doc.DataStream(), 12), NO_ERROR);
    ASSERT_EQ(papx.Load(doc.Params(), doc.WordStream(), doc.DataStream(), 13), NO_ERROR);
    uint32_t fc = 0, length = 0;
    // The first match in the stream is formatted, and the counts at the end require exactly one
    // changed portion.
    ASSERT_TRUE(FindMarker(doc.WordStream(), "fairly", &fc, &length));
    FormatCharacters(&chpx, fc, fc + length, {0x35, 0x08, 0x01, 0x42, 0x2A, 0x06, 0x70, 0x68, 0xFF, 0x00, 0x00, 0x00});
    ASSERT_TRUE(FindMarker(doc.WordStream(), "trick", &fc, &length));
    // The same two centring sprms as in the test above; -1 keeps the paragraph's style.
    FormatParagraph(&papx, fc, {0x03, 0x24, 0x01, 0x61, 0x24, 0x01}, -1);
    ASSERT_EQ(doc.Flush(), NO_ERROR);
    ASSERT_EQ(doc.WriteCopy(copy), NO_ERROR);
    for (DDataObject* object : std::vector<DDataObject*>{&chpx, &papx}) doc.RemoveObject(object);
  }
  std::string out;
  ASSERT_EQ(0, officina::test::RunPythonCached(OracleDir() + "lo_paragraphs.py", {original, copy}, &out));
  auto docs = ParseParagraphs(out);
  const std::vector<Paragraph>& before = docs[original];
  const std::vector<Paragraph>& after = docs[copy];
  ASSERT_EQ(after.size(), before.size());
  int words = 0, centred = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(after[i].Text(), before[i].Text());
    // This check comes first, so a paragraph holding both words would count as the centred one and
    // leave words at 0.
    if (before[i].Text().find("trick") != std::string::npos) {
      EXPECT_EQ(after[i].head.substr(0, 2), "3 ");
      EXPECT_EQ(after[i].portions, before[i].portions);
      ++centred;
    } else if (before[i].Text().find("fairly") != std::string::npos) {
      EXPECT_EQ(after[i].head, before[i].head);
      for (const auto& portion : after[i].portions) {
        if (portion[0] != "fairly") continue;
        EXPECT_EQ(portion[1], "150");
        EXPECT_EQ(portion[2], std::to_string(0xFF0000));
        ++words;
      }
    } else {
      EXPECT_EQ(after[i].head, before[i].head);
      EXPECT_EQ(after[i].portions, before[i].portions);
    }
  }
  // Both counts guard against a loop that met neither paragraph and so compared nothing but
  // unchanged text.
  EXPECT_EQ(words, 1);
  EXPECT_EQ(centred, 1);
  ASSERT_EQ(0, officina::test::RunPythonCached(SourceDir() + "/lettrino-engine/store/tests/antiword_text.py",
                                               {original, copy}, &out));
  std::istringstream lines(out);
  std::string first, second;
  std::getline(lines, first);
  std::getline(lines, second);
  // Nothing was typed here, so antiword must read the same text from both files.
  EXPECT_EQ(second.substr(second.find('\t')), first.substr(first.find('\t')));
}

}  // namespace
}  // namespace lettrino
