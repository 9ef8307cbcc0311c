// Text edits of the binary word model on edits.doc (made by fixtures/make_edit_doc.py): a table of
// insertions and deletions in the main story (paragraph marks, across paragraphs with the merge
// exception, across cells, whole rows and tables), each checked after the edit, after undo and
// after redo; typing that goes on in one record and backspace right after it; the edit kinds that
// are possible; the classification of ranges over tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/doc/tests/StoryText.h"
#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/tests/support/AntiwordText.h"
#include "package/messages/DListenerManager.h"
#include "package/messages/IListener.h"
#include "package/messages/MessageTypes.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "testsupport/TestSupport.h"

namespace lettrino::test {
namespace {

// Main text of edits.doc, | for paragraph marks and # for cell and row marks.
const std::string kOriginal = "Alpha one|Beta two|Gamma|A1#B1##A2#B2##Omega|";
// Where the table's cells start.
constexpr unsigned kA1 = 25, kB1 = 28, kA2 = 32, kB2 = 35, kOmega = 39;

// Counts the data-change messages the views hear and keeps the main story's records of the last.
class DataChangeListener : public IListener {
 public:
  // Messages of other types on the channel are ignored and do not count. Each data change replaces
  // last, so after an edit, an undo or a redo it describes the latest broadcast and not a sum of
  // earlier ones.
  BrmResult HandleMessage(uint32_t, IMessage* message) override {
    if (message->GetType() != kMessageDataChange) return NO_ERROR;
    ++heard;
    auto* change = static_cast<DDataChangeMessage*>(message);
    last.clear();
    for (uint32_t i = 0; i < change->GetNumChangesForDomain(kDomainMain); ++i) {
      DataChange* record = nullptr;
      // The record is copied by value, because the tests read last after the broadcast has
      // returned. If the latest message has nothing for the main story, last stays empty and
      // DescriptionMismatch reports "no record".
      if (change->GetDataChangeForDomainAndIndex(kDomainMain, i, false, &record) == NO_ERROR) last.push_back(*record);
    }
    return NO_ERROR;
  }
  int heard = 0;
  std::vector<DataChange> last;
};

// One opened document with its own temporary folder and a listener on the data-change channel.
// Member order matters: extender is built from folder, and model is opened on file and extender,
// so these are declared before it.
struct EditDocument {
  explicit EditDocument(const char* name = "edits.doc") : folder(officina::test::MakeTempDir()), extender(folder) {
    // A name that starts with / is taken as a full path, which lets the tests reopen the copies
    // they saved; other names are looked up in the fixtures folder.
    const std::string path =
        name[0] == '/' ? name : officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/" + name;
    file.Init(path.c_str());
    unsigned flags = 0;
    // The result is kept in opened because a fatal gtest assertion cannot be used in a
    // constructor. A test has to assert opened before it uses the model.
    opened = model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags);
    if (opened == NO_ERROR) extender.GetListenerManager()->RegisterListener(kChannelDataChange, &listener);
  }
  // The listener must be unregistered here: the manager was given its address, and as a later
  // member than extender it is destroyed first.
  ~EditDocument() {
    extender.GetListenerManager()->UnregisterListener(kChannelDataChange, &listener);
    model.CloseFile();
  }

  std::string MainText() { return StoryText(model, kDomainMain); }

  // Replaces [start, end) of the main story by text (| for paragraph marks) in a change of its own.
  BrmResult Edit(unsigned start, unsigned end, const std::string& text, bool ownChange = true) {
    std::u16string units;
    // Positions count UTF-16 units, so each character of text gives exactly one unit. A | becomes
    // the carriage return that ends a paragraph and a # the 0x07 that ends a cell or row.
    for (char c : text) units.push_back(c == '|' ? u'\r' : c == '#' ? u'\a' : static_cast<char16_t>(c));
    VString string;
    string.SetString(reinterpret_cast<const unsigned short*>(units.data()), static_cast<unsigned>(units.size()),
                     VString::kEncodingUTF16LE);
    BrmResult rc = model.SetDataDomain(kDomainMain);
    // With ownChange false the caller has already opened a linked change and will close it, so
    // several calls can share one undo step. Each step below runs only if the one before it
    // succeeded, so after a refused edit the change opened here is still open and the caller has
    // to end it.
    if (rc == NO_ERROR && ownChange) rc = model.StartLinkedChange(kChangeText, true);
    // The main story begins the document, so the document range and the story range are the same
    // numbers here. EditStory in NotesDocument shows the case where they differ.
    DSelection document{start, end};
    DSelection story{start, end};
    // EditText is handed the model's own data-change message to describe the edit in; the listener
    // hears of it when BroadcastDataChange sends it, so leaving that call out would leave last
    // stale.
    if (rc == NO_ERROR) rc = model.EditText(&document, &story, &string, model.GetDataChangeMessage(), 0);
    if (rc == NO_ERROR) rc = model.BroadcastDataChange();
    if (rc == NO_ERROR && ownChange) rc = model.EndLinkedChange();
    return rc;
  }

  // The model's checks, and the story counts adding up to the total.
  void Check(const std::string& when) {
    EXPECT_EQ(model.VerifyData(), NO_ERROR) << when;
    unsigned total = 0, sum = 0;
    EXPECT_EQ(model.GetTotalNumChars(&total), NO_ERROR);
    for (unsigned story = 0; story < DWordModel::kStoryCount; ++story) {
      unsigned end = 0;
      // Only the end is asked for. Each story counts from 0, so its end is also its length and the
      // ends can be added up.
      EXPECT_EQ(model.GetDomainRange(static_cast<DomainType>(story), nullptr, &end), NO_ERROR);
      sum += end;
    }
    EXPECT_EQ(sum, total) << when;
  }

