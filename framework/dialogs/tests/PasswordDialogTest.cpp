/*
 * Plays the document window's side of the password prompt and checks what the dialog asks, returns
 * and forgets. Ok makes the dialog emit PasswordCheckSignal with the text and a pointer for the
 * result; the fake window writes a code there and either closes the dialog or empties it for
 * another try. runDialog queues the user's steps before exec blocks. The last tests check that a
 * typed text cannot be brought back by undo and turns up in no message or scratch file.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "framework/dialogs/PasswordDialog.h"
#include "framework/tests/support/FrameworkTestSupport.h"

namespace {

const char kRightPassword[] = "Tr0ub4dor&3";
const char kWrongPassword[] = "correct horse";
// Any code other than 0 would do: the tests check that it comes back through checkResult.
const int32_t kPasswordWrong = 0x07371732;

// The document window's part: tries each text and either closes the dialog or asks again.
class FakeDocumentWindow : public QWidget {
 public:
  // Stores the result through the pointer in both cases. The right text closes the dialog with 1,
  // which becomes exec's return value; a wrong one leaves it open and empty.
  void tryPassword(PasswordDialog* dialog, const QString& text, int32_t* result) {
    ++tries;
    if (text == kRightPassword) {
      *result = 0;
      dialog->done(1);
      return;
    }
    *result = kPasswordWrong;
    dialog->clearPassword();
  }
  int tries = 0;
};

// Global because Qt's message handler is a plain function and has no place for a test's own state.
QStringList capturedMessages;

void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message) { capturedMessages << message; }

class PasswordDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    officina::test::FrameworkApplication();
    window = std::make_unique<FakeDocumentWindow>();
    dialog = new PasswordDialog(window.get(), "/docs/locked.xls");
    // The window is the connection's context, so the lambda is dropped with it. Both objects live
    // in one thread, so the slot runs during the emit and the result is written before the dialog
    // goes on.
    QObject::connect(dialog, &PasswordDialog::PasswordCheckSignal, window.get(),
                     [this](const QString& text, int32_t* result) { window->tryPassword(dialog, text, result); });
  }
  // The window deletes the dialog, as its parent.
  void TearDown() override { window.reset(); }

  // Runs exec with steps acting on the modal dialog; a dialog still open after them is rejected,
  // so that no test can hang.
  int runDialog(const std::function<void(PasswordDialog*)>& steps) {
    // Fires once exec's event loop is running, when the dialog has become the active modal widget.
    QTimer::singleShot(0, [steps] {
      auto* shown = qobject_cast<PasswordDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(shown, nullptr);
      steps(shown);
    });
    // The dialog is the timer's context, so a timer still pending when the window deletes the
    // dialog does not fire.
    QTimer::singleShot(5000, dialog, &QDialog::reject);
    return dialog->exec();
  }

  static QLineEdit* field(PasswordDialog* shown) { return shown->findChild<QLineEdit*>("passwordEdit"); }
  static void typeAndConfirm(PasswordDialog* shown, const char* text) {
    // An empty text types nothing, which leaves a plain press of Ok.
    QTest::keyClicks(field(shown), text);
    QTest::mouseClick(shown->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
  }

  std::unique_ptr<FakeDocumentWindow> window;
  PasswordDialog* dialog = nullptr;
};

TEST_F(PasswordDialogTest, IsBuiltAsAPasswordPrompt) {
  EXPECT_EQ(dialog->windowTitle(), "Password required");
  EXPECT_EQ(dialog->filePath(), "/docs/locked.xls");
  EXPECT_EQ(dialog->checkResult(), 0);
  QLineEdit* edit = field(dialog);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
  EXPECT_EQ(edit->completer(), nullptr);
  auto* buttons = dialog->findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(buttons->standardButtons(), QDialogButtonBox::Ok);
  EXPECT_EQ(buttons->orientation(), Qt::Vertical);
}

// An empty field is still a try: the signal goes out once with an empty text. The fake window
// counts that as wrong, so the dialog stays open until it is rejected.
TEST_F(PasswordDialogTest, OkOnAnEmptyFieldStillAsks) {
  QSignalSpy asked(dialog, &PasswordDialog::PasswordCheckSignal);
  int result = runDialog([](PasswordDialog* shown) {
    typeAndConfirm(shown, "");
    EXPECT_TRUE(shown->isVisible());
    shown->reject();
  });
  EXPECT_EQ(result, 0);
  ASSERT_EQ(asked.count(), 1);
  EXPECT_EQ(asked.at(0).at(0).toString(), "");
}

TEST_F(PasswordDialogTest, AWrongPasswordEmptiesTheFieldAndTheRightOneCloses) {
  int result = runDialog([](PasswordDialog* shown) {
    typeAndConfirm(shown, kWrongPassword);
    EXPECT_TRUE(shown->isVisible());
    // Holds the code of the latest try: the wrong one here, and 0 once the right text has been
    // accepted.
    EXPECT_EQ(shown->checkResult(), kPasswordWrong);
    EXPECT_EQ(shown->password(), "");
    typeAndConfirm(shown, kRightPassword);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(dialog->checkResult(), 0);
  EXPECT_EQ(window->tries, 2);
}

TEST_F(PasswordDialogTest, ClosingWithoutOkAsksNothing) {
  QSignalSpy asked(dialog, &PasswordDialog::PasswordCheckSignal);
  int result = runDialog([](PasswordDialog* shown) {
    QTest::keyClicks(field(shown), kWrongPassword);
    // The text was typed but never confirmed, so no signal goes out and the result keeps its
    // initial 0; the field is emptied all the same.
    shown->close();
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(asked.count(), 0);
  EXPECT_EQ(dialog->checkResult(), 0);
  EXPECT_EQ(dialog->password(), "");
}

TEST_F(PasswordDialogTest, TheFieldForgetsThePasswordWithItsUndoHistory) {
  QLineEdit* edit = field(dialog);
  QTest::keyClicks(edit, kWrongPassword);
  dialog->clearPassword();
  // Emptying the text is not enough: a line edit that kept its undo history would give the
  // password back on undo.
  EXPECT_FALSE(edit->isUndoAvailable());
  edit->undo();
  EXPECT_EQ(edit->text(), "");

  // After a try the receiver leaves the field alone; the dialog still empties it.
  QObject::disconnect(dialog, &PasswordDialog::PasswordCheckSignal, window.get(), nullptr);
  // With the receiver disconnected nobody calls clearPassword, so the emptying seen below is
  // doneSlot's own work.
  QTest::keyClicks(edit, kWrongPassword);
  dialog->doneSlot();
  EXPECT_EQ(edit->text(), "");
  EXPECT_FALSE(edit->isUndoAvailable());
}

// Searches every readable file under folder, hidden ones and subfolders included, for the bytes of
// needle. Files that cannot be opened are skipped, and each is read whole, so folder should be
// small.
bool treeHolds(const QString& folder, const QByteArray& needle) {
  QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle)) {
      return true;
    }
  }
  return false;
}

TEST_F(PasswordDialogTest, ThePasswordReachesNoLogAndNoFile) {
  capturedMessages.clear();
  QtMessageHandler previous = qInstallMessageHandler(captureMessage);
  int result = runDialog([](PasswordDialog* shown) {
    typeAndConfirm(shown, kWrongPassword);
    typeAndConfirm(shown, kRightPassword);
  });
  // The former handler is back before the checks, so a failing one does not leave the capture in
  // place for later tests.
  qInstallMessageHandler(previous);
  EXPECT_EQ(result, 1);
  for (const QString& message : capturedMessages) {
    EXPECT_FALSE(message.contains(kWrongPassword) || message.contains(kRightPassword)) << message.toStdString();
  }
  for (const char* secret : {kWrongPassword, kRightPassword}) {
    QString text = QString::fromLatin1(secret);
    // The bytes a QString holds in memory, two for each unit, so eleven characters make 22 bytes.
    // A file written from that memory would not match the UTF-8 form, hence both searches.
    QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    EXPECT_FALSE(treeHolds(officina::test::FrameworkScratchDir(), text.toUtf8()));
    EXPECT_FALSE(treeHolds(officina::test::FrameworkScratchDir(), utf16));
  }
}

}  // namespace
