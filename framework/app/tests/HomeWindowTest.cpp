/*
 * Drives the home window as a user would and watches its column of widgets, its menu and the
 * signals it sends. The fixture builds a window over an empty recent list and ties it to the
 * settings' change signal, so that an add or a clear in the settings rebuilds the column. The file
 * dialog blocks its caller, so a helper set up beforehand answers it from inside the dialog's own
 * event loop. The folder the dialog starts in is read from and written to the settings.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "framework/app/DApplicationSettings.h"
#include "framework/app/DHomeWindow.h"
#include "framework/app/DRecentDocumentButton.h"
#include "framework/tests/support/FakeWindows.h"
#include "framework/tests/support/FrameworkTestSupport.h"

namespace {

class HomeWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    officina::test::FrameworkApplication();
    officina::test::ClearFrameworkSettings();
    home.reset(factory.createHomeWindow());
    connect();
    // A fatal failure in SetUp keeps the test body from running, so no test works on a half-built
    // window.
    ASSERT_EQ(home->buildHomeScreen(), 0);
  }
  // The window is the receiver, so Qt drops the connection when the window is destroyed and later
  // changes to the settings do not reach it.
  void connect() {
    QObject::connect(DApplicationSettings::instance(), &DApplicationSettings::recentDocumentsChangedSignal,
                     home.get(), &DHomeWindow::updateRecentDocuments);
  }

  // The texts of the column, top to bottom ("[Open]", "[New]", "----" and labels' texts).
  QStringList column() {
    // Widgets given up with deleteLater() exist until their deferred deletion is delivered.
    // Delivering it here keeps replaced buttons out of the column and out of later findChildren()
    // calls.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList items;
    QWidget* content = home->findChild<QPushButton*>("openButton")->parentWidget();
    auto* column = qobject_cast<QVBoxLayout*>(content->layout());
    for (int i = 0; column != nullptr && i < column->count(); ++i) {
      QWidget* widget = column->itemAt(i)->widget();
      // Stretches, spacers and nested layouts are layout items without a widget.
      if (widget == nullptr) {
        continue;
      }
      if (auto* recent = qobject_cast<DRecentDocumentButton*>(widget)) {
        items.append("recent");
      } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        items.append(label->text());
      } else if (auto* frame = qobject_cast<QFrame*>(widget); frame && frame->frameShape() == QFrame::HLine) {
        items.append("----");
      } else {
        // Whatever is neither a recent button, a label nor a horizontal line is named by its
        // object name, which does not change with the language.
        items.append("[" + widget->objectName() + "]");
      }
    }
    return items;
  }

  // Declared before the window it creates, so it is destroyed after that window.
  officina::test::FakeWindowFactory factory;
  std::unique_ptr<DHomeWindow> home;
};

TEST_F(HomeWindowTest, TheColumnFollowsTheRecentList) {
  EXPECT_EQ(home->windowTitle(), "Framework test");
  EXPECT_EQ(column(), (QStringList{"[openButton]", "[newButton]", "----", "Recent", "No recent documents"}));
  auto* placeholder = home->findChild<QLabel*>("recentPlaceholder");
  ASSERT_NE(placeholder, nullptr);
  EXPECT_TRUE(placeholder->font().italic());

  DApplicationSettings::instance()->addRecentDocument("/docs/a.xls");
  EXPECT_EQ(column(), (QStringList{"[openButton]", "[newButton]", "----", "Recent", "recent"}));
  DApplicationSettings::instance()->addRecentDocument("/docs/b.xls");
  QList<DRecentDocumentButton*> buttons = home->findChildren<DRecentDocumentButton*>();
  EXPECT_EQ(column(), (QStringList{"[openButton]", "[newButton]", "----", "Recent", "recent", "recent"}));

  QSignalSpy opens(home.get(), &DHomeWindow::openFileSignal);
  // The buttons come in the order they were added to their parent, so the order of the signals
  // shows the order of the entries. The column() call above has already cleared away the button
  // from the earlier list.
  for (DRecentDocumentButton* button : home->findChildren<DRecentDocumentButton*>()) {
    button->click();
  }
  ASSERT_EQ(opens.count(), 2);
  QStringList asked{opens.at(0).at(0).toString(), opens.at(1).at(0).toString()};
  EXPECT_EQ(asked, (QStringList{"/docs/b.xls", "/docs/a.xls"})) << "newest first";

  QAction* clear = home->menuBar()->actions().value(0);
  ASSERT_NE(clear, nullptr);
  EXPECT_EQ(clear->text(), "Clear recent files");
  clear->trigger();
  EXPECT_EQ(column(), (QStringList{"[openButton]", "[newButton]", "----", "Recent", "No recent documents"}));
  QStringList menu;
  for (QAction* action : home->menuBar()->actions()) {
    menu.append(action->text());
  }
  EXPECT_EQ(menu, (QStringList{"Clear recent files", "Settings", "About"}));
}

TEST_F(HomeWindowTest, TheButtonsAskAfterTheTapReturns) {
  QSignalSpy news(home.get(), &DHomeWindow::newFileSignal);
  home->findChild<QPushButton*>("newButton")->click();
  // The click has returned but the request is still waiting in the event queue; processEvents()
  // below delivers it.
  EXPECT_EQ(news.count(), 0) << "queued: the button repaints first";
  QCoreApplication::processEvents();
  EXPECT_EQ(news.count(), 1);
}

// Answers the open dialog from a timer: reads what it lists, then accepts a name or cancels.
struct DialogDriver {
  // Names are added in the order of the view, which is why the test sorts them before comparing.
  QStringList listed;
  QString directory;
  // Call this before the dialog is opened. The timer cannot fire until an event loop runs, and the
  // next one is the dialog's own, which is how the answer reaches a call that blocks. The timer
  // keeps a pointer to this object, so the object must live until the dialog has closed.
  void answer(const QString& choose) {
    QTimer::singleShot(0, [this, choose] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) {
        // When no file dialog is the active modal widget, the first one among the top-level
        // widgets is taken.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
          dialog = dialog != nullptr ? dialog : qobject_cast<QFileDialog*>(widget);
        }
      }
      if (dialog == nullptr) {
        ADD_FAILURE() << "no open dialog";
        return;
      }
      directory = dialog->directory().absolutePath();
      auto* view = dialog->findChild<QAbstractItemView*>("listView");
      // The dialog's file model fills in its rows after the dialog opens, so reading at once could
      // find none. In a folder with nothing to show the wait runs to its limit and the list stays
      // empty.
      officina::test::WaitUntil(
          [&] { return view != nullptr && view->model() != nullptr && view->model()->rowCount(view->rootIndex()) > 0; },
          3000);
      if (view != nullptr && view->model() != nullptr) {
        QAbstractItemModel* shown = view->model();
        // The model covers the file system as a tree, so rows are counted and read below the
        // view's root, the folder on show.
        for (int row = 0; row < shown->rowCount(view->rootIndex()); ++row) {
          listed.append(shown->index(row, 0, view->rootIndex()).data().toString());
        }
      }
      if (choose.isEmpty()) {
        dialog->reject();
        return;
      }
      // The field is found by the object name it has in Qt's own dialog; a native dialog would
      // have no such child.
      dialog->findChild<QLineEdit*>("fileNameEdit")->setText(choose);
      // accept() is protected in QFileDialog, so it is called by name through the meta-object.
      QMetaObject::invokeMethod(dialog, "accept");
    });
  }
};

TEST_F(HomeWindowTest, TheOpenDialogOffersSpreadsheetsInAnyLetterCaseAndRemembersTheFolder) {
  QString folder = officina::test::FrameworkScratchDir() + "/offered";
  QDir().mkpath(folder);
  // Suffixes in mixed case show that the filter ignores case; "c.txt" is the one that must not be
  // offered.
  for (const char* name : {"a.XLS", "b.Xlsx", "c.txt", "d.xlsm"}) {
    QFile file(folder + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  DApplicationSettings::instance()->setCurrentDirectory(folder);
  QSignalSpy opens(home.get(), &DHomeWindow::openFileSignal);

  DialogDriver cancelled;
  cancelled.answer(QString());
  home->openFileActionSlot();
  EXPECT_EQ(cancelled.directory, folder);
  cancelled.listed.sort();
  EXPECT_EQ(cancelled.listed, (QStringList{"a.XLS", "b.Xlsx", "d.xlsm"}));
  EXPECT_EQ(opens.count(), 0);
  EXPECT_EQ(DApplicationSettings::instance()->currentDirectory(), folder);

  // A file chosen in another folder makes that folder the next start, whether it opens or not.
  DApplicationSettings::instance()->setCurrentDirectory(officina::test::FrameworkScratchDir());
  DialogDriver chosen;
  // The name is absolute and lies outside the starting folder, so the remembered folder can only
  // have come from the choice.
  chosen.answer(folder + "/b.Xlsx");
  home->openFileActionSlot();
  ASSERT_EQ(opens.count(), 1);
  EXPECT_EQ(opens.at(0).at(0).toString(), folder + "/b.Xlsx");
  EXPECT_EQ(DApplicationSettings::instance()->currentDirectory(), folder);
}

TEST_F(HomeWindowTest, CancellingLeavesTheRememberedFolderAlone) {
  // A folder that does not exist: the dialog cannot show it, yet a cancel must not replace it with
  // whatever the dialog showed instead.
  DApplicationSettings::instance()->setCurrentDirectory("/nowhere/at/all");
  DialogDriver cancelled;
  cancelled.answer(QString());
  home->openFileActionSlot();
  EXPECT_EQ(DApplicationSettings::instance()->currentDirectory(), "/nowhere/at/all");
}

}  // namespace
