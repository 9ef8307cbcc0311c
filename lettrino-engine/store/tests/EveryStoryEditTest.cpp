// Random insertions and removals in every story of a LibreOffice-made document and of corpus
// documents, each a change, with undos, redos, new changes after undos and a reload of the piece table
// and every plex at the current change: the text store, the piece table, every plex of document CPs,
// the paragraph-level cache and the domain manager's story lengths follow together. After each step
// the text equals a UTF-16 model, each plex's CPs the positions a shift model gives, the cache's
// paragraphs those the paragraph marks of the model text give, and each story's length the model's;
// undoing everything gives back the original pieces and plex bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/DPieceTable.h"
#include "lettrino-engine/store/DPointPlex.h"
#include "lettrino-engine/store/DRangePlex.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/DTextObject.h"
#include "lettrino-engine/store/PlexLayout.h"
#include "lettrino-engine/store/tests/PieceDocument.h"
#include "lettrino-engine/store/tests/PlexBench.h"
#include "lettrino-engine/store/tests/PlexShiftModel.h"
#include "lettrino-engine/store/tests/support/StoreDocument.h"
#include "lettrino-engine/tests/support/CorpusDocs.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {
namespace every_story {

constexpr DomainType kStories[] = {kDomainMain,    kDomainFootnote, kDomainHeader,       kDomainComment,
                                   kDomainEndnote, kDomainTextbox,  kDomainHeaderTextbox};

// Plex kinds the run edits: of document CPs, and of one story's CPs (the note and comment texts, the
// field marks of the other stories); point plexes, and range plexes where ranges say so.
constexpr uint32_t kPlexKinds[] = {2u,  3u,  4u,  5u,  6u,  16u, 17u, 18u, 19u, 22u, 23u, 40u,
                                   42u, 43u, 46u, 47u, 48u, 55u, 57u, 59u, 89u, 90u};

bool IsRangeKind(uint32_t kind) {
  return kind == 3 || kind == 5 || kind == 6 || kind == 47 || kind == 55 || kind == 90;
}

// Paragraph bounds of a text as the cache holds them: 0, the position after every paragraph or cell
// mark, the text's end, the last bound beyond it by the cache's slack.
std::vector<uint32_t> ParagraphBounds(const std::u16string& text) {
  std::vector<uint32_t> bounds{0};
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == u'\r' || text[i] == 0x07) bounds.push_back(static_cast<uint32_t>(i + 1));
  if (bounds.back() != text.size()) bounds.push_back(static_cast<uint32_t>(text.size()));
  bounds.back() += DLvc::kFinalSlack;
  return bounds;
}

// What the model expects after a number of changes done.
struct Expected {
  std::vector<std::vector<uint32_t>> plexes;
  std::vector<uint32_t> stories;
};

struct PieceState {
  uint32_t cp;
  wdPCD pcd;
};

std::vector<PieceState> PieceStates(DPieceTable& table) {
  std::vector<PieceState> out;
  for (uint32_t i = 0; i < table.GetPieceCount(); ++i) {
    PieceState piece{};
    table.GetPieceByIndex(i, &piece.cp, nullptr, nullptr, nullptr, &piece.pcd);
    out.push_back(piece);
  }
  return out;
}

// Same CPs, file positions and flags; a restored piece's property modifier is 0 (it is not kept
// with a removed piece), any other's as it was.
bool SamePieces(const std::vector<PieceState>& now, const std::vector<PieceState>& original) {
  if (now.size() != original.size()) return false;
  for (size_t i = 0; i < now.size(); ++i) {
    const wdPCD& a = now[i].pcd;
    const wdPCD& b = original[i].pcd;
    if (now[i].cp != original[i].cp || a.fc != b.fc || a.flags != b.flags || (a.prm != b.prm && a.prm != 0))
      return false;
  }
  return true;
}

