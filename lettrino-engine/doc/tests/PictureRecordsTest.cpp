// The records that lead to a picture's bytes: the inline picture header, the blip classification and
// the stream over the picture's bytes, from bytes built here.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lettrino-engine/doc/PictureRecords.h"
#include "lettrino-engine/doc/PictureStream.h"
#include "lettrino-engine/model/ModelRecords.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "platform/core/IBrmStream.h"
#include "platform/core/VFile.h"
#include "testsupport/TestSupport.h"

namespace picture_records_test {

using lettrino::GraphicType;

// Stores value low byte first. There is no bounds check, so the vector must already reach past at
// + 1.
void Put16(std::vector<uint8_t>* bytes, size_t at, uint16_t value) {
  (*bytes)[at] = static_cast<uint8_t>(value);
  (*bytes)[at + 1] = static_cast<uint8_t>(value >> 8);
}

TEST(PictureRecords, HeaderFieldsAndScaledSize) {
  std::vector<uint8_t> bytes(lettrino::wdPICF::kSize);
  // Pairs of byte offset and 16-bit value; offsets not listed stay zero. Offsets 0 and 2 are the
  // two halves of the 32-bit lcb, giving 0x1234. Values with the top bit set check signed reading:
  // 0xFFFF is -1, 0xFFF6 is -10 and 0xFFFE is -2.
  const uint16_t fields[][2] = {{0, 0x1234}, {2, 0},  {4, 68},   {6, 100},   {8, 0xFFFF}, {12, 7},  {14, 6},
                                {28, 2880},  {30, 1440}, {32, 500}, {34, 1000}, {36, 0xFFF6}, {42, 9}, {62, 3},
                                {64, 0xFFFE}};
  for (const auto& f : fields) Put16(&bytes, f[0], f[1]);
  lettrino::wdPICF picf;
  ASSERT_TRUE(lettrino::ReadPicf(bytes.data(), bytes.size(), &picf));
  EXPECT_EQ(picf.lcb, 0x1234);
  EXPECT_EQ(picf.cbHeader, 68u);
  EXPECT_EQ(picf.mm, 100);
  EXPECT_EQ(picf.xExt, -1);
  EXPECT_EQ(picf.hMF, 7);
  EXPECT_EQ(picf.block[0], 6);
  EXPECT_EQ(picf.dxaGoal, 2880);
  EXPECT_EQ(picf.dyaGoal, 1440);
  EXPECT_EQ(picf.mx, 500u);
  EXPECT_EQ(picf.my, 1000u);
  EXPECT_EQ(picf.dxaCropLeft, -10);
  EXPECT_EQ(picf.dyaCropBottom, 9);
  EXPECT_EQ(picf.dxaOrigin, 3);
  EXPECT_EQ(picf.dyaOrigin, -2);
  int32_t width = 0, height = 0;
  lettrino::PicfScaledSize(picf, &width, &height);
  EXPECT_EQ(width, 1445);  // (2880 + 10) x 500 / 1000: a negative crop adds to the picture
  // (1440 - 0 - 9) x 1000 / 1000: a positive bottom crop takes away from the picture.
  EXPECT_EQ(height, 1431);
  EXPECT_EQ(lettrino::PicfRecordBytes(picf), 0x1234u - 68u);

  // One byte less than the full header is refused, as is a null pointer with a good size.
  EXPECT_FALSE(lettrino::ReadPicf(bytes.data(), bytes.size() - 1, &picf));
  EXPECT_FALSE(lettrino::ReadPicf(nullptr, bytes.size(), &picf));
  // A whole size below the header's own holds no records; a negative one neither.
  const int32_t damaged[] = {67, 0, -1, -0x7FFFFFFF};
  for (int32_t lcb : damaged) {
    picf.lcb = lcb;
    EXPECT_EQ(lettrino::PicfRecordBytes(picf), 0u) << lcb;
  }
}

// The shown size: goal size less the crops, times the scale; crops beyond the goal give 0, extreme
// values do not overflow.
TEST(PictureRecords, ShownSizeIsTheCroppedGoalScaled) {
  struct Case {
    int16_t goal[2];
    uint16_t scale[2];
    int16_t crops[4];  // left, top, right, bottom
    int32_t width, height;
  };
  // In the second case the width is (20475 - 566 - 1133) x 240 / 1000 = 4506.24 and the height
  // (15360 - 1700 - 2267) x 218 / 1000 = 2483.67; both are cut down, not rounded. In the third the
  // side crops take 1200 from 1000, and the width is 0 instead of -200.
  const Case cases[] = {
      {{2880, 1440}, {500, 1000}, {0, 0, 0, 0}, 1440, 1440},
      // picture.doc's header: LibreOffice's frame is 4506 x 2483 twips
      {{20475, 15360}, {240, 218}, {566, 1700, 1133, 2267}, 4506, 2483},
      {{1000, 1000}, {1000, 1000}, {600, 0, 600, 1000}, 0, 0},
      // (32767 + 2 x 32768) x 65535 passes 32 bits before the division
      {{32767, 32767}, {65535, 65535}, {-32768, -32768, -32768, -32768}, 6442287, 6442287},
  };
  for (const Case& c : cases) {
    lettrino::wdPICF picf;
    picf.dxaGoal = c.goal[0];
    picf.dyaGoal = c.goal[1];
    picf.mx = c.scale[0];
    picf.my = c.scale[1];
    picf.dxaCropLeft = c.crops[0];
    picf.dyaCropTop = c.crops[1];
    picf.dxaCropRight = c.crops[2];
    picf.dyaCropBottom = c.crops[3];
    // Starts at -1 so that an expected 0 must have been written by the call.
    int32_t width = -1, height = -1;
    lettrino::PicfScaledSize(picf, &width, &height);
    EXPECT_EQ(width, c.width) << c.goal[0];
    EXPECT_EQ(height, c.height) << c.goal[1];
  }
}

TEST(PictureRecords, BlipClassification) {
  lettrino::wdPICF plain, uncompressed;
  uncompressed.block[0] = 6;
  // An odd instance means a second id ahead of the data, which adds 16 bytes to the prefix: 50
  // becomes 66 and 17 becomes 33. The compressed kinds have the longer base prefix of 50.
  struct Case {
    uint16_t instance;
    uint16_t type;
    uint32_t kind;
    bool compressed;
    uint32_t prefix;
  } cases[] = {
      {0x216, 0xF01B, GraphicType::kWmf, true, 50},  {0x217, 0xF01B, GraphicType::kWmf, true, 66},
      {0x3D4, 0xF01A, GraphicType::kEmf, true, 50},  {0x3D5, 0xF01A, GraphicType::kEmf, true, 66},
      {0x46A, 0xF01D, GraphicType::kJpeg, false, 17}, {0x46B, 0xF01D, GraphicType::kJpeg, false, 33},
      {0x542, 0xF01C, GraphicType::kPict, true, 50}, {0x543, 0xF01C, GraphicType::kPict, true, 66},
      {0x6E0, 0xF01E, GraphicType::kPng, false, 17}, {0x6E1, 0xF01E, GraphicType::kPng, false, 33},
      {0x7A8, 0xF01F, GraphicType::kDib, false, 17}, {0x7A9, 0xF01F, GraphicType::kDib, false, 33},
      {0x6E4, 0xF029, GraphicType::kNone, false, 0},  {0x000, 0x0000, GraphicType::kNone, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.instance);
    // Puts the type in the upper 16 bits and the instance in bits 4 to 15, leaving the low four
    // bits zero: 0x216 with 0xF01B gives 0xF01B2160.
    const uint32_t word = (uint32_t{c.type} << 16) | (uint32_t{c.instance} << 4);
    // Every case runs without an inline header and with both headers, to show that the header
    // matters just for types outside the table.
    for (const lettrino::wdPICF* picf : std::vector<const lettrino::wdPICF*>{nullptr, &plain, &uncompressed}) {
      const lettrino::BlipFormat format = lettrino::ClassifyBlip(word, picf);
      // A type outside the table: none, or the uncompressed kind when an inline header says so.
      const uint32_t kind = c.kind == GraphicType::kNone && picf == &uncompressed ? GraphicType::kUncompressed : c.kind;
      EXPECT_EQ(format.kind, kind);
      EXPECT_EQ(format.compressed, c.compressed);
      EXPECT_EQ(format.prefix, c.prefix);
      EXPECT_EQ(format.twoIds, c.kind != GraphicType::kNone && (c.instance & 1) != 0);
    }
  }
}

// Streams over a file of bytes built here; the extender can be told it has no streams.
class StreamingExtender : public lettrino::test::FakeExtender {
 public:
  using FakeExtender::FakeExtender;
  // With streams off, the refusal comes before the base class is asked, so out is left untouched.
  BrmResult CreateVFileStream(VFileStream** out) override {
    if (!streams) return wpPlatformExtenderErrNotImplemented;
    return FakeExtender::CreateVFileStream(out);
  }
  bool streams = true;
};

// Reads in blocks of 32768 bytes until one comes back short or fails. got starts at the full size
// so that the loop is entered; data that is an exact multiple of the block takes one more read,
// which gives 0 bytes. The caller gets the last result along with the bytes collected.
std::vector<uint8_t> ReadToEnd(IBrmStream* stream, BrmResult* result) {
  std::vector<uint8_t> all, buffer(32768);
  unsigned got = static_cast<unsigned>(buffer.size());
  *result = NO_ERROR;
  while (*result == NO_ERROR && got == buffer.size()) {
    *result = stream->Read(static_cast<unsigned>(buffer.size()), buffer.data(), &got);
    all.insert(all.end(), buffer.begin(), buffer.begin() + got);
  }
  return all;
}

std::vector<uint8_t> Deflated(const std::vector<uint8_t>& plain) {
  // compressBound gives the worst-case size; compress then sets size to the bytes really written,
  // and the vector is cut to that.
  std::vector<uint8_t> packed(compressBound(static_cast<uLong>(plain.size())));
  uLongf size = static_cast<uLongf>(packed.size());
  compress(packed.data(), &size, plain.data(), static_cast<uLong>(plain.size()));
  packed.resize(size);
  return packed;
}

// count zeros deflated, made piece by piece.
std::vector<uint8_t> DeflatedZeros(uint32_t count) {
  z_stream z{};
  deflateInit(&z, Z_BEST_SPEED);
  std::vector<uint8_t> zeros(1u << 16), packed, out(1u << 16);
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    // The same 64 KiB of zeros serves as input each time, so the full plain data is never held in
    // memory. Once count reaches 0 the flush mode changes to Z_FINISH.
    const uint32_t take = count < zeros.size() ? count : static_cast<uint32_t>(zeros.size());
    z.next_in = zeros.data();
    z.avail_in = take;
    count -= take;
    // A full output buffer means deflate may hold more, so it is called again before next_in is
    // reset; moving on early could lose input. After the last piece the loop runs until
    // Z_STREAM_END, which also ends the outer loop.
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      rc = deflate(&z, count == 0 ? Z_FINISH : Z_NO_FLUSH);
      // avail_out is the unused tail of the buffer, so what lies before it is what this call
      // produced.
      packed.insert(packed.end(), out.begin(), out.end() - z.avail_out);
    } while (z.avail_out == 0 || (count == 0 && rc != Z_STREAM_END));
  }
  deflateEnd(&z);
  return packed;
}

