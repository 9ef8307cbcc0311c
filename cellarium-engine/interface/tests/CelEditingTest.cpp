// Editing the active sheet through the entry points: typing and clearing with their protection and
// lock refusals, undo and redo, cut and copy with the clipboard's text file, and which edits the
// selection allows.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "cellarium-engine/cells/CellAccess.h"
#include "cellarium-engine/cells/SheetProperties.h"
#include "cellarium-engine/interface/tests/EntryTestSupport.h"

namespace {

using namespace entry_test;


// Helpers that return nothing use ASSERT, which leaves only the helper and lets the test go on.
// Those that return a value have to use EXPECT, because ASSERT needs a void function.
class Editing : public EntryTest {
 protected:
  // The text is that of the active cell. The buffer is not cleared first, so the comparison relies
  // on the call writing the terminator, and capacity is passed by address with the buffer's 64
  // units.
  std::u16string Contents() {
    uint16_t buffer[64];
    uint16_t capacity = 64;
    EXPECT_EQ(0u, cel_get_cell_contents(file, buffer, &capacity));
    return std::u16string(reinterpret_cast<const char16_t*>(buffer));
  }
  // The first corner becomes the active cell, the second only spans the area. Tests use the order
  // on purpose, for instance to type into A1 or B2 of the same area.
  void Select(int32_t c1, int32_t r1, int32_t c2, int32_t r2) {
    const cel_cell_reference a = Ref(c1, r1), b = Ref(c2, r2);
    ASSERT_EQ(0u, cel_select_area(file, &a, &b));
  }
  // The file is taken as bare UTF-16 units in the machine's byte order. The expected texts start
  // with the first character, so a byte order mark would make them fail.
  std::u16string FileText(const std::string& name) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(officina::test::ReadFileBytes(name, &bytes));
    return std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
  }
  // The value starts at -1, which differs from both answers the tests expect, 0 and 1.
  int32_t More(bool undo) {
    int32_t more = -1;
    EXPECT_EQ(0u, undo ? cel_more_to_undo(file, &more) : cel_more_to_redo(file, &more));
    return more;
  }
  // The 9 serves the same purpose: it would show up in the result if the call succeeded without
  // answering.
  uint8_t Possible(uint32_t kind) {
    uint8_t possible = 9;
    EXPECT_EQ(0u, cel_file_is_edit_type_possible(file, kind, &possible));
    return possible;
  }
  // Adding A1 to the unsupported cells is enough to lock the workbook, so no special file is
  // needed.
  void Lock() {
    current_wb_scope scope(file->workbook);
    const xls_apos_sheet cell{xls_sheet_handle(file->workbook, 0), xls_apos{0, 0}};
    ASSERT_EQ(0u, xls_add_unsupported_cell(file->workbook, &cell));
  }
};

