// The first-tile probe: with OFFICINA_FIRST_TILE_PROBE set, the first paint of a document view that
// shows a tile writes its moment to standard error as "first tile shown <nanoseconds>"
// (CLOCK_MONOTONIC, the clock every process of the machine shares) and ends the program. The
// first-tile benchmark starts the program with it and measures from the start of the process to that
// moment. Set to "layout", the probe lets the program run on after the first tile until its document
// is laid out whole, reports that moment as "layout complete <nanoseconds>" and ends it then.
#pragma once

class FirstTileProbe {
 public:
  // Whether the variable was set when the program started.
  static bool armed();
  // A paint showed tiles: the first call reports and quits (unless the layout is awaited), later
  // ones do nothing.
  static void tileShown();
  // The document was laid out whole: reports and quits when the layout is awaited.
  static void layoutComplete();
};