// One file holds 100 filler bytes, then the deflated data, the same data plain, and last the zeros
// that inflate to one byte over the limit. Each case opens a window into it by start and length.
TEST(PictureRecords, StreamWindowsAndInflating) {
  const std::string folder = officina::test::MakeTempDir();
  StreamingExtender extender(folder);
  std::vector<uint8_t> plain(5000);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i % 253);
  const std::vector<uint8_t> packed = Deflated(plain);
  std::vector<uint8_t> bytes(100, 0xAB);
  bytes.insert(bytes.end(), packed.begin(), packed.end());
  bytes.insert(bytes.end(), plain.begin(), plain.end());
  const std::vector<uint8_t> bomb = DeflatedZeros(lettrino::kPictureInflateLimit + 1);
  const uint32_t bombAt = static_cast<uint32_t>(bytes.size());
  bytes.insert(bytes.end(), bomb.begin(), bomb.end());
  const std::string path = folder + "/pictures.bin";
  FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
  std::fclose(out);
  VFile file;
  ASSERT_EQ(file.Init(path.c_str()), NO_ERROR);
  ASSERT_EQ(file.Open(VFile::kReadOnly), NO_ERROR);
  const auto packedSize = static_cast<uint32_t>(packed.size());
  const auto size = static_cast<uint32_t>(bytes.size());
  // The length counts stored bytes, not inflated ones. Opening and reading have separate expected
  // codes because a bad window is refused at once, while too much inflated data shows up during
  // reading. In the 4 GiB case, 100 + 0xFFFFFFFF would wrap to 99 in 32 bits and look like a
  // window inside the file.
  struct Case {
    const char* what;
    uint32_t start;
    uint32_t length;
    bool inflate;
    BrmResult open;
    BrmResult read;
    std::vector<uint8_t> expected;
  } cases[] = {
      {"stored bytes stop at the window's end", 100 + packedSize, 3000, false, NO_ERROR, NO_ERROR,
       std::vector<uint8_t>(plain.begin(), plain.begin() + 3000)},
      {"deflated bytes inflate", 100, packedSize, true, NO_ERROR, NO_ERROR, plain},
      {"a window ending at the file's end", size - 10, 10, false, NO_ERROR, NO_ERROR,
       std::vector<uint8_t>(bomb.end() - 10, bomb.end())},
      {"a window past the file's end", size - 10, 11, false, streamErrBeyondData, NO_ERROR, {}},
      {"a window whose end passes 4 GiB", 100, 0xFFFFFFFFu, true, streamErrBeyondData, NO_ERROR, {}},
      {"a start past the file's end", size + 1, 0, false, streamErrBeyondData, NO_ERROR, {}},
      {"data inflating past the limit", bombAt, static_cast<uint32_t>(bomb.size()), true, NO_ERROR,
       streamErrBeyondData, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IBrmStream* stream = nullptr;
    ASSERT_EQ(lettrino::OpenPictureStream(&extender, &file, c.start, c.length, c.inflate, &stream), c.open);
    if (c.open != NO_ERROR) {
      // A refused open must leave the pointer null, so there is nothing to release.
      EXPECT_EQ(stream, nullptr);
      continue;
    }
    ASSERT_NE(stream, nullptr);
    BrmResult result = NO_ERROR;
    const std::vector<uint8_t> read = ReadToEnd(stream, &result);
    stream->ReleaseStream();
    EXPECT_EQ(result, c.read);
    // When the limit is hit the content is not compared, but the bytes handed out before the error
    // must not exceed the limit.
    if (c.read == NO_ERROR) EXPECT_EQ(read, c.expected);
    else EXPECT_LE(read.size(), lettrino::kPictureInflateLimit);
  }
  // The extender's own code has to come through unchanged, with the pointer still null.
  extender.streams = false;
  IBrmStream* stream = nullptr;
  EXPECT_EQ(lettrino::OpenPictureStream(&extender, &file, 0, 10, false, &stream), wpPlatformExtenderErrNotImplemented);
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(lettrino::OpenPictureStream(&extender, &file, 0, 10, false, nullptr), generalErrInvalidParameter);
  EXPECT_EQ(lettrino::OpenPictureStream(nullptr, &file, 0, 10, false, &stream), generalErrInvalidParameter);
  file.Close();
}

}  // namespace picture_records_test