  // Reads the alignment code of the paragraph holding cp. In the fixture it is 1 for "Alpha one",
  // 2 for "Beta two" and 0 for "Gamma", so the value tells whose properties a split or merged
  // paragraph has taken.
  unsigned Alignment(unsigned cp) {
    wdSmallPAP pap;
    EXPECT_EQ(model.GetParagraphFormat(kDomainMain, cp, nullptr, nullptr, &pap), NO_ERROR);
    return pap.jc;
  }

  std::string folder;
  FakeExtender extender;
  VFile file;
  DWordModel model;
  DataChangeListener listener;
  BrmResult opened = NO_ERROR;
};

// start and end are positions in kOriginal, and expected is the whole main story afterwards. check
// runs after the edit, after the redo and on reopened copies, so it may look only at what a saved
// file keeps.
struct EditCase {
  const char* name;
  unsigned start, end;
  const char* text;
  const char* expected;
  // What else must hold after the edit (may be null).
  std::function<void(EditDocument&)> check;
};

// Edits that stay within the table remove text but keep the cell and row marks. Deleting 26 to 29
// takes the "1" and the "B" and leaves the mark at 27, giving A#1##. With replacement text the
// same range gives AZ#B1##: only the first cell changes. Deleting 28 to 36 keeps the marks at 30,
// 31 and 34, hence the four # in a row.
const std::vector<EditCase>& MainStoryCases() {
  static const std::vector<EditCase> cases = {
      {"insert inside a paragraph", 5, 5, "XY", "AlphaXY one|Beta two|Gamma|A1#B1##A2#B2##Omega|", nullptr},
      {"insert at the story start", 0, 0, ">", ">Alpha one|Beta two|Gamma|A1#B1##A2#B2##Omega|", nullptr},
      {"paragraph mark splits a paragraph", 2, 2, "|", "Al|pha one|Beta two|Gamma|A1#B1##A2#B2##Omega|",
       [](EditDocument& d) {
         // The new text is "Al|pha one|Beta two|", so the halves start at 0 and 3 and "Beta two"
         // has moved from 10 to 11. Both halves keep the alignment of the paragraph that was
         // split, and the next one keeps its own.
         EXPECT_EQ(d.Alignment(0), 1u);
         EXPECT_EQ(d.Alignment(3), 1u);
         EXPECT_EQ(d.Alignment(11), 2u);
       }},
      {"two paragraph marks", 9, 9, "|x|y", "Alpha one|x|y|Beta two|Gamma|A1#B1##A2#B2##Omega|",
       [](EditDocument& d) { EXPECT_EQ(d.Alignment(10), 1u); }},
      {"delete inside a paragraph", 0, 6, "", "one|Beta two|Gamma|A1#B1##A2#B2##Omega|", nullptr},
      {"delete across paragraphs keeps the first's properties", 6, 15, "",
       "Alpha two|Gamma|A1#B1##A2#B2##Omega|", [](EditDocument& d) { EXPECT_EQ(d.Alignment(0), 1u); }},
      {"delete whole paragraphs", 10, 19, "", "Alpha one|Gamma|A1#B1##A2#B2##Omega|",
       [](EditDocument& d) { EXPECT_EQ(d.Alignment(10), 0u); }},
      {"replace across paragraphs with marks", 3, 12, "X|Y", "AlpX|Yta two|Gamma|A1#B1##A2#B2##Omega|",
       [](EditDocument& d) {
         // The range 3 to 12 takes in the mark at 9, and the result "AlpX|Yta two|" has its second
         // paragraph at 5. That paragraph ends in text from "Beta two" but has the alignment 1 of
         // "Alpha one", not 2.
         EXPECT_EQ(d.Alignment(0), 1u);
         EXPECT_EQ(d.Alignment(5), 1u);
       }},
      {"delete into a cell", kA1 + 1, kB1 + 1, "", "Alpha one|Beta two|Gamma|A#1##A2#B2##Omega|", nullptr},
      {"replace across cells", kA1 + 1, kB1 + 1, "Z", "Alpha one|Beta two|Gamma|AZ#B1##A2#B2##Omega|", nullptr},
      {"delete across rows empties cells", kB1, kB2 + 1, "", "Alpha one|Beta two|Gamma|A1####2##Omega|", nullptr},
      {"delete inside a cell", kA2, kA2 + 1, "", "Alpha one|Beta two|Gamma|A1#B1##2#B2##Omega|", nullptr},
      {"insert in the last paragraph", kOmega + 5, kOmega + 5, "!", "Alpha one|Beta two|Gamma|A1#B1##A2#B2##Omega!|",
       nullptr},
  };
  return cases;
}

// Reduces a text to its letters and digits, so that the way antiword lays out paragraphs and table
// cells does not matter. kOriginal becomes "AlphaoneBetatwoGammaA1B1A2B2Omega".
std::string Letters(const std::string& text) {
  std::string out;
  for (char c : text)
    if (std::isalnum(static_cast<unsigned char>(c))) out += c;
  return out;
}

// Whether the main story's records of a data change describe how before became after: each record's
// post-edit range starts where the earlier records' deltas move its pre-edit start and ends delta
// further than its pre-edit end, and the text outside the records is the same on both sides.
std::string DescriptionMismatch(const std::string& before, const std::string& after, std::vector<DataChange> records) {
  // The walk below adds up deltas from left to right, so the records must be in order of their
  // pre-edit start. They came in by value, which leaves the listener's list as it was.
  std::sort(records.begin(), records.end(),
            [](const DataChange& a, const DataChange& b) { return a.preStart < b.preStart; });
  auto describe = [](const DataChange& r) {
    return "pre " + std::to_string(r.preStart) + "-" + std::to_string(r.preEnd) + ", post " +
           std::to_string(r.postStart) + "-" + std::to_string(r.postEnd) + ", delta " + std::to_string(r.delta);
  };
  if (records.empty()) return "no record";
  // shift is the sum of the deltas of the records already passed. After each record afterAt equals
  // beforeAt plus shift, so both texts are walked in step. It is signed because deletions make it
  // negative.
  int64_t shift = 0;
  size_t beforeAt = 0, afterAt = 0;
  for (const DataChange& r : records) {
    // This comes before the substr calls, which throw when a start lies past the end of the
    // string. The last condition rejects records that overlap in the pre-edit text.
    if (r.preStart > r.preEnd || r.postStart > r.postEnd || r.preEnd > before.size() || r.postEnd > after.size() ||
        r.preStart < beforeAt)
      return "out of range: " + describe(r);
    // For the deletion of "Alpha " a record of pre 0-6, post 0-0 and delta -6 passes: the start is
    // 0 + 0 and the end is 6 + 0 - 6. Later records would then be expected 6 positions further
    // left than before.
    if (static_cast<int64_t>(r.postStart) != r.preStart + shift) return "start moved: " + describe(r);
    if (static_cast<int64_t>(r.postEnd) != r.preEnd + shift + r.delta) return "end off by delta: " + describe(r);
    if (before.substr(beforeAt, r.preStart - beforeAt) != after.substr(afterAt, r.postStart - afterAt))
      return "text before changed: " + describe(r);
    shift += r.delta;
    beforeAt = r.preEnd;
    afterAt = r.postEnd;
  }
  // Text after the last record must match to the end of both strings, which also catches a change
  // that no record mentions.
  if (before.substr(beforeAt) != after.substr(afterAt)) return "text after changed: " + describe(records.back());
  // An empty string means the records fit. The tests compare with "" so that a failure prints the
  // reason and the record at fault.
  return "";
}

TEST(WordModelEdit, EditsReadBackAndUndoAndRedoToTheByte) {
  for (const EditCase& c : MainStoryCases()) {
    SCOPED_TRACE(c.name);
    EditDocument doc;
    ASSERT_EQ(doc.opened, NO_ERROR);
    // The positions in the table of cases hold only for this text, so a changed fixture stops the
    // test here instead of failing in each check that follows.
    ASSERT_EQ(doc.MainText(), kOriginal);
    const int heardBefore = doc.listener.heard;
    ASSERT_EQ(doc.Edit(c.start, c.end, c.text), NO_ERROR);
    EXPECT_GT(doc.listener.heard, heardBefore);
    EXPECT_EQ(doc.MainText(), c.expected);
    EXPECT_EQ(DescriptionMismatch(kOriginal, c.expected, doc.listener.last), "") << "edited";
    doc.Check("edited");
    if (c.check) c.check(doc);
    ASSERT_EQ(doc.model.Undo(), NO_ERROR);
    EXPECT_EQ(doc.MainText(), kOriginal);
    // Undo broadcasts a data change of its own, and its records must describe the way back: before
    // and after are swapped against the edit.
    EXPECT_EQ(DescriptionMismatch(c.expected, kOriginal, doc.listener.last), "") << "undone";
    doc.Check("undone");
    // Equal text does not show that paragraph properties came back. These two reads do, since
    // several cases merge or remove the first two paragraphs.
    EXPECT_EQ(doc.Alignment(0), 1u);
    EXPECT_EQ(doc.Alignment(10), 2u);
    ASSERT_EQ(doc.model.Redo(), NO_ERROR);
    EXPECT_EQ(doc.MainText(), c.expected);
    EXPECT_EQ(DescriptionMismatch(kOriginal, c.expected, doc.listener.last), "") << "redone";
    doc.Check("redone");
    if (c.check) c.check(doc);
  }
}

// Each case's edited, undone and redone document saved as a copy: antiword reads the case's text
// (or the original), and so does the model when it opens the copy again.
TEST(WordModelEdit, SavedCopiesReadAsEditedUndoneAndRedone) {
  const std::string out = officina::test::MakeTempDir();
  std::vector<std::string> files;
  std::vector<std::string> expected;
  int n = 0;
  for (const EditCase& c : MainStoryCases()) {
    SCOPED_TRACE(c.name);
    EditDocument doc;
    ASSERT_EQ(doc.opened, NO_ERROR);
    // The lambda returns nothing, so fatal assertions may be used in it. It appends the path and
    // its text together, which keeps files and expected at the same index.
    auto save = [&](const std::string& text) {
      const std::string path = out + "/case" + std::to_string(n++) + ".doc";
      VFile copy;
      ASSERT_EQ(copy.Init(path.c_str()), NO_ERROR);
      ASSERT_EQ(doc.model.CopyFileAs(&copy), NO_ERROR);
      files.push_back(path);
      expected.push_back(text);
    };
    ASSERT_EQ(doc.Edit(c.start, c.end, c.text), NO_ERROR);
    save(c.expected);
    ASSERT_EQ(doc.model.Undo(), NO_ERROR);
    save(kOriginal);
    ASSERT_EQ(doc.model.Redo(), NO_ERROR);
    save(c.expected);
  }
  // Each case saved three copies in the order edited, undone, redone. So i / 3 is the case and i %
  // 3 the state: copy 7 is the undone state of case 2, counted from 0.
  const std::map<std::string, std::string> antiword = AntiwordLetters(files);
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i] + " of " + MainStoryCases()[i / 3].name);
    auto found = antiword.find(files[i]);
    ASSERT_NE(found, antiword.end());
    EXPECT_EQ(found->second, Letters(expected[i]));
    // This relies on the path starting with /, which makes EditDocument open the copy itself and
    // not look for a fixture.
    EditDocument reopened(files[i].c_str());
    ASSERT_EQ(reopened.opened, NO_ERROR);
    EXPECT_EQ(reopened.MainText(), expected[i]);
    reopened.Check("reopened");
    const EditCase& c = MainStoryCases()[i / 3];
    // Copies with i % 3 equal to 1 were saved after the undo and hold the original, for which the
    // case's extra check is not meant.
    if (i % 3 != 1 && c.check) c.check(reopened);
  }
}

