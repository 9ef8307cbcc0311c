// The byte store a caller hands to a canvas to keep its image: SaveToCache appends run-length rows
// with Write, LoadFromCache takes them back piece by piece with Read. The caller positions the store
// at its start before either; the canvas never seeks.
#pragma once

#include "platform/core/ResultCodes.h"

class ICanvasCacheItem {
 public:
  virtual ~ICanvasCacheItem() = default;
  // Appends length bytes at the position and moves past them.
  virtual BrmResult Write(const unsigned char* data, unsigned int length) = 0;
  // With *data null: points *data at the bytes at the position and sets *length to how many are
  // there, at most the *length given, and moves past them; *length 0 at the end of the store.
  virtual BrmResult Read(unsigned char** data, unsigned int* length) = 0;
  virtual BrmResult Seek(unsigned int position) = 0;
  virtual BrmResult MinimizeMemoryUsage() = 0;
};
