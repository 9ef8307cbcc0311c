/*
 * Keeps a picked row of a model it does not own and builds the dialog that changes it. A click in
 * the list goes through pick, which stores the row and announces its text; then the dialog closes.
 */
#include "framework/device/QMaemo5ListPickSelector.h"

#include <QAbstractItemModel>
#include <QDialog>
#include <QListView>
#include <QVBoxLayout>

QMaemo5ListPickSelector::QMaemo5ListPickSelector(QObject* parent) : QMaemo5AbstractPickSelector(parent) {}

void QMaemo5ListPickSelector::setModel(QAbstractItemModel* model) {
  itemModel = model;
  // The old row number means nothing in another model.
  row = -1;
}

void QMaemo5ListPickSelector::setModelColumn(int modelColumn) { column = modelColumn; }

int QMaemo5ListPickSelector::currentIndex() const {
  // Checked at each reading, since the model may have lost rows or been deleted after the row was
  // stored.
  if (itemModel == nullptr || row < 0 || row >= itemModel->rowCount()) {
    return -1;
  }
  return row;
}

void QMaemo5ListPickSelector::setCurrentIndex(int index) {
  // With three rows, 0 to 2 are kept and 3 becomes -1. Nothing is emitted here, unlike in pick.
  row = (itemModel != nullptr && index >= 0 && index < itemModel->rowCount()) ? index : -1;
}

QString QMaemo5ListPickSelector::currentValueText() const {
  int current = currentIndex();
  if (current < 0) {
    return QString();
  }
  return itemModel->index(current, column).data(Qt::DisplayRole).toString();
}

QWidget* QMaemo5ListPickSelector::widget(QWidget* parent) {
  auto* dialog = new QDialog(parent);
  dialog->setModal(true);
  auto* layout = new QVBoxLayout(dialog);
  auto* list = new QListView(dialog);
  list->setObjectName("pickList");
  list->setModel(itemModel);
  list->setModelColumn(column);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(list);
  int current = currentIndex();
  if (current >= 0) {
    QModelIndex index = itemModel->index(current, column);
    list->setCurrentIndex(index);
    list->scrollTo(index, QAbstractItemView::PositionAtCenter);
  }
  connect(list, &QListView::clicked, dialog, [this, dialog](const QModelIndex& index) {
    pick(index);
    dialog->accept();
  });
  return dialog;
}

void QMaemo5ListPickSelector::pick(const QModelIndex& index) {
  if (!index.isValid()) {
    return;
  }
  // Stored before the signal, whose text is read from this row.
  row = index.row();
  emit selected(currentValueText());
}