TEST_F(Editing, Refusals) {
  const std::u16string text = u"42";
  int32_t error[2] = {7, 7}, more = 0;
  uint8_t possible = 0;
  const std::u16string target_path = Wide(docs + "/clip.txt");
  const cel_copy_target targets[] = {{1, U16(target_path)}};
  // A target of kind 1 needs a path and is refused without one. Kind 0 is accepted with a null
  // path in the next test.
  const cel_copy_target no_path[] = {{1, nullptr}};
  // Without a document, setting and clearing give kNull, whereas undo, redo, copy and cut give
  // kNoDocument. An empty history has its own code for undo and another for redo.
  RunTable({
      {"set null file", [&] { return cel_set_cell_contents(nullptr, U16(text), 2, error); }, kNull},
      {"set no document", [&] { return cel_set_cell_contents(empty, U16(text), 2, error); }, kNull},
      {"set negative length", [&] { return cel_set_cell_contents(file, U16(text), -1, error); }, kInvalid},
      {"set null text", [&] { return cel_set_cell_contents(file, nullptr, 2, error); }, kNull},
      {"clear null file", [&] { return cel_clear_cells(nullptr); }, kNull},
      {"clear no document", [&] { return cel_clear_cells(empty); }, kNull},
      {"undo null file", [&] { return cel_undo(nullptr); }, kNull},
      {"undo no document", [&] { return cel_undo(empty); }, kNoDocument},
      {"undo nothing", [&] { return cel_undo(file); }, 0x0737171Bu},
      {"redo no document", [&] { return cel_redo(empty); }, kNoDocument},
      {"redo nothing", [&] { return cel_redo(file); }, 0x0737171Du},
      {"more null out", [&] { return cel_more_to_undo(file, nullptr); }, kNull},
      {"more no document", [&] { return cel_more_to_redo(empty, &more); }, kNoDocument},
      {"copy null file", [&] { return cel_copy(nullptr, 1, targets); }, kNull},
      {"copy no document", [&] { return cel_copy(empty, 1, targets); }, kNoDocument},
      {"copy count 0", [&] { return cel_copy(file, 0, nullptr); }, 0},
      {"copy null path", [&] { return cel_copy(file, 1, no_path); }, kInvalid},
      {"cut no document", [&] { return cel_cut(empty, 1, targets); }, kNoDocument},
      {"possible null out", [&] { return cel_file_is_edit_type_possible(file, 0, nullptr); }, kNull},
      {"possible no document", [&] { return cel_file_is_edit_type_possible(empty, 0, &possible); }, kNoDocument},
  });
  // These checks follow the whole table: the refused calls together must have left no value, no
  // undo step and no changed flag. No cell was selected, so A1 is the active cell after opening.
  EXPECT_EQ(u"1", Contents()) << "A1 kept its value";
  EXPECT_EQ(0, More(true));
  uint32_t changed = 1;
  ASSERT_EQ(0u, cel_file_is_file_changed(file, &changed));
  EXPECT_EQ(0u, changed);
}

TEST_F(Editing, TheLockComesBeforeEverything) {
  Lock();
  const std::u16string text = u"42";
  const cel_copy_target clipboard{0, nullptr};
  // The length -1 would be kInvalid on an unlocked workbook, as the refusals above show. Getting
  // kLocked for it proves the order of the two checks.
  RunTable({
      {"set", [&] { return cel_set_cell_contents(file, U16(text), -1, nullptr); }, kLocked},
      {"clear", [&] { return cel_clear_cells(file); }, kLocked},
      {"cut", [&] { return cel_cut(file, 1, &clipboard); }, kLocked},
      {"copy is no edit", [&] { return cel_copy(file, 1, &clipboard); }, 0},
  });
}

TEST_F(Editing, TypingUndoAndRedo) {
  struct Case {
    const char* name;
    std::u16string typed, shown;
  } cases[] = {{"number", u"42", u"42"}, {"formula", u"=A1*10", u"=A1*10"}, {"text", u"words", u"words"}};
  const cel_cell_reference c3 = Ref(2, 2);
  ASSERT_EQ(0u, cel_select_cell(file, &c3));
  // The three texts go into the same cell one after the other, so they make a history of three
  // steps that the undo below walks back.
  for (const Case& c : cases) {
    int32_t error[2] = {7, 7};
    ASSERT_EQ(0u, cel_set_cell_contents(file, U16(c.typed), static_cast<int32_t>(c.typed.size()), error)) << c.name;
    EXPECT_EQ(0, error[0]);
    EXPECT_EQ(0, error[1]);
    EXPECT_EQ(c.shown, Contents()) << c.name;
  }
  EXPECT_EQ(1, More(true));
  EXPECT_EQ(0, More(false));
  // One undo takes back only the last typing, so the formula of the second case returns, and the
  // redo brings back the third.
  ASSERT_EQ(0u, cel_undo(file));
  EXPECT_EQ(u"=A1*10", Contents());
  EXPECT_EQ(1, More(false));
  ASSERT_EQ(0u, cel_redo(file));
  EXPECT_EQ(u"words", Contents());
  const std::u16string bad = u"=SUM(";
  int32_t error[2] = {0, 0};
  EXPECT_NE(0u, cel_set_cell_contents(file, U16(bad), 5, error));
  EXPECT_EQ(u"words", Contents()) << "a text that does not parse changes nothing";
  // The area runs from C3 back to B2. Clearing has to reach B2 although it is not the active cell,
  // and one undo must bring its x back.
  Select(2, 2, 1, 1);
  ASSERT_EQ(0u, cel_clear_cells(file));
  const cel_cell_reference b2 = Ref(1, 1);
  ASSERT_EQ(0u, cel_select_cell(file, &b2));
  EXPECT_EQ(u"", Contents());
  ASSERT_EQ(0u, cel_undo(file));
  EXPECT_EQ(u"x", Contents());
}

