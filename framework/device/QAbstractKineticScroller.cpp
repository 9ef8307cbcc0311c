#include "framework/device/QAbstractKineticScroller.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QChildEvent>
#include <QScroller>
#include <QScrollerProperties>

namespace {

const char* const kPropertyName = "kineticScroller";

// Attaches a scroller to each scroll area while the area is being built: the area receives the
// ChildAdded event of its viewport from inside its own constructor.
class ScrollAreaWatcher : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ChildAdded) {
      if (auto* area = qobject_cast<QAbstractScrollArea*>(watched)) {
        QAbstractKineticScroller::of(area);
      }
    }
    return false;
  }
};

QAbstractKineticScroller::State fromScrollerState(QScroller::State state) {
  switch (state) {
    case QScroller::Pressed:
      return QAbstractKineticScroller::MousePressed;
    case QScroller::Dragging:
      return QAbstractKineticScroller::Pushing;
    case QScroller::Scrolling:
      return QAbstractKineticScroller::AutoScrolling;
    case QScroller::Inactive:
      break;
  }
  return QAbstractKineticScroller::Inactive;
}

}  // namespace

QAbstractKineticScroller* QAbstractKineticScroller::of(QWidget* widget) {
  if (widget == nullptr) {
    return nullptr;
  }
  auto* held = widget->property(kPropertyName).value<QAbstractKineticScroller*>();
  auto* area = qobject_cast<QAbstractScrollArea*>(widget);
  if (held != nullptr || area == nullptr) {
    return held;
  }
  // Parented only after the property is set: adopting the child sends the area a ChildAdded
  // event, which must find the scroller already there.
  auto* made = new QAbstractKineticScroller(area);
  area->setProperty(kPropertyName, QVariant::fromValue(made));
  made->setParent(area);
  return made;
}

void QAbstractKineticScroller::attachToEveryScrollArea() {
  static QPointer<ScrollAreaWatcher> watcher;
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr || watcher != nullptr) {
    return;
  }
  watcher = new ScrollAreaWatcher(application);
  application->installEventFilter(watcher);
}

QAbstractKineticScroller::QAbstractKineticScroller(QAbstractScrollArea* area) : QObject(nullptr), area(area) {}

void QAbstractKineticScroller::setEnabled(bool enable) {
  // Grabbing again replaces the gesture's recognizer: done while the viewport's mouse event is
  // delivered, Qt's gesture manager is left holding the one it deleted.
  if (enable == enabled) return;
  enabled = enable;
  QWidget* viewport = area->viewport();
  if (enable) {
    QScroller::grabGesture(viewport, QScroller::LeftMouseButtonGesture);
    applyProperties();
    watchScroller();
  } else if (QScroller::hasScroller(viewport)) {
    QScroller::ungrabGesture(viewport);
  }
}

void QAbstractKineticScroller::setMode(Mode mode) {
  scrollMode = mode;
  applyProperties();
}

void QAbstractKineticScroller::setOvershootPolicy(OvershootPolicy policy) {
  overshoot = policy;
  applyProperties();
}

QAbstractKineticScroller::State QAbstractKineticScroller::state() const {
  QWidget* viewport = area->viewport();
  if (!enabled || !QScroller::hasScroller(viewport)) {
    return Inactive;
  }
  return fromScrollerState(QScroller::scroller(viewport)->state());
}

void QAbstractKineticScroller::scrollTo(const QPoint& position, int scrollTime) {
  QScroller* scroller = QScroller::scroller(area->viewport());
  watchScroller();
  if (scrollTime < 0) {
    scroller->scrollTo(position);
  } else {
    scroller->scrollTo(position, scrollTime);
  }
}

void QAbstractKineticScroller::applyProperties() {
  QWidget* viewport = area->viewport();
  if (!QScroller::hasScroller(viewport)) {
    return;
  }
  QScroller* scroller = QScroller::scroller(viewport);
  QScrollerProperties properties = scroller->scrollerProperties();
  // The two enumerations number their policies alike.
  QVariant policy = QVariant::fromValue(static_cast<QScrollerProperties::OvershootPolicy>(overshoot));
  properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, policy);
  properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, policy);
  // In push mode the content follows the finger and stops when it lifts: no flick is fast enough
  // to keep it moving.
  qreal minimumVelocity = scrollMode == PushMode ? 1000.0 : QScrollerProperties().scrollMetric(
                                                                QScrollerProperties::MinimumVelocity).toReal();
  properties.setScrollMetric(QScrollerProperties::MinimumVelocity, minimumVelocity);
  scroller->setScrollerProperties(properties);
}

void QAbstractKineticScroller::watchScroller() {
  QScroller* scroller = QScroller::scroller(area->viewport());
  if (watchedScroller == scroller) {
    return;
  }
  watchedScroller = scroller;
  connect(scroller, &QScroller::stateChanged, this,
          [this](QScroller::State state) { emit stateChanged(fromScrollerState(state)); });
}
