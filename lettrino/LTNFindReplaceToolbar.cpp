#include "lettrino/LTNFindReplaceToolbar.h"

#include <QLineEdit>
#include <QtDebug>

#include "framework/app/TextDomain.h"
#include "framework/dialogs/EditComboBox.h"
#include "lettrino/DLTNFile.h"
#include "lettrino/ErrorMessages.h"
#include "lettrino/LTNFindSettingsDialog.h"
#include "lettrino/LtnResults.h"

namespace {

// The session stops and reports at the end of the selection (1) and of the document (2).
const ltn_find_procedure_flags kStopAtEnds = 3;
// Replace all runs through without stopping.
const ltn_find_procedure_flags kRunThrough = 0;
// What a step's status holds when the engine did not write it: the end of the document.
const uint32_t kStatusPreset = 3;
const uint32_t kEndOfSelection = 1;
const uint32_t kEndOfDocument = 2;
// Matches passed over in other stories before a search gives up: a document has no more stories
// than this has steps, and an engine that keeps answering the same match must not hang the bar.
const int kMaxPassedOver = 100000;

}  // namespace

uint32_t LTNFindReplaceToolbar::restartSession() {
  if (file == nullptr) {
    return ltnErrNullPointer;
  }
  uint32_t result = file->initializeFindReplace(kStopAtEnds, 0);
  if (result != ltnOk) {
    return result;
  }
  // The engine refuses an empty find text; the parameters follow with the first search then.
  if (searchText().isEmpty()) {
    return ltnOk;
  }
  return file->setFindReplaceParameters(searchText(), QString(""), options);
}

void LTNFindReplaceToolbar::beginSearch(DLTNFile* bridge) {
  // A bar shown again without having been closed must not begin a session over the running one.
  if (file != nullptr) {
    file->endFindReplace();
  }
  file = bridge;
  if (file == nullptr) {
    return;
  }
  EditComboBox* findBox = findComboBox();
  findBox->setFocus(Qt::OtherFocusReason);
  restartSession();
  QString word;
  if (file->defaultFindString(&word) == ltnOk && findBox->lineEdit() != nullptr) {
    findBox->lineEdit()->setText(word);
    findBox->lineEdit()->selectAll();
  }
  ltn_view_mode view = LTN_VIEW_MODE_MAIN;
  int32_t textbox = 0;
  if (file->getSelection(&view, &startOffset, &endOffset, &textbox) != ltnOk) {
    startOffset = 0;
    endOffset = 0;
  }
}

void LTNFindReplaceToolbar::endSearch() {
  if (file != nullptr) {
    file->endFindReplace();
  }
  file = nullptr;
  startOffset = 0;
  endOffset = 0;
  qDebug() << "Search completed";
}

void LTNFindReplaceToolbar::findActionSlot(const QString& text) {
  if (file == nullptr || text.isEmpty()) {
    return;
  }
  if (takeFindText(text)) {
    file->setFindReplaceParameters(text, QString(""), options);
  }
  qDebug().noquote() << QString("Search for \"%1\"").arg(text);
  stepUntilAnswered(&DLTNFile::findNext);
}

void LTNFindReplaceToolbar::replace(const QString& findText, const QString& replaceText) {
  if (file == nullptr || findText.isEmpty()) {
    return;
  }
  rememberTexts(findText, replaceText);
  file->setFindReplaceParameters(findText, replaceText, options);
  qDebug().noquote() << QString("Search for \"%1\"").arg(findText);
  stepUntilAnswered(&DLTNFile::replace);
}

void LTNFindReplaceToolbar::stepUntilAnswered(uint32_t (DLTNFile::*step)(ltn_find_status*)) {
  QMessageBox::StandardButton answer = QMessageBox::No;
  do {
    // A step that fails leaves the preset: the search counts as having reached the end. An engine
    // without find at all says so instead of asking the user to search again.
    auto status = static_cast<ltn_find_status>(kStatusPreset);
    if ((file->*step)(&status) == ltnErrNotImplemented) {
      showErrorMessage(ltnErrNotImplemented);
      return;
    }
    answer = askEndOfFindQuestion(status);
  } while (answer == QMessageBox::Yes && file != nullptr);
}

