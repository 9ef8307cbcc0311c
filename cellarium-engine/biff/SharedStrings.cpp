/*
 * Strings differ in length, so reaching one means walking from a known position over those before
 * it. A read starts at the nearest indexed position, or at string 0, and notes new index positions
 * as it passes them, which shortens later reads. The text search walks from string 0 and leaves
 * the index alone.
 */
#include "cellarium-engine/biff/SharedStrings.h"

#include "cellarium-engine/biff/BiffRecord.h"
#include "cellarium-engine/biff/WorkbookRefs.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

// Where string 0 starts: after the SST's two counts.
BrmResult FirstString(xls_sst* sst, brm_io* io, uint32_t* position, uint32_t* left) {
  uint16_t opcode = 0, length = 0;
  BrmResult rc = cel_read_header(io, sst->offset, &opcode, &length);
  if (rc != NO_ERROR) return rc;
  if (opcode != BIFF_SST || length < 8 || length > kBiffMaxBody) return kBiffErrDamaged;
  *position = sst->offset + kBiffHeaderSize + 8;
  *left = length - 8u;
  return NO_ERROR;
}

// The text must not be empty, since text[0] is read before the loop; the caller returns early for
// length 0.
bool Contains(const uint16_t* s, const uint16_t* text, uint32_t length) {
  uint32_t n = ucs2_len(s);
  uint16_t first = ucs2_toupper(text[0]);
  for (uint32_t i = 0; i + length <= n; ++i)
    if (ucs2_toupper(s[i]) == first && ucs2_ncmpi(s + i, text, length) == 0) return true;
  return false;
}

}  // namespace

BrmResult xls_sst_get_string(xls_sst* sst, const xls_pool* pool, brm_io* io, uint32_t n, biff_string* string,
                             unsigned flags) {
  if (!sst || !io) return generalErrNULLPointer;
  if (n >= sst->unique_count) return kBiffErrStringIndex;
  if (sst->stride == 0) {
    // Rounded up so the index spans the table: 12,000 strings give 17,000 / 5,001 = 3, with
    // entries for strings 3, 6 and on to 11,997.
    sst->stride = (sst->unique_count + kSstSeekEntries) / (kSstSeekEntries + 1);
    if (sst->stride == 0) sst->stride = 1;
    sst->entries = 0;
  }
  uint32_t at = 0, position = 0, left = 0;
  if (n >= sst->stride && sst->entries > 0) {
    uint32_t k = n / sst->stride - 1;
    // Entry k stands for string stride * (k + 1). With stride 3, string 10 wants entry 2 (string
    // 9); with two entries filled it starts from entry 1, string 6.
    if (k > sst->entries - 1) k = sst->entries - 1;
    at = sst->stride * (k + 1);
    position = sst->index[k].position;
    left = sst->index[k].left;
  } else {
    BrmResult rc = FirstString(sst, io, &position, &left);
    if (rc != NO_ERROR) return rc;
  }
  for (;; ++at) {
    // Only the next free entry is filled, so the index never has a gap.
    if (at > 0 && at % sst->stride == 0 && at / sst->stride - 1 == sst->entries && sst->entries < kSstSeekEntries) {
      sst->index[sst->entries++] = xls_sst_seek{position, static_cast<uint16_t>(left)};
    }
    bool wanted = at == n;
    BrmResult rc = xls_read_string(pool, io, &position, &left, nullptr, nullptr, wanted ? string : nullptr,
                                   wanted ? flags : 0);
    if (rc != NO_ERROR || wanted) return rc;
  }
}

BrmResult xls_find_in_file(xls_sst* sst, const xls_pool* pool, brm_io* io, const uint16_t* text, int* found) {
  if (!sst || !io || !text || !found) return generalErrNULLPointer;
  *found = 0;
  uint32_t length = ucs2_len(text);
  if (sst->unique_count == 0 || length == 0) return NO_ERROR;
  uint32_t position = 0, left = 0;
  BrmResult rc = FirstString(sst, io, &position, &left);
  if (rc != NO_ERROR) return rc;
  for (uint32_t k = 0; k < sst->unique_count; ++k) {
    biff_string s{};
    if ((rc = xls_read_string(pool, io, &position, &left, nullptr, nullptr, &s, kBiffKeepCharacters)) != NO_ERROR)
      return rc;
    if (s.characters && Contains(s.characters, text, length)) *found = 1;
    biff_string_free(pool, &s);
  }
  return NO_ERROR;
}
