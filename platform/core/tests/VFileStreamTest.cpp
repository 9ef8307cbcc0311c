/*
 * Tests a stream that presents a VFile, or a window of it, through the IBrmStream and
 * IBrmShiftStream interfaces. A stream must be initialised as read-only or writable before use; it
 * then reports positions and sizes relative to its window. Offsets are unsigned 32-bit values that
 * act as signed ones, so 0xFFFFFFF6 means -10. A stream closes the file only if it opened it, and
 * the last ReleaseStream deletes the stream.
 */
#include "platform/core/VFileStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/core/VFile.h"
#include "testsupport/TestSupport.h"

namespace {

// Gives each test a 1000-byte file and a VFile that is initialised but not open, so opening it is
// left to the stream or the test.
class VFileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = officina::test::MakeTempDir();
    ASSERT_FALSE(dir_.empty());
    path_ = dir_ + "/data";
    content_.resize(1000);
    // Multiplying by 3 makes any 256 neighbouring bytes differ, so a read from a slightly wrong
    // offset shows up.
    for (size_t i = 0; i < content_.size(); ++i) content_[i] = static_cast<uint8_t>(i * 3 + 1);
    ASSERT_TRUE(officina::test::WriteFileBytes(path_, content_));
    ASSERT_EQ(file_.Init(path_.c_str()), NO_ERROR);
  }

  std::vector<uint8_t> Disk() {
    std::vector<uint8_t> out;
    // ASSERT needs a function that returns void, so the helpers with a result use EXPECT.
    EXPECT_TRUE(officina::test::ReadFileBytes(path_, &out));
    return out;
  }

  static unsigned Where(IBrmStream* s) {
    unsigned pos = 0;
    EXPECT_EQ(s->Tell(&pos), NO_ERROR);
    return pos;
  }

  static unsigned Size(IBrmStream* s) {
    unsigned size = 0;
    EXPECT_EQ(s->GetSize(&size), NO_ERROR);
    return size;
  }

  std::string dir_, path_;
  std::vector<uint8_t> content_;
  VFile file_;
};

TEST_F(VFileStreamTest, ReadOnlyWindowToTheEndOfTheFile) {
  VFileStream stream;
  // The end value 0xFFFFFFFF stands for the end of the file, which makes the window 1000 - 100 =
  // 900 bytes long.
  ASSERT_EQ(stream.InitReadOnly(&file_, 100, 0xFFFFFFFFu, false), NO_ERROR);
  EXPECT_EQ(Size(&stream), 900u);
  EXPECT_EQ(Where(&stream), 0u);
  unsigned filePos = 0;
  ASSERT_EQ(file_.Tell(&filePos), NO_ERROR);
  EXPECT_EQ(filePos, 100u);
  ASSERT_EQ(stream.Seek(880, IBrmStream::kFromStart), NO_ERROR);
  uint8_t out[50];
  unsigned count = 0;
  // Offset 880 is file position 980, so 20 of the 50 bytes exist. The stream reports such a short
  // read as success, where VFile::Read gives vfileErrEOF; callers must look at count.
  EXPECT_EQ(stream.Read(50, out, &count), NO_ERROR);
  EXPECT_EQ(count, 20u);
  EXPECT_EQ(out[0], content_[980]);
  EXPECT_EQ(out[19], content_[999]);
}

TEST_F(VFileStreamTest, ReadOnlyStreamsRefuseChanges) {
  VFileStream stream;
  ASSERT_EQ(stream.InitReadOnly(&file_, 0, 10, false), NO_ERROR);
  EXPECT_EQ(stream.Write(1, "x", nullptr), streamErrReadOnly);
  EXPECT_EQ(stream.SetSize(5), streamErrReadOnly);
  // Insert and Delete answer with the file's error code, Write and SetSize with the stream's own.
  EXPECT_EQ(stream.Insert(1, "x"), vfileErrReadOnly);
  EXPECT_EQ(stream.Delete(1), vfileErrReadOnly);
  EXPECT_EQ(stream.Seek(20, IBrmStream::kFromStart), NO_ERROR) << "reads may run past the window";
  // 2000 lies past the end of the file itself, which a read-only file cannot be extended to reach.
  EXPECT_EQ(stream.Seek(2000, IBrmStream::kFromStart), vfileErrEOF);
  EXPECT_EQ(stream.SetOffsets(200, 300), NO_ERROR);
  EXPECT_EQ(Size(&stream), 100u);
  EXPECT_EQ(stream.SetOffsets(300, 200), generalErrInvalidParameter);
  EXPECT_EQ(stream.Copy(&stream), generalErrNotImplemented);
  EXPECT_EQ(Disk(), content_);
}

