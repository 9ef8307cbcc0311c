// The list of sheet names in the edit sheets dialog.
#pragma once

#include <QListView>

#include <cstdint>

class DCELFile;
class QStringListModel;

class QEditSheetListView : public QListView {
  Q_OBJECT

 public:
  QEditSheetListView(DCELFile* bridge, QWidget* parent);

  // Reads every sheet's name anew. The current row stays, or becomes the last one when the list
  // got shorter; the first load starts at row 0.
  uint32_t reload();
  int currentRow() const;
  void setCurrentRow(int row);
  int rowCount() const;
  QString nameAt(int row) const;

 private:
  DCELFile* bridge;
  QStringListModel* names = nullptr;
};
