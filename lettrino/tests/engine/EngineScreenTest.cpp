// The word window on a real X server (the OnScreen cases, run under Xvfb by on-screen-cases-test.sh;
// offscreen they skip): what the user sees when the selection changes and when the caret moves out
// of the view.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "framework/dialogs/FullScreenBackButton.h"
#include "framework/tests/support/FrameworkTestSupport.h"
#include "lettrino/DLTNFile.h"
#include "lettrino/DLTNScrollViewPane.h"
#include "lettrino/LTNWindow.h"
#include "lettrino/tests/engine/EngineWindowSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using lettrino::engine_test::CloseAndCheckNothingLeft;
using lettrino::engine_test::CopyInto;
using lettrino::engine_test::PrepareScratch;
using lettrino::engine_test::ShownWindow;

// The X server's picture of a content rectangle of the view, as it shows now.
QImage screenOf(DLTNScrollViewPane* view, const QRect& content) {
  const QPoint scroll(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
  const QPoint at = view->viewport()->mapToGlobal(content.topLeft() - scroll);
  return QGuiApplication::primaryScreen()
      ->grabWindow(0, at.x(), at.y(), content.width(), content.height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// How many pixels of the two pictures differ.
int differingPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return a.width() * a.height();
  int count = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
  return count;
}

// Lets the view's renderer and the queued reports run for a while.
void settle(int milliseconds = 600) { QTest::qWait(milliseconds); }

bool onXServer() { return QGuiApplication::platformName() == "xcb"; }

// A document of the corpus copied into the scratch folder; empty when the corpus is absent.
QString corpusCopy(const QString& scratch, const std::string& relative) {
  const std::string path = officina::test::CorpusDir() + "/" + relative;
  if (!QFile::exists(QString::fromStdString(path))) return QString();
  const QString name = QString::fromStdString(relative).section('/', -1);
  return CopyInto(QString::fromStdString(path), scratch + "/" + name);
}

struct ScreenCase : ::testing::Test {
  void SetUp() override {
    officina::test::FrameworkApplication();
    if (!onXServer()) GTEST_SKIP() << "needs a real X server (on-screen-cases-test.sh)";
    scratch = PrepareScratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
    window = ShownWindow();
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    if (window != nullptr) CloseAndCheckNothingLeft(&window, scratch);
    officina::test::TakeInformationBoxes();
  }
  void open(const QString& path) {
    ASSERT_EQ(0, window->OpenFileSlot(path));
    window->waitForPagination();
    ASSERT_EQ(2, window->documentFile()->paginationState());
    settle();
  }
  // A plain-text document of 120 numbered paragraphs, opened.
  void openParagraphs() {
    const QString document = scratch + "/Paragraphs.txt";
    QFile text(document);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    for (int i = 1; i <= 120; ++i) text.write(QByteArray("Paragraph number ") + QByteArray::number(i) + "\n");
    text.close();
    ASSERT_NO_FATAL_FAILURE(open(document));
  }
  DLTNScrollViewPane* view() const { return window->viewPane(); }
  // The rectangles of a selected range; none for a caret.
  QList<QRect> selected() const {
    QList<QRect> rects;
    ltn_view_mode mode = LTN_VIEW_MODE_MAIN;
    uint32_t start = 0, end = 0;
    EXPECT_EQ(0u, window->documentFile()->getSelection(&mode, &start, &end, nullptr));
    if (start != end) EXPECT_EQ(0u, window->documentFile()->selectionRectangles(&rects));
    return rects;
  }
  // Whether the caret's rectangle lies inside the visible part of the view.
  bool caretShows() const {
    QRect caret;
    ltn_view_mode mode = LTN_VIEW_MODE_MAIN;
    if (window->documentFile()->cursorRect(&caret, &mode) != 0 || caret.width() < 0) return false;
    const QRect shown(view()->horizontalScrollBar()->value(), view()->verticalScrollBar()->value(),
                      view()->viewport()->width(), view()->viewport()->height());
    return shown.contains(QRect(caret.x(), caret.y(), std::max(caret.width(), 1), caret.height()));
  }

  QString scratch;
  std::unique_ptr<LTNWindow> window;
};

// A double-clicked word, Shift+arrows and a long press dragged over a word show their selection: the selected
// word's pixels change (the selection's colour) and are as before once the selection goes.
TEST_F(ScreenCase, OnScreenASelectionIsDrawnAndUndrawn) {
  const QString document = corpusCopy(scratch, "document/test2.doc");
  if (document.isEmpty()) GTEST_SKIP() << "the shared corpus is absent";
  ASSERT_NO_FATAL_FAILURE(open(document));
  // The first line's first word ("This").
  ASSERT_EQ(0u, window->documentFile()->selectRange(0, 4));
  settle();
  QList<QRect> word = selected();
  ASSERT_FALSE(word.isEmpty());
  const QRect area = word.first();
  const QPoint middle = area.center() - QPoint(view()->horizontalScrollBar()->value(),
                                               view()->verticalScrollBar()->value());
  // Taps and presses reach the window as the X server's do (the application sees the button held).
  QWindow* screen = window->windowHandle();
  const auto onScreen = [&](const QPoint& viewportPoint) { return view()->viewport()->mapTo(window.get(), viewportPoint); };
  const QPoint below = middle + QPoint(0, 3 * area.height());
  // A tap elsewhere leaves a caret and the word unselected.
  QTest::mouseClick(screen, Qt::LeftButton, Qt::NoModifier, onScreen(below));
  settle();
  ASSERT_TRUE(selected().isEmpty());
  const QImage plain = screenOf(view(), area);

  struct Gesture {
    const char* name;
    std::function<void()> select;
  };
  const Gesture gestures[] = {
      {"a double click", [&] { QTest::mouseDClick(screen, Qt::LeftButton, Qt::NoModifier, onScreen(middle)); }},
      {"Shift+Right from the word's start",
       [&] {
         QTest::mouseClick(screen, Qt::LeftButton, Qt::NoModifier, onScreen(QPoint(area.x() + 1, middle.y())));
         settle(400);
         for (int i = 0; i < 4; ++i) QTest::keyClick(view(), Qt::Key_Right, Qt::ShiftModifier);
       }},
      {"a long press dragged over the word",
       [&] {
         const QPoint start(area.x() - view()->horizontalScrollBar()->value() + 1, middle.y());
         const QPoint end(start.x() + area.width() - 2, middle.y());
         QTest::mousePress(screen, Qt::LeftButton, Qt::NoModifier, onScreen(start));
         QTest::qWait(500);
         QTest::mouseMove(screen, onScreen(end));
         QTest::qWait(200);
         QTest::mouseRelease(screen, Qt::LeftButton, Qt::NoModifier, onScreen(end));
       }},
  };
  for (const Gesture& gesture : gestures) {
    gesture.select();
    settle();
    ASSERT_FALSE(selected().isEmpty()) << gesture.name << ": nothing selected";
    // The view's renderer draws in the background: the screen is read until it shows the change.
    const int marked = area.width() * area.height() / 3;
    EXPECT_TRUE(officina::test::WaitUntil([&] { return differingPixels(plain, screenOf(view(), area)) > marked; },
                                          5000))
        << gesture.name << ": the selected word is drawn as before";
    // A tap below puts the caret there: the word is drawn unselected again.
    QTest::mouseClick(screen, Qt::LeftButton, Qt::NoModifier, onScreen(below));
    EXPECT_TRUE(officina::test::WaitUntil([&] { return differingPixels(plain, screenOf(view(), area)) == 0; }, 5000))
        << gesture.name << ": the selection stays drawn";
  }
}

// Down, pressed 30 times from the top of a document of 120 paragraphs, scrolls the view so that the
// caret stays on screen; text typed then appears where the user looks.
TEST_F(ScreenCase, OnScreenTheViewFollowsTheCaretDown) {
  ASSERT_NO_FATAL_FAILURE(openParagraphs());
  view()->setFocus();
  QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
  settle();
  ASSERT_TRUE(caretShows());
  for (int i = 0; i < 30; ++i) {
    QTest::keyClick(view(), Qt::Key_Down);
    settle(100);
    EXPECT_TRUE(caretShows()) << "after " << i + 1 << " presses of Down";
  }
  EXPECT_GT(view()->verticalScrollBar()->value(), 0);
  QRect caret;
  ASSERT_EQ(0u, window->documentFile()->cursorRect(&caret, nullptr));
  const QRect line(0, caret.y(), view()->viewport()->width(), caret.height());
  const QImage before = screenOf(view(), line);
  QTest::keyClicks(view(), "XYZ");
  settle();
  EXPECT_TRUE(officina::test::WaitUntil([&] { return differingPixels(before, screenOf(view(), line)) > 20; }, 5000))
      << "the typed text is not where the caret was";
  EXPECT_TRUE(caretShows());
}

// Find next scrolls to each match, far down the document.
TEST_F(ScreenCase, OnScreenFindNextScrollsToTheMatch) {
  ASSERT_NO_FATAL_FAILURE(openParagraphs());
  DLTNFile* file = window->documentFile();
  ASSERT_EQ(0u, file->setFindReplaceParameters("number 97", QString(), static_cast<ltn_find_replace_flags>(0)));
  ASSERT_EQ(0u, file->initializeFindReplace(static_cast<ltn_find_procedure_flags>(0), 0));
  ltn_find_status status = LTN_FIND_NOT_FOUND;
  ASSERT_EQ(0u, file->findNext(&status));
  ASSERT_EQ(LTN_FIND_FOUND, status);
  settle();
  const QList<QRect> match = selected();
  ASSERT_FALSE(match.isEmpty());
  const QRect shown(view()->horizontalScrollBar()->value(), view()->verticalScrollBar()->value(),
                    view()->viewport()->width(), view()->viewport()->height());
  EXPECT_TRUE(shown.intersects(match.first())) << "the match lies out of view";
  file->endFindReplace();
}

// Full screen on a corpus document: the back button shows and goes by its timers, and taps on the
// page meanwhile reach the view; nothing is used after it went (the test program runs with the
// address sanitizer).
TEST_F(ScreenCase, OnScreenTapsInFullScreen) {
  const QString document = corpusCopy(scratch, "document/PageSpecificHeadFoot.doc");
  if (document.isEmpty()) GTEST_SKIP() << "the shared corpus is absent";
  ASSERT_NO_FATAL_FAILURE(open(document));
  QWindow* screen = window->windowHandle();
  const QPoint page = view()->viewport()->mapTo(window.get(), view()->viewport()->rect().center());
  for (int round = 0; round < 3; ++round) {
    window->fullscreenActionSlot();
    ASSERT_TRUE(window->isFullScreen());
    QTest::qWait(5600);
    EXPECT_FALSE(window->fullScreenBackButton()->isVisible()) << "the back button stays";
    QTest::mouseClick(screen, Qt::LeftButton, Qt::NoModifier, page);
    settle(300);
    EXPECT_TRUE(window->fullScreenBackButton()->isVisible()) << "a tap does not bring the back button back";
    QTest::mouseClick(screen, Qt::LeftButton, Qt::NoModifier, page + QPoint(0, 40));
    settle(2300);
    QTest::mouseClick(screen, Qt::LeftButton, Qt::NoModifier, page);
    QTest::mouseClick(screen, Qt::LeftButton, Qt::NoModifier, page);
    settle(300);
    window->fullscreenActionSlot();
    settle(300);
    ASSERT_FALSE(window->isFullScreen());
  }
}

}  // namespace
