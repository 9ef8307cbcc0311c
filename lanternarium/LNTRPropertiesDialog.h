// The framework's properties page over a presentation: author, description and the two dates come
// from the engine, checked out of the bridge for each request.
#pragma once

#include "framework/dialogs/PropertiesDialog.h"

class DLNTRFile;

class LNTRPropertiesDialog : public PropertiesDialog {
  Q_OBJECT

 public:
  LNTRPropertiesDialog(QWidget* parent, DLNTRFile* file);

  // Field 0 the author, 1 the description; without a buffer only the needed capacity (terminator
  // included) is reported. Other fields give 0x073700FF.
  int32_t getFieldString(int field, ushort* buffer, int size, int* needed) override;
  // Field 2 the last-saved date, 3 the creation date, in seconds since 1970; *seconds gets 0 on
  // a failure. Other fields give 0x073700FF.
  int32_t getFieldDate(int field, uint* seconds) override;

 private:
  DLNTRFile* file;
};