void LTNFindReplaceToolbar::replaceAll(const QString& findText, const QString& replaceText) {
  if (file == nullptr || findText.isEmpty()) {
    return;
  }
  rememberTexts(findText, replaceText);
  file->endFindReplace();
  uint32_t result = file->initializeFindReplace(kRunThrough, 0);
  if (result == ltnOk) {
    result = file->setFindReplaceParameters(findText, replaceText, options);
  }
  // The engine replaces in steps until it reports the search complete; a step that replaces
  // nothing while reporting a match would go on for ever and ends it as well.
  uint32_t total = 0;
  ltn_find_status status = LTN_FIND_FOUND;
  while (result == ltnOk && status == LTN_FIND_FOUND) {
    uint32_t replaced = 0;
    result = file->replaceAll(&status, &replaced);
    total += replaced;
    if (replaced == 0) {
      break;
    }
  }
  if (total > 0) {
    emit replacedAllSignal();
  }
  if (result != ltnOk) {
    qDebug() << "LTNFindReplaceToolbar::replaceAll left with error code " << result;
    if (result == ltnErrNotImplemented) {
      showErrorMessage(result);
    }
    return;
  }
  messages().inform(translatedText("Replace All"), replaceAllReport(static_cast<int>(total)));
}

void LTNFindReplaceToolbar::judgeMatch(uint32_t* status) {
  for (int passed = 0; *status == LTN_FIND_FOUND && passed < kMaxPassedOver; ++passed) {
    ltn_view_mode view = LTN_VIEW_MODE_MAIN;
    uint32_t start = 0;
    uint32_t end = 0;
    int32_t textbox = 0;
    uint32_t result = file->getSelection(&view, &start, &end, &textbox);
    if (result == ltnOk && view == LTN_VIEW_MODE_MAIN) {
      startOffset = start;
      endOffset = end;
      return;
    }
    // Another story's match is passed over: the next step is judged in its turn.
    ltn_find_status next = static_cast<ltn_find_status>(kStatusPreset);
    if (result == ltnOk) {
      result = file->findNext(&next);
    }
    if (result != ltnOk) {
      qDebug() << "LTNFindReplaceToolbar::askEndOfFindQuestion left with error code " << result;
      return;
    }
    *status = next;
  }
}

void LTNFindReplaceToolbar::returnToMainText() {
  ltn_view_mode view = LTN_VIEW_MODE_MAIN;
  uint32_t start = 0;
  uint32_t end = 0;
  int32_t textbox = 0;
  uint32_t result = file->getSelection(&view, &start, &end, &textbox);
  if (result == ltnOk && view != LTN_VIEW_MODE_MAIN) {
    result = file->selectRange(startOffset, endOffset);
  }
  if (result != ltnOk) {
    qDebug() << "LTNFindReplaceToolbar::askEndOfFindQuestion left with error code " << result;
  }
}

QMessageBox::StandardButton LTNFindReplaceToolbar::askEndOfFindQuestion(uint32_t status) {
  if (file == nullptr) {
    return QMessageBox::No;
  }
  if (status == LTN_FIND_FOUND) {
    judgeMatch(&status);
    if (status == LTN_FIND_FOUND) {
      return QMessageBox::No;
    }
  }
  if (status == kEndOfSelection) {
    return messages().askContinuePastSelection() == QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::No;
  }
  if (status == kEndOfDocument || status == LTN_FIND_NOT_FOUND) {
    if (messages().askStartAgain() == QMessageBox::Yes) {
      return QMessageBox::Yes;
    }
    returnToMainText();
    return QMessageBox::No;
  }
  returnToMainText();
  messages().inform(translatedText("Find"), translatedText("Find completed.  Text not found."));
  return QMessageBox::No;
}

void LTNFindReplaceToolbar::settingsActionSlot() {
  LTNFindSettingsDialog dialog(options);
  dialog.exec();
  if (file != nullptr) {
    file->endFindReplace();
  }
  options = dialog.findOptions();
  restartSession();
}
