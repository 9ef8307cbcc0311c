// The document window over the real engine, offscreen, with HOME, settings, documents and working
// files inside the build tree: opening corpus workbooks and the failures a user meets, the tiles the
// engine draws, saving, save-as and new workbooks read back by python3-xlrd, a save that fills the
// disk, and closing without leftovers.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "cellarium/CELWindow.h"
#include "cellarium/DCELFile.h"
#include "cellarium/DCELScrollViewPane.h"
#include "cellarium/tests/engine/EngineWindowFixture.h"
#include "framework/device/QMaemo5InformationBox.h"
#include "framework/dialogs/PasswordDialog.h"
#include "framework/tests/support/FrameworkTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using cellarium::test::bytesOf;
using cellarium::test::AnswerNextModal;
using cellarium::test::boxTexts;
using cellarium::test::dropBoxes;
using cellarium::test::EngineWindowTest;
using cellarium::test::xlrdCells;

// Waits until the grid shows both white background and dark text, since the sheet is not
// necessarily drawn when OpenFileSlot returns.
TEST_F(EngineWindowTest, ACorpusWorkbookOpensAndItsSheetIsDrawn) {
  QString book = corpus("countifExamples.xls");
  if (book.isEmpty()) GTEST_SKIP() << "the corpus is absent";
  ASSERT_EQ(0, window->OpenFileSlot(book));
  EXPECT_EQ("countifExamples.xls", window->windowTitle());
  // The counts live outside the lambda so that they can be checked afterwards. The lambda runs
  // once for each grab and resets them, so they describe the latest image only.
  int white = 0, dark = 0;
  shownGrid([&](const QImage& shot) {
    white = dark = 0;
    // Every second pixel in both directions is looked at, a quarter of them all.
    for (int y = 0; y < shot.height(); y += 2) {
      for (int x = 0; x < shot.width(); x += 2) {
        QColor c = shot.pixelColor(x, y);
        if (c == Qt::white) ++white;
        if (c.red() < 100 && c.green() < 100 && c.blue() < 100) ++dark;
      }
    }
    // White has to exceed a sixteenth of all pixels, which is a quarter of those sampled: of
    // 320,000 pixels 80,000 are sampled and more than 20,000 must be white.
    return white > shot.width() * shot.height() / 16 && dark > 20;
  });
  // shownGrid returns its last image even when the wait runs out, so the conditions are checked
  // again here to make a timeout fail.
  EXPECT_GT(white, window->grid()->viewport()->width() * window->grid()->viewport()->height() / 16);
  EXPECT_GT(dark, 20) << "the sheet's text";
}

// Reads the rows of the properties page, the next modal, as "title=value" into rows and closes it.
void readPropertyRows(QStringList* rows) {
  // The lambda runs after this function has returned and writes through the pointer, so the
  // caller's list has to live until the page has closed.
  AnswerNextModal([rows](QWidget* modal) {
    auto* grid = modal->findChild<QGridLayout*>();
    // Without a grid layout no rows are read, but the page is still closed below, and the caller's
    // checks on the rows then fail.
    for (int row = 0; grid != nullptr && row < grid->rowCount(); ++row) {
      auto* title = qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget());
      auto* value = qobject_cast<QLabel*>(grid->itemAtPosition(row, 1)->widget());
      *rows << title->text() + "=" + value->text();
    }
    qobject_cast<QDialog*>(modal)->done(1);
  });
}

// The menu's Properties page shows what python3-olefile reads of the summary stream.
TEST_F(EngineWindowTest, PropertiesShowTheDocumentsAuthorCommentsAndType) {
  QString book = corpus("SampleSS.xls");
  if (book.isEmpty()) GTEST_SKIP() << "the corpus is absent";
  if (!officina::test::PythonHasModules({"olefile"})) GTEST_SKIP() << "python3-olefile is absent";
  std::string oracle;
  // Prints the author on the first line and the comments on the second, both decoded from cp1252.
  ASSERT_EQ(0, officina::test::RunPython("-c",
                                         {"import olefile,sys\n"
                                          "m=olefile.OleFileIO(sys.argv[1]).get_metadata()\n"
                                          "print(m.author.decode('cp1252'));print(m.comments.decode('cp1252'))\n",
                                          book.toStdString()},
                                         &oracle));
  // The newline that ends the output adds an empty last entry, so at least two entries are asked
  // for, not exactly two.
  const QStringList expected = QString::fromStdString(oracle).split('\n');
  ASSERT_GE(expected.size(), 2);
  ASSERT_EQ(0, window->OpenFileSlot(book));
  QStringList rows;
  readPropertyRows(&rows);
  // The action is picked by its place in the menu, the second one, so reordering the menu affects
  // this line. The reader is set up first because the page is modal.
  window->menuBar()->actions().at(1)->trigger();
  EXPECT_TRUE(rows.contains("Name=SampleSS.xls")) << rows.join('|').toStdString();
  EXPECT_TRUE(rows.contains("Author=" + expected[0])) << rows.join('|').toStdString();
  EXPECT_TRUE(rows.contains("Comments=" + expected[1])) << rows.join('|').toStdString();
  EXPECT_TRUE(rows.contains("Type=MS Excel 97-2004, X, XP Document")) << rows.join('|').toStdString();
}

