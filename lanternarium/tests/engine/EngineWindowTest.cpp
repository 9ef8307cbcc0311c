// The window over the engine's library: opening real presentations and files that are none,
// paging and zoom, new presentations in both formats, saving read back by LibreOffice and catppt,
// and a save that fails for lack of space. Every case that needs an opened presentation skips
// while the engine answers that opening is not implemented.
#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

#include "framework/app/BlackRichText.h"
#include "framework/app/DApplicationSettings.h"
#include "framework/app/TextDomain.h"
#include "lanternarium/DLNTRFile.h"
#include "lanternarium/DLNTRScrollView.h"
#include "lanternarium/ErrorMessages.h"
#include "lanternarium/LNTRSlideViewHandler.h"
#include "lanternarium/tests/engine/EngineWindowSupport.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace {

using namespace lanternarium::engine_test;
using officina::test::TakeInformationBoxes;

// Puts the window through whole sessions on copies of corpus files: copy, skip if the engine
// cannot go far enough, show a window, open, edit through documentFile(), save or close, then
// judge the file on disk by checksum or by another program. Dialog answers are scripted through
// questions and must be set before the slot that asks. The window owns that script, so the pointer
// is valid only as long as the window, and each ShownWindow call sets it anew. When a test ends,
// the base fixture destroys the window and checks that the working folder is empty.
const char kPlainSlides[] = "slideshow/Single_Coloured_Page_With_Fonts_and_Alignments.ppt";
const char kProtected[] = "slideshow/Password_Protected-np-hello.ppt";

// Tests edit, cut and lock their files, so they get copies in the scratch folder and leave the
// shared corpus alone.
class EngineWindowTest : public ScratchWindowTest {
 protected:
  // The corpus document copied into the documents folder; "" (and the test skipped) without it.
  QString Document(const char* relative) {
    const QString corpus = CorpusDocument(relative);
    // A missing corpus and a single missing file look the same to the caller. The skip is left to
    // the test, because GTEST_SKIP returns only from the function it stands in.
    if (corpus.isEmpty() || !QFile::exists(corpus)) return QString();
    return CopyInto(corpus, scratch + "/docs/" + QFileInfo(corpus).fileName());
  }
};

// A file that cannot be opened gives an empty array, not an error.
QByteArray Checksum(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1)
                                        : QByteArray();
}

TEST_F(EngineWindowTest, FilesThatAreNoPresentationGetTheNotValidMessageAndNoWindow) {
  const QString random = scratch + "/docs/random.ppt";
  QFile out(random);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  QByteArray bytes(4096, 0);
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  QRandomGenerator generator(146);
  for (char& byte : bytes) byte = static_cast<char>(generator.bounded(256));
  out.write(bytes);
  // Closing writes out what is still buffered; the engine reads the file by its path next.
  out.close();
  LNTR_SKIP_UNTIL_ENGINE_OPENS(random);
  QStringList files{random};
  const QString plain = Document(kPlainSlides);
  // Without the corpus the test still runs, with the random file alone.
  if (!plain.isEmpty()) {
    QFile whole(plain);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray half = whole.readAll().left(static_cast<int>(whole.size() / 2));
    // Lives in this block, so it is closed and written out before the loop opens the file.
    QFile cut(scratch + "/docs/truncated.ppt");
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(half);
    files << cut.fileName();
  }
  const QString notValid = blackRichText(translatedText(presentationErrorMessage(lntrErrFileNotRecognized)));
  for (const QString& path : files) {
    SCOPED_TRACE(path.toStdString());
    window = ShownWindow(&questions);
    ASSERT_NE(nullptr, window);
    EXPECT_NE(0, window->OpenFileSlot(path));
    EXPECT_EQ(QStringList{notValid}, TakeInformationBoxes());
    // The window must go before its working files are counted. Counting here and not just at the
    // end lets the trace name the file that left something behind.
    window.reset();
    EXPECT_EQ(0, WorkingFiles(scratch));
  }
}

