// The notice that a workbook opened read-only because it uses functions the engine does not
// support, with the cells concerned listed under their sheets' names.
#pragma once

#include <QDialog>

#include <cstdint>

class DCELFile;
class QListWidget;

class DCELLockedFileDialog : public QDialog {
  Q_OBJECT

 public:
  explicit DCELLockedFileDialog(QWidget* parent);

  // Builds the message, the list and the OK button; the engine's code when the list cannot be read.
  uint32_t buildContents(DCELFile* file);
  QListWidget* cellList() const { return list; }

 private:
  QListWidget* list = nullptr;
};
