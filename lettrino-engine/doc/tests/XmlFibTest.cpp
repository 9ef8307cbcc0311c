// The package model's file information over scripted table streams: new and existing headers,
// refused headers, shift and size notices, the story counts.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lettrino-engine/docx-parts/DXmlFib.h"
#include "lettrino-engine/store/DStream.h"
#include "package/stream/DShiftNotifyMessage.h"
#include "package/stream/DSizeNotifyMessage.h"
#include "platform/core/VFile.h"

namespace {

using lettrino::DXmlFib;

// A table stream over a temporary file of its own, holding the bytes given. The constructor checks
// with EXPECT because gtest's ASSERT macros return from the function and can't be used in a
// constructor. The file is destroyed before the stream that hands it out is released.
struct TableStream {
  explicit TableStream(const std::vector<uint8_t>& bytes) : stream(*new lettrino::DStream) {
    VFile* file = stream.GetFile();
    EXPECT_EQ(NO_ERROR, file->Init());
    EXPECT_EQ(NO_ERROR, file->Create());
    EXPECT_EQ(NO_ERROR, file->Open(VFile::kReadWrite));
    unsigned written = 0;
    if (!bytes.empty()) EXPECT_EQ(NO_ERROR, file->Write(static_cast<unsigned>(bytes.size()), bytes.data(), &written));
  }
  ~TableStream() {
    stream.GetFile()->Destroy();
    stream.ReleaseStream();
  }
  // Reads the whole stream from its start and so moves its position. That doesn't disturb the
  // model, since Load and Flush seek to 0 before they read or write.
  std::vector<uint8_t> Bytes() {
    unsigned size = 0;
    stream.GetSize(&size);
    std::vector<uint8_t> out(size);
    unsigned got = 0;
    stream.Seek(0, IBrmStream::kFromStart);
    if (size > 0) stream.Read(size, out.data(), &got);
    return out;
  }
  lettrino::DStream& stream;
};

// Lowest byte first, as the header stores its numbers. The vector must already reach to at + 4, as
// nothing here grows it.
void PutU32(std::vector<uint8_t>* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The header position of each kind's pair.
size_t PairOffset(uint32_t kind) {
  // A second copy of the header order, so that a kind moved in only one of the two tables makes
  // the checks fail. Kind 99 is second and gives 8, kind 110 third and gives 16.
  const uint32_t order[] = {98, 99, 110, 111, 113, 106, 107, 112, 100, 101, 102, 103, 104,
                            105, 108, 109, 114, 115, 116, 117, 118, 121, 119, 120, 96, 97};
  for (size_t i = 0; i < 26; ++i)
    if (order[i] == kind) return 8 * i;
  // Also the right answer for kind 98, so callers must pass a kind from 96 to 121.
  return 0;
}

// Each case loads one byte string and checks the result and the size of the stream afterwards;
// accepted ones also check kind 99 and the main text count. Refused streams must keep their 300
// bytes.
TEST(XmlFib, LoadsNewAndExistingHeaders) {
  std::vector<uint8_t> existing(300, 0xAA);
  for (uint32_t kind = 96; kind <= 121; ++kind) {
    // Positions follow the kind's number here, not the header order, so a pair read into the wrong
    // slot shows: kind 99 gets 239, while a new header would give it 237.
    PutU32(&existing, PairOffset(kind), 236 + (kind - 96));
    PutU32(&existing, PairOffset(kind) + 4, 2);
  }
  // The seven counts follow the 26 pairs, at 26 * 8 = 208, and end at 236.
  for (int story = 0; story < 7; ++story) PutU32(&existing, 208 + 4 * story, story == 0 ? 40 : 0);
  std::vector<uint8_t> exact(existing.begin(), existing.begin() + 236);
  for (uint32_t kind = 96; kind <= 121; ++kind) PutU32(&exact, PairOffset(kind) + 4, 0);
  // With length 0 at position 236, every pair ends exactly at the end of the stream, the last
  // place Load accepts.
  for (uint32_t kind = 96; kind <= 121; ++kind) PutU32(&exact, PairOffset(kind), 236);
  std::vector<uint8_t> outside = existing;
  PutU32(&outside, PairOffset(99) + 4, 100);  // 237 + 100 passes the 300 bytes
  std::vector<uint8_t> wraps = existing;
  // With its length of 2 this pair ends at 0xFFFFFFF2, far past the stream's 300 bytes.
  PutU32(&wraps, PairOffset(110), 0xFFFFFFF0u);

  struct Case {
    const char* label;
    std::vector<uint8_t> bytes;
    BrmResult result;
    unsigned sizeAfter;
    uint32_t pos99, len99, main;
  };
  const Case cases[] = {
      {"empty: new", {}, NO_ERROR, 262, 237, 0, 0},
      {"235 bytes: new, overwritten", std::vector<uint8_t>(235, 0x55), NO_ERROR, 262, 237, 0, 0},
      {"exactly 236 bytes: existing", exact, NO_ERROR, 236, 236, 0, 40},
      {"262 and more: existing", existing, NO_ERROR, 300, 239, 2, 40},
      {"a length past the stream", outside, generalErrUnknownError, 300, 0, 0, 0},
      {"a position that wraps", wraps, generalErrUnknownError, 300, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TableStream table(c.bytes);
    DXmlFib fib;
    ASSERT_EQ(c.result, fib.Load(&table.stream));
    const std::vector<uint8_t> after = table.Bytes();
    EXPECT_EQ(c.sizeAfter, after.size());
    if (c.result != NO_ERROR) continue;
    EXPECT_EQ(c.pos99, fib.GetDataPos(99));
    EXPECT_EQ(c.len99, fib.GetDataLength(99));
    EXPECT_EQ(c.main, static_cast<uint32_t>(fib.GetMainTextCount()));
    if (c.sizeAfter == 262) {
      // The initial positions are only in the object at this point: Load writes a zero header and
      // then lengthens the stream to 262 bytes.
      EXPECT_EQ(std::vector<uint8_t>(262, 0), after) << "zeros until the next flush";
      const uint32_t expected[] = {98, 99, 110, 111, 113, 106, 107, 112, 100, 101, 102, 103, 104,
                                   105, 108, 109, 114, 115, 116, 117, 118, 121, 119, 120, 96, 97};
      for (uint32_t i = 0; i < 26; ++i) EXPECT_EQ(236 + i, fib.GetDataPos(expected[i])) << expected[i];
    }
  }
}

// Lets unique_ptr give messages back through Release instead of deleting them.
struct Releaser {
  void operator()(IMessage* message) const { message->Release(); }
};

// The steps build on each other: every position and count below includes the notices sent before
// it, and the values left at the end are the ones flushed and read back.
TEST(XmlFib, NoticesCountsAndFlush) {
  TableStream table({});
  DXmlFib fib;
  ASSERT_EQ(NO_ERROR, fib.Load(&table.stream));
  std::unique_ptr<DShiftNotifyMessage, Releaser> shiftHolder(new DShiftNotifyMessage);
  std::unique_ptr<DSizeNotifyMessage, Releaser> sizeHolder(new DSizeNotifyMessage);
  DShiftNotifyMessage& shift = *shiftHolder;
  DSizeNotifyMessage& size = *sizeHolder;
  // Kind 99 grows by 10 in place: everything from kind 110 on moves; 98 and 99 stay.
  shift.Set(0, 10, nullptr, 99);
  EXPECT_EQ(NO_ERROR, fib.HandleMessage(2002, &shift));
  EXPECT_EQ(236u, fib.GetDataPos(98));
  EXPECT_EQ(237u, fib.GetDataPos(99));
  EXPECT_EQ(248u, fib.GetDataPos(110));
  EXPECT_EQ(271u, fib.GetDataPos(97));
  // A kind at the same position as the shifted kind moves too; the shifted kind does not.
  fib.SetDataPos(100, fib.GetDataPos(111));
  // Both kinds stand at 249 now, the initial 239 of kind 111 plus the 10 of the first shift, so
  // only the kind named in the notice tells them apart.
  shift.Set(0, 5, nullptr, 111);
  fib.HandleMessage(2002, &shift);
  EXPECT_EQ(249u, fib.GetDataPos(111));
  EXPECT_EQ(254u, fib.GetDataPos(100));
  // Size notices change only the kind's length.
  size.Set(0, -4, nullptr, 121);
  // The change of -4 is applied to this length: 10 - 4 = 6.
  fib.SetDataLength(121, 10);
  fib.HandleMessage(2002, &size);
  EXPECT_EQ(6u, fib.GetDataLength(121));
  EXPECT_EQ(0u, fib.GetDataLength(120));
  // Kinds outside 96-121.
  size.Set(0, 3, nullptr, 122);
  fib.HandleMessage(2002, &size);
  // 95 and 122 lie just outside the range on either side; reading them gives 0 and setting them
  // has no effect.
  EXPECT_EQ(0u, fib.GetDataPos(95));
  EXPECT_EQ(0u, fib.GetDataPos(122));
  fib.SetDataLength(122, 5);
  EXPECT_EQ(0u, fib.GetDataLength(122));
  // Counts.
  fib.AdjustMainTextCount(12);
  // Main text alone is no subdocument; the three characters of comment text are what turns the
  // answer.
  EXPECT_FALSE(fib.HasSubDocuments());
  fib.AdjustCommentTextCount(3);
  EXPECT_TRUE(fib.HasSubDocuments());
  EXPECT_EQ(15, fib.GetTotalTextCount());
  // The bytes the notices stand for.
  ASSERT_EQ(NO_ERROR, table.stream.SetSize(300));
  // Flush writes the header; a second object reads the same values back.
  ASSERT_EQ(NO_ERROR, fib.Flush());
  // Kind 121 ends at 278 by now (position 257 + 10 + 5, length 6), past the 262 bytes of a new
  // stream, so this Load succeeds only because the stream was lengthened to 300.
  DXmlFib again;
  ASSERT_EQ(NO_ERROR, again.Load(&table.stream));
  for (uint32_t kind = 96; kind <= 121; ++kind) {
    EXPECT_EQ(fib.GetDataPos(kind), again.GetDataPos(kind)) << kind;
    EXPECT_EQ(fib.GetDataLength(kind), again.GetDataLength(kind)) << kind;
  }
  EXPECT_EQ(12, again.GetMainTextCount());
  EXPECT_EQ(3, again.GetCommentTextCount());
}

}  // namespace
