// The main story of every corpus document the store loads, read piece by piece through the piece
// table and the text store, against antiword's text of the same file (one oracle run for all files).
// Both texts are reduced to their ASCII letters and digits, ours after dropping field instructions.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <sstream>

#include "lettrino-engine/store/DPieceTable.h"
#include "lettrino-engine/store/DPointPlex.h"
#include "lettrino-engine/store/DRangePlex.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/DTextObject.h"
#include "lettrino-engine/tests/support/AntiwordText.h"
#include "lettrino-engine/tests/support/CorpusDocs.h"
#include "lettrino-engine/store/tests/PieceDocument.h"
#include "lettrino-engine/store/tests/support/StoreDocument.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {
namespace {

// The characters of [first, end) read piece by piece.
BrmResult ReadStory(DPieceTable& pieces, DTextObject& text, uint32_t first, uint32_t end, std::u16string* out) {
  // Goes from piece to piece rather than by character, since each piece has its own width and
  // place in the stream. An empty range reads nothing; on an error, out keeps what was read so
  // far.
  for (uint32_t cp = first; cp < end;) {
    uint32_t pieceFirst = 0, pieceEnd = 0;
    wdPCD pcd;
    BrmResult result = pieces.GetPieceByCharacter(cp, nullptr, &pieceFirst, &pieceEnd, nullptr, nullptr, &pcd);
    if (result != NO_ERROR) return result;
    // The range may begin or end inside a piece: for 150-180 within a piece 100-200, only those 30
    // characters are read, from the byte position CP2FC gives for 150.
    const uint32_t stop = pieceEnd < end ? pieceEnd : end;
    result = text.GetText(DPieceTable::CP2FC(cp, pcd, pieceFirst), (stop - cp) * pcd.BytesPerChar(),
                          !pcd.IsCompressed(), out);
    if (result != NO_ERROR) return result;
    cp = stop;
  }
  return NO_ERROR;
}

// A corpus document opened into the store with its piece table and text store.
struct OpenedText {
  // documentOpened tells a document the store refuses from a piece table it refuses.
  BrmResult Open(const std::string& path) {
    BrmResult result = doc.Open(path, officina::test::MakeTempDir());
    if (result != NO_ERROR) return result;
    documentOpened = true;
    doc.WordStream()->GetSize(&wordSize);
    result = pieces.Load(doc.Params(), wordSize);
    // The text store is loaded only once the piece table is, so the result is that of the first
    // step that failed.
    return result == NO_ERROR ? text.Load(doc.Params(), doc.WordStream(), 0, wordSize) : result;
  }
  // Declared before the table and the text store, so it is destroyed after them; both are loaded
  // from its parameters and stream.
  StoreDocument doc;
  DPieceTable pieces;
  DTextObject text;
  unsigned wordSize = 0;
  bool documentOpened = false;
};

// LibreOffice's letters of each file's stories, keyed by file and story ("main", "footnotes",
// "endnotes"); one oracle run, one office, for all files.
std::map<std::pair<std::string, std::string>, std::string> LibreOfficeStories(const std::vector<std::string>& files) {
  std::map<std::pair<std::string, std::string>, std::string> stories;
  std::string out;
  const std::string script = officina::test::SourceDir() + "/lettrino-engine/store/tests/lo_stories.py";
  // A failed run gives an empty map. The comparison then finds no answers and counts nothing, and
  // the check for at least one equal document fails.
  if (officina::test::RunPythonCached(script, files, &out) != 0) return stories;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    // A line is file, tab, story, space, letters. The space is looked for after the tab, so a path
    // with spaces stays whole: "a b.doc", a tab and "main Hello" give the key a b.doc and main
    // with the letters Hello. Lines without both are passed over.
    const size_t tab = line.find('\t');
    const size_t space = line.find(' ', tab);
    if (tab == std::string::npos || space == std::string::npos) continue;
    stories[{line.substr(0, tab), line.substr(tab + 1, space - tab - 1)}] = line.substr(space + 1);
  }
  return stories;
}

