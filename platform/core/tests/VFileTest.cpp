/*
 * Runs VFile against real files in a fresh temporary directory and compares result codes,
 * positions, sizes and the bytes left on disk. The first fixture repeats its tests with four
 * buffer sizes, so buffered and unbuffered access must give the same outcome; the second covers
 * names, temporary files, copying, dates and error codes. A typical test prepares a file through
 * OpenWith, changes it through VFile, closes it and then reads the disk through Contents, which
 * goes around the object's buffer. Closing first matters, because written bytes may still sit in
 * that buffer.
 */
#include "platform/core/VFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/VString.h"
#include "testsupport/TestSupport.h"

namespace {

using officina::test::MakeTempDir;
using officina::test::ReadFileBytes;
using officina::test::WriteFileBytes;

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The parameter is the buffer size in bytes that OpenWith hands to SetBufferSize; 0 means no
// buffer.
class VFileTest : public ::testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir();
    // A failed ASSERT in SetUp keeps GoogleTest from running the test body. Without it an empty
    // name would turn the paths below into files in the root directory.
    ASSERT_FALSE(dir_.empty());
    setenv("TMPDIR", dir_.c_str(), 1);
  }

  // A file holding `content`, opened in `mode` with the buffer size under test.
  void OpenWith(VFile* file, const std::string& name, const std::vector<uint8_t>& content,
                VFile::OpenMode mode) {
    // The file is written before it is opened because Open does not create one: OpeningAndClosing
    // expects vfileErrFileNotFound for a missing path in both modes.
    std::string path = dir_ + "/" + name;
    // An ASSERT returns from this helper only. The calling test goes on after a failure here, and
    // its own checks then run on a file that may not be open.
    ASSERT_TRUE(WriteFileBytes(path, content));
    ASSERT_EQ(file->Init(path.c_str()), NO_ERROR);
    ASSERT_EQ(file->SetBufferSize(GetParam()), NO_ERROR);
    ASSERT_EQ(file->Open(mode), NO_ERROR);
  }

  // Read in blocks: the large files of the move tests would take long byte by byte.
  std::vector<uint8_t> Contents(const std::string& name) {
    // Reads through stdio and not through VFile, so the result shows what has reached the file
    // system. SetBufferSizeWithTheCurrentSizeDoesNotFlush relies on that difference while its file
    // is still open.
    std::vector<uint8_t> out;
    FILE* in = std::fopen((dir_ + "/" + name).c_str(), "rb");
    EXPECT_TRUE(in != nullptr);
    // EXPECT records the failure but does not leave, so the null stream needs its own return.
    // ASSERT is no choice here, as it works only in functions that return void.
    if (!in) return out;
    uint8_t block[65536];
    // With an element size of 1, fread returns a byte count, so the last short block is appended
    // at its true length. A file of 70001 bytes arrives as 65536 and then 4465 bytes, and the next
    // result, 0, ends the loop.
    for (size_t got; (got = std::fread(block, 1, sizeof block, in)) > 0;)
      out.insert(out.end(), block, block + got);
    std::fclose(in);
    return out;
  }

  // Hands back the position by value so that it fits inside a comparison; a failing Tell is
  // recorded here and the test continues.
  unsigned Pos(VFile* file) {
    unsigned pos = 0;
    EXPECT_EQ(file->Tell(&pos), NO_ERROR);
    return pos;
  }

  unsigned Size(VFile* file) {
    unsigned size = 0;
    EXPECT_EQ(file->GetFileSize(&size), NO_ERROR);
    return size;
  }

  std::string dir_;
};

// On a writable file a seek is also a resize. From 10 bytes, Seek(100) makes the size 100 at once,
// and the 90 bytes in between must be zeros on disk after Close.
TEST_P(VFileTest, SeekPastTheEndGrowsAWritableFileWithZeros) {
  VFile file;
  OpenWith(&file, "f", Bytes("0123456789"), VFile::kReadWrite);
  ASSERT_EQ(file.Seek(100u), NO_ERROR);
  EXPECT_EQ(Pos(&file), 100u);
  EXPECT_EQ(Size(&file), 100u);
  ASSERT_EQ(file.Close(), NO_ERROR);
  std::vector<uint8_t> expected = Bytes("0123456789");
  expected.resize(100, 0);
  EXPECT_EQ(Contents("f"), expected);
}

// A read-only file cannot grow, so targets outside it give vfileErrEOF. After the refused
// Seek(100) the position is still 4; from there -5 would lead to -1, while -3 from the end of 10
// bytes is a good target, 7.
TEST_P(VFileTest, SeekPastTheEndOfAReadOnlyFileFails) {
  VFile file;
  OpenWith(&file, "f", Bytes("0123456789"), VFile::kReadOnly);
  ASSERT_EQ(file.Seek(4u), NO_ERROR);
  EXPECT_EQ(file.Seek(100u), vfileErrEOF);
  EXPECT_EQ(Pos(&file), 4u);
  EXPECT_EQ(file.Seek(VFile::kFromCurrent, -5), vfileErrEOF);
  // The cast is needed to pass a number that names no seek mode. The expected code differs from
  // the one for a bad offset.
  EXPECT_EQ(file.Seek(static_cast<VFile::SeekMode>(3), 0), vfileErrInvalidSeekMode);
  EXPECT_EQ(file.Seek(VFile::kFromEnd, -3), NO_ERROR);
  EXPECT_EQ(Pos(&file), 7u);
}

// A read that crosses the end still delivers what is there. From 95 in a file of 100 bytes, a
// request for 10 copies the bytes 95 to 99, sets the count to 5, leaves the position at 100 and
// returns vfileErrEOF, so a caller has to look at the count as well as the code.
TEST_P(VFileTest, ShortReadAtTheEndReportsWhatItGot) {
  VFile file;
  std::vector<uint8_t> content(100);
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i);
  OpenWith(&file, "f", content, VFile::kReadOnly);
  ASSERT_EQ(file.Seek(95u), NO_ERROR);
  char out[10] = {};
  // Starts at a value that a read of 10 bytes cannot report, so the check below shows that Read
  // has set it.
  unsigned count = 99;
  EXPECT_EQ(file.Read(10, out, &count), vfileErrEOF);
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(Pos(&file), 100u);
  EXPECT_EQ(out[0], 95);
  EXPECT_EQ(out[4], 99);
}

