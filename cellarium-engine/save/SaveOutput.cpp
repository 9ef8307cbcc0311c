/*
 * Builds records in memory and hands them to the stream in large pieces. Each record starts with a
 * length of 0 that is filled in once its body is known, so its header must still be in the buffer
 * at that point. The first error stays in the status and later flushes return it without writing,
 * so callers can append a run of pieces and check afterwards.
 */
#include "cellarium-engine/save/SaveOutput.h"

#include <cstring>

namespace {

constexpr size_t kFlushAt = 65536;

}  // namespace

void save_put16(std::vector<uint8_t>* out, uint16_t value) {
  out->push_back(static_cast<uint8_t>(value));
  out->push_back(static_cast<uint8_t>(value >> 8));
}

void save_put32(std::vector<uint8_t>* out, uint32_t value) {
  for (int k = 0; k < 4; ++k) out->push_back(static_cast<uint8_t>(value >> (8 * k)));
}

void save_output::StartRecord(uint16_t opcode) {
  // The flush shrinks the buffer, so header_ must be taken after it.
  if (buffer_.size() >= kFlushAt) Flush();
  header_ = buffer_.size();
  save_put16(&buffer_, opcode);
  save_put16(&buffer_, 0);
}

void save_output::Put(uint16_t opcode, const uint8_t* body, size_t length) {
  if (length > kBiffMaxBody) {
    Fail(kBiffErrDamaged);
    return;
  }
  StartRecord(opcode);
  buffer_.insert(buffer_.end(), body, body + length);
  buffer_[header_ + 2] = static_cast<uint8_t>(length);
  buffer_[header_ + 3] = static_cast<uint8_t>(length >> 8);
}

void save_output::Begin(uint16_t opcode) {
  StartRecord(opcode);
  open_ = true;
}

void save_output::End() {
  if (!open_) return;
  const size_t body = Body();
  buffer_[header_ + 2] = static_cast<uint8_t>(body);
  buffer_[header_ + 3] = static_cast<uint8_t>(body >> 8);
  open_ = false;
}

void save_output::Continue() {
  End();
  Begin(BIFF_CONTINUE);
}

void save_output::Fixed(const void* data, size_t length) {
  if (length > kBiffMaxBody) {
    Fail(kBiffErrDamaged);
    return;
  }
  // A fresh record can hold the whole field, since anything longer was refused above.
  if (Room() < length) Continue();
  const auto* bytes = static_cast<const uint8_t*>(data);
  buffer_.insert(buffer_.end(), bytes, bytes + length);
}

void save_output::Raw(const void* data, size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (length > 0) {
    if (Room() == 0) Continue();
    const size_t n = length < Room() ? length : Room();
    buffer_.insert(buffer_.end(), bytes, bytes + n);
    bytes += n;
    length -= n;
  }
}

void save_output::Chars(const uint16_t* characters, size_t count, bool wide) {
  const size_t unit = wide ? 2 : 1;
  while (count > 0) {
    if (Room() < unit) {
      Continue();
      buffer_.push_back(wide ? 1 : 0);
    }
    // Rounds down to whole characters: with 5 bytes left, a wide text puts 2 characters here, and
    // the spare byte makes the next pass start a CONTINUE.
    size_t n = Room() / unit;
    if (n > count) n = count;
    for (size_t k = 0; k < n; ++k) {
      buffer_.push_back(static_cast<uint8_t>(characters[k]));
      if (wide) buffer_.push_back(static_cast<uint8_t>(characters[k] >> 8));
    }
    characters += n;
    count -= n;
  }
}

BrmResult save_output::Flush(bool finish) {
  if (status_ != NO_ERROR) return status_;
  // A record still being built stays in the buffer: its header is patched when it ends.
  const size_t ready = open_ ? header_ : buffer_.size();
  if (ready > 0) {
    status_ = io_write_exact(io_, buffer_.data(), static_cast<unsigned>(ready), flushed_);
    if (status_ != NO_ERROR) return status_;
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(ready));
    flushed_ += static_cast<uint32_t>(ready);
    // With a record open, ready equals header_, so this gives 0: the unfinished record now starts
    // the buffer.
    header_ -= open_ ? ready : 0;
  }
  if (!finish) return NO_ERROR;
  // Patched positions may lie in bytes flushed long ago, so the values go straight to the stream,
  // after the buffer is out.
  for (const PatchEntry& p : patches_) {
    status_ = io_write_le32(io_, p.position, p.value);
    if (status_ != NO_ERROR) return status_;
  }
  patches_.clear();
  return NO_ERROR;
}
