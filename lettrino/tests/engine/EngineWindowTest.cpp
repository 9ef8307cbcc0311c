// The word document window linked to the engine's library as the program is: it starts an engine
// instance in the user's private working folder, and a document the engine cannot open is told
// and leaves the window usable, with nothing left behind in the working folder.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "framework/app/PlatformUtilities.h"
#include "framework/dialogs/PasswordDialog.h"
#include "framework/tests/support/FrameworkTestSupport.h"
#include "framework/tests/support/ScriptedQuestions.h"
#include "testsupport/LibreOffice.h"
#include "lettrino/DLTNFile.h"
#include "lettrino/DLTNScrollViewPane.h"
#include "lettrino/LTNWindow.h"
#include "lettrino/LtnResults.h"
#include "lettrino/tests/engine/EngineWindowSupport.h"
#include "testsupport/TestSupport.h"

namespace {

using lettrino::engine_test::AntiwordText;
using lettrino::engine_test::CatdocText;
using lettrino::engine_test::CloseAndCheckNothingLeft;
using lettrino::engine_test::CopyInto;
using lettrino::engine_test::FileBytes;
using lettrino::engine_test::LinesA;
using lettrino::engine_test::PrepareScratch;
using lettrino::engine_test::ShownWindow;

TEST(EngineWindowTest, ADocumentTheEngineCannotOpenIsToldAndLeavesNothingBehind) {
  const QString scratch = PrepareScratch("EngineWindowTest");
  QFile broken(scratch + "/Broken.doc");
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  // A compound file's signature with nothing behind it (plain text would open, as a text document).
  broken.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\0'));
  broken.close();

  auto window = ShownWindow();
  ASSERT_NE(nullptr, window);
  EXPECT_TRUE(window->workingFolder().startsWith(scratch + "/working/"));
  EXPECT_NE(0, window->OpenFileSlot(broken.fileName()));
  EXPECT_EQ(1, officina::test::TakeInformationBoxes().size());
  EXPECT_EQ(0, window->documentFile()->paginationState());
  EXPECT_TRUE(window->documentFile()->fileName().isEmpty());
  CloseAndCheckNothingLeft(&window, scratch);
}

// A document laid out in the background by the engine, then at a second zoom level; closed, it
// leaves no working file.
TEST(EngineWindowTest, ADocumentIsLaidOutInTheBackgroundAtTwoZoomLevels) {
  const QString scratch = PrepareScratch("EngineWindowLayout");

  auto window = ShownWindow();
  ASSERT_NE(nullptr, window);
  ASSERT_EQ(0, window->OpenFileSlot(LinesA()));
  window->waitForPagination();
  EXPECT_EQ(2, window->documentFile()->paginationState());
  ZoomSlot normal = window->zoomSlot(0);
  EXPECT_TRUE(normal.laidOut);
  // Several pages: far more than the view shows.
  EXPECT_GT(normal.contentHeight, 3 * window->visibleHeight());
  window->zoomLevelChanged(200);
  window->waitForPagination();
  EXPECT_EQ(1, window->currentSlotIndex());
  // Laid out twice as wide at 198 dpi: the text is larger, the lines hold more of it.
  ZoomSlot large = window->zoomSlot(1);
  EXPECT_TRUE(large.laidOut);
  EXPECT_EQ(2 * normal.layoutWidth, large.views[0].width);
  EXPECT_GT(large.contentHeight, 3 * window->visibleHeight());
  EXPECT_TRUE(officina::test::TakeInformationBoxes().isEmpty());
  CloseAndCheckNothingLeft(&window, scratch);
}

// Saved under a new name and then in place, the document reads back as it was (antiword), and the
// window holds the new name.
TEST(EngineWindowTest, ADocumentSavedUnderANewNameReadsBackAsItWas) {
  if (QStandardPaths::findExecutable("antiword").isEmpty()) GTEST_SKIP() << "antiword is not installed";
  const QString scratch = PrepareScratch("EngineWindowSave");
  ASSERT_TRUE(QDir().mkpath(scratch + "/docs"));
  const QString original = LinesA();
  const QString letter = scratch + "/docs/Letter.doc";
  ASSERT_TRUE(QFile::copy(original, letter));
  QFile::setPermissions(letter, QFile::ReadOwner | QFile::WriteOwner);

  auto window = ShownWindow({scratch + "/docs/Copy"});
  ASSERT_NE(nullptr, window);
  ASSERT_EQ(0, window->OpenFileSlot(letter));
  window->waitForPagination();
  window->saveAsActionSlot();
  const QString copy = scratch + "/docs/Copy.doc";
  EXPECT_EQ(copy, window->documentFile()->fileName());
  const QString expected = AntiwordText(original);
  ASSERT_TRUE(expected.contains("Time in window which no his the")) << expected.toStdString();
  EXPECT_EQ(expected, AntiwordText(copy));
  window->saveActionSlot();
  EXPECT_EQ(expected, AntiwordText(copy));
  EXPECT_EQ(expected, AntiwordText(letter));
  for (const QString& box : officina::test::TakeInformationBoxes()) {
    EXPECT_TRUE(box.contains("Sav")) << box.toStdString();
  }
  // Two more readers: catdoc, and LibreOffice's text export.
  const QString catdoc = CatdocText(original);
  EXPECT_TRUE(catdoc.contains("Time in window which no his the")) << catdoc.toStdString();
  EXPECT_EQ(catdoc, CatdocText(copy));
  if (officina::test::LibreOfficeAvailable()) {
    const std::string texts = officina::test::LibreOfficeStore(
        {original.toStdString(), copy.toStdString()}, "Text", "txt");
    ASSERT_FALSE(texts.empty());
    const QByteArray before = FileBytes(QString::fromStdString(texts) + "/lines_a.txt");
    EXPECT_TRUE(before.contains("Time in window which no his the"));
    EXPECT_EQ(before, FileBytes(QString::fromStdString(texts) + "/Copy.txt"));
  }
  CloseAndCheckNothingLeft(&window, scratch);
}

// The go-to dialog's places put the engine's caret on the first line, inside and on the last line
// of the main text by a tap.
TEST(EngineWindowTest, GoingToTheTopMiddleAndBottomPutsTheCaretThere) {
  const QString scratch = PrepareScratch("EngineWindowGoTo");

  auto window = ShownWindow();
  ASSERT_NE(nullptr, window);
  ASSERT_EQ(0, window->OpenFileSlot(LinesA()));
  window->waitForPagination();
  ASSERT_EQ(2, window->documentFile()->paginationState());
  const int height = window->zoomSlot(0).contentHeight;
  int tops[3] = {};
  const GoToDialog::GoToLocation places[3] = {GoToDialog::Top, GoToDialog::Middle, GoToDialog::Bottom};
  for (int i = 0; i < 3; ++i) {
    window->gotoLocationSlot(places[i]);
    ltn_view_mode view = LTN_VIEW_MODE_NONE;
    QRect caret;
    ASSERT_EQ(0u, window->documentFile()->cursorRect(&caret, &view)) << i;
    EXPECT_EQ(LTN_VIEW_MODE_MAIN, view);
    EXPECT_GT(caret.width(), 0) << "a caret, not a range";
    tops[i] = caret.top();
  }
  EXPECT_LT(tops[0], 40) << "on the first line";
  EXPECT_GT(tops[1], height / 4);
  EXPECT_LT(tops[1], tops[2]);
  EXPECT_GT(tops[2], height - 80) << "on the last line";
  EXPECT_TRUE(officina::test::TakeInformationBoxes().isEmpty());
  CloseAndCheckNothingLeft(&window, scratch);
}

// Copy puts the selected text on the system clipboard; text copied elsewhere is pasted at the
// caret as plain text.
TEST(EngineWindowTest, CopyAndPasteGoThroughTheSystemClipboard) {
  const QString scratch = PrepareScratch("EngineWindowClipboard");
  const QString letter = scratch + "/Letter.doc";
  ASSERT_TRUE(QFile::copy(LinesA(), letter));
  QFile::setPermissions(letter, QFile::ReadOwner | QFile::WriteOwner);

  auto window = ShownWindow();
  ASSERT_NE(nullptr, window);
  ASSERT_EQ(0, window->OpenFileSlot(letter));
  window->waitForPagination();
  DLTNFile* file = window->documentFile();
  ASSERT_EQ(0u, file->selectRange(0, 4));
  ASSERT_EQ(0u, window->copySelection());
  const QString start = QApplication::clipboard()->text();
  EXPECT_EQ(4, start.size()) << start.toStdString();

  QApplication::clipboard()->setText("Hello ");
  window->gotoLocationSlot(GoToDialog::Top);
  ASSERT_EQ(0u, window->pasteClipboard());
  ASSERT_EQ(0u, file->selectRange(0, 10));
  ASSERT_EQ(0u, window->copySelection());
  EXPECT_EQ("Hello " + start, QApplication::clipboard()->text());
  bool changed = false;
  EXPECT_EQ(0u, file->isFileChanged(&changed));
  EXPECT_TRUE(changed);
  EXPECT_TRUE(officina::test::TakeInformationBoxes().isEmpty());
  CloseAndCheckNothingLeft(&window, scratch);
}

// Keys typed into the view reach the document: saved under a new name, it reads with the typed
// letters (the backspaced one gone) and the return, before the original text.
TEST(EngineWindowTest, TypedKeysAreInTheSavedDocument) {
  if (QStandardPaths::findExecutable("antiword").isEmpty()) GTEST_SKIP() << "antiword is not installed";
  const QString scratch = PrepareScratch("EngineWindowTyping");
  ASSERT_TRUE(QDir().mkpath(scratch + "/docs"));
  const QString letter = CopyInto(LinesA(), scratch + "/docs/Letter.doc");

  auto window = ShownWindow({scratch + "/docs/Typed"});
  ASSERT_NE(nullptr, window);
  ASSERT_EQ(0, window->OpenFileSlot(letter));
  window->waitForPagination();
  QTest::keyClicks(window->viewPane(), "Quilx");
  QTest::keyClick(window->viewPane(), Qt::Key_Backspace);
  QTest::keyClick(window->viewPane(), Qt::Key_Return);
  EXPECT_TRUE(officina::test::TakeInformationBoxes().isEmpty());
  window->saveAsActionSlot();
  const QString typed = AntiwordText(scratch + "/docs/Typed.doc");
  EXPECT_TRUE(typed.contains("Quil\nTime in window which no his the")) << typed.toStdString();
  officina::test::TakeInformationBoxes();
  CloseAndCheckNothingLeft(&window, scratch);
}

}  // namespace

