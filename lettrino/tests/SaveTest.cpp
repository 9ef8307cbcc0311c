// The window's save roads over the fake engine: saving in place, save-as with its proposals, the
// suffix and the overwrite question, a read-only document, and the close question's Save.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

#include "framework/app/DApplicationSettings.h"
#include "framework/tests/support/FrameworkTestSupport.h"
#include "framework/tests/support/ScriptedQuestions.h"
#include "lettrino/DLTNFile.h"
#include "lettrino/LTNWindow.h"
#include "lettrino/LtnResults.h"
#include "lettrino/tests/WindowFixture.h"
#include "lettrino/tests/fake/FakeLtnEngine.h"

namespace {

using officina::test::ScriptedQuestions;

class SaveTest : public lettrino::test::WordWindowTest {
 protected:
  void SetUp() override {
    WordWindowTest::SetUp();
    docs = scratch + "/docs";
    QDir().mkpath(docs);
    setenv("OFFICINA_DOCUMENTS_DIR", QFile::encodeName(docs).constData(), 1);
    auto scripted = std::make_unique<ScriptedQuestions>();
    questions = scripted.get();
    window->setQuestions(std::move(scripted));
  }
  void TearDown() override {
    EXPECT_TRUE(questions->fileNames.empty() && questions->overwriteAnswers.empty() &&
                questions->unsavedAnswers.empty() && questions->readOnlyAnswers.empty())
        << "answers left over";
    unsetenv("OFFICINA_DOCUMENTS_DIR");
    WordWindowTest::TearDown();
  }
  QString makeFile(const QString& name, const QByteArray& bytes = "word bytes") {
    QFile file(docs + "/" + name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  }
  static QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
  }
  static std::vector<std::string> savedAs() { return fake::callsOf("ltn_file_save_file_as"); }

