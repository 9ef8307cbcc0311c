// Touch and key input of the sheet grid over the fake engine: the key table, page steps, merged
// areas, drags on the timer, shortcuts acting once per press, and the comment mark's square.
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "cellarium/CELFormulaBar.h"
#include "cellarium/CELWindow.h"
#include "cellarium/DCELFile.h"
#include "cellarium/DCELScrollViewPane.h"
#include "cellarium/GridKeys.h"
#include "cellarium/tests/FakeWindowFixture.h"
#include "cellarium/tests/WindowTestSupport.h"
#include "cellarium/tests/fake/FakeCelEngine.h"
#include "framework/tests/support/FrameworkTestSupport.h"

namespace {

using cellarium::test::MakeDocument;
using cellarium::test::FakeWindowTest;

// Cell size in pixels that the expected positions and page counts are worked from. It holds at the
// zoom of 100 these tests open with; a test that zooms can't go on using inCell.
const int kCellWidth = 128;
const int kCellHeight = 40;

// The tests put a selection straight into the fake engine, send keys or mouse events to the grid,
// and read the result back from the engine. The selection has its one home there, so select and
// expectSelection need nothing from the grid.
class GridInputTest : public FakeWindowTest {
 protected:
  // Hides the base's openWindow, so the call has to be qualified: the plain name would find just
  // this version without parameters and not compile.
  void openWindow() { FakeWindowTest::openWindow("Input.xls", true); }
  void select(int column, int row) { select(column, row, column, row); }
  // Writes both corners past the grid, so no selection signal is sent. A spy made before this call
  // counts nothing from it.
  void select(int column, int row, int lastColumn, int lastRow) {
    fake::engine().selectionStart = cel_cell_reference{column, row};
    fake::engine().selectionEnd = cel_cell_reference{lastColumn, lastRow};
  }
  // One key event as the keyboard sends it: a held modifier is not pressed again with each key.
  void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { send(QEvent::KeyPress, key, modifiers); }
  // The modifiers are those still held after the release, so letting go of Ctrl itself is sent
  // with NoModifier.
  void release(int key, Qt::KeyboardModifiers modifiers) { send(QEvent::KeyRelease, key, modifiers); }
  // sendEvent delivers the event before it returns, so the event can live on the stack and a test
  // can check the engine right after a press.
  void send(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers) {
    // Letters carry text only when no modifier is held: Key_B gives "b", while Ctrl+B gives an
    // empty string. Typing into a cell depends on that text, shortcuts go by the key.
    QString text = key >= Qt::Key_A && key <= Qt::Key_Z && modifiers == Qt::NoModifier
                       ? QString(QChar('a' + (key - Qt::Key_A)))
                       : QString();
    QKeyEvent event(type, key, modifiers, text);
    QApplication::sendEvent(grid(), &event);
  }
  // Uses EXPECT for the four numbers, so one failure still shows the other three. The corners are
  // compared in order: the start is where the selection began, the end is the corner that moves.
  void expectSelection(int column, int row, int lastColumn, int lastRow) {
    EXPECT_EQ(column, fake::engine().selectionStart.column);
    EXPECT_EQ(row, fake::engine().selectionStart.row);
    EXPECT_EQ(lastColumn, fake::engine().selectionEnd.column);
    EXPECT_EQ(lastRow, fake::engine().selectionEnd.row);
  }
  // The viewport position of a point inside a cell.
  QPoint inCell(int column, int row) {
    // Ten pixels in from the cell's top left corner, less what is scrolled away. Unscrolled, cell
    // (2, 3) gives (266, 130). The scroll bars are read at the call, so a point kept over a scroll
    // falls on another cell.
    return QPoint(column * kCellWidth + 10 - grid()->horizontalScrollBar()->value(),
                  row * kCellHeight + 10 - grid()->verticalScrollBar()->value());
  }
};

// The key table is a plain function of key, modifiers and mode, so this test needs no window and
// no fixture.
TEST(GridKeyTable, KeysAndModifiersChooseTheCommand) {
  // A direction of 0 marks a command without one; for such rows the horizontal value is a filler
  // and isn't compared. Otherwise -1 is left or up and 1 is right or down.
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    NavModes mode;
    GridKeyAction action;
    bool horizontal;
    int direction;
  } cases[] = {
      {Qt::Key_Backspace, Qt::ControlModifier, CellNavigationMode, GridKeyAction::ClearCells, false, 0},
      {Qt::Key_Return, Qt::NoModifier, PointReferenceMode, GridKeyAction::EndPointing, false, 0},
      {Qt::Key_Enter, Qt::ShiftModifier, PointReferenceMode, GridKeyAction::EndPointing, false, 0},
      {Qt::Key_Return, Qt::NoModifier, CellNavigationMode, GridKeyAction::MoveActive, false, 1},
      {Qt::Key_Enter, Qt::KeypadModifier, CellNavigationMode, GridKeyAction::MoveActive, false, 1},
      {Qt::Key_Return, Qt::ShiftModifier | Qt::ControlModifier, CellNavigationMode, GridKeyAction::MoveActive, false,
       -1},
      {Qt::Key_Left, Qt::NoModifier, CellNavigationMode, GridKeyAction::MoveActive, true, -1},
      {Qt::Key_Down, Qt::KeypadModifier, CellNavigationMode, GridKeyAction::MoveActive, false, 1},
      {Qt::Key_Right, Qt::ShiftModifier, CellNavigationMode, GridKeyAction::ExtendByOne, true, 1},
      {Qt::Key_Up, Qt::ControlModifier, CellNavigationMode, GridKeyAction::MoveActiveByPage, false, -1},
      {Qt::Key_Down, Qt::AltModifier, CellNavigationMode, GridKeyAction::MoveActiveByPage, false, 1},
      {Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier, CellNavigationMode, GridKeyAction::ExtendByPage, true,
       1},
      {Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier, CellNavigationMode, GridKeyAction::ExtendByPage, true, -1},
      {Qt::Key_F7, Qt::ShiftModifier, CellNavigationMode, GridKeyAction::ZoomIn, false, 0},
      {Qt::Key_F8, Qt::NoModifier, CellNavigationMode, GridKeyAction::ZoomOut, false, 0},
      {Qt::Key_A, Qt::NoModifier, CellNavigationMode, GridKeyAction::Shortcut, false, 0},
      {Qt::Key_Z, Qt::ControlModifier, PointReferenceMode, GridKeyAction::Shortcut, false, 0},
  };
  for (const Case& c : cases) {
    GridKeyCommand command = gridKeyCommand(c.key, c.modifiers, c.mode);
    EXPECT_EQ(c.action, command.action) << std::hex << c.key << " " << c.modifiers;
    // For clearing, zooming, shortcuts and the end of pointing the axis and direction are left
    // open, so the table doesn't pin them.
    if (c.direction != 0) {
      EXPECT_EQ(c.horizontal, command.horizontal) << std::hex << c.key;
      EXPECT_EQ(c.direction, command.direction) << std::hex << c.key;
    }
  }
}

