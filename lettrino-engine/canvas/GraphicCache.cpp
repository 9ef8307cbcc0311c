/*
 * Keeps decoded canvases in a vector ordered by use, with the oldest at the front. Find moves a
 * hit to the back, and Add removes from the front until the new canvas fits, so order alone
 * decides what goes. The cache owns each canvas it holds and releases it on removal.
 */
#include "lettrino-engine/canvas/GraphicCache.h"

#include <algorithm>

namespace lettrino {

// Four bytes a pixel: 100 x 50 counts as 20000. Negative sides count as 0, and the 64-bit product
// cannot overflow.
uint64_t GraphicCache::BytesOf(int32_t width, int32_t height) {
  return static_cast<uint64_t>(std::max(0, width)) * static_cast<uint64_t>(std::max(0, height)) * 4u;
}

const GraphicCache::Entry* GraphicCache::Find(uint32_t id, int32_t width, int32_t height) {
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].id != id || entries[i].width != width || entries[i].height != height) continue;
    // Copied out before the erase, which would invalidate the element. The pointer returned is
    // good only until the cache next changes.
    const Entry hit = entries[i];
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
    entries.push_back(hit);
    return &entries.back();
  }
  return nullptr;
}

void GraphicCache::Add(uint32_t id, int32_t width, int32_t height, ICanvas* canvas) {
  const uint64_t added = BytesOf(width, height);
  uint64_t held = Bytes();
  // At the default limit of 4194304 bytes, two 800 x 478 pictures hold 3059200; a third would make
  // 4588800, so the oldest goes first.
  while (!entries.empty() && held + added > limit) {
    held -= BytesOf(entries.front().width, entries.front().height);
    RemoveOldest();
  }
  entries.push_back(Entry{id, width, height, canvas});
}

// Needs at least one entry; both callers check for that.
void GraphicCache::RemoveOldest() {
  if (entries.front().canvas != nullptr) entries.front().canvas->ReleaseCanvas();
  entries.erase(entries.begin());
}

void GraphicCache::Clear() {
  while (!entries.empty()) RemoveOldest();
}

uint64_t GraphicCache::Bytes() const {
  uint64_t sum = 0;
  for (const Entry& e : entries) sum += BytesOf(e.width, e.height);
  return sum;
}

}  // namespace lettrino
