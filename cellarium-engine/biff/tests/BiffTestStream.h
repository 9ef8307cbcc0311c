// Workbook-stream fixtures for the record tests: record byte builders and a stream whose top is an
// edit overlay over a memory stream, as a workbook's stream stack is.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "cellarium-engine/biff/BiffRecord.h"
#include "cellarium-engine/biff/PoolMemory.h"
#include "cellarium-engine/io/IoDiff.h"
#include "cellarium-engine/io/tests/MemStream.h"

namespace officina::test {

using Bytes = std::vector<uint8_t>;

// Record fields are stored low byte first.
inline void PutU16(Bytes* b, uint16_t v) {
  b->push_back(static_cast<uint8_t>(v));
  b->push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutU32(Bytes* b, uint32_t v) {
  for (int k = 0; k < 4; ++k) b->push_back(static_cast<uint8_t>(v >> (8 * k)));
}
// Reads through at(), so a position beyond the bytes throws instead of reading outside the vector.
inline uint16_t GetU16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8)); }
inline uint32_t GetU32(const Bytes& b, size_t at) {
  // The bytes are widened before shifting, since a top byte of 0x80 or more would not fit a signed
  // int after a shift by 24.
  return b.at(at) | (uint32_t(b.at(at + 1)) << 8) | (uint32_t(b.at(at + 2)) << 16) | (uint32_t(b.at(at + 3)) << 24);
}

inline Bytes Rec(uint16_t opcode, const Bytes& body) {
  Bytes r;
  PutU16(&r, opcode);
  // The length field has 16 bits, so the body must not exceed 65535 bytes for the header to match
  // it.
  PutU16(&r, static_cast<uint16_t>(body.size()));
  r.insert(r.end(), body.begin(), body.end());
  return r;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

inline xls_pool TestPool() {
  xls_pool pool{};
  pool.mem = SystemMem();
  return pool;
}

// An edit overlay over a memory stream holding the given bytes.
struct OverlayStream {
  // Holds the original bytes beneath the overlay and must live as long as it does. Members are
  // destroyed after the destructor body, so the overlay is discarded first.
  MemStream base;
  io_diff* diff = nullptr;
  brm_io io{};
  explicit OverlayStream(const Bytes& bytes) {
    base.bytes = bytes;
    iod_open_params p{base.Io(false), SystemMem()};
    EXPECT_EQ(NO_ERROR, iod_open(&p, &diff));
    iod_get_io(diff, &io);
  }
  ~OverlayStream() { iod_discard(&diff); }
  // A copy would share the diff pointer and discard the same overlay twice.
  OverlayStream(const OverlayStream&) = delete;
  OverlayStream& operator=(const OverlayStream&) = delete;
  Bytes All() {
    // Takes the size from the overlay, so inserted and deleted bytes are counted.
    Bytes out(iod_get_size(diff));
    EXPECT_EQ(NO_ERROR, io_read_exact(&io, out.data(), static_cast<unsigned>(out.size()), 0));
    return out;
  }
};

// Records every shift report.
struct ShiftLog {
  struct Report {
    uint32_t position;
    int32_t delta;
    bool operator==(const Report& o) const { return position == o.position && delta == o.delta; }
  };
  std::vector<Report> reports;
  // Returned by Callback after the report is stored, so a refused shift is still in the log.
  BrmResult fail_with = NO_ERROR;
  static BrmResult Callback(void* context, uint32_t position, int32_t delta) {
    auto* log = static_cast<ShiftLog*>(context);
    log->reports.push_back({position, delta});
    return log->fail_with;
  }
};

}  // namespace officina::test
