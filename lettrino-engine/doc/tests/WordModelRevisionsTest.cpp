// The revision queries of the binary model on tracked.doc and authors.doc (fixtures/make_track_doc.py,
// make_authors_doc.py, change recording on) and the corpus's MarkAuthorsTable.doc: walking forwards
// and backwards meets the insertions and deletions LibreOffice reads in the document, with their
// authors, dates and texts; the queries at a position, the current
// revision and the hiding of deleted text; a document without revisions has none to walk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/doc/tests/OpenedDocument.h"
#include "lettrino-engine/host/DAppState.h"
#include "lettrino-engine/model/tests/support/RevisionWalk.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"

namespace lettrino::test {
namespace {

std::string RevisionFixture(const char* name) {
  return officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/" + name;
}

struct RevisedDocument : OpenedDocument {
  explicit RevisedDocument(const char* name = "tracked.doc") : OpenedDocument(RevisionFixture(name)) {
    opened = Open();
  }
  BrmResult Caret(unsigned start, unsigned end) {
    const DSelection range{start, end};
    return model.SetSelection(kDomainMain, 1, &range, static_cast<SelectionSourceType>(0), true, kNoLimit, kNoLimit);
  }
  BrmResult opened = NO_ERROR;
};

// Walks backwards from the end of the main story, each revision shown before the previous is asked
// for; the lines come out in document order.
std::vector<std::string> WalkBackwards(DWordModelBase& model, unsigned end, BrmResult* last) {
  std::vector<std::string> lines;
  const DSelection caret{end, end};
  *last = model.SetSelection(kDomainMain, 1, &caret, static_cast<SelectionSourceType>(0), true, kNoLimit, kNoLimit);
  for (unsigned step = 0; *last == NO_ERROR && step < 1000; ++step) {
    Revision revision;
    *last = model.GetPreviousRevision(&revision);
    if (*last != NO_ERROR) break;
    lines.push_back(RevisionLine(model, revision));
    *last = model.ShowRevision(revision);
  }
  std::reverse(lines.begin(), lines.end());
  return lines;
}

// tracked.doc and authors.doc (fixtures/make_authors_doc.py: three authors, insertions and deletions
// side by side, an author on two dates): both walks meet LibreOffice's redlines in order.
TEST(WordModelRevisions, WalksMeetWhatLibreOfficeReads) {
  const std::map<std::string, size_t> files = {{"authors.doc", 6}, {"tracked.doc", 3}};
  std::map<std::string, std::vector<std::string>> ours;
  for (const auto& [name, count] : files) {
    SCOPED_TRACE(name);
    RevisedDocument doc(name.c_str());
    ASSERT_EQ(doc.opened, NO_ERROR);
    BrmResult last = NO_ERROR;
    ours[name] = WalkRevisions(doc.model, &last);
    EXPECT_EQ(last, wdmErrErrNoRevision);
    unsigned end = 0;
    ASSERT_EQ(doc.model.GetDomainRange(kDomainMain, nullptr, &end), NO_ERROR);
    EXPECT_EQ(WalkBackwards(doc.model, end, &last), ours[name]);
    EXPECT_EQ(last, wdmErrErrNoRevision);
  }
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  std::vector<std::string> paths;
  for (const auto& entry : files) paths.push_back(RevisionFixture(entry.first.c_str()));
  std::string out;
  ASSERT_EQ(0, officina::test::RunPythonCached(
                   officina::test::SourceDir() + "/lettrino-engine/doc/tests/lo_redlines.py", paths, &out));
  std::map<std::string, std::vector<std::string>> theirs;
  std::istringstream lines(out);
  std::string file;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("F ", 0) == 0) file = line.substr(line.find_last_of('/') + 1);
    if (line.rfind("V ", 0) == 0) theirs[file].push_back(line);
  }
  for (const auto& [name, count] : files) {
    EXPECT_EQ(theirs[name].size(), count) << out;
    EXPECT_EQ(ours[name], theirs[name]) << name;
  }
}

