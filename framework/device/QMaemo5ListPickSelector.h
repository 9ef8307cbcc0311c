// A pick selector that offers the rows of a model column in a list: a tap on a row picks it.
#pragma once

#include <QAbstractItemModel>
#include <QPointer>

#include "framework/device/QMaemo5AbstractPickSelector.h"

class QModelIndex;

class QMaemo5ListPickSelector : public QMaemo5AbstractPickSelector {
  Q_OBJECT

 public:
  explicit QMaemo5ListPickSelector(QObject* parent = nullptr);

  // The model is not owned.
  void setModel(QAbstractItemModel* model);
  QAbstractItemModel* model() const { return itemModel; }
  void setModelColumn(int column);
  int modelColumn() const { return column; }
  // The picked row; −1 for none or a row the model does not have.
  int currentIndex() const;
  void setCurrentIndex(int row);

  // A modal dialog listing the model column, the current row selected; a tap on a row picks it,
  // emits selected and closes the dialog.
  QWidget* widget(QWidget* parent) override;
  QString currentValueText() const override;

 private:
  void pick(const QModelIndex& index);

  QPointer<QAbstractItemModel> itemModel;
  int column = 0;
  int row = -1;
};
