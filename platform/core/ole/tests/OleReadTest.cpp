/*
 * Checks the reading side of the compound-file interface against a sample whose bytes are known in
 * advance. The fixture saves a fresh sample for each of its tests, opens it in mode 0 and closes
 * the root afterwards; in between, tests list or find entries, open streams from the root and
 * compare what they read with the sample's byte formulas. Refused calls are checked by their exact
 * result code, and often by what they leave unchanged. The last test works without the fixture,
 * since it needs files that do not open.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/core/VFile.h"
#include "platform/core/ole/OleCompoundFile.h"
#include "platform/core/ole/tests/OleSampleFile.h"
#include "testsupport/TestSupport.h"

namespace {

using oletest::SampleFile;

// Holds one open sample for each test. The root works on the file member by pointer, so the root
// is closed in TearDown, before the members are destroyed.
class OleRead : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = officina::test::MakeTempDir();
    ASSERT_EQ(file.Init(SampleFile().Save(dir, "sample.doc").c_str()), 0u);
    ASSERT_EQ(OleOpenDocFile(&file, 0, &root), 0u);
  }
  void TearDown() override {
    // TearDown also runs when SetUp stopped at a failed assertion, and then the root may still be
    // null.
    if (root != nullptr) EXPECT_EQ(OleCloseStorage(root), 0u);
  }

  // Opens a stream by name in mode 0. ASSERT macros need a void function, so a failed open is only
  // recorded here and the caller may get null.
  DHandleStruct* Open(const char* name) {
    DHandleStruct* stream = nullptr;
    EXPECT_EQ(OleOpenStream(root, 0, name, &stream), 0u);
    return stream;
  }

  std::string dir;
  VFile file;
  DHandleStruct* root = nullptr;
};

// The 5000-byte stream is above the 4096 cutoff and lies in 512-byte sectors; the 1000-byte one
// lies in 64-byte mini sectors. Both must behave alike through the same calls.
TEST_F(OleRead, StreamsReadBackTheirBytesFromRegularAndMiniSectors) {
  struct Case {
    const char* name;
    uint32_t size;
    uint8_t (*byte)(size_t);
  };
  for (const Case& c : {Case{"WordDocument", SampleFile::kBigSize, SampleFile::BigByte},
                        Case{"Small", SampleFile::kSmallSize, SampleFile::SmallByte}}) {
    SCOPED_TRACE(c.name);
    DHandleStruct* stream = Open(c.name);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(OleGetStreamSize(stream), c.size);
    // Odd piece sizes cross sector and mini-sector borders.
    std::vector<char> data;
    for (;;) {
      // 333 divides neither 64 nor 512. The 5000 bytes arrive as 15 full pieces and one of 5, the
      // 1000 bytes as 3 full pieces and one of 1.
      char piece[333];
      unsigned long count = 0;
      ASSERT_EQ(OleReadStream(stream, sizeof piece, piece, &count), 0u);
      // The end of a stream is a successful read of zero bytes, not an error code.
      if (count == 0) break;
      data.insert(data.end(), piece, piece + count);
    }
    ASSERT_EQ(data.size(), c.size);
    for (size_t i = 0; i < data.size(); ++i) ASSERT_EQ(static_cast<uint8_t>(data[i]), c.byte(i)) << i;
    // Back to an earlier place: the chain is walked again from its start.
    ASSERT_EQ(OleSeekStream(stream, 0, 700), 0u);
    char one = 0;
    unsigned long count = 0;
    ASSERT_EQ(OleReadStream(stream, 1, &one, &count), 0u);
    // Offset 700 lies inside a unit in both cases: byte 188 of the second sector, or byte 60 of
    // the eleventh mini sector. The expected values are 39 and 141.
    EXPECT_EQ(static_cast<uint8_t>(one), c.byte(700));
    EXPECT_EQ(OleCloseStream(&stream), 0u);
    // Closing through the address of the handle also sets the handle to null.
    EXPECT_EQ(stream, nullptr);
  }
}

// Pre-order gives a node, then its left side, then its right side. The root's child is "Small",
// with "Sub" to the left and "WordDocument" to the right.
TEST_F(OleRead, ChildrenComeInPreOrderOfTheSiblingTree) {
  const char* expected[] = {"Small", "Sub", "WordDocument"};
  for (unsigned long n = 0; n < 3; ++n) {
    _oledir dir;
    ASSERT_EQ(OleGetElement(root, n, &dir), 0u);
    EXPECT_STREQ(dir.name, expected[n]);
    // Each listed entry carries the storage it came from; opening checks this later.
    EXPECT_EQ(dir.storage, root);
  }
  _oledir dir;
  // An index one past the last child gives the not-found code, which callers use as the end of the
  // listing.
  EXPECT_EQ(OleGetElement(root, 3, &dir), oleErrNotFound);
}

// Finding respects letter case, unlike deleting, which the write tests show to ignore it. A mere
// prefix does not match either.
TEST_F(OleRead, FindingIsExactAndCaseSensitive) {
  _oledir dir;
  EXPECT_EQ(OleFindStream(root, "WordDocument", &dir), 0u);
  // The number is the position in the directory, not in the listing, where this stream comes
  // third.
  EXPECT_EQ(dir.entry, 1u);
  EXPECT_EQ(OleFindStream(root, "worddocument", &dir), oleErrNotFound);
  EXPECT_EQ(OleFindStream(root, "WordDoc", &dir), oleErrNotFound);
  EXPECT_EQ(OleFindStream(root, "Sub", &dir), 0u);
  EXPECT_EQ(dir.type, 1);
}

TEST_F(OleRead, OpeningChecksTypeStorageAndMode) {
  _oledir sub, word;
  ASSERT_EQ(OleFindStream(root, "Sub", &sub), 0u);
  ASSERT_EQ(OleFindStream(root, "WordDocument", &word), 0u);
  DHandleStruct* stream = nullptr;
  EXPECT_EQ(OleOpenStream(root, 0, &sub, &stream), oleErrNotAStream);
  EXPECT_EQ(OleOpenStream(root, 1, &word, &stream), oleErrOpenMode);
  EXPECT_EQ(OleOpenStream(root, 2, &word, &stream), oleErrOpenMode);
  // A copy of a valid entry with its storage cleared must be refused, although its number and type
  // still fit.
  _oledir foreign = word;
  foreign.storage = nullptr;
  EXPECT_EQ(OleOpenStream(root, 0, &foreign, &stream), oleErrNotFound);
  // None of the four refused opens may have written to the output handle.
  EXPECT_EQ(stream, nullptr);
  DHandleStruct* storage = nullptr;
  EXPECT_EQ(OleOpenStorage(root, 0, &word, &storage), oleErrNotAStorage);
  ASSERT_EQ(OleOpenStorage(root, 0, &sub, &storage), 0u);
  _oledir child;
  // "Sub" has no child entry, so even index 0 is past the end.
  EXPECT_EQ(OleGetElement(storage, 0, &child), oleErrNotFound);
  EXPECT_EQ(OleCloseStorage(storage), 0u);
}

TEST_F(OleRead, ReadsAtAndPastTheEnd) {
  DHandleStruct* stream = Open("WordDocument");
  // Origin 2 counts from the end, so the position becomes 4990.
  ASSERT_EQ(OleSeekStream(stream, 2, -10), 0u);
  std::vector<char> buffer(100, 'x');
  unsigned long count = 0;
  EXPECT_EQ(OleReadStream(stream, 100, buffer.data(), &count), 0u);
  // A request that runs past the end succeeds with a short count: 10 of the 100 bytes wanted.
  EXPECT_EQ(count, 10u);
  EXPECT_EQ(static_cast<uint8_t>(buffer[0]), SampleFile::BigByte(SampleFile::kBigSize - 10));
  EXPECT_EQ(OleTellStream(stream), SampleFile::kBigSize);
  // Refilled with 'x' so that zeros found afterwards must come from the next read.
  std::fill(buffer.begin(), buffer.end(), 'x');
  EXPECT_EQ(OleReadStream(stream, 100, buffer.data(), &count), 0u);
  EXPECT_EQ(count, 0u);
  // A read at the end clears the whole requested length, even though it reports zero bytes.
  EXPECT_EQ(buffer, std::vector<char>(100, 0));
  OleCloseStream(&stream);
}

// Origins 0, 1 and 2 mean start, current position and end; any target before the start is refused.
TEST_F(OleRead, SeekingChecksItsBounds) {
  DHandleStruct* stream = Open("Small");
  ASSERT_EQ(OleSeekStream(stream, 0, 40), 0u);
  EXPECT_EQ(OleSeekStream(stream, 1, -41), oleErrSeekBounds);
  // The refused seek (40 - 41 = -1) leaves the position where it was.
  EXPECT_EQ(OleTellStream(stream), 40u);
  EXPECT_EQ(OleSeekStream(stream, 1, -40), 0u);
  EXPECT_EQ(OleTellStream(stream), 0u);
  EXPECT_EQ(OleSeekStream(stream, 2, -1001), oleErrSeekBounds);
  EXPECT_EQ(OleSeekStream(stream, 3, 0), oleErrSeekBounds);
  // Seeking far beyond the 1000 bytes is allowed; only reading is limited by the size.
  EXPECT_EQ(OleSeekStream(stream, 0, 1 << 30), 0u);
  EXPECT_EQ(OleTellStream(stream), 1u << 30);
  OleCloseStream(&stream);
}

// Five handles, three on one stream and two on the other, are open at once, and each must deliver
// a byte of its own.
TEST_F(OleRead, ManyOpenStreamsOfOneStorage) {
  std::vector<DHandleStruct*> streams;
  for (int i = 0; i < 5; ++i) streams.push_back(Open(i % 2 ? "Small" : "WordDocument"));
  for (DHandleStruct* s : streams) {
    char c = 0;
    unsigned long count = 0;
    EXPECT_EQ(OleReadStream(s, 1, &c, &count), 0u);
    EXPECT_EQ(count, 1u);
  }
  for (DHandleStruct* s : streams) EXPECT_EQ(OleCloseStream(s), 0u);
  DHandleStruct* again = Open("Small");
  EXPECT_EQ(OleCloseStream(again), 0u);
}

TEST_F(OleRead, FlattenCopiesTheWholeStreamInPieces) {
  // The sizes cover the whole stream in one piece, a last piece of 1 byte, whole sectors with 392
  // bytes left over, and 714 pieces of 7 with 2 left over.
  for (unsigned bufferSize : {SampleFile::kBigSize, SampleFile::kBigSize - 1, 512u, 7u}) {
    SCOPED_TRACE(bufferSize);
    const std::string outPath = dir + "/flat" + std::to_string(bufferSize);
    VFile out;
    ASSERT_EQ(out.Init(outPath.c_str()), 0u);
    ASSERT_EQ(out.Create(), 0u);
    ASSERT_EQ(out.Open(VFile::kReadWrite), 0u);
    std::vector<char> buffer(bufferSize);
    char name[] = "WordDocument";
    EXPECT_EQ(OleFlattenStream(root, &out, name, buffer.data(), bufferSize), 0u);
    ASSERT_EQ(out.Close(), 0u);
    std::vector<uint8_t> data;
    ASSERT_TRUE(officina::test::ReadFileBytes(outPath, &data));
    ASSERT_EQ(data.size(), SampleFile::kBigSize);
    for (size_t i = 0; i < data.size(); ++i) ASSERT_EQ(data[i], SampleFile::BigByte(i));
  }
  char name[] = "Small";
  char buffer[8];
  // This file gets no path, as both calls below are expected to be refused.
  VFile out;
  EXPECT_EQ(OleFlattenStream(root, &out, name, buffer, 0), generalErrInvalidParameter);
  char missing[] = "Nothing";
  EXPECT_EQ(OleFlattenStream(root, &out, missing, buffer, 8), oleErrNotFound);
}

TEST(OleOpen, NotACompoundFileIsRefusedAndTheFileClosed) {
  const std::string dir = officina::test::MakeTempDir();
  SampleFile sample;
  // One wrong signature byte is enough for the file to be refused.
  sample.bytes[0] = 'X';
  VFile file;
  ASSERT_EQ(file.Init(sample.Save(dir, "bad.doc").c_str()), 0u);
  DHandleStruct* root = nullptr;
  EXPECT_EQ(OleOpenDocFile(&file, 0, &root), oleErrCorruptFile);
  // Starts as true, so the check passes only if the query really writes false.
  bool open = true;
  file.IsOpen(&open);
  EXPECT_FALSE(open);
  EXPECT_EQ(OleIsDocFile(&file), 0);
  VFile missing;
  // Init accepts a path with no file behind it; the absence shows only when the file is opened.
  ASSERT_EQ(missing.Init((dir + "/missing.doc").c_str()), 0u);
  EXPECT_EQ(OleOpenDocFile(&missing, 0, &root), vfileErrFileNotFound);
  EXPECT_EQ(OleOpenDocFile(nullptr, 0, &root), generalErrInvalidParameter);
}

}  // namespace