TEST(WordModelEdit, TypingGoesOnInOneRecordAndBackspaceTakesTheTypedCharacterBack) {
  EditDocument doc;
  ASSERT_EQ(doc.opened, NO_ERROR);
  // The test holds one linked change open and passes false to Edit, so the typing, the backspace
  // and the later insertion end up in the same undo step.
  ASSERT_EQ(doc.model.StartLinkedChange(kChangeText, true), NO_ERROR);
  unsigned position = 0;
  ASSERT_EQ(doc.model.GetChangeLog()->GetPosition(&position), NO_ERROR);
  // Inserts a at 3, b at 4 and c at 5. Each insertion begins where the last one ended, so the
  // record grows to 3 added units from 3 and no new one is written.
  for (unsigned i = 0; i < 3; ++i) ASSERT_EQ(doc.Edit(3 + i, 3 + i, std::string(1, 'a' + i), false), NO_ERROR);
  EXPECT_EQ(doc.model.GetChangeLog()->GetAdded(), 3u);
  EXPECT_EQ(doc.model.GetChangeLog()->GetStart(), 3u);
  // Removes the c at 5, which this record itself had added. The added count falls to 2 and the
  // removed count stays 0, because nothing of the original text is gone.
  ASSERT_EQ(doc.Edit(5, 6, "", false), NO_ERROR);
  EXPECT_EQ(doc.model.GetChangeLog()->GetAdded(), 2u);
  EXPECT_EQ(doc.model.GetChangeLog()->GetRemoved(), 0u);
  EXPECT_EQ(doc.MainText(), "Alpabha one|Beta two|Gamma|A1#B1##A2#B2##Omega|");
  // Typing elsewhere starts a linked record.
  ASSERT_EQ(doc.Edit(0, 0, "<", false), NO_ERROR);
  EXPECT_EQ(doc.model.GetChangeLog()->GetStart(), 0u);
  EXPECT_EQ(doc.model.GetChangeLog()->GetAdded(), 1u);
  ASSERT_EQ(doc.model.EndLinkedChange(), NO_ERROR);
  doc.Check("typed");
  unsigned after = 0;
  ASSERT_EQ(doc.model.GetChangeLog()->GetPosition(&after), NO_ERROR);
  // The log position is in bytes, so the growth shows exactly two records: one for the typing with
  // its backspace and one for the insertion at 0.
  EXPECT_EQ(after - position, 2 * DGenericChange::kRecordSize);
  // Both records undo as one step.
  ASSERT_EQ(doc.model.Undo(), NO_ERROR);
  EXPECT_EQ(doc.MainText(), kOriginal);
  doc.Check("undone");
  ASSERT_EQ(doc.model.Redo(), NO_ERROR);
  EXPECT_EQ(doc.MainText(), "<Alpabha one|Beta two|Gamma|A1#B1##A2#B2##Omega|");
  doc.Check("redone");
}

