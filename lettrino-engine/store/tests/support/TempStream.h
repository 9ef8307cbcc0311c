// Test support: a DStream over a private temporary file, for suites that build streams by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lettrino-engine/store/DStream.h"

namespace lettrino::test {

// A DStream over a private temporary file holding the given bytes.
struct TempStream {
  explicit TempStream(const std::vector<uint8_t>& bytes = {}) {
    stream = new DStream;
    VFile* file = stream->GetFile();
    EXPECT_EQ(file->Init(), NO_ERROR);
    EXPECT_EQ(file->Create(), NO_ERROR);
    EXPECT_EQ(file->Open(VFile::kReadWrite), NO_ERROR);
    unsigned written = 0;
    if (!bytes.empty()) EXPECT_EQ(file->Write(static_cast<unsigned>(bytes.size()), bytes.data(), &written), NO_ERROR);
  }
  ~TempStream() {
    stream->GetFile()->Destroy();
    stream->ReleaseStream();
  }
  unsigned Size() {
    unsigned size = 0;
    stream->GetSize(&size);
    return size;
  }
  std::vector<uint8_t> Bytes(unsigned at, unsigned n) {
    std::vector<uint8_t> out(n);
    unsigned got = 0;
    stream->GetFile()->ReadAt(at, n, out.data(), &got);
    out.resize(got);
    return out;
  }
  DStream* stream;
};

}  // namespace lettrino::test
