// The word document window linked to the engine's library as the program is: it starts an engine
// instance in the user's private working folder, and a document the engine cannot open is told
// and leaves the window usable, with nothing left behind in the working folder.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "framework/tests/support/FrameworkTestSupport.h"
#include "framework/tests/support/ScriptedQuestions.h"
#include "lettrino/DLTNFile.h"
#include "lettrino/DLTNScrollViewPane.h"
#include "lettrino/LTNWindow.h"
#include "lettrino/tests/engine/EngineWindowSupport.h"

namespace {

using lettrino::engine_test::AntiwordText;
using lettrino::engine_test::CloseAndCheckNothingLeft;
using lettrino::engine_test::CopyInto;
using lettrino::engine_test::LinesA;
using lettrino::engine_test::PrepareScratch;
using lettrino::engine_test::ShownWindow;

TEST(EngineWindowTest, ADocumentTheEngineCannotOpenIsToldAndLeavesNothingBehind) {
  const QString scratch = PrepareScratch("EngineWindowTest");
  QFile broken(scratch + "/Broken.doc");
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  // A compound file's signature with nothing behind it (plain text would open, as a text document).
  broken.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\0'));
  broken.close();

  auto window = ShownWindow();
  ASSERT_NE(nullptr, window);
  EXPECT_TRUE(window->workingFolder().startsWith(scratch + "/working/"));
  EXPECT_NE(0, window->OpenFileSlot(broken.fileName()));
  EXPECT_EQ(1, officina::test::TakeInformationBoxes().size());
  EXPECT_EQ(0, window->documentFile()->paginationState());
  EXPECT_TRUE(window->documentFile()->fileName().isEmpty());
  CloseAndCheckNothingLeft(&window, scratch);
}

// A document laid out in the background by the engine, then at a second zoom level; closed, it
// leaves no working file.
TEST(EngineWindowTest, ADocumentIsLaidOutInTheBackgroundAtTwoZoomLevels) {
  const QString scratch = PrepareScratch("EngineWindowLayout");

  auto window = ShownWindow();
  ASSERT_NE(nullptr, window);
  ASSERT_EQ(0, window->OpenFileSlot(LinesA()));
  window->waitForPagination();
  EXPECT_EQ(2, window->documentFile()->paginationState());
  ZoomSlot normal = window->zoomSlot(0);
  EXPECT_TRUE(normal.laidOut);
  // Several pages: far more than the view shows.
  EXPECT_GT(normal.contentHeight, 3 * window->visibleHeight());
  window->zoomLevelChanged(200);
  window->waitForPagination();
  EXPECT_EQ(1, window->currentSlotIndex());
  // Laid out twice as wide at 198 dpi: the text is larger, the lines hold more of it.
  ZoomSlot large = window->zoomSlot(1);
  EXPECT_TRUE(large.laidOut);
  EXPECT_EQ(2 * normal.layoutWidth, large.views[0].width);
  EXPECT_GT(large.contentHeight, 3 * window->visibleHeight());
  EXPECT_TRUE(officina::test::TakeInformationBoxes().isEmpty());
  CloseAndCheckNothingLeft(&window, scratch);
}

// Saved under a new name and then in place, the document reads back as it was (antiword), and the
// window holds the new name.
TEST(EngineWindowTest, ADocumentSavedUnderANewNameReadsBackAsItWas) {
  if (QStandardPaths::findExecutable("antiword").isEmpty()) GTEST_SKIP() << "antiword is not installed";
  const QString scratch = PrepareScratch("EngineWindowSave");
  ASSERT_TRUE(QDir().mkpath(scratch + "/docs"));
  const QString original = LinesA();
  const QString letter = scratch + "/docs/Letter.doc";
  ASSERT_TRUE(QFile::copy(original, letter));
  QFile::setPermissions(letter, QFile::ReadOwner | QFile::WriteOwner);

  auto window = ShownWindow({scratch + "/docs/Copy"});
  ASSERT_NE(nullptr, window);
  ASSERT_EQ(0, window->OpenFileSlot(letter));
  window->waitForPagination();
  window->saveAsActionSlot();
  const QString copy = scratch + "/docs/Copy.doc";
  EXPECT_EQ(copy, window->documentFile()->fileName());
  const QString expected = AntiwordText(original);
  ASSERT_TRUE(expected.contains("Time in window which no his the")) << expected.toStdString();
  EXPECT_EQ(expected, AntiwordText(copy));
  window->saveActionSlot();
  EXPECT_EQ(expected, AntiwordText(copy));
  EXPECT_EQ(expected, AntiwordText(letter));
  for (const QString& box : officina::test::TakeInformationBoxes()) {
    EXPECT_TRUE(box.contains("Sav")) << box.toStdString();
  }
  CloseAndCheckNothingLeft(&window, scratch);
}

// The go-to dialog's places put the engine's caret on the first line, inside and on the last line
// of the main text by a tap.
TEST(EngineWindowTest, GoingToTheTopMiddleAndBottomPutsTheCaretThere) {
  const QString scratch = PrepareScratch("EngineWindowGoTo");

  auto window = ShownWindow();
  ASSERT_NE(nullptr, window);
  ASSERT_EQ(0, window->OpenFileSlot(LinesA()));
  window->waitForPagination();
  ASSERT_EQ(2, window->documentFile()->paginationState());
  const int height = window->zoomSlot(0).contentHeight;
  int tops[3] = {};
  const GoToDialog::GoToLocation places[3] = {GoToDialog::Top, GoToDialog::Middle, GoToDialog::Bottom};
  for (int i = 0; i < 3; ++i) {
    window->gotoLocationSlot(places[i]);
    ltn_view_mode view = LTN_VIEW_MODE_NONE;
    QRect caret;
    ASSERT_EQ(0u, window->documentFile()->cursorRect(&caret, &view)) << i;
    EXPECT_EQ(LTN_VIEW_MODE_MAIN, view);
    EXPECT_GT(caret.width(), 0) << "a caret, not a range";
    tops[i] = caret.top();
  }
  EXPECT_LT(tops[0], 40) << "on the first line";
  EXPECT_GT(tops[1], height / 4);
  EXPECT_LT(tops[1], tops[2]);
  EXPECT_GT(tops[2], height - 80) << "on the last line";
  EXPECT_TRUE(officina::test::TakeInformationBoxes().isEmpty());
  CloseAndCheckNothingLeft(&window, scratch);
}

// Copy puts the selected text on the system clipboard; text copied elsewhere is pasted at the
// caret as plain text.
TEST(EngineWindowTest, CopyAndPasteGoThroughTheSystemClipboard) {
  const QString scratch = PrepareScratch("EngineWindowClipboard");
  const QString letter = scratch + "/Letter.doc";
  ASSERT_TRUE(QFile::copy(LinesA(), letter));
  QFile::setPermissions(letter, QFile::ReadOwner | QFile::WriteOwner);

  auto window = ShownWindow();
  ASSERT_NE(nullptr, window);
  ASSERT_EQ(0, window->OpenFileSlot(letter));
  window->waitForPagination();
  DLTNFile* file = window->documentFile();
  ASSERT_EQ(0u, file->selectRange(0, 4));
  ASSERT_EQ(0u, window->copySelection());
  const QString start = QApplication::clipboard()->text();
  EXPECT_EQ(4, start.size()) << start.toStdString();

  QApplication::clipboard()->setText("Hello ");
  window->gotoLocationSlot(GoToDialog::Top);
  ASSERT_EQ(0u, window->pasteClipboard());
  ASSERT_EQ(0u, file->selectRange(0, 10));
  ASSERT_EQ(0u, window->copySelection());
  EXPECT_EQ("Hello " + start, QApplication::clipboard()->text());
  bool changed = false;
  EXPECT_EQ(0u, file->isFileChanged(&changed));
  EXPECT_TRUE(changed);
  EXPECT_TRUE(officina::test::TakeInformationBoxes().isEmpty());
  CloseAndCheckNothingLeft(&window, scratch);
}

// Keys typed into the view reach the document: saved under a new name, it reads with the typed
// letters (the backspaced one gone) and the return, before the original text.
TEST(EngineWindowTest, TypedKeysAreInTheSavedDocument) {
  if (QStandardPaths::findExecutable("antiword").isEmpty()) GTEST_SKIP() << "antiword is not installed";
  const QString scratch = PrepareScratch("EngineWindowTyping");
  ASSERT_TRUE(QDir().mkpath(scratch + "/docs"));
  const QString letter = CopyInto(LinesA(), scratch + "/docs/Letter.doc");

  auto window = ShownWindow({scratch + "/docs/Typed"});
  ASSERT_NE(nullptr, window);
  ASSERT_EQ(0, window->OpenFileSlot(letter));
  window->waitForPagination();
  QTest::keyClicks(window->viewPane(), "Quilx");
  QTest::keyClick(window->viewPane(), Qt::Key_Backspace);
  QTest::keyClick(window->viewPane(), Qt::Key_Return);
  EXPECT_TRUE(officina::test::TakeInformationBoxes().isEmpty());
  window->saveAsActionSlot();
  const QString typed = AntiwordText(scratch + "/docs/Typed.doc");
  EXPECT_TRUE(typed.contains("Quil\nTime in window which no his the")) << typed.toStdString();
  officina::test::TakeInformationBoxes();
  CloseAndCheckNothingLeft(&window, scratch);
}

}  // namespace
