// A presentation window over the fake engine, shown at 800 x 480 with its working and documents
// folders in the build tree, answering its questions from scripts; the fixture checks that the
// window releases its engine instance.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "framework/tests/support/ScriptedQuestions.h"
#include "lanternarium/LNTRWindow.h"
#include "lanternarium/tests/LanternariumTestSupport.h"
#include "lanternarium/tests/fake/FakeLntrEngine.h"

namespace lanternarium::test {

class PresentationWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareLanternariumTest();
    scratch = TestScratchFolder();
    docs = scratch + "/docs";
    QDir().mkpath(docs);
    QDir().mkpath(scratch + "/working");
    QFile::setPermissions(scratch + "/working", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv("OFFICINA_WORK_DIR", QFile::encodeName(scratch + "/working").constData(), 1);
    setenv("OFFICINA_DOCUMENTS_DIR", QFile::encodeName(docs).constData(), 1);
    NewWindow();
    fake::clearCalls();
  }

  // A fresh window in place of the fixture's, built, shown and answering from a fresh script.
  void NewWindow() {
    window.reset();
    window = std::make_unique<LNTRWindow>(nullptr);
    ASSERT_EQ(0, window->Init());
    auto scripted = std::make_unique<officina::test::ScriptedQuestions>();
    questions = scripted.get();
    window->setQuestions(std::move(scripted));
    window->resize(800, 480);
    window->show();
    QApplication::processEvents();
  }

  void TearDown() override {
    // The script goes with its window.
    EXPECT_TRUE(window == nullptr ||
                (questions->fileNames.empty() && questions->overwriteAnswers.empty() &&
                 questions->unsavedAnswers.empty() && questions->readOnlyAnswers.empty() &&
                 questions->sendAnswers.empty()))
        << "answers left over";
    window.reset();
    EXPECT_EQ(0, fake::engine().instances);
    TakeInformationBoxes();
    unsetenv("OFFICINA_DOCUMENTS_DIR");
    QDir(scratch).removeRecursively();
  }

  // A document of the user's in the documents folder.
  QString MakeDocument(const QString& name, const QByteArray& bytes = "slides") {
    QFile file(docs + "/" + name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  }

  static QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
  }

  QString scratch;
  QString docs;
  std::unique_ptr<LNTRWindow> window;
  officina::test::ScriptedQuestions* questions = nullptr;
};

}  // namespace lanternarium::test