namespace {

// The password question on an encrypted document: a wrong password is told, the field emptied and
// the question kept; the right one opens the document. Asked again, a cancel ends silently.
TEST(EngineWindowTest, AnEncryptedDocumentOpensWithItsPasswordAfterAWrongOne) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the corpus is absent";
  const QString secret = QString::fromStdString(corpus + "/document/password_tika_binaryrc4.doc");
  const QString scratch = PrepareScratch("EngineWindowPassword");
  auto window = ShownWindow();
  ASSERT_NE(nullptr, window);
  QStringList afterWrong;
  bool emptied = false, kept = false;
  QTimer::singleShot(0, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<PasswordDialog*>(top);
      if (dialog == nullptr) continue;
      auto* field = dialog->findChild<QLineEdit*>("passwordEdit");
      ASSERT_NE(nullptr, field);
      field->setText("wrong");
      dialog->doneSlot();
      afterWrong = officina::test::TakeInformationBoxes();
      emptied = field->text().isEmpty();
      kept = dialog->isVisible();
      field->setText("tika");
      dialog->doneSlot();
    }
  });
  ASSERT_EQ(0, window->OpenFileSlot(secret));
  ASSERT_EQ(1, afterWrong.size());
  EXPECT_TRUE(afterWrong[0].contains("The password entered is invalid.")) << afterWrong[0].toStdString();
  EXPECT_TRUE(emptied);
  EXPECT_TRUE(kept);
  window->waitForPagination();
  EXPECT_EQ(2, window->documentFile()->paginationState());
  EXPECT_EQ(secret, window->documentFile()->fileName());
  window->CloseFileSlot();

  QTimer::singleShot(0, [] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<PasswordDialog*>(top)) dialog->reject();
    }
  });
  EXPECT_EQ(static_cast<int32_t>(ltnErrCanceled), window->OpenFileSlot(secret));
  EXPECT_TRUE(officina::test::TakeInformationBoxes().isEmpty()) << "a cancel is silent";
  EXPECT_TRUE(window->documentFile()->fileName().isEmpty());
  CloseAndCheckNothingLeft(&window, scratch);
}

