// The row and column headers over the fake engine: label names and hits, the menu choices with
// their sheet limits, the labels drawn with the selection highlighted, and the menus themselves.
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include "cellarium/CELColumnHeaderLabelView.h"
#include "cellarium/CELRowHeaderLabelView.h"
#include "cellarium/CELWindow.h"
#include "cellarium/DCELFile.h"
#include "cellarium/DCELScrollViewPane.h"
#include "cellarium/HeaderLabels.h"
#include "cellarium/tests/WindowTestSupport.h"
#include "cellarium/tests/fake/FakeCelEngine.h"
#include "framework/device/QMaemo5InformationBox.h"

namespace {

using cellarium::test::AnswerNextModal;
using cellarium::test::ChooseInNextMenu;
using cellarium::test::OpenWindowOn;
using cellarium::test::TakeInformationBoxes;
using cellarium::test::PrepareWindowTest;

// Most tests open a window, tap a header or call its slots, and compare the fake engine's
// selection and its list of structure edits. A tap opens a modal menu, so the choice is prepared
// before the click and has been carried out when the click returns. TearDown then checks that the
// label arrays the engine handed out were given back.
class HeaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareWindowTest();
    fake::reset();
  }
  void TearDown() override {
    window.reset();
    EXPECT_EQ(0, fake::engine().liveLabelArrays) << "label arrays left unreleased";
  }
  void openWindow() {
    window = OpenWindowOn("Headers.xls");
    ASSERT_NE(nullptr, window);
  }
  CELColumnHeaderLabelView* columns() { return window->columnHeaderView(); }
  CELRowHeaderLabelView* rows() { return window->rowHeaderView(); }
  void select(cel_cell_reference first, cel_cell_reference last) {
    fake::engine().selectionStart = first;
    fake::engine().selectionEnd = last;
  }
  // Taps the header at a position along its axis and picks text from its menu.
  void tap(CELHeaderLabelView* header, QPoint at, const QString& choice) {
    ChooseInNextMenu(choice);
    QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, at);
  }
  std::vector<std::string> edits() { return fake::engine().structureEdits; }

  std::unique_ptr<CELWindow> window;
};

TEST_F(HeaderTest, LabelsAreNamedAsTheSheetCountsThem) {
  // Indexes count from zero. Column names have no zero digit, so after Z (25) comes AA (26); AZ is
  // 26 + 25 = 51 and IV is 9 * 26 + 22 - 1 = 255. Row names are the index plus one.
  struct Case {
    HeaderAxis axis;
    int index;
    const char* text;
  } cases[] = {{HeaderAxis::Columns, 0, "A"},   {HeaderAxis::Columns, 25, "Z"},  {HeaderAxis::Columns, 26, "AA"},
               {HeaderAxis::Columns, 51, "AZ"}, {HeaderAxis::Columns, 52, "BA"}, {HeaderAxis::Columns, 255, "IV"},
               {HeaderAxis::Rows, 0, "1"},      {HeaderAxis::Rows, 65535, "65536"}};
  for (const Case& c : cases) {
    EXPECT_EQ(QString(c.text), headerLabelText(c.axis, c.index)) << c.index;
  }
}

TEST_F(HeaderTest, ATapFallsOnTheLabelWhoseSpanHoldsItWithBoundariesToTheLeft) {
  // Column C (2) is hidden: B's label ends where D's begins.
  const cel_label_info labels[] = {{0, 0}, {128, 1}, {256, 3}, {384, 4}};
  // A label holds the positions after its own start up to and including the next start: 128 still
  // belongs to entry 0, 129 to entry 1. The answer is the place in the array, not the column: 257
  // gives entry 2, which is column 3.
  struct Case {
    int position;
    int label;
  } cases[] = {{0, -1}, {1, 0}, {128, 0}, {129, 1}, {256, 1}, {257, 2}, {384, 2}, {385, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.label, headerLabelAt(labels, 4, c.position)) << c.position;
  }
  EXPECT_EQ(-1, headerLabelAt(nullptr, 0, 5));
  // The last entry only closes the span before it, so an array of one label has no span to hit.
  // For the same reason 385, past the last start, gives -1.
  EXPECT_EQ(-1, headerLabelAt(labels, 1, 5));
}

