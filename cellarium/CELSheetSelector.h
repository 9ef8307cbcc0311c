// The value button that shows the active sheet's name. A tap opens a list of an "Edit sheets"
// entry followed by every sheet; the window decides what a pick means.
#pragma once

#include <QStandardItemModel>
#include <QString>

#include <cstdint>
#include <memory>

#include "cellarium-engine/interface/CelInterface.h"
#include "framework/device/QMaemo5ValueButton.h"
#include "framework/dialogs/ValueButtonHandler.h"

class CELSheetListPickSelector;
class CELWindow;

class CELSheetSelector : public QMaemo5ValueButton, public ValueButtonHandler {
  Q_OBJECT

 public:
  explicit CELSheetSelector(CELWindow* window);
  ~CELSheetSelector() override;

  // Refills the list from the workbook; the caller holds the engine (engine is its checkout).
  uint32_t loadSheets(cel_file* engine);
  virtual void showSheetName(const QString& name);

  // Whether value came from a pick of the "Edit sheets" entry rather than of a sheet.
  bool isEditEntryPick(const QString& value) const;

  QStandardItemModel* sheetModel() const { return model.get(); }
  CELSheetListPickSelector* picker() const { return pickSelector; }

 public slots:
  void sheetChangedSignal(int32_t previous, int32_t current);

 private:
  CELWindow* window;
  std::unique_ptr<QStandardItemModel> model;
  CELSheetListPickSelector* pickSelector = nullptr;
};