TEST_F(VFileStreamTest, WritableStreamsKeepTheirWindowWithTheFile) {
  VFileStream stream;
  ASSERT_EQ(stream.InitWritable(&file_, false), NO_ERROR);
  EXPECT_EQ(Size(&stream), 1000u);
  EXPECT_EQ(stream.SetOffsets(0, 10), streamErrNotAllowed);

  // -10 from the end of 1000 bytes is 990. The 20 bytes written next replace ten and append ten,
  // so the window grows to 1010 with the file.
  ASSERT_EQ(stream.Seek(0xFFFFFFF6u, IBrmStream::kFromEnd), NO_ERROR);
  EXPECT_EQ(Where(&stream), 990u);
  unsigned count = 0;
  ASSERT_EQ(stream.Write(20, std::string(20, 'w').data(), &count), NO_ERROR);
  EXPECT_EQ(count, 20u);
  EXPECT_EQ(Size(&stream), 1010u);

  ASSERT_EQ(stream.Seek(0xFFFFFFF6u, IBrmStream::kFromCurrent), NO_ERROR);
  EXPECT_EQ(Where(&stream), 1000u);
  ASSERT_EQ(stream.Seek(5, IBrmStream::kFromStart), NO_ERROR);
  // Inserting moves the position past the new bytes, from 5 to 8. Deleting, further down, removes
  // what follows the position.
  ASSERT_EQ(stream.Insert(3, "abc"), NO_ERROR);
  EXPECT_EQ(Size(&stream), 1013u);
  EXPECT_EQ(Where(&stream), 8u);
  ASSERT_EQ(stream.Seek(0, IBrmStream::kFromStart), NO_ERROR);
  ASSERT_EQ(stream.Delete(2), NO_ERROR);
  EXPECT_EQ(Size(&stream), 1011u);
  ASSERT_EQ(stream.SetSize(500), NO_ERROR);
  EXPECT_EQ(Size(&stream), 500u);
  ASSERT_EQ(stream.SetSize(600), NO_ERROR);
  EXPECT_EQ(Size(&stream), 600u);
  // Closing brings out what is still buffered before Disk() reads the file by path.
  ASSERT_EQ(file_.Close(), NO_ERROR);

  // Replays the same edits on a vector in the same order; the order matters because the insertion
  // and the deletion shift later bytes.
  std::vector<uint8_t> expected = content_;
  for (int i = 990; i < 1000; ++i) expected[i] = 'w';
  expected.resize(1010, 'w');
  expected.insert(expected.begin() + 5, {'a', 'b', 'c'});
  expected.erase(expected.begin(), expected.begin() + 2);
  expected.resize(500);
  expected.resize(600, 0);
  EXPECT_EQ(Disk(), expected);
}

TEST_F(VFileStreamTest, NegativeOffsetsMoveBackwardsFromTheWindow) {
  VFileStream stream;
  ASSERT_EQ(stream.InitReadOnly(&file_, 100, 200, false), NO_ERROR);
  // -10 from the window's start is file position 90: the window does not bar a seek to bytes
  // before it.
  ASSERT_EQ(stream.Seek(0xFFFFFFF6u, IBrmStream::kFromStart), NO_ERROR);
  unsigned filePos = 0;
  ASSERT_EQ(file_.Tell(&filePos), NO_ERROR);
  EXPECT_EQ(filePos, 90u);
  ASSERT_EQ(stream.Seek(0xFFFFFFFFu, IBrmStream::kFromEnd), NO_ERROR);
  ASSERT_EQ(file_.Tell(&filePos), NO_ERROR);
  EXPECT_EQ(filePos, 199u);
  // 0xFFFFFF00 is -256, and 199 - 256 falls before the start of the file. The seek fails and the
  // position stays at 199.
  ASSERT_EQ(stream.Seek(0xFFFFFF00u, IBrmStream::kFromCurrent), vfileErrEOF);
  ASSERT_EQ(file_.Tell(&filePos), NO_ERROR);
  EXPECT_EQ(filePos, 199u);
}

