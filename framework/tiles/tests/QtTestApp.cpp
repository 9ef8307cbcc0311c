// Every test of this program runs inside the framework tests' one QApplication on the offscreen
// platform.
#include <gtest/gtest.h>

#include "framework/tests/support/FrameworkTestSupport.h"

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define OFFICINA_THREAD_SANITIZER 1
#endif
#endif

namespace {

class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
#ifdef OFFICINA_THREAD_SANITIZER
        // GLib's event loop synchronises through code ThreadSanitizer cannot see; Qt's own one is
        // plain pthreads.
        qputenv("QT_NO_GLIB", "1");
#endif
        officina::test::FrameworkApplication();
    }
};

const ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace
