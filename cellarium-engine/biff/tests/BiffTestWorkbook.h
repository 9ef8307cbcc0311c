// A workbook stream under test with the stream-shift callback a workbook gives its writers: it moves
// the BOUNDSHEET positions and the DBCELL positions in the INDEX of every sheet behind a change.
#pragma once

#include <memory>
#include <string>

#include "cellarium-engine/biff/tests/BiffTestFiles.h"

namespace officina::test {

struct TestWorkbook {
  // Held by pointer because an OverlayStream can be neither copied nor moved.
  std::unique_ptr<OverlayStream> stream;
  std::vector<uint32_t> boundsheets;  // positions of the BOUNDSHEET records
  std::vector<ShiftLog::Report> reports;

  explicit TestWorkbook(const Bytes& bytes) : stream(new OverlayStream(bytes)) {
    Bytes b = stream->All();
    // The walk ends at the first EOF, which closes the globals, so sheet substreams are not
    // searched. The positions are taken once and Shift does not update them: an edit that moves
    // BOUNDSHEET records makes them stale.
    for (uint32_t at = 0; at + 4 <= b.size(); at += 4 + GetU16(b, at + 2)) {
      uint16_t op = GetU16(b, at);
      if (op == 0x0085) boundsheets.push_back(at);
      if (op == 0x000A) break;
    }
  }
  brm_io* io() { return &stream->io; }
  Bytes All() { return stream->All(); }

  uint32_t SheetBof(size_t k) {
    unsigned bof = 0;
    EXPECT_EQ(NO_ERROR, io_read_le32(io(), boundsheets.at(k) + 4, &bof));
    return bof;
  }
  // The sheet's INDEX position, 0 when it has none.
  uint32_t IndexOf(size_t k) {
    uint32_t at = SheetBof(k);
    uint16_t op = 0, length = 0;
    if (cel_read_header(io(), at, &op, &length) != NO_ERROR) return 0;
    // INDEX is sought between BOF and DIMENSIONS. An EOF or a nested BOF also ends the search.
    for (at += 4 + length; cel_read_header(io(), at, &op, &length) == NO_ERROR; at += 4 + length) {
      if (op == 0x020B) return at;
      if (op == 0x0200 || op == 0x000A || op == 0x0809) return 0;
    }
    return 0;
  }

  static BrmResult Shift(void* context, uint32_t position, int32_t delta) {
    auto* wb = static_cast<TestWorkbook*>(context);
    wb->reports.push_back({position, delta});
    for (size_t k = 0; k < wb->boundsheets.size(); ++k) {
      uint32_t bof = wb->SheetBof(k);
      // A sheet starting exactly at the position moves too. The sheet that contains the change
      // starts before it and keeps its position, and its own INDEX is left alone.
      if (bof < position) continue;
      uint32_t moved = bof + delta;
      // Written before IndexOf runs, because IndexOf finds the sheet through this stored position
      // and the bytes have already moved.
      EXPECT_EQ(NO_ERROR, io_write_le32(wb->io(), wb->boundsheets[k] + 4, moved));
      uint32_t index = wb->IndexOf(k);
      uint16_t length = 0;
      if (!index || cel_read_header(wb->io(), index, nullptr, &length) != NO_ERROR) continue;
      // DBCELL positions start 16 bytes into the INDEX body. A body of 24 bytes holds two, at
      // offsets 16 and 20.
      for (uint32_t e = 16; e + 4 <= length; e += 4) {
        unsigned p = 0;
        EXPECT_EQ(NO_ERROR, io_read_le32(wb->io(), index + 4 + e, &p));
        EXPECT_EQ(NO_ERROR, io_write_le32(wb->io(), index + 4 + e, p + delta));
      }
    }
    return NO_ERROR;
  }

  bool Save(const std::string& path) { return SaveWorkbookFile(All(), path); }
};

inline Bytes FixtureStream(const std::string& name) {
  Bytes stream;
  // A failed read is recorded but does not end the test.
  EXPECT_TRUE(ReadWorkbookStream(FixtureDir() + "/" + name, &stream)) << name;
  return stream;
}

inline std::string OracleRows(const std::string& path) {
  std::string out;
  int status = RunPython(OracleScript(), {"rows", path}, &out);
  return status == 0 ? out : "oracle failed: " + out;
}

}  // namespace officina::test