// A document opened into the store with its piece table, text store, plexes of document CPs and a
// paragraph-level cache built from its paragraph marks, edited through one editor.
class StoryRun {
 public:
  BrmResult Open(const std::string& path) {
    BrmResult result = doc.Open(path, officina::test::MakeTempDir());
    unsigned wordSize = 0;
    if (result == NO_ERROR) result = doc.WordStream()->GetSize(&wordSize);
    pieces = std::make_unique<DPieceTable>();
    if (result == NO_ERROR) result = pieces->Load(doc.Params(), wordSize);
    if (result == NO_ERROR) result = text.Load(doc.Params(), doc.WordStream(), 0, wordSize);
    if (result != NO_ERROR) return result;
    editor = std::make_unique<PieceEditor>(pieces.get(), &text);
    pieces->SetGenericChange(&editor->log);
    editor->model = editor->Read();
    doc.Params()->genericChange = &editor->log;
    editor->domains = doc.Domains();
    for (uint32_t kind : kPlexKinds) {
      if (doc.Fib()->GetDataLength(kind) == 0) continue;
      plexes.push_back(MakePlex(kind));
      result = plexes.back()->Load(doc.Params(), kind);
      if (result != NO_ERROR) return result;
    }
    result = PlaceCache();
    if (result != NO_ERROR) return result;
    for (auto& plex : plexes) editor->plexes.push_back(plex.get());
    editor->paragraphs = static_cast<DLvc*>(plexes.back().get());
    return NO_ERROR;
  }

  // The stories' lengths the domain manager holds.
  std::vector<uint32_t> Stories() {
    std::vector<uint32_t> out;
    DDomainManager* domains = doc.Domains();
    for (DomainType story : kStories) out.push_back(domains->GetNextDomainOffset(story) - domains->StoryStart(story));
    return out;
  }

  Expected Now() {
    Expected now{{}, Stories()};
    for (const auto& plex : plexes) now.plexes.push_back(PositionsOf(*plex));
    return now;
  }

  // The piece table and every plex written back and loaded again at the current change; the edits go
  // on in the loaded ones.
  void Reload() {
    const auto before = PieceStates(*pieces);
    std::vector<std::vector<uint8_t>> bytes;
    for (auto& plex : plexes) bytes.push_back(plex->Serialize());
    ASSERT_EQ(pieces->Flush(), NO_ERROR);
    ASSERT_EQ(pieces->UnLoad(false), NO_ERROR);
    DataLoadParams reopen = *doc.Params();
    reopen.create = false;
    reopen.changeNumber = static_cast<uint32_t>(editor->done);
    unsigned wordSize = 0;
    doc.WordStream()->GetSize(&wordSize);  // typed text went to its end
    pieces = std::make_unique<DPieceTable>();
    ASSERT_EQ(pieces->Load(&reopen, wordSize), NO_ERROR);
    pieces->SetGenericChange(&editor->log);
    editor->SetTable(pieces.get());
    EXPECT_TRUE(SamePieces(PieceStates(*pieces), before));
    reopen.changeNumber = editor->state.GetCurrentChangeNumber();
    for (size_t i = 0; i < plexes.size(); ++i) {
      const uint32_t kind = plexes[i]->GetDataKind();
      ASSERT_EQ(plexes[i]->Flush(), NO_ERROR);
      ASSERT_EQ(plexes[i]->UnLoad(false), NO_ERROR);
      plexes[i] = MakePlex(kind);
      ASSERT_EQ(plexes[i]->Load(&reopen, kind), NO_ERROR) << kind;
      EXPECT_EQ(plexes[i]->Serialize(), bytes[i]) << "plex of kind " << kind;
      editor->plexes[i] = plexes[i].get();
    }
    editor->paragraphs = static_cast<DLvc*>(plexes.back().get());
  }

  void Close() {
    for (auto& plex : plexes) plex->UnLoad(true);
    pieces->UnLoad(true);
  }

  StoreDocument doc;
  std::unique_ptr<DPieceTable> pieces;
  DTextObject text;
  std::unique_ptr<PieceEditor> editor;
  std::vector<std::unique_ptr<DPlex>> plexes;  // the paragraph-level cache last

 private:
  static std::unique_ptr<DPlex> MakePlex(uint32_t kind) {
    if (kind == DLvc::kKind) return std::make_unique<DLvc>();
    if (IsRangeKind(kind)) return std::make_unique<DRangePlex>();
    return std::make_unique<DPointPlex>();
  }

  static std::vector<uint32_t> PositionsOf(const DPlex& plex) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; plex.HasPositions() && i <= plex.GetCount(); ++i) out.push_back(plex.Cp(i));
    return out;
  }

  // The cache over the model text's paragraphs (entries not in a list), placed in the table stream.
  BrmResult PlaceCache() {
    const std::vector<uint32_t> bounds = ParagraphBounds(editor->model);
    const std::vector<uint8_t> bytes = StoredPlex(bounds, std::vector<uint8_t>(8 * (bounds.size() - 1), 0));
    DStream* table = doc.TableStream();
    uint32_t position = 0;
    unsigned written = 0;
    BrmResult result = table->RequestSpace(static_cast<uint32_t>(bytes.size()), false, true, &position);
    if (result == NO_ERROR) result = table->Seek(position, IBrmStream::kFromStart);
    if (result == NO_ERROR) result = table->Write(static_cast<unsigned>(bytes.size()), bytes.data(), &written);
    if (result != NO_ERROR) return result;
    doc.Fib()->SetDataPos(DLvc::kKind, position);
    doc.Fib()->SetDataLength(DLvc::kKind, static_cast<uint32_t>(bytes.size()));
    plexes.push_back(MakePlex(DLvc::kKind));
    return plexes.back()->Load(doc.Params(), DLvc::kKind);
  }
};

