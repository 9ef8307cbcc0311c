// Random sequences of file operations, each checked against a byte vector that plays the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/core/VFile.h"
#include "testsupport/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The expected file: its contents, position and open mode. pos never exceeds data.size(), and the
// unsigned subtractions size - pos in the test steps rely on that.
struct Model {
  Bytes data;
  unsigned pos = 0;
  bool readOnly = false;

  // Adds zeros up to the given size and never shrinks. This is the expected result when a file is
  // extended by a seek or a move past its end.
  void GrowTo(size_t size) {
    if (data.size() < size) data.resize(size, 0);
  }
  // Overwrites from pos and extends the data only as needed: 5 bytes at position 8 of a 10-byte
  // file give size 13 and position 13.
  void WriteAt(const Bytes& bytes) {
    GrowTo(pos + bytes.size());
    std::copy(bytes.begin(), bytes.end(), data.begin() + pos);
    pos += static_cast<unsigned>(bytes.size());
  }
};

// Runs one random operation at a time on a VFile and on the Model, then compares the two. The test
// parameter is the buffer size. rng_ supplies both the choices and the data, so an added or
// removed draw changes everything that follows for a given seed.
class VFileModelTest : public ::testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override {
    dir_ = officina::test::MakeTempDir();
    ASSERT_FALSE(dir_.empty());
    path_ = dir_ + "/model";
  }

  Bytes RandomBytes(size_t n) {
    Bytes out(n);
    for (auto& b : out) b = static_cast<uint8_t>(rng_());
    return out;
  }

  // Mostly small, sometimes larger than every buffer under test.
  unsigned RandomLength() {
    // Five draws in eight stay below 600 and one gives 0, so empty requests come up regularly.
    switch (rng_() % 8) {
      case 0: return 0;
      case 1: return static_cast<unsigned>(rng_() % 40000);
      case 2: return static_cast<unsigned>(rng_() % 5000);
      default: return static_cast<unsigned>(rng_() % 600);
    }
  }

  // The limit itself can be drawn, so the exact end of the file is among the places tried.
  unsigned RandomPlace(size_t limit) { return static_cast<unsigned>(rng_() % (limit + 1)); }

  void Step(VFile* file, Model* m, std::string* trace);
  void CheckState(VFile* file, const Model& m, const std::string& trace);
  void CheckDisk(VFile* file, const Model& m, const std::string& trace);

  std::mt19937 rng_;
  std::string dir_, path_;
};

// Compares position and size without calling FlushBuffer, so that the steps can run on with data
// still held in the buffer.
void VFileModelTest::CheckState(VFile* file, const Model& m, const std::string& trace) {
  unsigned pos = 0, size = 0;
  ASSERT_EQ(file->Tell(&pos), NO_ERROR);
  ASSERT_EQ(file->GetFileSize(&size), NO_ERROR);
  ASSERT_EQ(pos, m.pos) << trace;
  ASSERT_EQ(size, m.data.size()) << trace;
  ASSERT_TRUE(file->IsFilePositionValid()) << trace;
  ASSERT_TRUE(file->IsFileSizeValid()) << trace;
}

// Flushes first, because the file is then read back by path, outside the VFile under test.
void VFileModelTest::CheckDisk(VFile* file, const Model& m, const std::string& trace) {
  ASSERT_EQ(file->FlushBuffer(), NO_ERROR) << trace;
  Bytes disk;
  ASSERT_TRUE(officina::test::ReadFileBytes(path_, &disk));
  ASSERT_EQ(disk.size(), m.data.size()) << trace;
  ASSERT_TRUE(disk == m.data) << trace;
}