// A save that meets a full disk (writes past the file-size limit fail as they do then) is told and
// leaves the document byte for byte, no other file beside it, and the window open with its change.
TEST(EngineWindowTest, ASaveThatFillsTheDiskLeavesTheDocumentAndTheWindow) {
  const QString scratch = PrepareScratch("EngineWindowDiskFull");
  ASSERT_TRUE(QDir().mkpath(scratch + "/docs"));
  const QString letter = CopyInto(LinesA(), scratch + "/docs/Letter.doc");
  QFile original(letter);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  const QByteArray before = original.readAll();
  original.close();

  auto window = ShownWindow();
  ASSERT_NE(nullptr, window);
  ASSERT_EQ(0, window->OpenFileSlot(letter));
  window->waitForPagination();
  QTest::keyClicks(window->viewPane(), "Kept");
  officina::test::UnderFileSizeLimit(before.size() / 4, [&window] { window->saveActionSlot(); });
  const QStringList told = officina::test::TakeInformationBoxes();
  EXPECT_FALSE(told.isEmpty()) << "the failure is told";
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  EXPECT_EQ(before, original.readAll());
  original.close();
  EXPECT_EQ(QStringList{"Letter.doc"}, QDir(scratch + "/docs").entryList(QDir::Files | QDir::Hidden));
  EXPECT_TRUE(window->isVisible());
  bool changed = false;
  EXPECT_EQ(0u, window->documentFile()->isFileChanged(&changed));
  EXPECT_TRUE(changed) << "the typed text is still there";
  CloseAndCheckNothingLeft(&window, scratch);
}

}  // namespace

