/*
 * Lends the document's bridge to a dialog that edits one note, and hands it back on destruction.
 * setUp() saves the current pagination, puts the note's in its place, registers the dialog for the
 * engine's callbacks and then builds the view. Engine callbacks become signals that reach the view
 * through the event queue. The destructor restores pagination, crop and callbacks, so the owner
 * window and the bridge must outlive the dialog.
 */
#include "lettrino/LTNEditDialog.h"

#include <QHBoxLayout>
#include <QtDebug>

#include "framework/bridge/EngineCheckout.h"
#include "lettrino/DLTNFile.h"
#include "lettrino/DLTNScrollViewPane.h"
#include "lettrino/DLTNTile.h"
#include "lettrino/EngineEntries.h"
#include "lettrino/LtnResults.h"
#include "lettrino/ViewModePagination.h"

namespace editdialog {

const int kMinimumHeight = 250;
const int kTopMargin = 5;

// Registers the two callbacks for the window given as user data; the bridge is checked out.
void registerCallbacks(ltn_file* engine, ltn_invalidate_rect_callback invalidate, ltn_cursor_change_callback cursor,
                       ILTNWindow* window) {
  if (engine == nullptr) return;
  if (invalidate != nullptr) {
    // The void pointer is made from an ILTNWindow pointer, the type the callbacks' user data
    // stands for. LTNEditDialog has several bases, so a pointer to the dialog itself could hold a
    // different address.
    engineCall(ltn_file_register_callback, engine, LTN_CALLBACK_INVALIDATE_RECT, reinterpret_cast<ltn_callback>(invalidate),
               static_cast<void*>(window));
  }
  if (cursor != nullptr) {
    engineCall(ltn_file_register_callback, engine, LTN_CALLBACK_CURSOR_CHANGE, reinterpret_cast<ltn_callback>(cursor),
               static_cast<void*>(window));
  }
}

}  // namespace editdialog

LTNEditDialog::LTNEditDialog(ILTNWindow* owner, PaneKeyTarget* ownerKeys, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint), owner(owner), ownerKeys(ownerKeys) {
  setMinimumHeight(editdialog::kMinimumHeight);
}

LTNEditDialog::~LTNEditDialog() {
  // A null file means setUp() never took the bridge, so there is nothing to give back.
  if (file == nullptr) return;
  // The view goes with the dialog's children afterwards; a tile it draws meanwhile is not shown.
  EngineCheckout checkout(file);
  file->setPagination(savedPagination);
  // Top 0 and bottom -1 mean no crop, as DLTNTile::render reads them.
  file->setCrop(0, -1);
  editdialog::registerCallbacks(checkout.engine(), ownerInvalidate, ownerCursor, owner);
}

uint32_t LTNEditDialog::setUp(DLTNFile* bridge, ltn_view_mode mode, ViewModePagination* note,
                              ltn_invalidate_rect_callback invalidate, ltn_cursor_change_callback cursor,
                              int32_t zoomLevel, uint32_t start, uint32_t end) {
  // A second call is refused with the same code as a null bridge; otherwise savedPagination would
  // be overwritten with the note's own pagination.
  if (bridge == nullptr || file != nullptr) return ltnErrNullPointer;
  view = mode;
  notePagination = note;
  file = bridge;
  ownerInvalidate = invalidate;
  ownerCursor = cursor;
  zoom = zoomLevel;
  {
    // The block ends this checkout before the view is built, whose tiles take the engine
    // themselves when they render.
    EngineCheckout checkout(file);
    // Must be read before setPagination() replaces it, as the destructor restores this value.
    savedPagination = file->pagination();
    file->setPagination(notePagination);
    editdialog::registerCallbacks(checkout.engine(), &invalidateRectCallbackThunk, &cursorChangeCallbackThunk,
                                  static_cast<ILTNWindow*>(this));
  }
  // DLTNTile::createTile passes its view mode on, so tiles made from this prototype draw the
  // note's mode.
  prototypeTile = std::make_unique<DLTNTile>(0, 0, view);
  pane = new DLTNScrollViewPane(this, view);
  pane->setCharacterRange(start, end);
  pane->setWindow(this);
  pane->setKeyTarget(this);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, editdialog::kTopMargin, 0, 0);
  layout->addWidget(pane);
  pane->Init(file, prototypeTile.get(), DLTNTile::kWidth, DLTNTile::kHeight);
  connect(pane, &DScrollViewPane::resizedSignal, this, &LTNEditDialog::viewResizedSlot);
  // Queued: the caret the engine reported during the edit reaches the view first.
  connect(file, &DLTNFile::selectionChanged, pane, &DLTNScrollViewPane::selectionChangedSlot, Qt::QueuedConnection);
  connect(file, &DLTNFile::scrollTo, pane, &DScrollViewPane::scrollTo);
  connect(this, &QDialog::rejected, this, &LTNEditDialog::finished);
  connect(this, &QDialog::accepted, this, &LTNEditDialog::finished);
  // Callbacks arrive with the bridge held: the view's tiles are reached once it is given back.
  connect(this, &LTNEditDialog::areaChangedSignal, pane, &DLTNScrollViewPane::invalidateRect, Qt::QueuedConnection);
  connect(this, &LTNEditDialog::caretShownSignal, pane, &DLTNScrollViewPane::showCaret, Qt::QueuedConnection);
  connect(this, &LTNEditDialog::caretHiddenSignal, pane, &DLTNScrollViewPane::hideCaret, Qt::QueuedConnection);
  pane->setFrozen(true);
  pane->setFocus(Qt::OtherFocusReason);
  pane->refreshAll();
  return ltnOk;
}

// The width is 0 until setUp() has made the view.
int32_t LTNEditDialog::contentWidth() const { return pane != nullptr ? pane->layoutWidth(zoom) : 0; }

int32_t LTNEditDialog::visibleHeight() const { return pane != nullptr ? pane->visibleHeight() : 0; }

void LTNEditDialog::InvalidateRectCallback(ltn_pagination*, ltn_view_mode, const ofc_rect* rect) {
  qDebug() << "LTNEditDialog::InvalidateRectCallback entered.";
  if (rect == nullptr || file == nullptr) return;
  // Whatever pagination it names: the note's view shows the document from the crop's top.
  emit areaChangedSignal(file->viewRect(*rect));
}

void LTNEditDialog::CursorChangeCallback(bool shown) {
  qDebug() << "CursorChangeCallback: " << (shown ? "true" : "false");
  // The old caret is taken away first, and queued delivery keeps that order. If the caret is off,
  // its position cannot be read or its width is negative, it stays hidden; a width of 0 still
  // shows it.
  emit caretHiddenSignal();
  QRect caret;
  if (shown && file != nullptr && file->cursorRect(&caret, nullptr) == ltnOk && caret.width() >= 0) {
    emit caretShownSignal(caret);
  }
}

// The handle is read anew on each call, so a replaced one is picked up; null before setUp().
ltn_pagination* LTNEditDialog::keyPagination() { return notePagination != nullptr ? notePagination->handle : nullptr; }

// Without an owner to ask, nothing is copied and the call still reports success.
uint32_t LTNEditDialog::copySelection() { return ownerKeys != nullptr ? ownerKeys->copySelection() : ltnOk; }
