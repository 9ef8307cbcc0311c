// Bookmarks over a hand-made document: text insertions and removals, added, renamed and removed
// bookmarks against a model of the three tables, undone and redone change by change; and the edge
// cases of text removal, typing at a bookmark's ends, emptied tables and damaged links.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <random>
#include <string>
#include <vector>

#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/bookmarks/DAndRef.h"
#include "lettrino-engine/store/bookmarks/DBkmkMgr.h"
#include "lettrino-engine/store/bookmarks/tests/BookmarkModel.h"
#include "lettrino-engine/store/strings/StringTableText.h"
#include "lettrino-engine/store/tests/support/HandDocument.h"
#include "lettrino-engine/store/tests/support/StoreDocument.h"
#include "lettrino-engine/store/tests/support/StoredBytes.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

using Bytes = std::vector<uint8_t>;
using test::BookmarkModel;

constexpr int32_t kMainLength = 300;

// Builds the stored name table: three 16-bit header values, the second being the number of names,
// then for each name its length in UTF-16 units and the units themselves, with no terminator.
Bytes NameTable(const std::vector<std::u16string>& names) {
  Bytes out;
  test::PutLe16(&out, 0xFFFF);
  test::PutLe16(&out, static_cast<uint32_t>(names.size()));
  test::PutLe16(&out, 0);
  for (const std::u16string& name : names) {
    test::PutLe16(&out, static_cast<uint32_t>(name.size()));
    for (char16_t unit : name) test::PutLe16(&out, unit);
  }
  return out;
}

// Builds the stored first plex: every start, the final CP, and then one record of link and zero
// word per start. Five bookmarks take 6 * 4 + 5 * 4 = 44 bytes. A damaged link of -1 is written as
// 0xFFFF by the cast, so tests can store one.
Bytes FirstPlexBytes(const BookmarkModel& model) {
  Bytes out;
  for (const BookmarkModel::First& f : model.firsts) test::PutLe32(&out, f.cp);
  test::PutLe32(&out, model.finalCp);
  for (const BookmarkModel::First& f : model.firsts) {
    test::PutLe16(&out, static_cast<uint16_t>(f.ibkl));
    test::PutLe16(&out, 0);
  }
  return out;
}

// Last positions carry no records, so five of them take just six 4-byte values, the sixth being
// the final CP.
Bytes LastPlexBytes(const BookmarkModel& model) {
  Bytes out;
  for (uint32_t cp : model.lasts) test::PutLe32(&out, cp);
  test::PutLe32(&out, model.finalCp);
  return out;
}

std::u16string Units(const VString& text) {
  std::u16string units;
  EXPECT_EQ(StringTableUnits(text, &units), NO_ERROR);
  return units;
}

// The manager's three tables read back as a model.
BookmarkModel Read(const DBkmkMgr& manager) {
  BookmarkModel model;
  const DBkmk& first = manager.FirstPlex();
  const DBkmk& last = manager.LastPlex();
  for (uint32_t i = 0; i < first.GetCount(); ++i) {
    uint32_t cp = 0;
    wdBKF bkf;
    EXPECT_EQ(first.GetPointByIndex(i, &cp, &bkf), NO_ERROR);
    model.firsts.push_back({cp, bkf.ibkl});
  }
  // The final CP is stored one past the last entry. A cleared plex has no positions at all, so
  // finalCp then stays 0, which the model's comparison ignores when there are no bookmarks.
  if (first.HasPositions()) first.GetPointByIndex(first.GetCount(), &model.finalCp, nullptr);
  for (uint32_t i = 0; i < last.GetCount(); ++i) {
    uint32_t cp = 0;
    EXPECT_EQ(last.GetPointByIndex(i, &cp, nullptr), NO_ERROR);
    model.lasts.push_back(cp);
  }
  // The loop is bounded by the name table's own count, not the first plex's, so a surplus or
  // missing name shows up as a difference from the model.
  for (uint32_t i = 0; i < manager.Names().EntryCount(); ++i) {
    VString name;
    EXPECT_EQ(manager.Names().GetBookmarkName(i, &name), NO_ERROR);
    model.names.push_back(Units(name));
  }
  return model;
}

