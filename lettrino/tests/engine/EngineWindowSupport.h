// What the window tests over the engine's library share: a scratch folder with the user's private
// working folder, a shown window, the layout fixture, antiword's reading of a saved document, and
// the check that a closed window leaves no working file behind.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <memory>

#include "framework/app/DApplicationSettings.h"
#include "framework/tests/support/FrameworkTestSupport.h"
#include "framework/tests/support/ScriptedQuestions.h"
#include "lettrino/LTNWindow.h"

namespace lettrino::engine_test {

// The application, and a fresh scratch folder with a private working folder the engine uses.
inline QString PrepareScratch(const char* name) {
  officina::test::FrameworkApplication();
  DApplicationSettings::setApplicationNames("LettrinoEngineTest");
  const QString scratch = officina::test::FrameworkScratchDir() + "/" + name;
  QDir(scratch).removeRecursively();
  EXPECT_TRUE(QDir().mkpath(scratch + "/working"));
  QFile::setPermissions(scratch + "/working", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  setenv("OFFICINA_WORK_DIR", QFile::encodeName(scratch + "/working").constData(), 1);
  return scratch;
}

// A window built and shown at the device's size; null when it cannot be built. Its save-as
// chooser answers the names given, in turn.
inline std::unique_ptr<LTNWindow> ShownWindow(const std::deque<QString>& saveAsNames = {}) {
  auto window = std::make_unique<LTNWindow>(nullptr);
  if (window->Init() != 0) return nullptr;
  auto scripted = std::make_unique<officina::test::ScriptedQuestions>();
  scripted->fileNames = saveAsNames;
  window->setQuestions(std::move(scripted));
  window->resize(800, 480);
  window->show();
  return window;
}

// The layout fixture of several pages.
inline QString LinesA() { return QString(OFFICINA_SOURCE_DIR) + "/lettrino-engine/layout/tests/fixtures/lines_a.doc"; }

// A copy of the document in the folder, writable by its owner only.
inline QString CopyInto(const QString& document, const QString& path) {
  EXPECT_TRUE(QFile::copy(document, path)) << path.toStdString();
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  return path;
}

// Closes the window; no working file may be left behind. The scratch folder goes.
inline void CloseAndCheckNothingLeft(std::unique_ptr<LTNWindow>* window, const QString& scratch) {
  window->reset();
  QApplication::processEvents();
  QDir working(scratch + "/working");
  for (const QString& folder : working.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    EXPECT_TRUE(QDir(working.filePath(folder)).entryList(QDir::Files).isEmpty()) << folder.toStdString();
  }
  QDir(scratch).removeRecursively();
}

inline QString CatdocText(const QString& path) {
  QProcess catdoc;
  catdoc.start("catdoc", {"-w", "-d", "utf-8", path});
  if (!catdoc.waitForFinished(30000) || catdoc.exitCode() != 0) return "(catdoc failed)";
  return QString::fromUtf8(catdoc.readAllStandardOutput());
}

inline QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

inline QString AntiwordText(const QString& path) {
  QProcess antiword;
  antiword.start("antiword", {"-w", "0", path});
  if (!antiword.waitForFinished(30000) || antiword.exitCode() != 0) return "(antiword failed)";
  return QString::fromUtf8(antiword.readAllStandardOutput());
}

}  // namespace lettrino::engine_test
