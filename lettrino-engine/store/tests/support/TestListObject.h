/*
 * Keeps a list of strings that can be edited in two ways. Insert and Remove work by index and
 * report each edit to the base class through UpdateActiveChange; the two AtOffset methods change
 * the entries without reporting. OffsetOf and IndexAt convert between index and byte offset, and
 * the public counters let a test see which clear calls arrived.
 */
#pragma once

#include <string>
#include <vector>

#include "lettrino-engine/store/DListObject.h"

namespace lettrino::test {

// Test support: the smallest list object, its entries kept as strings in memory; offsets count bytes
// of the entries one after another. Insert and Remove log their edit as a stored structure does.
class TestListObject : public DListObject {
 public:
  uint32_t GetCount() override { return static_cast<uint32_t>(entries.size()); }
  BrmResult Clear() override {
    ++clears;
    entries.clear();
    return NO_ERROR;
  }
  BrmResult UnClear(ChangeType type) override {
    unclears.push_back(type);
    return NO_ERROR;
  }
  BrmResult InsertEntryAtOffset(uint32_t offset, uint16_t length, const char* data) override {
    size_t index = 0;
    if (!IndexAt(offset, &index)) return wdmErrEntryIndexOutOfRange;
    entries.insert(entries.begin() + static_cast<long>(index), std::string(data, length));
    return NO_ERROR;
  }
  BrmResult RemoveEntryAtOffset(uint32_t offset, uint16_t length) override {
    size_t index = 0;
    // The offset one past the last entry is valid for inserting but not here, and the length must
    // match the entry exactly.
    if (!IndexAt(offset, &index) || index >= entries.size() || entries[index].size() != length)
      return wdmErrEntryIndexOutOfRange;
    entries.erase(entries.begin() + static_cast<long>(index));
    return NO_ERROR;
  }
  BrmResult Flush() override { return NO_ERROR; }
  BrmResult ShiftDataPosition(unsigned, int, const IBrmShiftStream*) override { return NO_ERROR; }

  // Logged edits, as a derived structure makes them.
  BrmResult Insert(size_t index, const std::string& entry) {
    const uint32_t offset = OffsetOf(index);
    if (entries.empty()) UnClear(kInserted);
    entries.insert(entries.begin() + static_cast<long>(index), entry);
    return UpdateActiveChange(kInserted, offset, static_cast<uint16_t>(entry.size()), entry.data());
  }
  BrmResult Remove(size_t index) {
    // A copy, because the bytes are still needed for the log after the entry is erased.
    const std::string entry = entries[index];
    const uint32_t offset = OffsetOf(index);
    entries.erase(entries.begin() + static_cast<long>(index));
    return UpdateActiveChange(kRemoved, offset, static_cast<uint16_t>(entry.size()), entry.data());
  }
  uint32_t OffsetOf(size_t index) const {
    uint32_t offset = 0;
    for (size_t i = 0; i < index; ++i) offset += static_cast<uint32_t>(entries[i].size());
    return offset;
  }

  std::vector<std::string> entries;
  int clears = 0;
  std::vector<ChangeType> unclears;

 private:
  // Finds only offsets where an entry begins or the list ends. With "ab" and "cde", 0, 2 and 5
  // give indexes 0, 1 and 2, while 3 fails.
  bool IndexAt(uint32_t offset, size_t* index) const {
    uint32_t at = 0;
    for (size_t i = 0; i <= entries.size(); ++i) {
      if (at == offset) {
        *index = i;
        return true;
      }
      if (i < entries.size()) at += static_cast<uint32_t>(entries[i].size());
    }
    return false;
  }
};

}  // namespace lettrino::test
