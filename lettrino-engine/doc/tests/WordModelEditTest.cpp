// Text edits of the binary word model on edits.doc (made by fixtures/make_edit_doc.py): a table of
// insertions and deletions in the main story (paragraph marks, across paragraphs with the merge
// exception, across cells, whole rows and tables), each checked after the edit, after undo and
// after redo; typing that goes on in one record and backspace right after it; the edit kinds that
// are possible; the classification of ranges over tables.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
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

// Counts the data-change messages the views hear.
class DataChangeListener : public IListener {
 public:
  BrmResult HandleMessage(uint32_t, IMessage* message) override {
    if (message->GetType() == kMessageDataChange) ++heard;
    return NO_ERROR;
  }
  int heard = 0;
};

struct EditDocument {
  EditDocument() : folder(officina::test::MakeTempDir()), extender(folder) {
    const std::string path = officina::test::SourceDir() + "/lettrino-engine/doc/tests/fixtures/edits.doc";
    file.Init(path.c_str());
    unsigned flags = 0;
    opened = model.OpenFile(&file, &extender, nullptr, nullptr, nullptr, &flags);
    if (opened == NO_ERROR) extender.GetListenerManager()->RegisterListener(kChannelDataChange, &listener);
  }
  ~EditDocument() {
    extender.GetListenerManager()->UnregisterListener(kChannelDataChange, &listener);
    model.CloseFile();
  }

  std::string MainText() {
    unsigned end = 0;
    EXPECT_EQ(model.GetDomainRange(kDomainMain, nullptr, &end), NO_ERROR);
    VString text;
    EXPECT_EQ(model.GetText(kDomainMain, 0, end, &text), NO_ERROR);
    std::string out;
    for (unsigned i = 0; i < text.GetNumChars(); ++i) {
      const unsigned c = text.GetUCharAt(i);
      out += c == 13 ? '|' : c == 7 ? '#' : (c >= 32 && c < 127 ? static_cast<char>(c) : '?');
    }
    return out;
  }

  // Replaces [start, end) of the main story by text (| for paragraph marks) in a change of its own.
  BrmResult Edit(unsigned start, unsigned end, const std::string& text, bool ownChange = true) {
    std::u16string units;
    for (char c : text) units.push_back(c == '|' ? u'\r' : c == '#' ? u'\a' : static_cast<char16_t>(c));
    VString string;
    string.SetString(reinterpret_cast<const unsigned short*>(units.data()), static_cast<unsigned>(units.size()),
                     VString::kEncodingUTF16LE);
    BrmResult rc = model.SetDataDomain(kDomainMain);
    if (rc == NO_ERROR && ownChange) rc = model.StartLinkedChange(kChangeText, true);
    DSelection document{start, end};
    DSelection story{start, end};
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
      EXPECT_EQ(model.GetDomainRange(static_cast<DomainType>(story), nullptr, &end), NO_ERROR);
      sum += end;
    }
    EXPECT_EQ(sum, total) << when;
  }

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

struct EditCase {
  const char* name;
  unsigned start, end;
  const char* text;
  const char* expected;
  // What else must hold after the edit (may be null).
  std::function<void(EditDocument&)> check;
};

