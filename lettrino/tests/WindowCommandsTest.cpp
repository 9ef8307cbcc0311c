// The word window's commands over the fake engine: its menu, the toolbar placed in the window and
// relaying to it, the clipboard through the exchange files, the go-to dialog and its taps, full
// screen, the properties page and the commands whose road is not built yet.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/BlackRichText.h"
#include "framework/app/ClipboardExchange.h"
#include "framework/app/TextDomain.h"
#include "framework/dialogs/DZoomSlider.h"
#include "framework/dialogs/FullScreenBackButton.h"
#include "framework/tests/support/ScriptedQuestions.h"
#include "lettrino/DLTNFile.h"
#include "lettrino/DLTNScrollViewPane.h"
#include "lettrino/ErrorMessages.h"
#include "lettrino/GoToDialog.h"
#include "lettrino/LTNFindReplaceToolbar.h"
#include "lettrino/LTNPropertiesDialog.h"
#include "lettrino/LTNToolBar.h"
#include "lettrino/LtnResults.h"
#include "lettrino/tests/WindowFixture.h"

namespace window_commands_test {

using lettrino::test::TakeInformationBoxes;
using lettrino::test::WordWindowTest;

const QString kNotLoaded =
    blackRichText(translatedText("Unable access this feature until the document has been fully loaded."));

// Builds the text of an engine code's box by the same steps as the notice above, so that it can be
// compared with what TakeInformationBoxes returns.
QString Told(uint32_t code) { return blackRichText(translatedText(wordErrorMessage(code))); }

// Holds the first layout at 10 % until *release is set.
void HoldFirstLayout(std::atomic<bool>* release) {
  // The chunk function reports 10 until the flag is set and 100 afterwards, which ends the layout.
  // It keeps the pointer, so the caller's flag has to outlive the layout: set it and wait for the
  // pagination before the test returns. It is atomic because it is written while the layout is
  // running, and the short sleep keeps the waiting from spinning.
  fake::engine().progress = 10;
  fake::engine().chunk = [release](ltn_pagination*, uint32_t* progress) -> uint32_t {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (progress != nullptr) *progress = *release ? 100 : 10;
    return 0;
  };
}

TEST_F(WordWindowTest, TheMenuHoldsItsFiveItemsInOrder) {
  QStringList texts;
  for (QAction* action : window->menuBar()->actions()) texts << action->text();
  EXPECT_EQ((QStringList{"Formatting", "Properties", "Go to", "Help", "About"}), texts);
  QSignalSpy help(window.get(), &IDocumentWindow::openUrlSignal);
  window->menuAction(3)->trigger();
  ASSERT_EQ(1, help.count());
  EXPECT_TRUE(help.at(0).at(0).toString().startsWith("https://"));
}

// Formatting and the hidden editing button wait for the first layout. Then Formatting opens the
// format dialog, and the editing button the edit dialog of a note whose reference follows the
// caret (nothing elsewhere).
TEST_F(WordWindowTest, CommandsWaitForTheLayout) {
  std::atomic<bool> release{false};
  HoldFirstLayout(&release);
  // OpenFileSlot returns while the layout is still held at 10 %, which is the state in which the
  // commands have to refuse.
  ASSERT_EQ(0, window->OpenFileSlot("/docs/Letter.doc"));
  QAction* const commands[] = {window->menuAction(0), window->toolbar()->action(LTNToolBar::kEdit)};
  for (QAction* command : commands) command->trigger();
  EXPECT_EQ((QStringList{kNotLoaded, kNotLoaded}), TakeInformationBoxes());
  // The flag is set before the wait; the other way round the wait would not end.
  release = true;
  window->waitForPagination();
  QStringList titles;
  // Has to be called before the command is triggered, because a modal dialog keeps trigger from
  // returning until it is closed. The zero timer fires in the dialog's event loop, notes its class
  // name and closes it; with no dialog open it adds nothing.
  const auto closeNextDialog = [&titles] {
    QTimer::singleShot(0, [&titles] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (dialog == nullptr) return;
      titles << QString::fromLatin1(dialog->metaObject()->className());
      dialog->close();
    });
  };
  closeNextDialog();
  commands[0]->trigger();
  EXPECT_EQ(QStringList{"LTNFormatDialog"}, titles);