TEST_F(Editing, ProtectedSheet) {
  ASSERT_EQ(0u, cel_set_active_sheet(file, kProtected));
  const std::u16string text = u"5";
  Select(1, 1, 1, 1);
  // The null error pointer is accepted here, on success as well as in the refusal below.
  EXPECT_EQ(0u, cel_set_cell_contents(file, U16(text), 1, nullptr)) << "B2 is unlocked";
  EXPECT_EQ(1, Possible(4));
  // The area is the same size as one that includes B2, but it starts at A1, so the typing is aimed
  // at A1. Kind 4 is expected to follow the outcome of typing in both cases.
  Select(0, 0, 1, 1);
  EXPECT_EQ(kLockedCell, cel_set_cell_contents(file, U16(text), 1, nullptr)) << "A1 is locked";
  EXPECT_EQ(0, Possible(4));
  // The locked A1 refuses the clear from whichever corner the selection starts.
  Select(1, 1, 0, 0);
  EXPECT_EQ(kLockedCell, cel_clear_cells(file));
  Select(0, 0, 1, 1);
  EXPECT_EQ(kLockedCell, cel_clear_cells(file));
  // The answers hold for the area A1:B2 selected last. Kinds 9 and 1000 are not refused but
  // answered with 1.
  struct Case {
    uint32_t kind;
    uint8_t possible;
  } cases[] = {{2, 0}, {5, 0}, {6, 1}, {7, 0}, {8, 0}, {9, 1}, {1000, 1}};
  for (const Case& c : cases) EXPECT_EQ(c.possible, Possible(c.kind)) << c.kind;
  ASSERT_EQ(0u, cel_set_active_sheet(file, kData));
  for (uint32_t kind : {2u, 4u, 5u, 6u, 7u, 8u}) EXPECT_EQ(1, Possible(kind)) << kind;
}

TEST_F(Editing, EditsOnAChartSheetAreNeverPossible) {
  const std::u16string text = u"5";
  // The edit comes first so that kind 0 is seen to be possible on a cell sheet. Its 0 afterwards
  // is then due to the chart sheet and not to an empty history.
  ASSERT_EQ(0u, cel_set_cell_contents(file, U16(text), 1, nullptr));
  EXPECT_EQ(1, Possible(0));
  ASSERT_EQ(0u, cel_set_active_sheet(file, AddChartSheet()));
  for (uint32_t kind = 0; kind <= 8; ++kind) EXPECT_EQ(0, Possible(kind)) << kind;
  EXPECT_EQ(1, Possible(9));
}