TEST_F(HeaderTest, MenuChoicesReachTheEngineWithinTheSheet) {
  openWindow();
  // The edits are the engine calls expected, written with their arguments. Hide and unhide take a
  // first and a last index, while insert, delete and fit take an index and a count, here 1.
  struct Case {
    HeaderAxis axis;
    HeaderChoice choice;
    int index;
    bool confirm;
    uint32_t result;
    std::vector<std::string> edits;
  } cases[] = {
      {HeaderAxis::Columns, HeaderChoice::Fit, 2, true, 0, {"cel_autofit_column 2 1"}},
      {HeaderAxis::Columns, HeaderChoice::Hide, 3, true, 0, {"cel_hide_columns 3 3"}},
      {HeaderAxis::Columns, HeaderChoice::Unhide, 3, true, 0, {"cel_unhide_columns 3 4"}},
      {HeaderAxis::Columns, HeaderChoice::Unhide, 255, true, 0, {"cel_unhide_columns 255 255"}},
      {HeaderAxis::Columns, HeaderChoice::Insert, 254, true, 0, {"cel_insert_cols 254 1"}},
      {HeaderAxis::Columns, HeaderChoice::Insert, 255, true, 0x07371716, {}},
      {HeaderAxis::Columns, HeaderChoice::Delete, 4, false, 0, {}},
      {HeaderAxis::Columns, HeaderChoice::Delete, 4, true, 0, {"cel_delete_cols 4 1"}},
      {HeaderAxis::Columns, HeaderChoice::None, 4, true, 0, {}},
      {HeaderAxis::Rows, HeaderChoice::Hide, 7, true, 0, {"cel_hide_rows 7 7"}},
      {HeaderAxis::Rows, HeaderChoice::Unhide, 7, true, 0, {"cel_unhide_rows 7 8"}},
      {HeaderAxis::Rows, HeaderChoice::Unhide, 65535, true, 0, {"cel_unhide_rows 65535 65535"}},
      {HeaderAxis::Rows, HeaderChoice::Insert, 65534, true, 0, {"cel_insert_rows 65534 1"}},
      {HeaderAxis::Rows, HeaderChoice::Insert, 65535, true, 0x07371716, {}},
      {HeaderAxis::Rows, HeaderChoice::Delete, 9, false, 0, {}},
      {HeaderAxis::Rows, HeaderChoice::Delete, 9, true, 0, {"cel_delete_rows 9 1"}},
  };
  // Unhide reaches one past the tapped label, 3 to 4, so that a hidden neighbour comes back, and
  // is cut at the last one, 255 or 65535. Insert is refused with an error at the last index and
  // allowed one before it.
  for (const Case& c : cases) {
    fake::engine().structureEdits.clear();
    bool asked = false;
    // The question comes in as a callback, so the choices run here without a message box. A
    // refused Delete returns 0 like a success, with no edit made.
    uint32_t result = runHeaderChoice(window->bridge(), c.axis, c.choice, c.index, [&] {
      asked = true;
      return c.confirm;
    });
    EXPECT_EQ(c.result, result) << static_cast<int>(c.choice) << " " << c.index;
    EXPECT_EQ(c.edits, edits()) << static_cast<int>(c.choice) << " " << c.index;
    // Delete is the one choice that asks; an Insert goes ahead without a question.
    EXPECT_EQ(c.choice == HeaderChoice::Delete, asked);
  }
}

