/*
 * Polls for the trigger file and, once it is there, reports two widget positions on standard error
 * and opens the popup. The polling timer belongs to the owner and ends with it.
 */
#include "cellarium/SavePopupProbe.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>

#include "framework/tiles/DScrollViewPane.h"

namespace {

const int kLookEvery = 200;
const int kShowFor = 4000;

QString triggerFile() { return qEnvironmentVariable("OFFICINA_SAVE_POPUP_PROBE"); }

void say(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::fflush(stderr);
}

void report(const char* what, const QWidget* widget) {
  const QPoint at = widget->mapToGlobal(QPoint(0, 0));
  std::fprintf(stderr, "%s %d %d %d %d\n", what, at.x(), at.y(), widget->width(), widget->height());
}

}  // namespace

bool SavePopupProbe::armed() {
  // Evaluated at the first call and kept; later changes to the variable do not alter the answer.
  static const bool set = !triggerFile().isEmpty();
  return set;
}

void SavePopupProbe::watch(QObject* owner, QWidget* button, const std::function<void()>& open) {
  if (!armed() || owner == nullptr || button == nullptr) {
    return;
  }
  auto* timer = new QTimer(owner);
  // Becomes null when the button is destroyed, which the tick checks before using it.
  QPointer<QWidget> watched = button;
  QObject::connect(timer, &QTimer::timeout, [timer, watched, open] {
    if (!QFileInfo::exists(triggerFile()) || watched.isNull() || !watched->isVisible()) {
      return;
    }
    // Stopped before open, whose modal popup keeps running timers; another tick would otherwise
    // report and open again.
    timer->stop();
    report("save button", watched);
    if (auto* view = watched->window()->findChild<DScrollViewPane*>()) report("sheet view", view->viewport());
    std::fflush(stderr);
    // The popup runs modally: the first timer fires once it shows, and the second closes it, so
    // that the program can be closed after.
    QTimer::singleShot(0, [] { say("save popup open"); });
    // Set up before open too, since open returns only when the popup is gone.
    QTimer::singleShot(kShowFor, [] {
      if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
      say("save popup closed");
    });
    open();
  });
  timer->start(kLookEvery);
}
