// The document window over the fake engine: opening and its failures, the locked-file notice, new
// workbooks, and saving, save-as, sending, closing and the open/new commands for every answer.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QSlider>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

#include "cellarium/CELPropertiesDialog.h"
#include "cellarium/CELWindow.h"
#include "cellarium/DCELFile.h"
#include "cellarium/DCELLockedFileDialog.h"
#include "cellarium/DCELScrollViewPane.h"
#include "cellarium/tests/WindowTestSupport.h"
#include "cellarium/tests/fake/FakeCelEngine.h"
#include "framework/app/DApplicationSettings.h"
#include "framework/device/MaemoAttributes.h"
#include "framework/device/QMaemo5InformationBox.h"
#include "framework/dialogs/AboutDialog.h"
#include "framework/dialogs/DZoomSlider.h"
#include "framework/dialogs/PasswordDialog.h"

namespace {

using cellarium::test::AnswerNextModal;
using cellarium::test::MakeDocument;
using cellarium::test::PrepareWindowTest;
using cellarium::test::ScriptedQuestions;

// Collects from every widget that exists, visible or not. A box from an earlier step still counts
// until it is deleted, so tests that compare the whole list need closeBoxes() between their steps.
QStringList shownBoxes() {
  QStringList texts;
  for (QWidget* widget : QApplication::allWidgets()) {
    if (auto* box = qobject_cast<QMaemo5InformationBox*>(widget)) {
      texts << box->text();
    }
  }
  return texts;
}

// Deletes the boxes at once: deleteLater() only queues the deletion, and sending the deferred
// events carries it out, so a following shownBoxes() starts from an empty list.
void closeBoxes() {
  for (QWidget* widget : QApplication::allWidgets()) {
    if (auto* box = qobject_cast<QMaemo5InformationBox*>(widget)) {
      box->deleteLater();
    }
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Refers to the list shared with the mail support code, so it outlives each test and has to be
// cleared in SetUp.
QStringList& mailed = officina::test::MailedAttachments();

// Builds an initialized window over the fake engine for each test, with scripted answers in place
// of the question boxes. The engine, the mail list and the information boxes are global to the
// process, so they are cleared before the window is made.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch = PrepareWindowTest();
    fake::reset();
    closeBoxes();
    mailed.clear();
    DOssoHelper::setComposeMailFunction(officina::test::RecordMail);
    window = std::make_unique<CELWindow>(nullptr);
    auto scripted = std::make_unique<ScriptedQuestions>();
    // The window takes ownership of the questions, so this raw pointer is kept to script them
    // later. It is valid only as long as the window lives.
    questions = scripted.get();
    window->setQuestions(std::move(scripted));
    // The context is merely the address of the mail list under another type, so nothing these
    // tests reach may use it as a real OSSO context.
    window->setOssoContext(reinterpret_cast<osso_context_t*>(&mailed));
    // A fatal failure here skips the test body, while TearDown still runs.
    ASSERT_EQ(0, window->Init());
  }
  void TearDown() override {
    // The window goes first so that it gives back its engine instance before the count is checked.
    // A count other than 0 means that an instance was leaked or released twice.
    window.reset();
    closeBoxes();
    DOssoHelper::setComposeMailFunction(nullptr);
    EXPECT_EQ(0, fake::engine().instances);
  }
  QString open(const QString& name = "Budget.xls") {
    QString path = MakeDocument(name);
    // EXPECT is used because an ASSERT can't return from a function that returns a value. A test
    // goes on after a failed open.
    EXPECT_EQ(0, window->OpenFileSlot(path));
    return path;
  }
  // Writes to the selected cell, which marks the workbook as changed. As the ASSERT sits in a
  // helper, its failure ends only the helper.
  void edit() { ASSERT_EQ(0u, window->bridge()->setCellContents("42", nullptr)); }
  // Sends a close event as the window system would; true when the window accepted it.
  bool closeRequest() {
    // A QCloseEvent starts out accepted, so false means that the window explicitly ignored it.
    QCloseEvent event;
    QApplication::sendEvent(window.get(), &event);
    return event.isAccepted();
  }
  QString docs(const QString& name) const { return scratch + "/docs/" + name; }

  QString scratch;
  std::unique_ptr<CELWindow> window;
  ScriptedQuestions* questions = nullptr;
};

TEST_F(WindowTest, OpeningShowsTheFirstSheetUnderTheFilesName) {
  fake::engine().sheetCount = 2;
  // The engine begins on the second sheet, so the 0 expected after opening shows that the window
  // switched sheets itself.
  fake::engine().activeSheet = 1;
  open();
  EXPECT_EQ("Budget.xls", window->windowTitle());
  EXPECT_EQ(0, fake::engine().activeSheet);
  // 144 is the resolution at normal zoom; the zoom key test expects one and a half times as much,
  // 216, at 150.
  EXPECT_EQ(144, fake::engine().dpi);
  EXPECT_FALSE(testMaemoAttribute(window.get(), MaemoAttribute::ShowProgressIndicator));
  EXPECT_TRUE(fake::engine().workingFolder.startsWith(scratch + "/working/Cellarium-"));
}

TEST_F(WindowTest, TheWorkingFolderIsPrivate) {
  struct stat info;
  // lstat doesn't follow symbolic links, so a link put in place of the folder would fail the
  // directory check below.
  ASSERT_EQ(0, lstat(QFile::encodeName(window->workingFolder()).constData(), &info));
  EXPECT_EQ(0700u, info.st_mode & 0777);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(WindowTest, AWorkingFolderOpenToOthersIsRefused) {
  window.reset();
  // Clears the engine after the first window is gone, so that the calls checked below come from
  // the second window alone.
  fake::reset();
  QString unsafe = QString("%1/working/Cellarium-%2").arg(scratch).arg(getuid());
  // The folder was already created by Init() in SetUp and is named after the user id. Giving it
  // read and search rights for others must make the next window refuse it rather than reuse it.
  ASSERT_EQ(0, chmod(QFile::encodeName(unsafe).constData(), 0755));
  auto other = std::make_unique<CELWindow>(nullptr);
  EXPECT_EQ(0x0737010B, other->Init());
  // The folder is checked before an engine instance is requested, so a refusal leaves nothing to
  // release.
  EXPECT_EQ(0, fake::engine().called("cel_get_file_instance"));
}

TEST_F(WindowTest, OpeningFailuresShowTheirMessage) {
  struct Case {
    uint32_t code;
    const char* message;
  } cases[] = {{0x07370103, "Unknown error"},
               {0x0737174F, "This file cannot be opened because it is not a valid MS Excel 97-2008 file."},
               {0x07371752, "This file cannot be opened because it appears to be corrupt."}};
  for (const Case& c : cases) {
    // The list of boxes is compared as a whole below, so the previous case's box has to go first.
    closeBoxes();
    fake::engine().failures["cel_open_file"] = c.code;
    EXPECT_EQ(static_cast<int32_t>(c.code), window->OpenFileSlot(MakeDocument("Broken.xls")));
    EXPECT_EQ(QStringList{"<font color=\"black\">" + QString(c.message) + "</font>"}, shownBoxes());
    // The progress indicator must be taken down when opening fails too, not only after a success.
    EXPECT_FALSE(testMaemoAttribute(window.get(), MaemoAttribute::ShowProgressIndicator));
  }
}

TEST_F(WindowTest, ALockedWorkbookShowsItsCellsUnderTheirSheets) {
  fake::engine().sheetCount = 2;
  fake::engine().titles = {"Plan", "Costs"};
  fake::engine().locked = true;
  // The first number is the sheet and the last two are column and row from zero: 1, 2 on sheet 0
  // is B3 under "Plan", and 0, 0 on sheet 1 is A1 under "Costs".
  fake::engine().unsupported = {{0, 0, 0, 0, 0, 1, 2}, {0, 0, 0, 0, 0, 2, 3}, {1, 0, 0, 0, 0, 0, 0}};
  QStringList listed;
  QString title;
  // The notice is modal and appears while open() is still running, so its answer has to be in
  // place beforehand.
  AnswerNextModal([&](QWidget* modal) {
    auto* notice = qobject_cast<DCELLockedFileDialog*>(modal);
    ASSERT_NE(nullptr, notice);
    title = notice->windowTitle();
    for (int i = 0; i < notice->cellList()->count(); ++i) listed << notice->cellList()->item(i)->text();
    notice->accept();
  });
  open();
  EXPECT_EQ("Locked file", title);
  EXPECT_EQ((QStringList{"Plan:", "B3", "C4", "Costs:", "A1"}), listed);
  // Accepting the notice leaves the workbook open under its name.
  EXPECT_EQ("Budget.xls", window->windowTitle());
}

TEST_F(WindowTest, APasswordIsAskedForUntilItIsRight) {
  fake::engine().password = "password";
  QStringList seen;
  bool fieldEmptied = false;
  // One run of the handler makes both tries in the same dialog: the wrong password must leave it
  // open with an emptied field and a message, and the right one then ends it.
  std::function<void(QWidget*)> answer = [&](QWidget* modal) {
    auto* dialog = qobject_cast<PasswordDialog*>(modal);
    ASSERT_NE(nullptr, dialog);
    auto* field = dialog->findChild<QLineEdit*>("passwordEdit");
    field->setText("wrong");
    dialog->doneSlot();
    seen << shownBoxes();
    // This is read before the second password is typed, which would hide whether the field was
    // emptied.
    fieldEmptied = field->text().isEmpty();
    EXPECT_TRUE(dialog->isVisible()) << "the dialog stays for another try";
    field->setText("password");
    dialog->doneSlot();
  };
  AnswerNextModal(answer);
  EXPECT_EQ(0, window->OpenFileSlot(MakeDocument("Locked.xls")));
  EXPECT_EQ(QStringList{"<font color=\"black\">The password entered is invalid. Please make sure you are entering "
                        "it correctly.</font>"},
            seen);
  EXPECT_TRUE(fieldEmptied);
  EXPECT_EQ("password", fake::engine().passwordGiven);
  EXPECT_EQ("Locked.xls", window->windowTitle());
  for (QWidget* widget : QApplication::allWidgets()) {
    // The timeout is in milliseconds, so the message about the password stays for three seconds.
    if (auto* box = qobject_cast<QMaemo5InformationBox*>(widget)) EXPECT_EQ(3000, box->timeout());
  }
}

TEST_F(WindowTest, CancellingThePasswordEndsTheOpenSilently) {
  fake::engine().password = "password";
  AnswerNextModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
  // Cancelling comes back as an error code of its own, so the caller can tell that nothing was
  // opened, but no message is shown for it.
  EXPECT_EQ(0x0737000A, window->OpenFileSlot(MakeDocument("Locked.xls")));
  EXPECT_TRUE(shownBoxes().isEmpty());
  EXPECT_FALSE(fake::engine().open);
}

TEST_F(WindowTest, NewWorkbooksTakeTheFormatOfTheSetting) {
  struct Case {
    int setting;
    const char* title;
  } cases[] = {{1, "Book1.xlsx"}, {0, "Book1.xls"}, {2, "Book1.xls"}};
  for (const Case& c : cases) {
    DApplicationSettings::instance()->setCommonInt("NewFileType", c.setting);
    ASSERT_EQ(0, window->NewFileSlot());
    EXPECT_EQ(c.title, window->windowTitle());
    QString temporary = window->bridge()->fileName();
    // The title shows a book name, but until it is saved the workbook lives in a temporary file in
    // the window's private folder. Closing the workbook removes that file.
    EXPECT_TRUE(temporary.startsWith(window->workingFolder() + "/CEL")) << temporary.toStdString();
    window->CloseFileSlot();
    EXPECT_FALSE(QFileInfo::exists(temporary));
  }
}

TEST_F(WindowTest, SavingAnUnchangedNamedWorkbookRewritesItWithNotices) {
  open();
  window->saveActionSlot();
  // Saving doesn't skip an unchanged workbook: the engine writes it once, and since it already has
  // a name no question is asked.
  EXPECT_EQ(1, fake::engine().called("cel_save_file"));
  EXPECT_TRUE(shownBoxes().contains("<font color=\"black\">Saved</font>"));
  EXPECT_TRUE(questions->asked.isEmpty());
}

// The return code can't tell a cancelled save from a completed one, because both give 0. Callers
// have to look at the role, which is Accept only when a file was written.
TEST_F(WindowTest, DoSaveReportsAcceptOnlyWhenTheWorkbookWasWritten) {
  struct Case {
    const char* name;
    bool newFile;
    bool readOnly;
    std::deque<int> readOnlyAnswers;
    // An empty name stands for a cancelled file chooser.
    std::deque<QString> fileNames;
    QMessageBox::ButtonRole role;
  } cases[] = {
      {"new, chooser cancelled", true, false, {}, {""}, QMessageBox::RejectRole},
      {"new, saved", true, false, {}, {"Budget"}, QMessageBox::AcceptRole},
      {"read-only, declined", false, true, {QMessageBox::RejectRole}, {}, QMessageBox::RejectRole},
      {"read-only, box closed", false, true, {QMessageBox::InvalidRole}, {}, QMessageBox::RejectRole},
      {"read-only, saved as", false, true, {QMessageBox::AcceptRole}, {"Copy"}, QMessageBox::AcceptRole},
      {"read-only, save-as cancelled", false, true, {QMessageBox::AcceptRole}, {""}, QMessageBox::RejectRole},
      {"named", false, false, {}, {}, QMessageBox::AcceptRole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window->CloseFileSlot();
    // Files left by earlier cases would raise the overwrite question, for which this test scripts
    // no answer.
    QFile::remove(docs("Budget.xls"));
    QFile::remove(docs("Copy.xls"));
    // Set before the workbook is opened, so that the window meets a read-only document from the
    // start.
    fake::engine().writeProtected = c.readOnly;
    if (c.newFile) {
      ASSERT_EQ(0, window->NewFileSlot());
    } else {
      open("Original.xls");
    }
    questions->readOnlyAnswers = c.readOnlyAnswers;
    // An empty name is passed on unchanged, because docs() would turn it into the path of the
    // folder and no longer signal a cancel.
    for (const QString& name : c.fileNames) questions->fileNames.push_back(name.isEmpty() ? name : docs(name));
    // doSave() never leaves InvalidRole on success or cancel here, so this start value shows
    // whether the role was written.
    QMessageBox::ButtonRole role = QMessageBox::InvalidRole;
    EXPECT_EQ(0u, window->doSave(&role));
    EXPECT_EQ(c.role, role);
    // Empty queues prove that each scripted question was really asked.
    EXPECT_TRUE(questions->readOnlyAnswers.empty());
    EXPECT_TRUE(questions->fileNames.empty());
  }
}

TEST_F(WindowTest, AFailedSaveShowsItsMessageAndLeavesTheRole) {
  open();
  edit();
  fake::engine().failures["cel_save_file"] = 0x07371736;
  QMessageBox::ButtonRole role = QMessageBox::InvalidRole;
  EXPECT_EQ(0x07371736u, window->doSave(&role));
  // On an error the caller's role stays untouched, so it must be initialized by the caller and the
  // return code checked first.
  EXPECT_EQ(QMessageBox::InvalidRole, role);
  EXPECT_TRUE(shownBoxes().contains(
      "<font color=\"black\">The file was created with a password to modify and can't be modified.</font>"));
  bool changed = false;
  window->bridge()->isFileChanged(&changed);
  // A failed save must not clear the changed mark, or a later close would drop the edit without
  // asking.
  EXPECT_TRUE(changed);
}

TEST_F(WindowTest, SaveAsAppendsTheSuffixThenAsksAboutTheFinalName) {
  open();
  QFile::copy(docs("Budget.xls"), docs("Report.xls"));
  // "Report" becomes Report.xls, which exists, and the No leads back to the chooser. The second
  // name ends in .XLS, which isn't taken as the suffix, so the file is written as Summary.XLS.xls.
  // The overwrite question must name the completed path, since asking about plain "Report" would
  // miss the existing file.
  questions->fileNames = {docs("Report"), docs("Summary.XLS")};
  questions->overwriteAnswers = {QMessageBox::No};
  EXPECT_EQ(0u, window->saveAsActionSlot());
  EXPECT_EQ(QStringList({"Save as", "File already exists: " + docs("Report.xls"), "Save as"}), questions->asked);
  EXPECT_EQ(docs("Summary.XLS.xls"), window->bridge()->fileName());
  EXPECT_EQ("Summary.XLS.xls", window->windowTitle());
  // The recent documents list gets the final name too, not the one that was typed.
  EXPECT_EQ(docs("Summary.XLS.xls"), DApplicationSettings::instance()->recentDocument(0));
}

TEST_F(WindowTest, SaveAsOverAnExistingFileReplacesItOnlyOnceWritten) {
  open();
  MakeDocument("Old.xls");
  questions->fileNames = {docs("Old.xls")};
  questions->overwriteAnswers = {QMessageBox::Yes};
  // The overwrite is confirmed but the write fails. The old file must then be back with its
  // content, and the window must still belong to Budget.xls.
  fake::engine().failures["cel_save_file_as"] = 0x07370105;
  EXPECT_EQ(0x07370105u, window->saveAsActionSlot());
  EXPECT_EQ(docs("Budget.xls"), window->bridge()->fileName());
  QFile old(docs("Old.xls"));
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ("workbook bytes", old.readAll()) << "the replaced file is back";
  old.close();

  fake::engine().failures.clear();
  questions->fileNames = {docs("Old.xls")};
  questions->overwriteAnswers = {QMessageBox::Yes};
  EXPECT_EQ(0u, window->saveAsActionSlot());
  EXPECT_EQ(docs("Old.xls"), window->bridge()->fileName());
  // Hidden files are listed as well, so that a leftover copy of the replaced file would show up as
  // a third entry.
  EXPECT_EQ(QStringList({"Budget.xls", "Old.xls"}),
            QDir(scratch + "/docs").entryList(QDir::Files | QDir::Hidden, QDir::Name));
}

TEST_F(WindowTest, SaveAsProposesBookNamesForNewWorkbooksAndTheNameOtherwise) {
  ASSERT_EQ(0, window->NewFileSlot());
  // Book1.xls is now taken in the documents folder, so the proposal has to move on to the next
  // number, Book2.xls.
  MakeDocument("Book1.xls");
  // The chooser is cancelled both times; only the name proposed to it matters here.
  questions->fileNames = {""};
  window->saveAsActionSlot();
  EXPECT_EQ(QStringList{docs("Book2.xls")}, questions->proposals);

  window->CloseFileSlot();
  open();
  questions->fileNames = {""};
  window->saveAsActionSlot();
  EXPECT_EQ(docs("Budget.xls"), questions->proposals.last());
}

// Each case opens the workbook afresh, scripts the answer to the question about changes and sends
// a close event. If the engine can't say whether there are changes, the window asks all the same,
// so an edit isn't lost silently.
TEST_F(WindowTest, ClosingAsksOnlyAboutChangesAndKeepsTheWindowUnlessTheyAreSettled) {
  struct Case {
    const char* name;
    bool changed;
    std::deque<QMessageBox::StandardButton> answers;
    // Names the engine call that fails during the close, or is null when none does.
    const char* failing;
    bool closes;
    int saves;
  } cases[] = {
      {"unchanged", false, {}, nullptr, true, 0},
      {"cancel", true, {QMessageBox::Cancel}, nullptr, false, 0},
      {"box closed", true, {QMessageBox::Escape}, nullptr, false, 0},
      {"discard", true, {QMessageBox::Discard}, nullptr, true, 0},
      {"save", true, {QMessageBox::Save}, nullptr, true, 1},
      {"save fails", true, {QMessageBox::Save}, "cel_save_file", false, 1},
      {"change query fails, cancel", true, {QMessageBox::Cancel}, "cel_file_is_file_changed", false, 0},
      {"change query fails, discard", true, {QMessageBox::Discard}, "cel_file_is_file_changed", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window->CloseFileSlot();
    fake::engine().failures.clear();
    open();
    if (c.changed) edit();
    // The engine's call counts add up over the cases, so each case compares against its own
    // starting value.
    int savesBefore = fake::engine().called("cel_save_file");
    questions->unsavedAnswers = c.answers;
    // The failure is set only after opening and editing, so that it strikes nothing but the close.
    if (c.failing != nullptr) fake::engine().failures[c.failing] = 0x07370105;
    EXPECT_EQ(c.closes, closeRequest());
    EXPECT_EQ(c.closes, !fake::engine().open) << "a kept window keeps its document";
    // An attempted save counts even if it fails, which is why the failing case expects 1 while the
    // window stays open.
    EXPECT_EQ(c.saves, fake::engine().called("cel_save_file") - savesBefore);
    EXPECT_TRUE(questions->unsavedAnswers.empty());
    if (!c.closes && c.changed && c.failing == nullptr) {
      EXPECT_TRUE(fake::engine().changed()) << "the changes stay";
    }
  }
}

TEST_F(WindowTest, ClosingANewWorkbookWhoseSaveAsWasCancelledKeepsTheWindow) {
  ASSERT_EQ(0, window->NewFileSlot());
  edit();
  QString temporary = window->bridge()->fileName();
  questions->unsavedAnswers = {QMessageBox::Save};
  questions->fileNames = {""};
  // Choosing Save on an unnamed workbook leads to the file chooser. Cancelling there cancels the
  // close as well; otherwise the temporary file with the only copy of the edit would be deleted.
  EXPECT_FALSE(closeRequest());
  EXPECT_TRUE(QFileInfo::exists(temporary));
  EXPECT_TRUE(fake::engine().changed());
}

TEST_F(WindowTest, SendingSavesFirstWhenAskedAndSendsTheFileOnDisk) {
  struct Case {
    const char* name;
    bool newFile;
    bool changed;
    std::deque<QMessageBox::StandardButton> answers;
    std::deque<QString> fileNames;
    int mails;
  } cases[] = {
      {"unchanged", false, false, {}, {}, 1},
      {"changed, no", false, true, {QMessageBox::No}, {}, 0},
      {"changed, yes", false, true, {QMessageBox::Yes}, {}, 1},
      {"new, yes, saved as", true, false, {QMessageBox::Yes}, {"Sent"}, 1},
      {"new, yes, cancelled", true, false, {QMessageBox::Yes}, {""}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window->CloseFileSlot();
    // Removed so that saving as "Sent" can't run into the overwrite question.
    QFile::remove(docs("Sent.xls"));
    mailed.clear();
    if (c.newFile) {
      ASSERT_EQ(0, window->NewFileSlot());
    } else {
      open();
    }
    if (c.changed) edit();
    questions->sendAnswers = c.answers;
    for (const QString& name : c.fileNames) questions->fileNames.push_back(name.isEmpty() ? name : docs(name));
    window->sendActionSlot();
    // Fatal on purpose, since the list is indexed below.
    ASSERT_EQ(c.mails, mailed.size());
    if (c.mails == 1) {
      // The attachment is the file the window holds after saving, so for a new workbook it is the
      // chosen name and not the temporary file.
      EXPECT_EQ("file://" + window->bridge()->fileName(), mailed[0]);
      EXPECT_FALSE(fake::engine().changed());
    }
  }
}

// The commands only announce the wish through a signal, and only once the changes are saved or
// discarded; a cancel emits nothing.
TEST_F(WindowTest, OpenAndNewCommandsSettleChangesFirst) {
  struct Case {
    const char* name;
    bool changed;
    std::deque<QMessageBox::StandardButton> answers;
    int requests;
  } cases[] = {
      {"unchanged", false, {}, 1},
      {"cancel", true, {QMessageBox::Cancel}, 0},
      {"discard", true, {QMessageBox::Discard}, 1},
      {"save", true, {QMessageBox::Save}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window->CloseFileSlot();
    open();
    if (c.changed) edit();
    QSignalSpy newRequests(window.get(), &IDocumentWindow::newFileSignal);
    questions->unsavedAnswers = c.answers;
    window->NewFileCommandSlot();
    EXPECT_EQ(c.requests, newRequests.count());
    // The first command may have saved the edit, so the second one gets a change of its own to ask
    // about.
    if (c.changed) edit();
    QSignalSpy openRequests(window.get(), &IDocumentWindow::openFileSignal);
    questions->unsavedAnswers = c.answers;
    window->OpenFileCommandSlot();
    EXPECT_EQ(c.requests, openRequests.count());
  }
}

TEST_F(WindowTest, ANewCommandWhoseSaveAsWasCancelledKeepsTheNewWorkbook) {
  ASSERT_EQ(0, window->NewFileSlot());
  edit();
  QSignalSpy newRequests(window.get(), &IDocumentWindow::newFileSignal);
  questions->unsavedAnswers = {QMessageBox::Save};
  questions->fileNames = {""};
  window->NewFileCommandSlot();
  // Save was chosen, but without a file name nothing was written, so the request must not go out.
  EXPECT_EQ(0, newRequests.count());
}

TEST_F(WindowTest, CopyPutsTheDisplayedTextOnTheSystemClipboard) {
  open();
  // Umlauts, a tab and a newline check that the text passes through as UTF-8 and keeps its cell
  // and line separators.
  fake::engine().copiedText = QString::fromUtf8("Größe\t3\n");
  EXPECT_EQ(0, window->copySelection());
  EXPECT_EQ(QString::fromUtf8("Größe\t3\n"), QApplication::clipboard()->text());
  EXPECT_EQ(0, window->pasteSelection());
  // Pasting is handed to the engine, exactly once.
  EXPECT_EQ(1, fake::engine().called("cel_paste"));
}

TEST_F(WindowTest, TheExchangeFilesGoWithTheWindow) {
  open();
  // The path is read now because the window can't be asked once it is destroyed.
  QString folder = window->workingFolder();
  window->copySelection();
  window.reset();
  EXPECT_TRUE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(WindowTest, TheZoomSliderOpensAtTheGridsZoomAndGoesAgain) {
  open();
  window->grid()->setZoom(150);
  window->zoomActionSlot();
  auto* slider = window->grid()->findChild<DZoomSlider*>();
  ASSERT_NE(nullptr, slider);
  EXPECT_EQ(150, slider->zoomSlider()->value());
  // Emits the slider's signal directly, as a drag would, to check that it is connected to the
  // grid.
  emit slider->zoomLevelChanged(50);
  EXPECT_EQ(50, window->grid()->zoom());
  window->zoomActionSlot();
  // The second call of the same action closes the slider. It must be gone at once, not merely
  // queued for deletion, and the grid must be back in cell navigation.
  EXPECT_EQ(nullptr, window->grid()->findChild<DZoomSlider*>());
  EXPECT_EQ(CellNavigationMode, window->grid()->navigationMode());
}

TEST_F(WindowTest, ZoomKeysStepTheGrid) {
  open();
  QKeyEvent in(QEvent::KeyPress, Qt::Key_F7, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &in);
  EXPECT_EQ(150, window->grid()->zoom());
  // The engine draws at 144 for zoom 100, so 150 gives 144 * 150 / 100 = 216.
  EXPECT_EQ(216, fake::engine().dpi);
  QKeyEvent out(QEvent::KeyPress, Qt::Key_F8, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &out);
  QApplication::sendEvent(window.get(), &out);
  EXPECT_EQ(50, window->grid()->zoom());
  // Two steps have led from 150 down to 50; a third must stop at that lower limit.
  QApplication::sendEvent(window.get(), &out);
  EXPECT_EQ(50, window->grid()->zoom());
}

}  // namespace

// Although this stands after the anonymous namespace, the fixture is still visible within the same
// file.
TEST_F(WindowTest, ThePropertiesPageAsksTheEngineByFieldAndNamesTheTypeBySuffix) {
  open();
  fake::engine().author = "Ada";
  fake::engine().description = "Quarterly figures";
  fake::engine().created = 86400;
  fake::engine().lastSaved = 172800;
  CELPropertiesDialog dialog(window.get(), window.get());
  int needed = 0;
  // A null buffer with size 0 only asks for the room needed: "Ada" takes three characters and the
  // terminator, so 4.
  ASSERT_EQ(0, dialog.getFieldString(PropertiesDialog::FieldAuthor, nullptr, 0, &needed));
  EXPECT_EQ(4, needed);
  std::vector<ushort> text(static_cast<size_t>(needed));
  // The four places hold three characters and the terminator, so "Quarterly figures" is cut to
  // "Qua". Cutting a text short still counts as success.
  ASSERT_EQ(0, dialog.getFieldString(PropertiesDialog::FieldComments, text.data(), 4, &needed));
  EXPECT_EQ(QString("Qua"), QString::fromUtf16(text.data()));
  uint seconds = 0;
  ASSERT_EQ(0, dialog.getFieldDate(PropertiesDialog::FieldCreated, &seconds));
  EXPECT_EQ(86400u, seconds);
  ASSERT_EQ(0, dialog.getFieldDate(PropertiesDialog::FieldLastSaved, &seconds));
  EXPECT_EQ(172800u, seconds);
  // Strings and dates each answer only their own fields; a negative size reaches no engine.
  const int32_t unknown = 0x073700FF;
  EXPECT_EQ(unknown, dialog.getFieldString(PropertiesDialog::FieldCreated, nullptr, 0, &needed));
  EXPECT_EQ(unknown, dialog.getFieldString(7, nullptr, 0, &needed));
  EXPECT_EQ(unknown, dialog.getFieldString(PropertiesDialog::FieldAuthor, text.data(), -1, &needed));
  EXPECT_EQ(unknown, dialog.getFieldDate(PropertiesDialog::FieldAuthor, &seconds));

  const struct {
    const char* path;
    const char* type;
  } types[] = {
      {"/d/a.xls", "MS Excel 97-2004, X, XP Document"},   {"/d/b.XLS", "MS Excel 97-2004, X, XP Document"},
      {"/d/c.xlsx", "MS Excel 2007-2008 Document"},       {"/d/d.XlsM", "MS Excel 2007-2008 Document"},
      {"/d/e.ods", "Unknown Document"},                   {"/d/noSuffix", "Unknown Document"},
  };
  // The suffix is compared without regard to case, and a path without one falls to the unknown
  // type.
  for (const auto& t : types) EXPECT_EQ(QString(t.type), CELPropertiesDialog::typeText(t.path)) << t.path;
}

TEST_F(WindowTest, TheMenuHoldsFormattingPropertiesHelpAndAbout) {
  open();
  QStringList texts;
  for (QAction* action : window->menuBar()->actions()) texts << action->text();
  // The order matters below, where Properties and About are triggered by their positions 1 and 3.
  EXPECT_EQ((QStringList{"Formatting", "Properties", "Help", "About"}), texts);
  QString title;
  // Triggering the action runs a modal dialog, so the handler that notes its title and closes it
  // must be waiting already.
  AnswerNextModal([&title](QWidget* modal) {
    title = modal->windowTitle();
    qobject_cast<QDialog*>(modal)->done(1);
  });
  window->menuBar()->actions().at(1)->trigger();
  EXPECT_EQ("Document Properties", title);
  bool aboutShown = false;
  AnswerNextModal([&aboutShown](QWidget* modal) {
    // The dialog is recognized by its class, so the check doesn't depend on its title.
    aboutShown = qobject_cast<AboutDialog*>(modal) != nullptr;
    qobject_cast<QDialog*>(modal)->done(1);
  });
  window->menuBar()->actions().at(3)->trigger();
  EXPECT_TRUE(aboutShown);
}
