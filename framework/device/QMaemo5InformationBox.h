// A short message over the program's window, gone after its timeout or, with NoTimeout, when the
// user taps it. The message is shown as Qt's automatic text: a message in rich text is drawn as
// such, so callers escape document text they put into it.
#pragma once

#include <QWidget>

class QLabel;

class QMaemo5InformationBox : public QWidget {
  Q_OBJECT

 public:
  enum { NoTimeout = 0, DefaultTimeout = 3000 };

  // Shows message over parent's window (or alone without a parent) for timeout milliseconds;
  // the box deletes itself when it goes.
  static void information(QWidget* parent, const QString& message, int timeout = DefaultTimeout);

  explicit QMaemo5InformationBox(QWidget* parent = nullptr);
  void setText(const QString& message);
  QString text() const;
  int timeout() const { return timeoutMs; }
  void setTimeout(int milliseconds);

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* label;
  int timeoutMs = DefaultTimeout;
};
