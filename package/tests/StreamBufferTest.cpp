/*
 * Exercises a buffered window over one region of a shared stream: edits gather in the window, and
 * a flush, or an edit too big for the window, carries them to the stream. When the region's length
 * changes, listeners get a size notice before bytes move and a shift notice after. The fixed cases
 * run on a private working file behind a stream that logs its changes, with a listener that keeps
 * the file's bytes at each notice. The last test drives three buffers over neighbouring regions
 * through random edits and compares the file with a plain byte string. There a buffer must be
 * flushed before another is used.
 */
#include "package/stream/DStreamBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "package/messages/DListenerManager.h"
#include "package/messages/MessageTypes.h"
#include "package/stream/DShiftNotifyMessage.h"
#include "package/stream/DSizeNotifyMessage.h"
#include "platform/core/VFile.h"
#include "platform/core/VFileStream.h"

namespace {

// A shift stream that passes every call to a working file's stream and records what changed it.
class CountingStream : public IBrmShiftStream {
 public:
  // The position is taken before the call, so for a write it is the offset of the first byte
  // written. For 'S', n is the new size and not a count of bytes.
  struct Event {
    char kind;  // 'W' write, 'I' insert, 'D' delete, 'S' set size
    unsigned at;
    unsigned n;
  };
  // Keeps a plain pointer: the inner stream belongs to the caller and must outlive this object.
  explicit CountingStream(VFileStream* inner) : inner(inner) {}
  // The count is constant because the object is a member of WorkingStream and never deletes
  // itself.
  unsigned AddRefStream() override { return 1; }
  unsigned ReleaseStream() override { return 1; }
  BrmResult Read(unsigned n, void* data, unsigned* count) override { return inner->Read(n, data, count); }
  BrmResult Write(unsigned n, const void* data, unsigned* count) override {
    // Recorded before the call is passed on, since the write moves the position that Record reads.
    Record('W', n);
    return inner->Write(n, data, count);
  }
  BrmResult Seek(unsigned offset, SeekMode mode) override { return inner->Seek(offset, mode); }
  BrmResult Tell(unsigned* position) override { return inner->Tell(position); }
  BrmResult GetSize(unsigned* size) override { return inner->GetSize(size); }
  BrmResult SetSize(unsigned size) override {
    Record('S', size);
    return inner->SetSize(size);
  }
  BrmResult Copy(IBrmStream* source) override { return inner->Copy(source); }
  BrmResult Insert(unsigned n, const void* data) override {
    Record('I', n);
    return inner->Insert(n, data);
  }
  BrmResult Delete(unsigned n) override {
    Record('D', n);
    return inner->Delete(n);
  }
  std::vector<Event> events;