TEST_F(VFileStreamTest, TheStreamClosesOnlyWhatItOpened) {
  bool open = true;
  {
    VFileStream stream;
    ASSERT_EQ(stream.InitReadOnly(&file_, 0, 0xFFFFFFFFu, false), NO_ERROR);
    ASSERT_EQ(file_.IsOpen(&open), NO_ERROR);
    EXPECT_TRUE(open);
  }
  ASSERT_EQ(file_.IsOpen(&open), NO_ERROR);
  EXPECT_FALSE(open);

  // This time the caller opens the file first, so the end of the stream must leave it open.
  ASSERT_EQ(file_.Open(VFile::kReadWrite), NO_ERROR);
  {
    VFileStream stream;
    ASSERT_EQ(stream.InitReadOnly(&file_, 0, 0xFFFFFFFFu, false), NO_ERROR);
  }
  ASSERT_EQ(file_.IsOpen(&open), NO_ERROR);
  EXPECT_TRUE(open);
}

TEST_F(VFileStreamTest, AnOwnCopyLeavesTheCallersFileAlone) {
  VFileStream stream;
  // With true the stream works on a VFile of its own, so file_ stays closed while the stream
  // writes.
  ASSERT_EQ(stream.InitWritable(&file_, true), NO_ERROR);
  bool open = true;
  ASSERT_EQ(file_.IsOpen(&open), NO_ERROR);
  EXPECT_FALSE(open);
  ASSERT_EQ(stream.Write(2, "zz", nullptr), NO_ERROR);
  VFile named;
  ASSERT_EQ(stream.GetVFileCopy(&named), NO_ERROR);
  EXPECT_STREQ(named.GetName(), "data");
  EXPECT_EQ(stream.GetVFileCopy(nullptr), generalErrInvalidParameter);
}

TEST_F(VFileStreamTest, ReferenceCountingDeletesOnTheLastRelease) {
  // Must come from new, because the last release deletes it. A new stream already counts one
  // reference, so AddRefStream returns 2, and the pointer is dead once ReleaseStream returns 0.
  VFileStream* stream = new VFileStream;
  ASSERT_EQ(stream->InitReadOnly(&file_, 0, 0xFFFFFFFFu, false), NO_ERROR);
  EXPECT_EQ(stream->AddRefStream(), 2u);
  EXPECT_EQ(stream->ReleaseStream(), 1u);
  EXPECT_EQ(stream->ReleaseStream(), 0u);  // the sanitizer reports a leak otherwise
  bool open = true;
  ASSERT_EQ(file_.IsOpen(&open), NO_ERROR);
  EXPECT_FALSE(open);
}

TEST_F(VFileStreamTest, UninitialisedStreamsAndBadArguments) {
  VFileStream stream;
  uint8_t byte;
  unsigned value = 0;
  EXPECT_EQ(stream.Read(1, &byte, nullptr), generalErrInvalidParameter);
  EXPECT_EQ(stream.Write(1, &byte, nullptr), generalErrInvalidParameter);
  EXPECT_EQ(stream.Seek(0, IBrmStream::kFromStart), generalErrInvalidParameter);
  EXPECT_EQ(stream.Tell(&value), generalErrInvalidParameter);
  EXPECT_EQ(stream.GetSize(&value), generalErrInvalidParameter);
  EXPECT_EQ(stream.InitWritable(nullptr, false), generalErrInvalidParameter);
  EXPECT_EQ(stream.InitReadOnly(nullptr, 0, 1, false), generalErrInvalidParameter);
  // The window would end before it starts.
  EXPECT_EQ(stream.InitReadOnly(&file_, 500, 100, false), generalErrInvalidParameter);
  VFile missing;
  ASSERT_EQ(missing.Init((dir_ + "/missing").c_str()), NO_ERROR);
  EXPECT_EQ(stream.InitReadOnly(&missing, 0, 1, false), vfileErrFileNotFound);
  // The file's end, 1000, replaces 0xFFFFFFFF, so a start of 2000 lies behind it and is refused as
  // well.
  EXPECT_EQ(stream.InitReadOnly(&file_, 2000, 0xFFFFFFFFu, false), generalErrInvalidParameter);
}

// A window in the middle of a file, read through the stream interface only.
TEST_F(VFileStreamTest, WindowsReadThroughTheInterface) {
  ASSERT_EQ(file_.SetBufferSize(512), NO_ERROR);
  IBrmStream* stream = new VFileStream;
  ASSERT_EQ(static_cast<VFileStream*>(stream)->InitReadOnly(&file_, 300, 700, false), NO_ERROR);
  EXPECT_EQ(Size(stream), 400u);
  // 0xFFFFFFFF - 99 is -100: 100 bytes before the window's end is stream position 300, or 600 in
  // the file.
  ASSERT_EQ(stream->Seek(0xFFFFFFFFu - 99, IBrmStream::kFromEnd), NO_ERROR);
  EXPECT_EQ(Where(stream), 300u);
  std::vector<uint8_t> out(100);
  unsigned count = 0;
  ASSERT_EQ(stream->Read(100, out.data(), &count), NO_ERROR);
  EXPECT_EQ(count, 100u);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), content_.begin() + 600));
  EXPECT_EQ(stream->ReleaseStream(), 0u);
}

