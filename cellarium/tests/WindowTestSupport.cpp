/*
 * Prepares the surroundings of one window test and answers the popups that would otherwise block
 * it. The running test's name picks a scratch folder, which PrepareWindowTest empties and lays out
 * before MakeDocument and OpenWindowOn can put a document there and open it. ChooseInNextMenu and
 * AnswerNextModal have to be called before the popup opens, because their timers tick inside the
 * popup's own event loop.
 */
#include "cellarium/tests/WindowTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "cellarium/CELWindow.h"
#include "cellarium/DCELFile.h"
#include "framework/app/DApplicationSettings.h"
#include "framework/tests/support/FrameworkTestSupport.h"

namespace cellarium::test {

// Call it from a running test, SetUp included: current_test_info() is null elsewhere.
QString PrepareWindowTest() {
  officina::test::FrameworkApplication();
  DApplicationSettings::setApplicationNames("CellariumTest");
  officina::test::ClearFrameworkSettings();
  DCELFile::registerMetaTypes();
  QString scratch = officina::test::FrameworkScratchDir() + "/" +
                    QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
  QDir(scratch).removeRecursively();
  for (const char* folder : {"docs", "working", "overlays"}) {
    QDir().mkpath(scratch + "/" + folder);
  }
  QFile::setPermissions(scratch + "/working", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  for (const char* name : {"en_US", "en_GB", "de_DE", "fi_FI"}) {
    QFile overlay(scratch + "/overlays/cel_" + name + ".xml");
    // Opening for writing is enough to create the empty file; the destructor closes it.
    overlay.open(QIODevice::WriteOnly);
  }
  // The final 1 overwrites the value that an earlier test in the same process left.
  setenv("OFFICINA_WORK_DIR", QFile::encodeName(scratch + "/working").constData(), 1);
  setenv("OFFICINA_OVERLAY_DIR", QFile::encodeName(scratch + "/overlays").constData(), 1);
  setenv("OFFICINA_DOCUMENTS_DIR", QFile::encodeName(scratch + "/docs").constData(), 1);
  return scratch;
}

QString MakeDocument(const QString& name) {
  QString path = officina::test::FrameworkScratchDir() + "/" +
                 QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "/docs/" +
                 name;
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write("workbook bytes");
  return path;
}

std::unique_ptr<CELWindow> OpenWindowOn(const QString& name) {
  auto window = std::make_unique<CELWindow>(nullptr);
  if (window->Init() != 0) {
    return nullptr;
  }
  window->resize(800, 480);
  window->show();
  if (window->OpenFileSlot(MakeDocument(name)) != 0) {
    return nullptr;
  }
  QApplication::processEvents();
  return window;
}

void ChooseInNextMenu(const QString& text) {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [timer, text] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) {
      return;
    }
    // Stopped before any key is sent, so that no later tick acts on another menu.
    timer->stop();
    timer->deleteLater();
    for (QAction* action : menu->actions()) {
      if (!text.isEmpty() && action->text() == text) {
        menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
        return;
      }
    }
    QTest::keyClick(menu, Qt::Key_Escape);
  });
  timer->start(10);
}

void AnswerNextModal(const std::function<void(QWidget*)>& act, int timeoutMs) {
  auto* timer = new QTimer(qApp);
  // Milliseconds waited, 20 per tick: with a timeout of 5000, tick 250 ends the wait even without
  // a modal widget.
  auto waited = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, act, waited, timeoutMs] {
    *waited += 20;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr && *waited < timeoutMs) {
      return;
    }
    // Stopped before act runs, since act may open a modal widget of its own and a live timer would
    // call act again on that one.
    timer->stop();
    timer->deleteLater();
    if (modal != nullptr) {
      act(modal);
    }
  });
  timer->start(20);
}

}  // namespace cellarium::test
