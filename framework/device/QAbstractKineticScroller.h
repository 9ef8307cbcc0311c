// The kinetic scroller of a scroll area, as Maemo 5's Qt offers it: a finger drag moves the
// content, a flick keeps it moving. It is built on QScroller.
//
// Every scroll area holds its scroller in the property "kineticScroller" once
// QAbstractKineticScroller::attachToEveryScrollArea has run (the program start-up does that), or
// once QAbstractKineticScroller::of has been asked for it. A scroller starts disabled: on a desktop
// a left-button drag also selects text and rows, so only the views that want kinetic scrolling
// enable it.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QAbstractScrollArea;
class QWidget;

class QAbstractKineticScroller : public QObject {
  Q_OBJECT

 public:
  enum Mode { AutoMode = 0, PushMode = 1, AccelerationMode = 2 };
  Q_ENUM(Mode)
  enum OvershootPolicy { OvershootWhenScrollable = 0, OvershootAlwaysOff = 1, OvershootAlwaysOn = 2 };
  Q_ENUM(OvershootPolicy)
  enum State { Inactive = 0, MousePressed = 1, Pushing = 2, AutoScrolling = 3 };
  Q_ENUM(State)

  // The scroller held in widget's "kineticScroller" property; one is made for a scroll area that
  // has none yet. Null for a widget that is not a scroll area and holds none.
  static QAbstractKineticScroller* of(QWidget* widget);
  // From now on every scroll area of the application gets its scroller when it is made.
  static void attachToEveryScrollArea();

  bool isEnabled() const { return enabled; }
  void setEnabled(bool enable);
  Mode mode() const { return scrollMode; }
  void setMode(Mode mode);
  OvershootPolicy overshootPolicy() const { return overshoot; }
  void setOvershootPolicy(OvershootPolicy policy);
  State state() const;
  // Scrolls the content to position (content pixels), animated over scrollTime milliseconds
  // (the scroller's own duration when negative).
  void scrollTo(const QPoint& position, int scrollTime = -1);

 signals:
  void stateChanged(QAbstractKineticScroller::State state);

 private:
  explicit QAbstractKineticScroller(QAbstractScrollArea* area);
  void applyProperties();
  void watchScroller();

  QAbstractScrollArea* area;  // the parent
  bool enabled = false;
  Mode scrollMode = AutoMode;
  OvershootPolicy overshoot = OvershootWhenScrollable;
  QPointer<QObject> watchedScroller;
};