// A package whose dates carry fractions of a second still shows its author, and no dates it
// cannot read.
TEST_F(EngineWindowTest, PropertiesShowTheAuthorBesideRefusedDates) {
  std::string folder = officina::test::CorpusDir();
  if (folder.empty()) GTEST_SKIP() << "the corpus is absent";
  QString book = scratch + "/docs/51444.xlsx";
  // Copied by hand because corpus() looks only in the spreadsheet folder, and this workbook lies
  // in openxml4j.
  ASSERT_TRUE(QFile::copy(QString::fromStdString(folder) + "/openxml4j/51444.xlsx", book));
  ASSERT_EQ(0, window->OpenFileSlot(book));
  QStringList rows;
  readPropertyRows(&rows);
  window->filePropertiesActionSlot();
  EXPECT_TRUE(rows.contains("Author=Milan Chudik")) << rows.join('|').toStdString();
  // contains() compares whole rows, so this matches only when the value after the equals sign is
  // empty.
  EXPECT_TRUE(rows.contains("Date Created=")) << rows.join('|').toStdString();
  EXPECT_TRUE(rows.contains("Type=MS Excel 2007-2008 Document")) << rows.join('|').toStdString();
}

TEST_F(EngineWindowTest, ARedFillIsShownRed) {
  // The fixture is opened from its copy in the scratch documents folder.
  ASSERT_EQ(0, window->OpenFileSlot(fixture("red.xls")));
  // Inside B2, well within the filled A1:F12 at any zoom: red, not blue (byte order) nor dark or
  // transparent (alpha and premultiplication).
  // Both places are awaited: under load the far tiles are drawn well after the first.
  QImage shot = shownGrid([](const QImage& grid) {
    // The second place, 20 pixels in from the bottom right corner, lies outside the fill and has
    // to be white, so a grid that is red all over does not pass.
    return grid.pixelColor(40, 30) == QColor(255, 0, 0) &&
           grid.pixelColor(grid.width() - 20, grid.height() - 20) == QColor(255, 255, 255);
  });
  // Checked again because shownGrid hands back its last image after a timeout without failing the
  // test.
  EXPECT_EQ(QColor(255, 0, 0), shot.pixelColor(40, 30));
  EXPECT_EQ(QColor(255, 255, 255), shot.pixelColor(shot.width() - 20, shot.height() - 20));
}

TEST_F(EngineWindowTest, AProtectedWorkbookOpensWithItsPassword) {
  QString book = corpus("password.xls");
  if (book.isEmpty()) GTEST_SKIP() << "the corpus is absent";
  QStringList afterWrong;
  bool emptied = false, kept = false;
  // One handler makes both attempts, since a wrong password leaves the same dialog open. What it
  // sees after the first attempt is stored and checked once OpenFileSlot has returned.
  cellarium::test::AnswerNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<PasswordDialog*>(modal);
    ASSERT_NE(nullptr, dialog);
    auto* field = dialog->findChild<QLineEdit*>("passwordEdit");
    field->setText("wrong");
    dialog->doneSlot();
    // Read before the second attempt, so the texts belong to the wrong password alone.
    afterWrong = boxTexts();
    emptied = field->text().isEmpty();
    kept = dialog->isVisible();
    field->setText("password");
    dialog->doneSlot();
  });
  ASSERT_EQ(0, window->OpenFileSlot(book));
  EXPECT_EQ(QStringList{"<font color=\"black\">The password entered is invalid. Please make sure you are entering "
                        "it correctly.</font>"},
            afterWrong);
  EXPECT_TRUE(emptied);
  EXPECT_TRUE(kept);
  EXPECT_EQ("password.xls", window->windowTitle());
  // The workbook is closed so that the second opening has to ask for the password again.
  window->CloseFileSlot();

  // The notice about the wrong password would otherwise still be counted in the check that
  // cancelling shows none.
  dropBoxes();
  cellarium::test::AnswerNextModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
  EXPECT_EQ(0x0737000A, window->OpenFileSlot(book));
  EXPECT_TRUE(boxTexts().isEmpty()) << "cancelling ends silently";
}

