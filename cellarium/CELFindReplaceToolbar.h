// The find-and-replace bar the document window shows in place of its main toolbar while the user
// searches: a find box and a replace box that remember the texts used, and the buttons "Settings",
// "Replace", "Replace all" and "Done". The search itself runs in the engine through the bridge;
// each located match reaches the grid through the bridge's findReplaceSelectionChangedSignal.
//
// The scope, the two lists and the last searched text outlive attaching and detaching.
#pragma once

#include <QString>

#include <cstdint>

#include "framework/dialogs/FindBarControls.h"

class DCELFile;

class CELFindReplaceToolbar : public FindBarControls {
  Q_OBJECT

 public:
  enum Scope { EntireWorkbook = 0, CurrentWorksheet = 1 };

  void createWidgets() { buildControls(); }
  // The window's find command: keeps the bridge, focuses the find box and starts a search at the
  // selection.
  void attachFile(DCELFile* bridge);
  // The bar closes: the engine's search ends and the bridge is let go.
  void detachFile();
  // Ends the running search, keeps scope and starts again at the selection.
  void setFindScope(int scope);
  // A new engine search at the selected cell with the kept text; the first failing code.
  uint32_t restartSearch();
  void replace(const QString& findText, const QString& replaceText) override;
  void replaceAll(const QString& findText, const QString& replaceText) override;

  int findScope() const { return scope; }

 public slots:
  void settingsActionSlot() override;
  void findActionSlot(const QString& text) override;
  void sheetChangedSlot(int32_t previous, int32_t current);

 private:
  // One find step with the status preset to 3, so a call that fails counts as the search's end.
  int findStep();
  // Selects A1 (of sheet 0 in the entire workbook) and searches again from there.
  int startAgainFromTheBeginning();
  // The engine's scope flag for the bar's scope.
  int scopeFlag() const;

  DCELFile* file = nullptr;
  int scope = CurrentWorksheet;
  // Set while a step of the bar's own runs: the sheet change a match on another sheet causes is
  // not a reason to start the search over.
  bool stepping = false;
};