// Documents where LibreOffice's reading differs from the stories read piece by piece, and why.
const std::map<std::string, const char*> kDifferingFromLibreOffice = {
    {"document/53379.doc",
     "LibreOffice prints the numbers of note references, which the text holds as a mark"},
    {"document/AIOOB-Tap.doc",
     "LibreOffice prints the numbers of note references, which the text holds as a mark"},
    {"document/Bug50936_1.doc",
     "LibreOffice prints the numbers of note references, which the text holds as a mark"},
    {"document/Bug51834.doc",
     "LibreOffice prints the numbers of note references, which the text holds as a mark"},
    {"document/Bug52032_3.doc",
     "LibreOffice prints the numbers of note references, which the text holds as a mark"},
    {"document/ProblemExtracting.doc",
     "LibreOffice prints the numbers of note references, which the text holds as a mark"},
    {"document/parentinvguid.doc",
     "LibreOffice prints the numbers of note references, which the text holds as a mark"},
    {"document/endingnote.doc",
     "LibreOffice prints the numbers of note references, which the text holds as a mark"},
    {"document/Bug52311.doc",
     "LibreOffice prints list numbers, which are no characters of the text"},
    {"document/61490.doc",
     "LibreOffice prints list numbers, which are no characters of the text"},
    {"document/Lists.doc",
     "LibreOffice prints list numbers, which are no characters of the text"},
    {"document/lists-margins.doc",
     "LibreOffice prints list numbers, which are no characters of the text"},
    {"hpsf/TestShiftJIS.doc",
     "LibreOffice prints its headings' outline numbers (\"Chapter 3\"), which are no characters of the text"},
    {"document/Bug44431.doc",
     "LibreOffice computes the FILENAME field again (this file's name); the text holds the stored result"},
    {"hpsf/TestSectionDictionary.doc",
     "LibreOffice computes the FILENAME field again (this file's name); the text holds the stored result"},
    {"document/cap.stanford.edu_profiles_viewbiosketch_facultyid=4009&name=m_maciver.doc",
     "LibreOffice shows a \"2000\" the main story does not hold (not analysed further)"},
    {"document/clusterfuzz-testcase-minimized-POIHWPFFuzzer-4951943183990784.doc",
     "a fuzzer-reduced file: LibreOffice drops a table cell's text (\"Travel Summary\")"},
    {"document/clusterfuzz-testcase-minimized-POIHWPFFuzzer-4892412469968896.doc",
     "LibreOffice prints list numbers, which are no characters of the text (when the office gets through "
     "this fuzzer-reduced file: it often goes down on it)"},
    {"document/clusterfuzz-testcase-minimized-POIHWPFFuzzer-6610789829836800.doc",
     "a fuzzer-reduced file: LibreOffice prints a text box's name (\"Tekstvak 7\") in the main text"},
    {"poifs/20-Force-on-a-current-S00.doc",
     "a Symbol-font character (U+F071) reads as \"q\"; LibreOffice drops it"},
};

// What one walk found against one oracle.
struct OracleTally {
  // loaded is counted against antiword and compared against LibreOffice; same and known serve
  // both. Any text in differing fails the test, so a document goes there only when its difference
  // is not on the oracle's list.
  size_t loaded = 0, compared = 0, same = 0, known = 0;
  std::string differing;
};

// The main story read piece by piece against antiword's letters.
void CompareMainWithAntiword(const CorpusDoc& d, OpenedText& opened,
                             const std::map<std::string, std::string>& antiword, OracleTally* tally) {
  // A count below 0 is read as an empty story, as the cast alone would turn it into a huge end
  // position.
  const int32_t mainCount = opened.doc.Fib()->GetMainTextCount();
  std::u16string main;
  const BrmResult readResult =
      ReadStory(opened.pieces, opened.text, 0, mainCount > 0 ? uint32_t(mainCount) : 0, &main);
  ++tally->loaded;
  // Answers are keyed by the path that was loaded. A document without one counts as loaded but
  // neither passes nor fails.
  const auto answer = antiword.find(d.loaded);
  if (answer == antiword.end()) return;
  const std::string ours = LettersOutsideFieldCodes(main);
  if (readResult == NO_ERROR && ours == answer->second) {
    ++tally->same;
    return;
  }
  // The lists of known differences use paths relative to the corpus, so the directory and the
  // slash after it are cut off. The list is asked only after the texts differ, so a listed
  // document that agrees still counts as equal.
  if (KnownAntiwordDifference(d.path.substr(officina::test::CorpusDir().size() + 1)) != nullptr) {
    ++tally->known;
    return;
  }
  const std::string& theirs = answer->second;
  // Finds the first letter that differs and shows 50 letters from 20 before it: a difference at 70
  // prints 50 to 99 of both texts. Near the start the excerpt begins at 0.
  size_t at = 0;
  while (at < ours.size() && at < theirs.size() && ours[at] == theirs[at]) ++at;
  const size_t from = at > 20 ? at - 20 : 0;
  tally->differing += "\n  " + d.path + ": read " + std::to_string(readResult) + ", ours " +
                      std::to_string(ours.size()) + " letters, antiword " + std::to_string(theirs.size()) +
                      ", from " + std::to_string(at) + " ours \"" + ours.substr(from, 50) + "\" antiword \"" +
                      theirs.substr(from, 50) + "\"";
}