TEST_P(VFileTest, ReadAtReadsInPlaceAndLeavesThePosition) {
  VFile file;
  std::vector<uint8_t> content(100);
  // The values run from 1 to 100, so none equals the guard byte 0xEE used below.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i + 1);
  OpenWith(&file, "f", content, VFile::kReadWrite);
  // A write the window may still hold is what a read in place sees.
  ASSERT_EQ(file.Write(4, "ABCD", nullptr), NO_ERROR);
  ASSERT_EQ(Pos(&file), 4u);
  std::vector<uint8_t> expected = content;
  std::memcpy(expected.data(), "ABCD", 4);
  // The first two fields are the request, the last two the expected answer. In a file of 100
  // bytes, {95, 10} gets 5 bytes and vfileErrEOF, {100, 1} starts at the end and gets none, and
  // {7, 0} asks for nothing and succeeds.
  struct Case {
    unsigned offset, n, count;
    BrmResult rc;
  };
  const Case cases[] = {
      {0, 8, 8, NO_ERROR}, {2, 98, 98, NO_ERROR}, {95, 10, 5, vfileErrEOF},
      {100, 1, 0, vfileErrEOF}, {4000, 3, 0, vfileErrEOF}, {7, 0, 0, NO_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    // One byte more than requested, filled with 0xEE. That makes out[count] exist even after a
    // full read, and a changed value there shows that ReadAt wrote more than it reported.
    std::vector<uint8_t> out(c.n + 1, 0xEE);
    unsigned count = 99;
    EXPECT_EQ(file.ReadAt(c.offset, c.n, out.data(), &count), c.rc);
    // This has to be an ASSERT, because count is used as an index into out and expected below.
    ASSERT_EQ(count, c.count);
    for (unsigned k = 0; k < count; ++k) EXPECT_EQ(out[k], expected[c.offset + k]);
    EXPECT_EQ(out[count], 0xEE);
    EXPECT_EQ(Pos(&file), 4u);
  }
  uint8_t next = 0;
  // An ordinary read must go on at 4, right behind ABCD, and so return the original content[4],
  // which is 5.
  ASSERT_EQ(file.Read(1, &next, nullptr), NO_ERROR);
  EXPECT_EQ(next, content[4]);
  // While the file is open the null buffer is what gets refused; after Close a request with a good
  // buffer fails because the file is not open.
  EXPECT_EQ(file.ReadAt(0, 1, nullptr, nullptr), generalErrInvalidParameter);
  ASSERT_EQ(file.Close(), NO_ERROR);
  EXPECT_EQ(file.ReadAt(0, 1, &next, nullptr), generalErrFileNotOpen);
}

// Reading back must show the new bytes wherever they are held. ABCD replaces bytes 0 to 3, and the
// read of 8 joins them with the old bytes 4 to 7.
TEST_P(VFileTest, BufferedWriteIsSeenBeforeItReachesTheDisk) {
  VFile file;
  std::vector<uint8_t> content(1000);
  // Cut to 8 bits, i * 7 gives neighbouring bytes different values and repeats only after 256, so
  // a small shift shows up.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 7);
  OpenWith(&file, "f", content, VFile::kReadWrite);
  ASSERT_EQ(file.Write(4, "ABCD", nullptr), NO_ERROR);
  ASSERT_EQ(file.Seek(0u), NO_ERROR);
  char out[8];
  ASSERT_EQ(file.Read(8, out, nullptr), NO_ERROR);
  EXPECT_EQ(std::string(out, 4), "ABCD");
  for (int i = 4; i < 8; ++i) EXPECT_EQ(static_cast<uint8_t>(out[i]), content[i]);
  ASSERT_EQ(file.Close(), NO_ERROR);
  std::vector<uint8_t> expected = content;
  std::memcpy(expected.data(), "ABCD", 4);
  EXPECT_EQ(Contents("f"), expected);
}

// The size has to count growth that is still in the buffer: 3 bytes on disk and 5 appended give 8,
// asked for before Close.
TEST_P(VFileTest, SizeIncludesBytesNotYetWritten) {
  VFile file;
  OpenWith(&file, "f", Bytes("abc"), VFile::kReadWrite);
  ASSERT_EQ(file.Seek(VFile::kFromEnd, 0), NO_ERROR);
  ASSERT_EQ(file.Write(5, "12345", nullptr), NO_ERROR);
  EXPECT_EQ(Size(&file), 8u);
  EXPECT_EQ(Pos(&file), 8u);
}

// Insert ends behind the new bytes (2 + 3 = 5), Remove leaves the position where it was (1), and
// InsertOver puts 3 bytes in place of 2, so the file grows by one and the position is 1 + 3 = 4.
TEST_P(VFileTest, InsertRemoveAndInsertOver) {
  {
    VFile file;
    OpenWith(&file, "ins", Bytes("abcdef"), VFile::kReadWrite);
    ASSERT_EQ(file.Seek(2u), NO_ERROR);
    ASSERT_EQ(file.Insert("XYZ", 3), NO_ERROR);
    EXPECT_EQ(Pos(&file), 5u);
    ASSERT_EQ(file.Close(), NO_ERROR);
    EXPECT_EQ(Contents("ins"), Bytes("abXYZcdef"));
  }
  {
    VFile file;
    OpenWith(&file, "rem", Bytes("abcdef"), VFile::kReadWrite);
    ASSERT_EQ(file.Seek(1u), NO_ERROR);
    ASSERT_EQ(file.Remove(2), NO_ERROR);
    EXPECT_EQ(Pos(&file), 1u);
    EXPECT_EQ(Size(&file), 4u);
    // From position 1 in 4 bytes only 3 are left, so removing 4 is refused as a whole and not
    // shortened to 3; the unchanged size shows it.
    EXPECT_EQ(file.Remove(4), vfileErrEOF);
    EXPECT_EQ(Size(&file), 4u);
    ASSERT_EQ(file.Close(), NO_ERROR);
    EXPECT_EQ(Contents("rem"), Bytes("adef"));
  }
  {
    VFile file;
    OpenWith(&file, "over", Bytes("abcdef"), VFile::kReadWrite);
    ASSERT_EQ(file.Seek(1u), NO_ERROR);
    ASSERT_EQ(file.InsertOver(2, "XYZ", 3), NO_ERROR);
    EXPECT_EQ(Pos(&file), 4u);
    ASSERT_EQ(file.Close(), NO_ERROR);
    EXPECT_EQ(Contents("over"), Bytes("aXYZdef"));
  }
}

// MoveData shifts a number of bytes that begin at the current position, here 2. A distance of 0 or
// a length of 0 is a success that changes nothing.
TEST_P(VFileTest, MoveDataWithNothingToMoveLeavesTheFileAlone) {
  VFile file;
  OpenWith(&file, "f", Bytes("abcdef"), VFile::kReadWrite);
  ASSERT_EQ(file.Seek(2u), NO_ERROR);
  EXPECT_EQ(file.MoveData(0, 3), NO_ERROR);
  EXPECT_EQ(file.MoveData(5, 0), NO_ERROR);
  // Going back 3 from position 2 would begin at -1. The next call asks for 5 bytes where only 4
  // remain. Both are refused before data or position change.
  EXPECT_EQ(file.MoveData(-3, 1), vfileErrEOF);
  EXPECT_EQ(file.MoveData(1, 5), vfileErrEOF);
  EXPECT_EQ(Pos(&file), 2u);
  ASSERT_EQ(file.Close(), NO_ERROR);
  EXPECT_EQ(Contents("f"), Bytes("abcdef"));
}

// Writes nine values in a fixed order, reads them back in the same order, and does so for both
// byte orders on one file.
TEST_P(VFileTest, TypedValuesInBothByteOrders) {
  VFile file;
  OpenWith(&file, "f", {}, VFile::kReadWrite);
  for (VFile::Endianness order : {VFile::kLittleEndian, VFile::kBigEndian}) {
    file.SetEndianness(order);
    EXPECT_EQ(file.GetEndianness(), order);
    // Emptying the file also pulls the position back to 0. Without this the second pass would
    // write behind the first, and the size below would be 76 instead of 38.
    ASSERT_EQ(file.SetFileSize(0), NO_ERROR);
    // 0xA1, 0xBEEF and 0xDEADBEEF have their top bit set and the signed values are negative, so a
    // wrong sign extension gives another number. The eight bytes of 0x0102030405060708 all differ,
    // so swapped bytes show.
    ASSERT_EQ(file.WriteUInt8(0xA1), NO_ERROR);
    ASSERT_EQ(file.WriteInt8(-2), NO_ERROR);
    ASSERT_EQ(file.WriteUInt16(0xBEEF), NO_ERROR);
    ASSERT_EQ(file.WriteInt16(-3), NO_ERROR);
    ASSERT_EQ(file.WriteUInt32(0xDEADBEEFu), NO_ERROR);
    ASSERT_EQ(file.WriteInt32(INT_MIN), NO_ERROR);
    ASSERT_EQ(file.WriteUInt64(0x0102030405060708ull), NO_ERROR);
    ASSERT_EQ(file.WriteInt64(-5), NO_ERROR);
    ASSERT_EQ(file.WriteFloat64(-1.25), NO_ERROR);
    EXPECT_EQ(Size(&file), 1 + 1 + 2 + 2 + 4 + 4 + 8 + 8 + 8u);
    ASSERT_EQ(file.Seek(0u), NO_ERROR);
    unsigned char u8;
    signed char i8;
    unsigned short u16;
    short i16;
    unsigned u32;
    int i32;
    unsigned long long u64;
    long long i64;
    double f64;
    ASSERT_EQ(file.ReadUInt8(&u8), NO_ERROR);
    ASSERT_EQ(file.ReadInt8(&i8), NO_ERROR);
    ASSERT_EQ(file.ReadUInt16(&u16), NO_ERROR);
    ASSERT_EQ(file.ReadInt16(&i16), NO_ERROR);
    ASSERT_EQ(file.ReadUInt32(&u32), NO_ERROR);
    ASSERT_EQ(file.ReadInt32(&i32), NO_ERROR);
    ASSERT_EQ(file.ReadUInt64(&u64), NO_ERROR);
    ASSERT_EQ(file.ReadInt64(&i64), NO_ERROR);
    ASSERT_EQ(file.ReadFloat64(&f64), NO_ERROR);
    EXPECT_EQ(u8, 0xA1);
    EXPECT_EQ(i8, -2);
    EXPECT_EQ(u16, 0xBEEF);
    EXPECT_EQ(i16, -3);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(i32, INT_MIN);
    EXPECT_EQ(u64, 0x0102030405060708ull);
    EXPECT_EQ(i64, -5);
    EXPECT_EQ(f64, -1.25);
    // The nine reads have used up the 38 bytes, so one more finds the end.
    EXPECT_EQ(file.ReadUInt32(&u32), vfileErrEOF);
  }
  ASSERT_EQ(file.Close(), NO_ERROR);
  // The big-endian pass is what is left on disk: check its bytes independently.
  std::vector<uint8_t> bytes = Contents("f");
  // Offsets follow from the order of writing: the 16-bit values are at 2 and 4, the 32-bit ones at
  // 6 and 10, the 64-bit ones at 14 and 22, and the double fills 30 to 37. Big-endian puts the
  // highest byte first, so 0x01 is at 14 and 0x08 at 21.
  ASSERT_EQ(bytes.size(), 38u);
  EXPECT_EQ(bytes[2], 0xBE);
  EXPECT_EQ(bytes[3], 0xEF);
  EXPECT_EQ(bytes[6], 0xDE);
  EXPECT_EQ(bytes[14], 0x01);
  EXPECT_EQ(bytes[21], 0x08);
  EXPECT_EQ(bytes[30], 0xBF);  // -1.25 is 0xBFF4000000000000
  EXPECT_EQ(bytes[31], 0xF4);
}

// No byte order is set here, so the test also fixes little-endian as the default of a new VFile:
// 0x11223344 is stored as 44 33 22 11.
TEST_P(VFileTest, LittleEndianBytesOnDisk) {
  VFile file;
  OpenWith(&file, "f", {}, VFile::kReadWrite);
  ASSERT_EQ(file.WriteUInt32(0x11223344u), NO_ERROR);
  ASSERT_EQ(file.WriteUInt16(0x5566), NO_ERROR);
  ASSERT_EQ(file.Close(), NO_ERROR);
  // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
  EXPECT_EQ(Contents("f"), (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11, 0x66, 0x55}));
}

