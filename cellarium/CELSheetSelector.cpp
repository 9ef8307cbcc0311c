/*
 * Fills the picker's model from the workbook and keeps the button text and picked row in step with
 * the active sheet. Row 0 is the edit entry, so sheet n sits at row n + 1 throughout. loadSheets
 * must run before there is a picker; until then sheetChangedSignal updates the text alone.
 */
#include "cellarium/CELSheetSelector.h"

#include <QIcon>

#include "cellarium/CELSheetListPickSelector.h"
#include "cellarium/CELWindow.h"
#include "cellarium/DCELFile.h"
#include "cellarium/EngineResults.h"
#include "framework/app/InstalledFolders.h"
#include "framework/app/TextDomain.h"
#include "framework/bridge/EngineCheckout.h"

namespace {

const char kEditSheets[] = "Edit sheets";

}  // namespace

CELSheetSelector::CELSheetSelector(CELWindow* window) : QMaemo5ValueButton(window), window(window) {
  setMaximumHeight(35);
  setMaximumWidth(150);
  setContextMenuPolicy(Qt::PreventContextMenu);
}

CELSheetSelector::~CELSheetSelector() {
  // The picker holds the model; it goes first.
  setPickSelector(nullptr);
}

uint32_t CELSheetSelector::loadSheets(cel_file* engine) {
  DCELFile* file = window->bridge();
  if (engine == nullptr || file == nullptr) {
    return celErrNullPointer;
  }
  // Model, picker and connection are made once, on the first load. Connecting on each reload would
  // make one pick call the window's slot several times.
  if (model == nullptr) {
    model = std::make_unique<QStandardItemModel>(0, 1);
    setValueLayout(QMaemo5ValueButton::ValueBesideText);
    pickSelector = new CELSheetListPickSelector(this);
    pickSelector->setModel(model.get());
    setPickSelector(pickSelector);
    connect(pickSelector, &QMaemo5AbstractPickSelector::selected, window, &CELWindow::sheetSelectedActionSlot);
  }
  // The old rows go before the workbook is read, so a failure below leaves the list empty or
  // partly filled.
  model->removeRows(0, model->rowCount());
  QString title;
  int count = 0;
  int active = 0;
  uint32_t result = file->sheetTitle(0, &title);
  if (result == celOk) result = file->sheetCount(&count);
  if (result == celOk) result = file->activeSheet(&active);
  if (result != celOk) {
    return result;
  }
  addItem(model.get(), QIcon(iconPath("SheetPickerEdit.png")), translatedText(kEditSheets));
  for (int sheet = 0; sheet < count; ++sheet) {
    bool chart = false;
    result = file->sheetTitle(sheet, &title);
    if (result == celOk) result = file->isSheetChartSheet(sheet, &chart);
    if (result != celOk) {
      return result;
    }
    addItem(model.get(), QIcon(iconPath(chart ? "SheetPickerChartSheet.png" : "SheetPickerSheet.png")), title);
  }
  // The active sheet is the picked entry again, also after the "Edit sheets" entry was picked.
  pickSelector->setCurrentIndex(active + 1);
  if (file->sheetTitle(active, &title) == celOk) {
    showSheetName(title);
  }
  return celOk;
}

// The edit entry's text is ignored, so the button goes on showing a sheet's name after that entry
// is picked.
void CELSheetSelector::showSheetName(const QString& name) {
  if (name != translatedText(kEditSheets)) {
    setValueText(name);
  }
}

// The row is checked as well as the text, because a sheet may itself be named "Edit sheets".
bool CELSheetSelector::isEditEntryPick(const QString& value) const {
  return pickSelector != nullptr && pickSelector->currentIndex() == 0 && value == translatedText(kEditSheets);
}

void CELSheetSelector::sheetChangedSignal(int32_t, int32_t current) {
  DCELFile* file = window->bridge();
  EngineCheckout checkout(file);
  QString title;
  if (checkout.held() && file->sheetTitle(current, &title) == celOk) {
    showSheetName(title);
    if (pickSelector != nullptr) {
      // Sheet 2 is row 3, after the edit entry.
      pickSelector->setCurrentIndex(current + 1);
    }
  }
}
