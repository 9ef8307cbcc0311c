// Send over the real engine: the document goes to the desktop's mail composer, a recording
// xdg-email first on PATH, which must get exactly "--attach" and the document's absolute path, once,
// whatever letters the path holds; a composer that is missing or fails is told to the user.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdlib>

#include "cellarium/DCELFile.h"
#include "cellarium/tests/engine/EngineWindowFixture.h"
#include "framework/device/libosso.h"

namespace cellarium::test {
namespace {

class EngineSendTest : public EngineWindowTest {
 protected:
  void SetUp() override {
    EngineWindowTest::SetUp();
    osso = osso_initialize("cellarium", "1.0.0", 0, nullptr);
    ASSERT_NE(nullptr, osso);
    window->setOssoContext(osso);
    bin = scratch + "/bin";
    QDir().mkpath(bin);
    log = scratch + "/mail.log";
    QFile::remove(log);
    savedPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ":" + savedPath);
    qputenv("OFFICINA_TEST_MAIL_LOG", QFile::encodeName(log));
    composer(0);
  }
  void TearDown() override {
    qputenv("PATH", savedPath);
    qunsetenv("OFFICINA_TEST_MAIL_LOG");
    QFile::remove(bin + "/xdg-email");
    window->setOssoContext(nullptr);
    osso_deinitialize(osso);
    EngineWindowTest::TearDown();
  }
  // A recording composer that ends with status.
  void composer(int status) {
    QFile script(bin + "/xdg-email");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    script.write("#!/bin/sh\nprintf '%s\\0' \"$@\" >> \"$OFFICINA_TEST_MAIL_LOG\"\nexit " +
                 QByteArray::number(status) + "\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  // The arguments the composer got, each ended by a zero byte; the log is emptied.
  QByteArray taken() {
    QByteArray got = bytesOf(log);
    QFile::remove(log);
    return got;
  }
  QString copyOfFixture(const QString& name) {
    QString copy = scratch + "/docs/" + name;
    QFile::remove(copy);
    EXPECT_TRUE(QFile::copy(QString(CELLARIUM_FIXTURE_DIR) + "/red.xls", copy));
    return copy;
  }

  osso_context_t* osso = nullptr;
  QString bin;
  QString log;
  QByteArray savedPath;
};

TEST_F(EngineSendTest, TheComposerGetsTheAttachmentsPathAsItStands) {
  const QString names[] = {"Plain.xls", "with blanks.xls", "\u00dcbersicht f\u00fcr \u0416.xls", "it's.xls",
                           "$HOME and $(id).xls", "a;b; rm x.xls", "-attach.xls", "--.xls"};
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const QString path = copyOfFixture(name);
    ASSERT_EQ(0, window->OpenFileSlot(path));
    window->sendActionSlot();
    const QByteArray expected = "--attach" + QByteArray(1, '\0') + QFile::encodeName(QFileInfo(path).absoluteFilePath()) +
                                QByteArray(1, '\0');
    EXPECT_EQ(expected, taken());
    window->CloseFileSlot();
  }
}

TEST_F(EngineSendTest, AChangedWorkbookIsSavedFirstThenSent) {
  const QString path = copyOfFixture("Changed book.xls");
  ASSERT_EQ(0, window->OpenFileSlot(path));
  cel_cell_reference cell{7, 59};
  ASSERT_EQ(0u, window->bridge()->selectArea(&cell, &cell, false));
  ASSERT_EQ(0u, window->bridge()->setCellContents("Edited", nullptr));
  questions->sendAnswers = {QMessageBox::Yes};
  window->sendActionSlot();
  EXPECT_EQ("--attach" + QByteArray(1, '\0') + QFile::encodeName(path) + QByteArray(1, '\0'), taken());
  bool changed = true;
  window->bridge()->isFileChanged(&changed);
  EXPECT_FALSE(changed) << "saved before it was sent";
  EXPECT_TRUE(xlrdCells(path).contains("59 7 'Edited'"));
}

TEST_F(EngineSendTest, AMissingOrFailingComposerIsToldToTheUser) {
  const QString path = copyOfFixture("Refused.xls");
  ASSERT_EQ(0, window->OpenFileSlot(path));
  struct Case {
    const char* what;
    bool present;
  } cases[] = {{"no composer on PATH", false}, {"a composer ending with status 1", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(bin + "/xdg-email");
    if (c.present) composer(1);
    // Only the test's folder on PATH: the desktop's own composer must not answer instead.
    qputenv("PATH", QFile::encodeName(bin));
    EXPECT_EQ(-2, window->sendFileByMail(path));
    QString told;
    AnswerNextModal([&told](QWidget* modal) {
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        told = box->text();
        box->accept();
      }
    });
    window->sendActionSlot();
    EXPECT_EQ("No mail program could be started.", told);
    qputenv("PATH", QFile::encodeName(bin) + ":" + savedPath);
  }
}

}  // namespace
}  // namespace cellarium::test
