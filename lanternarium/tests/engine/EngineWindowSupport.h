// What the window tests over the engine's library share: a scratch folder with the user's private
// working folder, a shown window answering from scripts, the skip while the engine does not open
// presentations yet, and the check that a closed window leaves no working file behind.
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <memory>

#include "framework/app/DApplicationSettings.h"
#include "framework/tests/support/FrameworkTestSupport.h"
#include "framework/tests/support/ScriptedQuestions.h"
#include "lanternarium-engine/interface/LntrInterface.h"
#include "lanternarium/LNTRWindow.h"
#include "lanternarium/LntrResults.h"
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

// The engine's answer to opening the document, asked of an instance of its own.
inline uint32_t EngineOpenCode(const QString& path) {
  lntr_file_instance engine = nullptr;
  const QString working = officina::test::FrameworkScratchDir() + "/lanternarium-engine";
  QDir().mkpath(working);
  uint32_t result = lntr_get_file_instance(reinterpret_cast<const uint16_t*>(u""),
                                           reinterpret_cast<const uint16_t*>(working.utf16()), &engine);
  if (result != lntrOk) return result;
  lntr_file_signature signature{0, 0};
  lntr_file_format_type format = LNTR_FORMAT_UNKNOWN;
  result = lntr_file_open_file(engine, reinterpret_cast<const uint16_t*>(path.utf16()),
                               reinterpret_cast<const uint16_t*>(u""), &signature, &format);
  lntr_file_close_file(engine);
  lntr_release_file_instance(&engine);
  return result;
}

// Skips the calling test while the engine answers that opening presentations is not implemented.
#define LNTR_SKIP_UNTIL_ENGINE_OPENS(path)                                                        \
  if (lanternarium::engine_test::EngineOpenCode(path) == lntrErrNotImplemented)                    \
  GTEST_SKIP() << "the engine does not open presentations yet (0x073700FE)"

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

}  // namespace lanternarium::engine_test