// Where an edit at document CP cp of the story starting at start falls in a plex's count: the
// document CP, or for a plex of one story's CPs the story CP (none for another story's edit).
bool PlexPosition(const DPlex& plex, DomainType story, uint32_t start, uint32_t cp, uint32_t* at) {
  const DomainType own = GetPlexLayout(plex.GetDataKind()).story;
  *at = own == kDomainNone ? cp : cp - start;
  return own == kDomainNone || own == story;
}

// One change in a random story: text (now and then with a paragraph mark) inserted, or a range
// removed, never the story's last character; the model's expectation follows.
BrmResult RandomChange(StoryRun& run, std::mt19937& random, Expected* expected) {
  std::vector<DomainType> editable;
  for (size_t s = 0; s < expected->stories.size(); ++s)
    if (expected->stories[s] >= 2) editable.push_back(kStories[s]);
  const DomainType story = editable[random() % editable.size()];
  bool changed = false;
  run.doc.Domains()->SetCurrentDomain(story, &changed);
  const uint32_t start = run.doc.Domains()->StoryStart(story);
  const uint32_t length = expected->stories[story];
  const uint32_t from = start + random() % (length - 1);
  // A story keeps two characters at least, so that every story edited stays editable.
  if (random() % 2 == 0 || length <= 2) {
    std::u16string typed(1 + random() % 8, u'a');
    for (char16_t& c : typed) c = char16_t(u'a' + random() % 26);
    if (random() % 4 == 0) typed[random() % typed.size()] = u'\r';
    const auto count = static_cast<uint32_t>(typed.size());
    for (size_t i = 0; i + 1 < run.plexes.size(); ++i) {
      uint32_t at = 0;
      if (!PlexPosition(*run.plexes[i], story, start, from, &at)) continue;
      if (IsRangeKind(run.plexes[i]->GetDataKind())) InsertIntoBounds(expected->plexes[i], at, count);
      else InsertIntoPoints(expected->plexes[i], at, count);
    }
    expected->stories[story] += count;
    return run.editor->Insert(from, typed);
  }
  const uint32_t end = from + 1 + random() % std::min<uint32_t>({12, start + length - 1 - from, length - 2});
  for (size_t i = 0; i + 1 < run.plexes.size(); ++i) {
    uint32_t a = 0, b = 0;
    if (!PlexPosition(*run.plexes[i], story, start, from, &a) || !PlexPosition(*run.plexes[i], story, start, end, &b))
      continue;
    if (IsRangeKind(run.plexes[i]->GetDataKind())) RemoveFromBounds(expected->plexes[i], a, b);
    else RemoveFromPoints(expected->plexes[i], a, b);
  }
  expected->stories[story] -= end - from;
  return run.editor->Remove(from, end);
}

// The positions compared with the model's. A file may close a plex with a final CP below its last
// point (LibreOffice closes the bookmark plexes at the main text's end while a bookmark lies in a
// footnote); the plexes take their positions as sorted, and where such a plex's positions go after
// edits near its end is their own affair: it is left out here (undoing everything still gives back
// its bytes, and the reload its positions).
std::vector<uint32_t> Compared(const std::vector<uint32_t>& positions, const std::vector<uint32_t>& original) {
  const size_t n = original.size();
  return n >= 2 && original[n - 1] < original[n - 2] ? std::vector<uint32_t>() : positions;
}

// The last change made, undone or redone, for a failure's message.
std::string LastChange(const PieceEditor& editor) {
  if (editor.edits.empty()) return {};
  const PieceEditor::Edit& edit = editor.edits[editor.done > 0 ? editor.done - 1 : 0];
  return std::string("; last change: ") + (edit.insert ? "inserted " : "removed ") + std::to_string(edit.count) +
         " at " + std::to_string(edit.from) + " in story " + std::to_string(edit.story);
}

