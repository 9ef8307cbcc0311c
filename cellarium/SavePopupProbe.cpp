#include "cellarium/SavePopupProbe.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

const int kLookEvery = 200;

QString triggerFile() { return qEnvironmentVariable("OFFICINA_SAVE_POPUP_PROBE"); }

}  // namespace

bool SavePopupProbe::armed() {
  static const bool set = !triggerFile().isEmpty();
  return set;
}

void SavePopupProbe::watch(QObject* owner, QWidget* button, const std::function<void()>& open) {
  if (!armed() || owner == nullptr || button == nullptr) {
    return;
  }
  auto* timer = new QTimer(owner);
  QPointer<QWidget> watched = button;
  QObject::connect(timer, &QTimer::timeout, [timer, watched, open] {
    if (!QFileInfo::exists(triggerFile()) || watched.isNull() || !watched->isVisible()) {
      return;
    }
    timer->stop();
    const QPoint at = watched->mapToGlobal(QPoint(0, 0));
    std::fprintf(stderr, "save button %d %d %d %d\n", at.x(), at.y(), watched->width(), watched->height());
    std::fflush(stderr);
    open();
  });
  timer->start(kLookEvery);
}
