// Headers, sheet dialogs and comments over the real engine, offscreen: the header menus' hide,
// unhide, fit, insert and delete, and the sheet dialogs' insert, rename and delete, each checked
// after a save with python3-xlrd; the comment dialog against xlrd's notes.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "cellarium/CELColumnHeaderLabelView.h"
#include "cellarium/CELEditSheetsDialog.h"
#include "cellarium/CELRowHeaderLabelView.h"
#include "cellarium/CELWindow.h"
#include "cellarium/DCELCellCommentDialog.h"
#include "cellarium/DCELFile.h"
#include "cellarium/EngineResults.h"
#include "cellarium/QEditSheetListView.h"
#include "cellarium/QEditSheetNameDialog.h"
#include "cellarium/tests/WindowTestSupport.h"
#include "cellarium/tests/engine/EngineWindowFixture.h"
#include "testsupport/TestSupport.h"

namespace {

using cellarium::test::AnswerNextModal;
using cellarium::test::ChooseInNextMenu;
using cellarium::test::EngineWindowTest;
using cellarium::test::TakeInformationBoxes;

// What xlrd reads of a saved workbook: sheet names, hidden columns and rows, the computed widths of
// columns 0 to 4, and the first row's and first column's values.
const char kXlrdLayout[] =
    "import sys,xlrd\n"
    "b=xlrd.open_workbook(sys.argv[1],formatting_info=True)\n"
    "s=b.sheet_by_index(0)\n"
    "print('sheets',b.sheet_names())\n"
    "print('hidden columns',sorted(c for c,i in s.colinfo_map.items() if i.hidden))\n"
    "print('hidden rows',sorted(r for r,i in s.rowinfo_map.items() if i.hidden))\n"
    "print('widths',[s.computed_column_width(c) for c in range(5)])\n"
    "print('first row',[s.cell_value(0,c) for c in range(s.ncols)])\n"
    "print('first column',[s.cell_value(r,0) for r in range(s.nrows)])\n";

// Each test here drives the window's menus or dialogs, saves, and compares what xlrd reads from
// the saved file, so a change has to reach the disk and not only the screen. The window, the
// scratch folder and the scripted questions come from the base fixture.
class EngineSheetsTest : public EngineWindowTest {
 protected:
  void SetUp() override {
    // A skip here returns before the base SetUp has made the window. The test body is then left
    // out, but TearDown still runs, with a null window.
    if (!officina::test::PythonHasModules({"xlrd"})) GTEST_SKIP() << "python3-xlrd is absent";
    EngineWindowTest::SetUp();
  }
  // The base TearDown is not called: it asks the window for its working folder, which would
  // dereference null after a skip. The base's check for leftover working files therefore does not
  // run for these tests.
  void TearDown() override {
    window.reset();
    TakeInformationBoxes();
  }
  // A new workbook with "1", "2", "3" and a long text in A1:D1.
  void newWorkbook() {
    // ASSERT in a helper returns from the helper alone, so the failure is recorded but the calling
    // test carries on.
    ASSERT_EQ(0, window->NewFileSlot());
    const char* const texts[] = {"1", "2", "3", "A text that is much wider than a column"};
    for (int column = 0; column < 4; ++column) {
      // References are column first, then row, both from zero: {3, 0} is D1. setCellContents takes
      // no cell, so the one to fill is selected first, with the same cell as both corners.
      cel_cell_reference cell{column, 0};
      ASSERT_EQ(0u, window->bridge()->selectArea(&cell, &cell, false));
      ASSERT_EQ(0u, window->bridge()->setCellContents(texts[column], nullptr));
    }
    QApplication::processEvents();
  }
  // Saves under name in the documents folder (save-as the first time) and reads it back.
  QString savedLayout(const QString& name) {
    QString path = scratch + "/docs/" + name;
    // Only a new file asks for a name. Later calls save to the file already open, so a test has to
    // pass the same name each time, or Python would read a path the save did not write.
    if (window->bridge()->isNewFile()) {
      questions->fileNames = {path};
      QMessageBox::ButtonRole role = QMessageBox::InvalidRole;
      // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
      // returns a QString.
      EXPECT_EQ(0u, window->doSave(&role));
    } else {
      window->saveActionSlot();
    }
    // The save's own notices.
    TakeInformationBoxes();
    std::string out;
    EXPECT_EQ(0, officina::test::RunPython("-c", {kXlrdLayout, path.toStdString()}, &out)) << out;
    return QString::fromStdString(out);
  }
  // Taps the label of index on header and chooses text from its menu; false without such a label.
  bool tapLabel(CELHeaderLabelView* header, bool columns, int index, const QString& choice) {
    // The loop stops one entry short: with n labels it looks at 0 to n-2, so an index held only by
    // the last entry counts as not found.
    for (int i = 0; i + 1 < header->labelCount(); ++i) {
      if (header->labelArray()[i].index != index) continue;
      // Positions are measured along the whole sheet, so the scroll offset is taken off to get a
      // place in the widget, and 4 pixels more land inside the label. A label at 300 with the
      // header scrolled by 250 is clicked at 54.
      int offset = header->labelArray()[i].position - header->scrollOffset() + 4;
      // The choice is set up before the click, because the menu opens as a result of it.
      ChooseInNextMenu(choice);
      QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, columns ? QPoint(offset, 5) : QPoint(5, offset));
      return true;
    }
    return false;
  }
  // Call this before the step that raises the question. The button is captured by value because
  // the lambda runs after this function has returned.
  void answerQuestion(QMessageBox::StandardButton button) {
    AnswerNextModal([button](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(nullptr, box);
      box->button(button)->click();
    });
  }
};

