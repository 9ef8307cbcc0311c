/*
 * Reads and writes workbook strings: a count, an option byte, optional run count and phonetic
 * size, then characters, runs and phonetic bytes. Strings held in memory are parsed through a
 * bounded cursor, while StringReader follows a string in a stream across CONTINUE records.
 * RecordAppender does the reverse for writing, flushing each full record and starting a CONTINUE.
 * Both sides keep to the same splitting rules: characters and runs stay whole, and a record that
 * resumes characters starts with a fresh option byte.
 */
#include "cellarium-engine/biff/BiffString.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cellarium-engine/biff/BiffCursor.h"
#include "cellarium-engine/biff/BiffRecord.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

struct StringHeader {
  unsigned count = 0;
  uint8_t option = 0;
  uint16_t run_count = 0;
  uint32_t phonetic_size = 0;
  unsigned size = 0;  // bytes of the header, count included when there is one
  // Bytes per stored character. In a split string this holds for the first record only.
  unsigned width() const { return (option & kBiffStrWide) ? 2 : 1; }
};

// Parses count (unless without_count), option byte, run count and phonetic size.
bool ReadHeader(BiffCursor* c, int count_size, StringHeader* h) {
  // With count_size 0 the count stays 0 and the caller supplies it. The longest header is 2 + 1 +
  // 2 + 4 = 9 bytes.
  if (count_size == 1) h->count = c->U8();
  if (count_size == 2) h->count = c->U16();
  h->option = c->U8();
  if (h->option & kBiffStrRuns) h->run_count = c->U16();
  if (h->option & kBiffStrPhonetic) h->phonetic_size = c->U32();
  // The cursor must have started at the string's first byte for its position to equal the header
  // size.
  h->size = static_cast<unsigned>(c->pos());
  return c->ok();
}

// Reads count characters of one byte or two from the cursor into out.
void Widen(BiffCursor* c, unsigned count, unsigned width, uint16_t* out) {
  // A narrow byte becomes the character of the same value, 0 to 255. Callers check the size first,
  // since a failed cursor would fill in zeros.
  for (unsigned k = 0; k < count; ++k) out[k] = width == 2 ? c->U16() : c->U8();
}

// Header, characters, runs and phonetic data; false when that does not fit in 32 bits.
bool TotalSize(const StringHeader& h, unsigned count, uint32_t* total) {
  // Summed in 64 bits so that a large phonetic size cannot wrap. Three wide characters with two
  // runs and a 5-byte header give 5 + 6 + 8 = 19.
  uint64_t sum = uint64_t(h.size) + uint64_t(count) * h.width() + uint64_t(h.run_count) * 4 + h.phonetic_size;
  if (sum > UINT32_MAX) return false;
  *total = static_cast<uint32_t>(sum);
  return true;
}

// The operands are copies, so sum may point at one of them, as the callers that advance a position
// do. On overflow it is left unchanged.
bool AddOk(uint32_t a, uint32_t b, uint32_t* sum) {
  if (a > UINT32_MAX - b) return false;
  *sum = a + b;
  return true;
}

}  // namespace

void biff_string_free(const xls_pool* pool, biff_string* string) {
  if (!string) return;
  // The characters come from malloc but runs and phonetic data from the pool, so each must go back
  // to its own allocator.
  std::free(string->characters);
  xls_pool_free(pool, string->runs);
  xls_pool_free(pool, string->phonetic);
  *string = biff_string{};
}

// Writes count, option byte and characters, without runs or phonetic data. Counts too large for
// the form are cut to 255 or 65535, and null characters write an empty string.
unsigned xls_STRING_write(uint8_t* buffer, size_t capacity, bool short_form, const uint16_t* characters,
                          unsigned count) {
  if (!characters) count = 0;
  if (short_form && count > 255) count = 255;
  if (!short_form && count > 0xFFFF) count = 0xFFFF;
  // One character above 255 makes the whole string wide. In short form, one narrow and one wide
  // character take 1 + 1 + 4 = 6 bytes.
  bool wide = std::any_of(characters, characters + count, [](uint16_t ch) { return ch > 255; });
  BiffWriter w(buffer, capacity);
  if (short_form) w.U8(static_cast<uint8_t>(count));
  else w.U16(static_cast<uint16_t>(count));
  w.U8(wide ? kBiffStrWide : 0);
  for (unsigned k = 0; k < count; ++k) {
    if (wide) w.U16(characters[k]);
    else w.U8(static_cast<uint8_t>(characters[k]));
  }
  // Zero can stand for failure because even an empty string takes at least two bytes.
  return w.ok() ? static_cast<unsigned>(w.pos()) : 0;
}

