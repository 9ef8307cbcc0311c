// The presentation window over the fake engine: its menu, opening with the password road and the
// error messages, new presentations by the suite setting, the view-mode, zoom, full-screen and
// outline commands, the properties kind, the note dialog's title and the order of its ending.
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPixmapCache>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/BlackRichText.h"
#include "framework/app/DApplicationSettings.h"
#include "framework/app/TextDomain.h"
#include "framework/dialogs/DZoomSlider.h"
#include "framework/dialogs/FullScreenBackButton.h"
#include "framework/dialogs/PasswordDialog.h"
#include "lanternarium/DLNTRFile.h"
#include "lanternarium/DLNTRScrollView.h"
#include "lanternarium/ErrorMessages.h"
#include "lanternarium/LNTRNoteViewDialog.h"
#include "lanternarium/LNTRPropertiesDialog.h"
#include "lanternarium/LNTRSlideViewHandler.h"
#include "lanternarium/LNTRWindowFactory.h"
#include "lanternarium/LntrResults.h"
#include "lanternarium/PropertiesKind.h"
#include "lanternarium/tests/WindowFixture.h"

namespace {

using lanternarium::test::PresentationWindowTest;
using lanternarium::test::TakeInformationBoxes;
using officina::test::WaitUntil;

// Drives a real window against a scripted engine: a test sets the engine's answers with
// fake::setCode or its state through fake::engine(), runs a slot or a menu action, then compares
// the window's state, the calls the engine recorded and the message boxes. Taking the boxes also
// empties their list, so comparing with a whole list checks that one box came and no second. Slots
// that run a dialog block until it ends, so its answer has to be queued before the slot is called.
// Told gives the text expected in a box for a code. The three tests at the top that use no fixture
// call free functions and need no window.
QString Told(uint32_t code) { return blackRichText(translatedText(presentationErrorMessage(code))); }

// The password question the window runs, once it is shown.
void AnswerPasswordQuestion(const std::function<void(PasswordDialog*)>& answer) {
  // The open that follows blocks in the dialog's own event loop, and that loop fires this timer;
  // call this before OpenFileSlot, or nobody answers. The answer is captured by value because this
  // function has returned by the time the timer runs.
  QTimer::singleShot(0, [answer] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<PasswordDialog*>(top); dialog != nullptr && dialog->isVisible()) answer(dialog);
    }
  });
}

// Checks the text for a code and the box that shows it, for codes with a message of their own and
// for codes without one.
TEST(ErrorMessages, CodesGetTheirMessagesAndOthersUnknownError) {
  lanternarium::test::PrepareLanternariumTest();
  // Drops boxes left by earlier tests, since the comparison below takes the whole list.
  TakeInformationBoxes();
  struct Case {
    uint32_t code;
    const char* message;
  };
  // 0x07372C15 lies between the two known codes, so it shows that a code must match exactly: being
  // near a known one still gives the unknown error.
  const Case cases[] = {
      {0x07372C01, "This file cannot be opened because it is not a valid MS PowerPoint 97-2008 file."},
      {0x07372C34, "This version of Officina does not support password protected PowerPoint 2003 files."},
      {0x07370001, "Unknown error"},
      {0x07372C15, "Unknown error"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.message, presentationErrorMessage(c.code));
    showErrorMessage("Open File", c.code);
    // The black font wrapping is spelled out here instead of going through Told, so a change in
    // blackRichText shows up in this test.
    EXPECT_EQ(QStringList{"<font color=\"black\">" + translatedText(c.message) + "</font>"}, TakeInformationBoxes());
  }
}

TEST(PropertiesKind, TheSuffixNamesTheKindWhateverItsCase) {
  struct Case {
    const char* suffix;
    const char* kind;
  };
  // Upper and mixed case stand beside lower case on purpose. The list of suffixes is closed: potx
  // is known but potm is not, and an empty suffix gets the unknown kind instead of a null pointer.
  const Case cases[] = {
      {"ppt", "MS PowerPoint 97-2004, X, XP Document"},  {"PPS", "MS PowerPoint 97-2004, X, XP Document"},
      {"Pot", "MS PowerPoint 97-2004, X, XP Document"},  {"pptx", "MS PowerPoint 2007-2008 Document"},
      {"PPSM", "MS PowerPoint 2007-2008 Document"},      {"potx", "MS PowerPoint 2007-2008 Document"},
      {"potm", "Unknown Document"},                      {"", "Unknown Document"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.kind, presentationKindText(c.suffix)) << c.suffix;
  }
}