// A hand-made document of kMainLength characters with the model's bookmarks, and its manager.
struct BookmarkDocument {
  explicit BookmarkDocument(const BookmarkModel& initial) : doc(officina::test::MakeTempDir()), model(initial) {
    doc.SetStory(DFib::kCcpText, kMainLength);
    // An empty model stores none of the three structures, which gives a document that has no
    // bookmark tables rather than empty ones.
    if (!model.firsts.empty()) {
      doc.PutStructure(DBkmkMgr::kNameKind, NameTable(model.names));
      doc.PutStructure(DBkmkMgr::kFirstKind, FirstPlexBytes(model));
      doc.PutStructure(DBkmkMgr::kLastKind, LastPlexBytes(model));
    }
    // Everything has to be in the document before this, as Open loads the manager from it.
    Open();
  }
  // A document of another's story lengths and bookmark structures, as they are stored there.
  explicit BookmarkDocument(test::StoreDocument* from) : doc(officina::test::MakeTempDir()) {
    for (uint32_t story = DFib::kCcpText; story <= DFib::kCcpHdrTxbx; ++story)
      doc.SetStory(story, from->Fib()->GetFib()->longWords[story]);
    for (uint32_t kind : {DBkmkMgr::kNameKind, DBkmkMgr::kFirstKind, DBkmkMgr::kLastKind}) {
      // A structure the source lacks has length 0: the read is skipped and an empty one is put.
      std::vector<uint8_t> bytes(from->Fib()->GetDataLength(kind));
      unsigned got = 0;
      if (!bytes.empty())
        from->TableStream()->GetFile()->ReadAt(from->Fib()->GetDataPos(kind), static_cast<unsigned>(bytes.size()),
                                                bytes.data(), &got);
      doc.PutStructure(kind, bytes);
    }
    Open();
    // The expected state starts from what the manager loaded, since the contents of the source
    // aren't known in advance.
    model = Read(manager);
  }
  // The message goes into the parameters before the manager loads from them. The null helper means
  // that no text box start is recognised in these tests. Adding the manager to the document lets
  // the document's start, end, undo, redo and flush reach it.
  void Open() {
    EXPECT_EQ(doc.Open(), NO_ERROR);
    message = new DDataChangeMessage;
    doc.Params()->dataChangeMessage = message;
    EXPECT_EQ(manager.Load(doc.Params(), nullptr), NO_ERROR);
    doc.AddObject(&manager);
  }
  // The manager is unloaded before the fixture gives up the reference it got by creating the
  // message.
  ~BookmarkDocument() {
    manager.UnLoad(true);
    message->Release();
  }
  uint32_t Total() { return static_cast<uint32_t>(doc.Fib()->GetTotalTextCount()); }

  // One change each, as the model makes them: the general change log's record, the edit, the model.
  struct Step {
    int kind;  // 0 insert, 1 remove, 2 add, 3 rename, 4 remove bookmark
    // For an insertion, a is the CP and b the number of characters; for a removal they bound [a,
    // b); for an added bookmark they are its first and last CP. Renaming and removing a bookmark
    // use a as its index and ignore b.
    uint32_t a, b;
    std::u16string name;
    bool footnote = false;  // a text edit of the footnote story
  };
  // The story's length in the block follows a text edit.
  void Adjust(const Step& step, int32_t delta) {
    if (step.footnote) doc.Fib()->AdjustFootnoteTextCount(delta);
    else doc.Fib()->AdjustMainTextCount(delta);
  }
  // Describes a text edit in the general change log and leaves the log empty for bookmark edits.
  // Apply, Undo and Redo each call it before they turn to the document, so all three run with the
  // same record in place.
  void SetRecord(const Step& step) {
    DGenericChange* log = doc.Changes();
    log->ClearCurrentChange();
    if (step.kind == 0) log->AddText(DGenericChange::kNoTextbox, step.a, step.b);
    if (step.kind == 1) log->RemoveText(DGenericChange::kNoTextbox, step.a, step.b);
  }
  // Makes one step as one logged change, on the manager and on the model alike. The order is
  // record, start, edit, end; a failed edit skips the end and returns its error.
  BrmResult Apply(const Step& step) {
    SetRecord(step);
    BrmResult result = doc.Start();
    VString name;
    StringTableSetUnits(step.name, &name);
    if (result == NO_ERROR) {
      switch (step.kind) {
        case 0:
          result = manager.AddText(step.a, static_cast<int32_t>(step.b));
          Adjust(step, static_cast<int32_t>(step.b));
          model.Insert(step.a, step.b);
          break;
        case 1:
          result = manager.RemoveText(step.a, step.b);
          // The two story starts here are CP 0 and the CP just after the main text, such as 300
          // for a main story of 300 characters. The length must still be the old one both for this
          // test and for the manager, so Adjust comes after them.
          model.RemoveText(step.a, step.b,
                           step.a == 0 || step.a == static_cast<uint32_t>(doc.Fib()->GetMainTextCount()));
          Adjust(step, -static_cast<int32_t>(step.b - step.a));
          break;
        case 2:
          // The first bookmark brings the plexes into being, so the model takes its final CP from
          // the text as it is now: 302 for 300 characters. Any value left from earlier bookmarks
          // is stale.
          if (model.firsts.empty()) model.finalCp = Total() + 2;
          result = manager.AddBookmark(step.a, step.b, name);
          model.Add(step.a, step.b, step.name);
          break;
        case 3:
          result = manager.RenameBookmark(step.a, name);
          model.names[step.a] = step.name;
          break;
        default:
          result = manager.RemoveBookmark(step.a);
          model.Remove(step.a);
          break;
      }
    }
    if (result == NO_ERROR) result = doc.End();
    doc.Changes()->ClearCurrentChange();
    return result;
  }
  // Takes back one step and then reverses its length change: an insertion of 5 gives -5, a removal
  // of 10 to 20 gives +10. The model isn't touched, so callers compare with a state they saved.
  BrmResult Undo(const Step& step) {
    SetRecord(step);
    BrmResult result = doc.Undo();
    doc.Changes()->ClearCurrentChange();
    if (step.kind == 0) Adjust(step, -static_cast<int32_t>(step.b));
    if (step.kind == 1) Adjust(step, static_cast<int32_t>(step.b - step.a));
    return result;
  }
  // Repeats the step with the same length change as Apply. The model is again left alone.
  BrmResult Redo(const Step& step) {
    SetRecord(step);
    BrmResult result = doc.Redo();
    doc.Changes()->ClearCurrentChange();
    if (step.kind == 0) Adjust(step, static_cast<int32_t>(step.b));
    if (step.kind == 1) Adjust(step, -static_cast<int32_t>(step.b - step.a));
    return result;
  }

