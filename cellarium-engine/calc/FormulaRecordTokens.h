// Where the tokens of a formula record lie: FORMULA, ARRAY and SHRFMLA keep the token length at a fixed
// place of their body and the tokens right after it, followed by the extra data of array constants. The
// token length is checked against the body before anyone reads a token.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

constexpr uint16_t kBiffFormulaOpcode = 0x0006;
constexpr uint16_t kBiffArrayOpcode = 0x0221;
constexpr uint16_t kBiffSharedFormulaOpcode = 0x04BC;

// tokens gets the first token, token_length the token length, available the bytes from the first token
// to the end of the body (tokens and extra data). generalErrUnknownError when the body is too short for
// its fixed part or the token length runs beyond it; generalErrInvalidParameter for another opcode.
BrmResult expr_record_tokens(uint16_t opcode, const uint8_t* body, uint32_t body_length, const uint8_t** tokens,
                             uint32_t* token_length, uint32_t* available);
