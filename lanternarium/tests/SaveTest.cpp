// The window's save roads over the fake engine: saving in place, save-as with its proposals, the
// suffix and the overwrite question, a read-only document, the close question for every answer,
// the New and Open commands, and sending.
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "framework/app/DApplicationSettings.h"
#include "framework/app/TextDomain.h"
#include "framework/tests/support/ScriptedQuestions.h"
#include "lanternarium/DLNTRFile.h"
#include "lanternarium/LntrResults.h"
#include "lanternarium/tests/WindowFixture.h"

namespace {

using lanternarium::test::PresentationWindowTest;
using lanternarium::test::TakeInformationBoxes;

class SaveTest : public PresentationWindowTest {
 protected:
  // Counts the saves in place. Saving under a name is another engine call and is looked at through
  // SavedAs.
  static size_t Saves() { return fake::callsOf("lntr_file_save_file").size(); }
  static std::vector<std::string> SavedAs() { return fake::callsOf("lntr_file_save_file_as"); }
  // A new presentation of the engine's.
  void NewPresentation() {
    // The record is emptied after the document is made, so the tests count only the saves that
    // follow.
    ASSERT_EQ(0, window->NewFileSlot());
    fake::clearCalls();
  }
};

TEST_F(SaveTest, AnOpenedPresentationIsSavedInPlaceWithoutQuestions) {
  const QString path = MakeDocument("Talk.ppt");
  ASSERT_EQ(0, window->OpenFileSlot(path));
  fake::clearCalls();
  window->saveSlot();
  EXPECT_EQ(1u, Saves());
  EXPECT_TRUE(SavedAs().empty());
  EXPECT_TRUE(questions->asked.isEmpty());
  // The fake engine writes this text when it saves, so finding it in the file shows that the bytes
  // from MakeDocument were really replaced.
  EXPECT_EQ("presentation 10 slides", Contents(path));
}

// A new presentation goes to save-as, which proposes the first free "Presentation<n>" of the
// documents folder and keeps the presentation's suffix on the name written.
TEST_F(SaveTest, ANewPresentationIsSavedUnderAFreeNumberedNameWithItsSuffix) {
  MakeDocument("Presentation1.ppt");
  NewPresentation();
  // The file that the new presentation has before its first save. It must be gone once the
  // presentation is saved under a real name.
  const QString reserved = window->documentFile()->fileName();
  // One name for each time save-as asks: the empty one cancels, "Plans" has no suffix and
  // "Plans.v2" has a foreign one.
  questions->fileNames = {"", docs + "/Plans", docs + "/Plans.v2"};
  window->saveSlot();
  ASSERT_EQ(1, questions->proposals.size());
  // "Presentation1.ppt" is taken by the file made above, so the first free number is 2.
  EXPECT_EQ(docs + "/Presentation2.ppt", questions->proposals[0]);
  // The name was cancelled, so nothing is written and the title stays as it was.
  EXPECT_TRUE(SavedAs().empty());
  EXPECT_EQ("Presentation1.ppt", window->windowTitle());
  window->saveAsSlot();
  EXPECT_EQ(std::vector<std::string>{"lntr_file_save_file_as file \"" + (docs + "/Plans.ppt").toStdString() + "\" 1"},
            SavedAs());
  EXPECT_FALSE(QFile::exists(reserved));
  EXPECT_EQ("Plans.ppt", window->windowTitle());
  // A name with another suffix keeps it and gets the presentation's after it.
  window->saveAsSlot();
  EXPECT_TRUE(QFile::exists(docs + "/Plans.v2.ppt"));
  EXPECT_EQ("Plans.v2.ppt", window->windowTitle());
}

TEST_F(SaveTest, OverwritingAsksAboutTheFinalNameAndNoAsksForAnotherName) {
  const QString old = MakeDocument("Old.pptx", "old bytes");
  // Set before the document is opened, so that the presentation counts as a pptx and "Old" becomes
  // "Old.pptx".
  fake::engine().openedFormat = LNTR_FORMAT_PPTX;
  ASSERT_EQ(0, window->OpenFileSlot(MakeDocument("Talk.pptx")));
  fake::clearCalls();
  // The typed name has no suffix and no such file exists. Only the finished name "Old.pptx" does,
  // so the question can be asked only if the suffix is added first. After No the name is asked for
  // again, which makes two proposals in one saveAsSlot call.
  questions->fileNames = {docs + "/Old", docs + "/Old"};
  questions->overwriteAnswers = {QMessageBox::No, QMessageBox::Yes};
  window->saveAsSlot();
  EXPECT_EQ(2, questions->proposals.size());
  EXPECT_EQ("presentation 10 slides", Contents(old));
  EXPECT_EQ("Old.pptx", window->windowTitle());
  EXPECT_TRUE(questions->overwriteAnswers.empty());
}

TEST_F(SaveTest, AReadOnlyPresentationAsksBeforeSavingUnderANewName) {
  const QString path = MakeDocument("Fixed.ppt", "fixed bytes");
  QFile::setPermissions(path, QFile::ReadOwner);
  ASSERT_EQ(0, window->OpenFileSlot(path));
  fake::engine().fileChanged = true;
  fake::clearCalls();
  // Rejecting the question ends the save before the engine is called, so the count stays at 0.
  questions->readOnlyAnswers = {QMessageBox::RejectRole};
  window->saveSlot();
  EXPECT_EQ(0u, Saves());
  // Closing: Save, then Cancel at the read-only question keeps the window and the changes.
  questions->unsavedAnswers = {QMessageBox::Save};
  questions->readOnlyAnswers = {QMessageBox::RejectRole};
  EXPECT_FALSE(window->close());
  // Accepting leads on to save-as, where "Copy" gets the suffix ".ppt". The read-only file itself
  // must keep its bytes.
  questions->readOnlyAnswers = {QMessageBox::AcceptRole};
  questions->fileNames = {docs + "/Copy"};
  window->saveSlot();
  EXPECT_EQ("fixed bytes", Contents(path));
  EXPECT_EQ("presentation 10 slides", Contents(docs + "/Copy.ppt"));
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// A save that fails keeps the window, the changes and the document as it was.
TEST_F(SaveTest, AFailedSaveKeepsTheWindowAndTheDocument) {
  const QString path = MakeDocument("Talk.ppt", "stored bytes");
  ASSERT_EQ(0, window->OpenFileSlot(path));
  // Makes the presentation count as changed, since an unchanged one would close without a
  // question.
  fake::engine().fileChanged = true;
  fake::setCode("lntr_file_save_file", 0x07370107);
  questions->unsavedAnswers = {QMessageBox::Save};
  EXPECT_FALSE(window->close());
  EXPECT_EQ("stored bytes", Contents(path));
  EXPECT_EQ(2, TakeInformationBoxes().size());
  // Asked again on the next close.
  questions->unsavedAnswers = {QMessageBox::Discard};
  // The engine's save still has its failing code, so the close can succeed only because Discard
  // does not save.
  EXPECT_TRUE(window->close());
}

// The unchanged case has no answer prepared because no question may come. Only Save calls the
// engine, and Cancel alone keeps the window open.
TEST_F(SaveTest, ClosingGoesByTheAnswer) {
  struct Case {
    const char* name;
    bool changed;
    std::deque<QMessageBox::StandardButton> answers;
    bool closed;
    size_t saves;
  } const cases[] = {
      {"unchanged", false, {}, true, 0},
      {"cancel", true, {QMessageBox::Cancel}, false, 0},
      {"discard", true, {QMessageBox::Discard}, true, 0},
      {"save", true, {QMessageBox::Save}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case needs its own window, because most of them close the one they use.
    NewWindow();
    ASSERT_EQ(0, window->OpenFileSlot(MakeDocument("Talk.ppt")));
    fake::engine().fileChanged = c.changed;
    fake::clearCalls();
    questions->unsavedAnswers = c.answers;
    EXPECT_EQ(c.closed, window->close());
    EXPECT_EQ(c.saves, Saves());
    TakeInformationBoxes();
  }
}

TEST_F(SaveTest, ACloseWhoseChangeCheckFailsAsks) {
  ASSERT_EQ(0, window->OpenFileSlot(MakeDocument("Talk.ppt")));
  // When the engine cannot say whether there are changes, the window asks as if there were, so
  // that no work is lost unnoticed. The code stays set, so the second close asks again.
  fake::setCode("lntr_file_is_file_changed", 0x07372B01);
  questions->unsavedAnswers = {QMessageBox::Cancel};
  EXPECT_FALSE(window->close());
  EXPECT_EQ(1, TakeInformationBoxes().size());
  questions->unsavedAnswers = {QMessageBox::Discard};
  EXPECT_TRUE(window->close());
}

// Ctrl+N and Ctrl+O hand the document over only when it may go; the close that follows asks no
// second time.
TEST_F(SaveTest, NewAndOpenCommandsAskAboutUnsavedChangesFirst) {
  ASSERT_EQ(0, window->OpenFileSlot(MakeDocument("Talk.ppt")));
  fake::engine().fileChanged = true;
  QSignalSpy newRequests(window.get(), &IDocumentWindow::newFileSignal);
  QSignalSpy openRequests(window.get(), &IDocumentWindow::openFileSignal);
  // Closes the window while the signal is still being sent, as a program that puts another
  // document in its place may do. The answer already given must hold for this close as well.
  QObject::connect(window.get(), &IDocumentWindow::newFileSignal, window.get(), &QWidget::close);
  questions->unsavedAnswers = {QMessageBox::Cancel};
  window->NewFileCommandSlot();
  EXPECT_EQ(0, newRequests.count());
  // Save is chosen but fails, so the open request must not go out: the changes are still unsaved.
  fake::setCode("lntr_file_save_file", 0x07370107);
  questions->unsavedAnswers = {QMessageBox::Save};
  window->OpenFileCommandSlot();
  EXPECT_EQ(0, openRequests.count());
  TakeInformationBoxes();
  questions->unsavedAnswers = {QMessageBox::Discard};
  window->NewFileCommandSlot();
  EXPECT_EQ(1, newRequests.count());
  EXPECT_FALSE(window->isVisible());
  // The single Discard was used up, and none was left for a second question from the close.
  EXPECT_TRUE(questions->unsavedAnswers.empty());
}

TEST_F(SaveTest, SendingSavesAChangedOrNewPresentationFirst) {
  // The answers are for the question before sending, and the names are for the save-as that a new
  // presentation needs. Where saving is refused or cancelled, nothing may be sent.
  struct Case {
    const char* name;
    bool fresh;
    bool changed;
    std::deque<QMessageBox::StandardButton> answers;
    std::deque<QString> names;
    bool sent;
  } const cases[] = {
      {"unchanged", false, false, {}, {}, true},
      {"changed, not saved", false, true, {QMessageBox::No}, {}, false},
      {"changed and saved", false, true, {QMessageBox::Yes}, {}, true},
      {"new, save-as cancelled", true, false, {QMessageBox::Yes}, {""}, false},
      {"new and saved", true, false, {QMessageBox::Yes}, {"Sent"}, true},
  };
  QStringList& mailed = officina::test::MailedAttachments();
  // This setting is shared by the whole process, so it is put back to null after the loop and
  // later tests do not send into this test's list.
  DOssoHelper::setComposeMailFunction(officina::test::RecordMail);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewWindow();
    // The pointer is just the address of the list of mailed files, with no real osso context
    // behind it.
    window->setOssoContext(reinterpret_cast<osso_context_t*>(&mailed));
    if (c.fresh) {
      NewPresentation();
    } else {
      ASSERT_EQ(0, window->OpenFileSlot(MakeDocument("Talk.ppt")));
    }
    fake::engine().fileChanged = c.changed;
    questions->sendAnswers = c.answers;
    // An empty name is passed on unchanged because it means that save-as is cancelled. Adding the
    // folder would turn it into a path.
    for (const QString& name : c.names) questions->fileNames.push_back(name.isEmpty() ? name : docs + "/" + name);
    mailed.clear();
    window->sendSlot();
    // The name is read after sending, so for a new presentation it is the one just saved under and
    // not the file it had before.
    EXPECT_EQ(c.sent ? QStringList{"file://" + window->documentFile()->fileName()} : QStringList(), mailed);
    TakeInformationBoxes();
  }
  DOssoHelper::setComposeMailFunction(nullptr);
}

TEST_F(SaveTest, ASavedAsNameJoinsTheRecentDocuments) {
  NewPresentation();
  questions->fileNames = {docs + "/Kept"};
  // Made after the new presentation, so only the change that save-as brings is counted.
  QSignalSpy recent(DApplicationSettings::instance(), &DApplicationSettings::recentDocumentsChangedSignal);
  window->saveAsSlot();
  EXPECT_EQ(1, recent.count());
}

}  // namespace