void VFileModelTest::Step(VFile* file, Model* m, std::string* trace) {
  const unsigned size = static_cast<unsigned>(m->data.size());
  // The result expected from an operation that changes the file, once its own arguments have
  // passed. Steps that expect vfileErrEOF or an early NO_ERROR test for those first, so their
  // order mirrors the order of the checks in VFile.
  const BrmResult refused = m->readOnly ? vfileErrReadOnly : NO_ERROR;
  const int op = static_cast<int>(rng_() % 17);
  *trace += std::to_string(op) + "@" + std::to_string(m->pos) + "/" + std::to_string(size) + " ";
  switch (op) {
    case 0: {  // write
      Bytes bytes = RandomBytes(RandomLength());
      unsigned count = 0;
      // A read-only file refuses even a write of 0 bytes, unlike an empty Insert, which succeeds.
      ASSERT_EQ(file->Write(static_cast<unsigned>(bytes.size()), bytes.data(), &count), refused);
      if (m->readOnly) break;
      ASSERT_EQ(count, bytes.size());
      m->WriteAt(bytes);
      break;
    }
    case 1:
    case 2: {  // read
      unsigned n = RandomLength();
      // The extra element gives out.data() a real address when n is 0. count starts at a nonzero
      // value so that a read of nothing must store 0 to pass.
      Bytes out(n + 1, 0xEE);
      unsigned count = 12345;
      BrmResult result = file->Read(n, out.data(), &count);
      // A short read delivers what is left and reports the end: with size 100, position 90 and n
      // 25, 10 bytes arrive with vfileErrEOF and the position becomes 100.
      unsigned expected = std::min<unsigned>(n, size - m->pos);
      ASSERT_EQ(result, expected < n ? vfileErrEOF : NO_ERROR) << *trace;
      ASSERT_EQ(count, expected) << *trace;
      ASSERT_TRUE(std::equal(out.begin(), out.begin() + expected, m->data.begin() + m->pos)) << *trace;
      m->pos += expected;
      break;
    }
    case 3: {  // seek from the start, sometimes past the end
      unsigned target = RandomPlace(size + 300);
      BrmResult result = file->Seek(target);
      // A read-only file cannot grow to reach the target, so the seek fails and the position
      // stays. A writable file is extended with zeros.
      if (target > size && m->readOnly) {
        ASSERT_EQ(result, vfileErrEOF);
        break;
      }
      ASSERT_EQ(result, NO_ERROR);
      m->GrowTo(target);
      m->pos = target;
      break;
    }
    case 4: {  // seek relative to the position or the end
      bool fromEnd = rng_() % 2;
      int offset = static_cast<int>(rng_() % 2000) - 1500;
      // Worked out in 64 bits so that a target before the start shows as negative: position 100
      // with offset -1500 gives -1400, not a huge unsigned number.
      long long target = (fromEnd ? size : m->pos) + static_cast<long long>(offset);
      BrmResult result = file->Seek(fromEnd ? VFile::kFromEnd : VFile::kFromCurrent, offset);
      if (target < 0 || (target > size && m->readOnly)) {
        ASSERT_EQ(result, vfileErrEOF);
        break;
      }
      ASSERT_EQ(result, NO_ERROR);
      m->GrowTo(static_cast<size_t>(target));
      m->pos = static_cast<unsigned>(target);
      break;
    }
    case 5: {  // size change
      unsigned newSize = RandomPlace(size + 700);
      ASSERT_EQ(file->SetFileSize(newSize), refused);
      if (m->readOnly) break;
      m->data.resize(newSize, 0);
      // Cutting the file below the position pulls the position back to the new end: 900 becomes
      // 400 when the size becomes 400.
      m->pos = std::min(m->pos, newSize);
      break;
    }
    case 6: {  // move
      int delta = static_cast<int>(rng_() % 6000) - 3000;
      unsigned count = rng_() % 4 == 0 ? VFile::kToEndOfFile : RandomPlace(size - m->pos + 50);
      unsigned realCount = count == VFile::kToEndOfFile ? size - m->pos : count;
      BrmResult result = file->MoveData(delta, count);
      // With nothing to move the call succeeds, even on a read-only file and even if the range
      // runs past the end.
      if (delta == 0 || realCount == 0) {
        ASSERT_EQ(result, NO_ERROR);
        break;
      }
      // The source must lie wholly inside the file and the target must not start before 0. A
      // target that ends beyond the file is allowed and extends it.
      if (static_cast<long long>(m->pos) + delta < 0 || m->pos + realCount > size) {
        ASSERT_EQ(result, vfileErrEOF);
        break;
      }
      ASSERT_EQ(result, refused);
      if (m->readOnly) break;
      // The bytes are set aside first because source and target may overlap. The position stays,
      // and the vacated bytes keep their values. With size 100, position 90, 10 bytes and delta
      // 50, the file grows to 150 and bytes 100 to 139 are zero.
      Bytes moved(m->data.begin() + m->pos, m->data.begin() + m->pos + realCount);
      unsigned to = static_cast<unsigned>(static_cast<long long>(m->pos) + delta);
      m->GrowTo(to + realCount);
      std::copy(moved.begin(), moved.end(), m->data.begin() + to);
      break;
    }
    case 7: {  // insert
      Bytes bytes = RandomBytes(RandomLength());
      ASSERT_EQ(file->Insert(bytes.data(), static_cast<unsigned>(bytes.size())),
                bytes.empty() ? NO_ERROR : refused);
      if (m->readOnly) break;
      // The tail shifts up instead of being overwritten, and the position ends behind the new
      // bytes.
      m->data.insert(m->data.begin() + m->pos, bytes.begin(), bytes.end());
      m->pos += static_cast<unsigned>(bytes.size());
      break;
    }
    case 8: {  // remove
      unsigned n = RandomPlace(std::min(size - m->pos + 20, 45000u));
      BrmResult result = file->Remove(n);
      if (n == 0) {
        ASSERT_EQ(result, NO_ERROR);
        break;
      }
      // A removal that reaches past the end is refused as a whole, not cut down to what is there.
      if (m->pos + n > size) {
        ASSERT_EQ(result, vfileErrEOF);
        break;
      }
      ASSERT_EQ(result, refused);
      if (m->readOnly) break;
      m->data.erase(m->data.begin() + m->pos, m->data.begin() + m->pos + n);
      break;
    }
    case 9: {  // replace
      unsigned oldLength = RandomPlace(std::min(size - m->pos + 10, 45000u));
      Bytes bytes = RandomBytes(RandomLength());
      BrmResult result = file->InsertOver(oldLength, bytes.data(), static_cast<unsigned>(bytes.size()));
      if (m->pos + oldLength > size) {
        ASSERT_EQ(result, vfileErrEOF);
        break;
      }
      // There is no early success here: replacing 0 bytes with 0 bytes is still refused on a
      // read-only file.
      ASSERT_EQ(result, refused);
      if (m->readOnly) break;
      // Replacing 4 bytes at position 10 with 7 makes the file 3 bytes longer and leaves the
      // position at 17.
      m->data.erase(m->data.begin() + m->pos, m->data.begin() + m->pos + oldLength);
      m->data.insert(m->data.begin() + m->pos, bytes.begin(), bytes.end());
      m->pos += static_cast<unsigned>(bytes.size());
      break;
    }
    case 10: {  // typed values in a random byte order
      bool big = rng_() % 2;
      file->SetEndianness(big ? VFile::kBigEndian : VFile::kLittleEndian);
      unsigned value = static_cast<unsigned>(rng_());
      if (rng_() % 2 && !m->readOnly) {
        ASSERT_EQ(file->WriteUInt32(value), NO_ERROR);
        Bytes bytes(4);
        // i runs from the highest byte down: for 0x11223344, 0x11 goes to index 0 in big-endian
        // order and to index 3 in little-endian order.
        for (int i = 0; i < 4; ++i) bytes[big ? i : 3 - i] = static_cast<uint8_t>(value >> (24 - 8 * i));
        m->WriteAt(bytes);
      } else {
        unsigned short got = 0;
        BrmResult result = file->ReadUInt16(&got);
        if (m->pos + 2 > size) {
          ASSERT_EQ(result, vfileErrEOF);
          // A typed read that fails still uses up the odd byte: at position 10 of 11 the position
          // moves to 11.
          m->pos = size;
          break;
        }
        ASSERT_EQ(result, NO_ERROR);
        unsigned a = m->data[m->pos], b = m->data[m->pos + 1];
        ASSERT_EQ(got, big ? (a << 8 | b) : (b << 8 | a));
        m->pos += 2;
      }
      break;
    }
    case 11: {  // fill
      unsigned n = RandomLength();
      char byte = static_cast<char>(rng_());
      ASSERT_EQ(file->FillN(n, byte), refused);
      if (m->readOnly) break;
      m->WriteAt(Bytes(n, static_cast<uint8_t>(byte)));
      break;
    }
    case 12:  // flush and compare with the disk
      CheckDisk(file, *m, *trace);
      break;
    case 13: {  // close and reopen, now and then read-only
      // No flush comes before this, so Close alone must bring buffered writes to the disk.
      ASSERT_EQ(file->Close(), NO_ERROR);
      Bytes disk;
      ASSERT_TRUE(officina::test::ReadFileBytes(path_, &disk));
      ASSERT_TRUE(disk == m->data) << *trace;
      m->readOnly = rng_() % 3 == 0;
      ASSERT_EQ(file->Open(m->readOnly ? VFile::kReadOnly : VFile::kReadWrite), NO_ERROR);
      m->pos = 0;
      break;
    }
    case 14: {  // another buffer size for a while
      static const unsigned kSizes[] = {0, 512, 4096, 32768};
      // Three times in four this returns to the size under test. The change can come while writes
      // are pending, and none of them may be lost.
      unsigned next = rng_() % 4 ? GetParam() : kSizes[rng_() % 4];
      ASSERT_EQ(file->SetBufferSize(next), NO_ERROR);
      break;
    }
    case 15: {  // a burst of small reads or writes, which cross window edges at every offset
      const bool writing = !m->readOnly && rng_() % 2;
      // 200 requests of 1 to 9 bytes cover about 1000 bytes, enough to cross a 512-byte window.
      // The direction is chosen once, so a burst is all reads or all writes.
      for (int i = 0; i < 200; ++i) {
        unsigned n = 1 + static_cast<unsigned>(rng_() % 9);
        if (writing) {
          Bytes bytes = RandomBytes(n);
          ASSERT_EQ(file->Write(n, bytes.data(), nullptr), NO_ERROR);
          m->WriteAt(bytes);
          continue;
        }
        Bytes out(n);
        unsigned count = 0;
        BrmResult result = file->Read(n, out.data(), &count);
        unsigned expected = std::min<unsigned>(n, static_cast<unsigned>(m->data.size()) - m->pos);
        ASSERT_EQ(result, expected < n ? vfileErrEOF : NO_ERROR) << *trace;
        ASSERT_EQ(count, expected) << *trace;
        ASSERT_TRUE(std::equal(out.begin(), out.begin() + expected, m->data.begin() + m->pos)) << *trace;
        m->pos += expected;
      }
      break;
    }
    default: {  // seek back into what was just touched
      // Goes back at most 63 bytes, or to the start when near it. The target never lies past the
      // end, so this also succeeds on a read-only file.
      unsigned target = m->pos > 64 ? m->pos - static_cast<unsigned>(rng_() % 64) : 0;
      ASSERT_EQ(file->Seek(target), NO_ERROR);
      m->pos = target;
      break;
    }
  }
}