TEST(WordModelEdit, EditsReadBackAndUndoAndRedoToTheByte) {
  const std::vector<EditCase> cases = {
      {"insert inside a paragraph", 5, 5, "XY", "AlphaXY one|Beta two|Gamma|A1#B1##A2#B2##Omega|", nullptr},
      {"insert at the story start", 0, 0, ">", ">Alpha one|Beta two|Gamma|A1#B1##A2#B2##Omega|", nullptr},
      {"paragraph mark splits a paragraph", 2, 2, "|", "Al|pha one|Beta two|Gamma|A1#B1##A2#B2##Omega|",
       [](EditDocument& d) {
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
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    EditDocument doc;
    ASSERT_EQ(doc.opened, NO_ERROR);
    ASSERT_EQ(doc.MainText(), kOriginal);
    const int heardBefore = doc.listener.heard;
    ASSERT_EQ(doc.Edit(c.start, c.end, c.text), NO_ERROR);
    EXPECT_GT(doc.listener.heard, heardBefore);
    EXPECT_EQ(doc.MainText(), c.expected);
    doc.Check("edited");
    if (c.check) c.check(doc);
    ASSERT_EQ(doc.model.Undo(), NO_ERROR);
    EXPECT_EQ(doc.MainText(), kOriginal);
    doc.Check("undone");
    EXPECT_EQ(doc.Alignment(0), 1u);
    EXPECT_EQ(doc.Alignment(10), 2u);
    ASSERT_EQ(doc.model.Redo(), NO_ERROR);
    EXPECT_EQ(doc.MainText(), c.expected);
    doc.Check("redone");
    if (c.check) c.check(doc);
  }
}

TEST(WordModelEdit, TypingGoesOnInOneRecordAndBackspaceTakesTheTypedCharacterBack) {
  EditDocument doc;
  ASSERT_EQ(doc.opened, NO_ERROR);
  ASSERT_EQ(doc.model.StartLinkedChange(kChangeText, true), NO_ERROR);
  unsigned position = 0;
  ASSERT_EQ(doc.model.GetChangeLog()->GetPosition(&position), NO_ERROR);
  for (unsigned i = 0; i < 3; ++i) ASSERT_EQ(doc.Edit(3 + i, 3 + i, std::string(1, 'a' + i), false), NO_ERROR);
  EXPECT_EQ(doc.model.GetChangeLog()->GetAdded(), 3u);
  EXPECT_EQ(doc.model.GetChangeLog()->GetStart(), 3u);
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
  EXPECT_EQ(after - position, 2 * DGenericChange::kRecordSize);
  // Both records undo as one step.
  ASSERT_EQ(doc.model.Undo(), NO_ERROR);
  EXPECT_EQ(doc.MainText(), kOriginal);
  doc.Check("undone");
  ASSERT_EQ(doc.model.Redo(), NO_ERROR);
  EXPECT_EQ(doc.MainText(), "<Alpabha one|Beta two|Gamma|A1#B1##A2#B2##Omega|");
  doc.Check("redone");
}

TEST(WordModelEdit, SeveralChangesUndoAllAndRedoAll) {
  EditDocument doc;
  ASSERT_EQ(doc.opened, NO_ERROR);
  std::vector<std::string> states{doc.MainText()};
  ASSERT_EQ(doc.Edit(9, 9, "|new"), NO_ERROR);
  states.push_back(doc.MainText());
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
    ASSERT_EQ(doc.model.SetSelectionInternal(1, &c.selection, false), NO_ERROR);
    ASSERT_EQ(c.table ? doc.model.DeleteTable() : doc.model.DeleteRows(), NO_ERROR);
    EXPECT_EQ(doc.MainText(), c.expected != nullptr ? c.expected : kOriginal);
    doc.Check("deleted");
    if (c.expected == nullptr) continue;
    ASSERT_EQ(doc.model.Undo(), NO_ERROR);
    EXPECT_EQ(doc.MainText(), kOriginal);
    doc.Check("undone");
    unsigned start = 0, end = 0;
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
    unsigned mode = 9, depth = 9, flags = 99;
    ASSERT_EQ(doc.model.GetTableSelectionInformation(c.start, c.end, &mode, &depth, &flags), NO_ERROR);
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(depth, c.depth);
    EXPECT_EQ(flags, c.flags);
  }
}

TEST(WordModelEdit, EditTypesPossible) {
  EditDocument doc;
  ASSERT_EQ(doc.opened, NO_ERROR);
  auto possible = [&](ltn_conditional_edit_type type) {
    bool answer = false;
    EXPECT_EQ(doc.model.IsEditTypePossible(type, &answer), NO_ERROR);
    return answer;
  };
  const DSelection inText{2, 2};
  ASSERT_EQ(doc.model.SetSelectionInternal(1, &inText, false), NO_ERROR);
  EXPECT_FALSE(possible(LTN_EDIT_TYPE_UNDO));
  EXPECT_FALSE(possible(LTN_EDIT_TYPE_REDO));
  EXPECT_TRUE(possible(LTN_EDIT_TYPE_INSERT_TABLE));
  EXPECT_FALSE(possible(LTN_EDIT_TYPE_INSERT_ROWS));
  EXPECT_TRUE(possible(LTN_EDIT_TYPE_PAGE_BREAK));
  EXPECT_FALSE(possible(LTN_EDIT_TYPE_COPY));
  EXPECT_FALSE(possible(LTN_EDIT_TYPE_INSERT_HYPERLINK));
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
  EXPECT_EQ(doc.model.IsEditTypePossible(static_cast<ltn_conditional_edit_type>(42), &answer), NO_ERROR);
  EXPECT_FALSE(answer);
}

TEST(WordModelEdit, RefusedEditsChangeNothing) {
  EditDocument doc;
  ASSERT_EQ(doc.opened, NO_ERROR);
  ASSERT_EQ(doc.model.SetDataDomain(kDomainMain), NO_ERROR);
  VString text;
  text.SetString("x", 1, VString::kEncodingWindows1252);
  DSelection document{0, 2}, story{0, 3};
  EXPECT_EQ(doc.model.EditText(&document, &story, &text, nullptr, 0), generalErrInvalidParameter);
  DSelection past{1000, 1000};
  DSelection pastStory = past;
  EXPECT_EQ(doc.model.EditText(&past, &pastStory, &text, nullptr, 0), generalErrInvalidParameter);
  EXPECT_EQ(doc.model.EditText(nullptr, &story, &text, nullptr, 0), generalErrNULLPointer);
  EXPECT_EQ(doc.model.RemoveText(5, 3, 5, 3, DGenericChange::kNoTextbox, nullptr, 0), generalErrInvalidParameter);
  EXPECT_EQ(doc.MainText(), kOriginal);
  doc.Check("refused");
}

}  // namespace
}  // namespace lettrino::test
