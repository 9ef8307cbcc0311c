// The names of BIFF record numbers, border styles and alignments, for diagnostic logging.
#pragma once

#include <cstdint>

extern "C" {
// "BIFF_BOF_v8" for 0x0809; a single question mark for a number without a name.
const char* xls_opcode_str(uint16_t opcode);
const char* xls_border_type_str(uint8_t border);
const char* xls_halign_str(uint8_t alignment);
const char* xls_valign_str(uint8_t alignment);
}

// The record-name table in ascending order of number, for checks of its own.
struct xls_opcode_name {
  uint16_t opcode;
  const char* name;
};
const xls_opcode_name* xls_opcode_names(uint32_t* count);