 private:
  void Record(char kind, unsigned n) {
    unsigned at = 0;
    inner->Tell(&at);
    events.push_back({kind, at, n});
  }
  VFileStream* inner;
};

// A private working file holding the given bytes, reached through a counting shift stream.
struct WorkingStream {
  // The counting stream takes the address of fileStream, which is declared before it and so is
  // already constructed. The content goes straight into the file before the stream is set up, so
  // it leaves no event behind.
  explicit WorkingStream(const std::string& content) : counting(&fileStream) {
    EXPECT_EQ(file.Init(), NO_ERROR);
    EXPECT_EQ(file.Create(), NO_ERROR);
    EXPECT_EQ(file.Open(VFile::kReadWrite), NO_ERROR);
    unsigned written = 0;
    if (!content.empty()) EXPECT_EQ(file.Write(static_cast<unsigned>(content.size()), content.data(), &written), NO_ERROR);
    EXPECT_EQ(fileStream.InitWritable(&file, false), NO_ERROR);
  }
  ~WorkingStream() { file.Destroy(); }
  // Reads the file itself and not through the counting stream, so looking at it adds no event.
  // Edits still held in a buffer's window do not show here.
  std::string Bytes() {
    unsigned size = 0;
    fileStream.GetSize(&size);
    std::string out(size, '\0');
    unsigned got = 0;
    if (size > 0) file.ReadAt(0, size, &out[0], &got);
    // A short read shows as a shorter string rather than as trailing zeros.
    out.resize(got);
    return out;
  }
  VFile file;
  VFileStream fileStream;
  CountingStream counting;
};

// The C++ standard fixes the generator's sequence, so a seed gives the same bytes in every run. In
// random bytes a move that is off by one shows up, as it might not in repeated text.
std::string Pattern(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(random() & 0xFF);
  return out;
}

struct Notice {
  unsigned type;
  uint32_t origin;
  int32_t change;
  uint32_t identifier;
  IBrmShiftStream* stream;
  std::string fileAtNotice;
};

// Records every notice with the file as it stood when the notice came.
class RecordingListener : public IListener {
 public:
  explicit RecordingListener(WorkingStream* working) : working(working) {}
  BrmResult HandleMessage(uint32_t channel, IMessage* message) override {
    EXPECT_EQ(channel, static_cast<uint32_t>(kChannelStreamShift));
    // The cast is unchecked: it relies on this channel carrying only messages derived from
    // DStreamNotifyMessage.
    auto* notice = static_cast<DStreamNotifyMessage*>(message);
    notices.push_back({message->GetType(), notice->GetOrigin(), notice->GetChange(), notice->GetDataIdentifier(),
                       notice->GetStream(), working->Bytes()});
    // The notice is stored first, so a refused shift notice still appears in the list. Size
    // notices are never refused.
    if (message->GetType() == kMessageShiftNotify && failShift) return wdmErrBadDataListenerType;
    return NO_ERROR;
  }
  WorkingStream* working;
  std::vector<Notice> notices;
  bool failShift = false;
};

// Members are built in declaration order: the listener takes the address of the working stream,
// and it is registered once all three exist.
struct Fixture {
  explicit Fixture(const std::string& content) : working(content), listener(&working) {
    EXPECT_EQ(manager.RegisterListener(kChannelStreamShift, &listener), NO_ERROR);
  }
  WorkingStream working;
  DListenerManager manager;
  RecordingListener listener;
};

// The region covers file offsets 50 to 149, so position 100 is its end, at offset 150. No byte of
// the region is left to overwrite there, so the ten bytes are inserted: the region becomes 110
// long, the file 310, and the bytes from 150 on move up by 10.
TEST(StreamBuffer, WritingAtTheEndOfABoundedRegionGrowsItAtFlush) {
  const std::string content = Pattern(300, 1);
  Fixture f(content);
  DStreamBuffer buffer;
  ASSERT_EQ(buffer.Load(&f.working.counting, &f.manager, 7, 50, 100, 4096, 90), NO_ERROR);
  ASSERT_EQ(buffer.SetPosition(0, 100), NO_ERROR);
  unsigned count = 10;
  ASSERT_EQ(buffer.WriteData("0123456789", &count), NO_ERROR);
  EXPECT_EQ(count, 10u);
  EXPECT_EQ(buffer.GetRegionLength(), 110u);
  EXPECT_TRUE(f.working.counting.events.empty()) << "edits stay in the window until the flush";
  EXPECT_TRUE(f.listener.notices.empty());
  ASSERT_EQ(buffer.Flush(), NO_ERROR);
  ASSERT_EQ(f.listener.notices.size(), 2u);
  EXPECT_EQ(f.listener.notices[0].type, static_cast<unsigned>(kMessageSizeNotify));
  EXPECT_EQ(f.listener.notices[1].type, static_cast<unsigned>(kMessageShiftNotify));
  // Both notices carry the same values, and their origin is the start of the region, 50, not the
  // place of the edit, 150.
  for (const Notice& n : f.listener.notices) {
    EXPECT_EQ(n.origin, 50u);
    EXPECT_EQ(n.change, 10);
    EXPECT_EQ(n.identifier, 7u);
    EXPECT_EQ(n.stream, &f.working.counting);
  }
  EXPECT_EQ(f.listener.notices[0].fileAtNotice, content) << "the size notice comes before any byte moves";
  EXPECT_EQ(f.listener.notices[1].fileAtNotice.size(), 310u) << "the shift notice comes after";
  std::string expected = content;
  expected.insert(150, "0123456789");
  EXPECT_EQ(f.working.Bytes(), expected);
}

// Bytes 90 to 99 lie inside a region of 200, so its length stays and nothing behind it has to
// move; hence no notice even after the flush.
TEST(StreamBuffer, OverwritingInsideTheRegionAnnouncesNothing) {
  const std::string content = Pattern(300, 2);
  Fixture f(content);
  DStreamBuffer buffer;
  ASSERT_EQ(buffer.Load(&f.working.counting, &f.manager, 1, 0, 200, 512, 50), NO_ERROR);
  ASSERT_EQ(buffer.SetPosition(0, 90), NO_ERROR);
  // Without a count the call is refused and must leave the position at 90, where the write below
  // is expected to land.
  ASSERT_EQ(buffer.WriteData("abcdefghij", nullptr), generalErrInvalidParameter);
  unsigned count = 10;
  ASSERT_EQ(buffer.WriteData("abcdefghij", &count), NO_ERROR);
  ASSERT_EQ(buffer.Flush(), NO_ERROR);
  EXPECT_TRUE(f.listener.notices.empty());
  std::string expected = content;
  expected.replace(90, 10, "abcdefghij");
  EXPECT_EQ(f.working.Bytes(), expected);
  EXPECT_EQ(buffer.GetRegionLength(), 200u);
}

// Reading 4090 bytes of a 4096-byte window leaves 6 before its end, so an insertion of 100 cannot
// be held there. It reaches the stream within the call, which is why the file is checked without a
// Flush.
TEST(StreamBuffer, AnInsertionThatDoesNotFitGoesToTheStreamAtOnce) {
  const std::string content = Pattern(6000, 3);
  Fixture f(content);
  DStreamBuffer buffer;
  ASSERT_EQ(buffer.Load(&f.working.counting, &f.manager, 1, 0, DStreamBuffer::kUnbounded, 4096, 100), NO_ERROR);
  std::string head(4090, '\0');
  unsigned count = 4090;
  ASSERT_EQ(buffer.ReadData(&head[0], &count), NO_ERROR);
  ASSERT_EQ(count, 4090u);
  const std::string inserted = Pattern(100, 4);
  ASSERT_EQ(buffer.InsertData(100, inserted.data()), NO_ERROR);
  ASSERT_EQ(f.listener.notices.size(), 2u) << "both notices before the call returns";
  EXPECT_EQ(f.listener.notices[0].change, 100);
  EXPECT_EQ(f.listener.notices[0].fileAtNotice, content);
  EXPECT_EQ(f.listener.notices[1].change, 100);
  std::string expected = content;
  expected.insert(4090, inserted);
  EXPECT_EQ(f.working.Bytes(), expected);
  // The position ends after the inserted bytes: 4090 + 100.
  EXPECT_EQ(buffer.GetRegionPosition(), 4190u);
}

// With a refill of 100 percent the window holds 512 bytes. After 510 are read 2 remain, so
// removing 5 reaches past what is buffered.
TEST(StreamBuffer, RemovingPastTheBufferedDataGoesToTheStream) {
  const std::string content = Pattern(3000, 5);
  Fixture f(content);
  DStreamBuffer buffer;
  ASSERT_EQ(buffer.Load(&f.working.counting, &f.manager, 1, 0, 2000, 512, 100), NO_ERROR);
  std::string head(510, '\0');
  unsigned count = 510;
  ASSERT_EQ(buffer.ReadData(&head[0], &count), NO_ERROR);
  // 2000 - 510 leaves 1490 bytes in the region, so 1491 is one too many. The refusal must change
  // nothing, since the removal after it is checked against the untouched content.
  ASSERT_EQ(buffer.RemoveData(1491), generalErrInvalidParameter) << "past the bounded region";
  ASSERT_EQ(buffer.RemoveData(5), NO_ERROR);
  ASSERT_EQ(f.listener.notices.size(), 2u);
  EXPECT_EQ(f.listener.notices[0].change, -5);
  EXPECT_EQ(f.listener.notices[1].change, -5);
  EXPECT_EQ(buffer.GetRegionLength(), 1995u);
  std::string expected = content;
  expected.erase(510, 5);
  EXPECT_EQ(f.working.Bytes(), expected);
}

TEST(StreamBuffer, PositionsPastTheStreamOrBeyondFourGigabytesAreRefused) {
  const std::string content = Pattern(1000, 6);
  Fixture f(content);
  DStreamBuffer buffer;
  ASSERT_EQ(buffer.Load(&f.working.counting, &f.manager, 1, 100, DStreamBuffer::kUnbounded, 512, 90), NO_ERROR);
  // The region starts at 100 in a stream of 1000 bytes, so 900 is its end and the last position
  // accepted.
  EXPECT_EQ(buffer.SetPosition(0, 901), wdmErrFilePositionError);
  EXPECT_EQ(buffer.SetPosition(0, 900), NO_ERROR);
  EXPECT_EQ(buffer.SetPosition(0, -1), wdmErrFilePositionError);
  EXPECT_EQ(buffer.SetPosition(0, 0x100000000LL), wdmErrFilePositionError);
  // Added to the present position 900 in 32 bits, this offset would wrap to 884, which lies inside
  // the region.
  EXPECT_EQ(buffer.SetPosition(1, 0xFFFFFFF0LL), wdmErrFilePositionError);
  EXPECT_EQ(buffer.SetPosition(2, 0), generalErrInvalidParameter);
  // The change is reported at offset 0, before this region's start at 100, so the whole region
  // moves up by it.
  EXPECT_EQ(buffer.UpdateLocation(0, 0x7FFFFFFF), NO_ERROR);
  EXPECT_EQ(buffer.GetOrigin(), 100u + 0x7FFFFFFFu);
  // 0x80000063 plus 0x7FFFFFFF is 0x100000062, which 32 bits would cut to 98. The call must fail
  // and leave the origin as it was.
  EXPECT_EQ(buffer.UpdateLocation(0, 0x7FFFFFFF), wdmErrFilePositionError) << "never wraps";
  EXPECT_EQ(buffer.GetOrigin(), 100u + 0x7FFFFFFFu);
  EXPECT_EQ(buffer.UpdateLocation(buffer.GetOrigin(), -5), NO_ERROR) << "an offset at the origin moves nothing";
  EXPECT_EQ(buffer.GetOrigin(), 100u + 0x7FFFFFFFu);
}

// A refill takes 2048 bytes, half of 4096. Going back to 10000 starts the window at 10000 - 1024 =
// 8976, so a reader stepping backwards finds 9000 already there. Going back to 300 would start it
// below 0, so it is held at the start of the region.
TEST(StreamBuffer, ABackwardSeekRefillsFromHalfARefillBeforeTheTarget) {
  const std::string content = Pattern(20000, 7);
  Fixture f(content);
  DStreamBuffer buffer;
  ASSERT_EQ(buffer.Load(&f.working.counting, &f.manager, 1, 0, DStreamBuffer::kUnbounded, 4096, 50), NO_ERROR);
  EXPECT_EQ(buffer.GetRefillAmount(), 2048u);
  ASSERT_EQ(buffer.SetPosition(0, 15000), NO_ERROR);
  char byte = 0;
  unsigned count = 1;
  ASSERT_EQ(buffer.ReadData(&byte, &count), NO_ERROR);
  EXPECT_EQ(buffer.GetWindowStart(), 15000u) << "a forward seek reads from the target";
  ASSERT_EQ(buffer.SetPosition(0, 10000), NO_ERROR);
  count = 1;
  ASSERT_EQ(buffer.ReadData(&byte, &count), NO_ERROR);
  EXPECT_EQ(byte, content[10000]);
  EXPECT_EQ(buffer.GetWindowStart(), 10000u - 1024u);
  ASSERT_EQ(buffer.SetPosition(0, 9000), NO_ERROR) << "inside the window: no refill";
  EXPECT_EQ(buffer.GetWindowStart(), 10000u - 1024u);
  ASSERT_EQ(buffer.SetPosition(0, 300), NO_ERROR);
  count = 1;
  ASSERT_EQ(buffer.ReadData(&byte, &count), NO_ERROR);
  EXPECT_EQ(buffer.GetWindowStart(), 0u) << "never before the region";
  EXPECT_EQ(byte, content[300]);
}

TEST(StreamBuffer, ReadingAtTheRegionEndGivesNothingAndSucceeds) {
  const std::string content = Pattern(1000, 8);
  Fixture f(content);
  DStreamBuffer bounded;
  ASSERT_EQ(bounded.Load(&f.working.counting, &f.manager, 1, 100, 300, 512, 90), NO_ERROR);
  ASSERT_EQ(bounded.SetPosition(0, 300), NO_ERROR);
  char data[16];
  unsigned count = 16;
  EXPECT_EQ(bounded.ReadData(data, &count), NO_ERROR);
  EXPECT_EQ(count, 0u);
  // Ten bytes remain from 290 to the region's end at 300, though the stream itself goes on. They
  // are file bytes 390 to 399, as the region starts at 100.
  ASSERT_EQ(bounded.SetPosition(0, 290), NO_ERROR);
  count = 16;
  EXPECT_EQ(bounded.ReadData(data, &count), NO_ERROR);
  EXPECT_EQ(count, 10u) << "a window never reaches past the region";
  EXPECT_EQ(std::string(data, 10), content.substr(390, 10));
  uint32_t value = 0;
  // ReadLong sets the count itself: it goes in as 0 and comes back as 4. The four bytes are put
  // together lowest first.
  count = 0;
  ASSERT_EQ(bounded.SetPosition(0, 0), NO_ERROR);
  ASSERT_EQ(bounded.ReadLong(&value, &count), NO_ERROR);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(value, static_cast<uint32_t>(static_cast<uint8_t>(content[100])) |
                       (static_cast<uint32_t>(static_cast<uint8_t>(content[101])) << 8) |
                       (static_cast<uint32_t>(static_cast<uint8_t>(content[102])) << 16) |
                       (static_cast<uint32_t>(static_cast<uint8_t>(content[103])) << 24));
}

// The shift notice comes after the bytes have moved, so a listener's error there must not stop the
// flush; it is only passed back. If the window stayed dirty, the second Flush could carry the same
// insertion out again.
TEST(StreamBuffer, AFlushWhoseShiftNoticeFailsStillWritesAndResetsTheWindow) {
  const std::string content = Pattern(500, 9);
  Fixture f(content);
  f.listener.failShift = true;
  DStreamBuffer buffer;
  ASSERT_EQ(buffer.Load(&f.working.counting, &f.manager, 1, 0, 200, 512, 90), NO_ERROR);
  ASSERT_EQ(buffer.SetPosition(0, 20), NO_ERROR);
  ASSERT_EQ(buffer.InsertData(4, "WXYZ"), NO_ERROR);
  EXPECT_EQ(buffer.Flush(), wdmErrBadDataListenerType);
  EXPECT_FALSE(buffer.IsDirty());
  f.listener.failShift = false;
  EXPECT_EQ(buffer.Flush(), NO_ERROR);
  std::string expected = content;
  expected.insert(20, "WXYZ");
  EXPECT_EQ(f.working.Bytes(), expected) << "the bytes moved once and the window was written";
}

TEST(StreamBuffer, FileBytesMoveInChunksFromTheRightEnd) {
  const std::string content = Pattern(100000, 10);
  Fixture f(content);
  DStreamBuffer buffer;
  ASSERT_EQ(buffer.Load(&f.working.counting, &f.manager, 1, 0, 1000, 512, 90), NO_ERROR);
  ASSERT_EQ(buffer.SetPosition(0, 1000), NO_ERROR);
  ASSERT_EQ(buffer.WriteByte(0x5A), NO_ERROR);
  ASSERT_EQ(buffer.Flush(), NO_ERROR);
  // The 99,000 bytes behind the region move up by one. The moves write at 67233, 34465, 1697 and
  // 1001, the last taking the remaining 696 bytes. Starting from the far end keeps a chunk from
  // overwriting bytes that have not been read yet.
  std::vector<CountingStream::Event>& events = f.working.counting.events;
  ASSERT_GE(events.size(), 5u);
  // 99,000 bytes after the region: four moves, the last 32768 first, then the window's write.
  EXPECT_EQ(events[0].kind, 'W');
  EXPECT_EQ(events[0].at, 100001u - 32768u);
  // Both loops leave out the last event, which is the window's own write and not a move.
  for (size_t i = 0; i + 1 < events.size(); ++i) EXPECT_LE(events[i].n, 32768u);
  for (size_t i = 1; i + 1 < events.size(); ++i) EXPECT_LT(events[i].at, events[i - 1].at);
  std::string expected = content;
  expected.insert(1000, 1, '\x5A');
  EXPECT_EQ(f.working.Bytes(), expected);
}

// The window holds 460 bytes from 0; at 400 only 60 follow, fewer than the 100 the shift drops.
TEST(StreamBuffer, AShiftDownLongerThanTheBytesAfterThePositionKeepsThePosition) {
  const std::string content = Pattern(2000, 17);
  // An open region and a bounded one are both run, because only the bounded one has a length of
  // its own to shorten, from 1500 to 1400.
  for (const uint32_t regionLength : {DStreamBuffer::kUnbounded, 1500u}) {
    SCOPED_TRACE(regionLength);
    Fixture f(content);
    DStreamBuffer buffer;
    ASSERT_EQ(buffer.Load(&f.working.counting, &f.manager, 3, 0, regionLength, 512, 90), NO_ERROR);
    std::string got(400, '\0');
    unsigned count = 400;
    ASSERT_EQ(buffer.ReadData(&got[0], &count), NO_ERROR);
    ASSERT_EQ(count, 400u);
    // Drops the 100 bytes before the position, 300 to 399, and slides what follows down. The
    // position keeps its number, 400, so the next byte read is the one that stood at 500.
    ASSERT_EQ(buffer.ShiftData(-100), NO_ERROR);
    EXPECT_EQ(buffer.GetRegionPosition(), 400u);
    if (regionLength != DStreamBuffer::kUnbounded) EXPECT_EQ(buffer.GetRegionLength(), 1400u);
    uint8_t byte = 0;
    ASSERT_EQ(buffer.ReadByte(&byte, &count), NO_ERROR);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(byte, static_cast<uint8_t>(content[500]));
    ASSERT_EQ(buffer.Flush(), NO_ERROR);
    std::string expected = content;
    expected.erase(300, 100);
    EXPECT_EQ(f.working.Bytes(), expected);
  }
}

// Sizes are held between 512 and 40960, and the refill to 100 percent at most: a size of 100
// becomes 512, and 150 percent of it still gives a refill of 512. A buffer may be loaded again,
// and it loads without a listener manager, but not without a stream.
TEST(StreamBuffer, LoadLimitsItsSizes) {
  WorkingStream working("abc");
  DStreamBuffer buffer;
  EXPECT_EQ(buffer.Load(nullptr, nullptr, 0, 0, 0, 0, 0), generalErrInvalidParameter);
  ASSERT_EQ(buffer.Load(&working.counting, nullptr, 0, 0, DStreamBuffer::kUnbounded, 100, 150), NO_ERROR);
  EXPECT_EQ(buffer.GetBufferSize(), 512u);
  EXPECT_EQ(buffer.GetRefillAmount(), 512u);
  ASSERT_EQ(buffer.Load(&working.counting, nullptr, 0, 0, DStreamBuffer::kUnbounded, DStreamBuffer::kUnbounded, 0),
            NO_ERROR);
  EXPECT_EQ(buffer.GetBufferSize(), 40960u);
  ASSERT_EQ(buffer.SetMaxBufferSize(100000), NO_ERROR);
  EXPECT_EQ(buffer.GetBufferSize(), 40960u);
  char data[3];
  unsigned count = 3;
  ASSERT_EQ(buffer.ReadData(data, &count), NO_ERROR) << "a refill of 0 percent still reads";
  EXPECT_EQ(count, 3u);
}

// ---- Model-based run: several buffers on one stream against a byte string.

struct ModelRegion {
  uint32_t origin;
  uint32_t length;  // for the open region: derived from the model's size
  bool bounded;
  // Counted from the region's origin, as GetRegionPosition gives it.
  uint64_t position;
};

// One window size for each of the three buffers, and a refill percentage they share.
struct ModelCase {
  uint32_t sizes[3];
  uint32_t fill;
  unsigned seed;
};

class StreamBufferModel : public ::testing::TestWithParam<ModelCase> {};

// Moves the other buffers' origins as the store does, and checks every notice.
class OriginMover : public IListener {
 public:
  // Notices must come in pairs: the size notice is remembered, and the shift notice after it has
  // to carry the same change and identifier.
  BrmResult HandleMessage(uint32_t channel, IMessage* message) override {
    EXPECT_EQ(channel, static_cast<uint32_t>(kChannelStreamShift));
    auto* notice = static_cast<DStreamNotifyMessage*>(message);
    const uint32_t id = notice->GetDataIdentifier();
    EXPECT_LT(id, buffers.size());
    // EXPECT_LT only reports, so this return keeps a bad identifier from indexing past the list.
    if (id >= buffers.size()) return NO_ERROR;
    EXPECT_EQ(notice->GetOrigin(), buffers[id]->GetOrigin());
    EXPECT_EQ(notice->GetStream(), stream);
    unsigned size = 0;
    stream->GetSize(&size);
    if (message->GetType() == kMessageSizeNotify) {
      EXPECT_FALSE(pending) << "a size notice without its shift notice";
      pending = true;
      pendingChange = notice->GetChange();
      pendingId = id;
      sizeAtNotice = size;
    } else {
      EXPECT_EQ(message->GetType(), static_cast<unsigned>(kMessageShiftNotify));
      EXPECT_TRUE(pending) << "a shift notice without a size notice before it";
      EXPECT_EQ(notice->GetChange(), pendingChange);
      EXPECT_EQ(id, pendingId);
      // Bytes follow the region unless it is the last one holding data.
      if (id + 1 < buffers.size() && laterBytes)
        EXPECT_EQ(static_cast<int64_t>(size), static_cast<int64_t>(sizeAtNotice) + notice->GetChange());
      pending = false;
      moved[id] += notice->GetChange();
      // The regions follow one another in index order; a later one whose origin equals the notice's
      // follows an empty region, which its offset alone cannot tell.
      for (size_t i = 0; i < buffers.size(); ++i) {
        // The sender's region changes its length but not its start, so its own origin stays.
        if (i == id) continue;
        // If region 0 is empty, regions 0 and 1 both start at 0. When region 0 then grows by 10,
        // UpdateLocation would leave region 1 in place, since an offset equal to the origin moves
        // nothing; MoveOrigin shifts it regardless. An earlier region with the same origin goes
        // through UpdateLocation and rightly stays.
        if (i > id && buffers[i]->GetOrigin() == notice->GetOrigin())
          EXPECT_EQ(buffers[i]->MoveOrigin(notice->GetChange()), NO_ERROR);
        else
          EXPECT_EQ(buffers[i]->UpdateLocation(notice->GetOrigin(), notice->GetChange()), NO_ERROR);
      }
    }
    return NO_ERROR;
  }
  // Indexed by the data identifier each buffer is loaded with.
  std::vector<DStreamBuffer*> buffers;
  IBrmShiftStream* stream = nullptr;
  bool pending = false;
  // The test sets this before edits and flushes. It is false when no bytes follow the sender's
  // region, and the stream's size is then not checked at the shift notice.
  bool laterBytes = true;
  int32_t pendingChange = 0;
  uint32_t pendingId = 0;
  unsigned sizeAtNotice = 0;
  std::vector<int64_t> moved = std::vector<int64_t>(3, 0);
};

// Each step picks a buffer and an operation, applies it to the buffer and to the model, then
// compares position and length. The model string is what the file must hold once the edits are
// flushed, and the regions tell where each buffer's part lies in it.
TEST_P(StreamBufferModel, RandomEditsMatchAByteString) {
  const ModelCase& c = GetParam();
  std::mt19937 random(c.seed);
  // Gives lo without drawing a number when hi is not above it, so callers may pass an upper bound
  // below lo. The draws depend on the seed alone, so a failing step can be replayed.
  auto uniform = [&random](uint64_t lo, uint64_t hi) {  // inclusive
    return lo >= hi ? lo : lo + random() % (hi - lo + 1);
  };
  std::string model = Pattern(30000, c.seed);
  WorkingStream working(model);
  DListenerManager manager;
  OriginMover mover;
  mover.stream = &working.counting;
  ASSERT_EQ(manager.RegisterListener(kChannelStreamShift, &mover), NO_ERROR);
  // The regions touch and cover all 30000 bytes: 0 to 3999, 4000 to 19999, and an open one from
  // 20000 to the end.
  std::vector<ModelRegion> regions{{0, 4000, true, 0}, {4000, 16000, true, 0}, {20000, 0, false, 0}};
  DStreamBuffer buffers[3];
  for (uint32_t i = 0; i < 3; ++i) {
    ASSERT_EQ(buffers[i].Load(&working.counting, &manager, i, regions[i].origin,
                              regions[i].bounded ? regions[i].length : DStreamBuffer::kUnbounded, c.sizes[i], c.fill),
              NO_ERROR);
    mover.buffers.push_back(&buffers[i]);
  }
  auto lengthOf = [&](uint32_t i) -> uint64_t {
    return regions[i].bounded ? regions[i].length : model.size() - regions[i].origin;
  };
  // A change of region i's length at a model offset moves the later regions.
  auto resize = [&](uint32_t i, int64_t change) {
    // An open region stores no length; lengthOf takes it from the model's size, so it comes out
    // right only when the model string has been edited too.
    if (regions[i].bounded) regions[i].length = static_cast<uint32_t>(regions[i].length + change);
    for (uint32_t j = i + 1; j < 3; ++j) regions[j].origin = static_cast<uint32_t>(regions[j].origin + change);
  };
  // Holds only straight after a flush, while no buffer keeps edits back. Comparing inside
  // ASSERT_TRUE keeps some 30000 binary bytes out of a failure message.
  auto checkFlushed = [&](const char* when, int step) {
    ASSERT_TRUE(working.Bytes() == model) << when << " at step " << step;
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(buffers[i].GetOrigin(), regions[i].origin) << "buffer " << i << " at step " << step;
      if (regions[i].bounded) EXPECT_EQ(buffers[i].GetRegionLength(), regions[i].length);
    }
  };
  auto laterBytes = [&](uint32_t i) {
    uint64_t later = 0;
    // Lengths are summed rather than judged by index, because removals can empty a later region.
    for (uint32_t j = i + 1; j < 3; ++j) later += lengthOf(j);
    return later > 0;
  };
  int active = -1;
  for (int step = 0; step < 300; ++step) {
    const uint32_t b = static_cast<uint32_t>(uniform(0, 2));
    if (active >= 0 && active != static_cast<int>(b)) {
      mover.laterBytes = laterBytes(static_cast<uint32_t>(active));
      // The buffers share one file, so the active one must write its edits before another reads.
      // Its notices also bring the other buffers' origins up to date.
      ASSERT_EQ(buffers[active].Flush(), NO_ERROR);
      checkFlushed("switching buffers", step);
      // The flush may have moved the position, so the model takes over the buffer's own.
      regions[active].position = buffers[active].GetRegionPosition();
    }
    active = static_cast<int>(b);
    mover.laterBytes = laterBytes(b);
    DStreamBuffer& buffer = buffers[b];
    ModelRegion& region = regions[b];
    const uint64_t length = lengthOf(b);
    uint64_t& p = region.position;
    ASSERT_EQ(buffer.GetRegionPosition(), p) << "step " << step;
    int op = static_cast<int>(uniform(0, 9));
    const uint32_t size = buffer.GetBufferSize();
    switch (op) {
      case 0: {  // seek
        // The upper bound is the length itself, since the end of a region is a valid position.
        p = uniform(0, length);
        ASSERT_EQ(buffer.SetPosition(0, static_cast<int64_t>(p)), NO_ERROR);
        break;
      }
      case 1: {  // read
        // Up to two windows long, so a read can cross refills or run past the region, where the
        // count comes back smaller.
        const unsigned n = static_cast<unsigned>(uniform(1, size * 2));
        std::string got(n, '\0');
        unsigned count = n;
        ASSERT_EQ(buffer.ReadData(&got[0], &count), NO_ERROR);
        const uint64_t expected = std::min<uint64_t>(n, length - p);
        ASSERT_EQ(count, expected) << "step " << step;
        ASSERT_EQ(got.substr(0, count), model.substr(region.origin + p, count)) << "step " << step;
        p += count;
        break;
      }
      case 2: {  // write: overwrite, then insert at a bounded region's end
        const unsigned n = static_cast<unsigned>(uniform(1, size + 100));
        const std::string data = Pattern(n, static_cast<unsigned>(step));
        unsigned count = n;
        ASSERT_EQ(buffer.WriteData(data.data(), &count), NO_ERROR);
        ASSERT_EQ(count, n);
        const uint64_t at = region.origin + p;
        // With a region of 4000, position 3990 and 30 bytes to write, 10 overwrite and 20 are
        // inserted, and the region becomes 4020 long.
        const uint64_t over = std::min<uint64_t>(n, region.bounded ? region.length - p : model.size() - at);
        model.replace(at, over, data.substr(0, over));
        model.insert(at + over, data.substr(over));
        if (region.bounded) resize(b, static_cast<int64_t>(n - over));
        p += n;
        break;
      }
      case 3: {  // insert
        // On every third step the bound rises by a whole window, so some insertions are larger
        // than the window can hold.
        const uint32_t n = static_cast<uint32_t>(uniform(1, size / 2 + (step % 3 == 0 ? size : 0)));
        const std::string data = Pattern(n, static_cast<unsigned>(step) + 1000);
        ASSERT_EQ(buffer.InsertData(n, data.data()), NO_ERROR);
        model.insert(region.origin + p, data);
        resize(b, n);
        p += n;
        break;
      }
      case 4: {  // remove
        if (p == length) break;
        const uint32_t n = static_cast<uint32_t>(uniform(1, std::min<uint64_t>(length - p, size)));
        ASSERT_EQ(buffer.RemoveData(n), NO_ERROR);
        model.erase(region.origin + p, n);
        resize(b, -static_cast<int64_t>(n));
        break;
      }
      case 5: {  // shift up, then fill the gap
        const int32_t d = static_cast<int32_t>(uniform(1, size / 4 + (step % 2 == 0 ? size : 0)));
        // The shift opens a gap of d bytes at the position without moving it. The gap's content is
        // not checked before the write below has filled it, and only then does the model gain
        // those bytes.
        ASSERT_EQ(buffer.ShiftData(d), NO_ERROR);
        const std::string data = Pattern(static_cast<size_t>(d), static_cast<unsigned>(step) + 2000);
        unsigned count = static_cast<unsigned>(d);
        ASSERT_EQ(buffer.WriteData(data.data(), &count), NO_ERROR);
        model.insert(region.origin + p, data);
        resize(b, d);
        p += static_cast<uint64_t>(d);
        break;
      }
      case 6: {  // shift down over the bytes before the position
        // The bytes just before p go while p keeps its value, so the shortened region must still
        // reach p: with a length of 1000 and p at 900, at most 100 bytes may go.
        const uint64_t most = std::min<uint64_t>(p, length - p);
        if (most == 0) break;
        const int32_t d = -static_cast<int32_t>(uniform(1, std::min<uint64_t>(most, size)));
        ASSERT_EQ(buffer.ShiftData(d), NO_ERROR);
        model.erase(region.origin + p + d, static_cast<size_t>(-d));
        resize(b, d);
        break;
      }
      case 7: {  // copy within the region
        if (length < 2) break;
        const uint32_t n = static_cast<uint32_t>(uniform(1, std::min<uint64_t>(length - p, size * 2 + 10)));
        // At the region's end uniform(1, 0) gives 1, and this check drops that copy.
        if (p + n > length) break;
        const int64_t d = static_cast<int64_t>(uniform(0, length - n)) - static_cast<int64_t>(p);
        ASSERT_EQ(buffer.CopyData(static_cast<int32_t>(d), n), NO_ERROR);
        // The source is taken out before the replace, so overlapping ranges must come out as if
        // copied from the bytes as they were. The distance may be negative, and the position does
        // not move.
        const std::string source = model.substr(region.origin + p, n);
        model.replace(region.origin + p + d, n, source);
        break;
      }
      case 8: {  // flush
        ASSERT_EQ(buffer.Flush(), NO_ERROR);
        checkFlushed("flush", step);
        p = buffer.GetRegionPosition();  // a flush leaves the position at the window's end
        ASSERT_LE(p, length);
        break;
      }
      default: {  // typed read and write
        // A long needs four whole bytes; nearer to the region's end the step does nothing.
        if (length - p >= 4) {
          uint32_t value = 0;
          unsigned count = 0;
          ASSERT_EQ(buffer.ReadLong(&value, &count), NO_ERROR);
          ASSERT_EQ(count, 4u);
          ASSERT_EQ(model.substr(region.origin + p, 4),
                    std::string({static_cast<char>(value), static_cast<char>(value >> 8),
                                 static_cast<char>(value >> 16), static_cast<char>(value >> 24)}));
          p += 4;
        }
        break;
      }
    }
    ASSERT_EQ(buffer.GetRegionPosition(), p) << "op " << op << " at step " << step;
    if (region.bounded) ASSERT_EQ(buffer.GetRegionLength(), region.length) << "op " << op << " at step " << step;
    // Both notices of a change must arrive within the step that caused it.
    ASSERT_FALSE(mover.pending);
  }
  if (active >= 0) ASSERT_EQ(buffers[active].Flush(), NO_ERROR);
  checkFlushed("the end", 300);
}

// The mixed cases place the smallest window, 512, and the largest, 40960, on different regions,
// while the others give all three buffers one size.
INSTANTIATE_TEST_SUITE_P(Sizes, StreamBufferModel,
                         ::testing::Values(ModelCase{{512, 4096, 40960}, 50, 11}, ModelCase{{4096, 40960, 512}, 90, 12},
                                           ModelCase{{40960, 512, 4096}, 100, 13}, ModelCase{{512, 512, 512}, 90, 14},
                                           ModelCase{{4096, 4096, 4096}, 100, 15},
                                           ModelCase{{40960, 40960, 40960}, 50, 16}));

}  // namespace