// Gives the full size including runs and phonetic data, or 0 when the header is cut short or the
// string would pass the available bytes.
uint32_t xls_STRING_len(const uint8_t* bytes, size_t available, bool short_form) {
  BiffCursor c(bytes, available);
  StringHeader h;
  uint32_t total = 0;
  if (!ReadHeader(&c, short_form ? 1 : 2, &h) || !TotalSize(h, h.count, &total)) return 0;
  return total <= available ? total : 0;
}

// The copy is NUL-terminated and comes from malloc, not from the pool. An empty string succeeds
// with a null result, and runs and phonetic data are neither copied nor checked.
BrmResult xls_STRING_dup(const xls_pool*, const uint8_t* bytes, size_t available, bool short_form, uint16_t** out) {
  if (!out) return generalErrNULLPointer;
  *out = nullptr;
  BiffCursor c(bytes, available);
  StringHeader h;
  if (!ReadHeader(&c, short_form ? 1 : 2, &h) || !c.Need(size_t(h.count) * h.width())) return kBiffErrDamaged;
  if (h.count == 0) return NO_ERROR;
  auto* text = static_cast<uint16_t*>(std::malloc((size_t(h.count) + 1) * sizeof(uint16_t)));
  if (!text) return generalErrMemoryError;
  Widen(&c, h.count, h.width(), text);
  text[h.count] = 0;
  *out = text;
  return NO_ERROR;
}

// For strings whose count is stored elsewhere. The characters buffer must hold count + 1 entries.
// Only the characters are checked against the available bytes, so total_size may exceed them when
// runs or phonetic data follow.
BrmResult xls_read_string_without_len(const uint8_t* bytes, size_t available, unsigned count,
                                      uint16_t* characters, uint32_t* total_size) {
  if (!characters) return generalErrNULLPointer;
  BiffCursor c(bytes, available);
  StringHeader h;
  if (!ReadHeader(&c, 0, &h) || !c.Need(size_t(count) * h.width())) return kBiffErrDamaged;
  uint32_t total = 0;
  if (!TotalSize(h, count, &total)) return kBiffErrDamaged;
  Widen(&c, count, h.width(), characters);
  characters[count] = 0;
  if (total_size) *total_size = total;
  return NO_ERROR;
}

// The same parse from a stream position, reading the characters in pieces so that no buffer for
// the whole string is needed.
BrmResult xls_read_string_without_len(brm_io* io, uint32_t position, unsigned count, uint16_t* characters,
                                      uint32_t* total_size) {
  if (!characters) return generalErrNULLPointer;
  // Without a count the header is at most 1 + 2 + 4 = 7 bytes.
  uint8_t head[7];
  unsigned size = io && io->get_size ? io->get_size(io->context) : 0;
  // Near the end of the stream fewer bytes are requested, so a short header there can still be
  // read. A position at or past the end gives EOF.
  unsigned avail = position < size ? std::min<unsigned>(sizeof head, size - position) : 0;
  BrmResult rc = avail ? io_read_exact(io, head, avail, position) : vfileErrEOF;
  if (rc != NO_ERROR) return rc;
  BiffCursor c(head, avail);
  StringHeader h;
  if (!ReadHeader(&c, 0, &h)) return kBiffErrDamaged;
  uint32_t at = 0;
  if (!AddOk(position, h.size, &at)) return kBiffErrDamaged;
  uint8_t chunk[512];
  // 512 narrow or 256 wide characters; dividing by the width keeps a wide character from being
  // split between two chunks.
  unsigned per_chunk = sizeof chunk / h.width();
  for (unsigned done = 0; done < count;) {
    unsigned n = std::min(count - done, per_chunk);
    rc = io_read_exact(io, chunk, n * h.width(), at);
    if (rc != NO_ERROR) return rc;
    BiffCursor read(chunk, n * h.width());
    Widen(&read, n, h.width(), characters + done);
    done += n;
    at += n * h.width();
  }
  characters[count] = 0;
  uint32_t total = 0;
  if (!TotalSize(h, count, &total)) return kBiffErrDamaged;
  if (total_size) *total_size = total;
  return NO_ERROR;
}

