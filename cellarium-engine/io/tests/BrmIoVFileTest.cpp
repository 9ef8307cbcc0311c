/*
 * Checks the brm_io table built over a VFile, first opened read-only and then read-write on the
 * same file, and ends by comparing the bytes left on disk.
 */
#include <gtest/gtest.h>

#include <string>

#include "cellarium-engine/io/BrmIoVFile.h"
#include "platform/core/VFile.h"
#include "testsupport/TestSupport.h"

namespace officina::test {
namespace {

TEST(BrmIoVFile, ReadOnlyAndReadWriteFiles) {
  std::string path = MakeTempDir() + "/doc.bin";
  ASSERT_TRUE(WriteFileBytes(path, {1, 2, 3, 4, 5, 6}));
  VFile file;
  ASSERT_EQ(NO_ERROR, file.Init(path.c_str()));
  ASSERT_EQ(NO_ERROR, file.Open(VFile::kReadOnly));
  brm_io io;
  brm_io_get_from_vfile(&file, &io);
  EXPECT_EQ(nullptr, io.write);
  EXPECT_EQ(nullptr, io.change_size);
  EXPECT_EQ(nullptr, io.get_base);
  EXPECT_EQ(6u, io.get_size(io.context));
  uint8_t buf[4];
  BrmResult err = NO_ERROR;
  // A zero-length read past the end is not an error.
  EXPECT_EQ(0u, io.read(io.context, buf, 0, 100, &err));
  EXPECT_EQ(NO_ERROR, err);
  unsigned value = 0;
  // Only two of the four bytes exist from offset 4, so the helper must fail.
  EXPECT_EQ(vfileErrEOF, io_read_le32(&io, 4, &value));
  ASSERT_EQ(NO_ERROR, io_read_le32(&io, 2, &value));
  EXPECT_EQ(0x06050403u, value);
  ASSERT_EQ(NO_ERROR, file.Close());

  ASSERT_EQ(NO_ERROR, file.Open(VFile::kReadWrite));
  // The table is filled again after reopening, because the first one was made without write
  // members.
  brm_io_get_from_vfile(&file, &io);
  ASSERT_NE(nullptr, io.write);
  // Two bytes at offset 8 of a 6-byte file leave a gap and make it 10 long.
  ASSERT_EQ(NO_ERROR, io_write_le16(&io, 8, 0xBEEF));
  EXPECT_EQ(10u, io.get_size(io.context));
  ASSERT_EQ(NO_ERROR, io.change_size(io.context, 3));
  EXPECT_EQ(3u, io.get_size(io.context));
  ASSERT_EQ(NO_ERROR, file.Close());
  std::vector<uint8_t> back;
  ASSERT_TRUE(ReadFileBytes(path, &back));
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), back);
}

}  // namespace
}  // namespace officina::test
