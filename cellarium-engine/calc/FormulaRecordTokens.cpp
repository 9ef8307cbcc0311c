/*
 * Locates the tokens inside the body of a formula record. The opcode selects the offset of the
 * 16-bit token length, and a cursor steps over the fixed part, reads the length and checks it
 * against what is left. The pointer handed back points into the caller's body and lives no longer
 * than it.
 */
#include "cellarium-engine/calc/FormulaRecordTokens.h"

#include "cellarium-engine/calc/TokenCursor.h"

namespace {

// Body offset of the token length.
bool LengthOffset(uint16_t opcode, uint32_t* offset) {
  switch (opcode) {
    case kBiffFormulaOpcode:
      *offset = 20;  // row, column, format, cached value, flags, chain
      return true;
    case kBiffArrayOpcode:
      *offset = 12;  // range, flags, chain
      return true;
    case kBiffSharedFormulaOpcode:
      *offset = 8;  // range, reserved byte, use count
      return true;
    default:
      return false;
  }
}

}  // namespace

BrmResult expr_record_tokens(uint16_t opcode, const uint8_t* body, uint32_t body_length, const uint8_t** tokens,
                             uint32_t* token_length, uint32_t* available) {
  if (tokens == nullptr || token_length == nullptr || available == nullptr) {
    return generalErrNULLPointer;
  }
  uint32_t offset = 0;
  if (!LengthOffset(opcode, &offset)) {
    return generalErrInvalidParameter;
  }
  TokenCursor cursor(body, body_length);
  uint16_t length = 0;
  // A FORMULA body thus needs 22 bytes ahead of its first token. The outputs stay unwritten on
  // failure.
  if (!cursor.Skip(offset) || !cursor.ReadU16(&length) || length > cursor.Left()) {
    return generalErrUnknownError;
  }
  *tokens = cursor.Rest();
  *token_length = length;
  *available = cursor.Left();
  return NO_ERROR;
}
