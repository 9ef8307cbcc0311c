// The row above the grid: the cell label, cancel, accept, insert function, the formula bar, the
// expanded editor, the chart-legend button (chart sheets only) and the sheet selector.
#pragma once

#include <QPixmap>
#include <QToolBar>

class CELFormulaBar;
class CELLabel;
class CELWindow;
class QAction;
class QToolButton;

class CELFormulaBarToolbar : public QToolBar {
  Q_OBJECT

 public:
  explicit CELFormulaBarToolbar(CELWindow* window);

  // Builds the row around the label, the bar and the sheet selector (none yet: null).
  void createActions(CELLabel* label, CELFormulaBar* bar, QWidget* sheetSelector);
  bool acceptEnabled() const;

 public slots:
  void chartSheetModeSlot(bool chart);
  void acceptClicked(bool checked);
  void cancelClicked(bool checked);
  void functionClicked(bool checked);
  void expandClicked(bool checked);
  void chartLegendClicked(bool checked);
  void onChangedFocus(bool focused);

 private:
  QAction* addButton(const char* iconName, void (CELFormulaBarToolbar::*slot)(bool), QToolButton** button);

  CELWindow* window;
  CELFormulaBar* formulaBar = nullptr;
  QPixmap blankPixmap;
  QAction* labelAction = nullptr;
  QAction* cancelAction = nullptr;
  QAction* acceptAction = nullptr;
  QAction* functionAction = nullptr;
  QAction* formulaBarAction = nullptr;
  QAction* expandAction = nullptr;
  QAction* chartLegendAction = nullptr;
  QAction* spacerAction = nullptr;
  QToolButton* cancelButton = nullptr;
  QToolButton* acceptButton = nullptr;
};
