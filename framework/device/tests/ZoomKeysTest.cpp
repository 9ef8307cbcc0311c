#include <gtest/gtest.h>

#include <QStringList>
#include <QWidget>

#include "framework/device/ZoomKeys.h"
#include "framework/tests/support/FrameworkTestSupport.h"

namespace {

QStringList warnings;

void collect(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtWarningMsg) {
    warnings.append(message);
  }
}

// On the offscreen platform there is no X display: the call only warns. (The property itself is
// checked under Xvfb by the program screenshot test.)
TEST(ZoomKeysTest, OffX11ItWarnsAndCallsNoXlib) {
  officina::test::FrameworkApplication();
  QWidget window;
  warnings.clear();
  QtMessageHandler previous = qInstallMessageHandler(collect);
  grabZoomKeys(&window, 1);
  grabZoomKeys(nullptr, 1);
  qInstallMessageHandler(previous);
  EXPECT_EQ(warnings, (QStringList{"Unable to obtain _HILDON_ZOOM_KEY_ATOM. This will only work on a Maemo 5 device!",
                                   "Can't grab keys unless we have a window id"}));
}

}  // namespace
