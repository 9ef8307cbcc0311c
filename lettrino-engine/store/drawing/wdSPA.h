// A shape anchor in memory: the shape id and the anchor's rectangle in twips, as the anchor plexes
// hand them out (the stored 26 bytes at their natural alignment).
#pragma once

#include <cstdint>

namespace lettrino {

struct wdSPA {
  int32_t spid = 0;
  int32_t xaLeft = 0;
  int32_t yaTop = 0;
  int32_t xaRight = 0;
  int32_t yaBottom = 0;
  uint16_t flags = 0;
  int32_t cTxbx = 0;
};
static_assert(sizeof(wdSPA) == 28, "the anchor plexes' memory form of an anchor");

}  // namespace lettrino
