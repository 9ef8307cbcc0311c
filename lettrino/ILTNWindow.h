// What a word document window offers its view, its edit dialogs and the engine's callbacks.
#pragma once

#include <cstdint>

#include "lettrino-engine/interface/LtnInterface.h"
#include "lettrino/ViewModePagination.h"

class ILTNWindow {
 public:
  virtual ~ILTNWindow() = default;

  // The main text of the zoom level shown; null without one.
  virtual ViewModePagination* currentPagination() = 0;
  // The given view mode of the zoom level shown; null without one.
  virtual ViewModePagination* paginationAt(ltn_view_mode view) = 0;
  // The width the document is laid out to (doubled at zoom 200) and the view's height.
  virtual int32_t contentWidth() const = 0;
  virtual int32_t visibleHeight() const = 0;
  // The zoom being laid out if one waits, else the zoom shown, else 100.
  virtual int32_t currentZoom() const = 0;
  // Tells the user that the document is still being laid out (only before the first layout ends).
  virtual void warnNotFullyLoaded() = 0;

  // Opens the edit dialog of a note (view mode 1 footnotes, 2 comments, 3 endnotes, 4 text boxes)
  // over its character range,
  // when the document is laid out; an edit dialog opens none.
  virtual void openEditDialog(ltn_view_mode view, uint32_t start, uint32_t end) = 0;
  // A press in the view: in full screen the way back shows for a while. An edit dialog has none.
  virtual void showFullScreenBackButton() {}

  // Engine callbacks: an area of a pagination must be drawn again; the caret was shown or hidden.
  virtual void InvalidateRectCallback(ltn_pagination* pagination, ltn_view_mode view, const ofc_rect* rect) = 0;
  virtual void CursorChangeCallback(bool shown) = 0;
};

// The view mode in which the edit dialog shows what a tapped reference leads to: footnotes,
// endnotes, comments, text boxes; LTN_VIEW_MODE_NONE for any other kind.
inline ltn_view_mode editedViewMode(ltn_click_type kind) {
  switch (kind) {
    case LTN_CLICK_TEXTBOX:
      return LTN_VIEW_MODE_TEXTBOXES;
    case LTN_CLICK_ENDNOTE_REFERENCE:
      return LTN_VIEW_MODE_ENDNOTES;
    case LTN_CLICK_FOOTNOTE_REFERENCE:
      return LTN_VIEW_MODE_FOOTNOTES;
    case LTN_CLICK_COMMENT_REFERENCE:
      return LTN_VIEW_MODE_COMMENTS;
    default:
      return LTN_VIEW_MODE_NONE;
  }
}

// The functions registered with the engine as its invalidate-rectangle and cursor callbacks; the
// user data is the ILTNWindow whose callback they call.
void invalidateRectCallbackThunk(ltn_pagination* pagination, ltn_view_mode view, const ofc_rect* rect, void* window);
void cursorChangeCallbackThunk(bool shown, void* window);
