// The edit dialog of a note: a second word view over the note's view mode (footnotes or
// comments), cropped to the note's lines, in which the user edits it.
//
// While it is set up the dialog holds the document's bridge: the bridge's current pagination is
// the note's, its crop is the note's lines, and the engine's callbacks come to the dialog. The
// destructor gives all three back to the window that opened it. The dialog's view takes the keys
// of the window's view, except that cut and paste do nothing, copy goes through the window, the
// zoom stays as the window had it, and no further edit dialog opens.
#pragma once

#include <QDialog>
#include <QRect>

#include <cstdint>
#include <memory>

#include "lettrino-engine/interface/LtnInterface.h"
#include "lettrino/ILTNWindow.h"
#include "lettrino/PaneKeyTarget.h"

class DLTNFile;
class DLTNScrollViewPane;
class DLTNTile;
struct ViewModePagination;

class LTNEditDialog : public QDialog, public ILTNWindow, public PaneKeyTarget {
  Q_OBJECT

 public:
  // The owner's window (its keys for copy) is the dialog's parent widget.
  LTNEditDialog(ILTNWindow* owner, PaneKeyTarget* ownerKeys, QWidget* parent);
  ~LTNEditDialog() override;

  // Takes the bridge over for the note's view (see above); the owner's callbacks are registered
  // again when the dialog goes. 0.
  uint32_t setUp(DLTNFile* bridge, ltn_view_mode view, ViewModePagination* notePagination,
                 ltn_invalidate_rect_callback ownerInvalidate, ltn_cursor_change_callback ownerCursor,
                 int32_t zoom, uint32_t start, uint32_t end);

  DLTNScrollViewPane* viewPane() const { return pane; }

  // The view's window.
  ViewModePagination* currentPagination() override { return notePagination; }
  ViewModePagination* paginationAt(ltn_view_mode) override { return nullptr; }
  int32_t contentWidth() const override;
  int32_t visibleHeight() const override;
  int32_t currentZoom() const override { return zoom; }
  void warnNotFullyLoaded() override {}
  void openEditDialog(ltn_view_mode, uint32_t, uint32_t) override {}
  // From within an engine call, with the bridge held, on the caller's thread: the view's part
  // goes to it queued.
  void InvalidateRectCallback(ltn_pagination* pagination, ltn_view_mode view, const ofc_rect* rect) override;
  void CursorChangeCallback(bool shown) override;

  // The view's keys.
  ltn_pagination* keyPagination() override;
  uint32_t copySelection() override;
  uint32_t cutSelection() override { return 0; }
  uint32_t pasteClipboard() override { return 0; }
  bool isFullScreen() const override { return false; }
  void requestZoom(int32_t) override {}

 signals:
  // To the view, queued: an area to draw again (view coordinates), the caret placed or taken away.
  void areaChangedSignal(QRect area);
  void caretShownSignal(QRect caret);
  void caretHiddenSignal();

 public slots:
  void viewResizedSlot() {}
  void finished() {}

 private:
  ILTNWindow* const owner;
  PaneKeyTarget* const ownerKeys;
  DLTNFile* file = nullptr;
  std::unique_ptr<DLTNTile> prototypeTile;
  DLTNScrollViewPane* pane = nullptr;
  ltn_view_mode view = LTN_VIEW_MODE_MAIN;
  ViewModePagination* notePagination = nullptr;
  ViewModePagination* savedPagination = nullptr;
  ltn_invalidate_rect_callback ownerInvalidate = nullptr;
  ltn_cursor_change_callback ownerCursor = nullptr;
  int32_t zoom = 100;
};