TEST_F(EngineWindowTest, OpeningFailuresTellTheUserWhy) {
  QString random = scratch + "/docs/random.xls";
  QFile noise(random);
  ASSERT_TRUE(noise.open(QIODevice::WriteOnly));
  // A fixed formula gives the same noise on each run: the bytes start 13, 151 and stay between 0
  // and 250.
  for (int i = 0; i < 4096; ++i) noise.putChar(static_cast<char>((i * 7919 + 13) % 251));
  noise.close();
  QString truncated;
  QString whole = corpus("countifExamples.xls");
  // Without the corpus the truncated path stays empty, and the loop below passes over that case.
  if (!whole.isEmpty()) {
    truncated = scratch + "/docs/truncated.xls";
    // The file is closed when it goes out of scope at the end of this block, so its 5000 bytes are
    // written before the window opens it.
    QFile out(truncated);
    out.open(QIODevice::WriteOnly);
    out.write(bytesOf(whole).left(5000));
  }
  // Lists the messages accepted for each path; the truncated workbook may be reported as either
  // invalid or corrupt, depending on where reading stops.
  struct Case {
    QString path;
    QStringList messages;
  } cases[] = {
      {scratch + "/docs/missing.xls", {"Unknown error"}},
      {random, {"This file cannot be opened because it is not a valid MS Excel 97-2008 file."}},
      {truncated,
       {"This file cannot be opened because it is not a valid MS Excel 97-2008 file.",
        "This file cannot be opened because it appears to be corrupt."}},
  };
  for (const Case& c : cases) {
    if (c.path.isEmpty()) continue;
    // The boxes of the previous case are removed first, because exactly one is expected for each.
    dropBoxes();
    EXPECT_NE(0, window->OpenFileSlot(c.path)) << c.path.toStdString();
    QStringList shown = boxTexts();
    ASSERT_EQ(1, shown.size()) << c.path.toStdString();
    bool known = false;
    // The box wraps its message in a font tag, so the tag is added to each accepted text before
    // comparing.
    for (const QString& m : c.messages) known |= shown[0] == "<font color=\"black\">" + m + "</font>";
    EXPECT_TRUE(known) << shown[0].toStdString();
  }
}

TEST_F(EngineWindowTest, AnEditIsSavedAndSavedAsAndReadBackByXlrd) {
  QString book = corpus("countifExamples.xls");
  if (book.isEmpty()) GTEST_SKIP() << "the corpus is absent";
  QString original = xlrdCells(book);
  ASSERT_FALSE(original.isEmpty());
  ASSERT_EQ(0, window->OpenFileSlot(book));
  // H60 lies below and right of everything the workbook holds.
  cel_cell_reference cell{7, 59};
  ASSERT_EQ(0u, window->bridge()->selectArea(&cell, &cell, false));
  ASSERT_EQ(0u, window->bridge()->setCellContents("Edited", nullptr));
  QString edited = original + "59 7 'Edited'\n";
  window->saveActionSlot();
  EXPECT_EQ(edited, xlrdCells(book));

  // H60 is still selected, so this replaces "Edited" in the same cell.
  ASSERT_EQ(0u, window->bridge()->setCellContents("Again", nullptr));
  QString copy = scratch + "/docs/Copy.xls";
  // The name is given without an extension; the title and the file checked below both end in .xls.
  questions->fileNames = {scratch + "/docs/Copy"};
  ASSERT_EQ(0u, window->saveAsActionSlot());
  EXPECT_EQ("Copy.xls", window->windowTitle());
  EXPECT_EQ(original + "59 7 'Again'\n", xlrdCells(copy));
  EXPECT_EQ(edited, xlrdCells(book)) << "the earlier file stays as it was";
  // Starts as true so that a call that leaves it alone fails the check.
  bool changed = true;
  window->bridge()->isFileChanged(&changed);
  EXPECT_FALSE(changed);
}

