// The base of every stored structure of a word document: the operations through which the model's
// data messenger drives all of them alike (a change's start and end, undo, redo, flushes, the change
// file's housekeeping and the move of stream bytes). Every operation but the destructor and Verify
// answers a result code; a derived class adds a Load of its own.
#pragma once

#include "platform/core/ResultCodes.h"

class IBrmShiftStream;

namespace lettrino {

class DDataObject {
 public:
  virtual ~DDataObject() = default;
  // Closes the object's change files; with remove set the files go too.
  virtual BrmResult UnLoad(bool remove) {
    (void)remove;
    return NO_ERROR;
  }
  // Writes the object's in-memory state into its stream.
  virtual BrmResult Flush() = 0;
  virtual BrmResult CheckData() { return NO_ERROR; }
  virtual BrmResult StartChange() { return NO_ERROR; }
  virtual BrmResult EndChange() { return NO_ERROR; }
  virtual BrmResult Undo() { return NO_ERROR; }
  virtual BrmResult Redo() { return NO_ERROR; }
  virtual BrmResult FlushChangeFile() { return NO_ERROR; }
  virtual BrmResult ResetChangeFile() { return NO_ERROR; }
  virtual BrmResult TruncateChangeFile() { return NO_ERROR; }
  // The bytes of stream behind position moved by delta (toward the end when positive).
  virtual BrmResult ShiftDataPosition(unsigned position, int delta, const IBrmShiftStream* stream) = 0;
  virtual void Verify() {}
};

}  // namespace lettrino
