// The word window over the engine's library as a user edits in it: a word selected through the
// view and made bold from the toolbar, its paragraph centred there, another word changed in the
// format dialog, a word replaced everywhere from the find bar, the document saved under a new name
// and undone back to the start. antiword reads the saved text; LibreOffice reads every word's
// format, which must differ from the original's in what was changed and nothing else.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/dialogs/DToolBarPopup.h"
#include "framework/dialogs/EditComboBox.h"
#include "framework/tests/support/FormatDialogDriver.h"
#include "framework/tests/support/FrameworkTestSupport.h"
#include "framework/tests/support/ScriptedQuestions.h"
#include "lettrino/DLTNFile.h"
#include "lettrino/DLTNScrollViewPane.h"
#include "lettrino/LTNEditDialog.h"
#include "lettrino/LTNFindReplaceToolbar.h"
#include "lettrino/LTNFormatDialog.h"
#include "lettrino/LTNToolBar.h"
#include "lettrino/LTNWindow.h"
#include "lettrino/tests/engine/EngineWindowSupport.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace engine_editing_test {

using lettrino::engine_test::AntiwordText;
using lettrino::engine_test::CloseAndCheckNothingLeft;
using lettrino::engine_test::CopyInto;
using lettrino::engine_test::LinesA;
using lettrino::engine_test::PrepareScratch;
using officina::test::named;
using officina::test::pickText;

// Opens the toolbar button's popup and presses its button'th button, as a user would.
void PressPopupButton(LTNToolBar* toolbar, int action, int button) {
  bool pressed = false;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    DToolBarPopup* popup = toolbar->openPopup();
    if (popup == nullptr) return;
    const QList<QPushButton*> buttons = popup->findChildren<QPushButton*>();
    if (button < buttons.size()) {
      buttons[button]->click();
      pressed = true;
    }
    if (toolbar->openPopup() != nullptr && toolbar->openPopup()->isVisible()) toolbar->openPopup()->reject();
  });
  timer.start(0);
  toolbar->action(action)->trigger();
  EXPECT_TRUE(pressed) << "popup of toolbar button " << action;
}

// Opens the format dialog from the menu, changes it and presses OK (a dialog still open after
// that is cancelled).
void ChangeInFormatDialog(LTNWindow* window, const std::function<void(QDialog*)>& change) {
  bool changed = false;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<LTNFormatDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    change(dialog);
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    changed = true;
    if (dialog->isVisible()) dialog->reject();
  });
  timer.start(0);
  window->menuAction(0)->trigger();
  EXPECT_TRUE(changed) << "the format dialog opened";
}

QPushButton* BarButton(QWidget* bar, const char* text) {
  for (QPushButton* button : bar->findChildren<QPushButton*>()) {
    if (button->text() == QString::fromLatin1(text)) return button;
  }
  return nullptr;
}

// The selection's text, as copy puts it on the clipboard.
QString SelectedText(LTNWindow* window) {
  QApplication::clipboard()->clear();
  EXPECT_EQ(0u, window->copySelection());
  return QApplication::clipboard()->text();
}