// MarkAuthorsTable.doc of the corpus (three authors, one of them a space; insertions next to
// deletions, same authors on other dates): the bridge's office fails on it, so the oracle is its
// OpenDocument conversion (lo_redline_regions.py).
TEST(WordModelRevisions, ACorpusDocumentWalksAsLibreOfficeConvertsIt) {
  const std::string path = officina::test::CorpusDir() + "/document/MarkAuthorsTable.doc";
  if (::access(path.c_str(), R_OK) != 0) GTEST_SKIP() << "the shared corpus is absent";
  OpenedDocument doc(path);
  ASSERT_EQ(doc.Open(), NO_ERROR);
  BrmResult last = NO_ERROR;
  const std::vector<std::string> forwards = WalkRevisions(doc.model, &last);
  EXPECT_EQ(last, wdmErrErrNoRevision);
  unsigned end = 0;
  ASSERT_EQ(doc.model.GetDomainRange(kDomainMain, nullptr, &end), NO_ERROR);
  EXPECT_EQ(WalkBackwards(doc.model, end, &last), forwards);
  EXPECT_EQ(last, wdmErrErrNoRevision);
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  std::string out;
  ASSERT_EQ(0, officina::test::RunPythonCached(
                   officina::test::SourceDir() + "/lettrino-engine/doc/tests/lo_redline_regions.py", {path}, &out));
  std::vector<std::string> theirs;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("V ", 0) == 0) theirs.push_back(line);
  EXPECT_GE(theirs.size(), 10u) << out;
  EXPECT_EQ(forwards, theirs);
}

// authors_stacked.doc: "one " is both inserted (Ann) and deleted (Cid). Walking forwards meets the
// deletion first and then the insertion at the same position; walking backwards meets the insertion
// first, so that both walks list the same revisions (LibreOffice shows only the deletion).
TEST(WordModelRevisions, AnInsertionAndADeletionAtOnePosition) {
  RevisedDocument doc("authors_stacked.doc");
  ASSERT_EQ(doc.opened, NO_ERROR);
  BrmResult last = NO_ERROR;
  const std::vector<std::string> forwards = WalkRevisions(doc.model, &last);
  EXPECT_EQ(last, wdmErrErrNoRevision);
  const std::vector<std::string> expected = {
      "V main deletion Cid 2022-05-06 12:47 one%20",  "V main insertion Ann 2020-01-02 10:00 one%20",
      "V main deletion Bob 2021-03-04 11:30 two%20",  "V main insertion Cid 2022-05-06 12:45 three%20",
      "V main insertion Ann 2023-07-08 13:15 four%20", "V main deletion Cid 2022-05-06 12:46 five%20",
      "V main insertion Bob 2021-03-04 11:31 six"};
  EXPECT_EQ(forwards, expected);
  unsigned end = 0;
  ASSERT_EQ(doc.model.GetDomainRange(kDomainMain, nullptr, &end), NO_ERROR);
  EXPECT_EQ(WalkBackwards(doc.model, end, &last), expected);
  EXPECT_EQ(last, wdmErrErrNoRevision);
  // From a caret at the shared start the deletion comes first; back from the next one the insertion.
  Revision revision;
  ASSERT_EQ(doc.Caret(6, 6), NO_ERROR);
  ASSERT_EQ(doc.model.GetNextRevision(&revision), NO_ERROR);
  EXPECT_EQ(revision.kind, Revision::kDeletion);
  EXPECT_EQ(revision.start, 6u);
  ASSERT_EQ(doc.Caret(10, 10), NO_ERROR);
  ASSERT_EQ(doc.model.GetPreviousRevision(&revision), NO_ERROR);
  EXPECT_EQ(revision.kind, Revision::kInsertion);
  EXPECT_EQ(revision.start, 6u);
}

TEST(WordModelRevisions, QueriesAtAPosition) {
  RevisedDocument doc;
  ASSERT_EQ(doc.opened, NO_ERROR);
  bool has = false;
  EXPECT_EQ(doc.model.HasTrackedChange(&has), NO_ERROR);
  EXPECT_TRUE(has);
  EXPECT_EQ(doc.model.HasTrackedChange(nullptr), generalErrInvalidParameter);
  EXPECT_EQ(doc.model.GetRevision(kDomainMain, 0, nullptr), generalErrInvalidParameter);
  struct Case {
    unsigned cp;
    uint32_t kind;
    unsigned start, length;
    const char* author;
  };
  // "Keep new words and old words here, fresh end": new (Ann) and fresh (Bob) inserted, old (Bob) deleted.
  const Case cases[] = {{0, Revision::kNone, 0, 0, ""},          {5, Revision::kInsertion, 5, 4, "Ann"},
                        {8, Revision::kInsertion, 5, 4, "Ann"},  {9, Revision::kNone, 0, 0, ""},
                        {21, Revision::kDeletion, 19, 4, "Bob"}, {40, Revision::kInsertion, 35, 6, "Bob"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cp);
    Revision revision;
    revision.kind = Revision::kWidened;
    ASSERT_EQ(doc.model.GetRevision(kDomainMain, c.cp, &revision), NO_ERROR);
    EXPECT_EQ(revision.kind, c.kind);
    EXPECT_EQ(revision.start, c.start);
    EXPECT_EQ(revision.length, c.length);
    EXPECT_EQ(Narrow(revision.authorName), c.author);
  }
  Revision none;
  EXPECT_EQ(doc.model.GetDomainAndCharRangeOfRevision(none, nullptr, nullptr, nullptr), wdmErrErrNoRevision);
  Revision fresh;
  ASSERT_EQ(doc.model.GetRevision(kDomainMain, 36, &fresh), NO_ERROR);
  DomainType story = kDomainFootnote;
  unsigned start = 0, end = 0;
  EXPECT_EQ(doc.model.GetDomainAndCharRangeOfRevision(fresh, &story, &start, &end), NO_ERROR);
  EXPECT_EQ(story, kDomainMain);
  EXPECT_EQ(start, 35u);
  EXPECT_EQ(end, 41u);
  EXPECT_EQ(fresh.year, 2021u);
  EXPECT_EQ(fresh.month, 6u);
}

