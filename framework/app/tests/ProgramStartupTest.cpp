/*
 * Tests a program's start and end from outside, by running a small test program as a separate
 * process and reading its exit code, output and debug log. The order of events is judged by the
 * positions of known lines in that log. Each test has a home folder of its own, which lasts
 * through all the runs of that test, so a later run sees what an earlier one stored. The last test
 * stays inside this process and calls the open callback directly on a handler with fake windows.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUrl>

#include "framework/app/DWindowHandler.h"
#include "framework/app/ProgramStartup.h"
#include "framework/tests/support/FakeWindows.h"
#include "framework/tests/support/FrameworkTestSupport.h"

namespace {

struct ProgramRun {
  // Stays -1 for a program that crashed or was killed, so it cannot be taken for a normal end with
  // 0.
  int exitCode = -1;
  QString out;
  QStringList log;  // the debug output, line by line
};

// Runs the framework's test program as a program runs: offscreen, with its own HOME.
class ProgramStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    officina::test::FrameworkApplication();
    home = officina::test::FrameworkScratchDir() + "/" +
           QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Emptied only here and not in run(), so the recent list starts empty for a test but survives
    // from one run to the next.
    QDir(home).removeRecursively();
    QDir().mkpath(home + "/.config");
  }

  // Blocks until the program ends. A program that does not end is recorded as a failure, but a
  // result still comes back, so the checks after it run as well.
  ProgramRun run(const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    // Qt keeps its settings below this folder on Linux. Setting HOME alone would not do if the
    // variable is already set in the surroundings.
    environment.insert("XDG_CONFIG_HOME", home + "/.config");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("LC_ALL", "C.UTF-8");
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(home);
    process.start(OFFICINA_BINARY_DIR "/framework/framework_test_program", arguments);
    ProgramRun result;
    if (!process.waitForFinished(60000)) {
      // kill() only sends the request, so a second wait lets the process really end before its
      // output is read.
      process.kill();
      process.waitForFinished();
      ADD_FAILURE() << "the program did not end";
    }
    // Qt's exit code has a meaning only after a normal exit.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.log = QString::fromUtf8(process.readAllStandardError()).split('\n');
    return result;
  }

  // The position of the first log line containing text, or -1.
  static int at(const ProgramRun& run, const char* text) {
    for (int i = 0; i < run.log.size(); ++i) {
      if (run.log[i].contains(QString::fromUtf8(text))) {
        return i;
      }
    }
    return -1;
  }

  // Expects handler, application, translator, deinitialise, settings, in that order. The
  // unregistering comes before the handler when unregisterFirst is set, and otherwise between the
  // translator and the deinitialising.
  static void expectShutdownOrder(const ProgramRun& run, bool unregisterFirst) {
    int handler = at(run, "runProgram: window handler destroyed");
    int application = at(run, "runProgram: application destroyed");
    int translator = at(run, "runProgram: translator destroyed");
    int unset = at(run, "osso_mime_unset_cb");
    int deinitialise = at(run, "osso_deinitialize");
    int settings = at(run, "runProgram: settings destroyed");
    // A missing line has position -1 and would pass a "less than" check. With the handler's line
    // known to exist, each later position must be greater than one already found, so those lines
    // exist too.
    ASSERT_GE(handler, 0);
    EXPECT_LT(handler, application);
    EXPECT_LT(application, translator);
    if (unregisterFirst) {
      EXPECT_LT(unset, handler);
      // Here the unregistering is the smallest position and needs its own check against -1.
      EXPECT_GE(unset, 0);
    } else {
      EXPECT_LT(translator, unset);
    }
    EXPECT_LT(std::max(translator, unset), deinitialise);
    EXPECT_LT(deinitialise, settings);
  }

  QString home;
};

TEST_F(ProgramStartupTest, ItShowsTheHomeWindowOnlyAndEndsWithZero) {
  ProgramRun plain = run({"--quit-after=300"});
  EXPECT_EQ(plain.exitCode, 0) << plain.log.join('\n').toStdString();
  EXPECT_GE(at(plain, "DWindowHandler::ShowHomeWindow() showing window"), 0);
  EXPECT_EQ(at(plain, "fileOpenSlot entered"), -1);
  EXPECT_EQ(at(plain, "fileNewSlot entered"), -1);
  expectShutdownOrder(plain, false);

  ProgramRun word = run({"--quit-after=300", "--unregister-first"});
  EXPECT_EQ(word.exitCode, 0);
  expectShutdownOrder(word, true);
}

TEST_F(ProgramStartupTest, RefusedPlatformServicesEndAtOnce) {
  ProgramRun refused = run({"--refuse-initialise"});
  EXPECT_EQ(refused.exitCode, 0);
  EXPECT_GE(at(refused, "osso_initialize refused"), 0);
  EXPECT_EQ(at(refused, "ShowHomeWindow"), -1);
  // Refused at this point, no handler exists yet. A refused registration, below, comes later, so
  // there the whole teardown must run although no window was shown.
  EXPECT_EQ(at(refused, "runProgram: window handler destroyed"), -1) << "nothing was made";

  ProgramRun unregistered = run({"--refuse-registration", "some.xls"});
  EXPECT_EQ(unregistered.exitCode, 0);
  EXPECT_GE(at(unregistered, "osso_mime_set_cb refused"), 0);
  EXPECT_EQ(at(unregistered, "ShowHomeWindow"), -1);
  EXPECT_EQ(at(unregistered, "fileOpenSlot"), -1);
  expectShutdownOrder(unregistered, false);
}

TEST_F(ProgramStartupTest, ADocumentFromTheDesktopOpensAndOrderSurvivesRestarts) {
  QString folder = home + "/docs";
  QDir().mkpath(folder);
  QString special = folder + QString::fromUtf8("/Gr\u00fc\u00dfe 1.xls");
  // The files are empty: it is enough that they exist, as the test looks at the request and not at
  // the content.
  for (QString path : {folder + "/a.xls", folder + "/b.xls", special}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // A relative path, an absolute one, and a percent-encoded URI of a name outside ASCII.
  QStringList handedOver{"docs/a.xls", folder + "/b.xls", QString::fromUtf8(QUrl::fromLocalFile(special).toEncoded())};
  EXPECT_TRUE(handedOver[2].contains("%C3%BC")) << handedOver[2].toStdString();
  for (const QString& document : handedOver) {
    // The time limit is only a backstop, for a document that never opens.
    ProgramRun opened = run({"--quit-when-opened", "--quit-after=20000", document});
    EXPECT_EQ(opened.exitCode, 0) << opened.log.join('\n').toStdString();
    EXPECT_GE(at(opened, "fileOpenSlot entered"), 0) << document.toStdString();
    EXPECT_LT(at(opened, "DWindowHandler::ShowHomeWindow() showing window"), at(opened, "fileOpenSlot entered"))
        << "the request arrives once the loop runs";
  }
  ProgramRun listed = run({"--print-recent"});
  EXPECT_EQ(listed.exitCode, 0);
  // Printed by a fresh process, so the list comes from the store. The document handed over by
  // relative path is listed by its absolute one, resolved against the working folder.
  EXPECT_EQ(listed.out.split('\n', Qt::SkipEmptyParts), (QStringList{special, folder + "/b.xls", folder + "/a.xls"}));
}

// Only a request's first URI opens.
TEST_F(ProgramStartupTest, TheCallbackOpensTheFirstUriOnly) {
  officina::test::ClearFrameworkSettings();
  officina::test::FakeWindowFactory factory;
  DWindowHandler handler(&factory);
  handler.ShowHomeWindow();
  QByteArray first = QUrl::fromLocalFile(QString::fromUtf8("/docs/\u00e9t\u00e9.xls")).toEncoded();
  QByteArray second = "file:///docs/second.xls";
  // The pointers lead into the two byte arrays, which have to outlive the calls.
  char* uris[] = {first.data(), second.data(), nullptr};
  ossoMimeOpenCallback(&handler, 2, uris);
  EXPECT_EQ(factory.journal.events, (QStringList{"create", "Init", QString::fromUtf8("OpenFileSlot \u00e9t\u00e9.xls")}));
  // Neither an empty request nor one without a handler may open anything, so the count of created
  // windows stays at 1.
  ossoMimeOpenCallback(&handler, 0, uris);
  ossoMimeOpenCallback(nullptr, 2, uris);
  EXPECT_EQ(factory.journal.events.count("create"), 1);
  char notAFile[] = "http://bramvel.com/a.xls";
  char* remote[] = {notAFile, nullptr};
  ossoMimeOpenCallback(&handler, 1, remote);
  EXPECT_EQ(factory.journal.events.last(), "OpenFileSlot ") << "a URI that names no local file hands on an empty name";
}

}  // namespace