  struct Case {
    const char* name;
    ltn_click_type kind;
    QStringList opened;
    std::string located;  // the view mode and range the dialog's view locates
  } const cases[] = {
      {"plain text", LTN_CLICK_NONE, {}, ""},
      {"a footnote reference", LTN_CLICK_FOOTNOTE_REFERENCE, {"LTNEditDialog"}, " 1 12 40"},
      {"a comment reference", LTN_CLICK_COMMENT_REFERENCE, {"LTNEditDialog"}, " 2 12 40"},
      {"an endnote reference", LTN_CLICK_ENDNOTE_REFERENCE, {"LTNEditDialog"}, " 3 12 40"},
      {"a text box", LTN_CLICK_TEXTBOX, {"LTNEditDialog"}, " 4 12 40"},
      {"a link", LTN_CLICK_EXTERNAL_HYPERLINK, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 12 and 40 are the character range of the note. They come back in the locate call, after the
    // view mode the note's dialog shows: 1 for a footnote, 2 for a comment, 3 for an endnote and 4
    // for a text box.
    fake::engine().click = ltn_click_info{c.kind, 0, 0, 12, 40};
    // The caret stands at (30, 100) and is 2 wide and 20 high. The engine is asked about (33,
    // 110), just right of it and half way down, so the reference after the caret is the one found.
    fake::engine().cursor = ofc_rect{30, 100, 2, 20};
    fake::clearCalls();
    titles.clear();
    closeNextDialog();
    commands[1]->trigger();
    // When no dialog opened, the closing timer is still waiting. It is run off here, so that it
    // cannot close the dialog of the next case.
    QApplication::processEvents();
    EXPECT_EQ(c.opened, titles);
    EXPECT_EQ(std::vector<std::string>{"ltn_pagination_get_click_info 0 0 33 110"},
              fake::callsOf("ltn_pagination_get_click_info"));
    const std::vector<std::string> located = fake::callsOf("ltn_pagination_locate_character_range");
    EXPECT_EQ(c.located.empty(), located.empty());
    for (const std::string& call : located) {
      // Only the end of the call is compared, since the arguments before the view mode and range
      // do not matter here.
      EXPECT_EQ(c.located, call.substr(call.size() - c.located.size())) << call;
    }
    EXPECT_TRUE(TakeInformationBoxes().isEmpty());
  }
}

TEST_F(WordWindowTest, TheToolbarIsShownAndRelaysToTheWindow) {
  ASSERT_EQ(0, Open("/docs/Letter.doc"));
  LTNToolBar* toolbar = window->toolbar();
  ASSERT_NE(nullptr, toolbar);
  EXPECT_TRUE(toolbar->isVisible());
  EXPECT_EQ(Qt::TopToolBarArea, window->toolBarArea(toolbar));
  EXPECT_FALSE(window->findToolbar()->isVisible());

  toolbar->action(LTNToolBar::kZoom)->trigger();
  EXPECT_NE(nullptr, window->zoomControl());
  toolbar->action(LTNToolBar::kZoom)->trigger();
  // The same action takes the control away again, and the window's pointer to it becomes null, so
  // a third press would start afresh.
  EXPECT_EQ(nullptr, window->zoomControl());

  // Find takes the toolbar's place and opens the engine's session; Done gives it back.
  fake::clearCalls();
  toolbar->action(LTNToolBar::kFind)->trigger();
  EXPECT_TRUE(window->findToolbar()->isVisible());
  EXPECT_FALSE(toolbar->isVisible());
  EXPECT_EQ(std::vector<std::string>{"ltn_file_initialize_find_replace file 3 0"},
            fake::callsOf("ltn_file_initialize_find_replace"));
  // The signal is sent by hand in place of a press on Done. The window has to swap the bars back
  // and also end the engine's session, or the session opened above would stay open.
  emit window->findToolbar()->closeToolbarSignal();
  EXPECT_FALSE(window->findToolbar()->isVisible());
  EXPECT_TRUE(toolbar->isVisible());
  EXPECT_EQ(1u, fake::callsOf("ltn_file_end_find_replace").size());
  EXPECT_TRUE(TakeInformationBoxes().isEmpty());
}

// Bold, alignment and colour from the window's toolbar reach the engine's format functions, and
// a caret the engine shows has the toolbar read the formats at it.
TEST_F(WordWindowTest, TheToolbarFormatsTheSelectionAndFollowsTheCaret) {
  ASSERT_EQ(0, Open("/docs/Letter.doc"));
  fake::clearCalls();
  // The fake starts with no formats set, so bold is off and the slot writes 1. Centring writes the
  // alignment value 1, the same as the second button of the alignment popup.
  window->toolbar()->boldSlot();
  window->toolbar()->centerSlot();
  EXPECT_EQ(std::vector<std::string>{"ltn_char_format_set_boolean_value ptr 0 1"},
            fake::callsOf("ltn_char_format_set_boolean_value"));
  EXPECT_EQ(1u, fake::callsOf("ltn_file_set_character_format").size());
  EXPECT_EQ(std::vector<std::string>{"ltn_para_format_set_uint_value ptr 0 1"},
            fake::callsOf("ltn_para_format_set_uint_value"));
  EXPECT_EQ(1u, fake::callsOf("ltn_file_set_paragraph_format").size());

  fake::engine().charValues = {{LTN_CHAR_TEXT_COLOR, 0x0000FF}, {LTN_CHAR_BACKGROUND_COLOR, 0xFFFF00}};
  fake::clearCalls();
  window->CursorChangeCallback(true);
  // The formats are read some time after the callback returns, so the test waits up to two seconds
  // for the engine call. The events are then worked off before the icon is looked at.
  ASSERT_TRUE(officina::test::WaitUntil([] { return !fake::callsOf("ltn_file_get_character_format").empty(); }, 2000));
  QApplication::processEvents();
  const QImage icon = window->toolbar()->colorIcon().toImage();
  EXPECT_EQ(qRgb(0xFF, 0xFF, 0x00), icon.pixel(3, 3)) << "the background is the highlight";
  EXPECT_EQ(0, fake::engine().liveCharFormats);
  EXPECT_TRUE(TakeInformationBoxes().isEmpty());
}

// Copy puts the engine's text on the system clipboard; paste takes the engine's own format while
// the clipboard still holds that text, and the clipboard's text when it came from elsewhere.
TEST_F(WordWindowTest, TheClipboardGoesThroughTheExchangeFiles) {
  ASSERT_EQ(0, Open("/docs/Letter.doc"));
  const QString engineFile = window->engineClipboardFile();
  const QString textFile = window->textClipboardFile();
  EXPECT_TRUE(engineFile.startsWith(window->workingFolder() + "/"));
  EXPECT_TRUE(textFile.startsWith(window->workingFolder() + "/"));
  // The user's text passes through this file, so only its owner may read or write it. The mask is
  // needed because QFile also reports the rights of the current user, under flags of their own.
  EXPECT_EQ(QFile::ReadOwner | QFile::WriteOwner,
            QFile::permissions(textFile) & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                            QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther));

