/*
 * Gives each engine test a clean start and checks what it leaves behind. The application is made
 * first, then the settings, the pixmap cache and the fake engine are emptied, a scratch folder is
 * created and a bridge takes an engine instance. The global thread pool is drained before the
 * shared state is cleared and again before the bridge goes, because a task still running there
 * could be using either. The record of calls is emptied at the end of each preparation, so a test
 * sees only its own calls.
 */
#include "lanternarium/tests/LanternariumTestSupport.h"

#include <QDir>
#include <QFile>
#include <QPixmapCache>
#include <QThreadPool>

#include "framework/app/DApplicationSettings.h"
#include "framework/tests/support/FrameworkTestSupport.h"
#include "lanternarium/tests/fake/FakeLntrEngine.h"

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LANTERNARIUM_THREAD_SANITIZER 1
#endif
#endif

namespace lanternarium::test {

void PrepareLanternariumTest() {
#ifdef LANTERNARIUM_THREAD_SANITIZER
  // GLib's event loop synchronises through code ThreadSanitizer cannot see; Qt's own one is plain
  // pthreads.
  qputenv("QT_NO_GLIB", "1");
#endif
  officina::test::FrameworkApplication();
  DApplicationSettings::setApplicationNames("LanternariumTest");
  officina::test::ClearFrameworkSettings();
  QThreadPool::globalInstance()->waitForDone();
  QPixmapCache::clear();
  fake::reset();
}

QString TestScratchFolder() {
  // Works only while a test is running, since otherwise there is no current test info. The folder
  // carries the test's name without its suite, so tests of the same name share it.
  const QString folder = officina::test::FrameworkScratchDir() + "/lanternarium/" +
                         QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  return folder;
}

void BridgeFixture::SetUp() {
  PrepareLanternariumTest();
  scratch = TestScratchFolder();
  lntr_file_instance instance = nullptr;
  // If this fails, googletest skips the test body but still runs TearDown, with the bridge still
  // null.
  ASSERT_EQ(0u, lntr_get_file_instance(nullptr, nullptr, &instance));
  bridge = std::make_unique<DLNTRFile>(instance);
  fake::clearCalls();
}

void BridgeFixture::TearDown() {
  QThreadPool::globalInstance()->waitForDone();
  bridge.reset();
  EXPECT_EQ(0, fake::engine().instances) << "the bridge releases its engine instance";
  QDir(scratch).removeRecursively();
}

QString BridgeFixture::open(const QString& name) {
  const QString path = scratch + "/" + name;
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("slides");
  file.close();
  EXPECT_EQ(0u, bridge->openFile(path, QString()));
  fake::clearCalls();
  return path;
}

}  // namespace lanternarium::test
