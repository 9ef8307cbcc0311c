// The tracked insertions and deletions of the binary model on tracked.doc (made by
// fixtures/make_track_doc.py with change recording on): after the opening the plexes hold the
// document's revisions with their authors and dates, and the deletion plex agrees with the deleted
// marks of the character formats; a table of typing and removals inside, before, after and across
// revisions shifts them, and undo and redo bring them back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lettrino-engine/doc/tests/OpenedDocument.h"
#include "lettrino-engine/model/tests/support/RevisionWalk.h"
#include "lettrino-engine/store/DTrackChangePlex.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "platform/core/VString.h"

namespace lettrino::test {
namespace {

// The main text with each revision between < and >, its author index after the <.
const std::string kInsertions = "Keep <1new >words and old words here, <2fresh >end|";
const std::string kDeletions = "Keep new words and <2old >words here, fresh end|";

// The main text marked with the plex's revisions (adjacent ranges of one author read as one).
std::string MarkedText(DWordModel& model, bool deletions) {
  DTrackChangePlex* plex = model.GetTrackChangePlex(deletions);
  if (plex == nullptr) return "no plex";
  const std::string text = StoryText(model, kDomainMain);
  std::string out;
  int32_t current = kUntrackedAuthor;
  for (uint32_t cp = 0; cp < text.size(); ++cp) {
    uint32_t index = 0;
    TrackChangeEntry entry{kUntrackedAuthor, 0};
    if (plex->GetRangeIndex(cp, &index) != NO_ERROR ||
        plex->GetRangeByIndex(index, nullptr, nullptr, &entry) != NO_ERROR)
      return "no range at " + std::to_string(cp);
    if (entry.author != current && current != kUntrackedAuthor) out += '>';
    if (entry.author != current && entry.author != kUntrackedAuthor) out += "<" + std::to_string(entry.author);
    current = entry.author;
    out += text[cp];
  }
  if (current != kUntrackedAuthor) out += '>';
  return out;
}

struct TrackedDocument : OpenedDocument {
  TrackedDocument()
      : OpenedDocument(officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/tracked.doc") {
    opened = Open();
  }

  std::string Marked(bool deletions) { return MarkedText(model, deletions); }

  // Replaces [start, end) of the main story by text in a change of its own.
  BrmResult Edit(unsigned start, unsigned end, const std::string& text) {
    std::u16string units(text.begin(), text.end());
    VString string;
    string.SetString(reinterpret_cast<const unsigned short*>(units.data()), static_cast<unsigned>(units.size()),
                     VString::kEncodingUTF16LE);
    BrmResult rc = model.SetDataDomain(kDomainMain);
    if (rc == NO_ERROR) rc = model.StartLinkedChange(kChangeText, true);
    DSelection document{start, end};
    DSelection story{start, end};
    if (rc == NO_ERROR) rc = model.EditText(&document, &story, &string, model.GetDataChangeMessage(), 0);
    if (rc == NO_ERROR) rc = model.BroadcastDataChange();
    if (rc == NO_ERROR) rc = model.EndLinkedChange();
    return rc;
  }