namespace {

// One string read over CONTINUE records.
class StringReader {
 public:
  // A scratch buffer, when given, must hold kBiffRecordBufferSize bytes; otherwise the smaller
  // local one serves. It only affects how many characters are read at once.
  StringReader(const xls_pool* pool, brm_io* io, uint32_t position, uint32_t left, uint32_t* record_start,
               uint8_t* scratch, biff_string* out, unsigned flags)
      : pool_(pool), io_(io), pos_(position), left_(left), record_start_(record_start), out_(out), flags_(flags),
        chunk_(scratch ? scratch : local_), chunk_size_(scratch ? kBiffRecordBufferSize : sizeof local_) {}

  // Each pass takes what the current record holds, and a later part is held back until the one
  // before it is complete. With 10 characters of which 6 fit, the first pass copies 6, the next
  // enters the CONTINUE, reads its option byte and copies 4 before any runs.
  BrmResult Run() {
    BrmResult rc = left_ == 0 ? EnterContinue() : NO_ERROR;
    if (rc == NO_ERROR) rc = ReadHeaderHere();
    if (rc == NO_ERROR) rc = Allocate();
    while (rc == NO_ERROR) {
      if ((rc = CopyCharacters()) != NO_ERROR) break;
      if ((rc = CopyRuns()) != NO_ERROR) break;
      if ((rc = CopyPhonetic()) != NO_ERROR) break;
      if (Done()) break;
      rc = EnterContinue();
      // Only resumed characters are preceded by an option byte; runs and phonetic data go on
      // directly after the CONTINUE header.
      if (rc == NO_ERROR && chars_done_ < header_.count) rc = ReadContinueOption();
    }
    // On failure the partly filled blocks are released and the caller's string is not touched.
    if (rc != NO_ERROR) {
      std::free(characters_);
      xls_pool_free(pool_, runs_);
      xls_pool_free(pool_, phonetic_);
      return rc;
    }
    if (characters_) characters_[header_.count] = 0;
    if (out_) {
      *out_ = biff_string{};
      out_->characters = characters_;
      // The sizes come from the header even when the flags did not ask for the block, so a
      // non-zero size can go with a null pointer.
      out_->run_count = header_.run_count;
      out_->runs = runs_;
      out_->phonetic_size = header_.phonetic_size;
      out_->phonetic = phonetic_;
    }
    return NO_ERROR;
  }
  uint32_t position() const { return pos_; }
  uint32_t left() const { return left_; }

 private:
  bool Done() const {
    return chars_done_ == header_.count && runs_done_ == uint32_t(header_.run_count) * 4 &&
           phonetic_done_ == header_.phonetic_size;
  }

  // Keeps pos_ and left_ in step and refuses to move beyond the current record.
  BrmResult Advance(uint32_t n) {
    if (!AddOk(pos_, n, &pos_) || n > left_) return kBiffErrDamaged;
    left_ -= n;
    return NO_ERROR;
  }

  // Needs left_ to be 0, so that pos_ is at the next record's header. The copy steps ensure this
  // by failing when an unfinished part leaves bytes behind.
  BrmResult EnterContinue() {
    uint16_t opcode = 0, length = 0;
    BrmResult rc = cel_read_header(io_, pos_, &opcode, &length);
    if (rc != NO_ERROR) return rc;
    if (opcode != BIFF_CONTINUE || length > kBiffMaxBody) return kBiffErrDamaged;
    // The caller uses this start to compute offsets within the record, so it is the header's
    // position and not the body's.
    if (record_start_) *record_start_ = pos_;
    if (!AddOk(pos_, kBiffHeaderSize, &pos_)) return kBiffErrDamaged;
    left_ = length;
    return NO_ERROR;
  }

  BrmResult ReadContinueOption() {
    if (left_ == 0) return kBiffErrDamaged;
    uint8_t option = 0;
    BrmResult rc = io_read_exact(io_, &option, 1, pos_);
    if (rc != NO_ERROR) return rc;
    // The width may change from record to record: narrow characters can be followed by wide ones
    // in the next.
    width_ = (option & kBiffStrWide) ? 2 : 1;
    return Advance(1);
  }