// Random reads, writes, seeks, size changes, insertions and deletions through the stream
// interface, checked against a byte vector, over files with and without a buffer.
TEST_F(VFileStreamTest, RandomUseMatchesAByteVector) {
  for (unsigned bufferSize : {0u, 512u, 4096u}) {
    std::mt19937 rng(bufferSize + 1);
    std::vector<uint8_t> model = content_;
    // The previous round changed the file, so it is written anew to match the fresh model.
    ASSERT_TRUE(officina::test::WriteFileBytes(path_, model));
    VFile file;
    ASSERT_EQ(file.Init(path_.c_str()), NO_ERROR);
    ASSERT_EQ(file.SetBufferSize(bufferSize), NO_ERROR);
    IBrmShiftStream* stream = new VFileStream;
    ASSERT_EQ(static_cast<VFileStream*>(stream)->InitWritable(&file, false), NO_ERROR);
    unsigned pos = 0;
    for (int i = 0; i < 400; ++i) {
      const unsigned size = static_cast<unsigned>(model.size());
      const unsigned n = static_cast<unsigned>(rng() % 3000);
      switch (rng() % 6) {
        case 0: {
          std::vector<uint8_t> out(n + 1);
          unsigned count = 0;
          ASSERT_EQ(stream->Read(n, out.data(), &count), NO_ERROR);
          ASSERT_EQ(count, std::min(n, size - pos));
          ASSERT_TRUE(std::equal(out.begin(), out.begin() + count, model.begin() + pos));
          pos += count;
          break;
        }
        case 1: {
          // n + 1 makes sure that at least one byte is written.
          std::vector<uint8_t> bytes(n + 1, static_cast<uint8_t>(rng()));
          ASSERT_EQ(stream->Write(n + 1, bytes.data(), nullptr), NO_ERROR);
          model.resize(std::max<size_t>(model.size(), pos + n + 1));
          std::copy(bytes.begin(), bytes.end(), model.begin() + pos);
          pos += n + 1;
          break;
        }
        case 2: {
          unsigned target = static_cast<unsigned>(rng() % (size + 1));
          if (rng() % 2) {
            ASSERT_EQ(stream->Seek(target, IBrmStream::kFromStart), NO_ERROR);
          } else {
            // target - size wraps to a negative offset: 990 - 1000 gives 0xFFFFFFF6. For target ==
            // size it is 0, the end itself.
            ASSERT_EQ(stream->Seek(target - size, IBrmStream::kFromEnd), NO_ERROR);
          }
          pos = target;
          break;
        }
        case 3: {
          unsigned newSize = static_cast<unsigned>(rng() % (size + 2000));
          ASSERT_EQ(stream->SetSize(newSize), NO_ERROR);
          model.resize(newSize, 0);
          pos = std::min(pos, newSize);
          break;
        }
        case 4: {
          std::vector<uint8_t> bytes(n, static_cast<uint8_t>(rng()));
          ASSERT_EQ(stream->Insert(n, bytes.data()), NO_ERROR);
          model.insert(model.begin() + pos, bytes.begin(), bytes.end());
          pos += n;
          break;
        }
        default: {
          // Limited to the bytes behind the position, so the deletion never reaches past the end;
          // deleting 0 bytes is expected to succeed.
          unsigned k = std::min(n, size - pos);
          ASSERT_EQ(stream->Delete(k), NO_ERROR);
          model.erase(model.begin() + pos, model.begin() + pos + k);
          break;
        }
      }
      ASSERT_EQ(Where(stream), pos);
      ASSERT_EQ(Size(stream), model.size());
    }
    // The last release closes the file that the stream opened, so the comparison with the disk has
    // to come after it.
    EXPECT_EQ(stream->ReleaseStream(), 0u);
    bool open = true;
    ASSERT_EQ(file.IsOpen(&open), NO_ERROR);
    EXPECT_FALSE(open);
    EXPECT_TRUE(Disk() == model) << bufferSize;
  }
}

}  // namespace