// The main story, footnotes and endnotes read piece by piece against LibreOffice's letters.
void CompareStoriesWithLibreOffice(const CorpusDoc& d, OpenedText& opened,
                                   const std::map<std::pair<std::string, std::string>, std::string>& stories,
                                   OracleTally* tally) {
  const DFib& fib = *opened.doc.Fib();
  const auto main = static_cast<uint32_t>(fib.GetMainTextCount());
  const auto footnotes = static_cast<uint32_t>(fib.GetFootnoteTextCount());
  // Endnotes come after the main text, footnotes, headers, the kCcpMcr part and comments, so all
  // those lengths are added up. With 1000, 50, 200, 0 and 30 characters they start at 1280.
  const uint32_t endnoteStart = main + footnotes + static_cast<uint32_t>(fib.GetHeaderTextCount()) +
                                static_cast<uint32_t>(fib.GetFib()->longWords[DFib::kCcpMcr]) +
                                static_cast<uint32_t>(fib.GetCommentTextCount());
  const struct {
    const char* story;
    uint32_t first, end;
  } ranges[] = {{"main", 0, main},
                {"footnotes", main, main + footnotes},
                {"endnotes", endnoteStart, endnoteStart + static_cast<uint32_t>(fib.GetEndnoteTextCount())}};
  std::string problems;
  for (const auto& range : ranges) {
    // A story without an answer is left out rather than taken as empty, so a missing line does not
    // count as a difference.
    const auto answer = stories.find({d.loaded, range.story});
    if (answer == stories.end()) continue;
    std::u16string read;
    ReadStory(opened.pieces, opened.text, range.first, range.end, &read);
    const std::string ours = LettersOutsideFieldCodes(read);
    if (ours == answer->second) continue;
    size_t at = 0;
    while (at < ours.size() && at < answer->second.size() && ours[at] == answer->second[at]) ++at;
    const size_t from = at > 20 ? at - 20 : 0;
    problems += std::string(" ") + range.story + ": ours \"" + ours.substr(from, 40) + "\" LibreOffice \"" +
                answer->second.substr(from, 40) + "\"";
  }
  // Without an answer for its main story a file stays out of the tally, even if its notes had one.
  if (stories.find({d.loaded, "main"}) == stories.end()) return;
  ++tally->compared;
  if (problems.empty()) {
    ++tally->same;
    return;
  }
  if (kDifferingFromLibreOffice.count(d.path.substr(officina::test::CorpusDir().size() + 1)) != 0) {
    ++tally->known;
    return;
  }
  tally->differing += "\n  " + d.path + ":" + problems;
}

