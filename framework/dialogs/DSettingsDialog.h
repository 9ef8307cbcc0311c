// The suite's one setting, opened from the home window: the format of new documents, the
// 97-2003 binary format (0) or the 2007 XML format (1), stored under NewFileType in the suite
// scope, where every program reads it when it creates a document.
#pragma once

#include <QDialog>

#include "framework/dialogs/ValueButtonHandler.h"

class DSettingsDialog : public QDialog, public ValueButtonHandler {
  Q_OBJECT

 public:
  // The settings key, in the suite scope.
  static const char kNewFileTypeKey[];

  explicit DSettingsDialog(QWidget* parent = nullptr);

  // 1 when the XML format is chosen, else 0 (also when nothing is).
  int newFileType() const;

  QMaemo5ValueButton* formatButton() const { return format.button; }

 private:
  ValueButtonParts format;
};
