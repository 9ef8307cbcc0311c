// The document window over the real engine, offscreen, with HOME, settings, documents and working
// files inside the build tree; what the window's engine tests share.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "cellarium/CELWindow.h"
#include "cellarium/DCELScrollViewPane.h"
#include "cellarium/tests/WindowTestSupport.h"
#include "framework/device/QMaemo5InformationBox.h"
#include "framework/tests/support/FrameworkTestSupport.h"
#include "testsupport/TestSupport.h"

namespace cellarium::test {

inline QByteArray bytesOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QStringList boxTexts() {
  QStringList texts;
  for (QWidget* widget : QApplication::allWidgets()) {
    if (auto* box = qobject_cast<QMaemo5InformationBox*>(widget)) texts << box->text();
  }
  return texts;
}

inline void dropBoxes() {
  for (QWidget* widget : QApplication::allWidgets()) {
    if (qobject_cast<QMaemo5InformationBox*>(widget) != nullptr) widget->deleteLater();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The text cells of the first sheet as xlrd reads them, one "row column value" line each. Numbers are
// left out: the engine recalculates formulas on open, and its results are the functions' business.
inline QString xlrdCells(const QString& path) {
  std::string out;
  officina::test::RunPython("-c",
                            {"import sys,xlrd\n"
                             "s=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                             "for r in range(s.nrows):\n"
                             "  for c in range(s.ncols):\n"
                             "    if s.cell_type(r,c)==xlrd.XL_CELL_TEXT: print(r,c,repr(s.cell_value(r,c)))\n",
                             path.toStdString()},
                            &out);
  return QString::fromStdString(out);
}

class EngineWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch = PrepareWindowTest();
    setenv("OFFICINA_OVERLAY_DIR", CELLARIUM_OVERLAY_DIR, 1);
    setenv("OFFICINA_FONT_DIR", "/usr/share/fonts/truetype/liberation", 0);
    dropBoxes();
    window = std::make_unique<CELWindow>(nullptr);
    auto scripted = std::make_unique<ScriptedQuestions>();
    questions = scripted.get();
    window->setQuestions(std::move(scripted));
    ASSERT_EQ(0, window->Init());
    window->resize(800, 480);
    window->show();
  }
  void TearDown() override {
    QString work = window->workingFolder();
    window.reset();
    dropBoxes();
    EXPECT_TRUE(QDir(work).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty())
        << "working files left behind";
  }
  // A corpus workbook copied into the documents folder; "" without the corpus.
  QString corpus(const QString& name) {
    std::string folder = officina::test::CorpusDir();
    if (folder.empty()) return QString();
    QString copy = scratch + "/docs/" + name;
    QFile::copy(QString::fromStdString(folder) + "/spreadsheet/" + name, copy);
    return copy;
  }
  QString fixture(const QString& name) {
    QString copy = scratch + "/docs/" + name;
    QFile::copy(QString(CELLARIUM_FIXTURE_DIR) + "/" + name, copy);
    return copy;
  }
  // The grid as shown once done() holds for it (or after ten seconds).
  QImage shownGrid(const std::function<bool(const QImage&)>& done) {
    QImage shot;
    officina::test::WaitUntil(
        [&] {
          shot = window->grid()->viewport()->grab().toImage();
          return done(shot);
        },
        10000);
    return shot;
  }

  QString scratch;
  std::unique_ptr<CELWindow> window;
  ScriptedQuestions* questions = nullptr;
};

}  // namespace cellarium::test
