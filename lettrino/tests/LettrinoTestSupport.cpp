/*
 * Brings each test to the same starting point: the application, emptied settings, a reset fake
 * engine and a bridge that owns a new engine instance. Preparation comes first, because the reset
 * would wipe anything set up before it. Setting up and opening a document both end by clearing the
 * record of calls, so a test sees only the calls it causes itself.
 */
#include "lettrino/tests/LettrinoTestSupport.h"

#include "framework/app/DApplicationSettings.h"
#include "framework/tests/support/FrameworkTestSupport.h"
#include "lettrino/tests/fake/FakeLtnEngine.h"

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LETTRINO_THREAD_SANITIZER 1
#endif
#endif

namespace lettrino::test {

void PrepareLettrinoTest() {
#ifdef LETTRINO_THREAD_SANITIZER
  // GLib's event loop synchronises through code ThreadSanitizer cannot see; Qt's own one is plain
  // pthreads.
  qputenv("QT_NO_GLIB", "1");
#endif
  // Qt reads the variable above when it makes its event loop, so the application must come after
  // it.
  officina::test::FrameworkApplication();
  DApplicationSettings::setApplicationNames("LettrinoTest");
  officina::test::ClearFrameworkSettings();
  fake::reset();
}

void BridgeFixture::SetUp() {
  PrepareLettrinoTest();
  ltn_file* instance = nullptr;
  ASSERT_EQ(0u, ltn_get_file_instance(nullptr, nullptr, &instance));
  bridge = std::make_unique<DLTNFile>(instance);
  fake::clearCalls();
}

void BridgeFixture::TearDown() {
  // The bridge has to go before the count of instances is read.
  bridge.reset();
  EXPECT_EQ(0, fake::engine().instances) << "the bridge releases its engine instance";
}

void BridgeFixture::open(const QString& path) {
  ASSERT_EQ(0u, bridge->openFile(path, QString()));
  fake::clearCalls();
}

}  // namespace lettrino::test
