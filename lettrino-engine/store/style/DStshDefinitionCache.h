// The style sheet's decoded definitions, kept by istd so that resolving formats (every find step,
// every laid-out run) does not read and decode the same definitions from the table stream again.
// The owner clears it on any change to the sheet's bytes. The bytes kept are bounded by kByteLimit:
// a definition that would pass it first empties the cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "lettrino-engine/store/style/StyleDefinition.h"

namespace lettrino {

class DStshDefinitionCache {
 public:
  static constexpr size_t kByteLimit = 256 * 1024;

  // One definition as read: its bytes from the cbStd word, and what they decode to (decodes false
  // when they do not, definition then holds what was decoded before the fault).
  struct Entry {
    std::vector<uint8_t> bytes;
    StyleDefinition definition;
    bool decodes = false;
  };

  // Empties the cache and makes room for slots definitions.
  void Reset(size_t slots);
  void Clear();
  // The definition kept at istd, or null.
  const Entry* Find(uint16_t istd) const;
  // Keeps the bytes of istd decoded with baseSize; null when istd has no slot or memory runs out.
  const Entry* Keep(uint16_t istd, std::vector<uint8_t> bytes, uint16_t baseSize);
  size_t KeptBytes() const { return kept; }

 private:
  static size_t Cost(const Entry& entry);

  std::vector<std::unique_ptr<Entry>> entries;
  size_t kept = 0;
};

}  // namespace lettrino