TEST_F(Editing, CopyWritesTheSelectionsText) {
  const std::string name = docs + "/clip.txt";
  const std::u16string wide = Wide(name);
  // Three targets are passed together, and the one of kind 1 is the only one with a path. The null
  // paths of the others must not make the call fail.
  const cel_copy_target both[] = {{0, nullptr}, {1, U16(wide)}, {5, nullptr}};
  struct Case {
    const char* name;
    int32_t c1, r1, c2, r2;
    std::u16string text;
  } cases[] = {
      {"A1:B2", 0, 0, 1, 1, u"1\t2\n\tx\n"},
      {"B2 to A1", 1, 1, 0, 0, u"1\t2\n\tx\n"},
      {"formats and formulas show their values", 3, 1, 3, 2, u"3\n1.50\n"},
  };
  // The old content is far longer than the copied texts, so a write that did not drop it would
  // leave z characters at the end.
  ASSERT_TRUE(officina::test::WriteFileBytes(name, std::vector<uint8_t>(4096, 'z')));
  for (const Case& c : cases) {
    Select(c.c1, c.r1, c.c2, c.r2);
    ASSERT_EQ(0u, cel_copy(file, 3, both)) << c.name;
    EXPECT_EQ(c.text, FileText(name)) << c.name;
  }
  EXPECT_EQ(1, Possible(3)) << "a copy is pending";
  // A whole column stops at the last used row.
  ASSERT_EQ(0u, cel_select_column(file, 3, 3));
  ASSERT_EQ(0u, cel_copy(file, 3, both));
  // Column D has values in its first three rows, but the sheet's last used row is the sixth, so
  // three empty lines follow.
  EXPECT_EQ(u"12345\n3\n1.50\n\n\n\n", FileText(name));
  struct stat facts {};
  ASSERT_EQ(0, ::stat(name.c_str(), &facts));
  // The copied text may be read and written by the owner only, whatever the permissions of the
  // file that was there before.
  EXPECT_EQ(0600u, facts.st_mode & 0777u);
  // A link at the path is replaced by the file; its target is left alone.
  const std::string target = docs + "/target.txt";
  ASSERT_TRUE(officina::test::WriteFileBytes(target, {'k', 'e', 'e', 'p'}));
  ::unlink(name.c_str());
  // symlink fails when the path already exists, so the earlier file has to be unlinked first.
  ASSERT_EQ(0, ::symlink(target.c_str(), name.c_str()));
  Select(0, 0, 0, 0);
  ASSERT_EQ(0u, cel_copy(file, 3, both));
  EXPECT_EQ(u"1\n", FileText(name));
  std::vector<uint8_t> kept;
  ASSERT_TRUE(officina::test::ReadFileBytes(target, &kept));
  EXPECT_EQ(4u, kept.size());
  uint32_t changed = 1;
  ASSERT_EQ(0u, cel_file_is_file_changed(file, &changed));
  EXPECT_EQ(0u, changed) << "a copy changes nothing";
}

}  // namespace

namespace {

using namespace entry_test;

class Sorting : public EntryTest {};

TEST_F(Sorting, Refusals) {
  const cel_cell_reference b1 = Ref(1, 0), d5 = Ref(3, 4), a1 = Ref(0, 0);
  // D5 is given first and becomes the active cell of B1:D5. Column 2 is inside the range but left
  // of column 3, column 4 is outside it, and 256 is past the last column, 255.
  ASSERT_EQ(0u, cel_select_area(file, &d5, &b1));
  RunTable({
      {"null file", [&] { return cel_sort_ascending(nullptr, 3); }, kNull},
      {"no document", [&] { return cel_sort_descending(empty, 3); }, kNoDocument},
      {"left of the active cell", [&] { return cel_sort_ascending(file, 2); }, kInvalid},
      {"right of the range", [&] { return cel_sort_ascending(file, 4); }, kInvalid},
      {"column 256", [&] { return cel_sort_ascending(file, 256); }, kInvalid},
  });
  ASSERT_EQ(0u, cel_set_active_sheet(file, kMerged));
  // The area A1:D5 takes in the merged B2:C3, which is enough for the sort to be refused with a
  // code of its own.
  ASSERT_EQ(0u, cel_select_area(file, &a1, &d5));
  EXPECT_EQ(0x07371722u, cel_sort_ascending(file, 0)) << "B2:C3 and E5:F6 are merged";
  ASSERT_EQ(0u, cel_set_active_sheet(file, AddChartSheet()));
  EXPECT_EQ(kInvalid, cel_sort_ascending(file, 0));
  // Starting at 1 makes the 0 meaningful: none of the refused sorts may have left a step to undo.
  int32_t more = 1;
  ASSERT_EQ(0u, cel_more_to_undo(file, &more));
  EXPECT_EQ(0, more);
}

}  // namespace
