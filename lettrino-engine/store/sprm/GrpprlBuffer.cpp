/*
 * Opens and closes gaps in a caller's buffer; appending comes down to Insert at the end. Each edit
 * is checked in full before a byte moves, and the caller's length changes with it.
 */
#include "lettrino-engine/store/sprm/GrpprlBuffer.h"

#include <cstring>

namespace lettrino {

BrmResult GrpprlBuffer::Insert(unsigned position, unsigned count, const uint8_t* bytes) {
  // The sum is taken in 64 bits so that a huge count cannot wrap around and pass.
  if (!Valid() || position > *mLength || !Fits((unsigned long long)(*mLength) + count))
    return generalErrInvalidParameter;
  if (count == 0) return NO_ERROR;
  std::memmove(mData + position + count, mData + position, *mLength - position);
  if (bytes) std::memcpy(mData + position, bytes, count);
  else std::memset(mData + position, 0, count);
  *mLength += count;
  return NO_ERROR;
}

BrmResult GrpprlBuffer::Erase(unsigned position, unsigned count) {
  if (!Valid() || position > *mLength || count > *mLength - position) return generalErrInvalidParameter;
  std::memmove(mData + position, mData + position + count, *mLength - position - count);
  *mLength -= count;
  return NO_ERROR;
}

BrmResult GrpprlBuffer::AppendSprm(unsigned opcode, const uint8_t* operand, unsigned operandLength) {
  // Checking opcode and operand together keeps a lone opcode from being left behind: at length 250
  // of 255 a 3-byte operand fits, a 4-byte one changes nothing.
  if (!Valid() || !Fits((unsigned long long)(*mLength) + 2 + operandLength)) return generalErrInvalidParameter;
  const uint8_t head[2] = {uint8_t(opcode), uint8_t(opcode >> 8)};
  Append(head, 2);
  return Append(operand, operandLength);
}

}  // namespace lettrino
