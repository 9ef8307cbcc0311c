/*
 * Tests the byte-order helpers, the stream copy and the operating-system file behind a brm_io. The
 * first tests run on in-memory streams whose bytes and write counts can be inspected, and one of
 * them limits the available memory. The last uses real files in a temporary directory to check
 * read-only access and the creation rules for working files.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/os/OsFile.h"
#include "testsupport/TestSupport.h"

namespace officina::test {
namespace {

TEST(BrmIo, LittleEndianHelpers) {
  MemStream s;
  brm_io io = s.Io();
  ASSERT_EQ(NO_ERROR, io_write_le16(&io, 0, 0x1234));
  ASSERT_EQ(NO_ERROR, io_write_le32(&io, 2, 0xA1B2C3D4));
  EXPECT_EQ((std::vector<uint8_t>{0x34, 0x12, 0xD4, 0xC3, 0xB2, 0xA1}), s.bytes);
  unsigned short a = 0, b = 0;
  // Reads two neighbouring 16-bit values; the second is the low half of the 32-bit value written
  // at offset 2.
  ASSERT_EQ(NO_ERROR, io_read_le16x2(&io, 0, &a, &b));
  EXPECT_EQ(0x1234, a);
  EXPECT_EQ(0xC3D4, b);
  unsigned v = 0;
  EXPECT_EQ(vfileErrEOF, io_read_le32(&io, 4, &v));  // two bytes before the end
  double d = 1.5;
  s.bytes.assign(8, 0);
  // 1.5 is exact in binary, so the value read back can be compared without a tolerance.
  std::memcpy(s.bytes.data(), &d, 8);
  double back = 0;
  ASSERT_EQ(NO_ERROR, io_read_le64(&io, 0, &back));
  EXPECT_EQ(1.5, back);
}

TEST(BrmIo, CopyDataWithPlentyAndWithShortMemory) {
  MemStream source;
  for (int k = 0; k < 70000; ++k) source.bytes.push_back(static_cast<uint8_t>(k * 31 + 7));
  brm_io src = source.Io(false);
  for (uint64_t available : {uint64_t(1) << 30, uint64_t(1000)}) {
    MemStream dest;
    brm_io dst = dest.Io();
    LimitedMem mem;
    mem.available = available;
    brm_mem m = mem.Mem();
    ASSERT_EQ(NO_ERROR, copy_data(&dst, &src, &m));
    EXPECT_EQ(source.bytes, dest.bytes);
    // With 1000 bytes available the copy must go in blocks of 256: 273 full ones make 69888 bytes,
    // and a last write carries the other 112.
    if (available == 1000) EXPECT_EQ(70000 / 256 + 1, dest.writes);
  }
  MemStream empty, dest;
  brm_io e = empty.Io(), dst = dest.Io();
  brm_mem m = SystemMem();
  EXPECT_EQ(NO_ERROR, copy_data(&dst, &e, &m));
  // An empty source must not cause even a zero-length write.
  EXPECT_EQ(0, dest.writes);
}

TEST(BrmIo, GetBaseOfBottomStreamIsNull) {
  MemStream s;
  brm_io io = s.Io();
  EXPECT_EQ(nullptr, cel_io_stack_io_cache(&io));
  EXPECT_EQ(nullptr, cel_io_stack_io_enc(&io));
}

TEST(OsFile, ReadOnlyFileHasNoWriteMembersAndWorkingFilesAreExclusive) {
  std::string dir = MakeTempDir();
  std::string path = dir + "/doc.bin";
  ASSERT_TRUE(WriteFileBytes(path, {1, 2, 3, 4, 5}));
  cel_os_file* file = nullptr;
  ASSERT_EQ(NO_ERROR, cel_os_file_open(path.c_str(), false, &file));
  brm_io io;
  brm_io_get_from_os_file(file, &io);
  EXPECT_EQ(nullptr, io.write);
  EXPECT_EQ(nullptr, io.change_size);
  EXPECT_EQ(nullptr, io.get_base);
  EXPECT_EQ(5u, io.get_size(io.context));
  uint8_t buf[8];
  BrmResult err = NO_ERROR;
  EXPECT_EQ(0u, io.read(io.context, buf, 0, 0, &err));
  // Eight bytes are asked for at offset 2 of a 5-byte file, so the read is short: 3 bytes arrive
  // together with the end-of-file error.
  EXPECT_EQ(3u, io.read(io.context, buf, 8, 2, &err));
  EXPECT_EQ(vfileErrEOF, err);
  cel_os_file_close(&file);
  EXPECT_EQ(nullptr, file);

  // An existing name is never reused, a link is never followed, and the file is private.
  EXPECT_EQ(vfileErrFileAlreadyExists, cel_os_file_create_exclusive(path.c_str(), &file));
  std::string link = dir + "/link.tmp";
  // The link's target does not exist, so following the link would create it; the stat below proves
  // that nothing did.
  ASSERT_EQ(0, ::symlink((dir + "/target").c_str(), link.c_str()));
  EXPECT_NE(NO_ERROR, cel_os_file_create_exclusive(link.c_str(), &file));
  struct stat st;
  EXPECT_NE(0, ::stat((dir + "/target").c_str(), &st));
  std::string work = dir + "/work.tmp";
  ASSERT_EQ(NO_ERROR, cel_os_file_create_exclusive(work.c_str(), &file));
  ASSERT_EQ(0, ::stat(work.c_str(), &st));
  // The mask drops the file type bits, leaving read and write for the owner alone.
  EXPECT_EQ(0600u, st.st_mode & 0777);
  brm_io_get_from_os_file(file, &io);
  // Writing 4 bytes at offset 100 of an empty file extends it to 104.
  EXPECT_EQ(NO_ERROR, io_write_le32(&io, 100, 7));
  EXPECT_EQ(104u, io.get_size(io.context));
  cel_os_file_close(&file);
  EXPECT_NE(0, ::stat(work.c_str(), &st));  // working files go when closed
}

}  // namespace
}  // namespace officina::test
