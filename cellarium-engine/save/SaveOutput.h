// The record writer of a save: records go one after another into a stream from offset 0 through a
// buffer. A record too long for one body goes on in CONTINUE records: fixed fields are never cut,
// characters are cut between characters (each CONTINUE repeating the option byte), raw runs anywhere.
// Fields that only become known later are patched in the stream once everything is written.
#pragma once

#include <cstdint>
#include <vector>

#include "cellarium-engine/biff/BiffRecord.h"

class save_output {
 public:
  save_output(brm_io* io, uint32_t start) : io_(io), flushed_(start) {}

  // Where the next byte goes in the stream.
  uint32_t position() const { return flushed_ + static_cast<uint32_t>(buffer_.size()); }
  BrmResult status() const { return status_; }
  brm_io* io() const { return io_; }
  // After a flush, another writer put bytes at position() up to `to`: the next record goes there.
  void Skip(uint32_t to) { flushed_ = to; }

  // A whole record; a body over the record limit is refused.
  void Put(uint16_t opcode, const uint8_t* body, size_t length);
  // A record held as header and body, as the record reader fills a buffer.
  void PutRecord(const uint8_t* record) { Put(biff_record_opcode(record), record + kBiffHeaderSize, biff_record_length(record)); }

  // A record built piece by piece, continued as needed.
  void Begin(uint16_t opcode);
  // Bytes that must stay in one record (a string header, a fixed field).
  void Fixed(const void* data, size_t length);
  // Bytes that may be cut anywhere.
  void Raw(const void* data, size_t length);
  // Characters written 8-bit when narrow, else 16-bit; a CONTINUE cut starts with the option byte.
  void Chars(const uint16_t* characters, size_t count, bool wide);
  void End();
  // Starts a CONTINUE unless n more bytes fit in the current record.
  void Keep(size_t n) {
    if (Room() < n) Continue();
  }
  // Body bytes left in the current record.
  size_t Room() const { return kBiffMaxBody - Body(); }

  // A 32-bit value to write at a stream position once everything is written.
  void Patch(uint32_t position, uint32_t value) { patches_.push_back({position, value}); }
  // Writes the buffer out; then applies the patches when `finish` is set.
  BrmResult Flush(bool finish = false);
  void Fail(BrmResult rc) {
    if (status_ == NO_ERROR) status_ = rc;
  }

 private:
  size_t Body() const { return buffer_.size() - header_ - kBiffHeaderSize; }
  void Continue();
  void StartRecord(uint16_t opcode);

  brm_io* io_;
  uint32_t flushed_;  // stream offset of buffer_[0]
  std::vector<uint8_t> buffer_;
  size_t header_ = 0;  // of the record being built
  bool open_ = false;
  BrmResult status_ = NO_ERROR;
  struct PatchEntry {
    uint32_t position;
    uint32_t value;
  };
  std::vector<PatchEntry> patches_;
};

// Writes 16- and 32-bit values little-endian into a byte vector.
void save_put16(std::vector<uint8_t>* out, uint16_t value);
void save_put32(std::vector<uint8_t>* out, uint32_t value);
