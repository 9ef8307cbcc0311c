/*
 * Both calls work on one caller-held array, so prepare_key must fill it before brmdecode; as the
 * keystream is XORed in, the same call encrypts and decrypts.
 */
#include "package/crypto/Rc4.h"

void swap_values(uint8_t* a, uint8_t* b) {
  uint8_t t = *a;
  *a = *b;
  *b = t;
}

void prepare_key(const uint8_t* key, size_t key_length, uint8_t state[kRc4StateSize]) {
  for (int k = 0; k < 256; ++k) state[k] = static_cast<uint8_t>(k);
  uint8_t j = 0;
  for (int k = 0; k < 256; ++k) {
    // A short key repeats; the test keeps an empty one from dividing by zero.
    if (key_length) j = static_cast<uint8_t>(j + state[k] + key[k % key_length]);
    swap_values(&state[k], &state[j]);
  }
  state[256] = 0;
  state[257] = 0;
}

void brmdecode(uint8_t* buffer, size_t length, uint8_t state[kRc4StateSize]) {
  uint8_t i = state[256];
  uint8_t j = state[257];
  for (size_t n = 0; n < length; ++n) {
    i = static_cast<uint8_t>(i + 1);
    j = static_cast<uint8_t>(j + state[i]);
    swap_values(&state[i], &state[j]);
    buffer[n] ^= state[static_cast<uint8_t>(state[i] + state[j])];
  }
  state[256] = i;
  state[257] = j;
}