TEST_P(VFileModelTest, RandomOperationsMatchAByteVector) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    // The buffer size is part of the seed, so the runs differ between sizes yet repeat exactly.
    rng_.seed(seed * 7919 + GetParam());
    Model m;
    m.data = RandomBytes(rng_() % 20000);
    ASSERT_TRUE(officina::test::WriteFileBytes(path_, m.data));
    VFile file;
    ASSERT_EQ(file.Init(path_.c_str()), NO_ERROR);
    ASSERT_EQ(file.SetBufferSize(GetParam()), NO_ERROR);
    ASSERT_EQ(file.Open(VFile::kReadWrite), NO_ERROR);
    std::string trace = "seed " + std::to_string(seed) + ": ";
    for (int i = 0; i < 300; ++i) {
      // A failed ASSERT inside Step only leaves Step. This wrapper ends the test as well, before
      // file and model drift further apart.
      ASSERT_NO_FATAL_FAILURE(Step(&file, &m, &trace));
      ASSERT_NO_FATAL_FAILURE(CheckState(&file, m, trace));
      // Keep the file from growing without bound over a long run.
      if (m.data.size() > 400000 && !m.readOnly) {
        ASSERT_EQ(file.SetFileSize(100000), NO_ERROR);
        m.data.resize(100000);
        m.pos = std::min(m.pos, 100000u);
      }
    }
    ASSERT_EQ(file.Close(), NO_ERROR);
    Bytes disk;
    ASSERT_TRUE(officina::test::ReadFileBytes(path_, &disk));
    ASSERT_TRUE(disk == m.data) << trace;
  }
}

INSTANTIATE_TEST_SUITE_P(BufferSizes, VFileModelTest, ::testing::Values(0u, 512u, 4096u, 32768u));

}  // namespace
