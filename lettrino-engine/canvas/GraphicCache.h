// Decoded pictures kept at their display size, least recently used first. Adding a picture removes
// the oldest ones until it fits under the byte limit; a picture larger than the limit is kept alone.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/canvas/ICanvas.h"

namespace lettrino {

class GraphicCache {
 public:
  struct Entry {
    uint32_t id;
    int32_t width;
    int32_t height;
    ICanvas* canvas;  // owned: released when the entry goes
  };

  GraphicCache() = default;
  GraphicCache(const GraphicCache&) = delete;
  GraphicCache& operator=(const GraphicCache&) = delete;
  ~GraphicCache() { Clear(); }

  void SetLimit(uint64_t bytes) { limit = bytes; }
  uint64_t Limit() const { return limit; }
  // The entry of this picture at exactly this size, moved to the most recently used end; or null.
  const Entry* Find(uint32_t id, int32_t width, int32_t height);
  // Takes the canvas over.
  void Add(uint32_t id, int32_t width, int32_t height, ICanvas* canvas);
  void Clear();
  uint64_t Bytes() const;
  const std::vector<Entry>& Entries() const { return entries; }

  static uint64_t BytesOf(int32_t width, int32_t height);

 private:
  void RemoveOldest();

  std::vector<Entry> entries;  // oldest first
  uint64_t limit = 0x400000;
};

}  // namespace lettrino