// The run on one document: every state after a change is kept, so that undo and redo are checked
// against the state they return to.
void RunEdits(StoryRun& run, uint32_t seed, int steps) {
  std::mt19937 random(seed);
  const std::u16string originalText = run.editor->model;
  const auto originalPieces = PieceStates(*run.pieces);
  std::vector<std::vector<uint8_t>> originalBytes;
  for (auto& plex : run.plexes) originalBytes.push_back(plex->Serialize());
  std::vector<Expected> states{run.Now()};
  size_t undone = 0, redone = 0, made = 0;
  for (int step = 0; step < steps; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    if (step == steps / 2) {
      run.Reload();
      if (::testing::Test::HasFatalFailure()) return;
    }
    PieceEditor& editor = *run.editor;
    const uint32_t roll = random() % 10;
    if (roll < 2 && editor.done > 0) {
      ASSERT_EQ(editor.Undo(), NO_ERROR);
      ++undone;
    } else if (roll < 3 && editor.done < editor.edits.size()) {
      ASSERT_EQ(editor.Redo(), NO_ERROR);
      ++redone;
    } else {
      states.resize(editor.done + 1);
      Expected next = states.back();
      ASSERT_EQ(RandomChange(run, random, &next), NO_ERROR);
      states.push_back(next);
      ++made;
    }
    ASSERT_EQ(editor.Read(), editor.model);
    const Expected& expected = states[editor.done];
    const Expected now = run.Now();
    ASSERT_EQ(now.stories, expected.stories);
    for (size_t i = 0; i + 1 < run.plexes.size(); ++i)
      ASSERT_EQ(Compared(now.plexes[i], states[0].plexes[i]), Compared(expected.plexes[i], states[0].plexes[i]))
          << "plex of kind " << run.plexes[i]->GetDataKind() << LastChange(editor);
    ASSERT_EQ(now.plexes.back(), ParagraphBounds(editor.model)) << "the paragraph-level cache";
  }
  EXPECT_GT(undone, 0u);
  EXPECT_GT(redone, 0u);
  EXPECT_GT(made, 0u);
  while (run.editor->done > 0) ASSERT_EQ(run.editor->Undo(), NO_ERROR);
  EXPECT_EQ(run.editor->Read(), originalText);
  EXPECT_TRUE(SamePieces(PieceStates(*run.pieces), originalPieces));
  EXPECT_EQ(run.Stories(), states[0].stories);
  for (size_t i = 0; i < run.plexes.size(); ++i)
    EXPECT_EQ(run.plexes[i]->Serialize(), originalBytes[i]) << "plex of kind " << run.plexes[i]->GetDataKind();
}

TEST(EveryStoryEdit, LibreOfficesFixtureFollowsEditsInEveryStory) {
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string folder = officina::test::RunPythonCachedFolder(
      officina::test::SourceDir() + "/lettrino-engine/store/bookmarks/tests/oracle/make_reference_fixtures.py",
      {officina::test::kOracleOutputFolder});
  ASSERT_FALSE(folder.empty());
  StoryRun run;
  ASSERT_EQ(run.Open(folder + "/references.doc"), NO_ERROR);
  size_t stories = 0;
  for (uint32_t length : run.Stories()) stories += length >= 2 ? 1 : 0;
  EXPECT_GE(stories, 3u);  // main text, footnotes, endnotes
  RunEdits(run, 64, 160);
  run.Close();
}

// Corpus documents with text in at least two stories and not too long to read after every step.
TEST(EveryStoryEdit, CorpusDocumentsFollowEditsInEveryStory) {
  const std::vector<CorpusDoc> docs = LoadCorpusDocs();
  if (docs.empty()) GTEST_SKIP() << "the shared corpus (../shared/corpus) is absent";
  size_t edited = 0;
  for (size_t n = 0; n < docs.size() && edited < 4; ++n) {
    SCOPED_TRACE(docs[n].path);
    StoryRun run;
    if (run.Open(docs[n].loaded) != NO_ERROR) continue;
    size_t stories = 0;
    for (uint32_t length : run.Stories()) stories += length >= 2 ? 1 : 0;
    if (stories < 2 || run.editor->model.size() > 20000) {
      run.Close();
      continue;
    }
    ++edited;
    RunEdits(run, static_cast<uint32_t>(n), 100);
    run.Close();
  }
  std::printf("edited every story of %zu corpus documents\n", edited);
  EXPECT_GT(edited, 0u);
}

}  // namespace every_story
}  // namespace lettrino::test