// A refused call must leave the file as it was. Write also has to replace the 7 in count by 0, so
// that a caller who reads only the count does not believe in written bytes.
TEST_P(VFileTest, WritesToAReadOnlyFileAreRefused) {
  VFile file;
  OpenWith(&file, "f", Bytes("abc"), VFile::kReadOnly);
  EXPECT_EQ(file.GetOpenMode(), VFile::kReadOnly);
  unsigned count = 7;
  EXPECT_EQ(file.Write(1, "x", &count), vfileErrReadOnly);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(file.SetFileSize(1), vfileErrReadOnly);
  EXPECT_EQ(file.Insert("x", 1), vfileErrReadOnly);
  EXPECT_EQ(file.Remove(1), vfileErrReadOnly);
  EXPECT_EQ(file.FillN(3, 'x'), vfileErrReadOnly);
  EXPECT_EQ(Size(&file), 3u);
}

// A second Open is an error even in another mode, and the file stays open; a second Close is
// accepted and does nothing.
TEST_P(VFileTest, OpeningAndClosing) {
  VFile file;
  OpenWith(&file, "f", Bytes("abc"), VFile::kReadWrite);
  EXPECT_EQ(file.Open(VFile::kReadOnly), vfileErrFileAlreadyOpen);
  bool open = false;
  ASSERT_EQ(file.IsOpen(&open), NO_ERROR);
  EXPECT_TRUE(open);
  ASSERT_EQ(file.Close(), NO_ERROR);
  EXPECT_EQ(file.Close(), NO_ERROR);
  ASSERT_EQ(file.IsOpen(&open), NO_ERROR);
  EXPECT_FALSE(open);
  EXPECT_EQ(file.GetOpenMode(), VFile::kNotOpen);
  // A bad mode has its own code on a closed file, and the file stays closed, as the following
  // Write shows.
  EXPECT_EQ(file.Open(static_cast<VFile::OpenMode>(3)), vfileErrInvalidOpenMode);
  EXPECT_EQ(file.Write(1, "x", nullptr), generalErrFileNotOpen);

  // Neither mode creates the file. Destroy succeeds although there is nothing to remove, so
  // cleaning up needs no check beforehand.
  VFile missing;
  ASSERT_EQ(missing.Init((dir_ + "/missing").c_str()), NO_ERROR);
  EXPECT_EQ(missing.Open(VFile::kReadOnly), vfileErrFileNotFound);
  EXPECT_EQ(missing.Open(VFile::kReadWrite), vfileErrFileNotFound);
  EXPECT_EQ(missing.Destroy(), NO_ERROR);
  // Holds the opposite of the expected answer, so an Exists that left its output alone would fail
  // the test.
  bool exists = true;
  ASSERT_EQ(missing.Exists(&exists), NO_ERROR);
  EXPECT_FALSE(exists);
}

