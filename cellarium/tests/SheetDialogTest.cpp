// The sheet selector and the sheet dialogs over the fake engine: the picker's entries, switching
// sheets, and inserting, renaming and deleting sheets with their refusals.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "cellarium/CELEditSheetsDialog.h"
#include "cellarium/CELSheetListPickSelector.h"
#include "cellarium/CELSheetSelector.h"
#include "cellarium/CELWindow.h"
#include "cellarium/DCELFile.h"
#include "cellarium/QEditSheetListView.h"
#include "cellarium/QEditSheetNameDialog.h"
#include "cellarium/tests/WindowTestSupport.h"
#include "cellarium/tests/fake/FakeCelEngine.h"
#include "framework/app/InstalledFolders.h"
#include "framework/device/QMaemo5InformationBox.h"

namespace {

using cellarium::test::AnswerNextModal;
using cellarium::test::OpenWindowOn;
using cellarium::test::TakeInformationBoxes;
using cellarium::test::PrepareWindowTest;

// Clicks the push button titled text of the next modal dialog.
void ClickInNextDialog(const QString& text) {
  // The text is captured by value because the handler runs after this function has returned, when
  // the caller opens the dialog.
  AnswerNextModal([text](QWidget* modal) {
    for (auto* button : modal->findChildren<QPushButton*>()) {
      if (button->text() == text) {
        button->click();
        // Leaves after the first match, as going on would report the button as not found.
        return;
      }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    // Closing the dialog lets the caller's modal call return, so a wrong title fails the test
    // instead of hanging it.
    static_cast<QDialog*>(modal)->reject();
  });
}

class SheetDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch = PrepareWindowTest();
    fake::reset();
    // The fake keeps the titles and the count separately, so whoever changes one has to set the
    // other to match.
    fake::engine().titles = {"First", "Second", "Third"};
    fake::engine().sheetCount = 3;
  }
  // The window's renderer reads the engine that the next SetUp resets, so the window has to be
  // gone by then.
  void TearDown() override { window.reset(); }
  // The window's tile renderer reads the engine on its own thread: the test changes the fake engine
  // only while it holds the bridge, as any engine caller does.
  template <class Change>
  void withEngineHeld(Change change) {
    cel_file* held = window->bridge()->lockEngine();
    change();
    window->bridge()->unlockEngine(&held);
  }
  void openWindow() {
    window = OpenWindowOn("Sheets.xls");
    ASSERT_NE(nullptr, window);
    // Discards whatever boxes opening the file has shown, so that later counts hold only those of
    // the test's own actions.
    TakeInformationBoxes();
  }
  QStringList pickerEntries() {
    QStringList entries;
    QStandardItemModel* model = window->sheetPicker()->sheetModel();
    for (int row = 0; row < model->rowCount(); ++row) entries << model->item(row)->text();
    return entries;
  }
  QStringList titles() {
    QStringList names;
    for (const QString& title : fake::engine().titles) names << title;
    return names;
  }

  QString scratch;
  std::unique_ptr<CELWindow> window;
};

TEST_F(SheetDialogTest, ThePickerListsEditSheetsFirstAndTheButtonShowsTheActiveSheet) {
  fake::engine().chartSheets = {2};
  openWindow();
  EXPECT_EQ((QStringList{"Edit sheets", "First", "Second", "Third"}), pickerEntries());
  EXPECT_EQ(QString("First"), window->sheetPicker()->valueText());
  window->sheetSelectedActionSlot("Second");
  EXPECT_EQ(1, fake::engine().activeSheet);
  EXPECT_EQ(QString("Second"), window->sheetPicker()->valueText());
  // The edit entry takes row 0, so a sheet's row is its index plus one: sheet 1 is at row 2.
  EXPECT_EQ(2, window->sheetPicker()->picker()->currentIndex());
}

