// The base of every stored structure of the presentation engine: flushing, checking, the change
// protocol (start, end, undo, redo) and the upkeep of its change file, each a no-op by default.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

class IBrmShiftStream;

namespace lanternarium {

class DDataObject {
 public:
  DDataObject() = default;
  virtual ~DDataObject() = default;
  DDataObject(const DDataObject&) = delete;
  DDataObject& operator=(const DDataObject&) = delete;

  virtual BrmResult Flush() = 0;
  virtual BrmResult CheckData() { return NO_ERROR; }
  virtual BrmResult StartChange() { return NO_ERROR; }
  virtual BrmResult EndChange() { return NO_ERROR; }
  // *changed (when given) tells whether the object took part in the change undone or redone.
  virtual BrmResult Undo(bool* /*changed*/) { return NO_ERROR; }
  virtual BrmResult Redo(bool* /*changed*/) { return NO_ERROR; }
  virtual BrmResult FlushChangeFile() { return NO_ERROR; }
  virtual BrmResult ResetChangeFile() { return NO_ERROR; }
  virtual BrmResult TruncateChangeFile() { return NO_ERROR; }
  // Bytes of the stream moved by delta at position: the object re-bases the offsets it keeps.
  virtual BrmResult ShiftDataPosition(uint32_t position, int32_t delta, IBrmShiftStream* stream) = 0;
  virtual void Verify() {}
};

}  // namespace lanternarium