// Looks at the disk while the file is open. Setting the size it already has must leave XY in the
// buffer, so the disk still shows abc; a different size replaces the buffer, and XY has to be
// written first.
TEST_P(VFileTest, SetBufferSizeWithTheCurrentSizeDoesNotFlush) {
  // With size 0 there is no buffer to hold XY back, and doubling 0 is no change of size.
  if (GetParam() == 0) GTEST_SKIP() << "needs a buffer";
  VFile file;
  OpenWith(&file, "f", Bytes("abc"), VFile::kReadWrite);
  ASSERT_EQ(file.Write(2, "XY", nullptr), NO_ERROR);
  ASSERT_EQ(file.SetBufferSize(GetParam()), NO_ERROR);
  EXPECT_EQ(Contents("f"), Bytes("abc"));
  ASSERT_EQ(file.SetBufferSize(GetParam() * 2), NO_ERROR);
  EXPECT_EQ(Contents("f"), Bytes("XYc"));
}

// Starting at 1, the fill overwrites b and extends the file to 1 + 70000 bytes. That is more than
// the largest buffer under test, 32768, so it cannot fit into one window.
TEST_P(VFileTest, FillNWritesRepeatedBytes) {
  VFile file;
  OpenWith(&file, "f", Bytes("ab"), VFile::kReadWrite);
  ASSERT_EQ(file.Seek(1u), NO_ERROR);
  ASSERT_EQ(file.FillN(70000, 'z'), NO_ERROR);
  EXPECT_EQ(Pos(&file), 70001u);
  ASSERT_EQ(file.Close(), NO_ERROR);
  std::vector<uint8_t> expected(70001, 'z');
  expected[0] = 'a';
  EXPECT_EQ(Contents("f"), expected);
}

// The X at offset 8 may still be unwritten when the file is cut to 4 bytes. The cut must drop it
// from the buffer too, or a later flush would make the file grow again. The position, 9 after the
// write, moves back to the new end.
TEST_P(VFileTest, ShrinkingCutsTheFileAndTheWindow) {
  VFile file;
  OpenWith(&file, "f", Bytes("0123456789"), VFile::kReadWrite);
  ASSERT_EQ(file.Seek(8u), NO_ERROR);
  ASSERT_EQ(file.Write(1, "X", nullptr), NO_ERROR);
  ASSERT_EQ(file.SetFileSize(4), NO_ERROR);
  EXPECT_EQ(Pos(&file), 4u);
  EXPECT_EQ(Size(&file), 4u);
  char out[4];
  unsigned count = 0;
  // The position is now the end of the file, so digits that the buffer held before the cut must
  // not turn up here.
  EXPECT_EQ(file.Read(4, out, &count), vfileErrEOF);
  EXPECT_EQ(count, 0u);
  ASSERT_EQ(file.Close(), NO_ERROR);
  EXPECT_EQ(Contents("f"), Bytes("0123"));
}

// Both files are closed and the target does not exist yet, so CopyTo has to create it, open what
// it needs and leave both closed again. The 100000 bytes exceed the largest buffer under test.
TEST_P(VFileTest, CopyToAClosedTargetLeavesItClosed) {
  VFile source, target;
  std::vector<uint8_t> content(100000);
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 13 + 1);
  std::string path = dir_ + "/src";
  ASSERT_TRUE(WriteFileBytes(path, content));
  ASSERT_EQ(source.Init(path.c_str()), NO_ERROR);
  ASSERT_EQ(source.SetBufferSize(GetParam()), NO_ERROR);
  ASSERT_EQ(target.Init((dir_ + "/dst").c_str()), NO_ERROR);
  ASSERT_EQ(source.CopyTo(&target), NO_ERROR);
  bool open = true;
  ASSERT_EQ(target.IsOpen(&open), NO_ERROR);
  EXPECT_FALSE(open);
  ASSERT_EQ(source.IsOpen(&open), NO_ERROR);
  EXPECT_FALSE(open);
  EXPECT_EQ(Contents("dst"), content);
}

// The copy covers the whole source although its position is 5, and it includes HELLO, which may
// still be buffered. The target's 28 old bytes must shrink to 11, or their tail would follow the
// new text.
TEST_P(VFileTest, CopyToAnOpenTargetLeavesItOpenAfterTheData) {
  VFile source, target;
  OpenWith(&source, "src", Bytes("hello world"), VFile::kReadWrite);
  ASSERT_EQ(source.Write(5, "HELLO", nullptr), NO_ERROR);
  std::string dst = dir_ + "/dst";
  ASSERT_TRUE(WriteFileBytes(dst, Bytes("old contents that are longer")));
  ASSERT_EQ(target.Init(dst.c_str()), NO_ERROR);
  ASSERT_EQ(target.Open(VFile::kReadWrite), NO_ERROR);
  ASSERT_EQ(source.CopyTo(&target), NO_ERROR);
  EXPECT_EQ(target.GetOpenMode(), VFile::kReadWrite);
  EXPECT_EQ(Pos(&target), 11u);
  EXPECT_EQ(Size(&target), 11u);
  ASSERT_EQ(target.Close(), NO_ERROR);
  EXPECT_EQ(Contents("dst"), Bytes("HELLO world"));
}