  BrmResult opened = NO_ERROR;
};

TEST(WordModelTrackChanges, OpeningLoadsTheRevisionsWithAuthorsAndDates) {
  TrackedDocument doc;
  ASSERT_EQ(doc.opened, NO_ERROR);
  EXPECT_EQ(doc.Marked(false), kInsertions);
  EXPECT_EQ(doc.Marked(true), kDeletions);
  struct Expected {
    bool deletions;
    uint32_t cp, start, length;
    uint16_t year;
    uint8_t month, day, hour, minute;
  };
  for (const Expected& e : {Expected{false, 6, 5, 4, 2020, 5, 4, 10, 30}, Expected{false, 40, 35, 6, 2021, 6, 7, 11, 45},
                            Expected{true, 19, 19, 4, 2021, 6, 7, 11, 45}}) {
    SCOPED_TRACE(e.cp);
    TrackChangeRevision revision{};
    ASSERT_EQ(doc.model.GetTrackChangePlex(e.deletions)->GetRevision(e.cp, &revision), NO_ERROR);
    EXPECT_EQ(revision.start, e.start);
    EXPECT_EQ(revision.length, e.length);
    EXPECT_EQ(revision.when.year, e.year);
    EXPECT_EQ(revision.when.month, e.month);
    EXPECT_EQ(revision.when.day, e.day);
    EXPECT_EQ(revision.when.hour, e.hour);
    EXPECT_EQ(revision.when.minute, e.minute);
  }
  // The deleted marks the character formats carry are the deletion plex's ranges.
  DTrackChangePlex* deletions = doc.model.GetTrackChangePlex(true);
  const std::string text = doc.MainText();
  for (unsigned cp = 0; cp < text.size(); ++cp) {
    wdSmallCHP chp;
    ASSERT_EQ(doc.model.GetCharacterFormat(kDomainMain, cp, nullptr, nullptr, &chp), NO_ERROR);
    bool tracked = false;
    uint32_t index = 0;
    ASSERT_EQ(deletions->GetRangeIndex(cp, &index), NO_ERROR);
    ASSERT_EQ(deletions->IsTracked(index, &tracked), NO_ERROR);
    EXPECT_EQ((chp.flags & kChpRMarkDel) != 0, tracked) << cp;
  }
}

TEST(WordModelTrackChanges, EditsShiftTheRevisionsAndUndoAndRedoRestoreThem) {
  struct Case {
    const char* name;
    unsigned start, end;
    const char* text;
    const char* insertions;
    const char* deletions;
  };
  const Case cases[] = {
      {"typing inside an insertion", 7, 7, "XY", "Keep <1ne>XY<1w >words and old words here, <2fresh >end|",
       "Keep neXYw words and <2old >words here, fresh end|"},
      {"typing before the revisions", 2, 2, "Z", "KeZep <1new >words and old words here, <2fresh >end|",
       "KeZep new words and <2old >words here, fresh end|"},
      {"typing at an insertion's start", 5, 5, "Z", "Keep Z<1new >words and old words here, <2fresh >end|",
       "Keep Znew words and <2old >words here, fresh end|"},
      {"typing after an insertion", 41, 41, "Z", "Keep <1new >words and old words here, <2fresh >Zend|",
       "Keep new words and <2old >words here, fresh Zend|"},
      {"typing inside a deletion", 21, 21, "Z", "Keep <1new >words and olZd words here, <2fresh >end|",
       "Keep new words and <2ol>Z<2d >words here, fresh end|"},
      {"removal across a deletion", 17, 25, "", "Keep <1new >words anrds here, <2fresh >end|",
       "Keep new words anrds here, fresh end|"},
      {"removal from an insertion into plain text", 7, 12, "", "Keep <1ne>ds and old words here, <2fresh >end|",
       "Keep neds and <2old >words here, fresh end|"},
      {"removal inside a deletion", 20, 22, "", "Keep <1new >words and o words here, <2fresh >end|",
       "Keep new words and <2o >words here, fresh end|"},
      {"replacing an insertion", 5, 9, "QQ", "Keep QQwords and old words here, <2fresh >end|",
       "Keep QQwords and <2old >words here, fresh end|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrackedDocument doc;
    ASSERT_EQ(doc.opened, NO_ERROR);
    ASSERT_EQ(doc.Edit(c.start, c.end, c.text), NO_ERROR);
    EXPECT_EQ(doc.Marked(false), c.insertions);
    EXPECT_EQ(doc.Marked(true), c.deletions);
    for (int round = 0; round < 2; ++round) {
      ASSERT_EQ(doc.model.Undo(), NO_ERROR);
      EXPECT_EQ(doc.Marked(false), kInsertions) << "undone " << round;
      EXPECT_EQ(doc.Marked(true), kDeletions) << "undone " << round;
      if (round == 1) break;
      ASSERT_EQ(doc.model.Redo(), NO_ERROR);
      EXPECT_EQ(doc.Marked(false), c.insertions) << "redone";
      EXPECT_EQ(doc.Marked(true), c.deletions) << "redone";
    }
  }
}

// Suspended after edits that split and cut the revisions, the document resumes from its working
// copy with the revisions as edited: the same ranges, authors and dates, walked the same way.
TEST(WordModelTrackChanges, AResumedWorkingCopyHoldsTheEditedRevisions) {
  TrackedDocument doc;
  ASSERT_EQ(doc.opened, NO_ERROR);
  ASSERT_EQ(doc.Edit(7, 7, "XY"), NO_ERROR);
  ASSERT_EQ(doc.Edit(22, 24, ""), NO_ERROR);
  const std::string insertions = doc.Marked(false), deletions = doc.Marked(true);
  ASSERT_EQ(insertions, "Keep <1ne>XY<1w >words and o words here, <2fresh >end|");
  ASSERT_EQ(deletions, "Keep neXYw words and <2o >words here, fresh end|");
  BrmResult last = NO_ERROR;
  const std::vector<std::string> walked = WalkRevisions(doc.model, &last);
  ASSERT_EQ(last, wdmErrErrNoRevision);
  ASSERT_FALSE(walked.empty());
  ltn_file_signature signature{};
  doc.model.GetFileSignature(&signature);
  ASSERT_EQ(doc.model.SuspendFile(nullptr), NO_ERROR);

  DWordModel resumed;
  bool fresh = true, recovered = true;
  ASSERT_EQ(resumed.UnsuspendFile(&doc.file, &doc.extender, signature, nullptr, LTN_RECOVERY_UNSUSPEND, nullptr,
                                  &fresh, &recovered),
            NO_ERROR);
  EXPECT_FALSE(fresh);
  EXPECT_EQ(MarkedText(resumed, false), insertions);
  EXPECT_EQ(MarkedText(resumed, true), deletions);
  EXPECT_EQ(WalkRevisions(resumed, &last), walked);
  EXPECT_EQ(last, wdmErrErrNoRevision);
  EXPECT_EQ(resumed.CloseFile(), NO_ERROR);
}

}  // namespace
}  // namespace lettrino::test