TEST_F(EngineWindowTest, AProtectedBinaryPresentationGetsTheUnsupportedProtectionMessage) {
  const QString path = Document(kProtected);
  // Has to come before the skip macro, which hands the path to the engine.
  if (path.isEmpty()) GTEST_SKIP() << "the shared corpus is absent";
  LNTR_SKIP_UNTIL_ENGINE_OPENS(path);
  window = ShownWindow(&questions);
  ASSERT_NE(nullptr, window);
  // This protection has a code of its own, so the user gets one message and no password question.
  EXPECT_EQ(static_cast<int32_t>(lntrErrPasswordProtectedUnsupported), window->OpenFileSlot(path));
  EXPECT_EQ(QStringList{blackRichText(
                translatedText(presentationErrorMessage(lntrErrPasswordProtectedUnsupported)))},
            TakeInformationBoxes());
}

TEST_F(EngineWindowTest, SlidesPageAndZoomAndTheFirstSlideIsPainted) {
  const QString path = Document(kPlainSlides);
  if (path.isEmpty()) GTEST_SKIP() << "the shared corpus is absent";
  LNTR_SKIP_UNTIL_ENGINE_REACHES(path, EngineReach::kDraws);
  window = ShownWindow(&questions);
  ASSERT_NE(nullptr, window);
  ASSERT_EQ(0, window->OpenFileSlot(path));
  EXPECT_EQ(QFileInfo(path).fileName(), window->windowTitle());
  // The cast is unchecked and holds only while the window is in slide view, the mode it starts in.
  auto* handler = static_cast<LNTRSlideViewHandler*>(window->scrollView()->viewHandler());
  ASSERT_NE(nullptr, handler);
  bool found = false;
  // The call fills in found before the second half of the condition reads it. Rendering runs in
  // the background, hence the wait of up to 20 seconds.
  ASSERT_TRUE(officina::test::WaitUntil(
      [&] { return !handler->pixmapCache()->getSlidePixmap(0, &found).isNull() && found; }, 20000));
  int32_t count = 0;
  ASSERT_EQ(0u, window->documentFile()->slideCount(&count));
  QTest::keyClick(window->scrollView(), Qt::Key_Right);
  // Paging stops at the last slide: with one slide the key leaves 0, with three it gives 1.
  EXPECT_EQ(count > 1 ? 1 : 0, window->scrollView()->currentSlide());
  QTest::keyClick(window->scrollView(), Qt::Key_Left);
  EXPECT_EQ(0, window->scrollView()->currentSlide());
  window->scrollView()->setZoom(150);
  EXPECT_EQ(150, handler->zoomLevel());
  // The cached pixmaps must follow the new zoom, or slides would be drawn at the old width.
  EXPECT_EQ(handler->contentWidth(), handler->pixmapCache()->width());
}

