// The one-line editor of the active cell's contents above the grid. It stores its text into the
// edited cell on accept (or Return, which also moves the active cell), and while a formula is being
// typed it points references: each selection the grid makes is written into the formula as a
// reference, until the formula is accepted or cancelled.
#pragma once

#include <QTextEdit>

#include "cellarium-engine/interface/CelInterface.h"
#include "cellarium/NavModes.h"

class CELWindow;
class DCELFile;

class CELFormulaBar : public QTextEdit {
  Q_OBJECT

 public:
  static constexpr int kNoErrorPosition = 0xFFFF;

  explicit CELFormulaBar(CELWindow* window);

  NavModes navigationMode() const { return navMode; }
  // The selection whose contents are being edited while references are pointed.
  cel_cell_reference editedStart() const { return editStart; }
  cel_cell_reference editedEnd() const { return editEnd; }

  uint32_t acceptEdit();
  // Stores the text and moves the active cell one cell down (1) or up (-1).
  uint32_t acceptAndMove(int direction);
  void cancelEdit();
  // Points references for a formula; accepts any other text.
  void changeNavModeToPointReferenceModeIfPossible();
  void onChangeNavToFormulaBar();
  void moveCursorToSelectionEnd();
  // Delivers a copy of a key typed on the grid after the bar has taken the edit over.
  void postKeyEvent(const QKeyEvent* event);
  void showContentsError(uint32_t result, const int* errorSpan);

 signals:
  void changeNavMode(NavModes mode);
  void doChangeCellSelection(cel_cell_reference first, cel_cell_reference last);
  void onChangedFocus(bool focused);

 public slots:
  void onChangeCellSelectionByInput(bool byInput);
  void insertFunction(const QString& syntax);
  void sheetChangedSlot(int32_t previous, int32_t current);
  void fileEditedSlot();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  DCELFile* file() const;
  void reloadContents();
  void writeSelectedReference(bool append);
  // Selects in the grid the reference (or area) that starts at the editor's selection.
  void selectReferenceAtSelection();
  // Makes the edited area the engine's selection again before the text is stored.
  void reselectEditedArea();
  // Leaves point-reference mode, reselecting the edited area in the grid.
  void stopPointing();

  CELWindow* window;
  NavModes navMode = FormulaBarMode;
  cel_cell_reference editStart{0, 0};
  cel_cell_reference editEnd{0, 0};
};
