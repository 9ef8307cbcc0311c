// The view's pointer input: taps, long presses, drags and double clicks become the engine's
// pointer operations through the bridge; a tap then acts on what lies under it. An edit dialog's
// view (any view mode but the main text) only scrolls: the engine sees none of its pointer input.
#include <QApplication>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QtDebug>

#include "framework/app/BlackRichText.h"
#include "framework/app/TextDomain.h"
#include "framework/bridge/EngineCheckout.h"
#include "framework/device/QMaemo5InformationBox.h"
#include "lettrino/DLTNFile.h"
#include "lettrino/DLTNScrollViewPane.h"
#include "lettrino/ILTNWindow.h"
#include "lettrino/LtnResults.h"

namespace pane_mouse {

constexpr int kLongPress = 250;
constexpr int kDragRepeat = 40;
// The area kept in view around a dragging pointer, and its margins.
constexpr int kFollowSide = 20;
constexpr int kFollowMarginX = 50;
constexpr int kFollowMarginY = 25;
// The longest link address read from the engine, in UTF-16 units.
constexpr int kLongestLink = 8192;

// Links a tap follows: web, mail and file-transfer addresses; a document's link must not start
// any other handler of the desktop.
bool isFollowable(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "ftp");
}

QString linkText(const uint16_t* target) {
  if (target == nullptr) return QString();
  int length = 0;
  while (length < kLongestLink && target[length] != 0) ++length;
  return QString::fromUtf16(target, length);
}

}  // namespace pane_mouse

void DLTNScrollViewPane::setUpPointer() {
  mouseTimer = new QTimer(this);
  mouseTimer->setSingleShot(true);
  mouseTimer->setInterval(pane_mouse::kLongPress);
  grabTimer = new QTimer(this);
  grabTimer->setInterval(pane_mouse::kDragRepeat);
  connect(mouseTimer, &QTimer::timeout, this, &DLTNScrollViewPane::mouseTimerSlot);
  connect(grabTimer, &QTimer::timeout, this, &DLTNScrollViewPane::mouseGrabTimerSlot);
  connect(this, &DScrollViewPane::contentsScrolled, this, [this] { viewScrolled = true; });
}

