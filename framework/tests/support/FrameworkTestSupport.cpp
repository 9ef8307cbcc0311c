#include "framework/tests/support/FrameworkTestSupport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QSettings>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <string>

#include "framework/device/QMaemo5InformationBox.h"
#include "testsupport/TestSupport.h"

// Qt (with the D-Bus library it opens), fontconfig and the X libraries keep caches for the life
// of the process; they are theirs.
// Weak, so a test program with suppressions of its own keeps those.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
  return "leak:libQt5Core.so\n"
         "leak:libQt5Gui.so\n"
         "leak:libQt5Widgets.so\n"
         "leak:libQt5XcbQpa.so\n"
         "leak:libqoffscreen.so\n"
         "leak:libfontconfig.so\n"
         "leak:libX11.so\n"
         "leak:libxcb.so\n"
         "leak:libdbus-1.so\n";  // opened by Qt on an X display
}

namespace officina::test {

namespace {

std::string scratch;

}  // namespace

QStringList TakeInformationBoxes() {
  QStringList texts;
  for (QWidget* widget : QApplication::allWidgets()) {
    if (auto* box = qobject_cast<QMaemo5InformationBox*>(widget)) {
      texts << box->text();
      box->deleteLater();
    }
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return texts;
}

QString FrameworkScratchDir() {
  if (scratch.empty()) {
    scratch = MakeTempDir();
  }
  return QString::fromStdString(scratch);
}

QApplication* FrameworkApplication() {
  if (QApplication* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    return existing;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("OFFICINA_ICON_DIR", OFFICINA_FRAMEWORK_ICON_DIR, 1);
  // The programs' own font folder exists only where they were installed: tests draw with the
  // distribution's Liberation faces unless told otherwise.
  setenv("OFFICINA_FONT_DIR", "/usr/share/fonts/truetype/liberation", 0);
  std::string home = FrameworkScratchDir().toStdString() + "/home";
  std::string config = home + "/.config";
  QDir().mkpath(QString::fromStdString(config));
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  std::string runtime = FrameworkScratchDir().toStdString() + "/runtime";
  QDir().mkpath(QString::fromStdString(runtime));
  QFile::setPermissions(QString::fromStdString(runtime), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  static int argc = 1;
  static char name[] = "framework-test";
  static char* argv[] = {name, nullptr};
  auto* application = new QApplication(argc, argv);
  application->setOrganizationName("Bramvel");
  application->setApplicationName("FrameworkTest");
  return application;
}

void ClearFrameworkSettings() {
  QSettings().clear();
  QSettings("Bramvel", "Officina").clear();
}

bool WaitUntil(const std::function<bool()>& done, int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > milliseconds) {
      return done();
    }
    QTest::qWait(5);
  }
  return true;
}

UrlRecorder::UrlRecorder(const QStringList& schemes) : handled(schemes) {
  for (const QString& scheme : handled) QDesktopServices::setUrlHandler(scheme, this, "open");
}

UrlRecorder::~UrlRecorder() {
  for (const QString& scheme : handled) QDesktopServices::unsetUrlHandler(scheme);
}

void UrlRecorder::open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }

}  // namespace officina::test
