// The workbook's Document Properties page: the framework lays it out from the file; the author,
// comments and dates come from the engine, asked under the bridge's lock.
#pragma once

#include <QString>

#include "framework/dialogs/PropertiesDialog.h"

class CELWindow;

class CELPropertiesDialog : public PropertiesDialog {
  Q_OBJECT

 public:
  CELPropertiesDialog(QWidget* parent, CELWindow* window);

  int32_t getFieldString(int field, ushort* buffer, int size, int* needed) override;
  int32_t getFieldDate(int field, uint* seconds) override;

  // The page's type text for a document path, chosen by its suffix.
  static QString typeText(const QString& path);

 private:
  CELWindow* window;
};