// The fixture's paragraphs as the layout fixtures' text file has them.
QStringList FixtureParagraphs() {
  QFile text(QString(OFFICINA_SOURCE_DIR) + "/lettrino-engine/layout/tests/fixtures/lines_a.txt");
  if (!text.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(text.readAll()).split('\n', QString::SkipEmptyParts);
}

// Ctrl+Z (undo) or Ctrl+Y (redo) in the view until there is nothing left to undo or redo; the
// number of steps taken.
int UndoOrRedoAll(LTNWindow* window, bool undo) {
  DLTNFile* file = window->documentFile();
  int steps = 0;
  bool possible = true;
  for (; steps <= 20; ++steps) {
    if ((undo ? file->canUndo(&possible) : file->canRedo(&possible)) != 0 || !possible) break;
    QTest::keyClick(window->viewPane(), undo ? Qt::Key_Z : Qt::Key_Y, Qt::ControlModifier);
  }
  return steps;
}

// The first paragraphs of the main text, as copying them gives them.
QStringList MainTextParagraphs(LTNWindow* window, const QStringList& paragraphs, int count) {
  uint32_t length = 0;
  for (int i = 0; i < count; ++i) length += static_cast<uint32_t>(paragraphs[i].size()) + 1;
  EXPECT_EQ(0u, window->documentFile()->selectRange(0, length - 1));
  // Paragraph marks come as line ends of either kind.
  return SelectedText(window).split(QRegularExpression("\r\n|\r|\n"));
}

// The selection's bold and italic and its paragraph's alignment at the character, as the engine
// reads them.
std::vector<uint32_t> BoldItalicAlignment(DLTNFile* file, uint32_t offset) {
  std::vector<uint32_t> values;
  EXPECT_EQ(0u, file->selectRange(offset, offset + 1));
  ltn_char_format* character = nullptr;
  ltn_para_format* paragraph = nullptr;
  bool bold = false;
  bool italic = false;
  uint32_t alignment = 9;
  if (file->characterFormat(&character) == 0) {
    ltn_char_format_get_boolean_value(character, LTN_CHAR_BOLD, &bold);
    ltn_char_format_get_boolean_value(character, LTN_CHAR_ITALIC, &italic);
    ltn_release_character_format(&character);
  }
  if (file->paragraphFormat(&paragraph) == 0) {
    ltn_para_format_get_uint_value(paragraph, LTN_PARA_ALIGNMENT, &alignment);
    ltn_release_paragraph_format(&paragraph);
  }
  return {bold ? 1u : 0u, italic ? 1u : 0u, alignment};
}

// The height of the main text as the engine has laid it out now.
int32_t MainTextHeight(LTNWindow* window) {
  DLTNFile* file = window->documentFile();
  ltn_file* engine = file->lockEngine();
  int32_t height = -1;
  ViewModePagination* main = window->currentPagination();
  if (engine != nullptr && main != nullptr) ltn_pagination_get_view_height(main->handle, LTN_VIEW_MODE_MAIN, &height);
  file->unlockEngine(&engine);
  return height;
}

// One word of LibreOffice's reading (lo_format_words.py): the word and its formats.
struct Word {
  std::string text;
  std::vector<std::string> formats;  // bold, italic, underline, size, colour, strike, caps, adjust, margin, numbered
};

// LibreOffice's words of each file, in the order the files were given.
std::vector<std::vector<Word>> LibreOfficeWords(const std::vector<std::string>& files) {
  std::string out;
  const std::string script = officina::test::SourceDir() + "/lettrino-engine/doc/tests/lo_format_words.py";
  EXPECT_EQ(0, officina::test::RunPythonCached(script, files, &out));
  std::vector<std::vector<Word>> documents;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("F ", 0) == 0) {
      documents.emplace_back();
      continue;
    }
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
    if (fields.size() != 12 || fields[0] != "W" || documents.empty()) continue;
    documents.back().push_back({fields[1], std::vector<std::string>(fields.begin() + 2, fields.end())});
  }
  return documents;
}

// What replaces "orphan": longer, so that lines grow.
const QString kReplacement = "anchoritehermitage";

enum { kBold, kItalic, kUnderline, kSize, kColour, kStrike, kCaps, kAdjust };
// LibreOffice's paragraph adjustments.
const char kCentred[] = "3";
const char kRight[] = "1";