TEST(WordModelRevisions, CurrentRevisionFollowsTheSelectionUntilOneIsShown) {
  RevisedDocument doc;
  ASSERT_EQ(doc.opened, NO_ERROR);
  Revision revision;
  EXPECT_EQ(doc.model.GetCurrentRevision(nullptr), generalErrInvalidParameter);
  ASSERT_EQ(doc.Caret(1, 1), NO_ERROR);
  EXPECT_EQ(doc.model.GetCurrentRevision(&revision), wdmErrErrNoRevision);
  EXPECT_EQ(revision.kind, Revision::kNone);
  ASSERT_EQ(doc.Caret(22, 20), NO_ERROR);
  ASSERT_EQ(doc.model.GetCurrentRevision(&revision), NO_ERROR);
  EXPECT_EQ(revision.kind, Revision::kDeletion);
  // The paragraph mark at the end is no revision's.
  ASSERT_EQ(doc.Caret(44, 44), NO_ERROR);
  EXPECT_EQ(doc.model.GetCurrentRevision(&revision), wdmErrErrNoRevision);
  // A shown revision stays current until the selection changes.
  Revision fresh;
  ASSERT_EQ(doc.model.GetRevision(kDomainMain, 36, &fresh), NO_ERROR);
  ASSERT_EQ(doc.model.ShowRevision(fresh), NO_ERROR);
  ASSERT_EQ(doc.model.GetCurrentRevision(&revision), NO_ERROR);
  EXPECT_EQ(revision.start, 35u);
  EXPECT_EQ(revision.kind, Revision::kInsertion);
  EXPECT_EQ(SelectionText(doc.model, kDomainMain), "35-41");
  // From the shown revision the next walk moves on, and the previous one goes back.
  ASSERT_EQ(doc.model.GetNextRevision(&revision), wdmErrErrNoRevision);
  EXPECT_EQ(revision.kind, Revision::kNone);
  ASSERT_EQ(doc.model.GetPreviousRevision(&revision), NO_ERROR);
  EXPECT_EQ(revision.start, 19u);
  EXPECT_EQ(revision.kind, Revision::kDeletion);
}

