// The Document Properties page of every program: name, author, size, type, the two dates and
// the comments of the open document. The dialog knows files and layout; the document's own
// properties come from the program's subclass, which asks its engine.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

class PropertiesDialog : public QDialog {
  Q_OBJECT

 public:
  // The fields the subclass answers; others get 0x073700FF.
  enum Field { FieldAuthor = 0, FieldComments = 1, FieldLastSaved = 2, FieldCreated = 3 };

  explicit PropertiesDialog(QWidget* parent = nullptr);

  // Fills the dialog for the file at path; typeText and name are shown as given. 0, or the first
  // failing code of the two property requests, in which case the dialog stays empty.
  int32_t buildContents(const QString& path, const QString& typeText, const QString& name);

  // A text property as UTF-16. With a null buffer and size 0 it stores in needed the units it
  // needs, terminating zero included; with a buffer of that size it fills it.
  virtual int32_t getFieldString(int field, ushort* buffer, int size, int* needed) = 0;
  // A date property in seconds since 1 January 1970; 0 means none.
  virtual int32_t getFieldDate(int field, uint* seconds) = 0;

 public slots:
  void doneSlot();

 private:
  int32_t fieldString(int field, QString* text);
};
