// The framework's test program: a program with a fake factory and document window, started the
// way every program starts. Options for the tests, taken out before Qt sees the arguments:
//   --refuse-initialise     the platform services refuse the program
//   --refuse-registration   the MIME-open callback cannot be registered
//   --unregister-first      the word-processing program's shutdown order
//   --quit-after=MS         closes every window after MS milliseconds
//   --quit-when-opened      closes every window once a document has opened
//   --zoom-keys             grabs the zoom keys on the home window and prints "window <id>";
//                           then reads "clear" (gives them back, prints "cleared") and "quit"
//   --print-recent          prints the recent documents, newest first, and ends
// The first argument left names a document, as the desktop hands one over.
#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "framework/app/DApplicationSettings.h"
#include "framework/app/ProgramStartup.h"
#include "framework/device/OssoStandIn.h"
#include "framework/device/ZoomKeys.h"
#include "framework/tests/support/FakeWindows.h"

namespace {

const ProgramDescription kProgram{"FrameworkTestProgram", "com.bramvel.frameworktest"};

struct Options {
  int quitAfter = 0;
  bool quitWhenOpened = false;
  bool zoomKeys = false;
  bool printRecent = false;
};

void closeEverything() { QApplication::closeAllWindows(); }

class TestProgramFactory : public officina::test::FakeWindowFactory {
 public:
  explicit TestProgramFactory(const Options& options) : options(options) {
    if (options.quitWhenOpened) {
      answers.whileOpening = [] { QTimer::singleShot(200, qApp, closeEverything); };
    }
  }

  DHomeWindow* createHomeWindow() override {
    DHomeWindow* home = FakeWindowFactory::createHomeWindow();
    if (options.quitAfter > 0) {
      QTimer::singleShot(options.quitAfter, qApp, closeEverything);
    }
    if (options.zoomKeys && home != nullptr) {
      QTimer::singleShot(0, home, [home] { grabHomeWindowKeys(home); });
    }
    return home;
  }

 private:
  static void grabHomeWindowKeys(DHomeWindow* home) {
    grabZoomKeys(home, 1);
    std::printf("window %llu\n", static_cast<unsigned long long>(home->winId()));
    std::fflush(stdout);
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, home);
    QObject::connect(input, &QSocketNotifier::activated, home, [home, input] {
      char line[64] = {};
      ssize_t got = read(STDIN_FILENO, line, sizeof line - 1);
      if (got <= 0 || std::strncmp(line, "quit", 4) == 0) {
        input->setEnabled(false);
        closeEverything();
        return;
      }
      if (std::strncmp(line, "clear", 5) == 0) {
        grabZoomKeys(home, 0);
        std::printf("cleared\n");
        std::fflush(stdout);
      }
    });
  }

  Options options;
};

int printRecent(int& argc, char** argv) {
  QCoreApplication application(argc, argv);
  DApplicationSettings::setApplicationNames(kProgram.name);
  DApplicationSettings* settings = DApplicationSettings::instance();
  for (int n = 0; n < settings->recentDocsCount(); ++n) {
    std::printf("%s\n", settings->recentDocument(n).toUtf8().constData());
  }
  DApplicationSettings::destroyInstance();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  ProgramDescription program = kProgram;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--refuse-initialise") {
      ossoStandInRefuseInitialise(true);
    } else if (option == "--refuse-registration") {
      ossoStandInRefuseMimeRegistration(true);
    } else if (option == "--unregister-first") {
      program.unregisterMimeFirst = true;
    } else if (option.rfind("--quit-after=", 0) == 0) {
      options.quitAfter = std::stoi(option.substr(13));
    } else if (option == "--quit-when-opened") {
      options.quitWhenOpened = true;
    } else if (option == "--zoom-keys") {
      options.zoomKeys = true;
    } else if (option == "--print-recent") {
      options.printRecent = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  argv[argc] = nullptr;
  if (options.printRecent) {
    return printRecent(argc, argv);
  }
  TestProgramFactory factory(options);
  return runProgram(argc, argv, program, factory);
}
