// The mail client's stand-in: each attachment's path goes to xdg-email, found on PATH and started
// with an argument list; a composer that is missing or fails is a refusal, one still open after the
// wait counts as started. The composers here are scripts in a private folder, the only one on PATH.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <glib.h>

#include "framework/device/DetachedProgram.h"
#include "framework/device/ModestDbusClient.h"
#include "framework/tests/support/FrameworkTestSupport.h"
#include "testsupport/TestSupport.h"

namespace {

class MailStandInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    officina::test::FrameworkApplication();
    bin = QString::fromStdString(officina::test::MakeTempDir());
    log = bin + "/arguments";
    savedPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin));
  }
  void TearDown() override { qputenv("PATH", savedPath); }

  // A composer script whose body follows a line that records its arguments, each ended by a zero.
  void composer(const QByteArray& body) {
    QFile script(bin + "/xdg-email");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    script.write("#!/bin/sh\nprintf '%s\\0' \"$@\" >> '" + QFile::encodeName(log) + "'\n" + body + "\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  gboolean compose(const char* uri) {
    GSList* attachments = g_slist_append(nullptr, const_cast<char*>(uri));
    const gboolean composed = libmodest_dbus_client_compose_mail(nullptr, nullptr, nullptr, nullptr, nullptr,
                                                                 nullptr, attachments);
    g_slist_free(attachments);
    return composed;
  }
  QByteArray recorded() {
    QFile file(log);
    QByteArray got = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    QFile::remove(log);
    return got;
  }

  QString bin;
  QString log;
  QByteArray savedPath;
};

TEST_F(MailStandInTest, TheComposerGetsEachPathAsItStands) {
  composer("exit 0");
  const QByteArray path = "/docs/it's $HOME; -a \xC3\xA9t\xC3\xA9.xls";
  EXPECT_EQ(TRUE, compose(("file://" + path).constData()));
  EXPECT_EQ("--attach" + QByteArray(1, '\0') + path + QByteArray(1, '\0'), recorded());
}

TEST_F(MailStandInTest, RefusalsAreFalse) {
  EXPECT_EQ(FALSE, compose("file:///a.xls")) << "no composer on PATH";
  composer("exit 1");
  EXPECT_EQ(FALSE, compose("file:///a.xls")) << "a composer that fails";
  recorded();
  composer("kill -9 $$");
  EXPECT_EQ(FALSE, compose("file:///a.xls")) << "a composer that is killed";
  recorded();
  composer("exit 0");
  for (const char* uri : {"http://bramvel.com/a.xls", "file://relative.xls", "/a.xls", ""}) {
    EXPECT_EQ(FALSE, compose(uri)) << uri;
  }
  EXPECT_EQ(FALSE, libmodest_dbus_client_compose_mail(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr))
      << "nothing to attach";
  EXPECT_EQ(QByteArray(), recorded()) << "nothing started for a refused attachment";
}

TEST_F(MailStandInTest, AComposerStillOpenAfterTheWaitCountsAsStarted) {
  // Its output goes nowhere, so that nothing waits on it after the test.
  composer("exec /bin/sleep 3 >/dev/null 2>&1");
  QElapsedTimer clock;
  clock.start();
  EXPECT_TRUE(startDetachedProgram("xdg-email", {"--attach", "/a.xls"}, 300));
  EXPECT_LT(clock.elapsed(), 10000) << "the program does not wait for the composer to end";
}

}  // namespace
