// Field marks, note references and field descriptions over a hand-made document: new fields'
// marks and nesting flags, the control table recorded empty, an emptied plex recorded absent, undo
// and redo; deleting a note reference announcing its text first.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/model/DeleteMessages.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DRangePlex.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/fields/DFieldInfo.h"
#include "lettrino-engine/store/fields/DFld.h"
#include "lettrino-engine/store/fields/DFndRef.h"
#include "lettrino-engine/store/strings/StringTableText.h"
#include "lettrino-engine/store/tests/support/HandDocument.h"
#include "lettrino-engine/store/tests/support/StoreDocument.h"
#include "lettrino-engine/store/tests/support/StoredBytes.h"
#include "package/messages/DListenerManager.h"
#include "package/messages/MessageTypes.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

using Bytes = std::vector<uint8_t>;

// Indexes of the structures in the file information, used alike to store a plex, to load it and to
// ask for its recorded length.
constexpr uint32_t kMainFields = 16;
constexpr uint32_t kControlTable = 85;
constexpr uint32_t kFootnoteReferences = 2;
constexpr uint32_t kFootnoteTexts = 3;

// One field mark with its CP and the two FLD bytes side by side, so that whole plexes compare with
// ==. At a begin mark flags holds the field type, so {10, 19, 88} begins a field of type 88 at CP
// 10.
struct Mark {
  uint32_t cp;
  uint8_t ch;
  uint8_t flags;
  bool operator==(const Mark& other) const { return cp == other.cp && ch == other.ch && flags == other.flags; }
};

// Builds the stored form of a plex: the CPs of all marks and the final CP, four bytes each, then
// two bytes for each mark. The final CP has no entry, so three marks take 4 * 4 + 3 * 2 = 22
// bytes. The marks must come in CP order, since nothing here sorts them.
Bytes FieldPlex(const std::vector<Mark>& marks, uint32_t final) {
  Bytes out;
  for (const Mark& mark : marks) test::PutLe32(&out, mark.cp);
  test::PutLe32(&out, final);
  for (const Mark& mark : marks) {
    out.push_back(mark.ch);
    out.push_back(mark.flags);
  }
  return out;
}

// Reads the marks back through the plex's own lookup, without the final CP. A failed lookup is
// reported but doesn't stop the loop, so the result has as many marks as the plex counts.
std::vector<Mark> Marks(const DFld& plex) {
  std::vector<Mark> marks;
  for (uint32_t i = 0; i < plex.GetCount(); ++i) {
    uint32_t cp = 0;
    wdFLD fld;
    EXPECT_EQ(plex.GetPointByIndex(i, &cp, &fld), NO_ERROR);
    marks.push_back({cp, fld.ch, fld.flags});
  }
  return marks;
}

// A document of 100 characters of main text with one loaded field plex, registered with the
// document so that its Start, End, Undo and Redo reach the plex. The plex is unloaded in the
// destructor's body, while the document is still alive.
struct FieldDocument {
  explicit FieldDocument(const std::vector<Mark>& marks) : doc(officina::test::MakeTempDir()) {
    doc.SetStory(DFib::kCcpText, 100);
    // Without marks the structure isn't stored at all, which gives a story that has no field plex
    // rather than an empty one.
    if (!marks.empty()) doc.PutStructure(kMainFields, FieldPlex(marks, 100));
    // Twelve bytes of filler give the control table a length other than 0, so a length of 0 later
    // shows that a change of the marks dropped it.
    doc.PutStructure(kControlTable, Bytes(12, 1));
    EXPECT_EQ(doc.Open(), NO_ERROR);
    EXPECT_EQ(fields.Load(doc.Params(), kMainFields), NO_ERROR);
    doc.AddObject(&fields);
  }
  ~FieldDocument() { fields.UnLoad(true); }
  test::HandDocument doc;
  DFld fields;
};