TEST_F(HeaderTest, LabelsFollowTheScrollAndLeaveHiddenColumnsOut) {
  openWindow();
  // Makes sure that entries 0 and 1 exist before the array is read.
  ASSERT_GT(columns()->labelCount(), 2);
  EXPECT_EQ(0, columns()->labelArray()[0].index);
  EXPECT_EQ(128, columns()->labelArray()[1].position);

  fake::engine().hiddenColumns = {1};
  // The labels are held by the view, so a change in the engine shows only after they are loaded
  // again.
  columns()->tableChangedSlot();
  // The hidden column takes no room: entry 1 is now column 2, at the 128 where column 1 began.
  EXPECT_EQ(2, columns()->labelArray()[1].index);
  EXPECT_EQ(128, columns()->labelArray()[1].position);

  columns()->scrollTo(1000, 0);
  EXPECT_EQ(1000, columns()->scrollOffset());
  rows()->scrollTo(0, 400);
  EXPECT_EQ(400, rows()->scrollOffset());
  // 400 pixels are ten rows of 40, so the first label in the array is now row index 10.
  EXPECT_EQ(10, rows()->labelArray()[0].index);
}

TEST_F(HeaderTest, TheSelectionsColumnsAndRowsAreHighlighted) {
  openWindow();
  select({1, 1}, {3, 4});  // B2:D5
  columns()->onChangeCellSelection();
  QImage top = columns()->grab().toImage();
  QImage left = rows()->grab().toImage();
  // Samples lie three pixels in from the edge next to the grid and halfway along each label.
  const int y = columns()->height() - 3;
  const int x = rows()->width() - 3;
  // Looks for little blue with strong red. White or light grey has about as much blue as red and
  // fails the first test, so a plain label isn't taken for a highlighted one.
  auto orange = [](QRgb pixel) { return qBlue(pixel) < 160 && qRed(pixel) > 230; };
  for (int column = 0; column < 5; ++column) {
    QRgb pixel = top.pixel(column * 128 + 64, y);
    EXPECT_EQ(column >= 1 && column <= 3, orange(pixel)) << "column " << column;
  }
  for (int row = 0; row < 7; ++row) {
    QRgb pixel = left.pixel(x, row * 40 + 20);
    EXPECT_EQ(row >= 1 && row <= 4, orange(pixel)) << "row " << row;
  }
}

TEST_F(HeaderTest, AColumnTapSelectsTheColumnUnlessFitIsChosen) {
  openWindow();
  // Starts away from the tapped column, so that an unchanged 5 shows that Fit leaves the selection
  // alone.
  select({5, 5}, {5, 5});
  tap(columns(), QPoint(2 * 128 + 30, 10), "Fit");
  EXPECT_EQ(5, fake::engine().selectionStart.column);
  EXPECT_EQ(std::vector<std::string>{"cel_autofit_column 2 1"}, edits());

  // An empty choice takes nothing from the menu. The column is still selected, from row 0 to
  // 65535, and the number of edits stays at the one from Fit.
  tap(columns(), QPoint(2 * 128 + 30, 10), "");
  EXPECT_EQ(2, fake::engine().selectionStart.column);
  EXPECT_EQ(0, fake::engine().selectionStart.row);
  EXPECT_EQ(65535, fake::engine().selectionEnd.row);
  EXPECT_EQ(1u, edits().size());

  tap(columns(), QPoint(3 * 128 + 30, 10), "Insert");
  EXPECT_EQ("cel_insert_cols 3 1", edits().back());
  EXPECT_EQ(3, fake::engine().selectionStart.column);
}

TEST_F(HeaderTest, DeletingAsksFirstAndNoKeepsOnlyTheSelection) {
  openWindow();
  // Set up before the tap: the question is modal, so the test can't go on until it is answered.
  AnswerNextModal([](QWidget* modal) {
    auto* question = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(nullptr, question);
    EXPECT_EQ(QString("Insertion and deletion of rows and columns cannot be undone.  Do you want to continue?"),
              question->text());
    question->button(QMessageBox::No)->click();
  });
  tap(rows(), QPoint(10, 3 * 40 + 20), "Delete");
  // The row was selected although the deletion was declined, from column 0 to 255, so the answer
  // decides about the edit alone.
  EXPECT_TRUE(edits().empty());
  EXPECT_EQ(0, fake::engine().selectionStart.column);
  EXPECT_EQ(3, fake::engine().selectionStart.row);
  EXPECT_EQ(255, fake::engine().selectionEnd.column);

  AnswerNextModal([](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click(); });
  tap(rows(), QPoint(10, 3 * 40 + 20), "Delete");
  EXPECT_EQ(std::vector<std::string>{"cel_delete_rows 3 1"}, edits());
}

