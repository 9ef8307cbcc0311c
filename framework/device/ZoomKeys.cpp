/*
 * Writes a number into an X11 property of a widget's native window, after checking for a window id
 * and an X display.
 */
#include "framework/device/ZoomKeys.h"

#include <QWidget>
#include <QX11Info>
#include <QtDebug>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

void grabZoomKeys(QWidget* window, int value) {
  if (window == nullptr || window->winId() == 0) {
    qWarning() << "Can't grab keys unless we have a window id";
    return;
  }
  // Off X11 there is no display to ask: Xlib with a null display would crash.
  Display* display = QX11Info::isPlatformX11() ? QX11Info::display() : nullptr;
  Atom atom = display != nullptr ? XInternAtom(display, "_HILDON_ZOOM_KEY_ATOM", False) : None;
  if (atom == None) {
    qWarning() << "Unable to obtain _HILDON_ZOOM_KEY_ATOM. This will only work on a Maemo 5 device!";
    return;
  }
  // Xlib reads 32-bit format data as C longs, even where a long has 64 bits, so the int is widened
  // first.
  long data = value;
  XChangeProperty(display, window->winId(), atom, XA_INTEGER, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&data), 1);
  XFlush(display);
}