// Writing needs a mode that this target was not opened with, so CopyTo has to change it for the
// copy and then restore kReadOnly. The disk is read while the target is still open, so the data
// must be there when CopyTo returns.
TEST_P(VFileTest, CopyToAReadOnlyTargetReopensIt) {
  VFile source, target;
  OpenWith(&source, "src", Bytes("data"), VFile::kReadOnly);
  std::string dst = dir_ + "/dst";
  ASSERT_TRUE(WriteFileBytes(dst, Bytes("x")));
  ASSERT_EQ(target.Init(dst.c_str()), NO_ERROR);
  ASSERT_EQ(target.Open(VFile::kReadOnly), NO_ERROR);
  ASSERT_EQ(source.CopyTo(&target), NO_ERROR);
  EXPECT_EQ(target.GetOpenMode(), VFile::kReadOnly);
  EXPECT_EQ(Size(&target), 4u);
  EXPECT_EQ(Contents("dst"), Bytes("data"));
}

// Moves larger than one copy block overlap their own destination block by block.
TEST_P(VFileTest, LargeOverlappingMovesKeepEveryByte) {
  // 9 MiB is more than twice the 4 MiB that IdealCopySizeIsNeverZeroNorHuge allows for a copy
  // buffer.
  const unsigned kSize = 9u << 20;
  std::vector<uint8_t> content(kSize);
  // A fixed seed gives the same bytes on each run, and unsigned arithmetic wraps by definition.
  // The bytes come from bits 16 to 23 because the low bits of such a generator repeat quickly,
  // which could hide a block that landed in the wrong place.
  uint32_t x = 12345;
  for (auto& b : content) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
  }
  for (int delta : {1000, -1000}) {
    VFile file;
    OpenWith(&file, "big", content, VFile::kReadWrite);
    // Upwards, the bytes from 0 move to 1000; downwards, those from 1000 move to 0. The file size
    // stays the same both times. An upward move has to begin with the last block and a downward
    // one with the first, or it would overwrite source bytes not yet read.
    const unsigned from = delta > 0 ? 0 : 1000;
    ASSERT_EQ(file.Seek(from), NO_ERROR);
    ASSERT_EQ(file.MoveData(delta, kSize - 1000), NO_ERROR);
    EXPECT_EQ(Pos(&file), from);
    ASSERT_EQ(file.Close(), NO_ERROR);
    std::vector<uint8_t> expected = content;
    // The reference is built from the untouched content into a copy, so the overlap cannot affect
    // it. The 1000 bytes outside the target range keep their old values.
    std::memmove(expected.data() + from + delta, content.data() + from, kSize - 1000);
    EXPECT_TRUE(Contents("big") == expected) << delta;
  }
  std::remove((dir_ + "/big").c_str());
}

// The 1000-byte file is larger than a window of 512 and fits into 4096, while the files of 70000
// bytes and more exceed 32768 too, so windows are both left partly empty and passed.
INSTANTIATE_TEST_SUITE_P(BufferSizes, VFileTest, ::testing::Values(0u, 512u, 4096u, 32768u));

// ---- behaviour that does not depend on the buffer -------------------------------------------------

class VFilePlainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir();
    ASSERT_FALSE(dir_.empty());
    // TemporaryFilesArePrivateAndGoAway depends on this: it expects temporary paths to begin with
    // dir_. The variable belongs to the process, so the 1 is needed to replace the value of an
    // earlier test.
    setenv("TMPDIR", dir_.c_str(), 1);
  }
  std::string dir_;
};

TEST_F(VFilePlainTest, AFolderIsNoFile) {
  // A folder opens for reading only, whoever runs the test.
  VFile folder;
  ASSERT_EQ(folder.Init(dir_.c_str()), NO_ERROR);
  EXPECT_EQ(folder.Open(VFile::kReadWrite), vfileErrInvalidOpenMode);
  // POSIX lets a directory be opened for reading, so this refusal takes a check of the file type
  // and not just a failed open.
  EXPECT_EQ(folder.Open(VFile::kReadOnly), vfileErrFileNotFound);
}

TEST_F(VFilePlainTest, ReadWriteOpenOfAReadOnlyFileSaysSo) {
  // Root may write in spite of mode 0400, so the first Open below would succeed.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  std::string path = dir_ + "/locked";
  ASSERT_TRUE(WriteFileBytes(path, Bytes("abc")));
  ASSERT_EQ(chmod(path.c_str(), 0400), 0);
  VFile file;
  ASSERT_EQ(file.Init(path.c_str()), NO_ERROR);
  EXPECT_EQ(file.Open(VFile::kReadWrite), vfileErrInvalidOpenMode);
  // The refused attempt must leave the object usable for a second one in a mode the permissions
  // allow.
  EXPECT_EQ(file.Open(VFile::kReadOnly), NO_ERROR);
}

TEST_F(VFilePlainTest, NamesAndTypes) {
  VFile file;
  EXPECT_EQ(file.GetVFileType(), 2);
  EXPECT_STREQ(file.GetName(), "");
  char path[64], name[64];
  // Without a path from Init there is nothing to report, and that has its own code.
  EXPECT_EQ(file.GetFileInfo(path, name), vfileErrInitError);
  ASSERT_EQ(file.Init("/some/folder/report.cel"), NO_ERROR);
  EXPECT_EQ(file.GetVFileType(), 5);
  EXPECT_STREQ(file.GetName(), "report.cel");
  unsigned pathLength = 0, nameLength = 0;
  ASSERT_EQ(file.GetFileInfo(path, name, &pathLength, &nameLength), NO_ERROR);
  EXPECT_STREQ(path, "/some/folder/report.cel");
  EXPECT_STREQ(name, "report.cel");
  // Lengths do not count the terminating zero: 13 characters up to the last slash and 10 for the
  // name.
  EXPECT_EQ(pathLength, 23u);
  EXPECT_EQ(nameLength, 10u);
  // A second Init replaces the path. Without a slash the whole path is the name.
  ASSERT_EQ(file.Init("bare"), NO_ERROR);
  EXPECT_STREQ(file.GetName(), "bare");
  VFile copy;
  ASSERT_EQ(copy.Init(&file), NO_ERROR);
  EXPECT_STREQ(copy.GetName(), "bare");
  // The casts choose the overload; a bare nullptr would fit both pointer types and not compile.
  EXPECT_EQ(copy.Init(static_cast<const VFile*>(nullptr)), generalErrInvalidParameter);
  EXPECT_EQ(copy.Init(static_cast<const char*>(nullptr)), generalErrInvalidParameter);
}