// A text longer than the text store's buffer goes in several chunks; a new buffer links a record,
// and the whole insertion still undoes and redoes as one step.
TEST(WordModelEdit, ALongTextFillsSeveralBuffers) {
  EditDocument doc;
  ASSERT_EQ(doc.opened, NO_ERROR);
  std::string text;
  // Every 700th character is a paragraph mark, at 699, 1399, 2099 and 2799, so the text brings
  // four new paragraphs as well as its length.
  for (int i = 0; i < 3000; ++i) text += i % 700 == 699 ? '|' : static_cast<char>('a' + i % 26);
  unsigned before = 0, after = 0;
  ASSERT_EQ(doc.model.GetChangeLog()->GetPosition(&before), NO_ERROR);
  ASSERT_EQ(doc.Edit(5, 5, text), NO_ERROR);
  ASSERT_EQ(doc.model.GetChangeLog()->GetPosition(&after), NO_ERROR);
  // More than one record shows that the text was split. The exact number is left open, since it
  // depends on the size of the store's buffer.
  EXPECT_GT(after - before, DGenericChange::kRecordSize);
  const std::string edited = kOriginal.substr(0, 5) + text + kOriginal.substr(5);
  EXPECT_EQ(doc.MainText(), edited);
  doc.Check("long text");
  ASSERT_EQ(doc.model.Undo(), NO_ERROR);
  EXPECT_EQ(doc.MainText(), kOriginal);
  doc.Check("undone");
  ASSERT_EQ(doc.model.Redo(), NO_ERROR);
  EXPECT_EQ(doc.MainText(), edited);
  doc.Check("redone");
}

