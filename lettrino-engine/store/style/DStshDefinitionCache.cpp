/*
 * Holds decoded style definitions with their bytes, one slot per istd. Reset sets the number of
 * slots and must come before Keep, which decodes and stores; Find only looks up. A returned
 * pointer dies once its slot is emptied or replaced.
 */
#include "lettrino-engine/store/style/DStshDefinitionCache.h"

#include <new>
#include <utility>

namespace lettrino {

size_t DStshDefinitionCache::Cost(const Entry& entry) {
  return sizeof(Entry) + entry.bytes.size() + entry.definition.name.size() * sizeof(char16_t);
}

void DStshDefinitionCache::Reset(size_t slots) {
  entries.clear();
  entries.resize(slots);
  kept = 0;
}

void DStshDefinitionCache::Clear() {
  if (kept == 0) return;
  for (std::unique_ptr<Entry>& entry : entries) entry.reset();
  kept = 0;
}

const DStshDefinitionCache::Entry* DStshDefinitionCache::Find(uint16_t istd) const {
  return istd < entries.size() ? entries[istd].get() : nullptr;
}

const DStshDefinitionCache::Entry* DStshDefinitionCache::Keep(uint16_t istd, std::vector<uint8_t> bytes,
                                                              uint16_t baseSize) {
  if (istd >= entries.size()) return nullptr;
  std::unique_ptr<Entry> entry(new (std::nothrow) Entry());
  if (!entry) return nullptr;
  entry->bytes = std::move(bytes);
  // A definition that fails to decode is stored too, with the result in decodes.
  entry->decodes = entry->definition.Decode(entry->bytes.data(), entry->bytes.size(), baseSize);
  const size_t cost = Cost(*entry);
  if (entries[istd]) kept -= Cost(*entries[istd]);
  // Overflow drops the other entries too, so earlier pointers dangle; one entry larger than
  // kByteLimit is still stored.
  if (kept + cost > kByteLimit) Clear();
  kept += cost;
  entries[istd] = std::move(entry);
  return entries[istd].get();
}

}  // namespace lettrino