  QString docs;
  ScriptedQuestions* questions = nullptr;
};

TEST_F(SaveTest, AnOpenedDocumentIsSavedInPlaceWithoutQuestions) {
  ASSERT_EQ(0, Open(makeFile("Letter.doc")));
  fake::clearCalls();
  window->saveActionSlot();
  EXPECT_EQ(1u, fake::callsOf("ltn_file_save_file").size());
  EXPECT_TRUE(savedAs().empty());
  EXPECT_TRUE(questions->asked.isEmpty());
}

// A new document goes to save-as, which proposes the first free "Document<n>" of the documents
// folder and keeps the document's suffix on the name written.
TEST_F(SaveTest, ANewDocumentIsSavedUnderAFreeNumberedNameWithItsSuffix) {
  ASSERT_EQ(0, window->NewFileSlot());
  window->waitForPagination();
  questions->fileNames = {""};
  window->saveActionSlot();
  ASSERT_EQ(1, questions->proposals.size());
  EXPECT_EQ(docs + "/Document1.doc", questions->proposals[0]);
  EXPECT_TRUE(savedAs().empty());
  EXPECT_TRUE(window->documentFile()->isNewFile());

  makeFile("Document1.doc");
  questions->fileNames = {docs + "/Notes.txt"};
  window->saveActionSlot();
  ASSERT_EQ(2, questions->proposals.size());
  EXPECT_EQ(docs + "/Document2.doc", questions->proposals[1]);
  ASSERT_EQ(1u, savedAs().size());
  EXPECT_NE(std::string::npos, savedAs()[0].find('"' + (docs + "/Notes.txt.doc").toStdString() + '"')) << savedAs()[0];
  EXPECT_FALSE(window->documentFile()->isNewFile());
  EXPECT_EQ(docs + "/Notes.txt.doc", DApplicationSettings::instance()->recentDocument(0));
}

// The overwrite question names the final name; No asks for a name again; Yes writes over it, and a
// failed save brings the old file back untouched.
TEST_F(SaveTest, OverwritingAsksAboutTheFinalNameAndKeepsTheOldFileOnFailure) {
  ASSERT_EQ(0, Open(makeFile("Letter.doc")));
  const QString other = makeFile("Other.doc", "old bytes");
  fake::setCode("ltn_file_save_file_as", 0x07370106);
  questions->fileNames = {docs + "/Other", docs + "/Other"};
  questions->overwriteAnswers = {QMessageBox::No, QMessageBox::Yes};
  window->saveAsActionSlot();
  EXPECT_EQ((QStringList{"Save as", "File already exists: " + other, "Save as", "File already exists: " + other}),
            questions->asked);
  EXPECT_EQ(1u, savedAs().size());
  EXPECT_EQ(QByteArray("old bytes"), contents(other));
  EXPECT_EQ((QStringList{"Letter.doc", "Other.doc"}), QDir(docs).entryList(QDir::Files | QDir::Hidden));
  TakeInformationBoxes();
}

TEST_F(SaveTest, AReadOnlyDocumentAsksBeforeSavingUnderANewName) {
  if (geteuid() == 0) GTEST_SKIP() << "every file is writable for root";
  const QString path = makeFile("Locked.doc");
  QFile::setPermissions(path, QFile::ReadOwner);
  ASSERT_EQ(0, Open(path));
  fake::clearCalls();
  questions->readOnlyAnswers = {static_cast<int>(QMessageBox::RejectRole), static_cast<int>(QMessageBox::AcceptRole)};
  questions->fileNames = {docs + "/Copy.doc"};
  window->saveActionSlot();
  EXPECT_TRUE(fake::callsOf("ltn_file_save_file").empty());
  EXPECT_TRUE(savedAs().empty());
  window->saveActionSlot();
  EXPECT_TRUE(fake::callsOf("ltn_file_save_file").empty());
  ASSERT_EQ(1u, savedAs().size());
  EXPECT_EQ((QStringList{"Read only file", "Read only file", "Save as"}), questions->asked);
}

// Save in the close question: a save-as the user cancels keeps the window and its changes; a
// written document closes.
TEST_F(SaveTest, SavingFromTheCloseQuestionClosesOnlyWhenTheDocumentWasWritten) {
  ASSERT_EQ(0, window->NewFileSlot());
  window->waitForPagination();
  fake::engine().fileChanged = true;
  questions->unsavedAnswers = {QMessageBox::Save, QMessageBox::Save};
  questions->fileNames = {"", docs + "/Kept.doc"};
  EXPECT_FALSE(window->close());
  EXPECT_EQ(2, window->documentFile()->paginationState());
  EXPECT_TRUE(savedAs().empty());
  EXPECT_TRUE(window->close());
  EXPECT_EQ(1u, savedAs().size());
  EXPECT_EQ(0, window->documentFile()->paginationState());
}

// Ctrl+O and Ctrl+N with unsaved changes ask first: Cancel asks nothing of the framework and the
// document stays as it was; Discard hands the request on once, and the close that follows does not
// ask again; Save hands it on only once the document was written. Ctrl+S saves.
TEST_F(SaveTest, FileKeysAskAboutUnsavedChangesFirst) {
  ASSERT_EQ(0, Open(makeFile("Letter.doc")));
  QFile::setPermissions(docs + "/Letter.doc", QFile::ReadOwner | QFile::WriteOwner);
  fake::engine().fileChanged = true;
  QSignalSpy opens(window.get(), &IDocumentWindow::openFileSignal);
  QSignalSpy news(window.get(), &IDocumentWindow::newFileSignal);
  QWidget* view = window->viewPane();
  struct Case {
    const char* name;
    Qt::Key key;
    QMessageBox::StandardButton answer;
    int opens, news, saves;
  };
  const Case cases[] = {
      {"Ctrl+N, Cancel", Qt::Key_N, QMessageBox::Cancel, 0, 0, 0},
      {"Ctrl+O, Cancel", Qt::Key_O, QMessageBox::Cancel, 0, 0, 0},
      {"Ctrl+O, Discard", Qt::Key_O, QMessageBox::Discard, 1, 0, 0},
      {"Ctrl+N, Save", Qt::Key_N, QMessageBox::Save, 1, 1, 1},
  };
  for (const Case& c : cases) {
    questions->unsavedAnswers = {c.answer};
    QTest::keyClick(view, c.key, Qt::ControlModifier);
    QTest::keyRelease(view, Qt::Key_Control);
    EXPECT_EQ(c.opens, opens.count()) << c.name;
    EXPECT_EQ(c.news, news.count()) << c.name;
    EXPECT_EQ(c.saves, static_cast<int>(fake::callsOf("ltn_file_save_file").size())) << c.name;
    EXPECT_EQ(2, window->documentFile()->paginationState()) << c.name;
  }
  // Unchanged: no question.
  fake::engine().fileChanged = false;
  QTest::keyClick(view, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(2, news.count());
  // Ctrl+S writes the document.
  QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(2u, fake::callsOf("ltn_file_save_file").size());
}

// A close whose change check fails asks (it may have changes), and Cancel keeps the window.
TEST_F(SaveTest, ACloseWhoseChangeCheckFailsAsks) {
  ASSERT_EQ(0, Open(makeFile("Letter.doc")));
  fake::engine().codes["ltn_file_is_file_changed"] = 0x07370004;
  questions->unsavedAnswers = {QMessageBox::Cancel};
  EXPECT_FALSE(window->close());
  EXPECT_EQ(2, window->documentFile()->paginationState());
  EXPECT_EQ(1, officina::test::TakeInformationBoxes().size());
  questions->unsavedAnswers = {QMessageBox::Discard};
  EXPECT_TRUE(window->close());
  fake::engine().codes.erase("ltn_file_is_file_changed");
}

}  // namespace