  BrmResult ReadHeaderHere() {
    uint8_t head[11];
    unsigned avail = std::min<uint32_t>(left_, sizeof head);
    bool short_form = flags_ & kBiffReadShort;
    // The count and the option byte are the least a header can have.
    if (avail < (short_form ? 2u : 3u)) return kBiffErrDamaged;
    BrmResult rc = io_read_exact(io_, head, avail, pos_);
    if (rc != NO_ERROR) return rc;
    BiffCursor c(head, avail);
    if (!ReadHeader(&c, short_form ? 1 : 2, &header_)) return kBiffErrDamaged;
    width_ = header_.width();
    // The header never splits, but the characters may all start in the next CONTINUE record.
    if (header_.size > left_) return kBiffErrDamaged;
    if ((rc = Advance(header_.size)) != NO_ERROR) return rc;
    // A phonetic block cannot be larger than what is left of the stream.
    unsigned size = io_->get_size ? io_->get_size(io_->context) : 0;
    // This comes before Allocate, which would otherwise request a block of whatever 32-bit size
    // the header states.
    if (pos_ > size || header_.phonetic_size > size - pos_) return kBiffErrDamaged;
    return NO_ERROR;
  }

  // Allocates only the parts that the flags ask for and that are not empty. A pointer left null
  // makes the copy steps skip those bytes.
  BrmResult Allocate() {
    if ((flags_ & kBiffKeepCharacters) && header_.count) {
      // The extra entry is for the terminator that Run stores at the end.
      characters_ = static_cast<uint16_t*>(std::malloc((size_t(header_.count) + 1) * sizeof(uint16_t)));
      if (!characters_) return generalErrMemoryError;
    }
    if ((flags_ & kBiffKeepRuns) && header_.run_count) {
      runs_ = static_cast<uint8_t*>(xls_pool_alloc(pool_, size_t(header_.run_count) * 4));
      if (!runs_) return generalErrMemoryError;
    }
    if ((flags_ & kBiffKeepPhonetic) && header_.phonetic_size) {
      phonetic_ = static_cast<uint8_t*>(xls_pool_alloc(pool_, header_.phonetic_size));
      if (!phonetic_) return generalErrMemoryError;
    }
    return NO_ERROR;
  }

  // Reads n bytes at the position into dest, or skips them when dest is null.
  BrmResult Take(uint8_t* dest, uint32_t n) {
    // Skipping only moves the position and does not read the stream.
    if (dest) {
      BrmResult rc = io_read_exact(io_, dest, n, pos_);
      if (rc != NO_ERROR) return rc;
    }
    return Advance(n);
  }

  BrmResult CopyCharacters() {
    while (chars_done_ < header_.count && left_ > 0) {
      // Whole characters only. With 5 bytes left and width 2 this takes 2 characters; the next
      // round has 1 byte left, gets n = 0 and reports damage.
      unsigned n = std::min<uint32_t>(header_.count - chars_done_, left_ / width_);
      n = std::min<unsigned>(n, chunk_size_ / width_);
      if (n == 0) return kBiffErrDamaged;
      BrmResult rc = Take(characters_ ? chunk_ : nullptr, n * width_);
      if (rc != NO_ERROR) return rc;
      if (characters_) {
        BiffCursor read(chunk_, n * width_);
        Widen(&read, n, width_, characters_ + chars_done_);
      }
      chars_done_ += n;
    }
    if (chars_done_ < header_.count && left_ > 0) return kBiffErrDamaged;
    return NO_ERROR;
  }

  BrmResult CopyRuns() {
    if (chars_done_ < header_.count) return NO_ERROR;
    uint32_t total = uint32_t(header_.run_count) * 4;
    // Rounds down to whole 4-byte runs. If 10 bytes are left and 12 are due, 8 are taken, and the
    // 2 left over make the record damaged.
    uint32_t n = std::min(total - runs_done_, left_ & ~3u);
    BrmResult rc = Take(runs_ ? runs_ + runs_done_ : nullptr, n);
    if (rc != NO_ERROR) return rc;
    runs_done_ += n;
    if (runs_done_ < total && left_ > 0) return kBiffErrDamaged;
    return NO_ERROR;
  }

  BrmResult CopyPhonetic() {
    if (chars_done_ < header_.count || runs_done_ < uint32_t(header_.run_count) * 4) return NO_ERROR;
    // Phonetic bytes have no unit to keep whole, so they may break at any byte.
    uint32_t n = std::min(header_.phonetic_size - phonetic_done_, left_);
    BrmResult rc = Take(phonetic_ ? phonetic_ + phonetic_done_ : nullptr, n);
    if (rc == NO_ERROR) phonetic_done_ += n;
    return rc;
  }