TEST_F(GridInputTest, ArrowsMoveAndExtendTheSelectionWithinTheSheet) {
  openWindow();
  // Each step brings its own starting selection, so steps don't depend on one another and can be
  // reordered. The expected values are start column, start row, end column and end row.
  struct Step {
    int column, row, lastColumn, lastRow;  // the selection before
    int key;
    Qt::KeyboardModifiers modifiers;
    int expected[4];
  } steps[] = {
      {1, 1, 1, 1, Qt::Key_Right, Qt::ShiftModifier, {1, 1, 2, 1}},
      {1, 1, 2, 1, Qt::Key_Right, Qt::ShiftModifier, {1, 1, 3, 1}},
      {1, 1, 3, 1, Qt::Key_Right, Qt::ShiftModifier, {1, 1, 4, 1}},
      {1, 1, 4, 1, Qt::Key_Right, Qt::NoModifier, {2, 1, 2, 1}},
      {0, 0, 0, 0, Qt::Key_Left, Qt::NoModifier, {0, 0, 0, 0}},
      {0, 0, 0, 0, Qt::Key_Up, Qt::NoModifier, {0, 0, 0, 0}},
      {255, 3, 255, 3, Qt::Key_Right, Qt::NoModifier, {255, 3, 255, 3}},
      {2, 65535, 2, 65535, Qt::Key_Down, Qt::NoModifier, {2, 65535, 2, 65535}},
      {2, 65535, 2, 65535, Qt::Key_Return, Qt::NoModifier, {2, 65535, 2, 65535}},
      {2, 5, 4, 8, Qt::Key_Return, Qt::NoModifier, {2, 6, 2, 6}},
      {2, 5, 2, 5, Qt::Key_Return, Qt::ShiftModifier, {2, 4, 2, 4}},
      {2, 0, 2, 0, Qt::Key_Return, Qt::ShiftModifier, {2, 0, 2, 0}},
  };
  // Shift moves the end corner and leaves the start: B2:C2 becomes B2:D2. A plain key steps from
  // the start corner and drops the range: Right on B2:E2 goes to column 1 + 1 = 2, not 5, and
  // Return on C6:E9 goes to row 6. At the sheet's edges the selection stays as it is.
  for (const Step& s : steps) {
    select(s.column, s.row, s.lastColumn, s.lastRow);
    press(s.key, s.modifiers);
    // A failure inside expectSelection is reported at the helper's own lines, so the trace is what
    // tells which step it came from.
    SCOPED_TRACE(testing::Message() << "from " << s.column << "," << s.row << " key " << std::hex << s.key);
    expectSelection(s.expected[0], s.expected[1], s.expected[2], s.expected[3]);
  }
}

