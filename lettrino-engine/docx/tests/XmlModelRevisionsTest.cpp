// The tracked changes of word packages: the story scan fills the insertion and deletion plexes from
// w:ins and w:del, so the model's revision queries answer for packages. On tracked.docx
// (fixtures/make_tracked_docx.py) the walks meet what revisions_oracle.py reads with lxml, authors,
// dates and texts; small packages built here give the edge cases: an insertion and a deletion at
// one position, nested marks, revisions widened to a field, and the display of deleted text.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/docx/tests/WordPackageFixture.h"
#include "lettrino-engine/docx/tests/XmlModelFixture.h"
#include "lettrino-engine/model/tests/support/RevisionWalk.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace {

using namespace word_package_test;
using lettrino::DSelection;
using lettrino::kDomainMain;
using lettrino::Revision;

const std::string kRevisionTests = officina::test::SourceDir() + "/lettrino-engine/docx/tests/";

std::string RevisionDocument(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "
         "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
         body + "</w:body></w:document>";
}

// A package of one main part.
std::string RevisionPackage(const std::string& body) {
  const std::string path = officina::test::MakeTempDir() + "/revisions.docx";
  WritePackage(path, {{"[Content_Types].xml",
                       ContentTypes("<Default Extension=\"rels\" "
                                    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>" +
                                    Override("/word/document.xml", kWordMain))},
                      {"_rels/.rels", RootRels(OfficeDocument("word/document.xml"))},
                      {"word/document.xml", RevisionDocument(body)}});
  return path;
}

std::string RevisionRun(const std::string& text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; }
std::string RevisionDeleted(const std::string& text) {
  return "<w:r><w:delText xml:space=\"preserve\">" + text + "</w:delText></w:r>";
}
std::string RevisionMark(const char* kind, const char* author, const std::string& runs) {
  return std::string("<w:") + kind + " w:id=\"1\" w:author=\"" + author + "\" w:date=\"2024-02-03T04:05:06Z\">" + runs +
         "</w:" + kind + ">";
}

struct RevisedPackage : xml_model_test::OpenedPackage {
  explicit RevisedPackage(const std::string& path) : OpenedPackage(path) { opened = Open(); }
  BrmResult Caret(unsigned start, unsigned end) {
    const DSelection range{start, end};
    return model.SetSelection(kDomainMain, 1, &range, static_cast<lettrino::SelectionSourceType>(0), true,
                              lettrino::kNoLimit, lettrino::kNoLimit);
  }
  // Kind, start and length of each revision met walking from the caret, each shown before the next.
  std::vector<std::string> Walk(unsigned caret, bool forwards) {
    std::vector<std::string> met;
    if (Caret(caret, caret) != NO_ERROR) return {"no caret"};
    for (unsigned step = 0; step < 20; ++step) {
      Revision revision;
      const BrmResult rc = forwards ? model.GetNextRevision(&revision) : model.GetPreviousRevision(&revision);
      if (rc != NO_ERROR) {
        if (rc != wdmErrErrNoRevision || revision.kind != Revision::kNone) met.push_back("error " + std::to_string(rc));
        break;
      }
      met.push_back(std::to_string(revision.kind) + ":" + std::to_string(revision.start) + "+" +
                    std::to_string(revision.length) + ":" + lettrino::test::RevisionQuoted(revision.authorName));
      if (model.ShowRevision(revision) != NO_ERROR) return {"not shown"};
    }
    return met;
  }
  BrmResult opened = NO_ERROR;
};

TEST(XmlModelRevisions, WalksMeetWhatLxmlReads) {
  const std::string fixture = kRevisionTests + "fixtures/tracked.docx";
  RevisedPackage package(fixture);
  ASSERT_EQ(package.opened, NO_ERROR);
  bool has = false;
  EXPECT_EQ(package.model.HasTrackedChange(&has), NO_ERROR);
  EXPECT_TRUE(has);
  BrmResult last = NO_ERROR;
  const std::vector<std::string> ours = lettrino::test::WalkRevisions(package.model, &last);
  EXPECT_EQ(last, wdmErrErrNoRevision);
  std::string out;
  ASSERT_EQ(0, officina::test::RunPythonCached(kRevisionTests + "revisions_oracle.py", {fixture}, &out));
  std::vector<std::string> theirs;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("V ", 0) == 0) theirs.push_back(line);
  ASSERT_EQ(theirs.size(), 7u) << out;
  EXPECT_EQ(theirs[5], "V main deletion Eve - text") << "the w:del without an author is no revision";
  EXPECT_EQ(ours, theirs);
}

