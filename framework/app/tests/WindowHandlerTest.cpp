/*
 * Drives the window handler with a factory of fake windows, whose answers are set beforehand and
 * whose journal records creation, calls, closing and destruction in order. The tests open or
 * create documents through the handler, then compare the journal, the result and the recent list.
 * That list lives in the application settings, a single shared object, so it is cleared before a
 * test. The factory is declared ahead of its handler and so outlives it, which lets windows that
 * go down with the handler still write to the journal.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "framework/app/DApplicationSettings.h"
#include "framework/app/DHomeWindow.h"
#include "framework/app/DWindowHandler.h"
#include "framework/device/MaemoAttributes.h"
#include "framework/tests/support/FakeWindows.h"
#include "framework/tests/support/FrameworkTestSupport.h"

namespace {

using officina::test::FakeWindowFactory;

class WindowHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    officina::test::FrameworkApplication();
    officina::test::ClearFrameworkSettings();
  }
  // Reads the list in its stored order, in which the document opened last comes first.
  QStringList recent() const {
    QStringList entries;
    DApplicationSettings* settings = DApplicationSettings::instance();
    for (int n = 0; n < settings->recentDocsCount(); ++n) {
      entries.append(settings->recentDocument(n));
    }
    return entries;
  }
};

// One road each: what the fake windows saw, what the handler returned, what the recent list holds.
TEST_F(WindowHandlerTest, Roads) {
  // init, open and create are what the fake window answers at each step. The first failure ends
  // the road and becomes the result: with init at 0x07370011, OpenFileSlot is never reached, the
  // window is destroyed and nothing enters the recent list.
  struct Case {
    const char* what;
    bool failWindow;
    int32_t init, open, create;
    bool newDocument;
    int32_t result;
    QStringList events;
    QStringList recent;
  } cases[] = {
      {"open", false, 0, 0, 0, false, 0, {"create", "Init", "OpenFileSlot a.xls"}, {"/docs/a.xls"}},
      {"open, Init fails", false, 0x07370011, 0, 0, false, 0x07370011, {"create", "Init", "destroyed"}, {}},
      {"open, opening fails", false, 0, 0x07371732, 0, false, 0x07371732,
       {"create", "Init", "OpenFileSlot a.xls", "destroyed"}, {}},
      {"open, no window", true, 0, 0, 0, false, 0x07370001, {"create failed"}, {}},
      {"new", false, 0, 0, 0, true, 0, {"create", "Init", "NewFileSlot"}, {}},
      {"new, Init fails", false, 7, 0, 0, true, 7, {"create", "Init", "destroyed"}, {}},
      {"new, creating fails", false, 0, 0, 9, true, 9, {"create", "Init", "NewFileSlot", "destroyed"}, {}},
      {"new, no window", true, 0, 0, 0, true, 0x07370001, {"create failed"}, {}},
  };
  for (const Case& c : cases) {
    // The fixture clears the settings once for the whole test; without this a row would inherit
    // the recent entry of an earlier one.
    officina::test::ClearFrameworkSettings();
    FakeWindowFactory factory;
    factory.failDocumentWindow = c.failWindow;
    factory.answers.init = c.init;
    factory.answers.open = c.open;
    factory.answers.create = c.create;
    DWindowHandler handler(&factory);
    ASSERT_EQ(handler.ShowHomeWindow(), 0);
    DHomeWindow* home = handler.currentHomeWindow();
    int32_t result = 0;
    if (c.newDocument) {
      // The slot is called by name, and directly, since a queued call could not hand back a return
      // value.
      ASSERT_TRUE(QMetaObject::invokeMethod(&handler, "fileNewSlot", Qt::DirectConnection,
                                            Q_RETURN_ARG(int32_t, result)));
    } else {
      result = handler.ShowDocumentWindow("/docs/a.xls");
    }
    EXPECT_EQ(result, c.result) << c.what;
    // Compared while the handler still lives, so "destroyed" in a row means that the failed window
    // was gone by the time the call returned.
    EXPECT_EQ(factory.journal.events, c.events) << c.what;
    EXPECT_EQ(recent(), c.recent) << c.what;
    // Whatever the outcome, the user must be left with a home window that can be seen and used.
    EXPECT_TRUE(home->isVisible()) << c.what;
    EXPECT_TRUE(home->isEnabled()) << c.what;
  }
}

TEST_F(WindowHandlerTest, ADocumentWindowIsWiredAndMarked) {
  FakeWindowFactory factory;
  DWindowHandler handler(&factory);
  // An arbitrary pointer value, used here just for comparing what the window received with what
  // the handler was given.
  handler.setOssoContext(reinterpret_cast<osso_context_t*>(0x1234));
  handler.ShowHomeWindow();
  ASSERT_EQ(handler.ShowDocumentWindow("/docs/a.xls"), 0);
  // A QPointer turns null when its window is deleted, which the wait further down relies on.
  QPointer<officina::test::FakeDocumentWindow> window = factory.lastWindow;
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->parentWidget(), handler.currentHomeWindow());
  EXPECT_EQ(window->context(), reinterpret_cast<osso_context_t*>(0x1234));
  EXPECT_TRUE(testMaemoAttribute(window, MaemoAttribute::StackedWindow));
  EXPECT_TRUE(testMaemoAttribute(handler.currentHomeWindow(), MaemoAttribute::StackedWindow));
  // Makes closing the window also delete it; without it, replaced windows would pile up under the
  // home window.
  EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
  EXPECT_FALSE(window->testAttribute(Qt::WA_MacNoShadow));
  EXPECT_TRUE(window->isVisible());

  // Its requests reach the handler: a new document replaces it.
  emit window->newFileSignal();
  // Qt posts the deletion of a closed window instead of deleting it at once, so the test has to
  // wait for it. This is also why "destroyed" comes last in the journal, after the new window's
  // NewFileSlot.
  EXPECT_TRUE(officina::test::WaitUntil([&window] { return window.isNull(); }, 2000));
  EXPECT_EQ(factory.journal.events,
            (QStringList{"create", "Init", "OpenFileSlot a.xls", "close", "create", "Init", "NewFileSlot",
                         "destroyed"}));
}

TEST_F(WindowHandlerTest, TheOldWindowIsAskedToCloseBeforeTheNewOneIsMade) {
  FakeWindowFactory factory;
  DWindowHandler handler(&factory);
  handler.ShowHomeWindow();
  handler.ShowDocumentWindow("/docs/a.xls");
  // Leaves just the events of the second opening to be compared.
  factory.journal.events.clear();
  handler.ShowDocumentWindow("/docs/b.xls");
  // The desktop's road asks, and so does the open road; the old window closes before the new one is made.
  EXPECT_EQ(factory.journal.events.first(), "close");
  EXPECT_GT(factory.journal.events.indexOf("create"), factory.journal.events.lastIndexOf("close"));
}

TEST_F(WindowHandlerTest, AWindowThatRefusesToCloseStaysBesideTheNewOne) {
  FakeWindowFactory factory;
  // Set before the first window is made and taken back before the second. The first one still has
  // to refuse, so the test relies on a fake window keeping the answers it was made with.
  factory.answers.refuseClose = true;
  DWindowHandler handler(&factory);
  handler.ShowHomeWindow();
  handler.ShowDocumentWindow("/docs/a.xls");
  QPointer<QWidget> first = factory.lastWindow;
  factory.answers.refuseClose = false;
  EXPECT_EQ(handler.ShowDocumentWindow("/docs/b.xls"), 0);
  // Gives anything queued by the refused close its turn before the first window is looked for.
  QCoreApplication::processEvents();
  ASSERT_FALSE(first.isNull());
  EXPECT_TRUE(first->isVisible());
  EXPECT_TRUE(factory.lastWindow->isVisible());
  EXPECT_EQ(recent(), (QStringList{"/docs/b.xls", "/docs/a.xls"}));
}

TEST_F(WindowHandlerTest, TheSameFileTwiceIsListedOnce) {
  FakeWindowFactory factory;
  DWindowHandler handler(&factory);
  handler.ShowHomeWindow();
  handler.ShowDocumentWindow("/docs/a.xls");
  handler.ShowDocumentWindow("/docs/b.xls");
  handler.ShowDocumentWindow("/docs/a.xls");
  // Opening a.xls again moves it to the front; it does not add a second entry.
  EXPECT_EQ(recent(), (QStringList{"/docs/a.xls", "/docs/b.xls"}));
}

TEST_F(WindowHandlerTest, TheHomeWindowIsMadeOnceAndConnectedOnce) {
  FakeWindowFactory factory;
  DWindowHandler handler(&factory);
  EXPECT_EQ(handler.currentHomeWindow(), nullptr);
  handler.ShowHomeWindow();
  DHomeWindow* home = handler.currentHomeWindow();
  handler.ShowHomeWindow();
  EXPECT_EQ(handler.currentHomeWindow(), home);
  EXPECT_EQ(factory.homeWindowsMade, 1);
  // Showing the home window twice must not connect its signals twice, or this one request would
  // create two windows.
  emit home->openFileSignal("/docs/a.xls");
  EXPECT_EQ(factory.journal.events.count("create"), 1) << "one connection, one window";

  FakeWindowFactory failing;
  failing.failHomeWindow = true;
  DWindowHandler without(&failing);
  // A factory that yields no window is an error, while having no factory at all counts as success
  // and leaves no home window.
  EXPECT_EQ(without.ShowHomeWindow(), 0x07370001);
  DWindowHandler noFactory(nullptr);
  EXPECT_EQ(noFactory.ShowHomeWindow(), 0);
  EXPECT_EQ(noFactory.currentHomeWindow(), nullptr);
}

TEST_F(WindowHandlerTest, ClosingADocumentWindowRebuildsTheRecentList) {
  FakeWindowFactory factory;
  DWindowHandler handler(&factory);
  handler.ShowHomeWindow();
  handler.ShowDocumentWindow("/docs/a.xls");
  // The list changes behind the home window's back (another program run, say).
  QSignalSpy rebuilt(DApplicationSettings::instance(), &DApplicationSettings::recentDocumentsChangedSignal);
  // Written past the settings object, so that its change signal stays silent. The zero count at
  // the end shows that closing the window, not that signal, caused the rebuild.
  QSettings().setValue("RecentDocsCount", 0u);
  factory.lastWindow->close();
  // Twice: the window goes first, then the list's old widgets.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Deferred deletions are sent by hand because processEvents alone does not carry them out here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();  // a widget joins a shown layout through a queued show
  auto placeholders = handler.currentHomeWindow()->findChildren<QWidget*>("recentPlaceholder");
  // The search would also find a placeholder left over from an older list, so exactly one proves
  // that the old widgets are gone.
  ASSERT_EQ(placeholders.size(), 1);
  EXPECT_TRUE(placeholders[0]->isVisibleTo(handler.currentHomeWindow()));
  EXPECT_EQ(rebuilt.count(), 0);
}

// Taps that reach the home window while a document loads find it disabled, and are gone by the
// time it is enabled again.
TEST_F(WindowHandlerTest, TapsQueuedWhileLoadingAreDrainedBeforeTheHomeWindowIsEnabled) {
  FakeWindowFactory factory;
  DWindowHandler handler(&factory);
  handler.ShowHomeWindow();
  DHomeWindow* home = handler.currentHomeWindow();
  home->show();
  auto* newButton = home->findChild<QPushButton*>("newButton");
  ASSERT_NE(newButton, nullptr);
  // Starts as true so that the check below also fails if the hook never runs.
  bool enabledWhileOpening = true;
  factory.answers.whileOpening = [newButton, home, &enabledWhileOpening] {
    enabledWhileOpening = home->isEnabled();
    QPoint centre = newButton->rect().center();
    // Posted, not sent: the tap waits in the queue while the document loads, as a real one would.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QCoreApplication::postEvent(newButton, new QMouseEvent(type, centre, newButton->mapToGlobal(centre),
                                                            Qt::LeftButton, type == QEvent::MouseButtonPress
                                                                                ? Qt::LeftButton
                                                                                : Qt::NoButton,
                                                            Qt::NoModifier));
    }
  };
  QSignalSpy newRequests(home, &DHomeWindow::newFileSignal);
  ASSERT_EQ(handler.ShowDocumentWindow("/docs/a.xls"), 0);
  EXPECT_FALSE(enabledWhileOpening);
  EXPECT_TRUE(home->isEnabled());
  // Had the home window been enabled with the tap still queued, it would be delivered here and the
  // spy would count 1.
  QCoreApplication::processEvents();
  EXPECT_EQ(newRequests.count(), 0);
  EXPECT_EQ(factory.journal.events.count("NewFileSlot"), 0);

  // The same tap on the enabled window does ask for a new document.
  QTest::mouseClick(newButton, Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(newRequests.count(), 1);
}

TEST_F(WindowHandlerTest, DeletingTheHandlerTakesEveryWindowDown) {
  FakeWindowFactory factory;
  // Declared outside the block so that it can be looked at once the handler is gone.
  QPointer<DHomeWindow> home;
  {
    DWindowHandler handler(&factory);
    handler.ShowHomeWindow();
    handler.ShowDocumentWindow("/docs/a.xls");
    home = handler.currentHomeWindow();
  }
  // No event loop runs after the block, so the handler's destructor must delete the windows itself
  // and not merely post their deletion.
  EXPECT_TRUE(home.isNull());
  EXPECT_EQ(factory.journal.events.last(), "destroyed");
}

}  // namespace
