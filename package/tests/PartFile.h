// Test support: an XML part's working file filled with given bytes, behind the shift stream that a
// part object reads and edits it through.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/core/VFile.h"
#include "platform/core/VFileStream.h"

namespace officina::test {

struct PartFile {
  VFile file;
  VFileStream stream;
  explicit PartFile(const std::string& content) {
    EXPECT_EQ(file.Init(), NO_ERROR);
    EXPECT_EQ(file.Create(), NO_ERROR);
    EXPECT_EQ(file.Open(VFile::kReadWrite), NO_ERROR);
    unsigned written = 0;
    if (!content.empty())
      EXPECT_EQ(file.Write(static_cast<unsigned>(content.size()), content.data(), &written), NO_ERROR);
    EXPECT_EQ(stream.InitWritable(&file, false), NO_ERROR);
  }
  ~PartFile() { file.Destroy(); }
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  // The file's bytes as they stand (flush the part first).
  std::string Bytes() {
    unsigned size = 0;
    stream.GetSize(&size);
    std::string out(size, '\0');
    unsigned got = 0;
    if (size > 0) file.ReadAt(0, size, &out[0], &got);
    return out;
  }
};

}  // namespace officina::test