// The picture an entry of the picker shows, as an image of the file's size.
QImage EntryPicture(QStandardItemModel* model, int row, const QSize& size) {
  // Both sides of a comparison are brought to the same pixel format, since images in different
  // formats do not compare as equal.
  return model->item(row)->icon().pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST_F(SheetDialogTest, ThePickerEntriesShowTheirPicturesFromTheIconFolder) {
  // Sheet 1 is the chart sheet, so its picture is expected at row 2, after the edit entry and the
  // first sheet.
  fake::engine().chartSheets = {1};
  openWindow();
  // The program's own pictures, drawn into the icon folder the tests point at.
  const char* const expected[] = {"SheetPickerEdit.png", "SheetPickerSheet.png", "SheetPickerChartSheet.png",
                                  "SheetPickerSheet.png"};
  QStandardItemModel* model = window->sheetPicker()->sheetModel();
  ASSERT_EQ(4, model->rowCount());
  for (int row = 0; row < 4; ++row) {
    QImage file(iconPath(expected[row]));
    ASSERT_FALSE(file.isNull()) << expected[row] << " is not in " << iconFolder().toStdString();
    EXPECT_EQ(file.convertToFormat(QImage::Format_ARGB32_Premultiplied), EntryPicture(model, row, file.size())) << row;
  }
  // The loop above would also pass if all the files held the same picture; these two checks show
  // that the kinds can be told apart.
  EXPECT_NE(EntryPicture(model, 1, QSize(48, 48)), EntryPicture(model, 2, QSize(48, 48)));
  EXPECT_NE(EntryPicture(model, 0, QSize(48, 48)), EntryPicture(model, 1, QSize(48, 48)));

  // Another folder named by the environment serves the pictures of the next filling.
  const QByteArray installed = qgetenv("OFFICINA_ICON_DIR");
  const QString folder = scratch + "/icons";
  QDir().mkpath(folder);
  const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
  const char* const names[] = {"SheetPickerEdit.png", "SheetPickerSheet.png", "SheetPickerChartSheet.png"};
  for (int k = 0; k < 3; ++k) {
    QImage plain(16, 16, QImage::Format_ARGB32);
    plain.fill(colours[k]);
    ASSERT_TRUE(plain.save(folder + "/" + names[k]));
  }
  qputenv("OFFICINA_ICON_DIR", QFile::encodeName(folder));
  // loadSheets takes the engine's handle, so the caller has to hold the lock around the call.
  cel_file* held = window->bridge()->lockEngine();
  const uint32_t loaded = window->sheetPicker()->loadSheets(held);
  window->bridge()->unlockEngine(&held);
  // Put back before the result is asserted, because a failing ASSERT leaves the test at once and
  // later tests would then look for their icons in the scratch folder.
  qputenv("OFFICINA_ICON_DIR", installed);
  ASSERT_EQ(0u, loaded);
  const QColor shown[] = {Qt::red, Qt::green, Qt::blue, Qt::green};
  for (int row = 0; row < 4; ++row) {
    // The model was fetched before the reload, so this also needs loadSheets to refill the same
    // model and not replace it.
    EXPECT_EQ(shown[row], QColor(EntryPicture(model, row, QSize(16, 16)).pixel(8, 8))) << row;
  }
  QDir(folder).removeRecursively();
}

TEST_F(SheetDialogTest, PickingTheEditEntryOpensTheEditorEvenBesideASheetOfThatName) {
  // One sheet bears the very text of the edit entry. The slot is given only that text, so the
  // picker's current row has to decide between the two.
  fake::engine().titles = {"First", "Edit sheets"};
  fake::engine().sheetCount = 2;
  openWindow();
  CELSheetListPickSelector* picker = window->sheetPicker()->picker();
  // A pick of the sheet so titled shows it.
  picker->setCurrentIndex(2);
  // No answer is queued for a modal dialog here, because this pick must switch to sheet 1 without
  // opening the editor.
  window->sheetSelectedActionSlot("Edit sheets");
  EXPECT_EQ(1, fake::engine().activeSheet);
  // A pick of the first entry opens the editor.
  picker->setCurrentIndex(0);
  bool opened = false;
  AnswerNextModal([&](QWidget* modal) {
    opened = qobject_cast<CELEditSheetsDialog*>(modal) != nullptr;
    static_cast<QDialog*>(modal)->reject();
  });
  window->sheetSelectedActionSlot("Edit sheets");
  EXPECT_TRUE(opened);
  // Opening the editor is not a switch of sheets, so the sheet picked before stays active.
  EXPECT_EQ(1, fake::engine().activeSheet);
}

TEST_F(SheetDialogTest, InsertingPutsTheNewSheetWhereChosenAndMakesItCurrent) {
  openWindow();
  struct Case {
    int row;
    const char* button;
    // With three sheets, "At the end" from row 1 gives index 3, where inserting after the current
    // sheet would give 2. The empty button text stands for closing the question without a choice.
    int inserted;  // listed index of the new sheet; -1 for none
  } cases[] = {{2, "After current sheet", 3}, {0, "Before current sheet", 0}, {1, "At the end", 3}, {1, "", -1}};
  for (const Case& c : cases) {
    // The window's renderer reads the engine meanwhile: its sheets are set back, not the engine.
    withEngineHeld([] {
      fake::engine().titles = {"First", "Second", "Third"};
      fake::engine().sheetCount = 3;
      fake::engine().activeSheet = 0;
    });
    // Built after the sheets are set back, so that its list starts with those three and not with
    // the last case's four.
    CELEditSheetsDialog editor(window.get());
    editor.sheetList()->setCurrentRow(c.row);
    if (c.button[0] != '\0') {
      ClickInNextDialog(c.button);
    } else {
      AnswerNextModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    }
    editor.insertSheet(false);
    if (c.inserted < 0) {
      EXPECT_EQ(3, fake::engine().sheetCount);
      // Closing the question inserts nothing and leaves the selection where it was.
      EXPECT_EQ(c.row, editor.sheetList()->currentRow());
      continue;
    }
    ASSERT_EQ(4, fake::engine().sheetCount) << c.button;
    EXPECT_EQ(c.inserted, editor.sheetList()->currentRow()) << c.button;
    // The list is compared with the engine's titles, which shows that it was reloaded after the
    // insert and did not merely move its selection.
    EXPECT_EQ(fake::engine().titles[c.inserted], editor.sheetList()->nameAt(c.inserted));
    EXPECT_EQ(c.inserted, fake::engine().activeSheet) << c.button;
  }
}

TEST_F(SheetDialogTest, AFailedInsertKeepsTheRowAndShowsTheMessage) {
  openWindow();
  // The failure is set under the lock, since the window's renderer may be reading the engine at
  // the same time.
  withEngineHeld([] { fake::engine().failures["cel_insert_sheet"] = 0x07371715; });
  CELEditSheetsDialog editor(window.get());
  editor.sheetList()->setCurrentRow(1);
  ClickInNextDialog("After current sheet");
  editor.insertSheet(false);
  // The position was chosen and only the engine refused, so the selection must not move to a sheet
  // that was never made.
  EXPECT_EQ(1, editor.sheetList()->currentRow());
  QStringList boxes = TakeInformationBoxes();
  ASSERT_EQ(1, boxes.size());
  EXPECT_TRUE(boxes[0].contains("unsupported functions"));
}

TEST_F(SheetDialogTest, ADuplicateNameKeepsTheRenameDialogOpenWithTheMessage) {
  openWindow();
  QEditSheetNameDialog rename(window.get(), 1, "Second");
  rename.show();
  // Differs from the existing "First" only in case, so the refusal shows that names are compared
  // without regard to case.
  rename.nameEdit()->setText("first");
  rename.done();
  EXPECT_TRUE(rename.isVisible());
  // Rejected is also the result of a QDialog that has not ended. Together with the visible check
  // it means that done() returned without accepting.
  EXPECT_EQ(QDialog::Rejected, rename.result());
  QStringList boxes = TakeInformationBoxes();
  ASSERT_EQ(1, boxes.size());
  EXPECT_TRUE(boxes[0].contains("A sheet with that name already exists")) << boxes[0].toStdString();
  EXPECT_EQ((QStringList{"First", "Second", "Third"}), titles());

  // The same dialog takes a second try, so a refusal must leave it ready for use.
  rename.nameEdit()->setText("Renamed");
  rename.done();
  EXPECT_EQ(QDialog::Accepted, rename.result());
  EXPECT_EQ((QStringList{"First", "Renamed", "Third"}), titles());
}

TEST_F(SheetDialogTest, ANameTakesThirtyOneCharactersAndNoMore) {
  openWindow();
  QEditSheetNameDialog rename(window.get(), 0, "");
  // Types 32 characters as key presses into an empty field, so that the field's own limit has to
  // drop the last one.
  QTest::keyClicks(rename.nameEdit(), QString(32, 'x'));
  EXPECT_EQ(31, rename.nameEdit()->text().size());
}

TEST_F(SheetDialogTest, RenamingThroughTheEditorReloadsTheList) {
  openWindow();
  CELEditSheetsDialog editor(window.get());
  editor.sheetList()->setCurrentRow(2);
  AnswerNextModal([](QWidget* modal) {
    auto* rename = qobject_cast<QEditSheetNameDialog*>(modal);
    ASSERT_NE(nullptr, rename);
    EXPECT_EQ(QString("Third"), rename->nameEdit()->text());
    rename->nameEdit()->setText("Last");
    // done() carries out the rename and closes the dialog, which lets renameSheet go on to reload
    // the list.
    rename->done();
  });
  editor.renameSheet(false);
  // The new name has to appear in the editor's list and the selection has to survive the reload.
  EXPECT_EQ(QString("Last"), editor.sheetList()->nameAt(2));
  EXPECT_EQ(2, editor.sheetList()->currentRow());
}

TEST_F(SheetDialogTest, DeletingAsksAndTheLastSheetIsRefusedWithoutAsking) {
  openWindow();
  CELEditSheetsDialog editor(window.get());
  editor.sheetList()->setCurrentRow(2);
  AnswerNextModal([](QWidget* modal) {
    auto* question = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(nullptr, question);
    EXPECT_EQ(QString("Deletion of worksheets cannot be undone.  Delete sheet?"), question->text());
    // Answering No has to leave all three sheets in place.
    question->button(QMessageBox::No)->click();
  });
  editor.deleteSheet(false);
  EXPECT_EQ(3, fake::engine().sheetCount);

  AnswerNextModal([](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click(); });
  editor.deleteSheet(false);
  EXPECT_EQ((QStringList{"First", "Second"}), titles());
  // The deleted sheet was the last in the list, so the selection falls back from row 2 to row 1,
  // the new last row.
  EXPECT_EQ(1, editor.sheetList()->currentRow());

  AnswerNextModal([](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click(); });
  editor.deleteSheet(false);
  ASSERT_EQ(1, editor.sheetList()->rowCount());
  // Clears the calls of the two deletions that did happen, so that the count below belongs to the
  // refused one alone.
  withEngineHeld([] { fake::engine().clearCalls(); });
  // No answer is queued: with one sheet left, deleteSheet has to refuse before it asks anything.
  editor.deleteSheet(false);
  // Starts at -1 so that a count that was never read cannot pass for the expected 0.
  int deletions = -1;
  withEngineHeld([&] { deletions = fake::engine().called("cel_delete_sheet"); });
  EXPECT_EQ(0, deletions);
  // The deletions before this showed no boxes of their own, so the refusal has to be the only one.
  QStringList boxes = TakeInformationBoxes();
  ASSERT_EQ(1, boxes.size());
  EXPECT_TRUE(boxes[0].contains("Cannot delete the last sheet."));
}

TEST_F(SheetDialogTest, SheetEditsAnnounceTheChangedDocumentAndTheShownSheet) {
  openWindow();
  // The spies are attached after the window is open, so signals sent during loading are not
  // counted.
  QSignalSpy state(window->bridge(), &DCELFile::fileChangedStateChangedSignal);
  QSignalSpy sheets(window->bridge(), &DCELFile::sheetChangedSignal);
  // Position 99 lies past the end, so the sheet is appended after the three others and gets index
  // 3, which the second argument of the sheet signal carries.
  ASSERT_EQ(0u, window->bridge()->insertSheet(99));
  ASSERT_EQ(1, state.count());
  EXPECT_EQ(1u, state.at(0).at(0).value<uint32_t>());
  ASSERT_EQ(1, sheets.count());
  EXPECT_EQ(3, sheets.at(0).at(1).value<int32_t>());
  EXPECT_EQ(3, fake::engine().activeSheet);
  // The insert went straight to the bridge with no dialog involved, so the picker's button has to
  // follow the change by itself.
  EXPECT_EQ(QString("Sheet1"), window->sheetPicker()->valueText());
}

}  // namespace