  const xls_pool* pool_;
  brm_io* io_;
  uint32_t pos_;
  // Unread bytes in the body of the record that pos_ is in.
  uint32_t left_;
  uint32_t* record_start_;
  biff_string* out_;
  unsigned flags_;
  uint8_t local_[1024];
  uint8_t* chunk_;
  unsigned chunk_size_;
  StringHeader header_;
  // Width in the current record, replaced at each CONTINUE that resumes characters.
  unsigned width_ = 1;
  unsigned chars_done_ = 0;
  // Counts bytes, four to a run, unlike run_count.
  uint32_t runs_done_ = 0;
  uint32_t phonetic_done_ = 0;
  uint16_t* characters_ = nullptr;
  uint8_t* runs_ = nullptr;
  uint8_t* phonetic_ = nullptr;
};

}  // namespace

// Reads one string and moves position and left past it. These two change only on success, but
// record_start may already have moved when a later step fails.
BrmResult xls_read_string(const xls_pool* pool, brm_io* io, uint32_t* position, uint32_t* left,
                          uint32_t* record_start, uint8_t* scratch, biff_string* out, unsigned flags) {
  if (!io || !position || !left) return generalErrNULLPointer;
  // With no output every keep flag is dropped, so nothing is allocated and the string is merely
  // stepped over, as the EXTSST writer does.
  if (!out) flags &= kBiffReadShort;
  StringReader reader(pool, io, *position, *left, record_start, scratch, out, flags);
  BrmResult rc = reader.Run();
  if (rc != NO_ERROR) return rc;
  *position = reader.position();
  *left = reader.left();
  return NO_ERROR;
}

namespace {

// The record being built in a buffer, flushed at the write position when it is full.
class RecordAppender {
 public:
  // Either target may be null. The write position is the caller's variable and advances with each
  // flush, whichever targets are given.
  RecordAppender(uint8_t* record, brm_io* in_place, io_diff* diff, uint32_t* write_position, unsigned max_body)
      : record_(record), in_place_(in_place), diff_(diff), write_position_(write_position), max_body_(max_body) {}

  // Relies on the length not exceeding max_body, which xls_append_string_to_rec checks before it
  // makes the appender.
  unsigned room() const { return max_body_ - length(); }
  unsigned length() const { return biff_record_length(record_); }

  void Put(const void* bytes, unsigned n) {
    // Does not check the space, so callers compare with room() first. The length in the record's
    // own header serves as the write offset.
    std::memcpy(record_ + kBiffHeaderSize + length(), bytes, n);
    SetLength(length() + n);
  }
  void PutU8(uint8_t v) { Put(&v, 1); }
  void PutU16(uint16_t v) {
    uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    Put(b, 2);
  }
  void PutU32(uint32_t v) {
    uint8_t b[4];
    for (int k = 0; k < 4; ++k) b[k] = static_cast<uint8_t>(v >> (8 * k));
    Put(b, 4);
  }
  uint8_t* At(unsigned body_offset) { return record_ + kBiffHeaderSize + body_offset; }

  // Writes the record out and starts an empty CONTINUE record.
  BrmResult FlushAndContinue() {
    unsigned size = kBiffHeaderSize + length();
    if (in_place_) {
      BrmResult rc = cel_write_record(in_place_, *write_position_, record_);
      if (rc != NO_ERROR) return rc;
    }
    if (diff_) {
      uint32_t cursor = *write_position_;
      BrmResult rc = insert_at_cursor(diff_, record_, size, &cursor);
      if (rc != NO_ERROR) return rc;
    }
    if (!AddOk(*write_position_, size, write_position_)) return kBiffErrDamaged;
    // The buffer is reused from its start: setting the length to 0 discards the body that was just
    // written.
    biff_set_record_header(record_, BIFF_CONTINUE, 0);
    return NO_ERROR;
  }

 private:
  void SetLength(unsigned n) { biff_set_record_header(record_, biff_record_opcode(record_), static_cast<uint16_t>(n)); }

  uint8_t* record_;
  brm_io* in_place_;
  io_diff* diff_;
  uint32_t* write_position_;
  unsigned max_body_;
};

// Appends a block of whole units (4-byte runs, or single phonetic bytes) over as many records as needed.
BrmResult AppendBlock(RecordAppender* rec, const uint8_t* bytes, uint32_t total, unsigned unit) {
  uint32_t done = 0;
  bool just_flushed = false;
  while (done < total) {
    // Only whole units go in: a room of 10 takes 8 bytes of runs. When not even one unit fits, the
    // record is flushed.
    uint32_t n = std::min<uint32_t>(total - done, rec->room() / unit * unit);
    if (n == 0) {
      // If a fresh record cannot take one unit either, flushing again would never end.
      if (just_flushed) return kBiffErrDamaged;
      BrmResult rc = rec->FlushAndContinue();
      if (rc != NO_ERROR) return rc;
      just_flushed = true;
      continue;
    }
    rec->Put(bytes + done, n);
    done += n;
    just_flushed = false;
  }
  return NO_ERROR;
}

}  // namespace