// Adds one field to a document whose only field begins at 10, separates at 15 and ends at 30, then
// undoes and redoes it. Each case gets a fresh document, so the marks of one never affect the
// nesting of the next.
TEST(Fields, NewFieldsGetTheirMarksAndNestingFlags) {
  const std::vector<Mark> existing = {{10, 19, 88}, {15, 20, 0}, {30, 21, 0x80}};
  struct Case {
    const char* what;
    uint32_t begin, separator, end;
    uint8_t endFlags;
  };
  // The field at 20 to 25 lies between 15 and 30, so its end mark gets 0x80 | 0x40 = 0xC0. The
  // field at 31 begins one past the end mark at 30 and is therefore outside, with 0x80. The field
  // without a separator gets 0x80 as well.
  const Case cases[] = {{"inside an open field's result", 20, 22, 25, 0xC0},
                        {"after a closed field", 40, 45, 50, 0x80},
                        {"before every field", 2, DFld::kNoSeparator, 5, 0x80},
                        {"inside a nested field's end", 31, 33, 35, 0x80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FieldDocument document(existing);
    ASSERT_EQ(document.doc.Start(), NO_ERROR);
    ASSERT_EQ(document.fields.AddField(37, c.begin, c.separator, c.end), NO_ERROR);
    ASSERT_EQ(document.doc.End(), NO_ERROR);
    std::vector<Mark> expected = existing;
    expected.push_back({c.begin, 19, 37});
    if (c.separator != DFld::kNoSeparator) expected.push_back({c.separator, 20, 0});
    expected.push_back({c.end, 21, c.endFlags});
    // The new marks were appended at the back, while the plex keeps CP order. No two marks of a
    // case share a CP, so sorting by CP alone gives one definite order: the first case becomes 10,
    // 15, 20, 22, 25, 30.
    std::sort(expected.begin(), expected.end(), [](const Mark& x, const Mark& y) { return x.cp < y.cp; });
    EXPECT_TRUE(Marks(document.fields) == expected);
    // Inserting the marks is enough to have the control table recorded as empty; CheckData hasn't
    // run yet.
    EXPECT_EQ(document.doc.Fib()->GetDataLength(kControlTable), 0u);
    ASSERT_EQ(document.doc.Undo(), NO_ERROR);
    EXPECT_TRUE(Marks(document.fields) == existing);
    ASSERT_EQ(document.doc.Redo(), NO_ERROR);
    EXPECT_TRUE(Marks(document.fields) == expected);
  }
  // A mark already at a position stays and nothing is inserted there.
  FieldDocument document(existing);
  ASSERT_EQ(document.fields.AddField(37, 10, 15, 30), NO_ERROR);
  EXPECT_TRUE(Marks(document.fields) == existing);
  // The begin at 30 lies after the separator at 20, so the positions are refused as out of order.
  EXPECT_EQ(document.fields.AddField(37, 30, 20, 40), generalErrInvalidParameter);
}

// The first field of a story has to create the plex along with its final CP, not just insert marks
// into an existing one.
TEST(Fields, AFieldInAStoryWithoutFieldsCreatesThePlex) {
  FieldDocument document({});
  EXPECT_FALSE(document.fields.HasPositions());
  ASSERT_EQ(document.fields.AddField(88, 3, 6, 9), NO_ERROR);
  EXPECT_TRUE(Marks(document.fields) == (std::vector<Mark>{{3, 19, 88}, {6, 20, 0}, {9, 21, 0x80}}));
  uint32_t final = 0;
  // Index 3 equals the count of marks and so reads the final CP, here the length of the main
  // story. It has no entry, hence the null pointer.
  ASSERT_EQ(document.fields.GetPointByIndex(3, &final, nullptr), NO_ERROR);
  EXPECT_EQ(final, 100u);
}

// Removing [5, 40) takes out the marks at 10, 15 and 30, which are all there are. CheckData then
// records the plex with length 0, and undo must still bring the three marks back from the log.
TEST(Fields, APlexThatLosesItsLastMarkIsRecordedAbsent) {
  FieldDocument document({{10, 19, 88}, {15, 20, 0}, {30, 21, 0x80}});
  document.doc.Changes()->ClearCurrentChange();
  // The document's change record and the plex are told of the removal separately: this line only
  // describes it, and the marks go in the plex's own RemoveText below.
  document.doc.Changes()->RemoveText(DGenericChange::kNoTextbox, 5, 40);
  ASSERT_EQ(document.doc.Start(), NO_ERROR);
  ASSERT_EQ(document.fields.RemoveText(5, 40), NO_ERROR);
  ASSERT_EQ(document.doc.End(), NO_ERROR);
  ASSERT_EQ(document.fields.CheckData(), NO_ERROR);
  EXPECT_EQ(document.doc.Fib()->GetDataLength(kMainFields), 0u);
  EXPECT_EQ(document.doc.Fib()->GetDataLength(kControlTable), 0u);
  ASSERT_EQ(document.doc.Undo(), NO_ERROR);
  EXPECT_TRUE(Marks(document.fields) == (std::vector<Mark>{{10, 19, 88}, {15, 20, 0}, {30, 21, 0x80}}));
}

// The plex of the footnote story works in story CPs, while the change record holds document CPs.
// The test removes text there, then checks that undo and redo touch the plex only while the
// footnote story is the current one.
TEST(Fields, AFootnoteStorysMarksFollowEditsOfThatStoryOnly) {
  test::HandDocument doc(officina::test::MakeTempDir());
  doc.SetStory(DFib::kCcpText, 100);
  doc.SetStory(DFib::kCcpFtn, 28);
  const std::vector<Mark> marks = {{2, 19, 37}, {5, 20, 0}, {8, 21, 0x80}, {12, 19, 3}, {14, 21, 0x80}};
  // Structure 18 holds the footnote story's field marks. Its final CP is the story's 28 characters
  // + 2.
  doc.PutStructure(18, FieldPlex(marks, 30));
  ASSERT_EQ(doc.Open(), NO_ERROR);
  DFld fields;
  ASSERT_EQ(fields.Load(doc.Params(), 18), NO_ERROR);
  doc.AddObject(&fields);
  doc.Params()->domainManager->SetCurrentDomain(kDomainFootnote, nullptr);
  // Story CPs 4 to 9 of the footnote story are document CPs 104 to 109.
  auto record = [&doc] {
    doc.Changes()->ClearCurrentChange();
    doc.Changes()->RemoveText(DGenericChange::kNoTextbox, 104, 109);
  };
  record();
  ASSERT_EQ(doc.Start(), NO_ERROR);
  ASSERT_EQ(fields.RemoveText(4, 9), NO_ERROR);
  ASSERT_EQ(doc.End(), NO_ERROR);
  // Removing [4, 9) deletes the marks at 5 and 8 and shifts the later ones by 5, from 12 to 7 and
  // from 14 to 9. The begin mark at 2 stays although its separator and end are gone: the plex
  // removes marks by position and doesn't pair them.
  const std::vector<Mark> removed = {{2, 19, 37}, {7, 19, 3}, {9, 21, 0x80}};
  EXPECT_TRUE(Marks(fields) == removed);
  // Undo while the main story is current leaves the footnote's marks alone.
  doc.Params()->domainManager->SetCurrentDomain(kDomainMain, nullptr);
  record();
  // The call succeeds without doing anything and must not use up the logged step, because the undo
  // below, with the footnote story current again, still restores all five marks.
  ASSERT_EQ(fields.Undo(), NO_ERROR);
  EXPECT_TRUE(Marks(fields) == removed);
  doc.Params()->domainManager->SetCurrentDomain(kDomainFootnote, nullptr);
  record();
  ASSERT_EQ(doc.Undo(), NO_ERROR);
  EXPECT_TRUE(Marks(fields) == marks);
  record();
  ASSERT_EQ(doc.Redo(), NO_ERROR);
  EXPECT_TRUE(Marks(fields) == removed);
  fields.UnLoad(true);
}

// Each case stores a final CP of 50, which matches none of the expected values, so the result can
// only come from CheckData.
TEST(Fields, CheckDataClosesThePlexAtTheStorysEnd) {
  struct Case {
    uint32_t kind;
    int32_t footnotes;
    uint32_t final;
  };
  // The main story closes at the main text (or all text + 1 with other stories), others at + 2.
  for (const Case& c : {Case{16, 0, 100}, Case{16, 7, 108}, Case{18, 7, 9}}) {
    test::HandDocument doc(officina::test::MakeTempDir());
    doc.SetStory(DFib::kCcpText, 100);
    doc.SetStory(DFib::kCcpFtn, c.footnotes);
    doc.PutStructure(c.kind, FieldPlex({{1, 19, 3}, {2, 21, 0x80}}, 50));
    ASSERT_EQ(doc.Open(), NO_ERROR);
    DFld fields;
    ASSERT_EQ(fields.Load(doc.Params(), c.kind), NO_ERROR);
    ASSERT_EQ(fields.CheckData(), NO_ERROR);
    uint32_t final = 0;
    // Two marks are stored, so index 2 is the final CP.
    ASSERT_EQ(fields.GetPointByIndex(2, &final, nullptr), NO_ERROR);
    EXPECT_EQ(final, c.final);
  }
}

// Records every deletion announced on channel 2001 with the reference count at that moment.
class DeletionRecorder : public IListener {
 public:
  explicit DeletionRecorder(const DFndRef* references) : references(references) {}
  // A message of another channel or type is answered with an error, which would fail the deletion
  // under test. The values are copied out here because the sender releases its message after the
  // broadcast.
  BrmResult HandleMessage(uint32_t channel, IMessage* message) override {
    if (channel != kChannelDeletion || message->GetType() != kMessageDelete) return wdmErrBadDataListenerType;
    auto* deletion = static_cast<DDeleteMessage*>(message);
    // The count is taken during the broadcast. If the reference were deleted first, it would
    // already be one lower, so this value proves the order of the two steps.
    seen.push_back({deletion->GetStory(), deletion->GetStart(), deletion->GetEnd(), references->GetCount()});
    return refuse;
  }
  struct Seen {
    uint32_t story, start, end, referencesThen;
  };
  std::vector<Seen> seen;
  // The answer to each deletion message. Set to an error, it makes the broadcast fail, and
  // DFndRef::DeleteAt hands that error back; the message is still recorded.
  BrmResult refuse = NO_ERROR;
  const DFndRef* references;
};

// A document with two footnote references and their texts, a change message and a listener that
// records announced deletions. The recorder is declared after the references it points to, and the
// plexes after the document they are loaded from.
struct NoteDocument {
  NoteDocument() : doc(officina::test::MakeTempDir()) {
    doc.SetStory(DFib::kCcpText, 100);
    doc.SetStory(DFib::kCcpFtn, 28);
    Bytes references;
    // References at 20 and 60 and the final CP 131, followed by one 16-bit value for each
    // reference, 1 and 2: 3 * 4 + 2 * 2 = 16 bytes.
    for (uint32_t cp : {20u, 60u, 131u}) test::PutLe32(&references, cp);
    references.insert(references.end(), {1, 0, 2, 0});
    doc.PutStructure(kFootnoteReferences, references);
    Bytes ranges;
    // Text ranges by index: [0, 10) belongs to the reference at 20 and [10, 25) to the one at 60.
    // The last range, [25, 28), has no reference. A range has no entry bytes, so the CPs are the
    // whole structure.
    for (uint32_t cp : {0u, 10u, 25u, 28u}) test::PutLe32(&ranges, cp);
    doc.PutStructure(kFootnoteTexts, ranges);
    EXPECT_EQ(doc.Open(), NO_ERROR);
    message = new DDataChangeMessage;
    doc.Params()->dataChangeMessage = message;
    EXPECT_EQ(notes.Load(doc.Params(), kFootnoteReferences), NO_ERROR);
    EXPECT_EQ(texts.Load(doc.Params(), kFootnoteTexts), NO_ERROR);
    // Without this a deletion ends with generalErrNotInitialized, as the references couldn't find
    // the range to announce.
    notes.SetTextPlex(&texts);
    doc.AddObject(&notes);
    doc.Extender()->GetListenerManager()->RegisterListener(kChannelDeletion, &recorder);
  }
  // The listener manager holds a plain pointer to the recorder, so it is unregistered before the
  // members are destroyed. The change message was created here and is released last, once both
  // plexes are unloaded.
  ~NoteDocument() {
    doc.Extender()->GetListenerManager()->UnregisterListener(kChannelDeletion, &recorder);
    notes.UnLoad(true);
    texts.UnLoad(true);
    message->Release();
  }
  test::HandDocument doc;
  DDataChangeMessage* message = nullptr;
  DFndRef notes;
  DRangePlex texts;
  DeletionRecorder recorder{&notes};
};

// Removing [50, 70) from the main text hits the reference at 60, which has index 1, so the range
// announced is that of text 1, [10, 25). Undo must restore the CP and the value.
TEST(NoteReferences, RemovingAReferenceAnnouncesItsTextFirst) {
  NoteDocument document;
  document.doc.Changes()->RemoveText(DGenericChange::kNoTextbox, 50, 70);
  ASSERT_EQ(document.doc.Start(), NO_ERROR);
  ASSERT_EQ(document.notes.RemoveText(50, 70), NO_ERROR);
  ASSERT_EQ(document.doc.End(), NO_ERROR);
  ASSERT_EQ(document.recorder.seen.size(), 1u);
  EXPECT_EQ(document.recorder.seen[0].story, uint32_t{kDomainFootnote});
  EXPECT_EQ(document.recorder.seen[0].start, 10u);
  EXPECT_EQ(document.recorder.seen[0].end, 25u);
  // Still 2, so the announcement came before the reference was deleted.
  EXPECT_EQ(document.recorder.seen[0].referencesThen, 2u);
  EXPECT_EQ(document.notes.GetCount(), 1u);
  ASSERT_EQ(document.doc.Undo(), NO_ERROR);
  ASSERT_EQ(document.notes.GetCount(), 2u);
  uint32_t cp = 0;
  int16_t value = 0;
  ASSERT_EQ(document.notes.GetPointByIndex(1, &cp, &value), NO_ERROR);
  EXPECT_EQ(cp, 60u);
  EXPECT_EQ(value, 2);
}

// The listener's error must come back from DeleteAt unchanged and leave both references in place.
// Index 5 is beyond the two references and is refused before anything is looked up or announced.
TEST(NoteReferences, AFailedAnnouncementKeepsTheReference) {
  NoteDocument document;
  document.recorder.refuse = wdmErrUnknown;
  EXPECT_EQ(document.notes.DeleteAt(0), wdmErrUnknown);
  EXPECT_EQ(document.notes.GetCount(), 2u);
  EXPECT_EQ(document.notes.DeleteAt(5), wdmErrEntryIndexOutOfRange);
}

// Inserts a reference at 40, between those at 20 and 60, and looks for the footnote flag on the
// main story's change record. CheckData must then replace the stored final CP of 131.
TEST(NoteReferences, InsertionsMarkTheStorysDataChangeAndCheckDataClosesAtAllText) {
  NoteDocument document;
  DataChange* record = nullptr;
  // The record has to exist before the insertion, because the references flag the latest record of
  // the story and don't add one.
  ASSERT_EQ(document.message->AddDataChangeForDomain(kDomainMain, &record), NO_ERROR);
  const int16_t value = 3;
  ASSERT_EQ(document.notes.InsertAt(1, 40, &value), NO_ERROR);
  ASSERT_EQ(document.message->GetLastDataChangeForDomain(kDomainMain, &record), NO_ERROR);
  EXPECT_EQ(record->flags & DataChange::kFootnoteReference, DataChange::kFootnoteReference);
  ASSERT_EQ(document.notes.CheckData(), NO_ERROR);
  uint32_t final = 0;
  // With three references index 3 is the final CP: 100 characters of main text + 28 of footnotes +
  // 1 = 129.
  ASSERT_EQ(document.notes.GetPointByIndex(3, &final, nullptr), NO_ERROR);
  EXPECT_EQ(final, 129u);
}

// Footnote and endnote stories alike: their references in the main story, the ranges of their texts
// and the field marks of their story.
struct NoteStoryCase {
  const char* name;
  DomainType story;
  uint32_t length;  // the file information's count of the story
  uint32_t references, texts, fields;
};

// The endnotes' structures are 46, 47 and 48. Kind 46 alone makes TextStory() name the endnote
// story, so neither case has to call SetTextStory.
const NoteStoryCase kNoteStories[] = {
    {"footnotes", kDomainFootnote, DFib::kCcpFtn, kFootnoteReferences, kFootnoteTexts, 18},
    {"endnotes", kDomainEndnote, DFib::kCcpEdn, 46, 47, 48},
};

// One edit of a note document: text typed or removed in the note story (story CPs) or the main story.
struct NoteStoryEdit {
  const char* what;
  bool inNotes, insert;
  uint32_t from, to;  // story CPs; an insertion's count is to - from
};

// Text typed and removed in the note story moves its texts' ranges and its field marks, never the main
// story's marks or the references; removing a reference in the main story announces its note's text on
// channel 2001 first. Undo gives every plex back byte for byte, redo repeats each edit.
TEST(NoteReferences, EditsOfEachNoteStoryFollowAndUndoRedoGiveTheBytesBack) {
  // The edits build on each other. In the note story the ranges go from 0, 10, 25, 28 to 0, 10,
  // 28, 31 after the typing at 11, then to 0, 6, 24, 27 and at last to 0, 8, 26, 29. In the main
  // story the reference at 60 is removed and the one at 20 then moves to 24.
  const NoteStoryEdit edits[] = {{"typed inside the second note", true, true, 11, 14},
                                 {"removed inside the first note", true, false, 4, 8},
                                 {"typed at the story's start", true, true, 0, 2},
                                 {"the second reference removed", false, false, 50, 70},
                                 {"typed before the first reference", false, true, 5, 9}};
  for (const NoteStoryCase& c : kNoteStories) {
    SCOPED_TRACE(c.name);
    test::HandDocument doc(officina::test::MakeTempDir());
    doc.SetStory(DFib::kCcpText, 100);
    doc.SetStory(c.length, 28);
    Bytes references;
    for (uint32_t cp : {20u, 60u, 131u}) test::PutLe32(&references, cp);
    references.insert(references.end(), {1, 0, 2, 0});
    doc.PutStructure(c.references, references);
    Bytes ranges;
    for (uint32_t cp : {0u, 10u, 25u, 28u}) test::PutLe32(&ranges, cp);
    doc.PutStructure(c.texts, ranges);
    doc.PutStructure(c.fields, FieldPlex({{12, 19, 37}, {13, 20, 0}, {16, 21, 0x80}}, 30));
    doc.PutStructure(kMainFields, FieldPlex({{30, 19, 3}, {33, 21, 0x80}}, 100));
    ASSERT_EQ(doc.Open(), NO_ERROR);
    DFndRef notes;
    DRangePlex texts;
    DFld noteFields, mainFields;
    ASSERT_EQ(notes.Load(doc.Params(), c.references), NO_ERROR);
    ASSERT_EQ(texts.Load(doc.Params(), c.texts), NO_ERROR);
    ASSERT_EQ(noteFields.Load(doc.Params(), c.fields), NO_ERROR);
    ASSERT_EQ(mainFields.Load(doc.Params(), kMainFields), NO_ERROR);
    notes.SetTextPlex(&texts);
    EXPECT_EQ(notes.TextStory(), uint32_t{c.story});
    for (DDataObject* object : std::initializer_list<DDataObject*>{&notes, &texts, &noteFields, &mainFields})
      doc.AddObject(object);
    DeletionRecorder recorder(&notes);
    doc.Extender()->GetListenerManager()->RegisterListener(kChannelDeletion, &recorder);
    DDomainManager* domains = doc.Params()->domainManager;
    // Turns story CPs into document CPs. Only the main text's 100 characters come before either
    // note story, for the endnotes too, because no footnote text is set in that case.
    const uint32_t storyStart = domains->StoryStart(c.story);
    EXPECT_EQ(storyStart, 100u);
    // A snapshot of all four plexes in stored form, so one comparison covers CPs, entries and
    // final CPs together.
    auto bytes = [&] {
      return std::vector<Bytes>{notes.Serialize(), texts.Serialize(), noteFields.Serialize(), mainFields.Serialize()};
    };
    // The record of an edit, in document CPs, with its story current.
    auto record = [&](const NoteStoryEdit& e) {
      // Undo and redo depend on the current story as well as on the change record, so both are set
      // up again before every step, not just before the first edit. Clearing the record first
      // keeps it to a single edit.
      domains->SetCurrentDomain(e.inNotes ? c.story : kDomainMain, nullptr);
      const uint32_t base = e.inNotes ? storyStart : 0;
      doc.Changes()->ClearCurrentChange();
      if (e.insert) doc.Changes()->AddText(DGenericChange::kNoTextbox, base + e.from, e.to - e.from);
      else doc.Changes()->RemoveText(DGenericChange::kNoTextbox, base + e.from, base + e.to);
    };
    // states[k] is the snapshot before edit k and states[k + 1] the one after it. Undoing edit k
    // must give the former, redoing it the latter.
    std::vector<std::vector<Bytes>> states = {bytes()};
    const std::vector<Mark> mainMarks = Marks(mainFields);
    for (const NoteStoryEdit& e : edits) {
      SCOPED_TRACE(e.what);
      record(e);
      const uint32_t base = e.inNotes ? storyStart : 0;
      const auto count = static_cast<int32_t>(e.to - e.from);
      ASSERT_EQ(doc.Start(), NO_ERROR);
      // As the model passes an edit on: story CPs to the story's own plexes, document CPs to the rest.
      for (DPlex* plex : std::initializer_list<DPlex*>{&notes, &mainFields})
        ASSERT_EQ(e.insert ? plex->AddText(base + e.from, count) : plex->RemoveText(base + e.from, base + e.to),
                  NO_ERROR);
      // Main-story edits skip the two plexes of the note story, whose story CPs don't depend on
      // the main text's length. The removed reference's text range therefore stays here too: the
      // recorder only notes the announcement.
      if (e.inNotes) {
        for (DPlex* plex : std::initializer_list<DPlex*>{&texts, &noteFields})
          ASSERT_EQ(e.insert ? plex->AddText(e.from, count) : plex->RemoveText(e.from, e.to), NO_ERROR);
      }
      ASSERT_EQ(doc.End(), NO_ERROR);
      states.push_back(bytes());
      // The main story's marks stay (its plex's final CP, past all stories, follows every story).
      if (e.inNotes) EXPECT_TRUE(Marks(mainFields) == mainMarks);
      // The loop runs over references to the array's elements, so comparing addresses picks out
      // the third edit.
      if (&e == &edits[2]) {
        // The note story's edits so far: 3 typed at 11, [4, 8) removed, 2 typed at 0.
        EXPECT_TRUE(Marks(noteFields) == (std::vector<Mark>{{13, 19, 37}, {14, 20, 0}, {17, 21, 0x80}}));
        std::vector<uint32_t> bounds;
        // Runs up to and including the count, so that the final bound is read as well. The first
        // bound stays 0: text typed at the story's start joins the first note.
        for (uint32_t i = 0; i <= texts.GetCount(); ++i) bounds.push_back(texts.Cp(i));
        EXPECT_EQ(bounds, (std::vector<uint32_t>{0, 8, 26, 29}));
      }
    }
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].story, uint32_t{c.story});
    // The announced range is the second note's current one, [8, 26), not the [10, 25) it was
    // loaded with, so the announcement follows the earlier edits of the note story.
    EXPECT_EQ(recorder.seen[0].start, 8u);
    EXPECT_EQ(recorder.seen[0].end, 26u);
    EXPECT_EQ(recorder.seen[0].referencesThen, 2u);
    EXPECT_EQ(notes.GetCount(), 1u);
    // The test and the decrement are one expression, so k runs from 4 down to 0 inside the body
    // without the unsigned index wrapping below zero.
    for (size_t k = std::size(edits); k-- > 0;) {
      SCOPED_TRACE(edits[k].what);
      record(edits[k]);
      ASSERT_EQ(doc.Undo(), NO_ERROR);
      EXPECT_EQ(bytes(), states[k]);
    }
    for (size_t k = 0; k < std::size(edits); ++k) {
      SCOPED_TRACE(edits[k].what);
      record(edits[k]);
      ASSERT_EQ(doc.Redo(), NO_ERROR);
      EXPECT_EQ(bytes(), states[k + 1]);
    }
    // The recorder is a local of this pass, so it must be unregistered before the pass ends.
    doc.Extender()->GetListenerManager()->UnregisterListener(kChannelDeletion, &recorder);
    for (DPlex* plex : std::initializer_list<DPlex*>{&notes, &texts, &noteFields, &mainFields}) plex->UnLoad(true);
  }
}

