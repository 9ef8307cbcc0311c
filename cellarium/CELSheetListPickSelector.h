// The sheet selector's list picker: the platform's list picker, titled "Select sheet".
#pragma once

#include "framework/device/QMaemo5ListPickSelector.h"

class CELSheetListPickSelector : public QMaemo5ListPickSelector {
  Q_OBJECT

 public:
  explicit CELSheetListPickSelector(QObject* parent);

  QWidget* widget(QWidget* parent) override;
};
