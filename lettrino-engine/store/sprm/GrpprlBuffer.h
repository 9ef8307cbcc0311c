// A grpprl being edited in place in a caller's buffer of fixed capacity: bytes are opened and
// closed only inside the buffer, and a growth past its capacity is refused before anything moves.
#pragma once

#include <cstdint>

#include "platform/core/DByteView.h"
#include "platform/core/ResultCodes.h"

namespace lettrino {

// Capacities of the grpprl buffers the model hands in.
constexpr unsigned kChpxCapacity = 255;
constexpr unsigned kPapxCapacity = 488;

class GrpprlBuffer {
 public:
  // The length lives with the caller and follows every edit.
  GrpprlBuffer(uint8_t* data, unsigned* length, unsigned capacity)
      : mData(data), mLength(length), mCapacity(data ? capacity : 0) {}

  bool Valid() const { return mData != nullptr && mLength != nullptr && *mLength <= mCapacity; }
  uint8_t* Data() const { return mData; }
  unsigned Length() const { return *mLength; }
  unsigned* LengthPointer() const { return mLength; }
  unsigned Capacity() const { return mCapacity; }
  bool Fits(unsigned long long length) const { return length <= mCapacity; }
  DByteView View() const { return DByteView(mData, *mLength); }
  DByteWriter Writer() const { return DByteWriter(mData, *mLength); }

  // Opens count bytes at position (copied from bytes, or zeros); 0x07370004 when they do not fit
  // or the position lies past the end.
  BrmResult Insert(unsigned position, unsigned count, const uint8_t* bytes = nullptr);
  // Closes count bytes at position; 0x07370004 when they are not all there.
  BrmResult Erase(unsigned position, unsigned count);
  BrmResult Append(const uint8_t* bytes, unsigned count) { return Insert(*mLength, count, bytes); }
  BrmResult AppendSprm(unsigned opcode, const uint8_t* operand, unsigned operandLength);

 private:
  uint8_t* mData;
  unsigned* mLength;
  unsigned mCapacity;
};

}  // namespace lettrino
