#include "cellarium/CELFindReplaceToolbar.h"

#include <QtDebug>

#include "cellarium/CELFindSettingsDialog.h"
#include "cellarium/DCELFile.h"
#include "cellarium/EngineResults.h"
#include "framework/app/TextDomain.h"
#include "framework/dialogs/EditComboBox.h"

namespace {

// What a step's status holds when the engine did not write it: the end of the search.
const int kStatusPreset = 3;
const int kEngineScopeSheet = 1;
const int kEngineScopeWorkbook = 2;

}  // namespace

void CELFindReplaceToolbar::attachFile(DCELFile* bridge) {
  // Full screen hides the bar without closing it; find chosen again afterwards must not begin a
  // search over the finished one, whose end state the engine would keep.
  if (file != nullptr) {
    file->endFindReplace();
  }
  file = bridge;
  findComboBox()->setFocus(Qt::OtherFocusReason);
  restartSearch();
}

void CELFindReplaceToolbar::detachFile() {
  if (file != nullptr) {
    file->endFindReplace();
  }
  file = nullptr;
  qDebug() << "Search completed";
}

int CELFindReplaceToolbar::scopeFlag() const {
  return scope == EntireWorkbook ? kEngineScopeWorkbook : kEngineScopeSheet;
}

uint32_t CELFindReplaceToolbar::restartSearch() {
  if (file == nullptr) {
    return celErrNullPointer;
  }
  int sheet = 0;
  cel_cell_reference start{};
  uint32_t result = file->activeSheet(&sheet);
  if (result == celOk) {
    result = file->selection(&start, nullptr);
  }
  if (result == celOk) {
    result = file->initializeFindReplace(sheet, start.row, start.column, scopeFlag(), 0);
  }
  if (result == celOk && !searchText().isEmpty()) {
    result = file->setFindReplaceParameters(searchText(), QString(""), 0);
  }
  if (result != celOk) {
    return result;
  }
  qDebug() << "Search at " << start.row << ", " << start.column;
  return celOk;
}

void CELFindReplaceToolbar::setFindScope(int chosen) {
  if (file != nullptr) {
    file->endFindReplace();
  }
  scope = chosen;
  restartSearch();
}

void CELFindReplaceToolbar::sheetChangedSlot(int32_t, int32_t) {
  if (file == nullptr || stepping) {
    return;
  }
  file->endFindReplace();
  restartSearch();
}

int CELFindReplaceToolbar::findStep() {
  int status = kStatusPreset;
  cel_cell_info cell{};
  stepping = true;
  file->findNext(&status, &cell);
  stepping = false;
  if (status == 0) {
    qDebug() << "Found at " << cell.x << ", " << cell.y;
  }
  return status;
}

void CELFindReplaceToolbar::findActionSlot(const QString& text) {
  if (file == nullptr || text.isEmpty()) {
    return;
  }
  // The search's position stays: a new text goes on from where the last one stood.
  if (takeFindText(text)) {
    file->setFindReplaceParameters(text, QString(""), 0);
  }
  qDebug() << "Search for " << text;
  if (findStep() == 0) {
    return;
  }
  if (messages().askStartAgain() != QMessageBox::Yes) {
    return;
  }
  if (startAgainFromTheBeginning() != 0) {
    messages().inform(translatedText("Find"), translatedText("Find completed.  Text not found."));
  }
}

int CELFindReplaceToolbar::startAgainFromTheBeginning() {
  if (scope == EntireWorkbook) {
    file->setActiveSheet(0);
  }
  const cel_cell_reference first{0, 0};
  file->selectArea(&first, &first, true);
  file->endFindReplace();
  restartSearch();
  return findStep();
}

void CELFindReplaceToolbar::replace(const QString& findText, const QString& replaceText) {
  if (file == nullptr || findText.isEmpty()) {
    return;
  }
  rememberTexts(findText, replaceText);
  file->setFindReplaceParameters(findText, replaceText, 0);
  qDebug() << "Search for " << findText;
  int status = kStatusPreset;
  cel_cell_info cell{};
  stepping = true;
  file->replace(&status, &cell);
  stepping = false;
  if (status != 0) {
    messages().inform(translatedText("Replace"), translatedText("Replace completed."));
    return;
  }
  qDebug() << "Found at " << cell.x << ", " << cell.y;
}

void CELFindReplaceToolbar::replaceAll(const QString& findText, const QString& replaceText) {
  if (file == nullptr || findText.isEmpty()) {
    return;
  }
  rememberTexts(findText, replaceText);
  file->endFindReplace();
  // The engine replaces up to the end of its first pass, which runs from the start to the last
  // sheet: over the entire workbook the search starts on the first sheet, so no sheet is left out.
  int sheet = 0;
  if (file->activeSheet(&sheet) != celOk) {
    return;
  }
  if (scope == EntireWorkbook) {
    sheet = 0;
  }
  if (file->initializeFindReplace(sheet, 0, 0, scopeFlag(), 0) != celOk ||
      file->setFindReplaceParameters(findText, replaceText, 0) != celOk) {
    return;
  }
  int status = kStatusPreset;
  int count = 0;
  stepping = true;
  uint32_t result = file->replaceAll(&status, &count);
  stepping = false;
  if (result != celOk) {
    return;
  }
  messages().inform(translatedText("Replace All"), replaceAllReport(count));
}

void CELFindReplaceToolbar::settingsActionSlot() {
  CELFindSettingsDialog dialog(scope);
  dialog.exec();
  // Closed without OK the scope is unchanged, and the search still starts over at the selection.
  setFindScope(dialog.findScope());
}
