/*
 * Steps a find run through one view of the presentation and lets the user's answers decide how far
 * it goes. Text committed in the box reaches findActionSlot, which restarts the run if the text is
 * new, then calls findNext until askToContinue answers something other than Yes. Changing views
 * happens inside that loop: a signal goes out, the receiver calls setSearchView, and the next step
 * searches the new view.
 */
#include "lanternarium/LNTRFindToolbar.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QtDebug>

#include "framework/app/TextDomain.h"
#include "framework/dialogs/EditComboBox.h"
#include "lanternarium/DLNTRFile.h"

namespace {

// A run reports the end of its range by status: the outline's flag asks for the outline's status.
const lntr_find_procedure_flags kRunFlags = 0x20 | 0x04;
// Added for each view other than the slide view: the flags are 0x24 for slides and 0x34 for the
// outline and the notes.
const lntr_find_procedure_flags kOutlineRunFlag = 0x10;
const int kBoxLength = 45;
const int kDoneHeight = 45;

}  // namespace

LNTRFindToolbar::LNTRFindToolbar(DLNTRFile* bridge, QWidget* parent)
    : QWidget(parent), file(bridge), messages(new FindMessages) {}

LNTRFindToolbar::~LNTRFindToolbar() = default;

void LNTRFindToolbar::setMessages(std::unique_ptr<FindMessages> replacement) { messages = std::move(replacement); }

void LNTRFindToolbar::setupUi() {
  auto* label = new QLabel(translatedText("Find:"));
  combo = new EditComboBox();
  combo->setMinimumContentsLength(kBoxLength);
  combo->setInputMethodHints(Qt::ImhNoAutoUppercase);
  auto* done = new QPushButton(translatedText("Done"));
  done->setMaximumHeight(kDoneHeight);
  done->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Minimum);
  auto* grid = new QGridLayout();
  grid->setSpacing(0);
  grid->setVerticalSpacing(0);
  grid->setContentsMargins(5, 0, 30, 0);
  grid->addWidget(label, 0, 0);
  grid->addWidget(combo, 0, 1, Qt::AlignLeft);
  auto* buttonRow = new QHBoxLayout();
  buttonRow->setContentsMargins(10, 0, 10, 2);
  buttonRow->setSpacing(0);
  buttonRow->setAlignment(Qt::AlignRight);
  buttonRow->addWidget(done);
  auto* column = new QVBoxLayout();
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addLayout(grid);
  column->addLayout(buttonRow);
  // The label, box and button were made without a parent; setLayout makes the bar their parent, so
  // it deletes them.
  setLayout(column);
  connect(done, &QPushButton::clicked, this, &LNTRFindToolbar::closeActionTrigger);
  connect(combo, &EditComboBox::editCommited, this, &LNTRFindToolbar::findActionSlot);
}

void LNTRFindToolbar::focusAndStartSearch() {
  if (combo != nullptr) combo->setFocus(Qt::OtherFocusReason);
  startSearch();
}

void LNTRFindToolbar::setSearchView(int view, int slide) {
  searchView = view;
  startSlide = slide;
  startSearch();
}

// The old run is ended before a new one is initialized, and the text is handed over last because
// it belongs to the run just opened. Without a bridge nothing starts and the result is 0.
uint32_t LNTRFindToolbar::startSearch() {
  if (file == nullptr) return 0;
  lntr_find_procedure_flags flags = kRunFlags;
  if (searchView != LNTR_VIEW_SLIDE) flags |= kOutlineRunFlag;
  file->endFindReplace();
  const uint32_t result = file->initializeFindReplace(searchView, startSlide, flags);
  if (result != 0) return result;
  // The run goes on whether or not the texts were taken: the next step's status tells.
  file->setFindReplaceParameters(searchText, QString(), static_cast<lntr_find_replace_flags>(findFlags));
  return 0;
}

void LNTRFindToolbar::findActionSlot(const QString& text) {
  if (file == nullptr || text.isEmpty()) return;
  if (combo != nullptr) rememberText(combo, text);
  // Unchanged text keeps the present run, so a repeated Return moves on from the last hit instead
  // of finding the first one again.
  if (text != searchText) {
    searchText = text;
    startSearch();
  }
  qDebug() << "Search for " << text;
  for (;;) {
    // Preset so that a step which leaves the status untouched leads to the start-again question
    // and is not taken for a hit.
    lntr_find_status status = LNTR_FIND_NOT_FOUND;
    lntr_find_result found{};
    file->findNext(&status, &found);
    if (status == LNTR_FIND_FOUND && searchView == LNTR_VIEW_SLIDE) emit slideChanged(static_cast<int32_t>(found.slide));
    if (askToContinue(static_cast<int>(status)) != QMessageBox::Yes) return;
  }
}

// A hit answers No, which is what ends the caller's loop. Statuses without a case of their own
// reach the view questions below; in the notes view these end the search unasked.
QMessageBox::StandardButton LNTRFindToolbar::askToContinue(int status) {
  switch (status) {
    case LNTR_FIND_FOUND:
      return QMessageBox::No;
    case LNTR_FIND_RANGE_EXHAUSTED_2:
      return messages->askContinuePastSelection();
    case LNTR_FIND_RANGE_EXHAUSTED_3:
    case LNTR_FIND_NOT_FOUND:
      return messages->askStartAgain();
    default:
      break;
  }
  if (searchView == LNTR_VIEW_SLIDE) {
    if (messages->askContinueInView(translatedText("Continue searching in Outline view?")) != QMessageBox::Yes) {
      return QMessageBox::No;
    }
    // The emit comes before the Yes because the caller steps again at once: the receiver must have
    // called setSearchView by the time it returns.
    emit searchInSlideViewFinished();
    return QMessageBox::Yes;
  }
  if (searchView == LNTR_VIEW_OUTLINE) {
    if (messages->askContinueInView(translatedText("Continue searching in Slide view?")) != QMessageBox::Yes) {
      return QMessageBox::No;
    }
    emit searchInOutlineViewFinished();
    return QMessageBox::Yes;
  }
  return QMessageBox::No;
}

// The search text is kept, so focusAndStartSearch can open a new run for it later.
void LNTRFindToolbar::closeActionTrigger() {
  if (file != nullptr) file->endFindReplace();
  emit closeToolbarSignal();
}