TEST_F(HeaderTest, InsertingAtColumnIVReportsTheSheetLimitsAndChangesNothing) {
  openWindow();
  TakeInformationBoxes();
  // Puts the start of column IV at 200 pixels from the header's left edge, so the tap at 230 falls
  // 30 pixels inside it.
  columns()->scrollTo(255 * 128 - 200, 0);
  tap(columns(), QPoint(230, 10), "Insert");
  EXPECT_TRUE(edits().empty());
  // The column is selected even though the insertion is refused.
  EXPECT_EQ(255, fake::engine().selectionStart.column);
  QStringList boxes = TakeInformationBoxes();
  ASSERT_EQ(1, boxes.size());
  EXPECT_TRUE(boxes[0].contains("256 columns and 65,536 rows")) << boxes[0].toStdString();
}

TEST_F(HeaderTest, TheHeadersSpanTheViewportAtEverySize) {
  openWindow();
  QWidget* viewport = window->grid()->viewport();
  // The large size comes back after the small one, so a header that shrinks but doesn't grow again
  // would be caught.
  for (QSize size : {QSize(1280, 800), QSize(800, 480), QSize(1280, 800), QSize(640, 400)}) {
    window->resize(size);
    QApplication::processEvents();
    // The three widgets are compared in the window's coordinates, as their own positions count
    // from their parents.
    const QPoint origin = viewport->mapTo(window.get(), QPoint(0, 0));
    const QPoint columnsAt = columns()->mapTo(window.get(), QPoint(0, 0));
    const QPoint rowsAt = rows()->mapTo(window.get(), QPoint(0, 0));
    EXPECT_EQ(viewport->width(), columns()->width()) << size.width();
    EXPECT_EQ(origin.x(), columnsAt.x()) << size.width();
    // The column header's lower edge has to meet the viewport's upper edge; a gap or overlap of
    // one pixel fails.
    EXPECT_EQ(origin.y(), columnsAt.y() + columns()->height()) << size.width();
    EXPECT_EQ(viewport->height(), rows()->height()) << size.height();
    EXPECT_EQ(origin.y(), rowsAt.y()) << size.height();
    EXPECT_EQ(origin.x(), rowsAt.x() + rows()->width()) << size.height();
  }
}

TEST_F(HeaderTest, TheRowHeaderFitsTheLastRowsNumber) {
  openWindow();
  const int widest = rows()->fontMetrics().horizontalAdvance("65536");
  EXPECT_GE(rows()->width(), 30);
  EXPECT_GT(rows()->width(), widest + 3) << "the number and its label's outline";
  QFont huge = rows()->font();
  // The size hint must follow the font in use now. It is asked for directly, since the width
  // changes only once the layout has run.
  huge.setPointSize(30);
  rows()->setFont(huge);
  EXPECT_GT(rows()->sizeHint().width(), rows()->fontMetrics().horizontalAdvance("65536") + 3);
}

TEST_F(HeaderTest, ChartSheetsHideTheHeadersAndAFailedLoadPaintsBlack) {
  openWindow();
  columns()->chartSheetModeSlot(true);
  rows()->chartSheetModeSlot(true);
  EXPECT_FALSE(columns()->isVisible());
  EXPECT_FALSE(rows()->isVisible());
  // Only the column header is brought back, because the rest of the test draws that one.
  columns()->chartSheetModeSlot(false);
  EXPECT_TRUE(columns()->isVisible());

  fake::engine().failures["cel_get_column_label_info"] = 0x07370004;
  columns()->tableChangedSlot();
  // A failed load drops the old labels instead of keeping them, so taps and painting must cope
  // with a null array.
  EXPECT_EQ(nullptr, columns()->labelArray());
  QImage image = columns()->grab().toImage();
  QRgb pixel = image.pixel(10, 10);
  // The sum is 0 only if red, green and blue are 0 together, which means black.
  EXPECT_EQ(0, qRed(pixel) + qGreen(pixel) + qBlue(pixel));
}

}  // namespace