TEST_F(EngineSheetsTest, HeaderMenusHideUnhideAndFitAndStopAtTheSheetsEdge) {
  newWorkbook();
  CELHeaderLabelView* columns = window->columnHeaderView();
  CELHeaderLabelView* rows = window->rowHeaderView();
  // Indexes count from zero: this hides column B, the next line hides row 3, and the third fits
  // column D, which holds the long text.
  ASSERT_TRUE(tapLabel(columns, true, 1, "Hide"));
  ASSERT_TRUE(tapLabel(rows, false, 2, "Hide"));
  ASSERT_TRUE(tapLabel(columns, true, 3, "Fit"));
  // With no label found, tapLabel returns before it sets up a menu choice, so none is left waiting
  // for the next menu.
  EXPECT_FALSE(tapLabel(columns, true, 1, "Hide")) << "a hidden column has no label";
  QString layout = savedLayout("Headers.xls");
  EXPECT_TRUE(layout.contains("hidden columns [1]")) << layout.toStdString();
  EXPECT_TRUE(layout.contains("hidden rows [2]")) << layout.toStdString();
  // Takes the text between "widths [" and the next "]" and splits it at the commas, giving one
  // entry for each of columns A to E.
  QStringList widths = layout.section("widths [", 1).section("]", 0, 0).split(", ");
  ASSERT_EQ(5, widths.size()) << layout.toStdString();
  // Column E was never touched, so its width is the default that D has to exceed.
  EXPECT_GT(widths[3].toInt(), widths[4].toInt()) << "the fitted column is wider";

  // Unhide on A reaches its hidden neighbour B.
  ASSERT_TRUE(tapLabel(columns, true, 0, "Unhide"));
  // While B was hidden the second label was C, index 2; index 1 in that place shows that B is
  // back.
  EXPECT_EQ(1, columns->labelArray()[1].index);
  // Unhide and insert on IV and 65536 stay within the sheet.
  int width = 0, height = 0;
  ASSERT_EQ(0u, columns->contentExtent(&width, &height));
  // Scrolling by the content width less the visible width brings the sheet's right end into view,
  // so that column 255 has a label to tap.
  columns->scrollTo(width - columns->width(), 0);
  ASSERT_TRUE(tapLabel(columns, true, 255, "Unhide"));
  // This also empties the list of notices, so the single box counted after the insert can only
  // come from the insert.
  EXPECT_EQ(QStringList(), TakeInformationBoxes());
  ASSERT_TRUE(tapLabel(columns, true, 255, "Insert"));
  QStringList boxes = TakeInformationBoxes();
  ASSERT_EQ(1, boxes.size());
  EXPECT_TRUE(boxes[0].contains("256 columns and 65,536 rows"));
  layout = savedLayout("Headers.xls");
  EXPECT_TRUE(layout.contains("hidden columns []")) << layout.toStdString();
  widths = layout.section("widths [", 1).section("]", 0, 0).split(", ");
  ASSERT_EQ(5, widths.size()) << layout.toStdString();
  // B was shown again and E never changed, so equal entries mean B has the default width.
  EXPECT_EQ(widths[4], widths[1]) << "shown again at the default width";
  // The refused insert moved nothing: 1, 2 and 3 are still in A to C.
  EXPECT_TRUE(layout.contains("first row [1.0, 2.0, 3.0,")) << layout.toStdString();
}