TEST(EngineEditingTest, FormatsAndReplacementsMadeInTheWindowAreSavedAndUndone) {
  if (QStandardPaths::findExecutable("antiword").isEmpty()) GTEST_SKIP() << "antiword is not installed";
  const QString scratch = PrepareScratch("EngineWindowEditing");
  ASSERT_TRUE(QDir().mkpath(scratch + "/docs"));
  const QString letter = CopyInto(LinesA(), scratch + "/docs/Letter.doc");
  const QStringList paragraphs = FixtureParagraphs();
  ASSERT_GE(paragraphs.size(), 3);

  auto window = lettrino::engine_test::ShownWindow({scratch + "/docs/Edited"});
  ASSERT_NE(nullptr, window);
  ASSERT_EQ(0, window->OpenFileSlot(letter));
  window->waitForPagination();
  DLTNFile* file = window->documentFile();
  LTNToolBar* toolbar = window->toolbar();

  // The first word selected through the view, made bold, its paragraph centred.
  window->gotoLocationSlot(GoToDialog::Top);
  for (int i = 0; i < 4; ++i) QTest::keyClick(window->viewPane(), Qt::Key_Right, Qt::ShiftModifier);
  ASSERT_EQ("Time", SelectedText(window.get()));
  PressPopupButton(toolbar, LTNToolBar::kBold, 0);
  PressPopupButton(toolbar, LTNToolBar::kAlign, 1);

  // The third paragraph's first word: italic, 18 points, and its paragraph right-aligned.
  const uint32_t them = static_cast<uint32_t>(paragraphs[0].size() + 1 + paragraphs[1].size() + 1);
  ASSERT_EQ(0u, file->selectRange(them, them + 4));
  ASSERT_EQ("Them", SelectedText(window.get()));
  ChangeInFormatDialog(window.get(), [](QDialog* dialog) {
    named<QCheckBox>(dialog, "italic")->click();
    pickText(dialog, "size", "18");
    named<QAbstractButton>(dialog, "alignment2")->click();
  });

  // Every "orphan" replaced from the find bar by a longer word: lines grow, and the view with them.
  const QString original = AntiwordText(LinesA());
  const int orphans = original.count("orphan");
  ASSERT_GT(orphans, 1);
  const int32_t heightBefore = MainTextHeight(window.get());
  toolbar->action(LTNToolBar::kFind)->trigger();
  LTNFindReplaceToolbar* bar = window->findToolbar();
  ASSERT_TRUE(bar->isVisible());
  auto recorded = std::make_unique<officina::test::RecordedFindMessages>();
  officina::test::RecordedFindMessages* messages = recorded.get();
  bar->setMessages(std::move(recorded));
  bar->findComboBox()->lineEdit()->setText("orphan");
  bar->replaceComboBox()->lineEdit()->setText(kReplacement);
  BarButton(bar, "Replace all")->click();
  EXPECT_EQ(QStringList{QString("Replace All: %1 occurrences were replaced.").arg(orphans)}, messages->shown);
  window->waitForPagination();
  EXPECT_GT(MainTextHeight(window.get()), heightBefore);
  EXPECT_EQ(MainTextHeight(window.get()), window->zoomSlot(window->currentSlotIndex()).contentHeight);
  BarButton(bar, "Done")->click();
  EXPECT_TRUE(toolbar->isVisible());
  EXPECT_TRUE(officina::test::TakeInformationBoxes().isEmpty());

  // Undone step by step from the view's keys, the document is as it was; done again, as edited.
  // (A save ends the document's history: undo and redo come before it.)
  const int steps = UndoOrRedoAll(window.get(), true);
  EXPECT_GE(steps, 4) << "bold, alignment, the dialog's change and the replacements";
  EXPECT_EQ(paragraphs.mid(0, 3), MainTextParagraphs(window.get(), paragraphs, 3));
  EXPECT_EQ((std::vector<uint32_t>{0, 0, 0}), BoldItalicAlignment(file, 0));
  EXPECT_EQ((std::vector<uint32_t>{0, 0, 0}), BoldItalicAlignment(file, them));
  EXPECT_EQ(steps, UndoOrRedoAll(window.get(), false));
  EXPECT_EQ((std::vector<uint32_t>{1, 0, 1}), BoldItalicAlignment(file, 0));
  // The replacements before it moved the third paragraph.
  const int movedBy = (paragraphs[0] + paragraphs[1]).count("orphan") * (kReplacement.size() - 6);
  EXPECT_EQ((std::vector<uint32_t>{0, 1, 2}), BoldItalicAlignment(file, them + movedBy));

  window->saveAsActionSlot();
  const QString edited = scratch + "/docs/Edited.doc";
  ASSERT_EQ(edited, file->fileName());
  EXPECT_EQ(QString(original).replace("orphan", kReplacement), AntiwordText(edited));
  officina::test::TakeInformationBoxes();

  if (!officina::test::LibreOfficeAvailable()) {
    std::printf("%s\n", officina::test::kLibreOfficeAbsent);
    CloseAndCheckNothingLeft(&window, scratch);
    return;
  }
  // LibreOffice reads the original and the edited document in one office.
  const std::vector<std::vector<Word>> read = LibreOfficeWords({LinesA().toStdString(), edited.toStdString()});
  ASSERT_EQ(2u, read.size());
  const std::vector<Word>& before = read[0];
  ASSERT_EQ(before.size(), read[1].size());
  const size_t firstParagraph = paragraphs[0].split(' ', QString::SkipEmptyParts).size();
  const size_t thirdStart = firstParagraph + paragraphs[1].split(' ', QString::SkipEmptyParts).size();
  const size_t thirdEnd = thirdStart + paragraphs[2].split(' ', QString::SkipEmptyParts).size();
  ASSERT_EQ("Them", before[thirdStart].text);
  int differences = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE("word " + std::to_string(i) + " " + before[i].text);
    std::vector<std::string> expected = before[i].formats;
    if (i == 0) expected[kBold] = "1";
    if (i < firstParagraph) expected[kAdjust] = kCentred;
    if (i == thirdStart) {
      expected[kItalic] = "1";
      expected[kSize] = "36";
    }
    if (i >= thirdStart && i < thirdEnd) expected[kAdjust] = kRight;
    QString word = QString::fromStdString(before[i].text);
    EXPECT_EQ(word.replace("orphan", kReplacement).toStdString(), read[1][i].text);
    EXPECT_EQ(expected, read[1][i].formats);
    if (expected != before[i].formats) ++differences;
  }
  EXPECT_GT(differences, 2);
  CloseAndCheckNothingLeft(&window, scratch);
}


