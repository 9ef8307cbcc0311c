/*
 * Checks the helpers that read and write record headers and bodies, and the walker that goes
 * through nested records. ByteFile puts given bytes in a temporary file open for writing, so a
 * test can see whether a call changed or grew it. Visits turns a walk into short texts, which
 * compares order, offset and depth at once, and Nested builds the cases for the depth limit.
 * Lengths that run too far or wrap 32 bits have to end in an error.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lanternarium-engine/ppt/PptRecord.h"
#include "lanternarium-engine/ppt/PptRecordWalker.h"
#include "lanternarium-engine/ppt/tests/support/PptBytes.h"
#include "package/tests/CompoundFile.h"
#include "platform/core/VFile.h"
#include "platform/core/ole/OleCompoundFile.h"
#include "testsupport/TestSupport.h"

namespace lanternarium {
namespace {

using test::Bytes;

// A file holding the bytes, open read-write.
struct ByteFile {
  explicit ByteFile(const Bytes& bytes) : path(officina::test::MakeTempDir() + "/stream.bin") {
    EXPECT_TRUE(officina::test::WriteFileBytes(path, bytes));
    EXPECT_EQ(file.Init(path.c_str()), NO_ERROR);
    EXPECT_EQ(file.Open(VFile::kReadWrite), NO_ERROR);
  }
  Bytes Read() {
    // Flushed first, so that writes still in the buffer are on disk when the file is read by its
    // path.
    file.FlushBuffer();
    Bytes bytes;
    officina::test::ReadFileBytes(path, &bytes);
    return bytes;
  }
  std::string path;
  VFile file;
};

TEST(PptRecordHelpers, HeaderFieldsReadAndWrittenOneByOne) {
  Bytes bytes = {0, 0};
  // The record starts at 2, so a helper that ignores its offset fails. In 0x0F2F the low four
  // bits, 0xF, mark a container, and the rest is the instance: 0x0F2F >> 4 = 0xF2.
  const Bytes record = test::Record(0x0F2F, 0x0FF0, Bytes(12, 7));
  bytes.insert(bytes.end(), record.begin(), record.end());
  ByteFile f(bytes);
  uint16_t versionInstance = 0;
  uint16_t type = 0;
  uint32_t length = 0;
  ASSERT_EQ(ReadRecordFlagsIdLen(&f.file, 2, &versionInstance, &type, &length), NO_ERROR);
  EXPECT_EQ(versionInstance, 0x0F2F);
  EXPECT_EQ(type, 0x0FF0);
  EXPECT_EQ(length, 12u);
  // The file stands at the body.
  unsigned position = 0;
  ASSERT_EQ(f.file.Tell(&position), NO_ERROR);
  EXPECT_EQ(position, 10u);
  PptRecordHeader header{};
  ASSERT_EQ(ReadRecordHeader(&f.file, 2, &header), NO_ERROR);
  EXPECT_EQ(header.Instance(), 0x0F2);
  EXPECT_TRUE(header.IsContainer());
  // Only the fields asked for.
  type = 0;
  ASSERT_EQ(ReadRecordFlagsIdLen(&f.file, 2, nullptr, &type, nullptr), NO_ERROR);
  EXPECT_EQ(type, 0x0FF0);

  const uint16_t newType = 0x03F3;
  // A null pointer leaves its field alone. The type is little-endian at bytes 4 and 5 of the file,
  // so 0x03F3 reads back as 0xF3, 0x03, with the fields on both sides unchanged.
  ASSERT_EQ(WriteRecordFlagsIdLen(&f.file, 2, nullptr, &newType, nullptr), NO_ERROR);
  Bytes written = f.Read();
  EXPECT_EQ(written[2], 0x2F);
  EXPECT_EQ(written[4], 0xF3);
  EXPECT_EQ(written[5], 0x03);
  EXPECT_EQ(written[6], 12);
  const uint16_t newVersion = 0x0010;
  // Larger than the body on purpose: the length is written as given, and the file keeps its size.
  const uint32_t newLength = 0x01020304;
  ASSERT_EQ(WriteRecordFlagsIdLen(&f.file, 2, &newVersion, nullptr, &newLength), NO_ERROR);
  written = f.Read();
  EXPECT_EQ(written[2], 0x10);
  EXPECT_EQ(written[3], 0x00);
  EXPECT_EQ(test::Get32(written, 6), 0x01020304u);
  EXPECT_EQ(written.size(), bytes.size());

  // A header cut by the end of the file fills nothing.
  type = 0x1234;
  // The file has 2 + 8 + 12 = 22 bytes, and a header at 16 would end at 24. The type at 18 and 19
  // lies inside the file, yet it must not be filled from a header that is not whole.
  EXPECT_EQ(ReadRecordFlagsIdLen(&f.file, 16, nullptr, &type, nullptr), vfileErrEOF);
  EXPECT_EQ(type, 0x1234);
}

TEST(PptRecordHelpers, HeadersReadFromACompoundFileStream) {
  Bytes stream = test::Record(0x0010, 0x0FF6, Bytes(20, 1));
  const Bytes second = test::Record(0x002F, 0x03E8, {});
  stream.insert(stream.end(), second.begin(), second.end());
  const std::string path = officina::test::MakeTempDir() + "/streams.ppt";
  ASSERT_TRUE(officina::test::BuildCompoundFile(path, {{"Current User", stream}}));
  VFile file;
  ASSERT_EQ(file.Init(path.c_str()), NO_ERROR);
  DHandleStruct* root = nullptr;
  ASSERT_EQ(OleOpenDocFile(&file, 0, &root), NO_ERROR);
  DHandleStruct* handle = nullptr;
  ASSERT_EQ(OleOpenStream(root, 0, "Current User", &handle), NO_ERROR);
  uint16_t versionInstance = 0;
  uint16_t type = 0;
  uint32_t length = 0;
  // The first record takes 8 + 20 = 28 bytes, so the second header starts at 28 and ends with the
  // stream at 36. Reading offset 0 afterwards shows that a call does not depend on where the last
  // one stopped.
  ASSERT_EQ(ReadRecordFlagsIdLen(handle, 28, &versionInstance, &type, &length), NO_ERROR);
  EXPECT_EQ(versionInstance, 0x002F);
  EXPECT_EQ(type, 0x03E8);
  EXPECT_EQ(length, 0u);
  ASSERT_EQ(ReadRecordFlagsIdLen(handle, 0, nullptr, &type, &length), NO_ERROR);
  EXPECT_EQ(type, 0x0FF6);
  EXPECT_EQ(length, 20u);
  // A header cut by the end of the stream fills nothing.
  type = 7;
  EXPECT_NE(ReadRecordFlagsIdLen(handle, 30, nullptr, &type, nullptr), NO_ERROR);
  EXPECT_EQ(type, 7);
  EXPECT_EQ(ReadRecordFlagsIdLen(handle, 0x80000000u, nullptr, &type, nullptr), oleErrCorruptFile);
  OleCloseStream(handle);
  OleCloseStorage(root);
}

TEST(PptRecordHelpers, RecordDataAllocatesOnlyWhatTheStreamHolds) {
  struct Case {
    uint32_t length;
    size_t bodyBytes;
    BrmResult expected;
  };
  // In 32 bits 8 + 0xFFFFFFF8 wraps to 0, so an end computed that way would seem to lie inside the
  // file.
  const Case cases[] = {{4, 4, NO_ERROR}, {0, 0, NO_ERROR}, {5, 4, oleErrCorruptFile},
                        {0xFFFFFFF8, 4, oleErrCorruptFile}, {0xFFFFFFFF, 0, oleErrCorruptFile}};
  for (const Case& c : cases) {
    Bytes bytes = test::Record(0, 0x03E9, Bytes(c.bodyBytes, 9));
    test::Set32(&bytes, 4, c.length);
    ByteFile f(bytes);
    // This marker has to survive a failure and also a zero length, for which no body is handed
    // out. The length is filled in even when the body is refused. A body that is handed out
    // belongs to the caller, who releases it with free.
    void* body = reinterpret_cast<void*>(0x1);
    uint32_t length = 0;
    EXPECT_EQ(ReadRecordData(&f.file, 0, &body, &length), c.expected) << c.length;
    EXPECT_EQ(length, c.length);
    if (c.expected == NO_ERROR && c.length != 0) {
      EXPECT_EQ(static_cast<uint8_t*>(body)[3], 9);
      std::free(body);
    } else {
      EXPECT_EQ(body, reinterpret_cast<void*>(0x1));
    }
  }
}

// A read at offsets the document names never grows the working file it reads from.
TEST(PptRecordHelpers, ReadsPastTheEndLeaveAWritableFileAsItWas) {
  const Bytes bytes = test::Record(0, 0x03E9, Bytes(8, 7));
  struct Case {
    uint32_t offset;
    uint32_t size;
    BrmResult expected;
  };
  // The stream has 16 bytes, so an empty read at 16 is allowed and one at 17 is not. 0xFFFFFFF8 +
  // 8 wraps to 0 in 32 bits and must not pass as a range at the start.
  const Case cases[] = {{0, 16, NO_ERROR},        {8, 8, NO_ERROR},           {16, 0, NO_ERROR},
                        {8, 9, vfileErrEOF},      {17, 0, vfileErrEOF},       {10000000, 8, vfileErrEOF},
                        {0xFFFFFFF8, 8, vfileErrEOF}};
  for (const Case& c : cases) {
    ByteFile f(bytes);
    // The extra byte keeps the vector from being empty when the size is 0.
    std::vector<uint8_t> out(c.size + 1);
    EXPECT_EQ(ReadBytesAt(&f.file, c.offset, out.data(), c.size), c.expected) << c.offset;
    unsigned size = 0;
    ASSERT_EQ(f.file.GetFileSize(&size), NO_ERROR);
    EXPECT_EQ(size, bytes.size()) << c.offset;
    EXPECT_EQ(f.Read(), bytes) << c.offset;
  }
  ByteFile f(bytes);
  PptRecordHeader header{};
  EXPECT_EQ(ReadRecordHeader(&f.file, 10000000, &header), vfileErrEOF);
  EXPECT_EQ(f.Read(), bytes);
}

// The records a walk visits, as "type@offset/depth".
std::vector<std::string> Visits(const Bytes& bytes, uint32_t start, bool sequence, BrmResult* rc) {
  ByteFile f(bytes);
  PptRecordWalker walker(&f.file, static_cast<uint32_t>(bytes.size()), nullptr);
  std::vector<std::string> seen;
  // The record is noted before the step is chosen, so the type 99 record that stops a walk is
  // still in the list.
  auto visit = [&seen](const PptRecord& record, WalkStep* step) {
    seen.push_back(std::to_string(record.header.type) + "@" + std::to_string(record.offset) + "/" +
                   std::to_string(record.depth));
    *step = record.header.type == 99 ? WalkStep::kStop : WalkStep::kDescend;
    return NO_ERROR;
  };
  *rc = sequence ? walker.WalkSequence(start, visit, nullptr) : walker.WalkRecord(start, visit);
  return seen;
}

Bytes Nested(unsigned depth) {
  test::StreamBuilder s;
  std::vector<uint32_t> open;
  // The outermost container is at depth 0, so the atom inside lands at a depth equal to the number
  // of containers.
  for (unsigned k = 0; k < depth; ++k) open.push_back(s.Begin(10, 0));
  s.Atom(11, 0, {1, 2});
  for (auto it = open.rbegin(); it != open.rend(); ++it) s.End(*it);
  return s.bytes;
}

TEST(PptRecordWalker, BoundsDepthAndOrder) {
  test::StreamBuilder s;
  const uint32_t outer = s.Begin(1000, 0);
  s.Atom(20, 0, {1, 2, 3});
  const uint32_t inner = s.Begin(30, 0);
  s.Atom(40, 0, {});
  s.End(inner);
  s.End(outer);
  s.Atom(50, 0, {9});
  s.Atom(99, 0, {});
  s.Atom(60, 0, {});
  BrmResult rc = 0;
  // Atom 20 at 8 takes 8 + 3 bytes, which puts container 30 at 19, its child 40 at 27 and the end
  // of the outer container at 35. WalkRecord visits nothing behind that end.
  EXPECT_EQ(Visits(s.bytes, 0, false, &rc),
            (std::vector<std::string>{"1000@0/0", "20@8/1", "30@19/1", "40@27/2"}));
  EXPECT_EQ(rc, NO_ERROR);
  // The sequence goes on with 50 at 35 and stops at 99, so 60 is not reached. A stop is not an
  // error.
  EXPECT_EQ(Visits(s.bytes, 0, true, &rc).back(), "99@44/0");
  EXPECT_EQ(rc, NO_ERROR);

  struct Case {
    const char* name;
    Bytes bytes;
    BrmResult expected;
  };
  Bytes pastParent = s.bytes;
  test::Set32(&pastParent, 8 + 4, 200);  // the first child runs past its container
  Bytes pastStream = s.bytes;
  test::Set32(&pastStream, 4, 0x1000);
  Bytes wraps = s.bytes;
  // 8 + 0xFFFFFFFC is 4 in 32 bits, which would look like an end inside the stream.
  test::Set32(&wraps, 4, 0xFFFFFFFC);
  Bytes cutHeader = s.bytes;
  test::Set32(&cutHeader, 4, test::Get32(cutHeader, 4) + 4);  // the container ends 4 bytes into a header
  // The length grows from 27 to 31, and the four bytes go in at 8 + 27 = 35, the old end taken
  // from the unchanged copy. They follow the last child and are too few for an 8-byte header.
  cutHeader.insert(cutHeader.begin() + 8 + test::Get32(s.bytes, 4), {0, 0, 0, 0});
  const Case cases[] = {
      {"past its parent", pastParent, oleErrCorruptFile}, {"past the stream", pastStream, oleErrCorruptFile},
      {"wrapping 32 bits", wraps, oleErrCorruptFile},      {"nested 64 deep", Nested(64), NO_ERROR},
      {"nested 65 deep", Nested(65), oleErrCorruptFile},  {"a header cut by its parent", cutHeader, oleErrCorruptFile},
  };
  for (const Case& c : cases) {
    Visits(c.bytes, 0, false, &rc);
    EXPECT_EQ(rc, c.expected) << c.name;
  }
}

// Walks longer than one window: a container past kMostWindowBytes and a sequence of many chunks. Every
// record is visited in order, and every body, in the window or not, reads as the stream holds it.
TEST(PptRecordWalker, WalksLongerThanTheWindowReadEveryBody) {
  test::StreamBuilder s;
  const uint32_t outer = s.Begin(1000, 0);
  std::vector<uint32_t> atoms;
  for (unsigned k = 0; k < 40; ++k) {
    atoms.push_back(static_cast<uint32_t>(s.bytes.size()));
    // Lengths and fill values differ from atom to atom, so a body taken from a neighbour or cut
    // short cannot match.
    s.Atom(20, 0, Bytes(3000 + k, static_cast<uint8_t>(k)));
  }
  s.End(outer);
  for (unsigned k = 0; k < 40; ++k) {
    atoms.push_back(static_cast<uint32_t>(s.bytes.size()));
    s.Atom(21, 0, Bytes(500 + k, static_cast<uint8_t>(100 + k)));
  }
  // Guards the test itself: if kMostWindowBytes grows past this span, the container no longer
  // exceeds the window and needs more atoms.
  ASSERT_GT(atoms[39] - outer, kMostWindowBytes);
  ByteFile f(s.bytes);
  const PptRecordWalker walker(&f.file, static_cast<uint32_t>(s.bytes.size()), nullptr);
  std::vector<uint32_t> seen;
  unsigned held = 0;
  const auto visit = [&](const PptRecord& record, WalkStep* step) -> BrmResult {
    *step = WalkStep::kDescend;
    if (record.header.IsContainer()) return NO_ERROR;
    seen.push_back(record.offset);
    const uint32_t length = record.header.length;
    const Bytes expected(s.bytes.begin() + record.offset + kRecordHeaderSize,
                         s.bytes.begin() + record.offset + kRecordHeaderSize + length);
    // An empty body here means the walk does not hold it in the window; ReadRecordBody below must
    // give the bytes in either case.
    if (record.body.Size() != 0) {
      ++held;
      EXPECT_EQ(record.body.Size(), length);
      EXPECT_EQ(Bytes(record.body.At(0, length), record.body.At(0, length) + length), expected);
    }
    Bytes body(length);
    EXPECT_EQ(ReadRecordBody(&f.file, record, body.data(), length), NO_ERROR);
    EXPECT_EQ(body, expected) << record.offset;
    return NO_ERROR;
  };
  bool stopped = true;
  ASSERT_EQ(walker.WalkSequence(0, visit, &stopped), NO_ERROR);
  EXPECT_FALSE(stopped);
  EXPECT_EQ(seen, atoms);
  // All 80 bodies were held, including those of the container that is longer than the window.
  EXPECT_EQ(held, atoms.size());
  // A single record longer than the window: the walk reads on past it.
  seen.clear();
  ASSERT_EQ(walker.WalkRecord(outer, visit), NO_ERROR);
  EXPECT_EQ(seen, std::vector<uint32_t>(atoms.begin(), atoms.begin() + 40));
}

}  // namespace
}  // namespace lanternarium
