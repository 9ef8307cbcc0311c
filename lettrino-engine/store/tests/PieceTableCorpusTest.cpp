// The main story of every corpus document the store loads, read piece by piece through the piece
// table and the text store, against antiword's text of the same file (one oracle run for all files).
// Both texts are reduced to their ASCII letters and digits, ours after dropping field instructions.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <random>
#include <sstream>

#include "lettrino-engine/store/DPieceTable.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/DTextObject.h"
#include "lettrino-engine/tests/support/AntiwordText.h"
#include "lettrino-engine/tests/support/CorpusDocs.h"
#include "lettrino-engine/store/tests/PieceDocument.h"
#include "lettrino-engine/store/tests/support/StoreDocument.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {
namespace {

// The characters of [first, end) read piece by piece.
BrmResult ReadStory(DPieceTable& pieces, DTextObject& text, uint32_t first, uint32_t end, std::u16string* out) {
  for (uint32_t cp = first; cp < end;) {
    uint32_t pieceFirst = 0, pieceEnd = 0;
    wdPCD pcd;
    BrmResult result = pieces.GetPieceByCharacter(cp, nullptr, &pieceFirst, &pieceEnd, nullptr, nullptr, &pcd);
    if (result != NO_ERROR) return result;
    const uint32_t stop = pieceEnd < end ? pieceEnd : end;
    result = text.GetText(DPieceTable::CP2FC(cp, pcd, pieceFirst), (stop - cp) * pcd.BytesPerChar(),
                          !pcd.IsCompressed(), out);
    if (result != NO_ERROR) return result;
    cp = stop;
  }
  return NO_ERROR;
}

TEST(PieceTableCorpus, MainTextEqualsAntiword) {
  const std::vector<CorpusDoc> docs = LoadCorpusDocs();
  if (docs.empty()) GTEST_SKIP() << "the shared corpus (../shared/corpus) is absent";
  if (::access("/usr/bin/antiword", X_OK) != 0) GTEST_SKIP() << "antiword is absent";
  std::vector<std::string> files;
  for (const CorpusDoc& d : docs) files.push_back(d.loaded);
  const std::map<std::string, std::string> antiword = AntiwordLetters(files);
  size_t loaded = 0, same = 0, known = 0;
  std::string differing;
  for (const CorpusDoc& d : docs) {
    StoreDocument doc;
    if (doc.Open(d.loaded, officina::test::MakeTempDir()) != NO_ERROR) continue;
    unsigned wordSize = 0;
    doc.WordStream()->GetSize(&wordSize);
    DPieceTable pieces;
    DTextObject text;
    const BrmResult loadResult = pieces.Load(doc.Params(), wordSize);
    if (loadResult != NO_ERROR) {
      differing += "\n  " + d.path + ": piece table refused " + std::to_string(loadResult);
      continue;
    }
    ASSERT_EQ(text.Load(doc.Params(), doc.WordStream(), 0, wordSize), NO_ERROR);
    const int32_t mainCount = doc.Fib()->GetMainTextCount();
    std::u16string main;
    const BrmResult readResult = ReadStory(pieces, text, 0, mainCount > 0 ? uint32_t(mainCount) : 0, &main);
    pieces.UnLoad(true);
    ++loaded;
    const auto answer = antiword.find(d.loaded);
    if (answer == antiword.end()) continue;
    const std::string ours = LettersOutsideFieldCodes(main);
    if (readResult == NO_ERROR && ours == answer->second) {
      ++same;
      continue;
    }
    if (KnownAntiwordDifference(d.path.substr(officina::test::CorpusDir().size() + 1)) != nullptr) {
      ++known;
      continue;
    }
    const std::string& theirs = answer->second;
    size_t at = 0;
    while (at < ours.size() && at < theirs.size() && ours[at] == theirs[at]) ++at;
    const size_t from = at > 20 ? at - 20 : 0;
    differing += "\n  " + d.path + ": read " + std::to_string(readResult) + ", ours " + std::to_string(ours.size()) +
                 " letters, antiword " + std::to_string(theirs.size()) + ", from " + std::to_string(at) + " ours \"" +
                 ours.substr(from, 50) + "\" antiword \"" + theirs.substr(from, 50) + "\"";
  }
  std::printf("piece table corpus: %zu documents loaded, %zu equal antiword's text, %zu differ for known reasons\n",
              loaded, same, known);
  EXPECT_TRUE(differing.empty()) << "documents that differ:" << differing;
  EXPECT_GT(same, 0u);
}

std::vector<std::pair<uint32_t, wdPCD>> PieceList(DPieceTable& table) {
  std::vector<std::pair<uint32_t, wdPCD>> out;
  for (uint32_t i = 0; i < table.GetPieceCount(); ++i) {
    uint32_t first = 0;
    wdPCD pcd;
    table.GetPieceByIndex(i, &first, nullptr, nullptr, nullptr, &pcd);
    out.emplace_back(first, pcd);
  }
  return out;
}

bool SamePieces(const std::vector<std::pair<uint32_t, wdPCD>>& a, const std::vector<std::pair<uint32_t, wdPCD>>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].first != b[i].first || a[i].second.fc != b[i].second.fc || a[i].second.flags != b[i].second.flags)
      return false;
  }
  return true;
}