namespace {

// A new document of each kind NewFileType asks for takes typed text, is saved under the name the
// save-as chooser proposes (the first free "Document<n>" of the documents folder with the kind's
// suffix) and reads back with it (antiword for .doc, python3-docx for .docx). Typed into again and
// closed with the changes discarded, the saved file stays as it was.
TEST(EngineWindowTest, NewDocumentsOfBothKindsAreSavedAndReadBack) {
  if (QStandardPaths::findExecutable("antiword").isEmpty()) GTEST_SKIP() << "antiword is not installed";
  const QString scratch = PrepareScratch("EngineWindowNewFiles");
  const QString docs = defaultDocumentsFolder();
  ASSERT_TRUE(QDir().mkpath(docs));
  for (const char* name : {"Document1.doc", "Document1.docx", "Document2.doc"}) QFile::remove(docs + "/" + name);
  struct Case {
    int type;
    const char* suffix;
    const char* proposal;
  };
  for (const Case& c : {Case{0, ".doc", "Document1.doc"}, Case{1, ".docx", "Document1.docx"},
                        Case{0, ".doc", "Document2.doc"}}) {
    SCOPED_TRACE(c.proposal);
    const QString saved = docs + "/" + c.proposal;
    auto window = ShownWindow();
    ASSERT_NE(nullptr, window);
    auto scripted = std::make_unique<officina::test::ScriptedQuestions>();
    officina::test::ScriptedQuestions* questions = scripted.get();
    questions->fileNames = {saved};
    window->setQuestions(std::move(scripted));
    DApplicationSettings::instance()->setCommonInt("NewFileType", c.type);
    ASSERT_EQ(0, window->NewFileSlot());
    window->waitForPagination();
    EXPECT_TRUE(window->documentFile()->isNewFile());
    QTest::keyClicks(window->viewPane(), "Hello");
    window->saveActionSlot();
    ASSERT_EQ(1, questions->proposals.size());
    EXPECT_EQ(saved.toStdString(), questions->proposals[0].toStdString());
    ASSERT_TRUE(QFile::exists(saved));
    EXPECT_EQ(saved, window->documentFile()->fileName());
    QString text;
    if (c.type == 0) {
      text = AntiwordText(saved);
    } else {
      std::string out;
      EXPECT_EQ(0, officina::test::RunPython(
                       "-c", {"import sys,docx\nprint('|'.join(p.text for p in docx.Document(sys.argv[1]).paragraphs))",
                              saved.toStdString()},
                       &out))
          << out;
      text = QString::fromStdString(out);
    }
    EXPECT_TRUE(text.contains("Hello")) << text.toStdString();
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    QTest::keyClicks(window->viewPane(), "More");
    questions->unsavedAnswers = {QMessageBox::Discard};
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(questions->unsavedAnswers.empty()) << "the close asked";
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(before, file.readAll());
    file.close();
    officina::test::TakeInformationBoxes();
    window.reset();
  }
  DApplicationSettings::instance()->setCommonInt("NewFileType", 0);
  std::unique_ptr<LTNWindow> none;
  CloseAndCheckNothingLeft(&none, scratch);
}

}  // namespace

