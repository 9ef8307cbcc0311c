/*
 * Checks the mail, link, shortcut, size, dialog, folder and version helpers of the application
 * layer against fixed inputs and results. The fixture gives a test its own osso context and puts a
 * recorder in place of the mail composer; the recorder notes its calls in one global and takes its
 * answer from another. The list of calls is emptied before a test, but the answer is not reset, so
 * a test that changes it has to put it back. Some tests also change environment variables, which
 * belong to the whole process.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>

#include <string>
#include <vector>

#include "framework/app/DOssoHelper.h"
#include "framework/app/PlatformUtilities.h"
#include "framework/app/SizeText.h"
#include "framework/device/libosso.h"
#include "framework/tests/support/FrameworkTestSupport.h"

namespace {

// noFields is true when recipients, subject and body all arrived as null pointers; an empty string
// would make it false.
struct ComposeCall {
  bool noFields;
  std::vector<std::string> attachments;
};
std::vector<ComposeCall> composeCalls;
gboolean composeAnswer = TRUE;

gboolean recordCompose(osso_context_t*, const gchar* to, const gchar* cc, const gchar* bcc, const gchar* subject,
                       const gchar* body, GSList* attachments) {
  ComposeCall call{to == nullptr && cc == nullptr && bcc == nullptr && subject == nullptr && body == nullptr, {}};
  // The paths are copied into strings, so the record stays valid whatever the caller does with its
  // list afterwards.
  for (GSList* item = attachments; item != nullptr; item = item->next) {
    call.attachments.emplace_back(static_cast<const char*>(item->data));
  }
  composeCalls.push_back(call);
  return composeAnswer;
}

class UtilitiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    officina::test::FrameworkApplication();
    osso = osso_initialize("com.bramvel.test", "1.0.0", 1, nullptr);
    // The list is global and outlives a fixture; left filled, it would upset the counts of the
    // next test.
    composeCalls.clear();
    DOssoHelper::setComposeMailFunction(recordCompose);
  }
  void TearDown() override {
    DOssoHelper::setComposeMailFunction(nullptr);
    osso_deinitialize(osso);
  }
  osso_context_t* osso = nullptr;
};

class Window : public DOssoHelper {
 public:
  explicit Window(osso_context_t* osso) { setOssoContext(osso); }
};

TEST_F(UtilitiesTest, MailGetsTheDocumentsPathUnchanged) {
  Window window(osso);
  QString path = QString::fromUtf8("/home/user/My Docs/Übersicht 2.xls");
  EXPECT_EQ(window.sendFileByMail(path), 0);
  ASSERT_EQ(composeCalls.size(), 1u);
  EXPECT_TRUE(composeCalls[0].noFields);
  // The path goes out with its space and UTF-8 bytes as they are, not percent-encoded. The literal
  // is split because the b and e that follow are hex digits and would be read as part of the \x9c
  // escape.
  EXPECT_EQ(composeCalls[0].attachments,
            std::vector<std::string>{"file:///home/user/My Docs/\xc3\x9c" "bersicht 2.xls"});

  // A composer that answers FALSE was still called, so this attempt counts. The refused arguments
  // below never get that far, which is why the total ends at 2.
  composeAnswer = FALSE;
  EXPECT_EQ(window.sendFileByMail("/a.xls"), -2);
  composeAnswer = TRUE;
  EXPECT_EQ(DOssoHelper::composeMailWithAttachment(nullptr, "/a.xls"), 0x07370004);
  EXPECT_EQ(DOssoHelper::composeMailWithAttachment(osso, nullptr), 0x07370004);
  Window without(nullptr);
  EXPECT_EQ(without.sendFileByMail("/a.xls"), 0x07370004);
  EXPECT_EQ(composeCalls.size(), 2u);
}

TEST_F(UtilitiesTest, WithoutAMailComposerTheHandOverIsRefused) {
  DOssoHelper::setComposeMailFunction(nullptr);
  // Kept so that the tests after this one find the search path they started with.
  const QByteArray path = qgetenv("PATH");
  // An empty PATH: no composer of this machine's is started by the test.
  qputenv("PATH", "");
  EXPECT_EQ(DOssoHelper::composeMailWithAttachment(osso, "/a.xls"), -2);
  qputenv("PATH", path);
}

TEST_F(UtilitiesTest, WithoutADBusConnectionNoUrlOpens) {
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_EQ(DOssoHelper::openUrl(osso, "http://bramvel.com/"), -2);
  EXPECT_EQ(DOssoHelper::openUrl(nullptr, "http://bramvel.com/"), 0x07370004);
  EXPECT_EQ(DOssoHelper::openUrl(osso, nullptr), 0x07370004);
  EXPECT_EQ(DOssoHelper::sendMailto(osso, "mailto:a@b.c"), -2);
  EXPECT_EQ(DOssoHelper::sendMailto(nullptr, "mailto:a@b.c"), 0x07370004);
}

// The shortcut is Ctrl with the character after the first ampersand. In "A&&B" that is the second
// ampersand, so the pair is not read as an escaped one; with no ampersand, or none followed by a
// character, the result equals what Qt parses from "Ctrl+".
TEST_F(UtilitiesTest, MnemonicShortcuts) {
  struct Case {
    const char* text;
    QKeySequence expected;
  } cases[] = {
      {"&Find", QKeySequence(Qt::CTRL + Qt::Key_F)},
      {"Undo&Z", QKeySequence(Qt::CTRL + Qt::Key_Z)},
      {"Copy&C", QKeySequence(Qt::CTRL + Qt::Key_C)},
      {"Save", QKeySequence::fromString("Ctrl+", QKeySequence::PortableText)},
      {"Save&", QKeySequence::fromString("Ctrl+", QKeySequence::PortableText)},
      {"A&&B", QKeySequence(Qt::CTRL + Qt::Key_Ampersand)},
      {"&\xc3\x84nderung", QKeySequence(Qt::CTRL + Qt::Key_Adiaeresis)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mnemonicShortcut(QString::fromUtf8(c.text)), c.expected) << c.text;
  }
}

// The unit changes above 1024 kB: 1048576 bytes are still "1024kB", while 1049600 bytes are 1025
// kB and become "1MB" without decimals. 1530920 / 1048576 is just under 1.46 and is rounded to it,
// but 1000 bytes, less than one kB, give 0.
TEST_F(UtilitiesTest, SizeTexts) {
  struct Case {
    qint64 bytes;
    const char* text;
  } cases[] = {{0, "0kB"},          {1000, "0kB"},           {524288, "512kB"},      {1048576, "1024kB"},
               {1049600, "1MB"},    {1530920, "1.46MB"},     {157286400, "150MB"},   {-1, "0kB"}};
  for (const Case& c : cases) {
    EXPECT_EQ(sizeText(c.bytes), c.text) << c.bytes;
  }
}

TEST_F(UtilitiesTest, TheReadOnlyQuestionGivesTheRoleOfTheButton) {
  struct Case {
    const char* press;
    int role;
  } cases[] = {{"Save as", QMessageBox::AcceptRole}, {"Cancel", QMessageBox::RejectRole}, {nullptr, -1}};
  for (const Case& c : cases) {
    QString title;
    // Queued before the question opens, because the call below blocks until the box is closed; the
    // timer then fires in the box's own event loop. The captured references stay valid for the
    // same reason.
    QTimer::singleShot(0, [&title, &c] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) {
        return;
      }
      title = box->windowTitle();
      for (QAbstractButton* button : box->buttons()) {
        if (c.press != nullptr && button->text() == c.press) {
          button->click();
          return;
        }
      }
      // Reached when no button is to be pressed or none has the wanted text; it closes the box
      // without a choice, which the last row expects as -1.
      box->reject();
    });
    EXPECT_EQ(askSaveAsForReadOnlyFile(nullptr), c.role) << (c.press ? c.press : "closed");
    EXPECT_EQ(title, "Read only file");
  }
}

TEST_F(UtilitiesTest, DefaultDocumentsFolder) {
  QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  QString device = officina::test::FrameworkScratchDir() + "/MyDocs/.documents";
  setenv("OFFICINA_DOCUMENTS_DIR", device.toUtf8().constData(), 1);
  // Both folders have to be gone first, as the choice depends on which of them exists. The steps
  // below then cover the device folder alone, and both together, where Documents wins.
  QDir(documents).removeRecursively();
  QDir(device).removeRecursively();
  EXPECT_EQ(defaultDocumentsFolder(), documents) << "neither exists: Documents is made";
  EXPECT_TRUE(QDir(documents).exists());
  QDir(documents).removeRecursively();
  QDir().mkpath(device);
  EXPECT_EQ(defaultDocumentsFolder(), device);
  QDir().mkpath(documents);
  EXPECT_EQ(defaultDocumentsFolder(), documents);
  unsetenv("OFFICINA_DOCUMENTS_DIR");
}

// The text has 10 characters, so 11 units are needed with the terminator. A null buffer turns the
// call into a query for the sizes, and the build text is given a size but not written.
uint32_t fakeVersion(uint16_t* version, uint32_t capacity, uint32_t* needed, uint16_t*, uint32_t, uint32_t* buildNeeded) {
  static const char16_t text[] = u"2.4.13.106";
  *needed = 11;
  *buildNeeded = 4;
  for (uint32_t i = 0; version != nullptr && i < capacity && i < 11; ++i) {
    version[i] = text[i];
  }
  return 0;
}

TEST_F(UtilitiesTest, EngineVersionNumbers) {
  // Starting at -1 shows that both numbers were really written.
  int major = -1;
  int minor = -1;
  EXPECT_EQ(engineVersionNumbers(fakeVersion, &major, &minor), 0);
  EXPECT_EQ(major, 2);
  EXPECT_EQ(minor, 4);
  EXPECT_EQ(engineVersionNumbers(nullptr, &major, &minor), 0x07370004);
}

}  // namespace