  test::HandDocument doc;
  DDataChangeMessage* message = nullptr;
  DBkmkMgr manager;
  BookmarkModel model;
};

// Bookmarks as LibreOffice's fixture holds them: empty at the story's start, one over the first
// paragraph, two overlapping, one empty mid-paragraph.
BookmarkModel Initial() {
  BookmarkModel model;
  model.finalCp = kMainLength + 2;
  model.Add(0, 27, u"whole");
  // Added second but starting at the same CP as the first, so it goes behind it in the first plex,
  // while its last CP sorts ahead. The links cross: index 0 leads to last 1 and index 1 to last 0.
  model.Add(0, 0, u"atStart");
  model.Add(28, 38, u"over1");
  model.Add(34, 44, u"over2");
  model.Add(54, 54, u"empty");
  return model;
}

// Gives a state as one line for failure messages; the initial bookmarks read
// [0->1][0->0][28->2][34->3][54->4] lasts 0 27 38 44 54 final 302 names 5. Only the number of
// names appears, so equal descriptions don't prove equal states.
std::string Describe(const BookmarkModel& model) {
  std::string out;
  for (size_t i = 0; i < model.firsts.size(); ++i)
    out += "[" + std::to_string(model.firsts[i].cp) + "->" + std::to_string(model.firsts[i].ibkl) + "]";
  out += " lasts";
  for (uint32_t cp : model.lasts) out += " " + std::to_string(cp);
  if (!model.firsts.empty()) out += " final " + std::to_string(model.finalCp);
  out += " names " + std::to_string(model.names.size());
  return out;
}

