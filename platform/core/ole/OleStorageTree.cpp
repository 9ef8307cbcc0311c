/*
 * Flattens the sibling tree below a storage's directory entry into a list that stays cached in the
 * storage record until DropChildren discards it.
 */
#include "platform/core/ole/OleStorageTree.h"

#include "platform/core/ole/OleSectors.h"

namespace ole {

void DropChildren(_olestorage& storage) {
  storage.childrenValid = false;
  storage.children.clear();
}

BrmResult EnsureChildren(_olefile& f, _olestorage& storage) {
  if (storage.childrenValid) return 0;
  DropChildren(storage);
  _oledir dir;
  BrmResult result = ReadEntry(f, storage.entry, &dir);
  if (result != 0) return result;
  std::vector<uint8_t> visited;
  std::vector<uint32_t> pending;
  if (!TryResize(visited, f.dirSectors.size() * kEntriesPerSector, uint8_t(0))) {
    return oleErrMemoryAllocationErr;
  }
  // ReadEntry has already bounded this index. Marking the storage itself makes a link back to it
  // count as corrupt.
  visited[storage.entry] = 1;
  if (dir.child != kNoEntry && !TryPush(pending, dir.child)) return oleErrMemoryAllocationErr;
  while (!pending.empty()) {
    // The entry pushed last is taken first: a node with left 4 and right 7 is listed, then 4 with
    // its subtree, then 7.
    const uint32_t entry = pending.back();
    pending.pop_back();
    if (entry >= visited.size() || visited[entry]) {
      DropChildren(storage);
      return oleErrCorruptFile;
    }
    visited[entry] = 1;
    result = ReadEntry(f, entry, &dir);
    if (result == 0 && !TryPush(storage.children, entry)) result = oleErrMemoryAllocationErr;
    // Right is pushed first so that the whole left subtree comes before it.
    if (result == 0 && dir.right != kNoEntry && !TryPush(pending, dir.right)) {
      result = oleErrMemoryAllocationErr;
    }
    if (result == 0 && dir.left != kNoEntry && !TryPush(pending, dir.left)) {
      result = oleErrMemoryAllocationErr;
    }
    // A partial list is dropped, so the next call starts afresh.
    if (result != 0) {
      DropChildren(storage);
      return result;
    }
  }
  storage.childrenValid = true;
  return 0;
}

}  // namespace ole
