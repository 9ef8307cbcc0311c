#include "cellarium-engine/biff/MergedCells.h"

#include <algorithm>
#include <vector>

#include "cellarium-engine/calc/CellRef.h"

namespace {

constexpr unsigned kRangeSize = 8;

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Calls visit(position, record) for each MERGEDCELLS record from start up to the EOF that ends the
// substream start lies in (a start at its BOF included); the substreams of embedded charts on the
// way are stepped over whole, ranges inside them left to their owners. The record's count must
// agree with its length. visit may return a size change of the record it rewrote.
template <typename Visit>
BrmResult EachRecord(brm_io* io, uint8_t* buffer, uint32_t start, Visit visit) {
  if (io == nullptr || buffer == nullptr) return generalErrNULLPointer;
  uint32_t nested = 0;
  for (uint32_t at = start;;) {
    uint16_t opcode = 0, length = 0;
    BrmResult rc = cel_read_header(io, at, &opcode, &length);
    if (rc != NO_ERROR) return rc;
    if (length > kBiffMaxBody) return kBiffErrDamaged;
    if (opcode == BIFF_BOF && at != start) ++nested;
    if (opcode == BIFF_EOF && nested-- == 0) return NO_ERROR;
    int32_t change = 0;
    if (opcode == BIFF_MERGEDCELLS && nested == 0) {
      if ((rc = cel_read_record(io, at, buffer, kBiffWholeBody)) != NO_ERROR) return rc;
      const uint16_t count = length >= 2 ? Get16(buffer + kBiffHeaderSize) : 0;
      if (length < 2 || 2u + uint32_t(count) * kRangeSize > length) return kBiffErrDamaged;
      if ((rc = visit(at, buffer, count, &change)) != NO_ERROR) return rc;
    }
    at = static_cast<uint32_t>(int64_t(at) + kBiffHeaderSize + length + change);
  }
}

bool Damaged(const uint8_t* range) {
  return Get16(range + 2) < Get16(range) || Get16(range + 6) < Get16(range + 4);
}

// Whether a deletion shrank the range to one cell. Such a range merges nothing; other programs drop
// it when they read the file, so the deletion removes it. A range that held one cell before is
// left as the file had it.
bool ShrunkToOneCell(const uint8_t* range, const xls_merged_axis& axis, int64_t f, int64_t l, int64_t nf, int64_t nl) {
  const unsigned other_first = axis.first_offset ^ 4u, other_last = axis.last_offset ^ 4u;
  return nl - nf < l - f && nf == nl && Get16(range + other_first) == Get16(range + other_last);
}

// The new first and last coordinate of a range, or false when the deletion removes it.
bool Moved(int64_t f, int64_t l, int64_t a, int64_t n, int64_t* nf, int64_t* nl) {
  *nf = f;
  *nl = l;
  if (n > 0) {
    if (f >= a) *nf = f + n;
    *nl = l + n;
    return true;
  }
  const int64_t e = a - n;
  if (f >= e) {
    *nf = f + n;
    *nl = l + n;
  } else if (f >= a) {
    if (l < e) return false;
    *nf = a;
    *nl = l + n;
  } else {
    *nl = std::max(l + n, a - 1);
  }
  return true;
}

}  // namespace

BrmResult xls_MERGEDCELLS_read(const xls_pool*, brm_io* io, uint8_t* buffer, uint32_t start, xls_simple_array* out) {
  if (out == nullptr) return generalErrNULLPointer;
  if (out->element_size == 0) {
    out->element_size = sizeof(cell_rect_t);
    out->step = 10;
  }
  return EachRecord(io, buffer, start, [out](uint32_t, uint8_t* record, uint16_t count, int32_t*) {
    for (uint16_t k = 0; k < count; ++k) {
      const uint8_t* range = record + kBiffHeaderSize + 2 + kRangeSize * k;
      if (Damaged(range)) return kBiffErrDamaged;
      const cell_rect_t rect{Get16(range), Get16(range + 4), Get16(range + 2), Get16(range + 6)};
      BrmResult rc = xls_simple_array_insert(out, out->count, &rect);
      if (rc != NO_ERROR) return rc;
    }
    return NO_ERROR;
  });
}

BrmResult xls_MERGEDCELLS_check_insert(const xls_pool*, brm_io* io, uint8_t* buffer, uint32_t start, uint32_t first,
                                       uint32_t count, const xls_merged_axis& axis) {
  if (count == 0) return NO_ERROR;
  return EachRecord(io, buffer, start, [&](uint32_t, uint8_t* record, uint16_t n, int32_t*) {
    for (uint16_t k = 0; k < n; ++k) {
      const uint8_t* range = record + kBiffHeaderSize + 2 + kRangeSize * k;
      if (Damaged(range)) return kBiffErrDamaged;
      const uint32_t last = Get16(range + axis.last_offset);
      if (last >= first && uint64_t(last) + count >= axis.limit) return kXlsErrPushedOffSheet;
    }
    return NO_ERROR;
  });
}

BrmResult xls_MERGEDCELLS_insdel_colrow(const xls_pool*, brm_io* io, uint8_t* buffer, uint32_t start, uint32_t first,
                                        int32_t count, const xls_merged_axis& axis, xls_shift_callback shift,
                                        void* context) {
  if (count == 0) return NO_ERROR;
  return EachRecord(io, buffer, start, [&](uint32_t at, uint8_t* record, uint16_t n, int32_t* change) {
    std::vector<uint8_t> kept;
    bool changed = false;
    for (uint16_t k = 0; k < n; ++k) {
      uint8_t range[kRangeSize];
      std::copy_n(record + kBiffHeaderSize + 2 + kRangeSize * k, kRangeSize, range);
      if (Damaged(range)) return kBiffErrDamaged;
      const int64_t f = Get16(range + axis.first_offset), l = Get16(range + axis.last_offset);
      int64_t nf = f, nl = l;
      if (l >= first) {
        if (!Moved(f, l, first, count, &nf, &nl) || ShrunkToOneCell(range, axis, f, l, nf, nl)) {
          changed = true;
          continue;
        }
        if (nl >= axis.limit) return kBiffErrDamaged;
      }
      changed = changed || nf != f || nl != l;
      Put16(range + axis.first_offset, static_cast<uint32_t>(nf));
      Put16(range + axis.last_offset, static_cast<uint32_t>(nl));
      kept.insert(kept.end(), range, range + kRangeSize);
    }
    if (!changed) return NO_ERROR;
    const uint16_t old_length = biff_record_length(record);
    const uint16_t left = static_cast<uint16_t>(kept.size() / kRangeSize);
    BrmResult rc = NO_ERROR;
    if (left == 0) {
      io_diff* diff = biff_stream_diff(io);
      if (diff == nullptr) return generalErrInvalidParameter;
      rc = remove_bytes(diff, at, kBiffHeaderSize + old_length);
      *change = -static_cast<int32_t>(kBiffHeaderSize + old_length);
    } else {
      const uint16_t length = static_cast<uint16_t>(2 + kept.size());
      biff_set_record_header(record, BIFF_MERGEDCELLS, length);
      Put16(record + kBiffHeaderSize, left);
      std::copy(kept.begin(), kept.end(), record + kBiffHeaderSize + 2);
      rc = replace_record(io, at, record, old_length, change);
    }
    if (rc == NO_ERROR && *change != 0 && shift != nullptr) rc = shift(context, at, *change);
    return rc;
  });
}