// Random edits of every kind, each a change, checked against the model; then every change undone
// and redone, each state checked; then what is flushed.
void RunRandomEdits(BookmarkDocument& document, uint32_t seed, int changes) {
  // The generator's sequence is fixed by the standard and is reduced with a plain remainder, so a
  // seed gives the same numbers with any library.
  std::mt19937 random(seed);
  // Checks the loaded tables before any edit, so that a loading error isn't blamed on the first
  // step.
  ASSERT_EQ(Describe(Read(document.manager)), Describe(document.model));
  std::vector<BookmarkDocument::Step> steps;
  // Holds one state more than there are steps: states[k] is the state before step k and states[k +
  // 1] the one after it.
  std::vector<BookmarkModel> states = {document.model};
  for (int n = 0; n < changes; ++n) {
    // Edits reach the main story and the footnote story behind it.
    const uint32_t mainLength = static_cast<uint32_t>(document.doc.Fib()->GetMainTextCount());
    const uint32_t length = mainLength + static_cast<uint32_t>(document.doc.Fib()->GetFootnoteTextCount());
    BookmarkDocument::Step step{static_cast<int>(random() % 5), 0, 0, u""};
    const uint32_t count = static_cast<uint32_t>(document.model.firsts.size());
    // Renaming and removing need a bookmark to pick, and a remainder by a count of 0 would be
    // undefined, so an add takes their place.
    if ((step.kind == 3 || step.kind == 4) && count == 0) step.kind = 2;
    // The removal below takes a remainder by length - 1, which has to be above 0.
    if (step.kind == 1 && length < 2) step.kind = 0;
    switch (step.kind) {
      case 0:
        // Often at a bookmark's ends, where the rules differ.
        step.a = random() % 2 == 0 && count > 0 ? (random() % 2 ? document.model.firsts[random() % count].cp
                                                                 : document.model.lasts[random() % count])
                                                : static_cast<uint32_t>(random() % length);
        step.b = 1 + random() % 6;
        // A bookmark's position may lie past the last character of the two stories, so it is
        // pulled back to their end.
        if (step.a > length) step.a = length;
        // At the boundary the text goes to the footnote story if there is one. With 300 main
        // characters and a length of 320, CP 300 is a footnote edit; with a length of 300 it
        // extends the main story.
        step.footnote = step.a > mainLength || (step.a == mainLength && length > mainLength);
        break;
      case 1:
        step.a = random() % 2 == 0 && count > 0 ? document.model.firsts[random() % count].cp : random() % (length - 1);
        // Keeps at least one character after a, so the range is never empty.
        if (step.a >= length) step.a = length - 1;
        step.footnote = step.a >= mainLength;
        // The range is 1 to 20 characters long and ends at the text's end at the latest.
        step.b = step.a + 1 + random() % std::min<uint32_t>(20, length - step.a);
        // A removal stays within the story it starts in: with 300 main characters, 295 to 310 is
        // cut to 295 to 300. Adjust can only change the length of one story per step.
        if (step.b > (step.footnote ? length : mainLength)) step.b = step.footnote ? length : mainLength;
        break;
      case 2:
        step.a = random() % length;
        // About a third of the new bookmarks are empty by choice, because text removal treats
        // those differently. The others reach up to 29 characters on, capped at the end of the
        // text.
        step.b = random() % 3 == 0 ? step.a : std::min(length, step.a + static_cast<uint32_t>(random() % 30));
        step.name = u"m" + std::u16string(1, static_cast<char16_t>(u'a' + random() % 26)) +
                    std::u16string(1, static_cast<char16_t>(u'0' + n % 10));
        break;
      case 3:
        step.a = random() % count;
        step.name = u"renamed" + std::u16string(1, static_cast<char16_t>(u'a' + n % 26));
        break;
      default:
        step.a = random() % count;
        break;
    }
    SCOPED_TRACE(n);
    SCOPED_TRACE(step.kind);
    ASSERT_EQ(document.Apply(step), NO_ERROR);
    // The descriptions are compared first for a readable failure; the full comparison after it
    // also covers the texts of the names.
    ASSERT_EQ(Describe(Read(document.manager)), Describe(document.model)) << step.a << " " << step.b;
    ASSERT_TRUE(Read(document.manager) == document.model);
    steps.push_back(step);
    states.push_back(document.model);
  }
  // Undo takes back the latest change, so the steps run backwards, each paired with its own record
  // and the state saved before it.
  for (size_t k = steps.size(); k-- > 0;) {
    SCOPED_TRACE(k);
    ASSERT_EQ(document.Undo(steps[k]), NO_ERROR);
    ASSERT_EQ(Describe(Read(document.manager)), Describe(states[k]));
    ASSERT_TRUE(Read(document.manager) == states[k]);
  }
  // Starts from the fully undone document and must pass through the same states in the original
  // order.
  for (size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(document.Redo(steps[k]), NO_ERROR);
    ASSERT_TRUE(Read(document.manager) == states[k + 1]) << Describe(Read(document.manager)) << " vs "
                                                           << Describe(states[k + 1]);
  }
  // What is flushed is what was read.
  ASSERT_EQ(document.doc.Flush(), NO_ERROR);
  // Only Apply moves the model, so after the last redo it describes the document again. With no
  // bookmarks the expected bytes would still hold a final CP, while cleared tables are stored with
  // length 0, so that case is left out.
  if (!document.model.firsts.empty()) {
    EXPECT_EQ(document.doc.Structure(DBkmkMgr::kFirstKind), FirstPlexBytes(document.model));
    EXPECT_EQ(document.doc.Structure(DBkmkMgr::kLastKind), LastPlexBytes(document.model));
    EXPECT_EQ(document.doc.Structure(DBkmkMgr::kNameKind), NameTable(document.model.names));
  }
}

// Every seed gets a new document, so one run's edits don't affect the next.
TEST(Bookmarks, RandomEditsFollowTheModelAndUndoRedoGiveEveryStateBack) {
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(seed);
    BookmarkDocument document(Initial());
    RunRandomEdits(document, seed, 120);
  }
}

// The same edits on bookmarks stored by LibreOffice, which may be laid out unlike the hand-made
// ones. The test is skipped where LibreOffice isn't available, but fails if the script yields no
// folder.
TEST(Bookmarks, LibreOfficesFixtureFollowsRandomEdits) {
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string folder = officina::test::RunPythonCachedFolder(
      officina::test::SourceDir() + "/lettrino-engine/store/bookmarks/tests/oracle/make_reference_fixtures.py",
      {officina::test::kOracleOutputFolder});
  ASSERT_FALSE(folder.empty());
  test::StoreDocument fixture;
  ASSERT_EQ(fixture.Open(folder + "/references.doc", officina::test::MakeTempDir()), NO_ERROR);
  for (uint32_t seed : {11u, 12u, 13u}) {
    SCOPED_TRACE(seed);
    // The structures are copied out of the fixture, so each seed starts from the stored state and
    // the fixture itself isn't edited.
    BookmarkDocument document(&fixture);
    ASSERT_EQ(document.model.names.size(), 6u);
    RunRandomEdits(document, seed, 80);
  }
}

}  // namespace
}  // namespace lettrino