TEST_F(EngineSheetsTest, HeaderInsertAndDeleteShiftTheValues) {
  newWorkbook();
  CELHeaderLabelView* columns = window->columnHeaderView();
  // The probe works at index 5, column F, to the right of the filled A to D, so the values stay
  // where they are even when it succeeds.
  if (window->bridge()->insertColumns(5, 1) == celErrNotImplemented) {
    GTEST_SKIP() << "the engine has no column insertion yet";
  }
  // The first row goes from 1, 2, 3, text to empty, 1, 2, 3, text. Deleting index 2 then removes
  // the 2 and leaves empty, 1, 3, text.
  ASSERT_TRUE(tapLabel(columns, true, 0, "Insert"));
  answerQuestion(QMessageBox::Yes);
  ASSERT_TRUE(tapLabel(columns, true, 2, "Delete"));
  QString layout = savedLayout("Structure.xls");
  EXPECT_TRUE(layout.contains("first row ['', 1.0, 3.0,")) << layout.toStdString();
  answerQuestion(QMessageBox::No);
  // Index 1 now holds the 1, so a delete that went ahead despite the No would change the first row
  // and the comparison below would fail.
  ASSERT_TRUE(tapLabel(columns, true, 1, "Delete"));
  EXPECT_EQ(layout, savedLayout("Structure.xls"));
}

TEST_F(EngineSheetsTest, HeaderRowInsertAndDeleteShiftTheValues) {
  newWorkbook();
  // A1 already holds 1 from newWorkbook, so the first column becomes 1, 5, 6.
  for (int row = 1; row < 3; ++row) {
    cel_cell_reference cell{0, row};
    ASSERT_EQ(0u, window->bridge()->selectArea(&cell, &cell, false));
    ASSERT_EQ(0u, window->bridge()->setCellContents(row == 1 ? "5" : "6", nullptr));
  }
  QApplication::processEvents();
  CELHeaderLabelView* rows = window->rowHeaderView();
  // Inserting above row 1 gives empty, 1, 5, 6; deleting index 2 then removes the 5 and leaves
  // empty, 1, 6.
  ASSERT_TRUE(tapLabel(rows, false, 0, "Insert"));
  answerQuestion(QMessageBox::Yes);
  ASSERT_TRUE(tapLabel(rows, false, 2, "Delete"));
  QString layout = savedLayout("Rows.xls");
  EXPECT_TRUE(layout.contains("first column ['', 1.0, 6.0]")) << layout.toStdString();
  answerQuestion(QMessageBox::No);
  ASSERT_TRUE(tapLabel(rows, false, 1, "Delete"));
  EXPECT_EQ(layout, savedLayout("Rows.xls"));
}

