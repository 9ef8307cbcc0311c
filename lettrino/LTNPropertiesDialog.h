// The word document's Document Properties page: the framework lays it out from the file; the
// author, comments and dates come from the engine, asked under the bridge's lock.
#pragma once

#include <QString>

#include "framework/dialogs/PropertiesDialog.h"

class DLTNFile;

class LTNPropertiesDialog : public PropertiesDialog {
  Q_OBJECT

 public:
  LTNPropertiesDialog(QWidget* parent, DLTNFile* file);

  int32_t getFieldString(int field, ushort* buffer, int size, int* needed) override;
  int32_t getFieldDate(int field, uint* seconds) override;

  // The page's type text for a document suffix, case ignored.
  static QString typeText(const QString& suffix);

 private:
  DLTNFile* file;
};