// One walk, each document opened once, read against antiword's main text and LibreOffice's stories.
TEST(PieceTableCorpus, MainTextEqualsAntiwordAndStoriesEqualLibreOffice) {
  const std::vector<CorpusDoc> docs = LoadCorpusDocs();
  if (docs.empty()) GTEST_SKIP() << "the shared corpus (../shared/corpus) is absent";
  const bool antiwordPresent = ::access("/usr/bin/antiword", X_OK) == 0;
  const bool officePresent = officina::test::LibreOfficeAvailable();
  if (!antiwordPresent && !officePresent)
    GTEST_SKIP() << "antiword is absent; " << officina::test::kLibreOfficeAbsent;
  // Both oracles get the whole list in one call each, before any document is opened, so the walk
  // below only looks answers up.
  std::vector<std::string> files;
  for (const CorpusDoc& d : docs) files.push_back(d.loaded);
  const std::map<std::string, std::string> antiword =
      antiwordPresent ? AntiwordLetters(files) : std::map<std::string, std::string>();
  const auto stories =
      officePresent ? LibreOfficeStories(files) : std::map<std::pair<std::string, std::string>, std::string>();
  OracleTally byAntiword, byOffice;
  for (const CorpusDoc& d : docs) {
    OpenedText opened;
    const BrmResult loadResult = opened.Open(d.loaded);
    // A document the store refuses is passed over, since it says nothing about pieces. One that
    // opens but whose piece table is refused goes among the differing ones.
    if (!opened.documentOpened) continue;
    if (loadResult != NO_ERROR) {
      byAntiword.differing += "\n  " + d.path + ": piece table refused " + std::to_string(loadResult);
      continue;
    }
    if (antiwordPresent) CompareMainWithAntiword(d, opened, antiword, &byAntiword);
    if (officePresent) CompareStoriesWithLibreOffice(d, opened, stories, &byOffice);
    opened.pieces.UnLoad(true);
  }
  if (antiwordPresent) {
    std::printf("piece table corpus: %zu documents loaded, %zu equal antiword's text, %zu differ for known reasons\n",
                byAntiword.loaded, byAntiword.same, byAntiword.known);
    EXPECT_TRUE(byAntiword.differing.empty()) << "documents that differ:" << byAntiword.differing;
    // Guards against an oracle that answers nothing: no document would then differ, and the check
    // above would pass without a single comparison.
    EXPECT_GT(byAntiword.same, 0u);
  }
  if (officePresent) {
    std::printf("stories against LibreOffice: %zu documents compared, %zu equal in main text, footnotes and "
                "endnotes, %zu differ for known reasons\n", byOffice.compared, byOffice.same, byOffice.known);
    EXPECT_TRUE(byOffice.differing.empty()) << "documents that differ:" << byOffice.differing;
    EXPECT_GT(byOffice.same, 0u);
  }
  // The skip comes last, so the oracle that is present has been checked in full, and the run still
  // shows that the other was missing.
  if (!antiwordPresent) GTEST_SKIP() << "antiword is absent";
  if (!officePresent) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
}

// A copy of the pieces' starts and descriptors, which stays as it was while the table is edited
// further.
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

// Compares where each piece starts, its fc and its flags. The end of the last piece is not in the
// lists; the tests compare the text itself separately.
bool SamePieces(const std::vector<std::pair<uint32_t, wdPCD>>& a, const std::vector<std::pair<uint32_t, wdPCD>>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].first != b[i].first || a[i].second.fc != b[i].second.fc || a[i].second.flags != b[i].second.flags)
      return false;
  }
  return true;
}