// The callback is used in two steps: null buffers with a length of 0 ask for the sizes, then
// buffers of those sizes are filled.
TEST(EngineVersion, TheCallbackHandsTheBuffersToTheEngine) {
  lanternarium::test::PrepareLanternariumTest();
  uint32_t versionNeeded = 0;
  uint32_t buildNeeded = 0;
  ASSERT_EQ(0u, presentationEngineVersionCallback(nullptr, 0, &versionNeeded, nullptr, 0, &buildNeeded));
  EXPECT_EQ(10u, versionNeeded);
  EXPECT_EQ(4u, buildNeeded);
  std::vector<uint16_t> version(versionNeeded);
  std::vector<uint16_t> build(buildNeeded);
  ASSERT_EQ(0u, presentationEngineVersionCallback(version.data(), versionNeeded, nullptr, build.data(), buildNeeded,
                                                  nullptr));
  EXPECT_EQ("2.4.0.138", QString::fromUtf16(version.data()));
  EXPECT_EQ("138", QString::fromUtf16(build.data()));
  fake::clearCalls();
  // 0x80000000 is one more than a signed 32-bit number can hold. Such a length must be refused
  // before the engine is asked, which the empty call list proves; that is why the calls are
  // cleared just before.
  EXPECT_EQ(lntrErrInvalidParameter,
            presentationEngineVersionCallback(version.data(), 0x80000000u, nullptr, build.data(), 4, nullptr));
  EXPECT_TRUE(fake::calls().empty());
}

// The positions checked here are what other tests rely on when they call menuAction with 0 for
// Slide, 2 for Note and 6 for Help.
TEST_F(PresentationWindowTest, TheMenuHoldsItsItemsInOrderWithSlideChecked) {
  const QStringList texts{"Slide", "Outline", "Note", "Slide Sorter", "Properties", "About", "Help"};
  const QList<QAction*> actions = window->menuBar()->actions();
  // Must stop the test on a mismatch, as the loop indexes both lists by the same number.
  ASSERT_EQ(texts.size(), actions.size());
  for (int i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(translatedText(texts[i].toUtf8().constData()), actions[i]->text());
    EXPECT_EQ(window->menuAction(i), actions[i]);
    EXPECT_TRUE(actions[i]->isVisible());
  }
  EXPECT_TRUE(window->menuAction(0)->isChecked());
  EXPECT_EQ("Lanternarium", window->windowTitle());
  EXPECT_EQ(0, window->viewMode());
}

TEST_F(PresentationWindowTest, AnOpenedPresentationShowsItsFirstSlideAndName) {
  const QString path = MakeDocument("Talk.ppt");
  // The spy has to be connected before the open, because the signal comes while OpenFileSlot runs.
  QSignalSpy changed(window->documentFile(), &DLNTRFile::slideChanged);
  ASSERT_EQ(0, window->OpenFileSlot(path));
  EXPECT_EQ("Talk.ppt", window->windowTitle());
  EXPECT_GE(changed.count(), 1);
  // Slides are counted from 0. Several signals may come during an open, so the last one decides.
  EXPECT_EQ(0, changed.last().at(0).toInt());
  EXPECT_FALSE(fake::callsOf("lntr_set_highlight_color").empty());
  EXPECT_TRUE(window->workingFolder().startsWith(scratch + "/working/Lanternarium"));
  const QImage shown = window->scrollView()->viewport()->grab().toImage();
  // Slides are rendered on pool threads, so the first paint may come before the pixmap is ready.
  // Grabbing again and again until the pixel has slide 0's colour waits for the render, for 10
  // seconds at most.
  EXPECT_TRUE(WaitUntil(
      [&] { return window->scrollView()->viewport()->grab().toImage().pixel(30, 30) == fake::slideColour(0).rgb(); },
      10000));
}