TEST_F(EngineWindowTest, ANewWorkbookIsSavedAsBookOne) {
  ASSERT_EQ(0, window->NewFileSlot());
  EXPECT_EQ("Book1.xls", window->windowTitle());
  // fileNames holds the scripted answer to the save question, while proposals records what the
  // window suggested, here Book1.xls in the documents folder.
  questions->fileNames = {scratch + "/docs/Book1.xls"};
  QMessageBox::ButtonRole role = QMessageBox::InvalidRole;
  ASSERT_EQ(0u, window->doSave(&role));
  EXPECT_EQ(QMessageBox::AcceptRole, role);
  EXPECT_EQ(QStringList{scratch + "/docs/Book1.xls"}, questions->proposals);
  std::string out;
  EXPECT_EQ(0, officina::test::RunPython("-c",
                                         {"import sys,xlrd\nprint(xlrd.open_workbook(sys.argv[1]).nsheets)",
                                          (scratch + "/docs/Book1.xls").toStdString()},
                                         &out))
      << out;
}

TEST_F(EngineWindowTest, ASaveThatFillsTheDiskLeavesTheDocumentAndTheWindow) {
  QString book = corpus("countifExamples.xls");
  if (book.isEmpty()) GTEST_SKIP() << "the corpus is absent";
  // The bytes are kept so that the file can be compared exactly after the failed save and again
  // after closing.
  QByteArray before = bytesOf(book);
  ASSERT_EQ(0, window->OpenFileSlot(book));
  cel_cell_reference cell{7, 59};
  ASSERT_EQ(0u, window->bridge()->selectArea(&cell, &cell, false));
  ASSERT_EQ(0u, window->bridge()->setCellContents("Kept", nullptr));
  QMessageBox::ButtonRole role = QMessageBox::InvalidRole;
  uint32_t result = 0;
  // The limit is a quarter of the workbook's size, so the write breaks off partway: a file of
  // 40,000 bytes gets a limit of 10,000.
  officina::test::UnderFileSizeLimit(before.size() / 4, [&] { result = window->doSave(&role); });
  EXPECT_NE(0u, result);
  // The role keeps its starting value when the save fails; a successful save sets AcceptRole.
  EXPECT_EQ(QMessageBox::InvalidRole, role);
  EXPECT_EQ(before, bytesOf(book));
  // Hidden files are listed too, so a partly written file left beside the document would show up.
  EXPECT_EQ(QStringList{"countifExamples.xls"}, QDir(scratch + "/docs").entryList(QDir::Files | QDir::Hidden));
  EXPECT_TRUE(window->isVisible());
  // Starts as false, the opposite of the value expected, so the call has to set it.
  bool changed = false;
  window->bridge()->isFileChanged(&changed);
  EXPECT_TRUE(changed) << "the edit is still there";
  // The user drops it: the window closes and leaves the document as it was.
  questions->unsavedAnswers = {QMessageBox::Discard};
  // Closing only hides the window here; the fixture still owns it, and TearDown can ask it for its
  // working folder.
  EXPECT_TRUE(window->close());
  EXPECT_EQ(before, bytesOf(book));
}

}  // namespace

// Stands outside the unnamed namespace, but the using declarations in there still apply, as its
// names are visible in the rest of the file.
TEST_F(EngineWindowTest, ASecondWorkbookOpensInTheWindowAfterTheFirstCloses) {
  QString first = corpus("countifExamples.xls");
  QString second = corpus("SampleSS.xls");
  // Checking one path is enough to detect a missing corpus, since corpus() then returns an empty
  // name for both.
  if (first.isEmpty()) GTEST_SKIP() << "the corpus is absent";
  ASSERT_EQ(0, window->OpenFileSlot(first));
  QApplication::processEvents();
  window->CloseFileSlot();
  ASSERT_EQ(0, window->OpenFileSlot(second));
  EXPECT_EQ("SampleSS.xls", window->windowTitle());
  int dark = 0;
  // Dark pixels alone are awaited, again on every second pixel each way; the count is reset for
  // each grab and checked after the wait, because a timeout does not fail by itself.
  shownGrid([&dark](const QImage& shot) {
    dark = 0;
    for (int y = 0; y < shot.height(); y += 2) {
      for (int x = 0; x < shot.width(); x += 2) {
        const QColor c = shot.pixelColor(x, y);
        if (c.red() < 100 && c.green() < 100 && c.blue() < 100) ++dark;
      }
    }
    return dark > 20;
  });
  EXPECT_GT(dark, 20) << "the second workbook's text";
}