// A tap on a word in the view places the engine's caret there; nothing is told.
TEST(EngineEditingTest, ATapInTheViewPlacesTheCaret) {
  const QString scratch = PrepareScratch("EngineWindowTap");
  auto window = lettrino::engine_test::ShownWindow();
  ASSERT_NE(nullptr, window);
  ASSERT_EQ(0, window->OpenFileSlot(LinesA()));
  window->waitForPagination();
  DLTNFile* file = window->documentFile();
  DLTNScrollViewPane* view = window->viewPane();
  for (uint32_t offset : {4u, 30u}) {
    SCOPED_TRACE(offset);
    QList<QRect> rects;
    ASSERT_EQ(0u, file->getSelectionRectangles(LTN_VIEW_MODE_MAIN, offset, offset + 1, &rects));
    ASSERT_FALSE(rects.isEmpty());
    const QPoint scroll(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rects.first().center() - scroll);
    // The caret stands at one of the tapped character's edges.
    QRect caret;
    ltn_view_mode mode = LTN_VIEW_MODE_NONE;
    ASSERT_EQ(0u, file->cursorRect(&caret, &mode));
    EXPECT_EQ(LTN_VIEW_MODE_MAIN, mode);
    EXPECT_GE(caret.width(), 0) << "a caret, not a range";
    EXPECT_TRUE(std::abs(caret.x() - rects.first().left()) <= 1 || std::abs(caret.x() - rects.first().right() - 1) <= 1)
        << caret.x() << " against " << rects.first().left() << ".." << rects.first().right();
    EXPECT_TRUE(caret.intersects(rects.first().adjusted(-2, 0, 2, 0)));
  }
  EXPECT_TRUE(officina::test::TakeInformationBoxes().isEmpty());
  CloseAndCheckNothingLeft(&window, scratch);
}

