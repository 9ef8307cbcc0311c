// Every test of this program runs inside one QApplication on the offscreen platform. The
// application lives until the process ends: tearing it down frees nothing the tests need, and the
// offscreen platform loses track of its screen objects when it is destroyed.
#include <QApplication>

#include <gtest/gtest.h>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define OFFICINA_THREAD_SANITIZER 1
#endif
#endif

namespace {

class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef OFFICINA_THREAD_SANITIZER
        // GLib's event loop synchronises through code ThreadSanitizer cannot see; Qt's own one is
        // plain pthreads.
        qputenv("QT_NO_GLIB", "1");
#endif
        static int argc = 1;
        static char name[] = "tiles-tests";
        static char* argv[] = {name, nullptr};
        static QApplication* application = new QApplication(argc, argv);
        (void)application;
    }
};

const ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace

// Fontconfig keeps caches it never frees; the leaks of this program's own code are still reported.
// Weak: a shared framework test support that names these leaks itself takes precedence.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
