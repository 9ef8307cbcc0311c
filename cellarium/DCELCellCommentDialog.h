// The comment of one cell, read-only, in a modal dialog: opened when a comment mark is tapped.
#pragma once

#include <QDialog>

#include <cstdint>

#include "cellarium-engine/interface/CelInterface.h"

class DCELFile;
class QTextEdit;

class DCELCellCommentDialog : public QDialog {
 public:
  explicit DCELCellCommentDialog(QWidget* parent);

  // Builds the dialog; 0.
  uint32_t init();
  // Reads the cell's comment and runs the dialog with it; 0 once it was closed, or the code of a
  // failed read, in which case nothing is shown.
  uint32_t showComment(DCELFile* bridge, const cel_cell_reference* cell);

  QTextEdit* textEditor() const { return editor; }

 private:
  QTextEdit* editor = nullptr;
};