// One object is switched from kind to kind, and each setter must change the type along with the
// data. The string goes in and comes out as UTF-16 units.
TEST(FieldInfo, KindsAndTheirData) {
  DFieldInfo info;
  EXPECT_EQ(info.GetType(), DFieldInfo::kNone);
  VString address, out;
  ASSERT_EQ(StringTableSetUnits(u"https://example.com", &address), NO_ERROR);
  ASSERT_EQ(info.SetExternalHyperlinkData(address), NO_ERROR);
  EXPECT_EQ(info.GetType(), DFieldInfo::kExternalHyperlink);
  ASSERT_EQ(info.GetExternalHyperlinkData(&out), NO_ERROR);
  std::u16string units;
  ASSERT_EQ(StringTableUnits(out, &units), NO_ERROR);
  EXPECT_EQ(units, u"https://example.com");
  int32_t target = -5;
  // No internal target is set while the type is an external hyperlink, so the getter leaves the
  // caller's value, -5, as it was.
  info.GetInternalHyperlinkData(&target);
  EXPECT_EQ(target, -5);
  info.SetInternalHyperlinkData(4);
  info.GetInternalHyperlinkData(&target);
  EXPECT_EQ(target, 4);
  info.GetPageRefData(&target);
  EXPECT_EQ(target, 4);
  info.SetPageRefData(6);
  info.GetPageRefData(&target);
  EXPECT_EQ(target, 6);
  // The positions are copied with the type, and Clear sets them back to 0.
  info.positions[0] = 12;
  DFieldInfo copy;
  ASSERT_EQ(copy.Copy(info), NO_ERROR);
  EXPECT_EQ(copy.GetType(), DFieldInfo::kPageReference);
  EXPECT_EQ(copy.positions[0], 12u);
  copy.SetTableOfContentsData();
  EXPECT_EQ(copy.GetType(), DFieldInfo::kTableOfContents);
  copy.Clear();
  EXPECT_EQ(copy.GetType(), DFieldInfo::kNone);
  EXPECT_EQ(copy.positions[0], 0u);
}

}  // namespace
}  // namespace lettrino

