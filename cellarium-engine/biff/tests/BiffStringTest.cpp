/*
 * Tests the string encodings and the shared string table built from them, in memory and over
 * overlay streams. MakeString builds a string, WriteStrings spreads strings over an SST and its
 * CONTINUE records, and ReadStrings reads them back for ExpectSame. Small body limits force splits
 * inside characters, runs and phonetic data. The last tests build tables with MakeSst and compare
 * the EXTSST entries with positions found by a separate walk. Strings from MakeString and from
 * successful reads own their buffers and are released with biff_string_free.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "cellarium-engine/biff/BiffRecords.h"
#include "cellarium-engine/biff/BiffString.h"
#include "cellarium-engine/biff/tests/BiffTestStream.h"
#include "cellarium-engine/util/Ucs2.h"

namespace officina::test {
namespace {

// Null and empty text come out equal, which the comparisons rely on because an empty string may be
// held as null.
std::u16string Text(const uint16_t* s) { return s ? std::u16string(s, s + ucs2_len(s)) : std::u16string(); }

// The short form has a one-byte count, so 300 characters are cut to 255 and the result is 2 header
// bytes plus 255.
TEST(BiffString, ShortFormKeepsAt255Characters) {
  std::u16string text(300, u'x');
  uint8_t buffer[1000];
  unsigned n = xls_STRING_write(buffer, sizeof buffer, true, reinterpret_cast<const uint16_t*>(text.data()), 300);
  EXPECT_EQ(2u + 255, n);
  EXPECT_EQ(255, buffer[0]);
  EXPECT_EQ(0, buffer[1]);
  EXPECT_EQ(n, xls_STRING_len(buffer, n, true));
  uint16_t* dup = nullptr;
  ASSERT_EQ(NO_ERROR, xls_STRING_dup(nullptr, buffer, n, true, &dup));
  EXPECT_EQ(std::u16string(255, u'x'), Text(dup));
  std::free(dup);
  // Too small a buffer gives 0 and not a shorter string: truncation applies only to the character
  // limit.
  EXPECT_EQ(0u, xls_STRING_write(buffer, 100, true, reinterpret_cast<const uint16_t*>(text.data()), 300));
}

// A single option byte covers all the characters here, so one value above 255 makes each of them
// two bytes: 3 header bytes plus 6.
TEST(BiffString, OneWideCharacterWidensTheWholeString) {
  const uint16_t text[] = {'a', 0x20AC, 'b'};
  uint8_t buffer[32];
  unsigned n = xls_STRING_write(buffer, sizeof buffer, false, text, 3);
  EXPECT_EQ(3u + 6, n);
  EXPECT_EQ(Bytes({3, 0, 1, 'a', 0, 0xAC, 0x20, 'b', 0}), Bytes(buffer, buffer + n));
  uint16_t* dup = nullptr;
  ASSERT_EQ(NO_ERROR, xls_STRING_dup(nullptr, buffer, n, false, &dup));
  EXPECT_EQ(u"a\u20ACb", Text(dup));
  std::free(dup);
  // One byte short of the 9 written, so the last character is incomplete.
  EXPECT_EQ(kBiffErrDamaged, xls_STRING_dup(nullptr, buffer, 8, false, &dup));
  const uint8_t empty[] = {0, 0, 0};
  // An empty string succeeds with a null result, so callers must judge failure by the result code
  // and not by the pointer.
  ASSERT_EQ(NO_ERROR, xls_STRING_dup(nullptr, empty, sizeof empty, false, &dup));
  EXPECT_EQ(nullptr, dup);
}

TEST(BiffString, CountsBeyondTheBytesAreRefused) {
  // count 10 but only 4 characters present; runs and phonetic data that would run past the end.
  const Bytes cases[] = {
      {10, 0, 'a', 'b', 'c', 'd'},
      {1, 8, 5, 0, 'a', 1, 2, 3, 4},
      {1, 4, 0xFF, 0xFF, 0xFF, 0xFF, 'a'},
      {1},
  };
  for (const Bytes& b : cases) {
    EXPECT_EQ(0u, xls_STRING_len(b.data(), b.size(), true));
    uint16_t* dup = nullptr;
    // Duplication is tried only where characters or the option byte are missing. In the other two
    // cases the single character is present and just the data around it is damaged.
    if (b[0] == 10 || b.size() == 1) EXPECT_EQ(kBiffErrDamaged, xls_STRING_dup(nullptr, b.data(), b.size(), true, &dup));
    EXPECT_EQ(nullptr, dup);
  }
  uint16_t chars[16];
  const Bytes option_only = {0, 'a', 'b'};
  EXPECT_EQ(kBiffErrDamaged, xls_read_string_without_len(option_only.data(), option_only.size(), 3, chars, nullptr));
  uint32_t total = 0;
  // The total counts the option byte and the characters, 1 + 2, but not the terminator added to
  // the output.
  ASSERT_EQ(NO_ERROR, xls_read_string_without_len(option_only.data(), option_only.size(), 2, chars, &total));
  EXPECT_EQ(3u, total);
  EXPECT_EQ(u"ab", Text(chars));
}

TEST(BiffString, WithoutLengthFromAStream) {
  // Option 0x09 means 16-bit characters with runs. The string starts at 2 and takes the option
  // byte, a 2-byte run count, 4 character bytes and two 4-byte runs: 15 bytes, up to the end of
  // the stream.
  OverlayStream s(Bytes{9, 9, 0x09, 2, 0, 0xAC, 0x20, 'z', 0, 1, 2, 3, 4, 5, 6, 7, 8});
  uint16_t chars[4];
  uint32_t total = 0;
  ASSERT_EQ(NO_ERROR, xls_read_string_without_len(&s.io, 2, 2, chars, &total));
  EXPECT_EQ(u"\u20ACz", Text(chars));
  EXPECT_EQ(1u + 2 + 4 + 2 * 4, total);
  EXPECT_EQ(vfileErrEOF, xls_read_string_without_len(&s.io, 2, 20, chars, &total));
}

// A string as the SST holds it: long form with runs and phonetic data.
biff_string MakeString(const std::u16string& text, uint16_t runs, uint32_t phonetic, const xls_pool* pool) {
  biff_string s{};
  s.characters = ucs2_dupl(reinterpret_cast<const uint16_t*>(text.data()), static_cast<uint32_t>(text.size()));
  s.run_count = runs;
  if (runs) {
    s.runs = static_cast<uint8_t*>(xls_pool_alloc(pool, runs * 4u));
    // Runs and phonetic data get different byte patterns, so mixing up the two blocks or shifting
    // one of them shows in the comparison.
    for (unsigned k = 0; k < runs * 4u; ++k) s.runs[k] = static_cast<uint8_t>(k * 3 + 1);
  }
  s.phonetic_size = phonetic;
  if (phonetic) {
    s.phonetic = static_cast<uint8_t*>(xls_pool_alloc(pool, phonetic));
    for (unsigned k = 0; k < phonetic; ++k) s.phonetic[k] = static_cast<uint8_t>(k * 5 + 2);
  }
  return s;
}

void ExpectSame(const biff_string& a, const biff_string& b) {
  EXPECT_EQ(Text(a.characters), Text(b.characters));
  // The sizes are asserted first because the ranges below are built from them. A failed assertion
  // leaves only this helper, not the test that called it.
  ASSERT_EQ(a.run_count, b.run_count);
  EXPECT_EQ(Bytes(a.runs, a.runs + a.run_count * 4), Bytes(b.runs, b.runs + b.run_count * 4));
  ASSERT_EQ(a.phonetic_size, b.phonetic_size);
  EXPECT_EQ(Bytes(a.phonetic, a.phonetic + a.phonetic_size), Bytes(b.phonetic, b.phonetic + b.phonetic_size));
}

// Appends strings to an SST record of bodies at most max_body long, inserted into an empty overlay.
Bytes WriteStrings(const std::vector<biff_string>& strings, unsigned max_body) {
  xls_pool pool = TestPool();
  OverlayStream s(Bytes{});
  uint8_t record[kBiffRecordBufferSize];
  biff_set_record_header(record, BIFF_SST, 8);
  // Eight zero bytes hold the place of the two counts, which these tests do not read.
  std::memset(record + 4, 0, 8);
  uint32_t at = 0;
  for (const biff_string& str : strings)
    EXPECT_EQ(NO_ERROR, xls_append_string_to_rec(&pool, record, nullptr, s.diff, &at, max_body, false, &str));
  uint32_t cursor = at;
  // Appending sends full records to the overlay and keeps the current one in the buffer. The last
  // record is therefore still pending after the loop and must be inserted here.
  EXPECT_EQ(NO_ERROR, insert_at_cursor(s.diff, record, 4 + biff_record_length(record), &cursor));
  return s.All();
}

std::vector<biff_string> ReadStrings(const Bytes& stream, size_t n, std::vector<uint32_t>* starts = nullptr) {
  xls_pool pool = TestPool();
  OverlayStream s(stream);
  std::vector<biff_string> out(n);
  // Starts behind the 4-byte header and the two counts. pos and left carry over from string to
  // string, since one string begins where the previous one ended.
  uint32_t pos = 12, left = GetU16(stream, 2) - 8, record_start = 0;
  for (auto& str : out) {
    EXPECT_EQ(NO_ERROR, xls_read_string(&pool, &s.io, &pos, &left, &record_start, nullptr, &str,
                                        kBiffKeepCharacters | kBiffKeepRuns | kBiffKeepPhonetic));
    if (starts) starts->push_back(record_start);
  }
  // Nothing may remain in the record or the stream, which catches a read that returns the right
  // text but steps too far or too little.
  EXPECT_EQ(0u, left);
  EXPECT_EQ(stream.size(), pos);
  return out;
}

TEST(BiffString, ContinuedStringsReadAndWriteBackByteForByte) {
  xls_pool pool = TestPool();
  // Narrow, wide and narrow stretches, so the width has to change between segments once the text
  // is split.
  std::u16string wide_tail = std::u16string(30, u'a') + u"\u0416\u0416\u0416" + std::u16string(20, u'b');
  std::vector<biff_string> strings = {
      MakeString(u"", 0, 0, &pool),
      MakeString(u"plain text that is long enough to span records", 0, 0, &pool),
      MakeString(wide_tail, 3, 0, &pool),
      MakeString(u"runs and phonetic", 7, 45, &pool),
      MakeString(u"\u3042\u3044\u3046", 1, 19, &pool),
  };
  // The three small limits move the split points through the header, characters, runs and phonetic
  // bytes, while 8224 holds all the strings in one record.
  for (unsigned max_body : {24u, 31u, 57u, 8224u}) {
    Bytes stream = WriteStrings(strings, max_body);
    std::vector<biff_string> back = ReadStrings(stream, strings.size());
    for (size_t k = 0; k < strings.size(); ++k) ExpectSame(strings[k], back[k]);
    // Writing what was read must give the same bytes, so reading loses nothing that the writer
    // bases its splits and widths on.
    EXPECT_EQ(stream, WriteStrings(back, max_body)) << max_body;
    for (auto& str : back) biff_string_free(&pool, &str);
  }
  for (auto& str : strings) biff_string_free(&pool, &str);
}

TEST(BiffString, EachSegmentChoosesItsOwnWidth) {
  // 16-bit characters first; the CONTINUE's option byte 0 switches to 8-bit for the rest.
  Bytes first = {4, 0, 1, 'A', 0, 'B', 0};
  Bytes sst = Rec(BIFF_SST, Cat({Bytes(8, 0), first}));
  Bytes stream = Cat({sst, Rec(BIFF_CONTINUE, {0, 'c', 'd'})});
  xls_pool pool = TestPool();
  OverlayStream s(stream);
  // left covers only the 7 string bytes in the SST record; the rest has to come from the CONTINUE.
  uint32_t pos = 12, left = static_cast<uint32_t>(first.size()), start = 0;
  biff_string str{};
  ASSERT_EQ(NO_ERROR, xls_read_string(&pool, &s.io, &pos, &left, &start, nullptr, &str, kBiffKeepCharacters));
  EXPECT_EQ(u"ABcd", Text(str.characters));
  // start ends up at the header of the record the read finished in, here the CONTINUE at 4 + 8 + 7
  // = 19.
  EXPECT_EQ(sst.size(), start);
  biff_string_free(&pool, &str);

  // Writing: only the segment with a character above 255 is widened.
  biff_string mixed = MakeString(u"abc\u0416" + std::u16string(20, u'x'), 0, 0, &pool);
  // With 14 body bytes, the first record has 8 for counts and 3 for the string header, leaving
  // room for "abc". The next takes an option byte and six 16-bit characters, the wide one and five
  // x. The remaining 15 x go out as 13 and 2 in 8-bit form, which gives the options 0, 1, 0, 0.
  Bytes written = WriteStrings({mixed}, 14);
  // Header, counts and the 16-bit character count come before the first option byte; in each
  // CONTINUE it is the first body byte.
  std::vector<uint8_t> options = {written[4 + 8 + 2]};
  for (size_t at = 4 + GetU16(written, 2); at < written.size(); at += 4 + GetU16(written, at + 2)) {
    EXPECT_EQ(BIFF_CONTINUE, GetU16(written, at));
    options.push_back(written[at + 4]);
  }
  EXPECT_EQ(Bytes({0, 1, 0, 0}), options);
  std::vector<biff_string> back = ReadStrings(written, 1);
  ExpectSame(mixed, back[0]);
  biff_string_free(&pool, &back[0]);
  biff_string_free(&pool, &mixed);
}

TEST(BiffString, DamagedStrings) {
  xls_pool pool = TestPool();
  struct Case {
    const char* what;
    Bytes stream;
    uint32_t left;
  };
  // left is what the current record still holds at position 0. In the third case, 4 bytes cover
  // the 3-byte string header and half of a 16-bit character, which may not be completed from the
  // next record. In the fifth, two runs need 8 bytes and the stream ends after 6.
  const Case cases[] = {
      {"no CONTINUE after the record", Cat({Bytes{5, 0, 0, 'a', 'b'}, Rec(0x00FD, {'c', 'd', 'e'})}), 5},
      {"header past the record", Bytes{5, 0}, 2},
      {"first character past the record", Cat({Bytes{5, 0, 1, 'a'}, Rec(BIFF_CONTINUE, {1, 'a', 0})}), 4},
      {"odd byte left for a 16-bit character",
       Cat({Bytes{2, 0, 1, 'a', 0, 'b'}, Rec(BIFF_CONTINUE, {1, 'b', 0})}), 6},
      {"runs stop while the record has bytes", Cat({Bytes{1, 0, 8, 2, 0, 'a', 1, 2, 3, 4, 5, 6}}), 12},
      {"phonetic size beyond the stream", Bytes{1, 0, 4, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}, 8},
      {"empty CONTINUE where an option byte is due", Cat({Bytes{2, 0, 0, 'a'}, Rec(BIFF_CONTINUE, {})}), 4},
      {"string at a record end without CONTINUE", Rec(0x00FD, {1, 0, 0, 'a'}), 0},
  };
  for (const Case& c : cases) {
    OverlayStream s(c.stream);
    uint32_t pos = 0, left = c.left;
    biff_string str{};
    // Flags of 0 keep nothing, yet skipping a string must find the same damage as keeping it.
    for (unsigned flags : {0u, kBiffKeepCharacters | kBiffKeepRuns | kBiffKeepPhonetic}) {
      pos = 0;
      left = c.left;
      EXPECT_EQ(kBiffErrDamaged, xls_read_string(&pool, &s.io, &pos, &left, nullptr, nullptr, &str, flags)) << c.what;
      // A failed read leaves the position alone, so the caller still knows where the bad string
      // starts.
      EXPECT_EQ(0u, pos) << c.what;
    }
  }
}

TEST(BiffString, AppendRefusesRecordsTooSmallForTheHeader) {
  xls_pool pool = TestPool();
  biff_string str = MakeString(u"\u0416x", 1, 4, &pool);
  uint8_t record[kBiffRecordBufferSize];
  biff_set_record_header(record, BIFF_SST, 0);
  uint32_t at = 0;
  OverlayStream s(Bytes{});
  // 2 + 1 + 2 + 4 + 2 = 11 bytes are needed to start the string.
  EXPECT_EQ(kBiffErrDamaged, xls_append_string_to_rec(&pool, record, nullptr, s.diff, &at, 10, false, &str));
  // Uses the same record and cursor again, so it depends on the refused call having left them
  // usable.
  EXPECT_EQ(NO_ERROR, xls_append_string_to_rec(&pool, record, nullptr, s.diff, &at, 11, false, &str));
  biff_string_free(&pool, &str);
}

// SST of n strings "s0", "s1", ... spread over records of at most max_body bytes.
Bytes MakeSst(uint32_t n, unsigned max_body) {
  xls_pool pool = TestPool();
  OverlayStream s(Bytes{});
  uint8_t record[kBiffRecordBufferSize];
  biff_set_record_header(record, BIFF_SST, 8);
  BiffWriter w = biff_record_writer(record);
  // Both counts, total and unique, are n because no string repeats.
  w.U32(n);
  w.U32(n);
  uint32_t at = 0;
  for (uint32_t k = 0; k < n; ++k) {
    std::string t = "s" + std::to_string(k);
    std::u16string u(t.begin(), t.end());
    biff_string str = MakeString(u, 0, 0, &pool);
    EXPECT_EQ(NO_ERROR, xls_append_string_to_rec(&pool, record, nullptr, s.diff, &at, max_body, false, &str));
    biff_string_free(&pool, &str);
  }
  uint32_t cursor = at;
  EXPECT_EQ(NO_ERROR, insert_at_cursor(s.diff, record, 4 + biff_record_length(record), &cursor));
  return s.All();
}

// A bucket holds at least 8 strings, and the bucket count rounds up: 100 strings need 13. At 8
// bytes an entry plus 2 for the size, 1027 entries take 8218 bytes and fit a body of 8224, but
// 1028 would not. From 8217 strings on the bucket size grows instead, to 9 at first.
TEST(BiffExtsst, BucketLayout) {
  struct Case {
    uint32_t n;
    uint16_t size;
    uint32_t buckets;
  } const cases[] = {{0, 8, 0}, {1, 8, 1}, {100, 8, 13}, {8216, 8, 1027}, {8217, 9, 1027}, {70000, 69, 1027}};
  for (const Case& c : cases) {
    uint16_t size = 0;
    uint32_t buckets = 0;
    ASSERT_TRUE(xls_extsst_layout(c.n, &size, &buckets));
    EXPECT_EQ(c.size, size) << c.n;
    EXPECT_EQ(c.buckets, buckets) << c.n;
  }
  uint16_t size;
  uint32_t buckets;
  // Spread over 1027 buckets, this many strings would need over four million in each, more than
  // the 16-bit size can hold.
  EXPECT_FALSE(xls_extsst_layout(0xFFFFFFFF, &size, &buckets));
}

TEST(BiffExtsst, EntriesPointAtEveryBucketsFirstString) {
  xls_pool pool = TestPool();
  for (uint32_t n : {0u, 100u, 3000u}) {
    Bytes sst = MakeSst(n, 200);
    // The writer overwrites in place, so zero bytes after the table make room for the largest
    // record.
    OverlayStream s(Cat({sst, Bytes(8300, 0)}));
    uint8_t buffer[kBiffRecordBufferSize];
    uint32_t position = static_cast<uint32_t>(sst.size());
    ASSERT_EQ(NO_ERROR, xls_write_EXTSST(&pool, &s.io, 0, buffer, &s.io, &position));
    Bytes all = s.All();
    size_t at = sst.size();
    EXPECT_EQ(BIFF_EXTSST, GetU16(all, at));
    uint16_t size;
    uint32_t buckets;
    ASSERT_TRUE(xls_extsst_layout(n, &size, &buckets));
    EXPECT_EQ(buckets * 8 + 2, GetU16(all, at + 2));
    EXPECT_EQ(size, GetU16(all, at + 4));
    EXPECT_EQ(at + 4 + buckets * 8 + 2, position);
    // Walk the strings independently and compare each entry.
    std::vector<uint32_t> starts;
    OverlayStream again(sst);
    uint32_t pos = 12, left = GetU16(sst, 2) - 8, record_start = 0;
    for (uint32_t k = 0; k < n; ++k) {
      // A string that begins exactly at a record end really starts after the next CONTINUE header.
      // The expected position has to step over those 4 bytes before it is compared.
      if (left == 0) {
        record_start = pos;
        left = GetU16(sst, pos + 2);
        pos += 4;
      }
      if (k % size == 0) {
        // Entries follow the 4-byte header and the 2-byte bucket size. With 8 strings to a bucket,
        // string 16 is checked against entry 2, at + 22. Each entry holds the stream position, the
        // offset from the start of its record, header included, and a zero word.
        size_t e = at + 6 + (k / size) * 8;
        EXPECT_EQ(pos, GetU32(all, e)) << k;
        EXPECT_EQ(pos - record_start, GetU16(all, e + 4)) << k;
        EXPECT_EQ(0, GetU16(all, e + 6));
      }
      biff_string str{};
      ASSERT_EQ(NO_ERROR, xls_read_string(&pool, &again.io, &pos, &left, &record_start, nullptr, &str,
                                          kBiffKeepCharacters));
      std::string t = "s" + std::to_string(k);
      EXPECT_EQ(std::u16string(t.begin(), t.end()), Text(str.characters));
      biff_string_free(&pool, &str);
    }
  }
}

TEST(BiffExtsst, MissingStringsAreDamage) {
  xls_pool pool = TestPool();
  Bytes sst = MakeSst(20, 8224);
  // Raises the low byte of the second count from 20 to 21. The walk then looks for another string
  // at the end of the record and finds EOF where a CONTINUE is due.
  sst[4 + 4] = 21;  // one more unique string than the table holds
  OverlayStream s(Cat({sst, Rec(BIFF_EOF, {})}));
  uint8_t buffer[kBiffRecordBufferSize];
  uint32_t position = 0;
  EXPECT_EQ(kBiffErrDamaged, xls_write_EXTSST(&pool, &s.io, 0, buffer, &s.io, &position));
}

}  // namespace
}  // namespace officina::test