// Hiding deleted text hides the deletion's characters; a selection touching a revision goes back to
// the start of the main text first, any other stays.
TEST(WordModelRevisions, HidingDeletionsHidesTheDeletedText) {
  struct Case {
    const char* name;
    unsigned start, end;
    const char* after;  // the selection afterwards
  };
  const Case cases[] = {{"caret in plain text", 2, 2, "2-2"},
                        {"caret in the deletion", 21, 21, "0-0"},
                        {"range ending in an insertion", 1, 7, "0-0"},
                        {"range ending before the insertion", 1, 5, "1-5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RevisedDocument doc;
    ASSERT_EQ(doc.opened, NO_ERROR);
    ASSERT_EQ(doc.model.SetShowTrackDeletions(true), NO_ERROR);
    unsigned first = 0, last = 0, reasons = 0;
    bool shown = false;
    ASSERT_EQ(doc.model.GetDisplayableRange(kDomainMain, 20, &first, &last, &shown, &reasons), NO_ERROR);
    EXPECT_TRUE(shown);
    ASSERT_EQ(doc.Caret(c.start, c.end), NO_ERROR);
    ASSERT_EQ(doc.model.SetShowTrackDeletions(false), NO_ERROR);
    ASSERT_EQ(doc.model.GetDisplayableRange(kDomainMain, 20, &first, &last, &shown, &reasons), NO_ERROR);
    EXPECT_FALSE(shown);
    EXPECT_EQ(first, 19u);
    EXPECT_EQ(last, 23u);
    EXPECT_NE(reasons & 4u, 0u);
    EXPECT_EQ(SelectionText(doc.model, kDomainMain), c.after);
    ASSERT_EQ(doc.model.SetShowTrackDeletions(true), NO_ERROR);
    ASSERT_EQ(doc.model.GetDisplayableRange(kDomainMain, 20, &first, &last, &shown, &reasons), NO_ERROR);
    EXPECT_TRUE(shown);
  }
}

// Opening tells the application state whether the document shows its tracked changes (its revision
// marking), as its deleted text does.
TEST(WordModelRevisions, OpeningSetsWhetherTrackedChangesShow) {
  for (const char* name : {"tracked.doc", "formats.doc"}) {
    SCOPED_TRACE(name);
    OpenedDocument doc(RevisionFixture(name));
    DAppState state;
    state.showTrackChanges = std::string(name) != "tracked.doc";
    doc.extender.SetAppState(&state);
    ASSERT_EQ(doc.Open(), NO_ERROR);
    EXPECT_EQ(state.showTrackChanges, std::string(name) == "tracked.doc");
    if (std::string(name) == "tracked.doc") {
      unsigned first = 0, last = 0, reasons = 0;
      bool shown = false;
      ASSERT_EQ(doc.model.GetDisplayableRange(kDomainMain, 20, &first, &last, &shown, &reasons), NO_ERROR);
      EXPECT_TRUE(shown) << "deleted text shows while revisions are marked";
    }
  }
}

// Revisions that start inside a field's code (fixtures/make_field_revisions_doc.py): the first covers
// the code of "Page " PAGE " end" and is widened to the whole field (kind 6); the second runs from
// the separator of the second field into the next paragraph, joining Ann's "words", and is widened
// back to the field's begin mark (kind 7). Both walks meet them; the next walk after a widened one
// starts past its end, the previous walk before its start.
TEST(WordModelRevisions, RevisionsInsideAFieldAreWidenedToIt) {
  RevisedDocument doc("field_revisions.doc");
  ASSERT_EQ(doc.opened, NO_ERROR);
  struct Met {
    uint32_t kind;
    unsigned start, length;
    std::string author;
    bool operator==(const Met& o) const {
      return kind == o.kind && start == o.start && length == o.length && author == o.author;
    }
  };
  const std::vector<Met> expected = {{Revision::kWidenedField, 5, 10, "Ann"}, {Revision::kWidened, 25, 26, "Ann"}};
  auto walk = [&](bool forwards, unsigned from, BrmResult* last) {
    std::vector<Met> met;
    *last = doc.Caret(from, from);
    for (int step = 0; *last == NO_ERROR && step < 10; ++step) {
      Revision revision;
      *last = forwards ? doc.model.GetNextRevision(&revision) : doc.model.GetPreviousRevision(&revision);
      if (*last != NO_ERROR) {
        EXPECT_EQ(revision.kind, Revision::kNone);
        break;
      }
      met.push_back({revision.kind, revision.start, revision.length, Narrow(revision.authorName)});
      *last = doc.model.ShowRevision(revision);
    }
    if (!forwards) std::reverse(met.begin(), met.end());
    return met;
  };
  BrmResult last = NO_ERROR;
  EXPECT_TRUE(walk(true, 0, &last) == expected);
  EXPECT_EQ(last, wdmErrErrNoRevision);
  unsigned end = 0;
  ASSERT_EQ(doc.model.GetDomainRange(kDomainMain, nullptr, &end), NO_ERROR);
  EXPECT_TRUE(walk(false, end, &last) == expected);
  EXPECT_EQ(last, wdmErrErrNoRevision);
  // The revision at a position is the stored one, not widened.
  Revision stored;
  ASSERT_EQ(doc.model.GetRevision(kDomainMain, 8, &stored), NO_ERROR);
  EXPECT_EQ(stored.kind, Revision::kInsertion);
  EXPECT_EQ(stored.start, 6u);
  EXPECT_EQ(stored.length, 6u);
  EXPECT_EQ(stored.year, 2021u);
  // The shown widened revision selects the whole field.
  ASSERT_EQ(doc.Caret(0, 0), NO_ERROR);
  Revision widened;
  ASSERT_EQ(doc.model.GetNextRevision(&widened), NO_ERROR);
  ASSERT_EQ(doc.model.ShowRevision(widened), NO_ERROR);
  EXPECT_EQ(SelectionText(doc.model, kDomainMain), "5-15");
  // LibreOffice drops the marks inside fields and keeps two insertions by Ann, " tail|Last " and
  // "words": each lies inside the walk's second revision, by the same author.
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  std::string out;
  ASSERT_EQ(0, officina::test::RunPythonCached(officina::test::SourceDir() + "/lettrino-engine/doc/tests/lo_redlines.py",
                                               {RevisionFixture("field_revisions.doc")}, &out));
  VString text;
  ASSERT_EQ(doc.model.GetText(kDomainMain, 25, 26, &text), NO_ERROR);
  std::string ours = RevisionQuoted(text);
  for (size_t at = ours.find("%0D"); at != std::string::npos; at = ours.find("%0D", at)) ours.replace(at, 3, "%0A");
  std::istringstream lines(out);
  size_t theirs = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("V ", 0) != 0) continue;
    ++theirs;
    std::istringstream fields(line);
    std::string v, story, kind, author, day, minute, changed;
    fields >> v >> story >> kind >> author >> day >> minute >> changed;
    EXPECT_EQ(kind, "insertion") << line;
    EXPECT_EQ(author, "Ann") << line;
    EXPECT_NE(ours.find(changed), std::string::npos) << line << " inside " << ours;
  }
  EXPECT_EQ(theirs, 2u) << out;
}