// What an edit dialog showed while it ran: its view mode, whether the bridge drew the note's
// pagination and the crop it held.
struct NoteShown {
  ltn_view_mode view = LTN_VIEW_MODE_NONE;
  bool notePagination = false;
  int32_t cropTop = -1;
  int32_t cropBottom = -1;
};

// Runs open (a tap or a button) and closes the edit dialog it opens; what the dialog showed.
NoteShown RunEditDialog(LTNWindow* window, const std::function<void()>& open) {
  NoteShown shown;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<LTNEditDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    DLTNFile* file = window->documentFile();
    shown.view = dialog->viewPane()->viewMode();
    ViewModePagination* note = window->paginationAt(shown.view);
    shown.notePagination = note != nullptr && file->pagination() == note;
    shown.cropTop = file->cropTop();
    shown.cropBottom = file->cropBottom();
    dialog->reject();
  });
  timer.start(0);
  open();
  QApplication::processEvents();
  return shown;
}

// A tap on a note's reference in the view, and the editing button with the caret just before
// it, open the note in the edit dialog, cropped to its lines; the window has its view back
// afterwards.
TEST(EngineEditingTest, ANoteReferenceTappedOrAfterTheCaretOpensTheNote) {
  const QString scratch = PrepareScratch("EngineWindowNotes");
  const QString notes = CopyInto(QString(OFFICINA_SOURCE_DIR) + "/lettrino-engine/doc/tests/fixtures/find.doc",
                                 scratch + "/Notes.doc");
  auto window = lettrino::engine_test::ShownWindow();
  ASSERT_NE(nullptr, window);
  ASSERT_EQ(0, window->OpenFileSlot(notes));
  window->waitForPagination();
  DLTNFile* file = window->documentFile();
  DLTNScrollViewPane* view = window->viewPane();
  ViewModePagination* main = window->currentPagination();

  struct Case {
    const char* name;
    uint32_t reference;  // the reference's offset in the main text
    ltn_view_mode opened;
  } const cases[] = {
      {"footnote after \"mat\"", 22, LTN_VIEW_MODE_FOOTNOTES},
      {"endnote after \"CAT\"", 74, LTN_VIEW_MODE_ENDNOTES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QList<QRect> rects;
    ASSERT_EQ(0u, file->getSelectionRectangles(LTN_VIEW_MODE_MAIN, c.reference, c.reference + 1, &rects));
    ASSERT_FALSE(rects.isEmpty());
    const QPoint tap = rects.first().center() -
                       QPoint(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
    NoteShown shown = RunEditDialog(window.get(), [&] { QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, tap); });
    EXPECT_EQ(c.opened, shown.view);
    EXPECT_TRUE(shown.notePagination);
    EXPECT_GE(shown.cropTop, 0);
    EXPECT_GT(shown.cropBottom, shown.cropTop) << "cropped to the note's lines";
    EXPECT_EQ(main, file->pagination()) << "the window has its view back";
    EXPECT_EQ(0, file->cropTop());
    EXPECT_EQ(-1, file->cropBottom());

    // The hidden editing button opens the note whose reference follows the caret, put just
    // before the reference by a tap on the right edge of the character before it.
    QList<QRect> before;
    ASSERT_EQ(0u, file->getSelectionRectangles(LTN_VIEW_MODE_MAIN, c.reference - 1, c.reference, &before));
    ASSERT_FALSE(before.isEmpty());
    const QPoint edge = QPoint(before.first().right() - 1, before.first().center().y()) -
                        QPoint(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
    shown = RunEditDialog(window.get(), [&] { QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, edge); });
    EXPECT_EQ(LTN_VIEW_MODE_NONE, shown.view) << "the character before opens nothing";
    shown = RunEditDialog(window.get(), [&] { window->toolbar()->action(LTNToolBar::kEdit)->trigger(); });
    EXPECT_EQ(c.opened, shown.view);
    EXPECT_TRUE(shown.notePagination);
    EXPECT_EQ(main, file->pagination());
  }
  // A tap on plain text opens nothing.
  QList<QRect> rects;
  ASSERT_EQ(0u, file->getSelectionRectangles(LTN_VIEW_MODE_MAIN, 4, 5, &rects));
  ASSERT_FALSE(rects.isEmpty());
  const NoteShown shown = RunEditDialog(window.get(), [&] {
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      rects.first().center() - QPoint(0, view->verticalScrollBar()->value()));
  });
  EXPECT_EQ(LTN_VIEW_MODE_NONE, shown.view);
  EXPECT_TRUE(officina::test::TakeInformationBoxes().isEmpty());
  CloseAndCheckNothingLeft(&window, scratch);
}

