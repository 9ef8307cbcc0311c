// The word find bar's settings: "Match case" and "Match whole word", the find option bits 1 and 2.
#pragma once

#include <QDialog>

#include <cstdint>

class QCheckBox;

class LTNFindSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit LTNFindSettingsDialog(uint32_t options);

  // The options as chosen: changed only by OK.
  uint32_t findOptions() const { return options; }
  QCheckBox* matchCaseBox() const { return matchCase; }
  QCheckBox* wholeWordBox() const { return wholeWord; }

 public slots:
  void onAccept();

 private:
  uint32_t options;
  QCheckBox* matchCase;
  QCheckBox* wholeWord;
};