// A field is one unit that cannot be edited in part: the editable range around any of its characters
// is the whole field, from its begin mark to past its end mark, and inside a field nested in a
// link's text the whole link; plain text around them is editable.
TEST(WordModelRevisions, AFieldIsOneRangeThatCannotBeEdited) {
  RevisedDocument doc("field_revisions.doc");
  ASSERT_EQ(doc.opened, NO_ERROR);
  struct Case {
    unsigned cp;
    bool editable;
    unsigned start, end;
  };
  const Case cases[] = {{4, true, 0, 5},      {5, false, 5, 15},    {8, false, 5, 15},     {13, false, 5, 15},
                        {14, false, 5, 15},   {15, true, 15, 25},   {33, false, 25, 35},   {97, false, 62, 111},
                        {104, false, 62, 111}, {108, false, 62, 111}, {109, false, 62, 111}, {111, true, 111, 116}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cp);
    unsigned start = 0, end = 0;
    bool editable = !c.editable;
    ASSERT_EQ(doc.model.GetEditableRange(kDomainMain, c.cp, &start, &end, &editable), NO_ERROR);
    EXPECT_EQ(editable, c.editable);
    if (!c.editable) {
      EXPECT_EQ(start, c.start);
      EXPECT_EQ(end, c.end);
    } else {
      EXPECT_LE(start, c.cp);
      EXPECT_GT(end, c.cp);
    }
  }
}

// Deleted text can be edited while it shows; hidden, its run cannot ("old " of tracked.doc, 19..23).
TEST(WordModelRevisions, HiddenDeletedTextCannotBeEdited) {
  RevisedDocument doc;
  ASSERT_EQ(doc.opened, NO_ERROR);
  for (bool show : {true, false}) {
    SCOPED_TRACE(show);
    ASSERT_EQ(doc.model.SetShowTrackDeletions(show), NO_ERROR);
    unsigned start = 0, end = 0;
    bool editable = !show;
    ASSERT_EQ(doc.model.GetEditableRange(kDomainMain, 20, &start, &end, &editable), NO_ERROR);
    EXPECT_EQ(editable, show);
    EXPECT_EQ(start, 19u);
    EXPECT_EQ(end, 23u);
  }
}

TEST(WordModelRevisions, ADocumentWithoutRevisionsHasNoneToWalk) {
  RevisedDocument doc("formats.doc");
  ASSERT_EQ(doc.opened, NO_ERROR);
  bool has = true;
  EXPECT_EQ(doc.model.HasTrackedChange(&has), NO_ERROR);
  EXPECT_FALSE(has);
  ASSERT_EQ(doc.Caret(0, 0), NO_ERROR);
  Revision revision;
  revision.kind = Revision::kInsertion;
  EXPECT_EQ(doc.model.GetNextRevision(&revision), wdmErrErrNoRevision);
  EXPECT_EQ(revision.kind, Revision::kNone);
  revision.kind = Revision::kInsertion;
  EXPECT_EQ(doc.model.GetPreviousRevision(&revision), wdmErrErrNoRevision);
  EXPECT_EQ(revision.kind, Revision::kNone);
  EXPECT_EQ(doc.model.GetRevision(kDomainMain, 3, &revision), NO_ERROR);
  EXPECT_EQ(revision.kind, Revision::kNone);
}

}  // namespace
}  // namespace lettrino::test
