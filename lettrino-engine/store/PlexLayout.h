// What the store knows of each data kind of plex: the size of an entry in the table stream and in
// memory, how the two forms convert, which story the plex's positions count in, and the name of its
// change file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lettrino-engine/store/DomainType.h"

namespace lettrino {

struct PlexLayout {
  uint32_t storedSize = 0;
  uint32_t memorySize = 0;
  // kDomainNone when the plex counts document positions and follows edits of every story.
  DomainType story = kDomainNone;
  // The change file's name without ".brm".
  const char* changeName = "unkChange";
};

// The layout of a data kind; kinds with no entries give sizes 0.
PlexLayout GetPlexLayout(uint32_t kind);
// One entry between its stored form (storedSize bytes, little-endian) and its memory form (the same
// fields in memory order at their natural alignment).
void PlexEntryToMemory(uint32_t kind, const uint8_t* stored, uint8_t* memory);
void PlexEntryToStored(uint32_t kind, const uint8_t* memory, uint8_t* stored);

}  // namespace lettrino
