// RC4 stream cipher over a caller-owned state, so callers can copy and wipe it freely.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes 0-255: the permutation; byte 256: index i; byte 257: index j.
constexpr size_t kRc4StateSize = 258;

// Key schedule; leaves i = j = 0.
void prepare_key(const uint8_t* key, size_t key_length, uint8_t state[kRc4StateSize]);

// Combines the buffer in place with the keystream; consecutive calls continue one keystream.
void brmdecode(uint8_t* buffer, size_t length, uint8_t state[kRc4StateSize]);

void swap_values(uint8_t* a, uint8_t* b);
