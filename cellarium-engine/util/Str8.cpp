/*
 * Places the count and the text in one malloc block, so a single free releases both. The count is
 * a plain integer, so threads sharing a text need their own locking.
 */
#include "cellarium-engine/util/Str8.h"

#include <cstdlib>
#include <cstring>

char* str8_text(brm_str8_t* p) { return reinterpret_cast<char*>(p) + sizeof(brm_str8_t); }

const char* str8_text(const brm_str8_t* p) {
  return reinterpret_cast<const char*>(p) + sizeof(brm_str8_t);
}

brm_str8_t* str8_new(size_t capacity) {
  // Keeps the size of count, text and terminator from wrapping round.
  if (capacity > SIZE_MAX - sizeof(brm_str8_t) - 1) return nullptr;
  void* block = malloc(sizeof(brm_str8_t) + capacity + 1);
  if (block == nullptr) return nullptr;
  brm_str8_t* p = static_cast<brm_str8_t*>(block);
  p->refs = 1;
  str8_text(p)[0] = 0;
  return p;
}

brm_str8_t* str8_ndup(const char* text, size_t n) {
  if (text == nullptr) return nullptr;
  size_t len = strnlen(text, n);
  brm_str8_t* p = str8_new(len);
  if (p == nullptr) return nullptr;
  memcpy(str8_text(p), text, len);
  str8_text(p)[len] = 0;
  return p;
}

brm_str8_t* str8_dup(const char* text) {
  if (text == nullptr) return nullptr;
  return str8_ndup(text, strlen(text));
}

void str8_unuse(brm_str8_t** p) {
  if (p == nullptr || *p == nullptr) return;
  // While other holders remain, *p keeps pointing at the block.
  if (--(*p)->refs != 0) return;
  free(*p);
  *p = nullptr;
}