TEST_F(GridInputTest, AMoveAnnouncesTheInputSignalBeforeTheSelectionSignal) {
  openWindow();
  // Both handlers append to one list, which therefore records the order of the two signals,
  // something two separate spies could not show.
  QStringList order;
  QObject::connect(grid(), &DCELScrollViewPane::onChangeCellSelectionByInput,
                   [&](bool byInput) { order << (byInput ? "input:true" : "input:false"); });
  QObject::connect(grid(), &DCELScrollViewPane::onChangeCellSelection, [&] { order << "selection"; });
  press(Qt::Key_Down);
  // The whole list is compared, so a signal sent twice fails as well. A key move says false here;
  // a tap says true, as the tap test below checks.
  EXPECT_EQ((QStringList{"input:false", "selection"}), order);
}

TEST_F(GridInputTest, StepsLeaveAndEnterMergedAreasWhole) {
  // The merge is in place before the window opens, so the grid meets it from its first look at the
  // sheet.
  fake::engine().merges.push_back(fake::Merge{{1, 1}, {3, 1}});  // B2:D2
  openWindow();
  select(1, 1);
  // The area covers columns 1 to 3, so one step right from it lands on column 4 and not on 2,
  // which lies inside the same area.
  press(Qt::Key_Right);
  expectSelection(4, 1, 4, 1);
  // The step left from column 4 meets the area at its last column, 3, yet the selection is given
  // as the area's first cell. Entering from above, from B1, gives the same cell.
  press(Qt::Key_Left);
  expectSelection(1, 1, 1, 1);
  select(1, 0);
  press(Qt::Key_Down);
  expectSelection(1, 1, 1, 1);
}

TEST_F(GridInputTest, APageStepCountsTheWholeCellsOfOneViewport) {
  openWindow();
  // The integer division drops a cell that is only partly in view: a viewport 420 high would hold
  // 420 / 40 = 10 rows, one 430 high the same 10.
  int rowsInView = grid()->viewport()->height() / kCellHeight;
  int columnsInView = grid()->viewport()->width() / kCellWidth;
  // A case gives the row height to set, the axis and direction of the step, the cell it starts
  // from and the number of cells expected.
  struct Case {
    int rowHeight;
    bool vertical;
    int direction;
    cel_cell_reference from;
    int cells;
  } cases[] = {
      {kCellHeight, true, 1, {0, 0}, rowsInView},
      {kCellHeight, true, -1, {0, 100}, rowsInView},
      {kCellHeight, false, 1, {0, 0}, columnsInView},
      {1000, true, 1, {0, 0}, 1},  // rows taller than the viewport: one row
      {4, true, 1, {0, 0}, 20},    // small rows: at most 20
      {kCellHeight, true, 1, {0, 65534}, 1},
      {kCellHeight, true, -1, {0, 0}, 1},
  };
  // The count is kept between 1 and 20. Rows of 1000 pixels would divide to 0 and are raised to 1.
  // From row 65534 one row is left below, so the step is 1. Going up from row 0 still answers 1
  // although there is nowhere to go, so a caller has to keep the target inside the sheet itself.
  for (const Case& c : cases) {
    fake::engine().rowHeight = c.rowHeight;
    // Starts at 0, a count that no case expects, so a pageStep that left it unwritten would be
    // noticed.
    int cells = 0;
    ASSERT_EQ(0u, grid()->pageStep(c.from, c.vertical, c.direction, &cells));
    EXPECT_EQ(c.cells, cells) << c.rowHeight << " " << c.vertical << " " << c.direction;
  }
}