// Random edits of the whole text of corpus documents, with undos and redos, followed by every plex of
// document CPs; the flushed CLX, plexes and change files reopened at the current change give the same
// pieces and plexes, and undoing everything gives back the original ones.
TEST(PieceTableCorpus, EditsFollowTheModelAndSurviveAFlush) {
  const std::vector<CorpusDoc> docs = LoadCorpusDocs();
  if (docs.empty()) GTEST_SKIP() << "the shared corpus (../shared/corpus) is absent";
  std::mt19937 random(6464);
  // RandomStep takes a plain function pointer, which a lambda can become only without captures, so
  // the generator comes in through the untyped argument.
  auto next = [](void* generator) { return static_cast<uint32_t>((*static_cast<std::mt19937*>(generator))()); };
  size_t edited = 0;
  // Takes every third document until 12 have been edited. Those that do not open or hold fewer
  // than 10 characters do not count towards the 12.
  for (size_t n = 0; n < docs.size() && edited < 12; n += 3) {
    SCOPED_TRACE(docs[n].path);
    OpenedText opened;
    if (opened.Open(docs[n].loaded) != NO_ERROR) continue;
    StoreDocument& doc = opened.doc;
    DPieceTable& pieces = opened.pieces;
    DTextObject& text = opened.text;
    unsigned wordSize = opened.wordSize;
    PieceEditor editor(&pieces, &text);
    pieces.SetGenericChange(&editor.log);
    // The model starts as whatever the table reads, so this test checks what edits do to the text
    // and not whether the first reading is right.
    editor.model = editor.Read();
    if (editor.model.size() < 10) continue;
    ++edited;
    const auto original = PieceList(pieces);
    // Every plex of document CPs the document has follows the edits.
    doc.Params()->genericChange = &editor.log;
    editor.domains = doc.Domains();
    std::vector<std::unique_ptr<DPlex>> plexes;
    std::vector<std::vector<uint8_t>> originalPlexes;
    // Kinds with no data in the document are passed over. The editor gets plain pointers while the
    // list here owns the plexes, and their bytes are saved before the first edit for the check at
    // the end.
    for (uint32_t kind : {2u, 4u, 6u, 16u, 22u, 23u, 40u, 42u, 43u, 46u, 55u, 89u, 90u}) {
      if (doc.Fib()->GetDataLength(kind) == 0) continue;
      const bool ranges = kind == 6 || kind == 55 || kind == 90;
      plexes.push_back(ranges ? std::unique_ptr<DPlex>(new DRangePlex) : std::unique_ptr<DPlex>(new DPointPlex));
      ASSERT_EQ(plexes.back()->Load(doc.Params(), kind), NO_ERROR) << kind;
      editor.plexes.push_back(plexes.back().get());
      originalPlexes.push_back(plexes.back()->Serialize());
    }
    for (int step = 0; step < 150; ++step) {
      ASSERT_EQ(editor.RandomStep(next, &random), NO_ERROR) << "step " << step;
      // The whole text is read after every step, so a fault shows at the step that caused it and
      // not at the end of 150.
      ASSERT_EQ(editor.Read(), editor.model) << "step " << step;
    }
    // The flush comes before the reload, which would otherwise read the table as it was before the
    // edits.
    ASSERT_EQ(pieces.Flush(), NO_ERROR);
    DataLoadParams reopen = *doc.Params();
    reopen.create = false;
    // The piece table is reopened at the number of edits done. The plexes go by the number in the
    // save state, so changeNumber is set again before they are loaded.
    reopen.changeNumber = static_cast<uint32_t>(editor.done);
    DPieceTable again;
    doc.WordStream()->GetSize(&wordSize);  // typed text went to its end
    ASSERT_EQ(again.Load(&reopen, wordSize), NO_ERROR);
    EXPECT_TRUE(SamePieces(PieceList(again), PieceList(pieces)));
    unsigned here = 0, there = 0;
    pieces.GetChangeFile()->Tell(&here);
    again.GetChangeFile()->Tell(&there);
    // Both change files must stand at the same place, or the reopened table would go on from
    // another change than the one in use.
    EXPECT_EQ(there, here);
    again.UnLoad(false);
    reopen.changeNumber = editor.state.GetCurrentChangeNumber();
    for (auto& plex : plexes) {
      ASSERT_EQ(plex->Flush(), NO_ERROR);
      // The reloaded plex must be of the same class as the one it is compared with, as range
      // plexes and point plexes were created by kind above.
      auto reloaded = std::unique_ptr<DPlex>(dynamic_cast<DRangePlex*>(plex.get()) != nullptr
                                                 ? static_cast<DPlex*>(new DRangePlex)
                                                 : static_cast<DPlex*>(new DPointPlex));
      ASSERT_EQ(reloaded->Load(&reopen, plex->GetDataKind()), NO_ERROR);
      EXPECT_EQ(reloaded->Serialize(), plex->Serialize()) << plex->GetDataKind();
      reloaded->UnLoad(false);
    }
    while (editor.done > 0) ASSERT_EQ(editor.Undo(), NO_ERROR);
    // This runs on the tables used since the start, after their flush, so it also shows that
    // flushing leaves the changes before it undoable.
    EXPECT_TRUE(SamePieces(PieceList(pieces), original));
    EXPECT_EQ(editor.Read(), editor.model);
    for (size_t i = 0; i < plexes.size(); ++i)
      EXPECT_EQ(plexes[i]->Serialize(), originalPlexes[i]) << "plex of kind " << plexes[i]->GetDataKind();
    for (auto& plex : plexes) plex->UnLoad(true);
    pieces.UnLoad(true);
  }
  // Fails when no document could be edited, as the loop would then have checked nothing.
  EXPECT_GT(edited, 0u);
}

}  // namespace
}  // namespace lettrino::test
