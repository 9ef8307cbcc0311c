// The fixed date and time strings of the description's date and time kinds.
#pragma once

#include <cstdint>

constexpr uint32_t kXlsNfDateKindCount = 11;  // 0 list entry, 1-9 fixed, 10 custom
constexpr uint32_t kXlsNfTimeKindCount = 12;  // 0 list entry, 1-10 fixed, 11 custom

// Null for the list and custom kinds.
const char* NfDateKindText(uint32_t kind);
const char* NfTimeKindText(uint32_t kind);