TEST_F(GridInputTest, ControlArrowsMoveByAPageAndShiftControlExtends) {
  openWindow();
  int rowsInView = grid()->viewport()->height() / kCellHeight;
  select(0, 0);
  press(Qt::Key_Down, Qt::ControlModifier);
  // The move lands at 0 + rowsInView, the first row that was not wholly in view before. With Shift
  // held as well, the same distance is added to the end corner while the start stays at row 0.
  expectSelection(0, rowsInView, 0, rowsInView);
  select(0, 0);
  press(Qt::Key_Down, Qt::ShiftModifier | Qt::ControlModifier);
  expectSelection(0, 0, 0, rowsInView);
}

TEST_F(GridInputTest, BackspaceClearsAndZoomKeysZoom) {
  openWindow();
  fake::engine().contents[{0, 0}] = "x";
  press(Qt::Key_Backspace);
  EXPECT_EQ(1, fake::engine().called("cel_clear_cells"));
  // The fake engine removes the cell's entry instead of keeping an empty text, so the cleared
  // sheet has no contents left.
  EXPECT_TRUE(fake::engine().contents.empty());
  press(Qt::Key_F7);
  // The zoom keys step by 50 points, so F7 takes 100 to 150 and F8 brings it back.
  EXPECT_EQ(150, grid()->zoom());
  press(Qt::Key_F8);
  EXPECT_EQ(100, grid()->zoom());
}

TEST_F(GridInputTest, NewOpenAndSaveActOncePerPressOfTheCombination) {
  openWindow();
  // The signal is kept as a pointer to member, so one loop can disconnect, spy on and count a
  // different signal for each key.
  struct Case {
    int key;
    void (DScrollViewPane::*signal)();
  } cases[] = {{Qt::Key_N, &DScrollViewPane::newFileSignal},
               {Qt::Key_O, &DScrollViewPane::openFileSignal},
               {Qt::Key_S, &DScrollViewPane::saveFileSignal}};
  for (const Case& c : cases) {
    // The window's own answers are not under test here.
    QObject::disconnect(grid(), c.signal, window.get(), nullptr);
    // Made after the disconnect above, which takes away the window's own connection to this signal
    // and leaves the spy untouched.
    QSignalSpy spy(grid(), c.signal);
    press(c.key, Qt::ControlModifier);
    press(c.key, Qt::ControlModifier);  // held: the key repeats without a release between
    EXPECT_EQ(1, spy.count()) << std::hex << c.key;
    release(c.key, Qt::ControlModifier);
    press(c.key, Qt::ControlModifier);  // N pressed again while Ctrl stays down
    EXPECT_EQ(1, spy.count()) << std::hex << c.key;
    // Letting go of Ctrl is what makes the same combination count again; letting go of the letter
    // is not enough, as the count of 1 above shows.
    release(Qt::Key_Control, Qt::NoModifier);
    press(c.key, Qt::ControlModifier);
    // The case ends with Ctrl still down as far as the grid knows. The next letter then has to act
    // on its first press, because a different combination is not a repeat.
    EXPECT_EQ(2, spy.count()) << std::hex << c.key;
  }
}