TEST_F(VFilePlainTest, PathsAndNamesThroughStrings) {
  // A name with non-ASCII letters given in UTF-16LE: the file is created under its UTF-8 name.
  const std::u16string wide = u"/caf\u00E9 \u0436.txt";
  VString path;
  ASSERT_EQ(path.SetString(reinterpret_cast<const unsigned short*>(wide.data()),
                           static_cast<unsigned>(wide.size()), VString::kEncodingUTF16LE),
            NO_ERROR);
  VString full;
  ASSERT_EQ(full.Copy(dir_.c_str(), VString::kEncodingUTF8), NO_ERROR);
  // Brings the directory into the encoding of the other part before the two are joined.
  ASSERT_EQ(full.Convert(VString::kEncodingUTF16LE), NO_ERROR);
  ASSERT_EQ(full.Concat(path), NO_ERROR);
  VFile file;
  ASSERT_EQ(file.Init(full), NO_ERROR);
  ASSERT_EQ(file.Create(), NO_ERROR);
  // Asks the file system directly, so a name that VFile garbled the same way on both sides would
  // not pass. In UTF-8, U+00E9 is C3 A9 and U+0436 is D0 B6.
  EXPECT_EQ(access((dir_ + "/caf\xC3\xA9 \xD0\xB6.txt").c_str(), F_OK), 0);
  EXPECT_STREQ(file.GetName(), "caf\xC3\xA9 \xD0\xB6.txt");

  VString name;
  ASSERT_EQ(file.GetFileName(&name), NO_ERROR);
  EXPECT_EQ(name.GetEncoding(), VString::kEncodingUTF8);
  EXPECT_STREQ(name.GetNarrowStringPointer(), "caf\xC3\xA9 \xD0\xB6.txt");
  VString wideName;
  // GetFileName answers in the encoding its target already has. The x only gives the string that
  // encoding and is replaced; the new string above got UTF-8.
  ASSERT_EQ(wideName.Copy(reinterpret_cast<const unsigned short*>(u"x"), VString::kEncodingUTF16LE),
            NO_ERROR);
  ASSERT_EQ(file.GetFileName(&wideName), NO_ERROR);
  EXPECT_EQ(wideName.GetEncoding(), VString::kEncodingUTF16LE);
  // The name has ten characters of one 16-bit unit each, with no terminating zero counted. Index 3
  // is the accented e.
  EXPECT_EQ(wideName.GetNumBytes(), 2 * 10u);
  EXPECT_EQ(wideName.GetUCharAt(3), 0xE9);
  EXPECT_EQ(file.GetFileName(nullptr), generalErrInvalidParameter);

  // As a C string this path would end at the zero and name the file "a". It is refused as a whole,
  // and the earlier path stays in force.
  const unsigned short withZero[] = {'a', 0, 'b'};
  VString bad;
  ASSERT_EQ(bad.SetString(withZero, 3, VString::kEncodingUTF16LE), NO_ERROR);
  EXPECT_EQ(file.Init(bad), generalErrInvalidParameter);
  EXPECT_STREQ(file.GetName(), "caf\xC3\xA9 \xD0\xB6.txt");
}

TEST_F(VFilePlainTest, TemporaryFilesArePrivateAndGoAway) {
  std::string first, second;
  {
    VFile a, b;
    // Two ways to a temporary file: OpenTemp without an Init before it, or Init without a path,
    // which already creates the file.
    ASSERT_EQ(a.OpenTemp(), NO_ERROR);
    ASSERT_EQ(b.Init(), NO_ERROR);
    char path[4096];
    ASSERT_EQ(a.GetFileInfo(path, nullptr), NO_ERROR);
    first = path;
    ASSERT_EQ(b.GetFileInfo(path, nullptr), NO_ERROR);
    second = path;
    EXPECT_NE(first, second);
    // Searching backwards from 0 can match only at 0, so this is a prefix test. The name has 9
    // characters, which leaves six behind $ZJ.
    EXPECT_EQ(first.rfind(dir_ + "/$ZJ", 0), 0u) << first;
    EXPECT_EQ(std::string(a.GetName()).size(), 9u);
    struct stat st;
    ASSERT_EQ(stat(first.c_str(), &st), 0);
    // The mask removes the file type that st_mode also carries; 0600 lets only the owner read and
    // write.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(second.c_str(), &st), 0) << "created by Init itself";
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(a.Write(3, "abc", nullptr), NO_ERROR);
    EXPECT_EQ(a.GetOpenMode(), VFile::kReadWrite);
  }
  // Nothing closed or deleted the files by hand, so the destructors must have removed them, even
  // the one with data just written.
  EXPECT_NE(access(first.c_str(), F_OK), 0);
  EXPECT_NE(access(second.c_str(), F_OK), 0);
}

// Removal at destruction must belong to the temporary path and not to the object. If that duty
// outlived the second Init, the destructor would delete the user's file.
TEST_F(VFilePlainTest, GivingATemporaryFileAPathKeepsTheUsersFile) {
  std::string mine = dir_ + "/mine";
  ASSERT_TRUE(WriteFileBytes(mine, Bytes("precious")));
  std::string temp;
  {
    VFile file;
    ASSERT_EQ(file.Init(), NO_ERROR);
    char path[4096];
    ASSERT_EQ(file.GetFileInfo(path, nullptr), NO_ERROR);
    temp = path;
    ASSERT_EQ(file.Init(mine.c_str()), NO_ERROR);
    // Checked while the object still lives, so Init has removed the file and not the destructor.
    EXPECT_NE(access(temp.c_str(), F_OK), 0) << "the abandoned temporary file is removed";
  }
  std::vector<uint8_t> out;
  ASSERT_TRUE(ReadFileBytes(mine, &out));
  EXPECT_EQ(out, Bytes("precious"));
}

TEST_F(VFilePlainTest, CreateOnAnOpenFileStartsItAfresh) {
  std::string path = dir_ + "/f";
  ASSERT_TRUE(WriteFileBytes(path, Bytes("abcdef")));
  VFile file;
  ASSERT_EQ(file.Init(path.c_str()), NO_ERROR);
  ASSERT_EQ(file.SetBufferSize(512), NO_ERROR);
  ASSERT_EQ(file.Open(VFile::kReadWrite), NO_ERROR);
  ASSERT_EQ(file.Write(2, "XY", nullptr), NO_ERROR);
  // Create must close the file, empty it on disk and drop the buffered XY. Written out after the
  // emptying, those two bytes would come back.
  ASSERT_EQ(file.Create(), NO_ERROR);
  bool open = true;
  ASSERT_EQ(file.IsOpen(&open), NO_ERROR);
  EXPECT_FALSE(open);
  std::vector<uint8_t> out;
  ASSERT_TRUE(ReadFileBytes(path, &out));
  EXPECT_TRUE(out.empty());
  ASSERT_EQ(file.Open(VFile::kReadWrite), NO_ERROR);
  unsigned size = 1;
  ASSERT_EQ(file.GetFileSize(&size), NO_ERROR);
  EXPECT_EQ(size, 0u);
}

