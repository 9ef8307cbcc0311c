// The word document window over the fake engine: opening a document lays its main text out and
// shows its tiles; failures are told and leave nothing open; closing releases the layout.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "framework/app/BlackRichText.h"
#include "framework/app/DApplicationSettings.h"
#include "framework/app/TextDomain.h"
#include "framework/app/WindowQuestions.h"
#include "framework/dialogs/PasswordDialog.h"
#include "lettrino/DLTNFile.h"
#include "lettrino/DLTNScrollViewPane.h"
#include "lettrino/ErrorMessages.h"
#include "lettrino/LTNWindow.h"
#include "lettrino/LtnResults.h"
#include "lettrino/tests/LettrinoTestSupport.h"
#include "lettrino/tests/WindowFixture.h"
#include "lettrino/tests/fake/FakeLtnEngine.h"

namespace {

using lettrino::test::PrepareLettrinoTest;
using lettrino::test::TakeInformationBoxes;

// Answers the unsaved-changes question with one answer and counts the questions.
class FixedAnswer : public WindowQuestions {
 public:
  FixedAnswer(QMessageBox::StandardButton answer, int* asked) : answer(answer), asked(asked) {}
  QMessageBox::StandardButton unsavedChanges(QWidget*) override {
    ++*asked;
    return answer;
  }