namespace {

// Closing with changes asks: Cancel keeps the window and the file as it was, Save writes the typed
// text into the document and closes. A read-only document is saved under a new name the user
// accepts, and stays as it was.
TEST(EngineWindowTest, ClosingWithChangesAndSavingAReadOnlyDocument) {
  if (QStandardPaths::findExecutable("antiword").isEmpty()) GTEST_SKIP() << "antiword is not installed";
  const QString scratch = PrepareScratch("EngineWindowClose");
  ASSERT_TRUE(QDir().mkpath(scratch + "/docs"));
  const QString letter = CopyInto(LinesA(), scratch + "/docs/Letter.doc");
  const QByteArray before = FileBytes(letter);
  auto window = ShownWindow();
  ASSERT_NE(nullptr, window);
  auto scripted = std::make_unique<officina::test::ScriptedQuestions>();
  officina::test::ScriptedQuestions* questions = scripted.get();
  window->setQuestions(std::move(scripted));
  ASSERT_EQ(0, window->OpenFileSlot(letter));
  window->waitForPagination();
  QTest::keyClicks(window->viewPane(), "Kept");
  questions->unsavedAnswers = {QMessageBox::Cancel};
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(before, FileBytes(letter));
  questions->unsavedAnswers = {QMessageBox::Save};
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(AntiwordText(letter).contains("KeptTime in window")) << AntiwordText(letter).toStdString();

  const QString fixed = CopyInto(LinesA(), scratch + "/docs/Fixed.doc");
  QFile::setPermissions(fixed, QFile::ReadOwner);
  const QByteArray fixedBefore = FileBytes(fixed);
  questions->readOnlyAnswers = {QMessageBox::AcceptRole};
  questions->fileNames = {scratch + "/docs/Copy"};
  window->show();
  ASSERT_EQ(0, window->OpenFileSlot(fixed));
  window->waitForPagination();
  EXPECT_TRUE(window->documentFile()->isReadOnly());
  QTest::keyClicks(window->viewPane(), "New");
  window->saveActionSlot();
  EXPECT_EQ((scratch + "/docs/Copy.doc").toStdString(), window->documentFile()->fileName().toStdString());
  EXPECT_TRUE(AntiwordText(scratch + "/docs/Copy.doc").contains("NewTime in window"));
  EXPECT_EQ(fixedBefore, FileBytes(fixed));
  EXPECT_TRUE(questions->readOnlyAnswers.empty()) << "the read-only question was asked";
  officina::test::TakeInformationBoxes();
  CloseAndCheckNothingLeft(&window, scratch);
}

}  // namespace