// Find from the bar steps through the main text's matches only: the footnote's and the endnote's
// "cat" are passed over, every step leaves a main-text match selected.
TEST(EngineEditingTest, FindInTheBarPassesOverNoteMatches) {
  const QString scratch = PrepareScratch("EngineWindowFind");
  const QString notes = CopyInto(QString(OFFICINA_SOURCE_DIR) + "/lettrino-engine/doc/tests/fixtures/find.doc",
                                 scratch + "/Find.doc");
  auto window = lettrino::engine_test::ShownWindow();
  ASSERT_NE(nullptr, window);
  ASSERT_EQ(0, window->OpenFileSlot(notes));
  window->waitForPagination();
  DLTNFile* file = window->documentFile();
  window->toolbar()->action(LTNToolBar::kFind)->trigger();
  LTNFindReplaceToolbar* bar = window->findToolbar();
  auto recorded = std::make_unique<officina::test::RecordedFindMessages>();
  officina::test::RecordedFindMessages* messages = recorded.get();
  bar->setMessages(std::move(recorded));
  std::vector<uint32_t> starts;
  for (int step = 0; step < 12 && messages->shown.isEmpty(); ++step) {
    bar->findActionSlot("cat");
    ltn_view_mode view = LTN_VIEW_MODE_NONE;
    uint32_t start = 0;
    uint32_t end = 0;
    int32_t textbox = 0;
    ASSERT_EQ(0u, file->getSelection(&view, &start, &end, &textbox));
    EXPECT_EQ(LTN_VIEW_MODE_MAIN, view) << "step " << step;
    if (!messages->shown.isEmpty()) break;
    EXPECT_EQ(3u, end - start) << "step " << step;
    starts.push_back(start);
  }
  EXPECT_EQ(7u, starts.size()) << "cat, catalog, cat's, concat, cat-like, xcat, CAT";
  EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end()));
  EXPECT_FALSE(messages->shown.isEmpty()) << "the end of the document is told";
  BarButton(bar, "Done")->click();
  EXPECT_TRUE(officina::test::TakeInformationBoxes().isEmpty());
  CloseAndCheckNothingLeft(&window, scratch);
}

