// The action manager's editing gates, control characters, clipboard files, indent changes and slide
// operations over the scripted model, through the lntr_ entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lanternarium-engine/action/tests/ActionFixture.h"
#include "lanternarium-engine/host/DOrlaPlatformExtender.h"

namespace lanternarium::action_test {
namespace {

// Writes the mode straight into the app state that the action manager's gates consult. The
// parameter is an int so the tables can run through raw values. In these tests mode 2 lets edits
// through, while 0, 1 and 3 hold them back.
void SetEditMode(const Presentation& p, int mode) {
  EngineOf(p.file)->GetExtender()->GetAppState()->SetAppEditMode(static_cast<DAppStateBase::AppEditMode>(mode));
}

// The SetText calls the model received.
std::vector<std::string> TextCalls(const FakeModel& model) {
  // Keeps the order of the model's call log. The rfind at position 0 is a prefix test, so logged
  // calls match whatever arguments follow the name.
  std::vector<std::string> calls;
  for (const std::string& call : model.script.calls) {
    if (call.rfind("SetText", 0) == 0) calls.push_back(call);
  }
  return calls;
}

// A closed gate answers in one of two ways. A missing selection is reported as
// ssActionErrNoSelection, while a wrong edit mode or a place that cannot be edited is swallowed
// with NO_ERROR. A caller therefore cannot tell from NO_ERROR alone that text went in, which is
// why the model's calls are checked as well.
TEST(ActionEditing, GatesOfTextEntry) {
  const uint16_t hello[] = {'h', 'i', 0};
  const struct {
    const char* name;
    int editMode;
    bool validSelection;
    bool canEdit;
    BrmResult result;
    bool edited;
  } cases[] = {
      {"open", 2, true, true, NO_ERROR, true},
      {"edit mode 0", 0, true, true, NO_ERROR, false},
      {"edit mode 3", 3, true, true, NO_ERROR, false},
      {"edit mode 1", 1, true, true, NO_ERROR, false},
      {"no selection", 2, false, true, ssActionErrNoSelection, false},
      {"cannot edit there", 2, true, false, NO_ERROR, false},
  };
  for (const auto& c : cases) {
    Presentation p;
    FakeModel* model = p.Open();
    SetEditMode(p, c.editMode);
    // A default-built selection is the one the model counts as invalid. The document itself stays
    // open.
    if (!c.validSelection) model->selection = test::FakeSelection{};
    model->canEdit = c.canEdit;
    EXPECT_EQ(c.result, lntr_file_enter_text(p.file, hello)) << c.name;
    // The order of the keys matters, because the expected list below is compared position by
    // position.
    for (lntr_control_char key : {LNTR_CHAR_BACKSPACE, LNTR_CHAR_DELETE, LNTR_CHAR_RETURN,
                                       LNTR_CHAR_SOFT_RETURN}) {
      EXPECT_EQ(c.result, lntr_file_enter_control_character(p.file, key, false)) << c.name << " " << key;
    }
    // The second number is the count of units inserted: 2 for "hi", 1 for either return, 0 for
    // Backspace and Delete. Those two differ in the first number, 2 against 1, while insertions
    // carry 0.
    const std::vector<std::string> expected = {"SetText 0 2", "SetText 2 0", "SetText 1 0", "SetText 0 1",
                                               "SetText 0 1"};
    EXPECT_EQ(c.edited ? expected : std::vector<std::string>{}, TextCalls(*model)) << c.name;
    EXPECT_TRUE(p.IsOpen()) << c.name;
  }
}

// Return inserts 11, a vertical tab, in blocks of type 0 and 6, and 13, a carriage return, in
// types 1 and 5. A caret in the notes gets 13 even though the slide's first block has type 0.
TEST(ActionEditing, ReturnByTextBlockType) {
  const struct {
    uint32_t type;
    uint16_t block;
    const char* inserted;
  } cases[] = {{0, 0, "SetText 0 1 11"}, {6, 0, "SetText 0 1 11"}, {1, 0, "SetText 0 1 13"},
               {5, 0, "SetText 0 1 13"}, {0, kNotesTextBlock, "SetText 0 1 13"}};
  for (const auto& c : cases) {
    Presentation p;
    FakeModel* model = p.Open();
    model->slides[0].blocks[0].type = c.type;
    // Start and end are the same point, slide 0 at character 2, so this is a caret and nothing is
    // replaced.
    model->selection = {0, c.block, 2, 0, c.block, 2};
    ASSERT_EQ(NO_ERROR, lntr_file_enter_control_character(p.file, LNTR_CHAR_RETURN, false)) << c.type;
    ASSERT_EQ(1u, TextCalls(*model).size());
    // The log holds counts but not the character, so the last one the model received is appended:
    // "SetText 0 1" and 11 give "SetText 0 1 11".
    EXPECT_EQ(c.inserted, TextCalls(*model)[0] + " " + std::to_string(model->lastCharacter)) << c.type;
  }
}

// Tab needs bit 0x10000000 in the model's optional actions and Shift+Tab needs 0x08000000. With
// just the other key's bit set, the key does nothing and still returns NO_ERROR.
TEST(ActionEditing, TabPromotesAndShiftTabDemotes) {
  const struct {
    bool shift;
    uint32_t possible;
    const char* call;
  } cases[] = {{false, 0x10000000, "Promote"}, {true, 0x08000000, "Demote"}, {false, 0x08000000, ""},
               {true, 0x10000000, ""}};
  for (const auto& c : cases) {
    Presentation p;
    FakeModel* model = p.Open();
    model->optionalActions = c.possible;
    EXPECT_EQ(NO_ERROR, lntr_file_enter_control_character(p.file, LNTR_CHAR_TAB, c.shift));
    // The sum catches a call in the wrong direction. A row with an empty name must cause neither
    // call, and a named row exactly one, which the next check then identifies.
    EXPECT_EQ(c.call[0] != 0 ? 1 : 0, model->script.Count("Promote") + model->script.Count("Demote"));
    if (c.call[0] != 0) EXPECT_EQ(1, model->script.Count(c.call));
  }
  Presentation p;
  FakeModel* model = p.Open();
  // With every bit set, the edit mode is the one thing left that can stop the promotion.
  model->optionalActions = 0xFFFFFFFF;
  SetEditMode(p, 3);
  EXPECT_EQ(NO_ERROR, lntr_file_enter_control_character(p.file, LNTR_CHAR_TAB, false));
  EXPECT_EQ(0, model->script.Count("Promote")) << "behind the edit gate";
}

// Copy reaches the model when start and end lie in the same block at different characters. For the
// other selections the entry still returns NO_ERROR and still empties the file, so old clipboard
// content cannot be taken for a new copy.
TEST(ActionEditing, ClipboardOnlyForARangeInOneBlock) {
  const struct {
    const char* name;
    test::FakeSelection selection;
    int copies;
  } cases[] = {
      {"a range in one block", {0, 1, 2, 0, 1, 5}, 1},
      {"a caret", {0, 1, 2, 0, 1, 2}, 0},
      {"across blocks", {0, 1, 2, 0, 2, 1}, 0},
      {"across slides", {0, 1, 2, 1, 1, 1}, 0},
  };
  for (const auto& c : cases) {
    Presentation p;
    FakeModel* model = p.Open();
    model->selection = c.selection;
    const std::string path = p.folder + "/clip.bin";
    // The 100 old bytes make the emptying visible. The row that does copy ends with an empty file
    // too, since the scripted Copy writes nothing into it.
    ASSERT_TRUE(officina::test::WriteFileBytes(path, std::vector<uint8_t>(100, 9)));
    const std::u16string wide = Wide(path);
    lntr_clipboard file = {0, P16(wide)};
    EXPECT_EQ(NO_ERROR, lntr_file_copy(p.file, 1, &file)) << c.name;
    EXPECT_EQ(c.copies, model->script.Count("Copy")) << c.name;
    std::vector<uint8_t> left;
    ASSERT_TRUE(officina::test::ReadFileBytes(path, &left));
    EXPECT_TRUE(left.empty()) << c.name << ": the clipboard file is emptied";
  }
  // Cut to two files copies into the first and cuts into the second.
  Presentation p;
  FakeModel* model = p.Open();
  const std::u16string first = Wide(p.folder + "/one.bin");
  const std::u16string second = Wide(p.folder + "/two.bin");
  lntr_clipboard files[2] = {{0, P16(first)}, {0, P16(second)}};
  // The model copies or cuts into one file per call. Copying first matters, as a cut would remove
  // the range before the second file could be filled.
  ASSERT_EQ(NO_ERROR, lntr_file_cut(p.file, 2, files));
  std::vector<std::string> clipboardCalls;
  for (const std::string& call : model->script.calls) {
    if (call == "Copy" || call == "Cut") clipboardCalls.push_back(call);
  }
  EXPECT_EQ((std::vector<std::string>{"Copy", "Cut"}), clipboardCalls);
  // No selection at all is an error here, unlike the caret and the wider ranges above, which pass
  // quietly.
  model->selection = test::FakeSelection{};
  EXPECT_EQ(ssActionErrNoSelection, lntr_file_copy(p.file, 1, files));
  EXPECT_EQ(ssActionErrNoSelection, lntr_file_paste(p.file, &files[0]));
}

TEST(ActionEditing, UndoRedoPasteBehindTheGate) {
  Presentation p;
  FakeModel* model = p.Open();
  const std::u16string path = Wide(p.folder + "/paste.bin");
  lntr_clipboard file = {0, P16(path)};
  ASSERT_TRUE(officina::test::WriteFileBytes(p.folder + "/paste.bin", {1, 2, 3}));
  SetEditMode(p, 0);
  EXPECT_EQ(NO_ERROR, lntr_file_undo(p.file));
  EXPECT_EQ(NO_ERROR, lntr_file_redo(p.file));
  EXPECT_EQ(NO_ERROR, lntr_file_paste(p.file, &file));
  EXPECT_EQ(0, model->script.Count("Undo") + model->script.Count("Redo") + model->script.Count("Paste"));
  SetEditMode(p, 2);
  EXPECT_EQ(NO_ERROR, lntr_file_undo(p.file));
  EXPECT_EQ(NO_ERROR, lntr_file_redo(p.file));
  EXPECT_EQ(NO_ERROR, lntr_file_paste(p.file, &file));
  // One call each. The three attempts in mode 0 left no trace, so nothing was queued to run once
  // the mode allowed it.
  EXPECT_EQ(3, model->script.Count("Undo") + model->script.Count("Redo") + model->script.Count("Paste"));
  // Paste also asks whether the place can be edited. The count staying at 1 shows that the second
  // paste stopped before the model.
  model->canEdit = false;
  EXPECT_EQ(NO_ERROR, lntr_file_paste(p.file, &file));
  EXPECT_EQ(1, model->script.Count("Paste"));
  model->script.Fail("Paste", ssdmErrXmlShapeNotFound);
  // Has to be set back to true, or the paste would stop at the gate with NO_ERROR and never meet
  // the scripted failure.
  model->canEdit = true;
  EXPECT_EQ(ssdmErrXmlShapeNotFound, lntr_file_paste(p.file, &file));
  EXPECT_TRUE(p.IsOpen()) << "a missing shape does not close the document";
}

// Kinds 0 and 1 share bit 0x04000000. Kinds 2 to 6 take one bit each from the top down, 0x80000000
// to 0x08000000, and the last two are the bits that Tab and Shift+Tab depend on.
TEST(ActionEditing, EditPossibilityMasks) {
  Presentation p;
  FakeModel* model = p.Open();
  const uint32_t masks[] = {0x04000000, 0x04000000, 0x80000000, 0x40000000, 0x20000000, 0x10000000, 0x08000000};
  for (int kind = 0; kind < 7; ++kind) {
    model->optionalActions = masks[kind];
    bool possible = false;
    EXPECT_EQ(NO_ERROR, p.Actions()->IsEditTypePossible(static_cast<DActionManager::ConditionalEditType>(kind),
                                                        &possible));
    EXPECT_TRUE(possible) << kind;
    // The complement turns on every bit but the right one, so an answer that looked at a
    // neighbouring bit would come out true here.
    model->optionalActions = ~masks[kind];
    EXPECT_EQ(NO_ERROR, p.Actions()->IsEditTypePossible(static_cast<DActionManager::ConditionalEditType>(kind),
                                                        &possible));
    EXPECT_FALSE(possible) << kind;
  }
  model->optionalActions = 0xFFFFFFFF;
  // Starts as true, so the false below must have been written by the call.
  bool possible = true;
  EXPECT_EQ(NO_ERROR, p.Actions()->IsEditTypePossible(static_cast<DActionManager::ConditionalEditType>(7), &possible));
  EXPECT_FALSE(possible) << "kind 7 asks with mask 0";
  EXPECT_EQ(ssActionErrInvalidParam, p.Actions()->IsEditTypePossible(DActionManager::kEditUndo, nullptr));
}

TEST(ActionEditing, SetSlideOrderHandsTheModelIds) {
  Presentation p;
  FakeModel* model = p.Open();
  const uint32_t order[] = {2, 0, 1};
  ASSERT_EQ(NO_ERROR, lntr_file_set_slide_order(p.file, order));
  // Positions are turned into slide ids before the model sees them. The slides carry 256, 257 and
  // 258, so the order 2, 0, 1 becomes 258 256 257.
  EXPECT_EQ(1, model->script.Count("SetSlideOrder 258 256 257"));
  model->script.Fail("SetSlideOrder", ssdmErrUnknownError);
  EXPECT_EQ(ssdmErrUnknownError, lntr_file_set_slide_order(p.file, order));
  EXPECT_FALSE(p.IsOpen()) << "an unexpected failure closes the document";
}

// Both edits act on the selected slide. Without one they are refused as an invalid parameter
// before the model is asked, so there is no model error that could close the document.
TEST(ActionEditing, SlideEditsWithoutASelectionKeepTheDocument) {
  for (bool duplicate : {true, false}) {
    Presentation p;
    FakeModel* model = p.Open();
    model->selection = test::FakeSelection{};
    EXPECT_EQ(ssActionErrInvalidParam, duplicate ? p.Actions()->DuplicateSlide() : p.Actions()->DeleteSlide());
    EXPECT_TRUE(p.IsOpen());
    EXPECT_EQ(0, model->script.Count("DuplicateSlide") + model->script.Count("DeleteSlide"));
    model->selection = {1, 0, 0, 1, 0, 0};
    model->script.Fail(duplicate ? "DuplicateSlide" : "DeleteSlide", ssdmErrUnknownError);
    EXPECT_EQ(ssdmErrUnknownError, duplicate ? p.Actions()->DuplicateSlide() : p.Actions()->DeleteSlide());
    EXPECT_FALSE(p.IsOpen()) << "an unexpected failure closes it";
  }
}

// The copy begins at start and stops at the capacity, and the closing 0 is written if there is
// still room. From 3 with capacity 6, "aker", the carriage return and the 0 fit exactly. From 5
// with capacity 3, "er" and the carriage return use up the space and no 0 follows.
TEST(ActionEditing, SlideNoteSizesAndFills) {
  // "Speaker" has 7 units: needed 9 (the note, a carriage return, a 0).
  const struct {
    int32_t capacity;
    int32_t start;
    std::u16string text;  // the buffer up to its first 0 (the buffer starts filled with 'x')
  } cases[] = {
      {9, 0, u"Speaker\r"}, {16, 0, u"Speaker\r"}, {8, 0, u"Speaker\rxxxxxxx"}, {7, 0, u"Speakerxxxxxxxx"},
      {4, 0, u"Speaxxxxxxxxxxx"}, {6, 3, u"aker\r"}, {3, 5, u"er\rxxxxxxxxxxxx"}, {1, 7, u"\rxxxxxxxxxxxxxx"},
  };
  for (const auto& c : cases) {
    Presentation p;
    p.Open();
    int32_t needed = -1;
    // A null buffer with capacity 0 asks for the size alone.
    ASSERT_EQ(NO_ERROR, lntr_get_slide_note(p.file, 1, nullptr, 0, 0, &needed));
    EXPECT_EQ(9, needed);
    // 15 fillers and a final 0 make 16 units. That 0 ends the comparison below for calls that
    // wrote none of their own.
    std::u16string buffer(15, u'x');
    buffer.push_back(0);
    ASSERT_EQ(NO_ERROR, lntr_get_slide_note(p.file, 1, reinterpret_cast<uint16_t*>(&buffer[0]), c.capacity, c.start,
                                            nullptr));
    EXPECT_EQ(c.text, std::u16string(buffer.c_str())) << c.capacity << " from " << c.start;
    // The string comparison stops at the first 0, so this loop looks behind it. With capacity 9 it
    // covers units 9 to 14, and with 16 it has nothing to do.
    for (size_t i = static_cast<size_t>(c.capacity); i < 15; ++i) {
      EXPECT_EQ(u'x', buffer[i]) << "nothing at or past the capacity: " << c.capacity << " at " << i;
    }
  }
}

}  // namespace
}  // namespace lanternarium::action_test
