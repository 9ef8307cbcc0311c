// The view of a word document: the framework's tiled view over the bridge's current pagination.
// The content is as wide as the view and as high as the laid-out view mode (the height the window
// passes to heightChangeSlot as the layout grows).
#pragma once

#include <QKeySequence>

#include "framework/tiles/DScrollViewPane.h"
#include "lettrino-engine/interface/LtnInterface.h"

class DLTNFile;
class PaneKeyTarget;

class DLTNScrollViewPane : public DScrollViewPane {
  Q_OBJECT

 public:
  DLTNScrollViewPane(QWidget* parent, ltn_view_mode view);

  ltn_view_mode viewMode() const { return view; }

  int32_t GetContentsSize(unsigned int* width, unsigned int* height) override;
  int32_t DrawOverlays(QPaintEvent* event) override;

  // The window or dialog the keys act on (not owned); without one the view takes no keys.
  void setKeyTarget(PaneKeyTarget* target) { keyTarget = target; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  // The key's work; 0 or the result code of the operation that failed.
  uint32_t runKey(QKeyEvent* event, const QKeySequence& pressed);
  uint32_t runNavigationKey(QKeyEvent* event, bool* handled);
  uint32_t runEditingKey(QKeyEvent* event, const QKeySequence& pressed);
  uint32_t runUndoKey(bool undo);
  // Whether the shortcut of menuText was pressed and not already by the last key.
  bool unrepeated(const QKeySequence& pressed, const char* menuText) const;

  const ltn_view_mode view;
  PaneKeyTarget* keyTarget = nullptr;
  // The last key press that ran to its end, or the last key release, with its modifiers.
  QKeySequence lastKey;
};
