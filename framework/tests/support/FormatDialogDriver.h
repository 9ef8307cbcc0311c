// Reaching into the programs' format dialogs the way a user would: their controls by name, the
// value buttons' lists, and a pick from a list (which a tap in the list dialog makes).
#pragma once

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include "framework/device/QMaemo5ListPickSelector.h"
#include "framework/device/QMaemo5ValueButton.h"

namespace officina::test {

template <typename Widget>
Widget* named(QWidget* dialog, const char* name) {
  return dialog->findChild<Widget*>(QString::fromLatin1(name));
}

inline QMaemo5ListPickSelector* selectorOf(QWidget* dialog, const char* name) {
  auto* button = named<QMaemo5ValueButton>(dialog, name);
  return button != nullptr ? qobject_cast<QMaemo5ListPickSelector*>(button->pickSelector()) : nullptr;
}

inline QStringList entriesOf(QWidget* dialog, const char* name) {
  QStringList entries;
  QMaemo5ListPickSelector* selector = selectorOf(dialog, name);
  for (int row = 0; selector != nullptr && row < selector->model()->rowCount(); ++row) {
    entries << selector->model()->index(row, 0).data().toString();
  }
  return entries;
}

inline int rowOf(QWidget* dialog, const char* name) {
  QMaemo5ListPickSelector* selector = selectorOf(dialog, name);
  return selector != nullptr ? selector->currentIndex() : -2;
}

inline QString valueOf(QWidget* dialog, const char* name) {
  auto* button = named<QMaemo5ValueButton>(dialog, name);
  return button != nullptr ? button->valueText() : QString("<none>");
}

// Picks the row as a tap in the button's list does.
inline void pickRow(QWidget* dialog, const char* name, int row) {
  QMaemo5ListPickSelector* selector = selectorOf(dialog, name);
  if (selector == nullptr) return;
  selector->setCurrentIndex(row);
  emit selector->selected(selector->currentValueText());
}

inline void pickText(QWidget* dialog, const char* name, const QString& text) {
  pickRow(dialog, name, entriesOf(dialog, name).indexOf(text));
}

// The colour a push button shows (its palette's button colour), as "#rrggbb".
inline QString buttonColour(QWidget* dialog, const char* name) {
  auto* button = named<QAbstractButton>(dialog, name);
  return button != nullptr ? button->palette().color(QPalette::Button).name() : QString();
}

}  // namespace officina::test
