// Copies of the property pages read last, so that lookups alternating between a few pages (the
// original text's and the page of text added at the stream's end) read each from the stream once.
// The owner keeps the copies equal to the stream: every page it writes is stored again, and every
// change it cannot follow (pages freed, moved or undone) empties the cache.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace lettrino {

class PageImageCache {
 public:
  static constexpr uint32_t kPageSize = 512;
  static constexpr uint32_t kPages = 4;

  // Copies page's image into out when it is held.
  bool Find(uint32_t page, uint8_t* out) {
    for (Entry& entry : entries) {
      if (!entry.used || entry.page != page) continue;
      entry.stamp = ++clock;
      std::memcpy(out, entry.bytes, kPageSize);
      return true;
    }
    return false;
  }

  // Holds image as page's, in place of its older copy or of the copy used longest ago.
  void Store(uint32_t page, const uint8_t* image) {
    Entry* target = &entries[0];
    for (Entry& entry : entries) {
      if (entry.used && entry.page == page) {
        target = &entry;
        break;
      }
      if (!entry.used || (target->used && entry.stamp < target->stamp)) target = &entry;
    }
    target->used = true;
    target->page = page;
    target->stamp = ++clock;
    std::memcpy(target->bytes, image, kPageSize);
  }

  void Clear() {
    for (Entry& entry : entries) entry.used = false;
  }

 private:
  struct Entry {
    bool used = false;
    uint32_t page = 0;
    uint64_t stamp = 0;
    uint8_t bytes[kPageSize] = {};
  };
  std::array<Entry, kPages> entries{};
  uint64_t clock = 0;
};

}  // namespace lettrino