QPoint DLTNScrollViewPane::contentPoint(const QPoint& viewportPoint) const {
  return viewportPoint + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void DLTNScrollViewPane::ensurePointerVisible() {
  ensureVisible(lastPos.x(), lastPos.y(), pane_mouse::kFollowSide, pane_mouse::kFollowSide, pane_mouse::kFollowMarginX,
                pane_mouse::kFollowMarginY);
}

void DLTNScrollViewPane::mousePressEvent(QMouseEvent* event) {
  auto* file = static_cast<DLTNFile*>(bridge);
  if (view != LTN_VIEW_MODE_MAIN) {
    QGraphicsView::mousePressEvent(event);
    return;
  }
  if (window != nullptr) window->showFullScreenBackButton();
  // Off only after a long press, and turned on again once that gesture has ended.
  enableKineticScrolling();
  // A press that never ended is ended first.
  if (mouseActive && file != nullptr) file->mouseUp(lastPos.x(), lastPos.y());
  {
    EngineCheckout<DLTNFile> checkout(file);
    if (checkout.held()) {
      viewScrolled = false;
      mouseActive = true;
      pressPos = lastPos = contentPoint(event->pos());
      mouseTimer->start();
    }
  }
  lastViewportPos = event->pos();
  QGraphicsView::mousePressEvent(event);
  qDebug() << "DLTNScrollViewPane::mousePressEvent(" << event->pos().x() << ", " << event->pos().y()
           << ") left with err: " << 0;
}

void DLTNScrollViewPane::enableKineticScrolling() {
  if (kineticScroller == nullptr || kineticScroller->isEnabled()) return;
  // Not inside the mouse event being delivered: the gesture's recognizer is replaced.
  QTimer::singleShot(0, this, [this] {
    if (kineticScroller != nullptr) kineticScroller->setEnabled(true);
  });
}

void DLTNScrollViewPane::mouseMoveEvent(QMouseEvent* event) {
  auto* file = static_cast<DLTNFile*>(bridge);
  if (view != LTN_VIEW_MODE_MAIN) {
    QGraphicsView::mouseMoveEvent(event);
    return;
  }
  bool engine = false;
  {
    EngineCheckout<DLTNFile> checkout(file);
    engine = checkout.held();
    if (engine) lastPos = contentPoint(event->pos());
  }
  uint32_t result = 0;
  // While the long-press timer runs a move only scrolls the view.
  if (engine && !mouseTimer->isActive()) {
    ensurePointerVisible();
    result = file->mouseMove(lastPos.x(), lastPos.y());
  }
  lastViewportPos = event->pos();
  QGraphicsView::mouseMoveEvent(event);
  qDebug() << "DLTNScrollViewPane::mouseMoveEvent(" << event->pos().x() << ", " << event->pos().y()
           << ") left with err: " << result;
}

void DLTNScrollViewPane::mouseTimerSlot() {
  auto* file = static_cast<DLTNFile*>(bridge);
  {
    EngineCheckout<DLTNFile> checkout(file);
    if (viewScrolled || QApplication::mouseButtons() == Qt::NoButton || doubleClick || !checkout.held()) {
      // A flick, a press already let go, or a double click: no selection.
      mouseActive = false;
      viewport()->releaseMouse();
      return;
    }
    if (kineticScroller != nullptr) kineticScroller->setEnabled(false);
  }
  // A long press on the spot: the selection starts at the press and follows the pointer.
  uint32_t result = file->mouseDown(view, pressPos.x(), pressPos.y(), 1);
  if (result == ltnOk) result = file->mouseMove(lastPos.x(), lastPos.y());
  viewport()->grabMouse();
  grabTimer->start();
  qDebug() << "Exit mouseTimerSlot() with error: " << result;
}

void DLTNScrollViewPane::mouseGrabTimerSlot() {
  if (!mouseActive && !doubleClick) {
    viewport()->releaseMouse();
    grabTimer->stop();
    return;
  }
  // The resting pointer again: the selection keeps following it and the view scrolls near an edge.
  QMouseEvent still(QEvent::MouseMove, lastViewportPos, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  mouseMoveEvent(&still);
}

void DLTNScrollViewPane::mouseDoubleClickEvent(QMouseEvent* event) {
  auto* file = static_cast<DLTNFile*>(bridge);
  if (view != LTN_VIEW_MODE_MAIN) {
    QGraphicsView::mouseDoubleClickEvent(event);
    return;
  }
  bool engine = false;
  {
    EngineCheckout<DLTNFile> checkout(file);
    engine = checkout.held();
    if (engine) {
      pressPos = lastPos = contentPoint(event->pos());
      mouseTimer->stop();
      doubleClick = true;
    }
  }
  // Two clicks: the engine selects the word.
  const uint32_t result = engine ? file->mouseDown(view, pressPos.x(), pressPos.y(), 2) : ltnOk;
  lastViewportPos = event->pos();
  viewport()->grabMouse();
  grabTimer->start();
  QGraphicsView::mouseDoubleClickEvent(event);
  qDebug() << "DLTNScrollViewPane::mouseDoubleClickEvent() left with error: " << result;
}

void DLTNScrollViewPane::mouseReleaseEvent(QMouseEvent* event) {
  auto* file = static_cast<DLTNFile*>(bridge);
  if (view != LTN_VIEW_MODE_MAIN) {
    QGraphicsView::mouseReleaseEvent(event);
    return;
  }
  viewport()->releaseMouse();
  bool tap = true;
  {
    EngineCheckout<DLTNFile> checkout(file);
    if (checkout.held()) {
      tap = mouseTimer->isActive();
      mouseTimer->stop();
      mouseActive = false;
      lastPos = contentPoint(event->pos());
    }
  }
  uint32_t result = ltnOk;
  if (file != nullptr) {
    if (viewScrolled || doubleClick || !tap) {
      // A flick, a double click's drag or a long press's selection ends here.
      file->mouseUp(lastPos.x(), lastPos.y());
    } else {
      result = file->mouseDown(view, pressPos.x(), pressPos.y(), 1);
      file->mouseUp(lastPos.x(), lastPos.y());
      if (result == ltnOk) result = tapAction(lastPos);
    }
  }
  doubleClick = false;
  enableKineticScrolling();
  QGraphicsView::mouseReleaseEvent(event);
  qDebug() << "DLTNScrollViewPane::mouseReleaseEvent() left with error: " << result;
}

uint32_t DLTNScrollViewPane::tapAction(const QPoint& point) {
  auto* file = static_cast<DLTNFile*>(bridge);
  if (file == nullptr) return ltnErrNullPointer;
  ltn_click_info* info = nullptr;
  const uint32_t result = file->clickInfo(view, point.x(), point.y(), &info);
  if (result != ltnOk || info == nullptr) return result;
  // The record is the engine's until its next click information: what is needed is copied first.
  const ltn_click_info tapped = *info;
  const QString link = tapped.kind == LTN_CLICK_EXTERNAL_HYPERLINK
                           ? pane_mouse::linkText(reinterpret_cast<const uint16_t*>(tapped.target))
                           : QString();
  switch (tapped.kind) {
    case LTN_CLICK_OBJECT:
      QMaemo5InformationBox::information(
          nullptr,
          blackRichText(translatedText("This icon represents an unsupported feature. If you delete the icon, the "
                                       "corresponding feature will be removed.")),
          QMaemo5InformationBox::NoTimeout);
      break;
    case LTN_CLICK_TEXTBOX:
    case LTN_CLICK_ENDNOTE_REFERENCE:
    case LTN_CLICK_FOOTNOTE_REFERENCE:
    case LTN_CLICK_COMMENT_REFERENCE:
      if (view == LTN_VIEW_MODE_MAIN && window != nullptr) {
        qDebug() << "Region clicked: kind" << tapped.kind;
        window->openEditDialog(editedViewMode(tapped.kind), tapped.targetStart, tapped.targetEnd);
      }
      break;
    case LTN_CLICK_EXTERNAL_HYPERLINK: {
      const QUrl url(link, QUrl::StrictMode);
      if (pane_mouse::isFollowable(url)) {
        QDesktopServices::openUrl(url);
      } else {
        QMaemo5InformationBox::information(nullptr, blackRichText(translatedText("This link cannot be opened.")),
                                           QMaemo5InformationBox::NoTimeout);
      }
      break;
    }
    case LTN_CLICK_INTERNAL_HYPERLINK: {
      // The target's first line comes to the top of the view.
      QList<QRect> rects;
      if (tapped.target < LTN_VIEW_MODE_NONE &&
          file->getSelectionRectangles(static_cast<ltn_view_mode>(tapped.target), tapped.targetStart, tapped.targetEnd,
                                       &rects) == ltnOk &&
          !rects.isEmpty()) {
        ensureVisible(rects.first().x(), rects.first().y(), rects.first().width(), viewport()->height(), 0, 0);
      }
      break;
    }
    default:
      break;
  }
  return ltnOk;
}