// NewFileType 1 makes an Office Open XML presentation, anything else a binary one; saved under a
// name of the user's, LibreOffice reads it back.
TEST_F(EngineWindowTest, NewPresentationsTakeTheFormatOfTheSettingAndSaveAs) {
  // The corpus file serves only to find out whether the engine can edit; it is not opened in the
  // window, so no copy is made.
  LNTR_SKIP_UNTIL_ENGINE_REACHES(CorpusDocument(kPlainSlides), EngineReach::kEdits);
  struct Case {
    int setting;
    const char* title;
    const char* saved;
  };
  const Case cases[] = {{1, "Presentation1.pptx", "New.pptx"}, {0, "Presentation1.ppt", "New.ppt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    DApplicationSettings::instance()->setCommonInt("NewFileType", c.setting);
    window = ShownWindow(&questions);
    ASSERT_NE(nullptr, window);
    ASSERT_EQ(0, window->NewFileSlot());
    EXPECT_EQ(c.title, window->windowTitle());
    EXPECT_TRUE(window->documentFile()->fileName().startsWith(window->workingFolder()));
    const QString saved = scratch + "/docs/" + c.saved;
    // The scripted name has no suffix. The window adds the one of the format, so New becomes
    // New.pptx with setting 1 and New.ppt with setting 0.
    questions->fileNames = {scratch + "/docs/New"};
    // A presentation that was never saved has no name of the user's, so a plain save asks for one.
    window->saveSlot();
    EXPECT_TRUE(QFile::exists(saved));
    window.reset();
    std::string counted;
    // Without LibreOffice the test still checks the title, the place and the saved file.
    if (officina::test::LibreOfficeAvailable()) {
      ASSERT_EQ(0, officina::test::RunPythonCached(officina::test::SourceDir() + "/testsupport/lo_slides.py",
                                                   {saved.toStdString()}, &counted));
      EXPECT_NE(std::string::npos, counted.find("S ")) << counted;
    }
  }
}

// The slide count LibreOffice reads, -1 when it cannot open the file.
int LibreOfficeSlides(const QString& path) {
  std::string out;
  if (officina::test::RunPythonCached(officina::test::SourceDir() + "/testsupport/lo_slides.py", {path.toStdString()},
                                      &out) != 0) {
    return -1;
  }
  // The count stands on a line of its own after a line break. Adding 3 skips the break, the S and
  // the space, so a line "S 12" gives 12.
  const size_t at = out.find("\nS ");
  return at == std::string::npos ? -1 : std::stoi(out.substr(at + 3));
}

// The lines catppt reads; empty when it cannot.
QStringList CatpptLines(const QString& path) {
  // The prefix is cut off, so the lines can be compared as plain text.
  return OracleLines("lanternarium/tests/engine/catppt_text.py", path, "T ");
}

// An edit saved in place and saved under another name: LibreOffice and catppt read both back.
TEST_F(EngineWindowTest, AnEditSavedAndSavedAsIsReadBack) {
  const QString path = Document(kPlainSlides);
  if (path.isEmpty()) GTEST_SKIP() << "the shared corpus is absent";
  LNTR_SKIP_UNTIL_ENGINE_REACHES(path, EngineReach::kEdits);
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << "LibreOffice is not installed";
  // Counted before the edit, because saving overwrites this same file. A count of -1 for an
  // unreadable file stops at the check below.
  const int slides = LibreOfficeSlides(path);
  ASSERT_GT(slides, 0);
  const QStringList text = CatpptLines(path);
  window = ShownWindow(&questions);
  ASSERT_NE(nullptr, window);
  ASSERT_EQ(0, window->OpenFileSlot(path));
  // A copy of the first slide adds exactly one slide and takes no text away, which gives the later
  // checks their numbers: a file of 3 slides must read back as 4.
  ASSERT_EQ(0u, window->documentFile()->duplicateSlide(0));
  window->saveSlot();
  EXPECT_EQ(slides + 1, LibreOfficeSlides(path));
  const QString other = scratch + "/docs/Other.ppt";
  questions->fileNames = {scratch + "/docs/Other"};
  window->saveAsSlot();
  EXPECT_EQ(slides + 1, LibreOfficeSlides(other));
  EXPECT_EQ("Other.ppt", window->windowTitle());
  // Looks for the old lines in the new file and does not compare the lists, since the duplicated
  // slide may add lines.
  for (const QString& line : text) {
    EXPECT_TRUE(CatpptLines(other).contains(line)) << line.toStdString();
  }
  // No answer is scripted: after the saves nothing is unsaved, so closing should have nothing to
  // ask.
  EXPECT_TRUE(window->close());
}

// A read-only presentation: saving asks for a new name, the file stays as it was.
TEST_F(EngineWindowTest, AReadOnlyPresentationIsSavedOnlyUnderANewName) {
  const QString path = Document(kPlainSlides);
  if (path.isEmpty()) GTEST_SKIP() << "the shared corpus is absent";
  LNTR_SKIP_UNTIL_ENGINE_REACHES(path, EngineReach::kEdits);
  QFile::setPermissions(path, QFile::ReadOwner);
  const QByteArray before = Checksum(path);
  window = ShownWindow(&questions);
  ASSERT_NE(nullptr, window);
  ASSERT_EQ(0, window->OpenFileSlot(path));
  ASSERT_EQ(0u, window->documentFile()->duplicateSlide(0));
  // Accepts the offer to save under another name, which the next line supplies; both must be set
  // before saveSlot asks.
  questions->readOnlyAnswers = {QMessageBox::AcceptRole};
  questions->fileNames = {scratch + "/docs/Copy"};
  window->saveSlot();
  EXPECT_EQ(before, Checksum(path));
  EXPECT_TRUE(QFile::exists(scratch + "/docs/Copy.ppt"));
  EXPECT_TRUE(window->close());
}

// Sending hands the saved file to the mail client; closing goes by each answer.
TEST_F(EngineWindowTest, SendingAndClosingGoByTheAnswers) {
  const QString path = Document(kPlainSlides);
  if (path.isEmpty()) GTEST_SKIP() << "the shared corpus is absent";
  LNTR_SKIP_UNTIL_ENGINE_REACHES(path, EngineReach::kEdits);
  QStringList& mailed = officina::test::MailedAttachments();
  // The function is set for the whole program, not for one window, so the end of the test has to
  // take it back.
  DOssoHelper::setComposeMailFunction(officina::test::RecordMail);
  // Save comes last because it alone writes to the document; the two cases before it open the file
  // unchanged.
  for (QMessageBox::StandardButton answer : {QMessageBox::Cancel, QMessageBox::Discard, QMessageBox::Save}) {
    window = ShownWindow(&questions);
    ASSERT_NE(nullptr, window);
    // This pointer is the address of the list of attachments and not a real osso context, so it
    // may be used only together with the recording function.
    window->setOssoContext(reinterpret_cast<osso_context_t*>(&mailed));
    ASSERT_EQ(0, window->OpenFileSlot(path));
    mailed.clear();
    // Sent before the edit, so nothing is unsaved and the attachment is the opened file itself.
    window->sendSlot();
    EXPECT_EQ(QStringList{"file://" + path}, mailed);
    ASSERT_EQ(0u, window->documentFile()->duplicateSlide(0));
    questions->unsavedAnswers = {answer};
    EXPECT_EQ(answer != QMessageBox::Cancel, window->close());
    // The refused close leaves the window open with its edit, so a second close with Discard ends
    // it.
    if (answer == QMessageBox::Cancel) {
      questions->unsavedAnswers = {QMessageBox::Discard};
      EXPECT_TRUE(window->close());
    }
    window.reset();
    TakeInformationBoxes();
  }
  DOssoHelper::setComposeMailFunction(nullptr);
}

// A save that fails for want of space keeps the window, its edits and the document byte for byte.
TEST_F(EngineWindowTest, ASaveFailingForLackOfSpaceKeepsEverything) {
  const QString path = Document(kPlainSlides);
  if (path.isEmpty()) GTEST_SKIP() << "the shared corpus is absent";
  LNTR_SKIP_UNTIL_ENGINE_REACHES(path, EngineReach::kEdits);
  window = ShownWindow(&questions);
  ASSERT_NE(nullptr, window);
  ASSERT_EQ(0, window->OpenFileSlot(path));
  ASSERT_EQ(0u, window->documentFile()->duplicateSlide(0));
  // Taken after the edit and before the save, so any difference later can come only from the
  // failed save.
  const QByteArray before = Checksum(path);
  // Only the save runs under the limit, which makes its writes fail as a full disk would.
  officina::test::UnderFileSizeLimit(64, [&] { window->saveSlot(); });
  EXPECT_EQ(before, Checksum(path));
  bool changed = false;
  ASSERT_EQ(0u, window->documentFile()->isFileChanged(&changed));
  EXPECT_TRUE(changed);
  // The document still counts as changed, so closing asks: Cancel keeps the window, and Discard
  // then lets it go.
  questions->unsavedAnswers = {QMessageBox::Cancel};
  EXPECT_FALSE(window->close());
  questions->unsavedAnswers = {QMessageBox::Discard};
  EXPECT_TRUE(window->close());
}

}  // namespace