TEST(XmlModelRevisions, EdgeCasesOfScanAndWalk) {
  struct Case {
    const char* name;
    std::string body;
    unsigned end;  // the caret of the backward walk
    std::vector<std::string> forwards, backwards;
  };
  const Case cases[] = {
      {"no revisions", "<w:p>" + RevisionRun("plain") + "</w:p>", 5, {}, {}},
      // An insertion later deleted: both at one position; forwards the deletion comes first, backwards
      // the insertion.
      {"insertion and deletion at one position",
       "<w:p>" + RevisionRun("A ") + RevisionMark("ins", "Ann", RevisionMark("del", "Bob", RevisionDeleted("gone"))) +
           RevisionRun(" B") + "</w:p>",
       8,
       {"1:2+4:Bob", "2:2+4:Ann"},
       {"2:2+4:Ann", "1:2+4:Bob"}},
      {"nested insertions count as the outer one",
       "<w:p>" +
           RevisionMark("ins", "Ann",
                        RevisionRun("ab") + RevisionMark("ins", "Bob", RevisionRun("cd")) + RevisionRun("ef")) +
           RevisionRun("gh") + "</w:p>",
       8,
       {"2:0+6:Ann"},
       {"2:0+6:Ann"}},
      {"adjacent authors are two revisions",
       "<w:p>" + RevisionRun("x") + RevisionMark("ins", "Ann", RevisionRun("ab")) +
           RevisionMark("ins", "Bob", RevisionRun("cd")) + "</w:p>",
       5,
       {"2:1+2:Ann", "2:3+2:Bob"},
       {"2:3+2:Bob", "2:1+2:Ann"}},
      {"a mark without an author is no revision",
       "<w:p>" + RevisionRun("x") + "<w:del w:id=\"3\">" + RevisionDeleted("yz") + "</w:del></w:p>",
       3,
       {},
       {}},
      {"a mark without an identifier is no revision",
       "<w:p>" + RevisionRun("x") + "<w:ins w:author=\"Ann\">" + RevisionRun("yz") + "</w:ins></w:p>",
       3,
       {},
       {}},
      // The paragraph mark of the first paragraph inserted and of the second deleted: with the inserted
      // run before it, Ann's insertion reaches through the mark.
      // "ab" 0-1, the cell's paragraph mark 2, the inserted row's end mark 3, the last paragraph's mark 4.
      {"a tracked table row",
       "<w:tbl><w:tr><w:trPr><w:ins w:id=\"7\" w:author=\"Cy\"/></w:trPr><w:tc><w:p>" + RevisionRun("ab") +
           "</w:p></w:tc></w:tr></w:tbl><w:p/>",
       4,
       {"2:3+1:Cy"},
       {"2:3+1:Cy"}},
      {"tracked paragraph marks",
       "<w:p><w:pPr><w:rPr>" + std::string("<w:ins w:id=\"5\" w:author=\"Ann\"/>") + "</w:rPr></w:pPr>" +
           RevisionMark("ins", "Ann", RevisionRun("ab")) +
           "</w:p><w:p><w:pPr><w:rPr><w:del w:id=\"6\" "
           "w:author=\"Bob\"/></w:rPr></w:pPr>" +
           RevisionRun("cd") + "</w:p>",
       6,
       {"2:0+3:Ann", "1:5+1:Bob"},
       {"1:5+1:Bob", "2:0+3:Ann"}},
      {"an empty mark is no revision",
       "<w:p>" + RevisionRun("ab") + RevisionMark("ins", "Ann", "") + "<w:ins w:id=\"4\" w:author=\"Cy\"/>" +
           RevisionRun("cd") + "</w:p>",
       4,
       {},
       {}},
      // Inserted field code: the revision takes the field (begin at 1, end mark at 17), and covers it.
      {"a revision inside a field code takes the field",
       "<w:p>" + RevisionRun("x") +
           "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>" +
           RevisionMark("ins", "Ann", "<w:r><w:instrText>\\* ARABIC</w:instrText></w:r>") +
           "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + RevisionRun("1") +
           "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>" + RevisionRun("y") + "</w:p>",
       20,
       {"6:1+17:Ann"},
       {"6:1+17:Ann"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RevisedPackage package(RevisionPackage(c.body));
    ASSERT_EQ(package.opened, NO_ERROR);
    bool has = c.forwards.empty();
    EXPECT_EQ(package.model.HasTrackedChange(&has), NO_ERROR);
    EXPECT_EQ(has, !c.forwards.empty());
    EXPECT_EQ(package.Walk(0, true), c.forwards);
    EXPECT_EQ(package.Walk(c.end, false), c.backwards);
  }
}

// Typing inside an insertion of tracked.docx cuts the typed text out of it and moves the revisions
// after it; undo and redo bring both states back.
TEST(XmlModelRevisions, TypingShiftsTheRevisionsAndUndoAndRedoRestoreThem) {
  RevisedPackage package(kRevisionTests + "fixtures/tracked.docx");
  ASSERT_EQ(package.opened, NO_ERROR);
  const std::vector<std::string> before = package.Walk(0, true);
  const std::vector<std::string> expectedBefore = {"2:5+4:Ann",  "1:19+4:Bob", "2:23+6:Bob",  "2:41+6:Cy",
                                                   "2:47+3:Ann", "1:57+4:Eve", "2:74+6:Dee"};
  EXPECT_EQ(before, expectedBefore);
  VString typed;
  ASSERT_EQ(typed.SetString("Z", 1, VString::kEncodingUTF8), NO_ERROR);
  ASSERT_EQ(package.Caret(7, 7), NO_ERROR);
  ASSERT_EQ(package.model.SetText(&typed, 0), NO_ERROR);
  const std::vector<std::string> after = package.Walk(0, true);
  const std::vector<std::string> expectedAfter = {"2:5+2:Ann",  "2:8+2:Ann",  "1:20+4:Bob", "2:24+6:Bob",
                                                  "2:42+6:Cy",  "2:48+3:Ann", "1:58+4:Eve", "2:75+6:Dee"};
  EXPECT_EQ(after, expectedAfter);
  ASSERT_EQ(package.model.Undo(), NO_ERROR);
  EXPECT_EQ(package.Walk(0, true), before);
  ASSERT_EQ(package.model.Redo(), NO_ERROR);
  EXPECT_EQ(package.Walk(0, true), after);
}

// A package that does not track revisions opens with its deleted text hidden; showing deletions shows
// it, and hiding them again while the caret is in a revision moves the caret to the start.
TEST(XmlModelRevisions, DeletedTextFollowsTheShowDeletionsFlag) {
  RevisedPackage package(RevisionPackage("<w:p>" + RevisionRun("keep ") +
                                         RevisionMark("del", "Bob", RevisionDeleted("gone")) + RevisionRun(" end") +
                                         "</w:p>"));
  ASSERT_EQ(package.opened, NO_ERROR);
  const auto shownAt = [&package](unsigned cp) {
    unsigned first = 0, last = 0, reasons = 0;
    bool shown = false;
    EXPECT_EQ(package.model.GetDisplayableRange(kDomainMain, cp, &first, &last, &shown, &reasons), NO_ERROR);
    return shown;
  };
  EXPECT_FALSE(shownAt(6));
  EXPECT_TRUE(shownAt(2));
  ASSERT_EQ(package.model.SetShowTrackDeletions(true), NO_ERROR);
  EXPECT_TRUE(shownAt(6));
  ASSERT_EQ(package.Caret(7, 7), NO_ERROR);
  ASSERT_EQ(package.model.SetShowTrackDeletions(false), NO_ERROR);
  EXPECT_FALSE(shownAt(6));
  EXPECT_EQ(lettrino::test::SelectionText(package.model, kDomainMain), "0-0");
}

}  // namespace
