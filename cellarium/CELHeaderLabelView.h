// What the row and column headers share: the engine's labels of the visible span, loaded at the
// grid's scroll position and released on every reload and in the destructor; painting with the
// selection's rows or columns highlighted; and the menu a tap opens.
//
// The engine leaves hidden rows and columns out of the labels, so they are neither drawn nor hit.
// Frozen rows or columns keep their labels at the header's start, as the grid keeps them
// (FrozenPanes.h), with the other labels scrolling beside them.
#pragma once

#include <QColor>
#include <QWidget>

#include <cstdint>

#include "cellarium-engine/interface/CelInterface.h"
#include "cellarium/HeaderLabels.h"

class DCELFile;
class QMenu;

class CELHeaderLabelView : public QWidget {
  Q_OBJECT

 public:
  static const QColor headerGradientStart;
  static const QColor headerGradientEnd;
  static const QColor selectedGradientStart;
  static const QColor selectedGradientEnd;

  CELHeaderLabelView(DCELFile* bridge, HeaderAxis axis, QWidget* parent);
  ~CELHeaderLabelView() override;

  // Loads the labels of the span that starts at content position; the code of the engine.
  virtual uint32_t loadLabels(int position) = 0;

  const cel_label_info* labelArray() const { return labels; }
  int labelCount() const { return count; }
  int scrollOffset() const { return scrollPosition; }
  // The labels of the frozen rows or columns, drawn from the header's start over frozenExtent.
  const cel_label_info* frozenLabelArray() const { return frozenLabels; }
  int frozenLabelCount() const { return frozenCount; }
  int frozenExtent() const { return frozenLength; }

  // The size of the active sheet's whole grid in content pixels.
  uint32_t contentExtent(int* width, int* height);
  // The selection's smallest and largest column and row.
  uint32_t selectionBounds(cel_cell_reference* smallest, cel_cell_reference* largest);

 signals:
  void doChangeCellSelection(cel_cell_reference first, cel_cell_reference last);

 public slots:
  virtual void scrollTo(int x, int y) = 0;
  void zoomLevelSlot(int zoom);
  void tableChangedSlot();
  void onChangeCellSelection();
  void chartSheetModeSlot(bool chart);

 protected:
  void resizeEvent(QResizeEvent* event) override;

  // loadLabels along the header's axis over its own length.
  uint32_t loadLabelsAlong(int position);
  // Loads the labels of the active sheet's frozen rows or columns, none when it has none or the
  // engine cannot tell; the code of the engine's label list.
  uint32_t loadFrozenLabels(cel_file* engine, int sheet, int last);
  // Gives both label lists back to the engine, which the caller holds; the first failure.
  uint32_t releaseLabels();
  void paintLabels(QPaintEvent* event);
  // The label under a tap at offset along the axis: its column or row, −1 for none.
  int indexAt(int offset) const;
  // Runs the header menu at global; the entry chosen.
  HeaderChoice runMenu(const QPoint& global, bool withFit);
  // Carries out a choice on index; a failure is shown to the user.
  void carryOut(HeaderChoice choice, int index);
  // Selects the whole column or row index.
  void selectWhole(int index);

  DCELFile* bridge;

 private:
  HeaderAxis axis;
  cel_label_info* labels = nullptr;
  int count = 0;
  int scrollPosition = 0;
  cel_label_info* frozenLabels = nullptr;
  int frozenCount = 0;
  int frozenStart = 0;
  int frozenLength = 0;
};