// Appends the string to a partly filled record, writing out each record that fills up. The last
// one stays in the buffer unwritten, so the caller must write it after the final string.
BrmResult xls_append_string_to_rec(const xls_pool*, uint8_t* record, brm_io* in_place, io_diff* diff,
                                   uint32_t* write_position, unsigned max_body, bool short_form,
                                   const biff_string* string) {
  if (!record || !write_position || !string) return generalErrNULLPointer;
  if (max_body > kBiffMaxBody || biff_record_length(record) > max_body) return kBiffErrDamaged;
  if ((string->run_count && !string->runs) || (string->phonetic_size && !string->phonetic))
    return generalErrInvalidParameter;
  const uint16_t* chars = string->characters;
  uint32_t count = ucs2_len(chars);
  if (count > (short_form ? 255u : 0xFFFFu)) count = short_form ? 255 : 0xFFFF;
  unsigned count_size = short_form ? 1 : 2;
  // The header must stay in one record, and the first character is kept with it. Long form with
  // runs and a wide first character needs 2 + 1 + 2 + 2 = 7 bytes.
  unsigned needed = count_size + 1 + (string->run_count ? 2 : 0) + (string->phonetic_size ? 4 : 0);
  if (count) needed += chars[0] > 255 ? 2 : 1;
  if (max_body < needed) return kBiffErrDamaged;

  RecordAppender rec(record, in_place, diff, write_position, max_body);
  BrmResult rc = NO_ERROR;
  if (rec.room() < needed && (rc = rec.FlushAndContinue()) != NO_ERROR) return rc;
  if (short_form) rec.PutU8(static_cast<uint8_t>(count));
  else rec.PutU16(static_cast<uint16_t>(count));
  // The offset is remembered because the width is known only once the characters for this record
  // are chosen.
  unsigned option_at = rec.length();
  uint8_t option = (string->run_count ? kBiffStrRuns : 0) | (string->phonetic_size ? kBiffStrPhonetic : 0);
  rec.PutU8(option);
  if (string->run_count) rec.PutU16(string->run_count);
  if (string->phonetic_size) rec.PutU32(string->phonetic_size);

  bool just_flushed = false;
  for (uint32_t done = 0; done < count;) {
    // First assumes one byte per character. With a room of 10 and a wide character among the next
    // 10, only 5 are written, all as two bytes, even if the wide one comes later.
    uint32_t fit = std::min<uint32_t>(count - done, rec.room());
    bool wide = std::any_of(chars + done, chars + done + fit, [](uint16_t ch) { return ch > 255; });
    uint32_t n = wide ? std::min<uint32_t>(count - done, rec.room() / 2) : fit;
    if (n == 0) {
      if (just_flushed) return kBiffErrDamaged;
      if ((rc = rec.FlushAndContinue()) != NO_ERROR) return rc;
      option_at = rec.length();
      rec.PutU8(0);
      just_flushed = true;
      continue;
    }
    // Sets the bit in the current record's option byte only, so each record has its own width.
    if (wide) *rec.At(option_at) |= kBiffStrWide;
    for (uint32_t k = 0; k < n; ++k) {
      if (wide) rec.PutU16(chars[done + k]);
      else rec.PutU8(static_cast<uint8_t>(chars[done + k]));
    }
    done += n;
    just_flushed = false;
    if (done < count) {
      if ((rc = rec.FlushAndContinue()) != NO_ERROR) return rc;
      option_at = rec.length();
      // StringReader expects this byte at the start of a record that resumes characters. It starts
      // as narrow and is patched when the characters turn out wide.
      rec.PutU8(0);
      just_flushed = true;
    }
  }
  // Runs follow the last character in the same record where room remains, and their CONTINUE
  // records get no option byte.
  rc = AppendBlock(&rec, string->runs, uint32_t(string->run_count) * 4, 4);
  if (rc != NO_ERROR) return rc;
  return AppendBlock(&rec, string->phonetic, string->phonetic_size, 1);
}