TEST(WordModelEdit, SeveralChangesUndoAllAndRedoAll) {
  EditDocument doc;
  ASSERT_EQ(doc.opened, NO_ERROR);
  // states[i] is the text after i edits, with the opened document at 0, so the undo loop expects
  // states[i - 1] and the redo loop states[i].
  std::vector<std::string> states{doc.MainText()};
  ASSERT_EQ(doc.Edit(9, 9, "|new"), NO_ERROR);
  states.push_back(doc.MainText());
  // Positions refer to the text the first edit left, "Alpha one|new|Beta two|". Removing 2 to 16
  // spans two paragraph marks and leaves "Alta two|"; the next edit then replaces "Alt" by
  // "Start|".
  ASSERT_EQ(doc.Edit(2, 16, ""), NO_ERROR);
  states.push_back(doc.MainText());
  ASSERT_EQ(doc.Edit(0, 3, "Start|"), NO_ERROR);
  states.push_back(doc.MainText());
  ASSERT_EQ(states.back(), "Start|a two|Gamma|A1#B1##A2#B2##Omega|");
  for (size_t i = states.size() - 1; i > 0; --i) {
    ASSERT_EQ(doc.model.Undo(), NO_ERROR);
    EXPECT_EQ(doc.MainText(), states[i - 1]);
    doc.Check("undo");
  }
  for (size_t i = 1; i < states.size(); ++i) {
    ASSERT_EQ(doc.model.Redo(), NO_ERROR);
    EXPECT_EQ(doc.MainText(), states[i]);
    doc.Check("redo");
  }
}

