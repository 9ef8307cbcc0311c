// The presentation window's toolbar: save (a popup of save and save as), zoom, find, indent (a
// popup of increase and decrease), slide (a popup of new, duplicate and delete slide), send, then
// the slide counter and full screen. It decides no command: every button ends in one of its
// signals, which the window connects to its slot of the same stem. Which buttons show depends on
// the view mode; the counter reads the slide count through the bridge.
#pragma once

#include <cstdint>

#include "framework/dialogs/PopupToolBar.h"
#include "lanternarium-engine/interface/LntrInterface.h"

class DLNTRFile;
class QAction;

class LNTRToolBar : public PopupToolBar {
  Q_OBJECT

 public:
  // The bridge is not owned.
  explicit LNTRToolBar(DLNTRFile* file);

  // Builds the buttons; once, right after construction.
  void setupActions();
  void uncheckZoom();

  enum ActionIndex { kSave, kZoom, kFind, kIndent, kSlide, kSend, kGotoSlide, kFullscreen, kActionCount };
  QAction* action(int index) const { return toolActions[index]; }

  // The counter's text for a 0-based slide of count slides.
  static QString counterText(int32_t slide, int32_t count);

 signals:
  void zoomSignal();
  void findSignal();
  void sendSignal();
  void fullscreenSignal();
  void gotoSlideSignal();
  void indentOutlinePopupSignal();
  void increaseIndentOutlineSignal();
  void decreaseIndentOutlineSignal();
  void slideOutlinePopupSignal();
  void newSlideOutlineSignal();
  void duplicateSlideOutlineSignal();
  void deleteSlideOutlineSignal();

 public slots:
  // Slide view: the counter and zoom; outline: indent and slide; notes: none of them; any other
  // mode changes nothing.
  void updateViewMode(lntr_view_mode mode);
  void slideChanged(int32_t slide);
  void indentOutlinePopupSlot();
  void increaseIndentOutlineSlot();
  void decreaseIndentOutlineSlot();
  void slideOutlinePopupSlot();
  void newSlideOutlineSlot();
  void duplicateSlideOutlineSlot();
  void deleteSlideOutlineSlot();

 private:
  DLNTRFile* file;
  QAction* toolActions[kActionCount] = {};
};
