// One entry of the home window's recent list: a flat button showing the document type's icon, the
// file name, its size and its modification date. A tap asks for the document to be opened.
#pragma once

#include <QFileInfo>
#include <QPushButton>
#include <QString>

class DRecentDocumentButton : public QPushButton {
  Q_OBJECT

 public:
  explicit DRecentDocumentButton(const QString& path, QWidget* parent = nullptr);

  QString sizeText() const;
  // Room for the type icon, or for the name above the size and date.
  QSize sizeHint() const override;
  // The type icon's file for a file name (by its suffix in any letter case); "" for none.
  static QString iconFileFor(const QString& fileName);

  // The painting resources of every button.
  static QColor nameColor();
  static QColor detailColor();
  static QFont nameFont();
  static QFont detailFont();

 signals:
  void recentDocumentClicked(QString path);

 public slots:
  void buttonClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFileInfo fileInfo;
};