TEST(WordModelEdit, RowsAndTablesAreDeletedAsOneStep) {
  // table chooses DeleteTable over DeleteRows. A null expected means the call succeeds but changes
  // nothing, so there is no step to undo.
  struct Case {
    const char* name;
    DSelection selection;
    bool table;
    const char* expected;
  };
  const Case cases[] = {
      {"row of the caret", {kA1 + 1, kA1 + 1}, false, "Alpha one|Beta two|Gamma|A2#B2##Omega|"},
      {"two rows", {kB1, kA2 + 1}, false, "Alpha one|Beta two|Gamma|Omega|"},
      {"table of the caret", {kB2, kB2}, true, "Alpha one|Beta two|Gamma|Omega|"},
      {"outside any table", {2, 2}, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditDocument doc;
    ASSERT_EQ(doc.opened, NO_ERROR);
    // DeleteTable and DeleteRows take no range and work from the model's selection, so it has to
    // be set first. A caret is enough: 26 to 26 removes the whole first row, and 28 to 33,
    // touching both rows, removes both.
    ASSERT_EQ(doc.model.SetSelectionInternal(1, &c.selection, false), NO_ERROR);
    ASSERT_EQ(c.table ? doc.model.DeleteTable() : doc.model.DeleteRows(), NO_ERROR);
    EXPECT_EQ(doc.MainText(), c.expected != nullptr ? c.expected : kOriginal);
    doc.Check("deleted");
    if (c.expected == nullptr) continue;
    ASSERT_EQ(doc.model.Undo(), NO_ERROR);
    EXPECT_EQ(doc.MainText(), kOriginal);
    doc.Check("undone");
    unsigned start = 0, end = 0;
    // Text alone would not show that the row is a row again. The second row must run from 32 to
    // 39, the end being the position just after its row mark at 38.
    EXPECT_EQ(doc.model.GetRowFormat(kDomainMain, kA2, 1, &start, &end, nullptr), NO_ERROR);
    EXPECT_EQ(start, kA2);
    EXPECT_EQ(end, kOmega);
    ASSERT_EQ(doc.model.Redo(), NO_ERROR);
    EXPECT_EQ(doc.MainText(), c.expected);
    doc.Check("redone");
  }
}

TEST(WordModelEdit, TableSelectionInformation) {
  EditDocument doc;
  ASSERT_EQ(doc.opened, NO_ERROR);
  // In these cases depth is 1 when both ends lie in the table and 0 otherwise. mode is 0 within
  // one paragraph or cell, 1 across paragraphs or out of the table, and 2 across cells: 25 to 28
  // takes in the cell mark at 27 and so gives 2, where 25 to 26 gives 0.
  struct Case {
    unsigned start, end, mode, depth, flags;
  };
  const Case cases[] = {
      {2, 4, 0, 0, 0x00},                    // plain text
      {2, 12, 1, 0, 0x00},                   // across paragraphs
      {kA1, kA1 + 1, 0, 1, 0x0F},            // inside a cell
      {kA1, kA1 + 3, 2, 1, 0x07},            // reaching past the cell's mark
      {kB1 + 1, kA2 + 1, 2, 1, 0x07},        // into the next row
      {kA2, kOmega + 2, 1, 0, 0x11},         // out of the table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
    // The starting values are ones that no case expects, so an output the model fails to write
    // shows up as a mismatch.
    unsigned mode = 9, depth = 9, flags = 99;
    ASSERT_EQ(doc.model.GetTableSelectionInformation(c.start, c.end, &mode, &depth, &flags), NO_ERROR);
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(depth, c.depth);
    EXPECT_EQ(flags, c.flags);
  }
}

TEST(WordModelEdit, CellWidthsFromTheRowDefinition) {
  EditDocument doc;
  ASSERT_EQ(doc.opened, NO_ERROR);
  int left = 0, right = 0, left2 = 0, right2 = 0;
  // The edges are compared with each other and not with fixed numbers: the first cell must end
  // where the second begins, and the second row must repeat the first row's edges. Positions
  // inside a cell serve as well as its start.
  ASSERT_EQ(doc.model.GetCellWidth(kA1, 1, &left, &right), NO_ERROR);
  ASSERT_EQ(doc.model.GetCellWidth(kB1 + 1, 1, &left2, &right2), NO_ERROR);
  EXPECT_LT(left, right);
  EXPECT_EQ(right, left2);
  EXPECT_LT(left2, right2);
  ASSERT_EQ(doc.model.GetCellWidth(kA2 + 1, 1, &left2, &right2), NO_ERROR);
  EXPECT_EQ(left2, left);
  EXPECT_EQ(right2, right);
  EXPECT_EQ(doc.model.GetCellWidth(kA1, 1, nullptr, &right), generalErrNULLPointer);
  // Position 2 lies in "Alpha one", outside the table, where there is no cell to measure.
  EXPECT_EQ(doc.model.GetCellWidth(2, 1, &left, &right), generalErrInvalidParameter);
}

TEST(WordModelEdit, EditTypesPossible) {
  EditDocument doc;
  ASSERT_EQ(doc.opened, NO_ERROR);
  auto possible = [&](ltn_conditional_edit_type type) {
    bool answer = false;
    EXPECT_EQ(doc.model.IsEditTypePossible(type, &answer), NO_ERROR);
    return answer;
  };
  // A caret selects nothing, hence no copy. The range in the cell further down is not empty, so
  // cutting is possible there, while being in a table turns the answers for tables, rows and page
  // breaks round.
  const DSelection inText{2, 2};
  ASSERT_EQ(doc.model.SetSelectionInternal(1, &inText, false), NO_ERROR);
  EXPECT_FALSE(possible(LTN_EDIT_TYPE_UNDO));
  EXPECT_FALSE(possible(LTN_EDIT_TYPE_REDO));
  EXPECT_TRUE(possible(LTN_EDIT_TYPE_INSERT_TABLE));
  EXPECT_FALSE(possible(LTN_EDIT_TYPE_INSERT_ROWS));
  EXPECT_TRUE(possible(LTN_EDIT_TYPE_PAGE_BREAK));
  EXPECT_FALSE(possible(LTN_EDIT_TYPE_COPY));
  // A link may be set at a caret in text; there is none there to edit.
  EXPECT_TRUE(possible(LTN_EDIT_TYPE_INSERT_HYPERLINK));
  EXPECT_FALSE(possible(LTN_EDIT_TYPE_EDIT_HYPERLINK));
  const DSelection inCell{kA1, kA1 + 1};
  ASSERT_EQ(doc.model.SetSelectionInternal(1, &inCell, false), NO_ERROR);
  EXPECT_FALSE(possible(LTN_EDIT_TYPE_INSERT_TABLE));
  EXPECT_TRUE(possible(LTN_EDIT_TYPE_INSERT_ROWS));
  EXPECT_FALSE(possible(LTN_EDIT_TYPE_PAGE_BREAK));
  EXPECT_TRUE(possible(LTN_EDIT_TYPE_CUT));
  ASSERT_EQ(doc.Edit(0, 0, "x"), NO_ERROR);
  EXPECT_TRUE(possible(LTN_EDIT_TYPE_UNDO));
  ASSERT_EQ(doc.model.Undo(), NO_ERROR);
  EXPECT_TRUE(possible(LTN_EDIT_TYPE_REDO));
  // An open linked change allows undo but no redo.
  ASSERT_EQ(doc.model.StartLinkedChange(kChangeText, true), NO_ERROR);
  EXPECT_TRUE(possible(LTN_EDIT_TYPE_UNDO));
  EXPECT_FALSE(possible(LTN_EDIT_TYPE_REDO));
  ASSERT_EQ(doc.model.EndLinkedChange(), NO_ERROR);
  bool answer = false;
  EXPECT_EQ(doc.model.IsEditTypePossible(LTN_EDIT_TYPE_UNDO, nullptr), generalErrNULLPointer);
  // A number that is no known edit kind is not an error; the answer is simply no.
  EXPECT_EQ(doc.model.IsEditTypePossible(static_cast<ltn_conditional_edit_type>(42), &answer), NO_ERROR);
  EXPECT_FALSE(answer);
}

TEST(WordModelEdit, RefusedEditsChangeNothing) {
  EditDocument doc;
  ASSERT_EQ(doc.opened, NO_ERROR);
  ASSERT_EQ(doc.model.SetDataDomain(kDomainMain), NO_ERROR);
  VString text;
  text.SetString("x", 1, VString::kEncodingWindows1252);
  // The two ranges must be equally long. Here they cover 2 and 3 units, which is refused before
  // any text changes.
  DSelection document{0, 2}, story{0, 3};
  EXPECT_EQ(doc.model.EditText(&document, &story, &text, nullptr, 0), generalErrInvalidParameter);
  // Both ranges are the same this time, so it is the position that is refused: the main story has
  // only 45 units.
  DSelection past{1000, 1000};
  DSelection pastStory = past;
  EXPECT_EQ(doc.model.EditText(&past, &pastStory, &text, nullptr, 0), generalErrInvalidParameter);
  EXPECT_EQ(doc.model.EditText(nullptr, &story, &text, nullptr, 0), generalErrNULLPointer);
  // The start 5 lies behind the end 3, in both the document and the story range.
  EXPECT_EQ(doc.model.RemoveText(5, 3, 5, 3, DGenericChange::kNoTextbox, nullptr, 0), generalErrInvalidParameter);
  EXPECT_EQ(doc.MainText(), kOriginal);
  doc.Check("refused");
}

// A removal running out of the table, or into it from before it, takes the rows it reaches whole:
// one that would cut a row there is refused and changes nothing; one from a row's start, or to a
// row's end, goes and undoes.
TEST(WordModelEdit, RemovalsLeavingATableTakeItsRowsWhole) {
  // Ranges that cross the table's border differ from those within it, which empty cells and keep
  // the marks. Removing 32 to 41 begins at a row start, so the last row goes along with "Om".
  // Removing 35 to 41 would begin in the middle of that row and is refused.
  struct Case {
    const char* name;
    DSelection range;
    const char* expected;  // null: refused
  };
  const Case cases[] = {
      {"from inside the last row past the table", {kB2, kOmega + 2}, nullptr},
      {"from a cell's mark past the table", {kB2 + 2, kOmega + 1}, nullptr},
      {"from before the table into its first row", {kA1 - 3, kB1}, nullptr},
      {"from before the table to inside its last row", {kA1 - 3, kB2 + 1}, nullptr},
      {"from the last row's start past the table", {kA2, kOmega + 2}, "Alpha one|Beta two|Gamma|A1#B1##ega|"},
      {"from before the table to its first row's end", {kA1 - 1, kA2}, "Alpha one|Beta two|GammaA2#B2##Omega|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditDocument doc;
    ASSERT_EQ(doc.opened, NO_ERROR);
    const BrmResult rc = doc.Edit(c.range.start, c.range.end, "");
    // This runs for refused removals too, while their linked change is still open, so the model
    // has to be consistent even then.
    doc.Check("edited");
    if (c.expected == nullptr) {
      EXPECT_EQ(rc, wdmErrBadTableDefinition);
      // Edit stopped at the error before its own EndLinkedChange, so the change it opened is
      // closed here.
      EXPECT_EQ(doc.model.EndLinkedChange(), NO_ERROR);
      EXPECT_EQ(doc.MainText(), kOriginal);
      continue;
    }
    ASSERT_EQ(rc, NO_ERROR);
    EXPECT_EQ(doc.MainText(), c.expected);
    ASSERT_EQ(doc.model.Undo(), NO_ERROR);
    EXPECT_EQ(doc.MainText(), kOriginal);
    doc.Check("undone");
  }
}

}  // namespace
}  // namespace lettrino::test