// A tap on a link's text asks the desktop to open its address; a tap on the word before it asks
// nothing. The link is found through the find bar, as a user looks for it.
TEST(EngineEditingTest, ATappedLinkAsksToOpenItsAddress) {
  const QString scratch = PrepareScratch("EngineWindowLink");
  const QString links = CopyInto(QString(OFFICINA_SOURCE_DIR) + "/lettrino-engine/doc/tests/fixtures/links.doc",
                                 scratch + "/Links.doc");
  officina::test::UrlRecorder urls({"http", "https", "mailto", "ftp"});
  auto window = lettrino::engine_test::ShownWindow();
  ASSERT_NE(nullptr, window);
  ASSERT_EQ(0, window->OpenFileSlot(links));
  window->waitForPagination();
  DLTNFile* file = window->documentFile();
  DLTNScrollViewPane* view = window->viewPane();
  window->toolbar()->action(LTNToolBar::kFind)->trigger();
  LTNFindReplaceToolbar* bar = window->findToolbar();
  bar->setMessages(std::make_unique<officina::test::RecordedFindMessages>());
  // The link's address holds the word too: the match drawn in the view is the link's text.
  uint32_t start = 0, end = 0;
  for (int step = 0; step < 3; ++step) {
    bar->findActionSlot("Example");
    ltn_view_mode mode = LTN_VIEW_MODE_NONE;
    int32_t textbox = 0;
    ASSERT_EQ(0u, file->getSelection(&mode, &start, &end, &textbox));
    QList<QRect> drawn;
    if (file->getSelectionRectangles(LTN_VIEW_MODE_MAIN, start, end, &drawn) == 0 && !drawn.isEmpty()) break;
  }
  ASSERT_EQ(7u, end - start);
  BarButton(bar, "Done")->click();

  struct Case {
    const char* name;
    uint32_t offset;
    std::vector<std::string> opened;
  } const cases[] = {
      {"the link's second letter", start + 1, {"http://example.com/"}},
      {"the word before", 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    urls.opened.clear();
    QList<QRect> rects;
    ASSERT_EQ(0u, file->getSelectionRectangles(LTN_VIEW_MODE_MAIN, c.offset, c.offset + 1, &rects));
    ASSERT_FALSE(rects.isEmpty());
    const QPoint tap = rects.first().center() -
                       QPoint(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, tap);
    QApplication::processEvents();
    EXPECT_EQ(c.opened, urls.opened);
  }
  EXPECT_TRUE(officina::test::TakeInformationBoxes().isEmpty());
  CloseAndCheckNothingLeft(&window, scratch);
}

// A tap on an entry of a table of contents brings its heading to the top of the view (the entries
// lead to bookmarks of no length at the headings); a tap on the heading itself moves nothing.
TEST(EngineEditingTest, ATappedContentsEntryBringsItsHeadingToTheTop) {
  const QString scratch = PrepareScratch("EngineWindowContents");
  const QString contents = CopyInto(QString(OFFICINA_SOURCE_DIR) + "/lettrino-engine/doc/tests/fixtures/toc.doc",
                                    scratch + "/Contents.doc");
  auto window = lettrino::engine_test::ShownWindow();
  ASSERT_NE(nullptr, window);
  ASSERT_EQ(0, window->OpenFileSlot(contents));
  window->waitForPagination();
  DLTNFile* file = window->documentFile();
  DLTNScrollViewPane* view = window->viewPane();
  // Where the fixture's main text holds the table's last entry "Gamma" and its heading (the engine
  // test of the same fixture finds them in the text).
  const uint32_t entry = 163;
  const uint32_t heading = 562;
  auto tapAt = [&](uint32_t offset) {
    QList<QRect> rects;
    EXPECT_EQ(0u, file->getSelectionRectangles(LTN_VIEW_MODE_MAIN, offset, offset + 1, &rects));
    if (rects.isEmpty()) return;
    const QPoint tap = rects.first().center() -
                       QPoint(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, tap);
    QApplication::processEvents();
  };
  ASSERT_EQ(0, view->verticalScrollBar()->value());
  tapAt(entry + 1);
  QList<QRect> target;
  ASSERT_EQ(0u, file->getSelectionRectangles(LTN_VIEW_MODE_MAIN, heading, heading + 1, &target));
  ASSERT_FALSE(target.isEmpty());
  EXPECT_GT(view->verticalScrollBar()->value(), 0);
  EXPECT_EQ(std::min(target.first().y(), view->verticalScrollBar()->maximum()), view->verticalScrollBar()->value())
      << "the heading's line at the top, or the view at the document's end";
  const int scrolled = view->verticalScrollBar()->value();
  tapAt(heading + 1);
  EXPECT_EQ(scrolled, view->verticalScrollBar()->value());
  EXPECT_TRUE(officina::test::TakeInformationBoxes().isEmpty());
  CloseAndCheckNothingLeft(&window, scratch);
}

}  // namespace engine_editing_test
