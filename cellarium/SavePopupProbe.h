// The save-popup probe: with OFFICINA_SAVE_POPUP_PROBE naming a file, the toolbar watches for that
// file; once it appears, the program writes the save button's place on the screen to standard error
// as "save button <x> <y> <width> <height>", the sheet view's drawing area as "sheet view <x> <y>
// <width> <height>", and opens the save popup, as a tap on the button does, for 4 seconds ("save
// popup open" once it shows, "save popup closed" after). The screenshot test starts the program with
// it, finds the popup against the button and looks around the view.
#pragma once

#include <functional>

class QObject;
class QWidget;

class SavePopupProbe {
 public:
  // Whether the variable was set when the program started.
  static bool armed();
  // While owner lives, looks for the file every 200 ms; once: reports button, then runs open.
  static void watch(QObject* owner, QWidget* button, const std::function<void()>& open);
};