  // Letters outside ASCII show that the text survives the trip through the file and its encoding.
  fake::engine().copiedText = QString::fromUtf8("Grüße");
  fake::clearCalls();
  EXPECT_EQ(0u, window->copySelection());
  EXPECT_EQ(std::vector<std::string>{"ltn_file_copy file 2 ptr"}, fake::callsOf("ltn_file_copy"));
  EXPECT_EQ(QString::fromUtf8("Grüße"), QApplication::clipboard()->text());

  // The engine's own format, 1, is pasted when its file has content and the clipboard holds the
  // copied text or nothing. Otherwise the clipboard's text is written to the text file and pasted
  // as plain text, 0. The order of the cases matters: the last one expects the text file to hold
  // the Hello that the case before it wrote.
  struct Case {
    const char* name;
    QByteArray ownFormat;
    QString clipboard;
    std::string pasted;
    QString exchanged;
  } const cases[] = {
      {"own text", "rich", QString::fromUtf8("Grüße"), "ltn_file_paste file 1 \"" + engineFile.toStdString() + "\"",
       QString::fromUtf8("Grüße")},
      {"own text, no format of the engine's own", "", QString::fromUtf8("Grüße"),
       "ltn_file_paste file 0 \"" + textFile.toStdString() + "\"", QString::fromUtf8("Grüße")},
      {"text from elsewhere", "rich", "Hello", "ltn_file_paste file 0 \"" + textFile.toStdString() + "\"", "Hello"},
      {"empty clipboard", "rich", "", "ltn_file_paste file 1 \"" + engineFile.toStdString() + "\"", "Hello"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile own(engineFile);
    ASSERT_TRUE(own.open(QIODevice::WriteOnly | QIODevice::Truncate));
    own.write(c.ownFormat);
    // Closed before the paste, so that the bytes are on disk when the window looks at the file.
    own.close();
    QApplication::clipboard()->setText(c.clipboard);
    fake::clearCalls();
    EXPECT_EQ(0u, window->pasteClipboard());
    EXPECT_EQ(std::vector<std::string>{c.pasted}, fake::callsOf("ltn_file_paste"));
    EXPECT_EQ(c.exchanged, readExchangeFile(textFile));
  }

  fake::engine().copiedText = "Cut";
  fake::clearCalls();
  EXPECT_EQ(0u, window->cutSelection());
  EXPECT_EQ(1u, fake::callsOf("ltn_file_cut").size());
  EXPECT_EQ("Cut", QApplication::clipboard()->text());

  // A refused copy leaves the system clipboard alone and returns the engine's code.
  fake::setCode("ltn_file_copy", 0x07370A08u);
  // The code is handed to the caller and no box is shown here; telling the user is left to whoever
  // asked for the copy.
  EXPECT_EQ(0x07370A08u, window->copySelection());
  EXPECT_EQ("Cut", QApplication::clipboard()->text());
  EXPECT_TRUE(TakeInformationBoxes().isEmpty());

  // Both paths were copied into locals above, so they can still be checked once the window is
  // gone.
  window.reset();
  EXPECT_FALSE(QFile::exists(engineFile)) << "the window takes its exchange files away";
  EXPECT_FALSE(QFile::exists(textFile));
}

// The view's Ctrl+C, Ctrl+X and Ctrl+V reach the engine through the window; a refused paste is told.
TEST_F(WordWindowTest, TheClipboardKeysGoThroughTheWindow) {
  ASSERT_EQ(0, Open("/docs/Letter.doc"));
  fake::engine().copiedText = "Keys";
  fake::clearCalls();
  QTest::keyClick(window->viewPane(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(1u, fake::callsOf("ltn_file_copy").size());
  EXPECT_EQ("Keys", QApplication::clipboard()->text());
  QTest::keyClick(window->viewPane(), Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(1u, fake::callsOf("ltn_file_cut").size());
  // From here the engine refuses the paste. It is still called once, and the key's road turns the
  // code it returns into one error box.
  fake::setCode("ltn_file_paste", 0x07370A08u);
  QTest::keyClick(window->viewPane(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(1u, fake::callsOf("ltn_file_paste").size());
  EXPECT_EQ(QStringList{Told(0x07370A08u)}, TakeInformationBoxes());
}

// Before the first layout ends cut and paste only give the notice; copy acts.
TEST_F(WordWindowTest, CutAndPasteWaitForTheFirstLayout) {
  std::atomic<bool> release{false};
  HoldFirstLayout(&release);
  ASSERT_EQ(0, window->OpenFileSlot("/docs/Letter.doc"));
  fake::clearCalls();
  // A refusal returns 0 just like success, so the caller cannot tell them apart by the code; the
  // notice is the only sign. Copy changes nothing in the document and goes through to the engine.
  EXPECT_EQ(0u, window->cutSelection());
  EXPECT_EQ(0u, window->pasteClipboard());
  EXPECT_EQ(0u, window->copySelection());
  EXPECT_TRUE(fake::callsOf("ltn_file_cut").empty());
  EXPECT_TRUE(fake::callsOf("ltn_file_paste").empty());
  EXPECT_EQ(1u, fake::callsOf("ltn_file_copy").size());
  EXPECT_EQ((QStringList{kNotLoaded, kNotLoaded}), TakeInformationBoxes());
  // The layout still reads the local flag, so it has to finish before the test returns.
  release = true;
  window->waitForPagination();
}

TEST_F(WordWindowTest, TheGoToDialogReportsTheChoiceOnce) {
  struct Case {
    int button;
    int location;
  } const cases[] = {{0, 0}, {1, 1}, {2, 2}};
  // QSignalSpy stores the arguments as variants and can do so for this enum only once it is
  // registered.
  qRegisterMetaType<GoToDialog::GoToLocation>();
  for (const Case& c : cases) {
    GoToDialog dialog(window.get());
    // The buttons are not made by the constructor. Until this call has returned 0 there is nothing
    // to press.
    ASSERT_EQ(0u, dialog.buildButtons());
    EXPECT_EQ(translatedText("Go to"), dialog.windowTitle());
    QSignalSpy chosen(&dialog, &GoToDialog::GoToSignal);
    QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
    ASSERT_EQ(3, buttons.size());
    // Fires inside exec, which blocks until the press closes the dialog with 1. A dialog that is
    // rejected returns 0 and sends no signal.
    QTimer::singleShot(0, [&] { buttons.at(c.button)->click(); });
    EXPECT_EQ(1, dialog.exec());
    ASSERT_EQ(1, chosen.count());
    EXPECT_EQ(c.location, static_cast<int>(chosen.at(0).at(0).value<GoToDialog::GoToLocation>()));
  }
  GoToDialog dialog(window.get());
  ASSERT_EQ(0u, dialog.buildButtons());
  QSignalSpy chosen(&dialog, &GoToDialog::GoToSignal);
  QTimer::singleShot(0, [&] { dialog.reject(); });
  EXPECT_EQ(0, dialog.exec());
  EXPECT_EQ(0, chosen.count()) << "closed without a choice";
}

// Top, middle and bottom scroll the view and put the caret there by a tap.
TEST_F(WordWindowTest, GoingToAPlaceScrollsAndTapsThere) {
  ASSERT_EQ(0, Open("/docs/Letter.doc"));
  QScrollBar* vertical = window->viewPane()->verticalScrollBar();
  // The document has to be higher than the view; with a maximum of 0 all three places would be the
  // same and the test would prove nothing.
  ASSERT_GT(vertical->maximum(), 0);
  const int maximum = vertical->maximum();
  // The widest point the view can reach: the visible width plus all that can be scrolled sideways.
  // The bottom is worked out in the same way, from the height.
  const int right = window->viewPane()->viewport()->width() + window->viewPane()->horizontalScrollBar()->maximum();
  const int bottom = window->viewPane()->viewport()->height() + maximum;
  // x and y are document coordinates of the tap. For the middle it lands on the first visible row
  // after scrolling, maximum / 2, at the left edge; for the bottom on the far corner. Top comes
  // last, so the view has somewhere to scroll back from.
  struct Case {
    GoToDialog::GoToLocation location;
    int scrolled;
    int x;
    int y;
  } const cases[] = {
      {GoToDialog::Middle, maximum / 2, 0, maximum / 2},
      {GoToDialog::Bottom, maximum, right, bottom},
      {GoToDialog::Top, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    fake::clearCalls();
    window->gotoLocationSlot(c.location);
    EXPECT_EQ(c.scrolled, vertical->value());
    const std::vector<std::string> down = fake::callsOf("ltn_pagination_mouse_down");
    const std::vector<std::string> up = fake::callsOf("ltn_pagination_mouse_up");
    ASSERT_EQ(1u, down.size());
    ASSERT_EQ(1u, up.size());
    const std::string point = " " + std::to_string(c.x) + " " + std::to_string(c.y);
    EXPECT_NE(std::string::npos, down[0].find(" 0 1" + point)) << down[0];
    EXPECT_NE(std::string::npos, up[0].find(point)) << up[0];
  }
  // A refused down sends no up.
  fake::setCode("ltn_pagination_mouse_down", 0x0737000Fu);
  fake::clearCalls();
  window->gotoLocationSlot(GoToDialog::Top);
  // An up without its down would leave the engine with half a tap. The refusal is also kept from
  // the user: no box appears.
  EXPECT_TRUE(fake::callsOf("ltn_pagination_mouse_up").empty());
  EXPECT_TRUE(TakeInformationBoxes().isEmpty());
}

TEST_F(WordWindowTest, FullScreenHidesTheBarsAndShowsTheBackButton) {
  ASSERT_EQ(0, Open("/docs/Letter.doc"));
  // The find bar is opened first, so that full screen has a bar with a running search to put away,
  // not just the toolbar.
  window->findActionSlot();
  ASSERT_TRUE(window->findToolbar()->isVisible());
  window->toolbar()->action(LTNToolBar::kFullscreen)->trigger();
  EXPECT_TRUE(window->isFullScreen());
  EXPECT_FALSE(window->toolbar()->isVisible());
  EXPECT_FALSE(window->findToolbar()->isVisible());
  EXPECT_EQ(1u, fake::callsOf("ltn_file_end_find_replace").size()) << "the search ends with its bar";
  EXPECT_TRUE(window->fullScreenBackButton()->isVisible());
  EXPECT_EQ(QSize(64, 64), window->fullScreenBackButton()->size());
  // The button leaves after its time while the window stays in full screen, and can be called
  // back. Pressing it is what ends full screen.
  window->onFullScreenBackButtonFinished();
  EXPECT_FALSE(window->fullScreenBackButton()->isVisible());
  window->showFullScreenBackButton();
  EXPECT_TRUE(window->fullScreenBackButton()->isVisible());
  window->fullScreenBackButton()->click();
  EXPECT_FALSE(window->isFullScreen());
  EXPECT_TRUE(window->toolbar()->isVisible());
  // The toolbar returns but the find bar does not, because its search session was ended on the way
  // into full screen.
  EXPECT_FALSE(window->findToolbar()->isVisible());
  EXPECT_FALSE(window->fullScreenBackButton()->isVisible());
  window->showFullScreenBackButton();
  EXPECT_FALSE(window->fullScreenBackButton()->isVisible()) << "only in full screen";
}

TEST_F(WordWindowTest, ThePropertiesPageAsksTheEngine) {
  struct Case {
    const char* suffix;
    const char* text;
  } const cases[] = {{"doc", "MS Word 97-2004, X, XP Document"},
                     {"DOC", "MS Word 97-2004, X, XP Document"},
                     {"docx", "MS Word 2007-2008 Document"},
                     {"DocM", "MS Word 2007-2008 Document"},
                     {"txt", "Unknown Document"},
                     {"", "Unknown Document"}};
  // The suffix is matched without regard to case, and an unknown or empty one gets a text of its
  // own instead of an error.
  for (const Case& c : cases) EXPECT_EQ(QString(c.text), LTNPropertiesDialog::typeText(c.suffix)) << c.suffix;

  ASSERT_EQ(0, Open("/docs/Letter.doc"));
  LTNPropertiesDialog dialog(window.get(), window->documentFile());
  int needed = 0;
  // Asked in two steps: a null buffer of length 0 only reports the size needed, then a buffer of
  // that size is filled. The size counts UTF-16 units with the closing zero, so Author needs 6 + 1
  // = 7.
  EXPECT_EQ(0, dialog.getFieldString(PropertiesDialog::FieldAuthor, nullptr, 0, &needed));
  EXPECT_EQ(7, needed);
  std::vector<ushort> units(static_cast<size_t>(needed));
  EXPECT_EQ(0, dialog.getFieldString(PropertiesDialog::FieldAuthor, units.data(), needed, &needed));
  EXPECT_EQ("Author", QString::fromUtf16(units.data()));
  // Starts at 1 so that the 0 read below must have been written by the call.
  uint seconds = 1;
  EXPECT_EQ(0, dialog.getFieldDate(PropertiesDialog::FieldCreated, &seconds));
  EXPECT_EQ(0u, seconds);
  EXPECT_EQ(1u, fake::callsOf("ltn_file_get_document_creation_date").size());
  EXPECT_NE(0, dialog.getFieldString(7, nullptr, 0, &needed)) << "no such field";
  // Checked after the refused field as well, so the failing road has to release the engine like
  // the others.
  EXPECT_EQ(0, window->documentFile()->holdCount()) << "the engine is given back";
}

// An unchanged document is sent as it is; a changed one only once it is saved, with consent.
TEST_F(WordWindowTest, SendingSavesAChangedDocumentFirst) {
  struct Case {
    const char* name;
    bool changed;
    std::deque<QMessageBox::StandardButton> answers;
    size_t saves;
    QStringList sent;
  } const cases[] = {
      {"unchanged", false, {}, 0, {"sent"}},
      {"changed, not saved", true, {QMessageBox::No}, 0, {}},
      {"changed and saved", true, {QMessageBox::Yes}, 1, {"sent"}},
  };
  QStringList& mailed = officina::test::MailedAttachments();
  DOssoHelper::setComposeMailFunction(officina::test::RecordMail);
  // The pointer passed as the context is really the address of the list of attachments, so the
  // recording function has to be in place before anything is sent. A call that took it for a real
  // context would read the wrong memory.
  window->setOssoContext(reinterpret_cast<osso_context_t*>(&mailed));
  // A writable document of the user's.
  const QString path = scratch + "/Letter.doc";
  QFile letter(path);
  ASSERT_TRUE(letter.open(QIODevice::WriteOnly));
  letter.close();
  ASSERT_EQ(0, Open(path));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh set of answers, and the window takes over ownership. Leftover answers
    // from one case therefore cannot serve the next.
    auto scripted = std::make_unique<officina::test::ScriptedQuestions>();
    scripted->sendAnswers = c.answers;
    window->setQuestions(std::move(scripted));
    fake::engine().fileChanged = c.changed;
    fake::clearCalls();
    mailed.clear();
    window->toolbar()->action(LTNToolBar::kSend)->trigger();
    EXPECT_EQ(c.saves, fake::callsOf("ltn_file_save_file").size());
    // The attachment is a file URL of the document's path. Without consent the list has to stay
    // empty, since the file on disk would lack the changes.
    EXPECT_EQ(c.sent.isEmpty() ? QStringList() : QStringList{"file://" + path}, mailed);
    TakeInformationBoxes();
  }
  // The compose function is set on the class and not on this window, so it would stay in force for
  // later tests if it were not taken back.
  DOssoHelper::setComposeMailFunction(nullptr);
}

}  // namespace window_commands_test
