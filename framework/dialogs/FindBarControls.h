// The controls the programs' find-and-replace bars share, laid out on the bar: "Find:" and its
// box, "Replace:" and its box, then the buttons Settings, Replace, Replace all and Done in one
// row. The bar wires them to its own slots.
#pragma once

class EditComboBox;
class QLabel;
class QPushButton;
class QWidget;

struct FindBarControls {
  EditComboBox* findBox = nullptr;
  QLabel* replaceLabel = nullptr;
  EditComboBox* replaceBox = nullptr;
  QPushButton* settingsButton = nullptr;
  QPushButton* replaceButton = nullptr;
  QPushButton* replaceAllButton = nullptr;
  QPushButton* doneButton = nullptr;
};

// Builds the controls and sets their layout on bar.
FindBarControls buildFindBarControls(QWidget* bar);
