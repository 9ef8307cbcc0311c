// The editable combo box of the find toolbars: Return or Enter reports the typed text through
// editCommited without adding it to the list; every other key is a plain editable combo box's.
#pragma once

#include <QComboBox>
#include <QString>

class EditComboBox : public QComboBox {
  Q_OBJECT

 public:
  EditComboBox();

 signals:
  void editCommited(QString text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// The history rule of the find bars' boxes: text is appended unless an item already reads the
// same, case ignored.
void rememberText(QComboBox* box, const QString& text);
