/*
 * Builds a value button's list and keeps the button's text in step with the chosen row.
 * createValueButton has to run first, because it makes the model that addItem fills and the
 * selector that the row methods use; calling it again starts an empty list on the same button.
 * Without a model addItem does nothing, and without a selector setCurrentRow does nothing.
 */
#include "framework/dialogs/ValueButtonHandler.h"

#include <QIcon>
#include <QStandardItemModel>

#include "framework/device/QMaemo5ListPickSelector.h"
#include "framework/device/QMaemo5ValueButton.h"

void ValueButtonHandler::createValueButton(ValueButtonParts& parts, const QString& text, QWidget* parent) {
  if (parts.button == nullptr) {
    parts.button = new QMaemo5ValueButton(text, parent);
  }
  // The button lets go of the old selector before that one is scheduled for deletion.
  parts.button->setPickSelector(nullptr);
  if (parts.selector != nullptr) {
    // Later: the call may come from a pick of that very selector.
    parts.selector->deleteLater();
  }
  parts.model = std::make_unique<QStandardItemModel>(0, 1);
  parts.button->setValueLayout(QMaemo5ValueButton::ValueBesideText);
  parts.selector = new QMaemo5ListPickSelector(parts.button);
  parts.selector->setModel(parts.model.get());
  parts.button->setPickSelector(parts.selector);
}

namespace {

QStandardItem* centredItem(const QString& text) {
  auto* item = new QStandardItem(text);
  item->setData(static_cast<int>(Qt::AlignCenter), Qt::TextAlignmentRole);
  item->setEditable(false);
  return item;
}

}  // namespace

void ValueButtonHandler::addItem(QStandardItemModel* model, const QIcon& icon, const QString& text) {
  if (model == nullptr) {
    return;
  }
  QStandardItem* item = centredItem(text);
  item->setData(icon, Qt::DecorationRole);
  model->appendRow(item);
}

void ValueButtonHandler::addItem(QStandardItemModel* model, const QString& text) {
  if (model != nullptr) {
    model->appendRow(centredItem(text));
  }
}

int ValueButtonHandler::currentRow(const ValueButtonParts& parts) const {
  return parts.selector != nullptr ? parts.selector->currentIndex() : -1;
}

void ValueButtonHandler::setCurrentRow(ValueButtonParts& parts, int row) {
  if (parts.selector == nullptr) {
    return;
  }
  parts.selector->setCurrentIndex(row);
  // The text is read back from the selector, so the button shows what the selector made of row.
  parts.button->setValueText(parts.selector->currentValueText());
}