 private:
  QMessageBox::StandardButton answer;
  int* asked;
};

// What an information box shows for a code's message.
QString Told(uint32_t code) { return blackRichText(translatedText(wordErrorMessage(code))); }

using lettrino::test::WordWindowTest;

TEST_F(WordWindowTest, OpeningLaysTheMainTextOutAndShowsItsTiles) {
  ASSERT_EQ(0, Open("/docs/Letter.doc"));
  EXPECT_EQ(1u, fake::callsOf("ltn_file_open_file").size());
  // One layout per view mode; the main text's first.
  std::vector<std::string> layouts = fake::callsOf("ltn_file_initialize_word_wrap_pagination");
  ASSERT_EQ(5u, layouts.size());
  // The main text's layout is as wide as the view without its scroll bar, at 144 dpi, all view
  // modes, in chunks of 20,000 characters; each side view lays out its own view mode only.
  std::string expected = std::to_string(window->contentWidth()) + " 31 " + std::to_string(window->visibleHeight()) +
                         " 144 20000";
  EXPECT_NE(std::string::npos, layouts[0].find(expected)) << layouts[0];
  for (int mode = 1; mode < 5; ++mode) {
    const std::string side = " 776 " + std::to_string(1 << mode) + " 250 144 20000";
    EXPECT_NE(std::string::npos, layouts[mode].find(side)) << layouts[mode];
  }
  EXPECT_FALSE(fake::callsOf("ltn_pagination_process_chunk").empty());
  EXPECT_EQ(2, window->documentFile()->paginationState());
  EXPECT_EQ("Letter.doc", window->windowTitle());
  unsigned int width = 0, height = 0;
  ASSERT_EQ(0, window->viewPane()->GetContentsSize(&width, &height));
  EXPECT_EQ(900u, height);
  EXPECT_TRUE(officina::test::WaitUntil([] { return !fake::callsOf("ltn_pagination_render").empty(); }, 5000));
  EXPECT_TRUE(TakeInformationBoxes().isEmpty());
}

// The framework shows a window before it builds it and opens the document at once: the layout
// width is the built view's, not the width of a view that has not been laid out yet.
TEST_F(WordWindowTest, ADocumentOpenedAsTheWindowIsBuiltIsLaidOutToTheViewsWidth) {
  window.reset();
  window = std::make_unique<LTNWindow>(nullptr);
  window->resize(800, 480);
  window->show();
  ASSERT_EQ(0, window->Init());
  ASSERT_EQ(0, Open("/docs/Letter.doc"));
  std::vector<std::string> layouts = fake::callsOf("ltn_file_initialize_word_wrap_pagination");
  ASSERT_EQ(5u, layouts.size());
  int32_t width = window->contentWidth();
  EXPECT_GT(width, 700);
  EXPECT_LE(width, 800);
  EXPECT_NE(std::string::npos, layouts[0].find(" " + std::to_string(width) + " 31 ")) << layouts[0];
}

// A new document is made by the engine under a fresh name in the user's private folder, of the
// kind "NewFileType" asks for, and laid out as an opened one.
TEST_F(WordWindowTest, ANewDocumentIsMadeInThePrivateFolderOfTheKindAskedFor) {
  struct Case {
    int setting;
    const char* suffix;
    ltn_file_format_type format;
  };
  for (const Case& kind : {Case{0, ".doc", LTN_FORMAT_WORD_97}, Case{1, ".docx", LTN_FORMAT_OOXML}}) {
    SCOPED_TRACE(kind.suffix);
    DApplicationSettings::instance()->setCommonInt("NewFileType", kind.setting);
    fake::clearCalls();
    ASSERT_EQ(0, window->NewFileSlot());
    window->waitForPagination();
    std::vector<std::string> made = fake::callsOf("ltn_file_create_file");
    ASSERT_EQ(1u, made.size());
    std::string folder = '"' + window->workingFolder().toStdString() + "/LTN";
    EXPECT_NE(std::string::npos, made[0].find(folder)) << made[0];
    EXPECT_NE(std::string::npos, made[0].find(std::string(kind.suffix) + "\" " + std::to_string(kind.format)))
        << made[0];
    EXPECT_EQ(2, window->documentFile()->paginationState());
    EXPECT_EQ(QString("Document") + kind.suffix, window->windowTitle());
  }
}

TEST_F(WordWindowTest, ClosingReleasesTheLayoutAndTheDocument) {
  ASSERT_EQ(0, Open("/docs/Letter.doc"));
  fake::clearCalls();
  window->CloseFileSlot();
  EXPECT_EQ(5u, fake::callsOf("ltn_release_pagination").size());
  EXPECT_EQ(1u, fake::callsOf("ltn_file_close_file").size());
  EXPECT_EQ(0, window->documentFile()->paginationState());
  // A second close has nothing left to release.
  fake::clearCalls();
  window->CloseFileSlot();
  EXPECT_TRUE(fake::callsOf("ltn_release_pagination").empty());
}

// A refused open: the word engine's message, the code returned, nothing left open or laid out.
TEST_F(WordWindowTest, AFailedOpenIsToldAndLeavesNothingOpen) {
  fake::engine().codes["ltn_file_open_file"] = 0x07370104u;
  EXPECT_EQ(0x07370104, Open("/docs/Broken.doc"));
  EXPECT_EQ(QStringList{Told(0x07370104u)}, TakeInformationBoxes());
  EXPECT_EQ(0, window->documentFile()->paginationState());
  EXPECT_TRUE(window->documentFile()->fileName().isEmpty());
  EXPECT_TRUE(fake::callsOf("ltn_file_initialize_word_wrap_pagination").empty());
}

// A document the engine cannot lay out: the open itself succeeded, the layout tells the user the
// file is not a word file and closes the window, which releases the document.
TEST_F(WordWindowTest, AFirstLayoutThatFailsTellsTheFileIsNotValidAndClosesTheWindow) {
  struct Case {
    const char* entry;
    uint32_t code;
  };
  const QString notValid =
      blackRichText(translatedText("This file cannot be opened because it is not a valid MS Word 97-2008 file."));
  for (const Case& step : {Case{"ltn_file_initialize_word_wrap_pagination", ltnErrMemory},
                           Case{"ltn_pagination_process_chunk", 0x07370902u},
                           Case{"ltn_pagination_get_view_height", ltnErrUnknown},
                           Case{"ltn_file_register_callback", ltnErrUnknown},
                           Case{"ltn_file_set_highlight_color", ltnErrUnknown}}) {
    SCOPED_TRACE(step.entry);
    window->show();
    fake::engine().codes.clear();
    fake::engine().codes[step.entry] = step.code;
    EXPECT_EQ(0, Open("/docs/Broken.doc"));
    EXPECT_EQ(QStringList{notValid}, TakeInformationBoxes());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(0, window->documentFile()->paginationState());
    EXPECT_TRUE(window->documentFile()->fileName().isEmpty());
  }
}

TEST_F(WordWindowTest, AProcessChunkThatSaysCompleteEndsTheLayout) {
  fake::engine().progress = 40;
  fake::engine().codes["ltn_pagination_process_chunk"] = ltnPaginationComplete;
  EXPECT_EQ(0, Open("/docs/Letter.doc"));
  // One chunk: the main text's, then the other four view modes' along with it.
  EXPECT_EQ(5u, fake::callsOf("ltn_pagination_process_chunk").size());
  EXPECT_EQ(2, window->documentFile()->paginationState());
}

// The password question the window runs, once it is shown.
void AnswerPasswordQuestion(const std::function<void(PasswordDialog*)>& answer) {
  QTimer::singleShot(0, [answer] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<PasswordDialog*>(top)) answer(dialog);
    }
  });
}