// One window takes all three failures in turn, so a failed open must also leave it fit for the
// next try.
TEST_F(PresentationWindowTest, AFailedOpenIsToldAndReturned) {
  struct Case {
    uint32_t code;
    QString told;
  };
  const Case cases[] = {{lntrErrFileNotRecognized, Told(lntrErrFileNotRecognized)},
                        {lntrErrPasswordProtectedUnsupported, Told(lntrErrPasswordProtectedUnsupported)},
                        {0x07370105, Told(0x07370105)}};
  const QString path = MakeDocument("Broken.ppt");
  for (const Case& c : cases) {
    fake::setCode("lntr_file_open_file", c.code);
    EXPECT_EQ(static_cast<int32_t>(c.code), window->OpenFileSlot(path));
    EXPECT_EQ(QStringList{c.told}, TakeInformationBoxes());
    // A failed open must not leave the file name behind, or the window would look as if it held a
    // document.
    EXPECT_FALSE(window->documentFile()->hasFileName());
  }
}

// The file is opened three times: the first try meets the password code and brings up the
// question, the first doneSlot fails and is told, and the second succeeds.
TEST_F(PresentationWindowTest, AWrongPasswordIsToldAndTheQuestionStaysForAnotherTry) {
  const QString path = MakeDocument("Secret.ppt");
  fake::setCode("lntr_file_open_file", lntrErrPasswordProtected);
  bool stayed = false;
  AnswerPasswordQuestion([&stayed](PasswordDialog* dialog) {
    dialog->doneSlot();
    // Read between the two tries, because after the successful one the dialog is no longer shown.
    stayed = dialog->isVisible();
    // No password is typed in this test; taking the code away is what lets the next try succeed.
    fake::eraseCode("lntr_file_open_file");
    dialog->doneSlot();
  });
  EXPECT_EQ(0, window->OpenFileSlot(path));
  EXPECT_TRUE(stayed);
  EXPECT_EQ(3u, fake::callsOf("lntr_file_open_file").size());
  EXPECT_EQ(QStringList{blackRichText(translatedText(
                "The password entered is invalid. Please make sure you are entering it correctly."))},
            TakeInformationBoxes());
  EXPECT_EQ("Secret.ppt", window->windowTitle());
}

TEST_F(PresentationWindowTest, ACancelledPasswordQuestionIsSilent) {
  const QString path = MakeDocument("Secret.ppt");
  fake::setCode("lntr_file_open_file", lntrErrPasswordProtected);
  AnswerPasswordQuestion([](PasswordDialog* dialog) { dialog->reject(); });
  // Cancelling is reported to the caller by its own code, not by the password code the engine
  // gave, and without a box.
  EXPECT_EQ(static_cast<int32_t>(lntrErrCanceled), window->OpenFileSlot(path));
  EXPECT_TRUE(TakeInformationBoxes().isEmpty());
}