namespace lettrino {
namespace {

// Builds a state by adding the marks in turn, which works out the links. The order of the list
// matters only among equal positions, where a later mark goes behind. The final CP is 302 even for
// an empty list.
BookmarkModel Marks(const std::vector<std::tuple<uint32_t, uint32_t, std::u16string>>& marks) {
  BookmarkModel model;
  model.finalCp = kMainLength + 2;
  for (const auto& mark : marks) model.Add(std::get<0>(mark), std::get<1>(mark), std::get<2>(mark));
  return model;
}

// Each row gives the bookmarks before, the range removed and the bookmarks expected after, then
// checks that undo restores the first set.
TEST(Bookmarks, TextRemovalEdgeCases) {
  struct Case {
    const char* what;
    std::vector<std::tuple<uint32_t, uint32_t, std::u16string>> marks;
    uint32_t a, b;
    std::vector<std::tuple<uint32_t, uint32_t, std::u16string>> after;
  };
  const Case cases[] = {
      {"exact cover with h = b is deleted", {{10, 20, u"x"}, {40, 50, u"y"}}, 10, 20, {{30, 40, u"y"}}},
      {"starting inside is collapsed to a and kept", {{15, 30, u"x"}}, 10, 20, {{10, 20, u"x"}}},
      {"ending inside keeps its start", {{5, 15, u"x"}}, 10, 20, {{5, 10, u"x"}}},
      {"wholly around stays and shrinks", {{5, 25, u"x"}}, 10, 20, {{5, 15, u"x"}}},
      {"empty strictly inside is deleted", {{15, 15, u"x"}, {100, 110, u"y"}}, 10, 20, {{90, 100, u"y"}}},
      {"empty at a mid-paragraph stays", {{10, 10, u"x"}}, 10, 20, {{10, 10, u"x"}}},
      {"empty at the story's first CP is deleted", {{0, 0, u"x"}, {50, 60, u"y"}}, 0, 5, {{45, 55, u"y"}}},
      {"empty at b stays at a", {{20, 20, u"x"}}, 10, 20, {{10, 10, u"x"}}},
      {"starting at a and ending after stays", {{10, 30, u"x"}}, 10, 20, {{10, 20, u"x"}}},
      {"overlapping: one deleted, one kept", {{10, 18, u"x"}, {15, 30, u"y"}}, 10, 20, {{10, 20, u"y"}}},
      {"every bookmark deleted clears the tables", {{10, 12, u"x"}, {14, 14, u"y"}}, 10, 20, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BookmarkDocument document(Marks(c.marks));
    ASSERT_EQ(document.Apply({1, c.a, c.b, u""}), NO_ERROR);
    // This state keeps the final CP of 302, whereas removing 10 characters leaves 292. That is why
    // the entries are compared one by one here, and the whole state, final CP included, against
    // the document's model.
    BookmarkModel expected = Marks(c.after);
    const BookmarkModel read = Read(document.manager);
    ASSERT_EQ(read.firsts.size(), expected.firsts.size());
    for (uint32_t i = 0; i < read.firsts.size(); ++i) {
      EXPECT_EQ(read.firsts[i].cp, expected.firsts[i].cp);
      // Compares the CPs the links lead to, so the links are checked by their effect.
      EXPECT_EQ(read.LastOf(i), expected.LastOf(i));
      EXPECT_EQ(read.names[i], expected.names[i]);
    }
    EXPECT_TRUE(read == document.model) << Describe(read) << " vs " << Describe(document.model);
    // When the last bookmark goes, the tables must be gone too, not just empty with a final CP
    // left behind.
    if (c.after.empty()) {
      EXPECT_FALSE(document.manager.FirstPlex().HasPositions());
      EXPECT_FALSE(document.manager.LastPlex().HasPositions());
      EXPECT_FALSE(document.manager.Names().HasTable());
    }
    ASSERT_EQ(document.Undo({1, c.a, c.b, u""}), NO_ERROR);
    EXPECT_TRUE(Read(document.manager) == Marks(c.marks)) << Describe(Read(document.manager));
  }
}

// Replacing selected text is a removal and an insertion between one start and one end, so a single
// undo has to reverse both.
TEST(Bookmarks, TypingOverASelectionIsOneChangeUndoneAndRedoneWhole) {
  const BookmarkModel original =
      Marks({{0, 0, u"start"}, {5, 12, u"into"}, {10, 20, u"same"}, {12, 15, u"inside"}, {18, 30, u"out"},
             {20, 20, u"atEnd"}, {40, 50, u"later"}});
  BookmarkDocument document(original);
  DGenericChange* log = document.doc.Changes();
  // Puts both halves of the edit in one record. It is called again before undo and redo, since
  // they need the same record as the edit.
  auto record = [log] {
    log->ClearCurrentChange();
    log->RemoveText(DGenericChange::kNoTextbox, 10, 20);
    log->AddText(DGenericChange::kNoTextbox, 10, 4);
  };
  record();
  ASSERT_EQ(document.doc.Start(), NO_ERROR);
  ASSERT_EQ(document.manager.RemoveText(10, 20), NO_ERROR);
  ASSERT_EQ(document.manager.AddText(10, 4), NO_ERROR);
  ASSERT_EQ(document.doc.End(), NO_ERROR);
  BookmarkModel expected = original;
  // CP 10 isn't a story start, hence false. The removal deletes 10-20 and 12-15, turns 5-12 into
  // 5-10, 18-30 into 10-20, the empty 20-20 into 10-10 and 40-50 into 30-40. Typing 4 characters
  // at 10 then moves only points beyond 10, giving 10-24 and 34-44.
  expected.RemoveText(10, 20, false);
  expected.Insert(10, 4);
  ASSERT_TRUE(Read(document.manager) == expected) << Describe(Read(document.manager)) << " vs " << Describe(expected);
  record();
  ASSERT_EQ(document.doc.Undo(), NO_ERROR);
  EXPECT_TRUE(Read(document.manager) == original) << Describe(Read(document.manager));
  record();
  ASSERT_EQ(document.doc.Redo(), NO_ERROR);
  EXPECT_TRUE(Read(document.manager) == expected) << Describe(Read(document.manager));
}

// Only points beyond the insertion CP move. For bookmark 10-20, typing 5 characters at 10 leaves
// the first CP and moves the last to 25, so the text joins the bookmark; at 20 neither point moves
// and the text stays outside.
TEST(Bookmarks, TypingAtTheEnds) {
  struct Case {
    const char* what;
    uint32_t at;
    uint32_t first, last;
  };
  const Case cases[] = {{"at the first CP extends it", 10, 10, 25},
                        {"at the last CP stays outside", 20, 10, 20},
                        {"inside grows it", 15, 10, 25},
                        {"before moves it", 5, 15, 25},
                        {"after leaves it", 21, 10, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BookmarkDocument document(Marks({{10, 20, u"x"}}));
    ASSERT_EQ(document.Apply({0, c.at, 5, u""}), NO_ERROR);
    uint32_t first = 0, last = 0;
    ASSERT_EQ(document.manager.GetBookmarkRange(0, &first, &last), NO_ERROR);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
    ASSERT_EQ(document.Undo({0, c.at, 5, u""}), NO_ERROR);
    ASSERT_EQ(document.manager.GetBookmarkRange(0, &first, &last), NO_ERROR);
    EXPECT_EQ(first, 10u);
    EXPECT_EQ(last, 20u);
  }
}

TEST(Bookmarks, RemovingTheLastBookmarkClearsAllThreeAndUndoRestoresThem) {
  BookmarkDocument document(Marks({{10, 20, u"only"}}));
  // Kept from before the removal, so that the table flushed after undo can be compared byte for
  // byte.
  const Bytes names = document.doc.Structure(DBkmkMgr::kNameKind);
  ASSERT_EQ(document.Apply({4, 0, 0, u""}), NO_ERROR);
  EXPECT_EQ(document.manager.GetCount(), 0u);
  EXPECT_FALSE(document.manager.FirstPlex().HasPositions());
  EXPECT_FALSE(document.manager.LastPlex().HasPositions());
  EXPECT_FALSE(document.manager.Names().HasTable());
  // The edit must also announce itself through the change message.
  EXPECT_NE(document.message->GetFlags() & DDataChangeMessage::kBookmarksChanged, 0u);
  // Flushing between removal and undo shows that the cleared tables are stored with length 0 and
  // that undo still works after they have been written.
  ASSERT_EQ(document.doc.Flush(), NO_ERROR);
  EXPECT_EQ(document.doc.Fib()->GetDataLength(DBkmkMgr::kFirstKind), 0u);
  EXPECT_EQ(document.doc.Fib()->GetDataLength(DBkmkMgr::kNameKind), 0u);
  ASSERT_EQ(document.Undo({4, 0, 0, u""}), NO_ERROR);
  EXPECT_TRUE(Read(document.manager) == Marks({{10, 20, u"only"}}));
  ASSERT_EQ(document.doc.Flush(), NO_ERROR);
  EXPECT_EQ(document.doc.Structure(DBkmkMgr::kNameKind), names);
  ASSERT_EQ(document.Redo({4, 0, 0, u""}), NO_ERROR);
  EXPECT_EQ(document.manager.GetCount(), 0u);
}

// Covers a first bookmark, for which AddBookmark has to create all three structures, and then the
// arguments that the manager refuses.
TEST(Bookmarks, AddingToADocumentWithoutBookmarksCreatesTheTables) {
  BookmarkDocument document(BookmarkModel{});
  ASSERT_EQ(document.Apply({2, 5, 9, u"new"}), NO_ERROR);
  EXPECT_TRUE(Read(document.manager) == document.model);
  ASSERT_EQ(document.doc.Flush(), NO_ERROR);
  EXPECT_EQ(document.doc.Structure(DBkmkMgr::kNameKind), NameTable({u"new"}));
  EXPECT_EQ(document.doc.Structure(DBkmkMgr::kLastKind), LastPlexBytes(document.model));
  VString name;
  // Starts at a value that can't be right, so a lookup that writes nothing fails the check below.
  uint32_t index = 9;
  ASSERT_EQ(StringTableSetUnits(u"new", &name), NO_ERROR);
  ASSERT_EQ(document.manager.GetBookmarkIndexByName(name, &index), NO_ERROR);
  EXPECT_EQ(index, 0u);
  // One unit over the limit of 40. The refusals below come before any structure is changed, so
  // they can be tried without opening a change.
  ASSERT_EQ(StringTableSetUnits(std::u16string(41, u'n'), &name), NO_ERROR);
  EXPECT_EQ(document.manager.AddBookmark(1, 2, name), generalErrInvalidParameter);
  EXPECT_EQ(document.manager.RenameBookmark(0, name), generalErrInvalidParameter);
  ASSERT_EQ(StringTableSetUnits(u"x", &name), NO_ERROR);
  // The first CP lies after the last one.
  EXPECT_EQ(document.manager.AddBookmark(9, 2, name), generalErrInvalidParameter);
  // With one bookmark, index 1 is the first one out of range.
  EXPECT_EQ(document.manager.GetBookmarkName(1, &name), wdmErrEntryIndexOutOfRange);
  uint32_t first = 0, last = 0;
  EXPECT_EQ(document.manager.GetBookmarkRange(1, &first, &last), wdmErrEntryIndexOutOfRange);
  EXPECT_EQ(document.manager.RemoveBookmark(1), wdmErrEntryIndexOutOfRange);
}

TEST(Bookmarks, ALinkOutsideTheLastPlexIsNeverFollowed) {
  BookmarkModel damaged = Marks({{10, 20, u"a"}, {30, 40, u"b"}});
  // There are two last positions, so 7 points past them. The bookmark must read as empty at its
  // own first CP, 30.
  damaged.firsts[1].ibkl = 7;
  BookmarkDocument document(damaged);
  uint32_t first = 0, last = 0;
  ASSERT_EQ(document.manager.GetBookmarkRange(1, &first, &last), NO_ERROR);
  EXPECT_EQ(first, 30u);
  EXPECT_EQ(last, 30u);
  damaged.firsts[1].ibkl = -1;
  BookmarkDocument negative(damaged);
  ASSERT_EQ(negative.manager.GetBookmarkRange(1, &first, &last), NO_ERROR);
  EXPECT_EQ(last, 30u);
  // Removing it leaves the last plex alone; text removal over it neither follows the link.
  ASSERT_EQ(negative.manager.RemoveText(25, 35), NO_ERROR);
  ASSERT_EQ(negative.manager.RemoveBookmark(0), NO_ERROR);
  // Two last positions less the one of bookmark a leaves the one that b's damaged link never
  // reached.
  EXPECT_EQ(negative.manager.LastPlex().GetCount(), 1u);
}

// A document may hold a name table but no positions. The bookmark count comes from the first plex,
// so it is 0 in spite of the stray name.
TEST(Bookmarks, NamesWithoutPositionsStillTakeANewBookmark) {
  test::HandDocument doc(officina::test::MakeTempDir());
  doc.SetStory(DFib::kCcpText, kMainLength);
  doc.PutStructure(DBkmkMgr::kNameKind, NameTable({u"stray"}));
  ASSERT_EQ(doc.Open(), NO_ERROR);
  DBkmkMgr manager;
  ASSERT_EQ(manager.Load(doc.Params(), nullptr), NO_ERROR);
  EXPECT_EQ(manager.GetCount(), 0u);
  VString name;
  ASSERT_EQ(StringTableSetUnits(u"new", &name), NO_ERROR);
  // The name goes in at index 0, ahead of the stray one, so bookmark 0 finds its own name there.
  ASSERT_EQ(manager.AddBookmark(4, 8, name), NO_ERROR);
  uint32_t first = 0, last = 0;
  ASSERT_EQ(manager.GetBookmarkRange(0, &first, &last), NO_ERROR);
  EXPECT_EQ(first, 4u);
  EXPECT_EQ(last, 8u);
  ASSERT_EQ(manager.GetBookmarkName(0, &name), NO_ERROR);
  EXPECT_EQ(Units(name), u"new");
  // This test doesn't use BookmarkDocument, whose destructor would do the unloading.
  manager.UnLoad(true);
}

TEST(Bookmarks, InsertionIndexOfASortedArray) {
  const uint32_t sorted[] = {2, 4, 4, 9};
  struct Case {
    uint32_t value;
    bool present;
    uint32_t index;
  };
  // For the doubled 4 the lower index, 1, is expected; for 10, which is above everything, the
  // index equals the count.
  for (const Case& c : {Case{1, false, 0}, Case{2, true, 0}, Case{4, true, 1}, Case{5, false, 3}, Case{10, false, 4}}) {
    uint32_t index = 99;
    EXPECT_EQ(DBkmkMgr::GetInsertionIndex(sorted, 4, c.value, &index), c.present);
    EXPECT_EQ(index, c.index);
  }
  uint32_t index = 99;
  // A count of 0 gives index 0 and false even though the array itself has elements.
  EXPECT_FALSE(DBkmkMgr::GetInsertionIndex(sorted, 0, 3, &index));
  EXPECT_EQ(index, 0u);
}

}  // namespace
}  // namespace lettrino

namespace lettrino {
namespace {

// Bookmarks read from an Office Open XML story: starts with names, ends by start id, and the final
// CP dropping the starts left without an end (two in a row here).
TEST(Bookmarks, RawStartsAndEndsWhileAStoryIsRead) {
  BookmarkDocument document(BookmarkModel{});
  DBkmkMgr& manager = document.manager;
  VString name;
  for (const char16_t* text : {u"kept", u"open1", u"open2", u"later"}) {
    ASSERT_EQ(StringTableSetUnits(text, &name), NO_ERROR);
    // The count grows with each start, so the four starts lie at 0, 10, 20 and 30.
    const uint32_t cp = manager.GetCount() * 10;
    ASSERT_EQ(manager.AppendRawBookmarkStart(cp, name), NO_ERROR);
  }
  // Ends name their start by its index in reading order and may arrive in another order. Start 3
  // ends first, so it gets last position 0, and start 0 gets last position 1.
  ASSERT_EQ(manager.AppendRawBookmarkEnd(35, 3), NO_ERROR);
  ASSERT_EQ(manager.AppendRawBookmarkEnd(40, 0), NO_ERROR);
  // Only starts 0 to 3 exist, so an end for 9 is refused and must add no last position.
  EXPECT_EQ(manager.AppendRawBookmarkEnd(41, 9), wdmErrEntryIndexOutOfRange);
  ASSERT_EQ(manager.SetLastOffset(302), NO_ERROR);
  BookmarkModel expected;
  // The two open starts between them are gone, so the start at 30 moves from index 3 to 1, while
  // the links stay as the ends set them.
  expected.firsts = {{0, 1}, {30, 0}};
  expected.lasts = {35, 40};
  expected.names = {u"kept", u"later"};
  expected.finalCp = 302;
  EXPECT_TRUE(Read(manager) == expected) << Describe(Read(manager));
  uint32_t first = 0, last = 0;
  ASSERT_EQ(manager.GetBookmarkRange(0, &first, &last), NO_ERROR);
  EXPECT_EQ(last, 40u);
}

// The same raw reading for comment ranges, which keep a table of records beside their two plexes.
TEST(Comments, RawRangesWhileAStoryIsRead) {
  test::HandDocument doc(officina::test::MakeTempDir());
  doc.SetStory(DFib::kCcpText, 100);
  ASSERT_EQ(doc.Open(), NO_ERROR);
  DAndRef comments;
  ASSERT_EQ(comments.Load(doc.Params(), DAndRef::kReferenceKind), NO_ERROR);
  ASSERT_EQ(comments.AppendRawCommentStart(5), NO_ERROR);
  ASSERT_EQ(comments.AppendRawCommentStart(8), NO_ERROR);
  ASSERT_EQ(comments.AppendRawCommentStart(9), NO_ERROR);
  ASSERT_EQ(comments.AppendRawCommentEnd(12, 0), NO_ERROR);
  // Only the start at 5 has an end, so the starts at 8 and 9 are dropped here and their table
  // entries with them.
  ASSERT_EQ(comments.SetLastOffset(102), NO_ERROR);
  ASSERT_EQ(comments.FirstPlex().GetCount(), 1u);
  ASSERT_EQ(comments.Table().EntryCount(), 1u);
  wdATNBKMK record;
  ASSERT_EQ(comments.Table().GetAtnbkmk(0, &record), NO_ERROR);
  EXPECT_EQ(record.first, 1);
  EXPECT_EQ(record.tag, 0u);
  EXPECT_EQ(record.last, 255);
  uint32_t cp = 0;
  wdBKF bkf;
  ASSERT_EQ(comments.FirstPlex().GetPointByIndex(0, &cp, &bkf), NO_ERROR);
  EXPECT_EQ(cp, 5u);
  EXPECT_EQ(bkf.ibkl, 0);
  // With one last position, index 1 is the slot of the final CP, which must be the 102 set above.
  ASSERT_EQ(comments.LastPlex().GetPointByIndex(1, &cp, nullptr), NO_ERROR);
  EXPECT_EQ(cp, 102u);
  comments.UnLoad(true);
}

}  // namespace
}  // namespace lettrino