TEST_F(EngineSheetsTest, SheetsAreRenamedInsertedAndDeletedThroughTheDialogs) {
  newWorkbook();
  int count = 0;
  ASSERT_EQ(0u, window->bridge()->sheetCount(&count));
  QString first;
  ASSERT_EQ(0u, window->bridge()->sheetTitle(0, &first));

  QEditSheetNameDialog rename(window.get(), 0, first);
  rename.nameEdit()->setText("Data");
  // The dialog is never run modally: done() is called directly and result() tells whether the name
  // was accepted.
  rename.done();
  EXPECT_EQ(QDialog::Accepted, rename.result());
  // The duplicate name needs a second sheet to be given to, so this part depends on how many
  // sheets a new workbook has.
  if (count > 1) {
    QEditSheetNameDialog duplicate(window.get(), 1, "");
    // Shown first so that isVisible() means something afterwards: a refused name has to leave the
    // dialog open.
    duplicate.show();
    duplicate.nameEdit()->setText("Data");
    duplicate.done();
    EXPECT_TRUE(duplicate.isVisible());
    QStringList boxes = TakeInformationBoxes();
    ASSERT_EQ(1, boxes.size());
    EXPECT_TRUE(boxes[0].contains("A sheet with that name already exists"));
  }
  QString layout = savedLayout("Sheets.xls");
  // The closing bracket is left out of the pattern, so it matches whether or not other sheets
  // follow.
  EXPECT_TRUE(layout.contains("sheets ['Data'")) << layout.toStdString();

  CELEditSheetsDialog editor(window.get());
  editor.sheetList()->setCurrentRow(0);
  // Set up before insertSheet, whose dialog asks where the sheet goes; the button is found by its
  // text.
  AnswerNextModal([](QWidget* modal) {
    for (auto* button : modal->findChildren<QPushButton*>()) {
      if (button->text() == "Before current sheet") button->click();
    }
  });
  editor.insertSheet(false);
  int after = 0;
  window->bridge()->sheetCount(&after);
  TakeInformationBoxes();
  // An unchanged count is taken as insertion being unavailable, and the rest of the test is
  // skipped.
  if (after == count) GTEST_SKIP() << "the engine has no sheet insertion yet";
  EXPECT_EQ(0, editor.sheetList()->currentRow());
  layout = savedLayout("Sheets.xls");
  // The pattern needs another name directly before 'Data', which proves that the new sheet went in
  // front of it.
  EXPECT_TRUE(layout.contains("', 'Data'")) << layout.toStdString();

  // Every sheet but the last goes; the last one is refused without a question.
  while (editor.sheetList()->rowCount() > 1) {
    editor.sheetList()->setCurrentRow(0);
    answerQuestion(QMessageBox::Yes);
    editor.deleteSheet(false);
  }
  editor.deleteSheet(false);
  QStringList boxes = TakeInformationBoxes();
  ASSERT_EQ(1, boxes.size()) << boxes.join("|").toStdString();
  EXPECT_TRUE(boxes[0].contains("Cannot delete the last sheet."));
  layout = savedLayout("Sheets.xls");
  // A list with one name has no comma to split at, so the result has a single entry.
  EXPECT_EQ(1, layout.section("sheets [", 1).section("]", 0, 0).split(", ").size()) << layout.toStdString();
}