namespace {

// Sending a changed document saves it first with the user's consent, then hands the saved file to
// the mail program (the recorded stand-in); the saved file holds the typed text.
TEST(EngineWindowTest, SendingSavesTheChangedDocumentAndMailsIt) {
  if (QStandardPaths::findExecutable("antiword").isEmpty()) GTEST_SKIP() << "antiword is not installed";
  const QString scratch = PrepareScratch("EngineWindowSend");
  ASSERT_TRUE(QDir().mkpath(scratch + "/docs"));
  const QString letter = CopyInto(LinesA(), scratch + "/docs/Letter.doc");
  auto window = ShownWindow();
  ASSERT_NE(nullptr, window);
  auto scripted = std::make_unique<officina::test::ScriptedQuestions>();
  scripted->sendAnswers = {QMessageBox::Yes};
  window->setQuestions(std::move(scripted));
  QStringList& mailed = officina::test::MailedAttachments();
  mailed.clear();
  DOssoHelper::setComposeMailFunction(officina::test::RecordMail);
  window->setOssoContext(reinterpret_cast<osso_context_t*>(&mailed));
  ASSERT_EQ(0, window->OpenFileSlot(letter));
  window->waitForPagination();
  QTest::keyClicks(window->viewPane(), "Sent");
  window->sendActionSlot();
  DOssoHelper::setComposeMailFunction(nullptr);
  EXPECT_EQ(QStringList{"file://" + letter}, mailed);
  EXPECT_TRUE(AntiwordText(letter).contains("SentTime in window")) << AntiwordText(letter).toStdString();
  officina::test::TakeInformationBoxes();
  CloseAndCheckNothingLeft(&window, scratch);
}

}  // namespace

