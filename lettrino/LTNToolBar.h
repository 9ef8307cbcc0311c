// The word document window's toolbar: save (a popup of save and save as), bold (a popup of bold,
// italic and underline), alignment (four alignments), text colour (the colour picker at once, its
// icon an "A" in the selection's colours), indent (increase, decrease), then zoom, find, send,
// editing (hidden) and full screen, which only announce. Formatting acts on the selection through
// the bridge and waits for the document's layout to end.
#pragma once

#include <QPixmap>

#include <cstdint>
#include <functional>

#include "framework/dialogs/PopupToolBar.h"

class DLTNFile;
class QAction;

class LTNToolBar : public PopupToolBar {
  Q_OBJECT

 public:
  LTNToolBar();

  // The window's bridge (null without a document) and its not-yet-laid-out notice.
  using FileSource = std::function<DLTNFile*()>;
  using Notice = std::function<void()>;
  void buildActions(FileSource file, Notice notLoaded);

  QAction* action(int index) const { return toolActions[index]; }
  const QPixmap& colorIcon() const { return colorPixmap; }

  enum ActionIndex { kSave, kBold, kAlign, kColor, kIndent, kZoom, kFind, kSend, kEdit, kFullscreen, kActionCount };

 signals:
  void biuSignal();
  void alignSignal();
  void colorSignal();
  void indentSignal();
  void zoomSignal();
  void findSignal();
  void sendSignal();
  void editSignal();
  void fullscreenSignal();

 public slots:
  void updateToolbarControls();
  void biuSlot();
  void alignSlot();
  void indentSlot();
  void colorSlot();
  void boldSlot();
  void italicsSlot();
  void underlineSlot();
  void leftSlot();
  void centerSlot();
  void rightSlot();
  void justifiedSlot();
  void increaseIndentSlot();
  void decreaseIndentSlot();

 private:
  // The bridge when the document is laid out; otherwise the notice and null.
  DLTNFile* laidOutFile();
  // Reads the boolean or underline attribute of the selection and writes its toggled value.
  uint32_t toggleCharacterAttribute(uint32_t attribute);
  void setAlignment(uint32_t alignment);

  FileSource file;
  Notice notLoaded;
  QAction* toolActions[kActionCount] = {};
  QPixmap colorPixmap;
};
