// The document window's main toolbar: save (a popup of save and save as), bold (a popup of bold,
// italic and underline, applied to the selection at once), format cell, format number, zoom, find,
// send and full screen. Most buttons only announce; the window acts. The formatting buttons follow
// whether the selection may be formatted.
#pragma once

#include <cstdint>

#include "framework/dialogs/PopupToolBar.h"

class DCELFile;
class QAction;

class CELToolBar : public PopupToolBar {
  Q_OBJECT

 public:
  explicit CELToolBar(DCELFile* file);

  int createActions();
  QAction* boldAction() const { return toolActions[kBold]; }
  QAction* formatCellAction() const { return toolActions[kFormatCell]; }
  QAction* formatNumberAction() const { return toolActions[kFormatNumber]; }
  QAction* findAction() const { return toolActions[kFind]; }

  // Toggles a boolean font attribute (0 bold, 1 italic) of the selection; mixed counts as off.
  uint32_t toggleFontFlag(uint32_t attribute);

 signals:
  void biuSignal();
  void formatCellSignal();
  void formatNumberSignal();
  void zoomSignal();
  void findSignal();
  void sendSignal();
  void fullscreenSignal();

 public slots:
  uint32_t updateButtonsForPossibleEditTypes();
  uint32_t sheetChangedSlot(int32_t previous, int32_t current);
  void biuSlot();
  void boldSlot();
  void italicsSlot();
  uint32_t underlineSlot();

 private:
  enum ActionIndex { kSave, kBold, kFormatCell, kFormatNumber, kZoom, kFind, kSend, kFullscreen, kActionCount };

  // Reads the attribute of the selection, writes its new value and applies it; a failure is shown.
  uint32_t toggleAttribute(uint32_t attribute);

  DCELFile* file;
  QAction* toolActions[kActionCount] = {};
};