TEST_F(WordWindowTest, AWrongPasswordIsToldAndTheQuestionStaysForAnotherTry) {
  fake::engine().codes["ltn_file_open_file"] = ltnErrPasswordProtected;
  bool stayed = false;
  AnswerPasswordQuestion([&stayed](PasswordDialog* dialog) {
    dialog->doneSlot();
    stayed = dialog->isVisible();
    fake::eraseCode("ltn_file_open_file");
    dialog->doneSlot();
  });
  EXPECT_EQ(0, Open("/docs/Secret.doc"));
  EXPECT_TRUE(stayed);
  EXPECT_EQ(3u, fake::callsOf("ltn_file_open_file").size());
  EXPECT_EQ(QStringList{blackRichText(translatedText(
                "The password entered is invalid. Please make sure you are entering it correctly."))},
            TakeInformationBoxes());
  EXPECT_EQ(2, window->documentFile()->paginationState());
}

TEST_F(WordWindowTest, ACancelledPasswordQuestionIsSilent) {
  fake::engine().codes["ltn_file_open_file"] = ltnErrPasswordProtected;
  AnswerPasswordQuestion([](PasswordDialog* dialog) { dialog->reject(); });
  EXPECT_EQ(static_cast<int32_t>(ltnErrCanceled), window->OpenFileSlot("/docs/Secret.doc"));
  EXPECT_TRUE(TakeInformationBoxes().isEmpty());
  EXPECT_TRUE(fake::callsOf("ltn_file_initialize_word_wrap_pagination").empty());
}

TEST_F(WordWindowTest, ClosingWithChangesAsksAndKeepsTheWindowOnCancel) {
  ASSERT_EQ(0, Open("/docs/Letter.doc"));
  fake::engine().fileChanged = true;
  int asked = 0;
  window->setQuestions(std::make_unique<FixedAnswer>(QMessageBox::Cancel, &asked));
  EXPECT_FALSE(window->close());
  EXPECT_EQ(1, asked);
  EXPECT_EQ(2, window->documentFile()->paginationState());
  window->setQuestions(std::make_unique<FixedAnswer>(QMessageBox::Discard, &asked));
  EXPECT_TRUE(window->close());
  EXPECT_EQ(2, asked);
  EXPECT_EQ(0, window->documentFile()->paginationState());
}

TEST_F(WordWindowTest, AFailedSaveOnClosingKeepsTheWindow) {
  // A document of the user's that can be written in place.
  QFile letter(scratch + "/Letter.doc");
  ASSERT_TRUE(letter.open(QIODevice::WriteOnly));
  letter.close();
  ASSERT_EQ(0, Open(letter.fileName()));
  fake::engine().fileChanged = true;
  fake::setCode("ltn_file_save_file", 0x07370106);
  int asked = 0;
  window->setQuestions(std::make_unique<FixedAnswer>(QMessageBox::Save, &asked));
  EXPECT_FALSE(window->close());
  // The engine's message, beside the "Saving" notice, which times out by itself.
  QStringList boxes = TakeInformationBoxes();
  EXPECT_EQ(2, boxes.size());
  EXPECT_TRUE(boxes.contains(Told(0x07370106)));
  EXPECT_TRUE(boxes.contains(blackRichText(translatedText("Saving"))));
  EXPECT_EQ(2, window->documentFile()->paginationState());
}

}  // namespace