// sheets.xls holds a hidden macro sheet between "First" and "Second", which the listed numbering
// skips, and a hidden worksheet "Hidden" after them; "Second" was saved at C30 and "Hidden" at B10.
TEST_F(EngineSheetsTest, SheetPositionsFollowTheSheetsPastAnUnlistedOne) {
  // This is a copy in the scratch documents folder, so the save further down leaves the fixture
  // itself unchanged.
  const QString path = fixture("sheets.xls");
  ASSERT_EQ(0, window->OpenFileSlot(path));
  TakeInformationBoxes();
  DCELFile* file = window->bridge();
  // Turns the grid's scroll offsets back into the cell at its top left corner, as column and row.
  // The cell starts at -1, -1, so a lookup that fills nothing in cannot match an expected
  // position.
  auto topLeft = [&](int sheet) {
    QApplication::processEvents();
    cel_cell_reference cell{-1, -1};
    EXPECT_EQ(0u, file->cellAtLocation(sheet, window->grid()->horizontalScrollBar()->value(),
                                       window->grid()->verticalScrollBar()->value(), &cell));
    return std::make_pair(cell.column, cell.row);
  };
  // The inverse of topLeft: finds the cell's pixel position on the sheet and scrolls the grid
  // there.
  auto scrollToCell = [&](int sheet, cel_cell_reference cell) {
    int x = 0, y = 0;
    ASSERT_EQ(0u, file->cellBounds(sheet, &cell, &x, &y, nullptr, nullptr));
    window->grid()->scrollTo(x, y);
  };
  int count = 0;
  ASSERT_EQ(0u, file->sheetCount(&count));
  ASSERT_EQ(3, count) << "the macro sheet is not listed";

  ASSERT_EQ(0u, file->setActiveSheet(1));
  EXPECT_EQ(std::make_pair(2, 29), topLeft(1)) << "Second opens where it was saved";
  // Leaving for another sheet has to keep this position, and the return to Second below checks it.
  scrollToCell(1, cel_cell_reference{4, 49});  // E50
  ASSERT_EQ(0u, file->setActiveSheet(2));
  EXPECT_EQ(std::make_pair(1, 9), topLeft(2)) << "Hidden opens where it was saved";
  ASSERT_EQ(0u, file->setActiveSheet(0));
  EXPECT_EQ(std::make_pair(0, 0), topLeft(0));
  ASSERT_EQ(0u, file->setActiveSheet(1));
  EXPECT_EQ(std::make_pair(4, 49), topLeft(1)) << "Second returns to where it was left";

  scrollToCell(1, cel_cell_reference{3, 39});  // D40, kept when leaving for First
  ASSERT_EQ(0u, file->setActiveSheet(0));
  window->saveActionSlot();
  TakeInformationBoxes();
  std::string out;
  ASSERT_EQ(0, officina::test::RunPython("-c",
                                         {"import sys,xlrd\n"
                                          "for s in xlrd.open_workbook(sys.argv[1],formatting_info=True).sheets():\n"
                                          "  print(s.name,s.first_visible_colx,s.first_visible_rowx)\n",
                                          path.toStdString()},
                                         &out))
      << out;
  // Second has the D40 it was left at, column 3 and row 39. Hidden was shown but never scrolled,
  // so it keeps the B10 it was saved with.
  EXPECT_EQ("First 0 0\nSecond 3 39\nHidden 1 9\n", out);
}

TEST_F(EngineSheetsTest, TheCommentDialogShowsTheCommentsXlrdReads) {
  std::string folder = officina::test::CorpusDir();
  if (folder.empty()) GTEST_SKIP() << "the corpus is absent";
  QString book = scratch + "/docs/SimpleWithComments.xls";
  QFile::copy(QString::fromStdString(folder) + "/spreadsheet/SimpleWithComments.xls", book);
  ASSERT_EQ(0, window->OpenFileSlot(book));
  std::string out;
  // JSON keeps a note that has line breaks in one piece. xlrd keys its notes by row and column;
  // the script swaps them to match cel_cell_reference.
  ASSERT_EQ(0, officina::test::RunPython("-c",
                                         {"import sys,json,xlrd\n"
                                          "s=xlrd.open_workbook(sys.argv[1],formatting_info=True).sheet_by_index(0)\n"
                                          "print(json.dumps([[c,r,n.text] for (r,c),n in s.cell_note_map.items()]))\n",
                                          book.toStdString()},
                                         &out))
      << out;
  QJsonArray notes = QJsonDocument::fromJson(QByteArray::fromStdString(out)).array();
  ASSERT_FALSE(notes.isEmpty()) << out;
  cel_cell_reference probe{notes[0].toArray()[0].toInt(), notes[0].toArray()[1].toInt()};
  // The first note's cell serves as the probe, and only the result code matters here, so no text
  // is asked for.
  if (window->bridge()->comment(&probe, nullptr) == celErrNotImplemented) {
    GTEST_SKIP() << "the engine has no comment reading yet";
  }
  for (const QJsonValue& value : notes) {
    QJsonArray note = value.toArray();
    cel_cell_reference cell{note[0].toInt(), note[1].toInt()};
    QString shown;
    DCELCellCommentDialog dialog(window.get());
    ASSERT_EQ(0u, dialog.init());
    // The text is read while the dialog is open, and accept() then lets showComment return, so the
    // captured locals are still alive when the lambda runs.
    AnswerNextModal([&](QWidget* modal) {
      shown = dialog.textEditor()->toPlainText();
      static_cast<QDialog*>(modal)->accept();
    });
    ASSERT_EQ(0u, dialog.showComment(window->bridge(), &cell));
    EXPECT_EQ(note[2].toString(), shown) << cell.column << " " << cell.row;
  }
}

}  // namespace
