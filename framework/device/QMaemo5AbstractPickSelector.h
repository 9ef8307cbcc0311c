// The chooser behind a value button: it makes the widget in which the user picks a value, and
// announces the pick.
#pragma once

#include <QObject>
#include <QString>

class QWidget;

class QMaemo5AbstractPickSelector : public QObject {
  Q_OBJECT

 public:
  explicit QMaemo5AbstractPickSelector(QObject* parent = nullptr);

  // A new picker widget for parent, owned by the caller; normally a dialog.
  virtual QWidget* widget(QWidget* parent) = 0;
  // The text of the value picked last, as the value button shows it.
  virtual QString currentValueText() const = 0;

 signals:
  void selected(const QString& value);
};
