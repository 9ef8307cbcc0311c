// The touch-friendly choice control of the programs' dialogs: a value button that opens a list
// pick selector over a one-column item model. A dialog keeps one ValueButtonParts record per
// choice, builds it with createValueButton, fills the list with addItem in display order and
// reads or sets the chosen row through currentRow and setCurrentRow.
#pragma once

#include <QStandardItemModel>
#include <QString>

#include <memory>

class QIcon;
class QMaemo5ListPickSelector;
class QMaemo5ValueButton;
class QWidget;

struct ValueButtonParts {
  QMaemo5ValueButton* button = nullptr;          // child of the dialog's widget
  QMaemo5ListPickSelector* selector = nullptr;  // child of the button
  std::unique_ptr<QStandardItemModel> model;     // no parent: the record owns it
};

class ValueButtonHandler {
 public:
  virtual ~ValueButtonHandler() = default;

  // A button titled text under parent (an existing button stays, with its old title), given a
  // new empty model and selector; the ones it had before are released.
  void createValueButton(ValueButtonParts& parts, const QString& text, QWidget* parent);
  // Appends a centred, read-only row with the icon as its picture.
  void addItem(QStandardItemModel* model, const QIcon& icon, const QString& text);
  void addItem(QStandardItemModel* model, const QString& text);

  // The chosen row; -1 for none or without a selector.
  int currentRow(const ValueButtonParts& parts) const;
  // Chooses row (-1 or a row the list does not have: none) and shows it on the button.
  void setCurrentRow(ValueButtonParts& parts, int row);
};
