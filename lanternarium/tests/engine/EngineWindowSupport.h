// What the window tests over the engine's library share: a scratch folder with the user's private
// working folder, a shown window answering from scripts, the skip while the engine does not yet take
// the steps a test needs, and the check that a closed window leaves no working file behind.
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <string>

#include "framework/app/DApplicationSettings.h"
#include "framework/tests/support/FrameworkTestSupport.h"
#include "framework/tests/support/ScriptedQuestions.h"
#include "lanternarium-engine/interface/LntrInterface.h"
#include "lanternarium/LNTRWindow.h"
#include "lanternarium/LntrResults.h"
#include "lanternarium/tests/support/EngineReach.h"
#include "platform/fonts/FontFolders.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lanternarium::engine_test {

// The application, and a fresh scratch folder with a private working folder the engine uses.
inline QString PrepareScratch(const char* name) {
  officina::test::FrameworkApplication();
  DApplicationSettings::setApplicationNames("LanternariumEngineTest");
  officina::test::ClearFrameworkSettings();
  const QString scratch = officina::test::FrameworkScratchDir() + "/lanternarium-engine/" + name;
  QDir(scratch).removeRecursively();
  EXPECT_TRUE(QDir().mkpath(scratch + "/working"));
  EXPECT_TRUE(QDir().mkpath(scratch + "/docs"));
  QFile::setPermissions(scratch + "/working", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  setenv("OFFICINA_WORK_DIR", QFile::encodeName(scratch + "/working").constData(), 1);
  setenv("OFFICINA_DOCUMENTS_DIR", QFile::encodeName(scratch + "/docs").constData(), 1);
  return scratch;
}

// Skips the calling test while the engine stops short of the step it needs with the document.
#define LNTR_SKIP_UNTIL_ENGINE_REACHES(path, reach)                                                          \
  if (const uint32_t stop = lanternarium::engine_test::EngineReachCode(                                        \
          path, officina::test::FrameworkScratchDir() + "/lanternarium-engine", BrmFontFolder(), reach);       \
      lanternarium::engine_test::EngineStopsShort(stop, reach))                                                       \
  GTEST_SKIP() << "the engine does not yet take this step with the document (0x" << std::hex << stop << ")"
#define LNTR_SKIP_UNTIL_ENGINE_OPENS(path) \
  LNTR_SKIP_UNTIL_ENGINE_REACHES(path, lanternarium::engine_test::EngineReach::kOpens)

// A corpus document, or "" when the shared corpus is absent.
inline QString CorpusDocument(const char* relative) {
  const std::string corpus = officina::test::CorpusDir();
  return corpus.empty() ? QString() : QString::fromStdString(corpus) + "/" + relative;
}

// A copy of the document in the folder, writable by its owner only.
inline QString CopyInto(const QString& document, const QString& path) {
  EXPECT_TRUE(QFile::copy(document, path)) << path.toStdString();
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  return path;
}

// A window built and shown at the device's size, answering from the script given.
inline std::unique_ptr<LNTRWindow> ShownWindow(officina::test::ScriptedQuestions** script = nullptr) {
  auto window = std::make_unique<LNTRWindow>(nullptr);
  if (window->Init() != 0) return nullptr;
  auto scripted = std::make_unique<officina::test::ScriptedQuestions>();
  if (script != nullptr) *script = scripted.get();
  window->setQuestions(std::move(scripted));
  window->resize(800, 480);
  window->show();
  return window;
}

// The files left in the working folder.
inline int WorkingFiles(const QString& scratch) {
  int count = 0;
  QDirIterator files(scratch + "/working", QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    files.next();
    ++count;
  }
  return count;
}

// A test with a fresh scratch folder and a window slot; it checks that the window, once gone, left
// no working file behind.
class ScratchWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch = PrepareScratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
    officina::test::TakeInformationBoxes();
  }
  void TearDown() override {
    window.reset();
    officina::test::TakeInformationBoxes();
    EXPECT_EQ(0, WorkingFiles(scratch)) << "working files left behind";
  }

  QString scratch;
  std::unique_ptr<LNTRWindow> window;
  officina::test::ScriptedQuestions* questions = nullptr;
};

// The lines an oracle script (a path under the source tree) prints about one file that begin with
// prefix, the prefix cut off; none when the script fails.
inline QStringList OracleLines(const char* script, const QString& path, const QString& prefix) {
  std::string out;
  QStringList lines;
  if (officina::test::RunPythonCached(officina::test::SourceDir() + "/" + script, {path.toStdString()}, &out) != 0) {
    return lines;
  }
  for (const QString& line : QString::fromStdString(out).split('\n')) {
    if (line.startsWith(prefix)) lines << line.mid(prefix.size());
  }
  return lines;
}

}  // namespace lanternarium::engine_test