namespace {

// Save-as onto a file that exists asks first; answered Yes, the document replaces it.
TEST(EngineWindowTest, SavingAsOverAnExistingFileAsksAndReplacesIt) {
  if (QStandardPaths::findExecutable("antiword").isEmpty()) GTEST_SKIP() << "antiword is not installed";
  const QString scratch = PrepareScratch("EngineWindowOverwrite");
  ASSERT_TRUE(QDir().mkpath(scratch + "/docs"));
  const QString letter = CopyInto(LinesA(), scratch + "/docs/Letter.doc");
  const QString taken = scratch + "/docs/Taken.doc";
  QFile old(taken);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("an older file");
  old.close();
  auto window = ShownWindow();
  ASSERT_NE(nullptr, window);
  auto scripted = std::make_unique<officina::test::ScriptedQuestions>();
  officina::test::ScriptedQuestions* questions = scripted.get();
  questions->fileNames = {scratch + "/docs/Taken"};
  questions->overwriteAnswers = {QMessageBox::Yes};
  window->setQuestions(std::move(scripted));
  ASSERT_EQ(0, window->OpenFileSlot(letter));
  window->waitForPagination();
  QTest::keyClicks(window->viewPane(), "Over");
  window->saveAsActionSlot();
  EXPECT_TRUE(questions->overwriteAnswers.empty()) << "the overwrite question was asked";
  EXPECT_EQ(taken, window->documentFile()->fileName());
  EXPECT_TRUE(AntiwordText(taken).contains("OverTime in window")) << AntiwordText(taken).toStdString();
  officina::test::TakeInformationBoxes();
  CloseAndCheckNothingLeft(&window, scratch);
}

// A save-as into a folder that cannot be written fails and loses nothing: the document stays open
// and edited; Ctrl+S then writes it in place (its bytes change, antiword reads the typed text), and
// a save-as into a good folder works.
TEST(EngineWindowTest, AFailedSaveAsLosesNothing) {
  if (QStandardPaths::findExecutable("antiword").isEmpty()) GTEST_SKIP() << "antiword is not installed";
  const QString scratch = PrepareScratch("EngineWindowFailedSaveAs");
  const QString letter = CopyInto(LinesA(), scratch + "/Letter.doc");
  // A folder nobody may write, for root too: a file stands where its parent folder should be.
  QFile blocker(scratch + "/blocker");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  auto window = ShownWindow({scratch + "/blocker/Copy", scratch + "/Copy"});
  ASSERT_NE(nullptr, window);
  ASSERT_EQ(0, window->OpenFileSlot(letter));
  window->waitForPagination();
  QWidget* view = window->viewPane();
  view->setFocus();
  QTest::keyClicks(view, "Qwerty ");
  window->saveAsActionSlot();
  EXPECT_FALSE(officina::test::TakeInformationBoxes().isEmpty()) << "the failure is told";
  EXPECT_EQ(letter, window->documentFile()->fileName());
  bool changed = false;
  ASSERT_EQ(0u, window->documentFile()->isFileChanged(&changed));
  EXPECT_TRUE(changed);
  const QByteArray before = FileBytes(letter);
  QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_NE(before, FileBytes(letter));
  EXPECT_TRUE(AntiwordText(letter).contains("Qwerty")) << AntiwordText(letter).toStdString();
  ASSERT_EQ(0u, window->documentFile()->isFileChanged(&changed));
  EXPECT_FALSE(changed);
  QTest::keyClicks(view, "Asdf ");
  window->saveAsActionSlot();
  EXPECT_EQ(scratch + "/Copy.doc", window->documentFile()->fileName());
  EXPECT_TRUE(AntiwordText(scratch + "/Copy.doc").contains("Qwerty Asdf")) << AntiwordText(scratch + "/Copy.doc").toStdString();
  officina::test::TakeInformationBoxes();
  CloseAndCheckNothingLeft(&window, scratch);
}

// A document whose layout fails (the corpus' Shift-JIS document: its multi-byte text has no
// conversion) tells the user and gives up: the window closes, nothing waits for a layout.
TEST(EngineWindowTest, ALayoutThatFailsIsToldAndEnds) {
  const std::string corpus = officina::test::CorpusDir() + "/hpsf/TestShiftJIS.doc";
  if (!QFile::exists(QString::fromStdString(corpus))) GTEST_SKIP() << "the shared corpus is absent";
  const QString scratch = PrepareScratch("EngineWindowLayoutFails");
  const QString document = CopyInto(QString::fromStdString(corpus), scratch + "/TestShiftJIS.doc");
  auto window = ShownWindow();
  ASSERT_NE(nullptr, window);
  window->OpenFileSlot(document);
  window->waitForPagination();
  EXPECT_TRUE(officina::test::WaitUntil([&] { return !window->isVisible(); }, 10000)) << "the window waits";
  const QStringList told = officina::test::TakeInformationBoxes();
  ASSERT_EQ(1, told.size());
  EXPECT_TRUE(told.first().contains("cannot be opened")) << told.first().toStdString();
  EXPECT_FALSE(window->paginationRunning());
  CloseAndCheckNothingLeft(&window, scratch);
}

}  // namespace