// Two files hold equal bytes under different names, and a hard link gives one of them a second
// name, so comparing neither contents nor path text would pass.
TEST_F(VFilePlainTest, FileLocationsCompareByIdentity) {
  std::string a = dir_ + "/a", b = dir_ + "/b", link = dir_ + "/link";
  ASSERT_TRUE(WriteFileBytes(a, Bytes("same")));
  ASSERT_TRUE(WriteFileBytes(b, Bytes("same")));
  // The local string named link hides the POSIX function, so the call needs the leading colons.
  ASSERT_EQ(::link(a.c_str(), link.c_str()), 0);
  VFile fa, fb, flink, fmissing;
  ASSERT_EQ(fa.Init(a.c_str()), NO_ERROR);
  ASSERT_EQ(fb.Init(b.c_str()), NO_ERROR);
  ASSERT_EQ(flink.Init(link.c_str()), NO_ERROR);
  ASSERT_EQ(fmissing.Init((dir_ + "/missing").c_str()), NO_ERROR);
  bool equal = true;
  ASSERT_EQ(fa.IsFileLocationEqual(&fb, &equal), NO_ERROR);
  EXPECT_FALSE(equal);
  ASSERT_EQ(fa.IsFileLocationEqual(&flink, &equal), NO_ERROR);
  EXPECT_TRUE(equal);
  // The answer must not depend on whether one of the files is open.
  ASSERT_EQ(fa.Open(VFile::kReadOnly), NO_ERROR);
  ASSERT_EQ(fa.IsFileLocationEqual(&flink, &equal), NO_ERROR);
  EXPECT_TRUE(equal);
  // A missing file is an ordinary "not equal" and no error; only null arguments are.
  ASSERT_EQ(fa.IsFileLocationEqual(&fmissing, &equal), NO_ERROR);
  EXPECT_FALSE(equal);
  EXPECT_EQ(fa.IsFileLocationEqual(nullptr, &equal), generalErrInvalidParameter);
  EXPECT_EQ(fa.IsFileLocationEqual(&fb, nullptr), generalErrInvalidParameter);
}

// A copy replaces the target's contents, so a source that is the same file could be lost before it
// is read. Comparing objects or paths is not enough: the last VFile reaches the file under another
// name.
TEST_F(VFilePlainTest, CopyToItselfIsRefusedAndKeepsTheData) {
  std::string a = dir_ + "/a", link = dir_ + "/link";
  ASSERT_TRUE(WriteFileBytes(a, Bytes("keep me")));
  ASSERT_EQ(::link(a.c_str(), link.c_str()), 0);
  VFile source, sameObject, viaLink;
  ASSERT_EQ(source.Init(a.c_str()), NO_ERROR);
  ASSERT_EQ(sameObject.Init(a.c_str()), NO_ERROR);
  ASSERT_EQ(viaLink.Init(link.c_str()), NO_ERROR);
  EXPECT_EQ(source.CopyTo(&source), generalErrInvalidParameter);
  EXPECT_EQ(source.CopyTo(&sameObject), generalErrInvalidParameter);
  EXPECT_EQ(source.CopyTo(&viaLink), generalErrInvalidParameter);
  EXPECT_EQ(source.CopyTo(nullptr), generalErrInvalidParameter);
  std::vector<uint8_t> out;
  ASSERT_TRUE(ReadFileBytes(a, &out));
  EXPECT_EQ(out, Bytes("keep me"));
}

// The source has to prove readable before the target is touched, or a failed copy would leave the
// user with an emptied file.
TEST_F(VFilePlainTest, CopyFromAMissingFileKeepsTheTarget) {
  std::string dst = dir_ + "/dst";
  ASSERT_TRUE(WriteFileBytes(dst, Bytes("existing")));
  VFile source, target;
  ASSERT_EQ(source.Init((dir_ + "/missing").c_str()), NO_ERROR);
  ASSERT_EQ(target.Init(dst.c_str()), NO_ERROR);
  EXPECT_EQ(source.CopyTo(&target), vfileErrFileNotFound);
  std::vector<uint8_t> out;
  ASSERT_TRUE(ReadFileBytes(dst, &out));
  EXPECT_EQ(out, Bytes("existing"));
}

TEST_F(VFilePlainTest, AFullDiskIsOutOfStorageSpace) {
  // Writes to this Linux device fail with ENOSPC, which gives a full disk without filling one.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  {
    VFile file;
    ASSERT_EQ(file.Init("/dev/full"), NO_ERROR);
    ASSERT_EQ(file.Open(VFile::kReadWrite), NO_ERROR);
    unsigned count = 0;
    // No buffer size was set, and the error is expected from Write itself. In the next block, with
    // a buffer of 512, the same Write succeeds and the error appears in FlushBuffer.
    EXPECT_EQ(file.Write(10, "0123456789", &count), vfileErrOutOfStorageSpace);
    std::vector<char> big(100000, 'x');
    EXPECT_EQ(file.Write(static_cast<unsigned>(big.size()), big.data(), &count),
              vfileErrOutOfStorageSpace);
    file.Close();
  }
  {
    VFile file;
    ASSERT_EQ(file.Init("/dev/full"), NO_ERROR);
    ASSERT_EQ(file.SetBufferSize(512), NO_ERROR);
    ASSERT_EQ(file.Open(VFile::kReadWrite), NO_ERROR);
    ASSERT_EQ(file.Write(10, "0123456789", nullptr), NO_ERROR);
    EXPECT_EQ(file.FlushBuffer(), vfileErrOutOfStorageSpace);
    // The bytes are still pending after the failed flush, so Close meets the error again. It
    // reports it and closes the file all the same.
    EXPECT_EQ(file.Close(), vfileErrOutOfStorageSpace);
    bool open = true;
    ASSERT_EQ(file.IsOpen(&open), NO_ERROR);
    EXPECT_FALSE(open);
    // The bytes that could not be written do not follow the file into its next opening.
    ASSERT_EQ(file.Open(VFile::kReadWrite), NO_ERROR);
    EXPECT_TRUE(file.IsFilePositionValid());
    // An empty buffer needs no write, so even this device gives no error.
    EXPECT_EQ(file.FlushBuffer(), NO_ERROR);
    file.Close();
  }
  {
    // A cut that cannot be written leaves the position past the window; the next access copes.
    VFile file;
    ASSERT_EQ(file.Init("/dev/full"), NO_ERROR);
    ASSERT_EQ(file.SetBufferSize(512), NO_ERROR);
    ASSERT_EQ(file.Open(VFile::kReadWrite), NO_ERROR);
    ASSERT_EQ(file.Write(10, "0123456789", nullptr), NO_ERROR);
    EXPECT_EQ(file.SetFileSize(4), vfileErrOutOfStorageSpace);
    char out[4] = {1, 1, 1, 1};
    unsigned count = 0;
    // The result code is left open on purpose of the checks below: they ask only for a count
    // within the buffer and a valid position.
    file.Read(4, out, &count);
    EXPECT_LE(count, 4u);
    EXPECT_TRUE(file.IsFilePositionValid());
    file.Close();
  }
}

