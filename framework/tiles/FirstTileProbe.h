// The first-tile probe: with OFFICINA_FIRST_TILE_PROBE set, the first paint of a document view that
// shows a tile writes its moment to standard error as "first tile shown <nanoseconds>"
// (CLOCK_MONOTONIC, the clock every process of the machine shares) and ends the program. The
// first-tile benchmark starts the program with it and measures from the start of the process to that
// moment.
#pragma once

class FirstTileProbe {
 public:
  // Whether the variable was set when the program started.
  static bool armed();
  // A paint showed tiles: the first call reports and quits, later ones do nothing.
  static void tileShown();
};
