// The records that tie floating shapes to the text, in the memory form of their plexes: the anchor of
// a shape at a CP (wdSPA, with the drawing records), the description of one text-box story (FTXBXS)
// and a text-box break (BKD).
#pragma once

#include <cstdint>

#include "lettrino-engine/store/drawing/wdSPA.h"

namespace lettrino {

// A text-box story (24 bytes in memory, 22 stored).
struct wdFTXBXS {
  int32_t cTxbx = 0;  // boxes in the chain, or the next free entry
  int32_t cReusable = 0;
  int16_t fReusable = 0;
  int32_t reserved = 0;
  int32_t lid = 0;  // the shape id
  int32_t txidUndo = 0;
};
static_assert(sizeof(wdFTXBXS) == 24, "the plex's memory form of an FTXBXS");

// A text-box break (6 bytes).
struct wdBKD {
  int16_t ipgd = 0;
  int16_t dcpDepend = 0;
  uint16_t flags = 0;
};
static_assert(sizeof(wdBKD) == 6, "the plex's memory form of a BKD");

}  // namespace lettrino
