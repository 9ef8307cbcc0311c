#include "framework/dialogs/FormatDialogControls.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStandardItem>
#include <QVBoxLayout>

#include "framework/app/TextDomain.h"
#include "framework/device/QMaemo5ValueButton.h"
#include "framework/dialogs/ValueButtonHandler.h"

QHBoxLayout* formatDialogRow(QVBoxLayout* into) {
  auto* layout = new QHBoxLayout();
  layout->setContentsMargins(0, 0, 0, 0);
  into->addLayout(layout);
  return layout;
}

QCheckBox* formatDialogCheckBox(const char* text, const char* name, QBoxLayout* into) {
  auto* box = new QCheckBox(translatedText(text));
  box->setObjectName(name);
  into->addWidget(box);
  return box;
}

QPushButton* formatDialogColourButton(const char* text, const char* name, QBoxLayout* into) {
  auto* button = new QPushButton(translatedText(text));
  button->setObjectName(name);
  button->setFlat(true);
  button->setAutoFillBackground(true);
  into->addWidget(button);
  return button;
}

void selectOrAppend(ValueButtonHandler* handler, ValueButtonParts& parts, const QString& text) {
  QList<QStandardItem*> found = parts.model->findItems(text, Qt::MatchExactly, 0);
  int chosen = found.isEmpty() ? -1 : found.first()->row();
  if (chosen < 0) {
    handler->addItem(parts.model.get(), text);
    chosen = parts.model->rowCount() - 1;
  }
  handler->setCurrentRow(parts, chosen);
}

QString valueText(const ValueButtonParts& parts) { return parts.button != nullptr ? parts.button->valueText() : QString(); }