namespace lettrino::test {
namespace {

// Adds edits in stories other than the main one, where a position in the story is not the position
// in the document.
struct NotesDocument : EditDocument {
  explicit NotesDocument(const char* name = "edit_notes.doc") : EditDocument(name) {}
  // The method hides the free function of the same name, so the call must be qualified with
  // test::.
  std::string StoryText(DomainType story) { return test::StoryText(model, story); }
  BrmResult EditStory(DomainType story, unsigned start, unsigned end, const std::string& text) {
    VString string;
    // Unlike in Edit, the characters go in as they are: a | stays a | and does not become a
    // paragraph mark.
    string.SetString(text.c_str(), static_cast<unsigned>(text.size()), VString::kEncodingWindows1252);
    BrmResult rc = model.SetDataDomain(story);
    unsigned first = 0;
    if (rc == NO_ERROR) rc = model.GetDomainRange(story, &first, nullptr);
    DSelection storyRange{start, end};
    DSelection document{start, end};
    if (rc == NO_ERROR) rc = model.StartLinkedChange(kChangeText, true);
    if (rc == NO_ERROR) {
      unsigned mainEnd = 0, footEnd = 0;
      model.GetDomainRange(kDomainMain, nullptr, &mainEnd);
      model.GetDomainRange(kDomainFootnote, nullptr, &footEnd);
      // The footnote story follows the main story directly, so its document positions are moved by
      // the main story's length. With 19 units of main text, footnote position 6 is document
      // position 25. EditText needs both ranges.
      const unsigned base = story == kDomainMain ? 0 : story == kDomainFootnote ? mainEnd : 0;
      rc = model.SetDataDomain(story);
      document = {base + start, base + end};
    }
    if (rc == NO_ERROR) rc = model.EditText(&document, &storyRange, &string, model.GetDataChangeMessage(), 0);
    if (rc == NO_ERROR) rc = model.BroadcastDataChange();
    if (rc == NO_ERROR) rc = model.EndLinkedChange();
    return rc;
  }
};

TEST(WordModelEdit, NoteTextFollowsItsReference) {
  NotesDocument doc;
  ASSERT_EQ(doc.opened, NO_ERROR);
  const std::string main = doc.StoryText(kDomainMain);
  const std::string foot = doc.StoryText(kDomainFootnote);
  ASSERT_EQ(main, "Note^ here|Second^|");
  // The first two units of the footnote story come before the note's text, so the text starts at 2
  // and the insertion at 6 falls right after "Foot".
  ASSERT_EQ(foot.substr(2, 9), "Foot text");
  doc.Check("opened");
  // Typing in the footnote story.
  ASSERT_EQ(doc.EditStory(kDomainFootnote, 6, 6, "new "), NO_ERROR);
  EXPECT_EQ(doc.StoryText(kDomainFootnote).substr(2, 13), "Footnew  text");
  EXPECT_EQ(doc.StoryText(kDomainMain), main);
  doc.Check("footnote typed");
  ASSERT_EQ(doc.model.Undo(), NO_ERROR);
  EXPECT_EQ(doc.StoryText(kDomainFootnote), foot);
  doc.Check("footnote undone");
  // Deleting the reference takes the footnote's text with it, in the same undo step.
  ASSERT_EQ(doc.EditStory(kDomainMain, 3, 6, ""), NO_ERROR);
  // Removing 3 to 6 takes the "e", the reference mark and the space, which joins "Not" and "here".
  EXPECT_EQ(doc.StoryText(kDomainMain), "Nothere|Second^|");
  EXPECT_EQ(doc.StoryText(kDomainFootnote).find("Foot"), std::string::npos);
  doc.Check("reference deleted");
  ASSERT_EQ(doc.model.Undo(), NO_ERROR);
  EXPECT_EQ(doc.StoryText(kDomainMain), main);
  EXPECT_EQ(doc.StoryText(kDomainFootnote), foot);
  doc.Check("reference restored");
  ASSERT_EQ(doc.model.Redo(), NO_ERROR);
  EXPECT_EQ(doc.StoryText(kDomainMain), "Nothere|Second^|");
  EXPECT_EQ(doc.StoryText(kDomainFootnote).find("Foot"), std::string::npos);
  doc.Check("reference deleted again");
  // Saved, the footnote story left without references is gone; the endnote stays.
  const std::string path = officina::test::MakeTempDir() + "/notes_saved.doc";
  VFile copy;
  ASSERT_EQ(copy.Init(path.c_str()), NO_ERROR);
  ASSERT_EQ(doc.model.CopyFileAs(&copy), NO_ERROR);
  // The clean-up shows in the open model as well as in the copy: saving has emptied the footnote
  // story of the document being edited.
  EXPECT_EQ(doc.StoryText(kDomainFootnote), "");
  doc.Check("cleaned up");
  NotesDocument reopened(path.c_str());
  ASSERT_EQ(reopened.opened, NO_ERROR);
  EXPECT_EQ(reopened.StoryText(kDomainMain), "Nothere|Second^|");
  EXPECT_EQ(reopened.StoryText(kDomainFootnote), "");
  EXPECT_NE(reopened.StoryText(kDomainEndnote).find("End text"), std::string::npos);
  reopened.Check("reopened");
}

// Deleting a text box's anchor takes the box's text with it, in the same undo step; the box, down to
// its closing mark, is gone. A saved copy reopens so.
TEST(WordModelEdit, TextBoxFollowsItsAnchor) {
  NotesDocument doc("notes.doc");
  ASSERT_EQ(doc.opened, NO_ERROR);
  const std::string main = doc.StoryText(kDomainMain);
  const std::string boxed = doc.StoryText(kDomainTextbox);
  ASSERT_EQ(boxed, "Boxed|||");
  const auto anchor = static_cast<unsigned>(main.find('?'));
  // Without this check a missing anchor would turn npos into a meaningless position for the calls
  // below.
  ASSERT_NE(main.find('?'), std::string::npos);
  IDataProvider::DShapeType shape = IDataProvider::kShapeOther;
  ASSERT_EQ(doc.model.GetShapeInformation(kDomainMain, anchor, &shape), NO_ERROR);
  EXPECT_TRUE(shape == IDataProvider::kShapeTextbox || shape == IDataProvider::kShapeGroupWithTextbox);
  // Both start at 9 so that the expected 0 and 6 must have been written by the model. The range
  // covers "Boxed" and its closing mark, 6 of the story's 8 units.
  unsigned start = 9, end = 9;
  ASSERT_EQ(doc.model.GetTextboxRange(kDomainMain, anchor, &start, &end), NO_ERROR);
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 6u);
  int id = 0;
  // The id is fetched while the box still exists. Asking by id afterwards tells whether this very
  // box is gone, and whether undo brings it back under the same id.
  ASSERT_EQ(doc.model.GetTextboxIDByOffset(kDomainTextbox, 0, &id), NO_ERROR);
  auto exists = [&] {
    bool there = false;
    EXPECT_EQ(doc.model.DoesTextboxExist(kDomainTextbox, id, &there), NO_ERROR);
    return there;
  };
  EXPECT_TRUE(exists());
  std::string without = main;
  without.erase(anchor, 1);
  ASSERT_EQ(doc.EditStory(kDomainMain, anchor, anchor + 1, ""), NO_ERROR);
  EXPECT_EQ(doc.StoryText(kDomainMain), without);
  // The box's 6 units are gone and the two marks behind them remain.
  EXPECT_EQ(doc.StoryText(kDomainTextbox), "||");
  EXPECT_FALSE(exists());
  doc.Check("anchor deleted");
  ASSERT_EQ(doc.model.Undo(), NO_ERROR);
  EXPECT_EQ(doc.StoryText(kDomainMain), main);
  EXPECT_EQ(doc.StoryText(kDomainTextbox), boxed);
  EXPECT_TRUE(exists());
  doc.Check("anchor restored");
  ASSERT_EQ(doc.model.Redo(), NO_ERROR);
  EXPECT_EQ(doc.StoryText(kDomainMain), without);
  EXPECT_EQ(doc.StoryText(kDomainTextbox), "||");
  doc.Check("anchor deleted again");
  const std::string path = officina::test::MakeTempDir() + "/boxless.doc";
  VFile copy;
  ASSERT_EQ(copy.Init(path.c_str()), NO_ERROR);
  ASSERT_EQ(doc.model.CopyFileAs(&copy), NO_ERROR);
  NotesDocument reopened(path.c_str());
  ASSERT_EQ(reopened.opened, NO_ERROR);
  EXPECT_EQ(reopened.StoryText(kDomainMain), without);
  EXPECT_EQ(reopened.StoryText(kDomainTextbox), "||");
  reopened.Check("reopened");
}

}  // namespace
}  // namespace lettrino::test