TEST_F(GridInputTest, UndoAndRedoKeysAskTheJournalFirst) {
  openWindow();
  // The position is still 0 here, so the grid asks whether there is something to undo, gets no and
  // leaves cel_undo uncalled.
  press(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(1, fake::engine().called("cel_more_to_undo"));
  EXPECT_EQ(0, fake::engine().called("cel_undo"));
  fake::engine().position = 1;
  // Acts although neither key was released since the first Ctrl+Z: a press that undid nothing
  // doesn't block the next one.
  press(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(1, fake::engine().called("cel_undo"));
  press(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(1, fake::engine().called("cel_redo"));
  // The undo took the position from 1 to 0 and the redo brought it back to 1.
  EXPECT_EQ(1, fake::engine().position);
}

TEST_F(GridInputTest, AFailingCopyKeepsTheLastKeysAsTheyWere) {
  openWindow();
  // Makes cel_copy fail with this code until the failures are cleared.
  fake::engine().failures["cel_copy"] = 0x07371715;
  QObject::disconnect(grid(), &DScrollViewPane::saveFileSignal, window.get(), nullptr);
  QSignalSpy saves(grid(), &DScrollViewPane::saveFileSignal);
  press(Qt::Key_S, Qt::ControlModifier);
  press(Qt::Key_C, Qt::ControlModifier);  // fails: Ctrl+S stays the last combination taken
  // Ignored as a repeat: the failed copy was not recorded, so Ctrl+S is still the last combination
  // and the count stays at 1.
  press(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(1, saves.count());
  fake::engine().failures.clear();
  // Now the copy succeeds and becomes the last combination, so the Ctrl+S after it is a new one
  // and counts. Ctrl is not released at any point in this test; the change of combination alone
  // makes the difference.
  press(Qt::Key_C, Qt::ControlModifier);
  press(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(2, saves.count());
}

TEST_F(GridInputTest, ATypedLetterStartsEditingTheActiveCellExceptInFullScreen) {
  // The cell has a text beforehand so that the check can tell replacing from appending: the editor
  // must hold "a", not "olda".
  fake::engine().contents[{0, 0}] = "old";
  openWindow();
  press(Qt::Key_A);
  // Polls for up to two seconds, so the test doesn't depend on whether the editor is filled within
  // the key press or by a later event.
  ASSERT_TRUE(officina::test::WaitUntil([&] { return window->formulaEditor()->toPlainText() == "a"; }, 2000));
  EXPECT_TRUE(window->formulaEditor()->hasFocus());

  // The typed letter left the window editing. It has to be back in cell navigation, or the next
  // letter would prove nothing about full screen.
  window->changeNavMode(CellNavigationMode);
  window->fullscreenActionSlot();
  // Made after the switch to full screen, so that mode changes sent on the way there are not
  // counted.
  QSignalSpy modes(grid(), &DCELScrollViewPane::changeNavMode);
  press(Qt::Key_B);
  // Lets queued events run first; a mode change still waiting in the queue would otherwise be
  // missed by the count of 0.
  QApplication::processEvents();
  EXPECT_EQ(0, modes.count());
  window->fullscreenActionSlot();
}

TEST_F(GridInputTest, TheCommentMarkIsTheCellsTopRightSquare) {
  // The mark is given as a cell at (100, 50), 64 wide and 40 high. Its right edge is pixel 100 +
  // 64 - 1 = 163 and the square is 20 pixels a side, so it covers x 144 to 163 and y 50 to 69. A
  // cell of 12 by 8 is smaller than the square, which is then cut to x 100 to 111 and y 50 to 57.
  struct Case {
    cel_cell_info mark;
    int x, y;
    bool hit;
  } cases[] = {
      {{0, 100, 50, 64, 40, 0, 0}, 163, 50, true},   // the corner pixel
      {{0, 100, 50, 64, 40, 0, 0}, 144, 69, true},   // the square's far corner
      {{0, 100, 50, 64, 40, 0, 0}, 143, 55, false},  // 21 pixels left of the right edge
      {{0, 100, 50, 64, 40, 0, 0}, 164, 55, false},  // right of the cell
      {{0, 100, 50, 64, 40, 0, 0}, 150, 70, false},  // below the square
      {{0, 100, 50, 64, 40, 0, 0}, 150, 49, false},  // above the cell
      {{0, 100, 50, 12, 8, 0, 0}, 100, 57, true},    // a small cell: the whole cell
      {{0, 100, 50, 12, 8, 0, 0}, 100, 58, false},
      {{0, 100, 50, 12, 8, 0, 0}, 99, 50, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.hit, DCELScrollViewPane::hitsCommentMark(c.mark, c.x, c.y)) << c.x << "," << c.y;
  }
}

TEST_F(GridInputTest, ATapSelectsTheCellAndAsksForAReference) {
  openWindow();
  QSignalSpy byInput(grid(), &DCELScrollViewPane::onChangeCellSelectionByInput);
  // The event goes to the viewport, not to the grid: a scroll area gets its mouse input there, and
  // inCell counts from the viewport's corner.
  QTest::mouseClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier, inCell(2, 3));
  expectSelection(2, 3, 2, 3);
  // More than one signal is allowed; the last one is what counts, and it must say that the change
  // came from input.
  ASSERT_GE(byInput.count(), 1);
  EXPECT_TRUE(byInput.last().at(0).toBool());
}

TEST_F(GridInputTest, ADoubleTapWithoutMovingSwitchesToTheFormulaBar) {
  openWindow();
  QSignalSpy modes(grid(), &DCELScrollViewPane::changeNavMode);
  QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier, inCell(1, 1));
  // The double click leaves the drag selection open, since the second press may still turn into a
  // drag. The release without a move decides, and then the mode changes once.
  QTest::mouseRelease(grid()->viewport(), Qt::LeftButton, Qt::NoModifier, inCell(1, 1));
  expectSelection(1, 1, 1, 1);
  ASSERT_EQ(1, modes.count());
  EXPECT_EQ(FormulaBarMode, modes.at(0).at(0).value<NavModes>());
  EXPECT_FALSE(grid()->isDragSelecting());
}

TEST_F(GridInputTest, ADragAfterADoubleTapSelectsARangeAndTheTimerKeepsExtendingIt) {
  openWindow();
  QSignalSpy modes(grid(), &DCELScrollViewPane::changeNavMode);
  QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier, inCell(1, 1));
  // Stops here if no drag was begun, since the extending calls below need one to be under way.
  ASSERT_TRUE(grid()->isDragSelecting());
  QTest::mouseMove(grid()->viewport(), inCell(3, 4));
  // Extends by a direct call, so the range can be checked at once without waiting for the timer.
  ASSERT_EQ(0u, grid()->extendSelectionTo(inCell(3, 4).x(), inCell(3, 4).y()));
  expectSelection(1, 1, 3, 4);
  // A finger resting at the bottom edge: the timer scrolls on and extends further.
  QPoint edge(inCell(3, 0).x(), grid()->viewport()->height() - 2);
  // No mouse move follows this call, so further rows can only come from the timer repeating the
  // last point.
  ASSERT_EQ(0u, grid()->extendSelectionTo(edge.x(), edge.y()));
  int rowAtEdge = fake::engine().selectionEnd.row;
  // Asks for at least two rows beyond the first result, so that a single late step is not taken
  // for continued scrolling.
  ASSERT_TRUE(officina::test::WaitUntil([&] { return fake::engine().selectionEnd.row > rowAtEdge + 1; }, 3000));
  QTest::mouseRelease(grid()->viewport(), Qt::LeftButton, Qt::NoModifier, edge);
  EXPECT_FALSE(grid()->isDragSelecting());
  EXPECT_EQ(0, modes.count()) << "a drag keeps the range";
  // The start stays at B2, where the double tap was, however far the grid scrolled under the
  // finger.
  EXPECT_EQ(1, fake::engine().selectionStart.column);
  EXPECT_EQ(1, fake::engine().selectionStart.row);
  int rowAtRelease = fake::engine().selectionEnd.row;
  // Keeps the event loop running for a while, so a timer still alive would get its chance to move
  // the end row.
  QTest::qWait(250);
  EXPECT_EQ(rowAtRelease, fake::engine().selectionEnd.row) << "the timer stops with the release";
}

}  // namespace