// Random edits of the whole text of corpus documents, with undos and redos; the flushed CLX and the
// change file reopened at the current change give the same pieces, and undoing everything gives back
// the original ones.
TEST(PieceTableCorpus, EditsFollowTheModelAndSurviveAFlush) {
  const std::vector<CorpusDoc> docs = LoadCorpusDocs();
  if (docs.empty()) GTEST_SKIP() << "the shared corpus (../shared/corpus) is absent";
  std::mt19937 random(6464);
  auto next = [](void* generator) { return static_cast<uint32_t>((*static_cast<std::mt19937*>(generator))()); };
  size_t edited = 0;
  for (size_t n = 0; n < docs.size() && edited < 12; n += 3) {
    SCOPED_TRACE(docs[n].path);
    StoreDocument doc;
    if (doc.Open(docs[n].loaded, officina::test::MakeTempDir()) != NO_ERROR) continue;
    unsigned wordSize = 0;
    doc.WordStream()->GetSize(&wordSize);
    DPieceTable pieces;
    DTextObject text;
    if (pieces.Load(doc.Params(), wordSize) != NO_ERROR) continue;
    ASSERT_EQ(text.Load(doc.Params(), doc.WordStream(), 0, wordSize), NO_ERROR);
    PieceEditor editor(&pieces, &text);
    pieces.SetGenericChange(&editor.log);
    editor.model = editor.Read();
    if (editor.model.size() < 10) continue;
    ++edited;
    const auto original = PieceList(pieces);
    for (int step = 0; step < 150; ++step) {
      ASSERT_EQ(editor.RandomStep(next, &random), NO_ERROR) << "step " << step;
      ASSERT_EQ(editor.Read(), editor.model) << "step " << step;
    }
    ASSERT_EQ(pieces.Flush(), NO_ERROR);
    DataLoadParams reopen = *doc.Params();
    reopen.create = false;
    reopen.changeNumber = static_cast<uint32_t>(editor.done);
    DPieceTable again;
    doc.WordStream()->GetSize(&wordSize);  // typed text went to its end
    ASSERT_EQ(again.Load(&reopen, wordSize), NO_ERROR);
    EXPECT_TRUE(SamePieces(PieceList(again), PieceList(pieces)));
    unsigned here = 0, there = 0;
    pieces.GetChangeFile()->Tell(&here);
    again.GetChangeFile()->Tell(&there);
    EXPECT_EQ(there, here);
    again.UnLoad(false);
    while (editor.done > 0) ASSERT_EQ(editor.Undo(), NO_ERROR);
    EXPECT_TRUE(SamePieces(PieceList(pieces), original));
    EXPECT_EQ(editor.Read(), editor.model);
    pieces.UnLoad(true);
  }
  EXPECT_GT(edited, 0u);
}

}  // namespace
}  // namespace lettrino::test
