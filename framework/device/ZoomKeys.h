// Routing the hardware volume keys to a window as zoom keys (F7 and F8), through the Hildon
// window manager's window property "_HILDON_ZOOM_KEY_ATOM".
#pragma once

class QWidget;

// Sets the property of window's native window to value (1 grabs the keys, 0 gives them back).
// Warns and does nothing when the window has no native id, or when the display is not an X
// server (the property lives only there).
void grabZoomKeys(QWidget* window, int value);