namespace lettrino {
namespace {

// LibreOffice's fixture: its story lengths, main-story field marks and note plexes in a hand-made
// document, edited: a field added inside the hyperlink's result and one after the date, the page
// field's text removed, a footnote's reference removed; each undone and redone.
TEST(Fields, LibreOfficesFixtureFieldsAndNotesFollowEdits) {
  // Without LibreOffice there is no fixture to build, so the test is skipped rather than failed.
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string folder = officina::test::RunPythonCachedFolder(
      officina::test::SourceDir() + "/lettrino-engine/store/bookmarks/tests/oracle/make_reference_fixtures.py",
      {officina::test::kOracleOutputFolder});
  ASSERT_FALSE(folder.empty());
  test::StoreDocument fixture;
  ASSERT_EQ(fixture.Open(folder + "/references.doc", officina::test::MakeTempDir()), NO_ERROR);
  test::HandDocument doc(officina::test::MakeTempDir());
  for (uint32_t story = DFib::kCcpText; story <= DFib::kCcpHdrTxbx; ++story)
    doc.SetStory(story, fixture.Fib()->GetFib()->longWords[story]);
  for (uint32_t kind : {kMainFields, kFootnoteReferences, kFootnoteTexts}) {
    // Copies the raw bytes of each plex from the fixture's table stream, at the position and
    // length its file information gives, so the hand-made document loads the same marks and
    // references.
    Bytes bytes(fixture.Fib()->GetDataLength(kind));
    unsigned got = 0;
    fixture.TableStream()->GetFile()->ReadAt(fixture.Fib()->GetDataPos(kind), static_cast<unsigned>(bytes.size()),
                                             bytes.data(), &got);
    doc.PutStructure(kind, bytes);
  }
  ASSERT_EQ(doc.Open(), NO_ERROR);
  DFld fields;
  DFndRef notes;
  DRangePlex texts;
  ASSERT_EQ(fields.Load(doc.Params(), kMainFields), NO_ERROR);
  ASSERT_EQ(notes.Load(doc.Params(), kFootnoteReferences), NO_ERROR);
  ASSERT_EQ(texts.Load(doc.Params(), kFootnoteTexts), NO_ERROR);
  notes.SetTextPlex(&texts);
  doc.AddObject(&fields);
  doc.AddObject(&notes);
  DeletionRecorder recorder(&notes);
  doc.Extender()->GetListenerManager()->RegisterListener(kChannelDeletion, &recorder);
  // The hyperlink (begin 65, separator 101, end 117) holds the page field (107, 114, 116); the date
  // field follows (130, 148, 155); footnote references at 162 and 169 (149 and 156 once the page
  // field's 13 characters are gone).
  const std::vector<Mark> original = Marks(fields);
  // The nine marks in CP order are 65, 101, 107, 114, 116, 117, 130, 148 and 155, the page field's
  // three lying between the hyperlink's separator and end. Index 5 is thus the hyperlink's end at
  // 117. The edits' CPs rest on these values, so a different fixture stops the test here.
  ASSERT_EQ(original.size(), 9u);
  ASSERT_EQ(original[0].cp, 65u);
  ASSERT_EQ(original[5].cp, 117u);
  uint32_t firstNote = 0;
  ASSERT_EQ(notes.GetPointByIndex(0, &firstNote, nullptr), NO_ERROR);
  ASSERT_EQ(firstNote, 162u);

  struct Edit {
    const char* what;
    bool field;  // a field added, else text removed
    uint32_t a, separator, b;
  };
  // Adding a field inserts marks only and shifts no text, so the first removal still uses the
  // fixture's CPs. It takes 13 characters, [105, 118), which moves the footnote references to 149
  // and 156; the second removal, [145, 152), then catches only the first of them.
  const Edit edits[] = {{"a field in the hyperlink's result", true, 102, 103, 104},
                        {"a field after the date", true, 157, 158, 160},
                        {"the page field's text removed", false, 105, 0, 118},
                        {"the first footnote's reference removed", false, 145, 0, 152}};
  std::vector<std::vector<Mark>> states = {Marks(fields)};
  // Kept under the same indexes as states, so that each undo and redo can check the marks and the
  // number of references together.
  std::vector<uint32_t> noteCounts = {notes.GetCount()};
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.what);
    doc.Changes()->ClearCurrentChange();
    // An added field isn't a change of text, so its record stays empty; the undo and redo loops
    // repeat the same choice.
    if (!edit.field) doc.Changes()->RemoveText(DGenericChange::kNoTextbox, edit.a, edit.b);
    ASSERT_EQ(doc.Start(), NO_ERROR);
    if (edit.field) {
      ASSERT_EQ(fields.AddField(33, edit.a, edit.separator, edit.b), NO_ERROR);
    } else {
      ASSERT_EQ(fields.RemoveText(edit.a, edit.b), NO_ERROR);
      ASSERT_EQ(notes.RemoveText(edit.a, edit.b), NO_ERROR);
    }
    ASSERT_EQ(doc.End(), NO_ERROR);
    states.push_back(Marks(fields));
    noteCounts.push_back(notes.GetCount());
  }
  EXPECT_EQ(states[1][2].cp, 102u);
  // The new marks at 102, 103 and 104 take indexes 2 to 4, right after the hyperlink's separator
  // at 101. The end mark has 0xC0 because the field lies inside the hyperlink.
  EXPECT_EQ(states[1][4].flags, 0xC0);
  EXPECT_EQ(states[2].back().flags, 0x80);
  // The range [105, 118) holds the page field's marks at 107, 114 and 116 and also the hyperlink's
  // end at 117, hence four marks and not three.
  EXPECT_EQ(states[3].size(), states[2].size() - 4);
  // The first removal holds no reference and announces nothing, so the only message comes from the
  // second.
  ASSERT_EQ(recorder.seen.size(), 1u);
  EXPECT_EQ(recorder.seen[0].story, uint32_t{kDomainFootnote});
  EXPECT_EQ(recorder.seen[0].referencesThen, 2u);
  EXPECT_EQ(noteCounts.back(), 1u);
  for (size_t k = std::size(edits); k-- > 0;) {
    SCOPED_TRACE(k);
    doc.Changes()->ClearCurrentChange();
    if (!edits[k].field) doc.Changes()->RemoveText(DGenericChange::kNoTextbox, edits[k].a, edits[k].b);
    ASSERT_EQ(doc.Undo(), NO_ERROR);
    EXPECT_TRUE(Marks(fields) == states[k]);
    EXPECT_EQ(notes.GetCount(), noteCounts[k]);
  }
  for (size_t k = 0; k < std::size(edits); ++k) {
    SCOPED_TRACE(k);
    doc.Changes()->ClearCurrentChange();
    if (!edits[k].field) doc.Changes()->RemoveText(DGenericChange::kNoTextbox, edits[k].a, edits[k].b);
    ASSERT_EQ(doc.Redo(), NO_ERROR);
    EXPECT_TRUE(Marks(fields) == states[k + 1]);
    EXPECT_EQ(notes.GetCount(), noteCounts[k + 1]);
  }
  doc.Extender()->GetListenerManager()->UnregisterListener(kChannelDeletion, &recorder);
  fields.UnLoad(true);
  notes.UnLoad(true);
}

}  // namespace
}  // namespace lettrino