TEST_F(PresentationWindowTest, NewPresentationsTakeTheSuiteSettingsFormatInThePrivateFolder) {
  struct Case {
    int setting;
    lntr_file_format_type format;
    const char* title;
  };
  // 1 is the one value here that gives pptx; 7 shows that a value outside the known ones falls
  // back to the binary format just as 0 does.
  const Case cases[] = {{1, LNTR_FORMAT_PPTX, "Presentation1.pptx"},
                        {0, LNTR_FORMAT_PPT, "Presentation1.ppt"},
                        {7, LNTR_FORMAT_PPT, "Presentation1.ppt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    NewWindow();
    DApplicationSettings::instance()->setCommonInt("NewFileType", c.setting);
    ASSERT_EQ(0, window->NewFileSlot());
    EXPECT_EQ(c.title, window->windowTitle());
    EXPECT_EQ(c.format, window->documentFile()->format());
    // The title and the file on disk have different names: the title says Presentation1 with its
    // suffix, while the file behind it begins with LNTR in the working folder.
    const QString path = window->documentFile()->fileName();
    EXPECT_TRUE(path.startsWith(window->workingFolder() + "/LNTR")) << path.toStdString();
    // The folder is the user's alone.
    EXPECT_EQ(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner,
              QFileInfo(window->workingFolder()).permissions() &
                  (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup |
                   QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
  }
}

TEST_F(PresentationWindowTest, ANewPresentationNeverSavedLeavesNoFileBehind) {
  ASSERT_EQ(0, window->NewFileSlot());
  // Kept now because the window that knows the name is gone by the last check.
  const QString reserved = window->documentFile()->fileName();
  // The file is already on disk before any save; without this check the last line would pass even
  // if it had never been made.
  ASSERT_TRUE(QFile::exists(reserved));
  questions->unsavedAnswers = {QMessageBox::Discard};
  // Marks the document as changed, so that closing has something to ask about and uses the Discard
  // answer scripted above.
  fake::engine().fileChanged = true;
  EXPECT_TRUE(window->close());
  window.reset();
  EXPECT_FALSE(QFile::exists(reserved));
}

TEST_F(PresentationWindowTest, AFailedCreateIsTold) {
  fake::setCode("lntr_file_create_file", 0x07370106);
  // The engine's code comes back unchanged from NewFileSlot as well as being told in a box.
  EXPECT_EQ(0x07370106, window->NewFileSlot());
  EXPECT_EQ(QStringList{Told(0x07370106)}, TakeInformationBoxes());
}

TEST_F(PresentationWindowTest, SwitchingToTheOutlineClosesTheZoomSliderAndTheSlideViewDoesNot) {
  ASSERT_EQ(0, window->OpenFileSlot(MakeDocument("Talk.ppt")));
  window->zoomSlot();
  ASSERT_NE(nullptr, window->zoomControl());
  // The window is already in slide view, so this changes nothing and the slider has to stay.
  window->setSlideViewMode();
  EXPECT_NE(nullptr, window->zoomControl());
  window->setOutlineViewMode();
  EXPECT_EQ(nullptr, window->zoomControl());
  // Coming back must not bring the slider back either. The two zoom commands below prove it:
  // starting without a slider, they open and then close it, while starting with one they would end
  // with it open.
  window->setSlideViewMode();
  EXPECT_TRUE(window->menuAction(0)->isChecked());
  // Toggled: a second zoom command takes the slider away.
  window->zoomSlot();
  window->zoomSlot();
  EXPECT_EQ(nullptr, window->zoomControl());
}

TEST_F(PresentationWindowTest, TheZoomSliderFollowsAndSetsTheViewsZoom) {
  ASSERT_EQ(0, window->OpenFileSlot(MakeDocument("Talk.ppt")));
  window->zoomSlot();
  DZoomSlider* slider = window->zoomControl();
  ASSERT_NE(nullptr, slider);
  // Emitting the signal stands in for dragging the slider. The new level must reach the view and
  // also be stored in the settings.
  emit slider->zoomLevelChanged(150);
  EXPECT_EQ(150, window->scrollView()->viewHandler()->zoomLevel());
  EXPECT_EQ(150, DApplicationSettings::instance()->value("SlideZoomLevel"));
}

TEST_F(PresentationWindowTest, ZoomKeysGoNoFurtherThanTheWindow) {
  QKeyEvent in(QEvent::KeyPress, Qt::Key_F7, Qt::NoModifier);
  // A new event counts as accepted from the start. Without this call the check below would hold
  // even if the window had let the key pass.
  in.ignore();
  QApplication::sendEvent(window.get(), &in);
  EXPECT_TRUE(in.isAccepted());
}

TEST_F(PresentationWindowTest, FullScreenShowsTheBackButtonAndLeavingItHidesIt) {
  window->fullscreenSlot();
  EXPECT_TRUE(window->isFullScreenMode());
  EXPECT_TRUE(window->fullScreenBackButton()->isVisible());
  EXPECT_EQ(QSize(64, 64), window->fullScreenBackButton()->size());
  // Leaves by the button itself instead of a second fullscreenSlot, so its connection is tested
  // too.
  window->fullScreenBackButton()->click();
  EXPECT_FALSE(window->isFullScreenMode());
  EXPECT_FALSE(window->fullScreenBackButton()->isVisible());
}

TEST_F(PresentationWindowTest, OutlineCommandsWorkOnTheCurrentSlideAndTellFailures) {
  ASSERT_EQ(0, window->OpenFileSlot(MakeDocument("Talk.ppt")));
  window->goToSlide(2);
  // Drops the calls made by opening and moving, so the lists below hold just what the five
  // commands caused.
  fake::clearCalls();
  window->newSlideOutlineSlot();
  window->duplicateSlideOutlineSlot();
  window->deleteSlideOutlineSlot();
  window->increaseIndentOutlineSlot();
  window->decreaseIndentOutlineSlot();
  // The insert, the duplicate and the delete all name slide 2, so the first two must not move the
  // current slide.
  EXPECT_EQ(std::vector<std::string>{"lntr_file_insert_slide file 2"}, fake::callsOf("lntr_file_insert_slide"));
  EXPECT_EQ(std::vector<std::string>{"lntr_file_duplicate_slide file 2"}, fake::callsOf("lntr_file_duplicate_slide"));
  EXPECT_EQ(std::vector<std::string>{"lntr_file_delete_slide file 2"}, fake::callsOf("lntr_file_delete_slide"));
  // The calls are recorded in order, so the line ending in 0 belongs to the increase and the one
  // ending in 1 to the decrease. The extra parentheses keep the macro from splitting its argument
  // at the comma between the braces.
  EXPECT_EQ((std::vector<std::string>{"lntr_file_enter_control_character file 5 0",
                                      "lntr_file_enter_control_character file 5 1"}),
            fake::callsOf("lntr_file_enter_control_character"));
  EXPECT_TRUE(TakeInformationBoxes().isEmpty());
  fake::setCode("lntr_file_delete_slide", 0x07372B01);
  window->deleteSlideOutlineSlot();
  EXPECT_EQ(QStringList{Told(0x07372B01)}, TakeInformationBoxes());
}

TEST_F(PresentationWindowTest, TheNoteDialogIsTitledWithTheSlidesSimplifiedTitle) {
  ASSERT_EQ(0, window->OpenFileSlot(MakeDocument("Talk.ppt")));
  // Holds a line break, a tab and runs of spaces. Each run of white space becomes one space in the
  // title, since a window title is a single line.
  fake::engine().titles[3] = "Quarterly\n  figures\tin  full";
  LNTRNoteViewDialog* dialog = window->noteViewDialog();
  EXPECT_EQ(0u, dialog->showNote(window->documentFile(), 3));
  EXPECT_EQ(translatedText("Slide note:") + " Quarterly figures in full", dialog->windowTitle());
  EXPECT_EQ(3, dialog->scrollView()->viewMode());
  // There is no slide 40. The title must then fall back to the bare label with its trailing space,
  // so that the earlier slide's title is not shown for a note that failed.
  EXPECT_EQ(lntrErrInvalidParameter, dialog->showNote(window->documentFile(), 40));
  EXPECT_EQ(translatedText("Slide note:") + " ", dialog->windowTitle());
}

// The note view runs over the slide view: the view is disabled meanwhile, its selection set again
// after, and Slide checked again.
TEST_F(PresentationWindowTest, TheNoteViewLeavesTheMainViewAsItWas) {
  ASSERT_EQ(0, window->OpenFileSlot(MakeDocument("Talk.ppt")));
  bool disabled = false;
  // Queued before the trigger, which blocks inside the dialog until this rejects it. Capturing by
  // reference works because the trigger returns only afterwards.
  QTimer::singleShot(0, [&] {
    disabled = !window->scrollView()->isEnabled();
    window->noteViewDialog()->reject();
  });
  // Opening may set a selection too; clearing here leaves the one call that puts the selection
  // back.
  fake::clearCalls();
  window->menuAction(2)->trigger();
  EXPECT_TRUE(disabled);
  EXPECT_TRUE(window->scrollView()->isEnabled());
  EXPECT_TRUE(window->menuAction(0)->isChecked());
  EXPECT_EQ(std::vector<std::string>{"lntr_file_set_selection file 1 3 7"}, fake::callsOf("lntr_file_set_selection"));
}

TEST_F(PresentationWindowTest, ThePropertiesGettersAskTheEngine) {
  ASSERT_EQ(0, window->OpenFileSlot(MakeDocument("Talk.ppt")));
  LNTRPropertiesDialog dialog(window.get(), window->documentFile());
  int needed = 0;
  // A null buffer asks for the size alone, closing zero included: "Ada" needs 4.
  EXPECT_EQ(0, dialog.getFieldString(PropertiesDialog::FieldAuthor, nullptr, 0, &needed));
  EXPECT_EQ(4, needed);
  // Filled with 0xFFFF so that the zero ending the text must come from the getter and not from a
  // fresh buffer.
  std::vector<ushort> buffer(static_cast<size_t>(needed), 0xFFFF);
  EXPECT_EQ(0, dialog.getFieldString(PropertiesDialog::FieldAuthor, buffer.data(), needed, &needed));
  EXPECT_EQ("Ada", QString::fromUtf16(buffer.data()));
  EXPECT_EQ(0, dialog.getFieldString(PropertiesDialog::FieldComments, nullptr, 0, &needed));
  EXPECT_EQ(18, needed);
  uint seconds = 1;
  EXPECT_EQ(0, dialog.getFieldDate(PropertiesDialog::FieldCreated, &seconds));
  EXPECT_EQ(1000000000u, seconds);
  EXPECT_EQ(0, dialog.getFieldDate(PropertiesDialog::FieldLastSaved, &seconds));
  EXPECT_EQ(1100000000u, seconds);
  // Set to something other than 0, so the check below shows that a field with no date clears the
  // result as well as returning the error.
  seconds = 1;
  EXPECT_EQ(static_cast<int32_t>(lntrErrUnknown), dialog.getFieldDate(1, &seconds));
  EXPECT_EQ(0u, seconds);
  EXPECT_EQ(static_cast<int32_t>(lntrErrUnknown), dialog.getFieldString(2, nullptr, 0, &needed));
  // Whatever holds the getters took on the file must be given back, on the failing calls as well.
  EXPECT_EQ(0, window->documentFile()->holdCount());
}

TEST_F(PresentationWindowTest, HelpOpensTheHelpPage) {
  QSignalSpy opened(window.get(), &IDocumentWindow::openUrlSignal);
  window->menuAction(6)->trigger();
  ASSERT_EQ(1, opened.count());
  // Checks just the scheme, so the help page can move without breaking this test.
  EXPECT_TRUE(opened.at(0).at(0).toString().startsWith("https://"));
}

// Renders of a slide view replaced by another mode still use the bridge: the window waits for
// them before the bridge goes.
TEST_F(PresentationWindowTest, ClosingWaitsForRendersOfAReplacedView) {
  ASSERT_EQ(0, window->OpenFileSlot(MakeDocument("Talk.ppt")));
  // The render releases this one on entry to tell the test it is running, then blocks on the other
  // until the releaser lets it go.
  QSemaphore entered;
  QSemaphore open;
  fake::setRender([&](int32_t) {
    entered.release();
    open.acquire();
    return 0u;
  });
  // Slide 4 must not come from the cache, or no render would start.
  QPixmapCache::clear();
  window->goToSlide(4);
  // A repaint paints at once instead of waiting for the event loop, so the render is asked for
  // before the next line waits.
  window->scrollView()->viewport()->repaint();
  ASSERT_TRUE(entered.tryAcquire(1, 10000));
  // Replaces the slide view while its render is held, which is the situation this test is about.
  window->setOutlineViewMode();
  // Let go from another thread: the window's destructor blocks the event loop while it waits.
  std::thread releaser([&open] {
    // Gives the destructor time to begin waiting before the render is let go.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // More than one render may be blocked, so there are permits to spare.
    open.release(10);
  });
  window.reset();
  // Checked straight after the destructor with no waiting here, so the window itself must have
  // waited for the renders.
  EXPECT_EQ(0, QThreadPool::globalInstance()->activeThreadCount());
  // A std::thread destroyed while still joinable ends the program, and the thread uses a semaphore
  // that lives in this function.
  releaser.join();
}

}  // namespace
