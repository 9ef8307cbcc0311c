// The find-and-replace bar the word window shows in place of its toolbar while the user searches:
// a find box and a replace box that remember the texts used, and the buttons "Settings",
// "Replace", "Replace all" and "Done". The engine's find session runs through the bridge while the
// bar is attached; every opening and every change of the options starts it again, stopping at the
// end of the selection and of the document so the user can be asked.
//
// The window shows only the main text: a match the engine selects in another story is passed
// over, and a search that ends outside the main text puts the selection back on the last
// main-text match (or on the selection the bar was opened at).
#pragma once

#include <QString>

#include <cstdint>

#include "framework/dialogs/FindBarControls.h"
#include "lettrino-engine/interface/LtnInterface.h"

class DLTNFile;

class LTNFindReplaceToolbar : public FindBarControls {
  Q_OBJECT

 public:
  // The window shows the bar: keeps the bridge, focuses the find box, starts the engine's session
  // and proposes the word at the selection.
  void beginSearch(DLTNFile* bridge);
  // The window hides the bar: the session ends and the bridge is let go.
  void endSearch();
  void replace(const QString& findText, const QString& replaceText) override;
  void replaceAll(const QString& findText, const QString& replaceText) override;
  // Judges a step's status, asking the user where it has to: Yes repeats the step.
  QMessageBox::StandardButton askEndOfFindQuestion(uint32_t status);

  uint32_t findOptions() const { return options; }
  uint32_t rememberedStart() const { return startOffset; }
  uint32_t rememberedEnd() const { return endOffset; }

 signals:
  // A replace-all sequence changed the document. While it ran, the engine answered no question
  // about the layout or the caret: whoever shows the document measures it again now.
  void replacedAllSignal();

 public slots:
  void findActionSlot(const QString& text) override;
  void settingsActionSlot() override;

 private:
  // A new session stopping at the ends, with the last find text; the first failing code.
  uint32_t restartSession();
  // Repeats step while the user answers Yes.
  void stepUntilAnswered(uint32_t (DLTNFile::*step)(ltn_find_status*));
  // A match is selected: kept when it is in the main text, else passed over.
  void judgeMatch(uint32_t* status);
  // The selection goes back to the remembered main-text range when it lies in another story.
  void returnToMainText();

  DLTNFile* file = nullptr;
  uint32_t options = 0;
  uint32_t startOffset = 0;
  uint32_t endOffset = 0;
};