TEST_F(VFilePlainTest, MapErrorTurnsLibraryFailuresIntoCodes) {
  VFile file;
  // Set right before the call, as other library calls may change errno.
  errno = ENOSPC;
  EXPECT_EQ(file.MapError(0xFFFFFFFFu), vfileErrOutOfStorageSpace);
  errno = EIO;
  EXPECT_EQ(file.MapError(0xFFFFFFFFu), vfileErrUnknown);
  // Only 0xFFFFFFFF, which is -1 as unsigned, makes MapError look at errno. Other values pass
  // through, although errno still holds EIO.
  EXPECT_EQ(file.MapError(vfileErrEOF), vfileErrEOF);
  EXPECT_EQ(file.MapError(0), NO_ERROR);
}

TEST_F(VFilePlainTest, IdealCopySizeIsNeverZeroNorHuge) {
  VFile file;
  unsigned size = 0;
  // The result must lie between low and high. A request of 0 becomes 1, so a copy loop using it
  // still advances; up to 4096 the request is met exactly, and the largest one is held to 4 MiB.
  struct Case {
    unsigned wanted, low, high;
  } cases[] = {{0, 1, 1}, {1, 1, 1}, {100, 100, 100}, {4096, 4096, 4096},
               {100000, 4096, 100000}, {0xFFFFFFFFu, 4096, 4u << 20}};
  for (const Case& c : cases) {
    ASSERT_EQ(file.GetIdealCopyBufferSize(&size, c.wanted), NO_ERROR);
    EXPECT_GE(size, c.low) << c.wanted;
    EXPECT_LE(size, c.high) << c.wanted;
  }
  EXPECT_EQ(file.GetIdealCopyBufferSize(nullptr, 10), generalErrInvalidParameter);
}

TEST_F(VFilePlainTest, ModificationDatesRoundTrip) {
  std::string path = dir_ + "/f";
  ASSERT_TRUE(WriteFileBytes(path, Bytes("x")));
  VFile file;
  ASSERT_EQ(file.Init(path.c_str()), NO_ERROR);
  tm when = {};
  // A tm counts years from 1900 and months from 0, so this is 14 July 2001 and the year reads back
  // as 101.
  when.tm_year = 2001 - 1900;
  when.tm_mon = 6;
  when.tm_mday = 14;
  when.tm_hour = 10;
  when.tm_min = 30;
  when.tm_sec = 5;
  ASSERT_EQ(file.SetModificationDate(when), NO_ERROR);
  tm back = {};
  ASSERT_EQ(file.GetModificationDate(&back), NO_ERROR);
  EXPECT_EQ(back.tm_year, 101);
  EXPECT_EQ(back.tm_mon, 6);
  EXPECT_EQ(back.tm_mday, 14);
  EXPECT_EQ(back.tm_hour, 10);
  EXPECT_EQ(back.tm_min, 30);
  EXPECT_EQ(back.tm_sec, 5);
  EXPECT_EQ(file.GetModificationDate(nullptr), generalErrInvalidParameter);
  VFile missing;
  ASSERT_EQ(missing.Init((dir_ + "/missing").c_str()), NO_ERROR);
  // Here the plain errno value comes back, not the vfileErrFileNotFound that Open gives.
  EXPECT_EQ(missing.GetModificationDate(&back), static_cast<BrmResult>(ENOENT));
}

// Growth past the largest 32-bit offset is refused, not wrapped. The file is sparse, so nothing
// near 4 GiB is ever written.
TEST_F(VFilePlainTest, OffsetsNeverPassFourGigabytes) {
  std::string path = dir_ + "/sparse";
  ASSERT_TRUE(WriteFileBytes(path, {}));
  // The length is 16 bytes short of 4 GiB; truncate extends the file without writing data.
  if (truncate(path.c_str(), 0xFFFFFFF0ll) != 0) GTEST_SKIP() << "no sparse files here";
  VFile file;
  ASSERT_EQ(file.Init(path.c_str()), NO_ERROR);
  ASSERT_EQ(file.Open(VFile::kReadWrite), NO_ERROR);
  unsigned size = 0;
  ASSERT_EQ(file.GetFileSize(&size), NO_ERROR);
  EXPECT_EQ(size, 0xFFFFFFF0u);
  // Position 0xFFFFFFE8. Writing 32 bytes from here would end at 0x100000008, which wraps to 8 in
  // 32 bits.
  ASSERT_EQ(file.Seek(VFile::kFromEnd, -8), NO_ERROR);
  char block[32] = {};
  EXPECT_EQ(file.Write(32, block, nullptr), vfileErrOutOfStorageSpace);
  EXPECT_EQ(file.FillN(0xFFFFFFFFu, 0), vfileErrOutOfStorageSpace);
  // A seek past the end would grow a writable file, but 0xFFFFFFF0 + 100 does not fit in 32 bits,
  // so it fails as it does for a read-only one.
  EXPECT_EQ(file.Seek(VFile::kFromEnd, 100), vfileErrEOF);
  EXPECT_EQ(file.Insert(block, 32), vfileErrOutOfStorageSpace);
  EXPECT_EQ(file.InsertOver(0, block, 32), vfileErrOutOfStorageSpace);
  EXPECT_EQ(file.MoveData(100, 8), vfileErrOutOfStorageSpace);
  ASSERT_EQ(file.GetFileSize(&size), NO_ERROR);
  EXPECT_EQ(size, 0xFFFFFFF0u);
  ASSERT_EQ(file.Close(), NO_ERROR);

  // 4 GiB and 16 bytes. Cut to 32 bits the size would read as 16, so Open has to refuse the file
  // and stay closed.
  ASSERT_EQ(truncate(path.c_str(), 0x100000010ll), 0);
  EXPECT_EQ(file.Open(VFile::kReadOnly), vfileErrUnknown);
  bool open = true;
  ASSERT_EQ(file.IsOpen(&open), NO_ERROR);
  EXPECT_FALSE(open);
  std::remove(path.c_str());
}

}  // namespace
