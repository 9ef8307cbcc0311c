/*
 * Checks DPowerPointPictures against picture stores made from raw bytes. Blip, Deflated and Fbse
 * build the bytes, and PictureFile writes them as a document stream and a compound file with a
 * "Pictures" stream, then binds the list to both. ScanForPicRefs has to run first, because the
 * entries asked for by index come from that walk; after it the tests read pictures through
 * ReadPicture or raise counts with AddReferences.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "lanternarium-engine/ppt/DPowerPointPictures.h"
#include "lanternarium-engine/ppt/tests/support/PptBytes.h"
#include "package/tests/CompoundFile.h"
#include "package/tests/FakeExtender.h"
#include "platform/core/IBrmStream.h"
#include "platform/core/VFile.h"
#include "platform/core/ole/OleCompoundFile.h"
#include "testsupport/TestSupport.h"

namespace lanternarium {
namespace {

using test::Bytes;

// A blip record: header, the UIDs, then the tag byte or the 34-byte metafile header, then data.
Bytes Blip(uint16_t instance, const Bytes& data, bool metafile) {
  // An odd instance means two 16-byte UIDs, an even one a single UID: 0x6E1 gives 32 bytes here,
  // 0x6E0 gives 16.
  Bytes body((instance & 1) ? 32 : 16, 0xAB);
  body.resize(body.size() + (metafile ? 34 : 1), 0xCD);
  body.insert(body.end(), data.begin(), data.end());
  return test::Record(static_cast<uint16_t>(instance << 4), 0xF018 + 0x10, body);
}

// compress puts the real size in place of the upper bound, and the buffer is cut back to it.
// Without the cut, zero bytes would follow the zlib data.
Bytes Deflated(const Bytes& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  EXPECT_EQ(compress(out.data(), &size, data.data(), static_cast<uLong>(data.size())), Z_OK);
  out.resize(size);
  return out;
}

// The fields are written before the body is cut to length, so a short entry keeps just the bytes
// that fit: 26 leaves the size whole, half of the reference count and no offset.
Bytes Fbse(uint32_t size, uint32_t offset, uint32_t references, uint32_t length = 36) {
  Bytes body(36, 0);
  test::Set32(&body, 20, size);
  test::Set32(&body, 24, references);
  test::Set32(&body, 28, offset);
  body.resize(length);
  return body;
}

// A document stream whose Document container holds a blip store of the given FBSE bodies, a
// "Pictures" stream, both in a compound file opened as the model opens them.
struct PictureFile {
  PictureFile(const std::vector<Bytes>& fbses, const Bytes& picturesBytes) {
    test::StreamBuilder s;
    const uint32_t document = s.Begin(0x03E8, 0);
    const uint32_t group = s.Begin(0x040B, 0);
    const uint32_t dgg = s.Begin(0xF000, 0);
    const uint32_t store = s.Begin(0xF001, static_cast<uint16_t>(fbses.size()));
    // The offset kept is that of the record header, so the body of entry k starts at
    // fbseOffsets[k] + 8.
    for (const Bytes& body : fbses) fbseOffsets.push_back(s.Atom(0xF007, 0, body));
    s.End(store);
    s.End(dgg);
    s.End(group);
    s.End(document);
    const std::string folder = officina::test::MakeTempDir();
    documentPath = folder + "/document.bin";
    EXPECT_TRUE(officina::test::WriteFileBytes(documentPath, s.bytes));
    EXPECT_EQ(documentFile.Init(documentPath.c_str()), NO_ERROR);
    EXPECT_EQ(documentFile.Open(VFile::kReadWrite), NO_ERROR);
    const std::string compound = folder + "/pictures.ppt";
    EXPECT_TRUE(officina::test::BuildCompoundFile(compound, {{"Pictures", picturesBytes}}));
    EXPECT_EQ(compoundFile.Init(compound.c_str()), NO_ERROR);
    EXPECT_EQ(OleOpenDocFile(&compoundFile, 0, &storage), NO_ERROR);
    EXPECT_EQ(OleOpenStream(storage, 0, "Pictures", &pictures), NO_ERROR);
    list.Bind(&documentFile, static_cast<uint32_t>(s.bytes.size()), pictures, &extender);
  }
  // The stream is closed before the storage it was opened from, and both before compoundFile is
  // destroyed. A handle is null if its open call failed.
  ~PictureFile() {
    if (pictures != nullptr) OleCloseStream(pictures);
    if (storage != nullptr) OleCloseStorage(storage);
  }
  Bytes Document() {
    documentFile.FlushBuffer();
    Bytes bytes;
    officina::test::ReadFileBytes(documentPath, &bytes);
    return bytes;
  }
  officina::test::FakeExtender extender;
  std::string documentPath;
  VFile documentFile;
  VFile compoundFile;
  DHandleStruct* storage = nullptr;
  DHandleStruct* pictures = nullptr;
  std::vector<uint32_t> fbseOffsets;
  // Declared last so that it is destroyed before extender and documentFile, whose addresses Bind
  // was given.
  DPowerPointPictures list;
};

// Reads in pieces of at most 97 bytes, so the 3000-byte picture also checks that the stream keeps
// its place between reads. A failed call must leave the stream null.
Bytes ReadPicture(const DPowerPointPictures& list, uint32_t index, uint16_t* kind, BrmResult* rc) {
  IBrmStream* stream = nullptr;
  *rc = list.GetPictureInfo(index, kind, &stream);
  Bytes bytes;
  if (*rc != NO_ERROR) {
    EXPECT_EQ(stream, nullptr);
    return bytes;
  }
  uint8_t chunk[97];
  // Kinds above kPicturePng keep this largest value, so their loop runs until a read fails or
  // gives nothing. With a known size of 7, the second round wants 0 bytes and stops.
  unsigned size = 0xFFFFFFFFu;
  if (*kind <= kPicturePng) EXPECT_EQ(stream->GetSize(&size), NO_ERROR);
  for (;;) {
    unsigned got = 0;
    const unsigned wanted = static_cast<unsigned>(std::min<size_t>(sizeof chunk, size - bytes.size()));
    if (wanted == 0 || stream->Read(wanted, chunk, &got) != NO_ERROR || got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  stream->ReleaseStream();
  return bytes;
}

TEST(PowerPointPictures, EachKindGivesItsDataAndEmptyEntriesKeepTheirIndex) {
  const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};
  const Bytes png = {0x89, 'P', 'N', 'G', 9, 9};
  const Bytes emf(3000, 0x5A);
  Bytes pictures;
  std::vector<uint32_t> at;
  // Notes where a blip starts before appending it. The JPEG blip takes 8 + 16 + 1 + 7 = 32 bytes,
  // so at[1] is 32; the PNG one takes 8 + 32 + 1 + 6 = 47, so at[2] is 79.
  auto add = [&](const Bytes& blip) {
    at.push_back(static_cast<uint32_t>(pictures.size()));
    pictures.insert(pictures.end(), blip.begin(), blip.end());
  };
  add(Blip(0x46A, jpeg, false));
  add(Blip(0x6E1, png, false));  // two UIDs
  add(Blip(0x3D4, Deflated(emf), true));
  add(Blip(0x6E4, png, false));  // TIFF
  Bytes shortBlip = Blip(0x216, {}, true);
  test::Set32(&shortBlip, 4, 20);  // a body shorter than its UIDs and metafile header
  add(shortBlip);
  // The size field is 1 even for long blips, so the data length has to come from the blip's own
  // record. Entry 1 has size 0, and entry 6 points far past the end of the stream.
  PictureFile file({Fbse(1, at[0], 1), Fbse(0, 0, 0), Fbse(1, at[1], 1), Fbse(1, at[2], 1), Fbse(1, at[3], 1),
                    Fbse(1, at[4], 1), Fbse(1, 1u << 30, 1)},
                   pictures);
  ASSERT_EQ(file.list.ScanForPicRefs(0, 0xFFFFFFFFu), NO_ERROR);
  ASSERT_EQ(file.list.GetCount(), 7u);
  struct Case {
    uint32_t index;
    BrmResult rc;
    uint16_t kind;
    Bytes bytes;
  };
  const Case cases[] = {
      {0, NO_ERROR, kPictureJpeg, jpeg},
      {1, generalErrInvalidParameter, 0, {}},
      {2, NO_ERROR, kPicturePng, png},
      {3, NO_ERROR, kPictureEmf, emf},
      {4, generalErrInvalidParameter, 0, {}},
      {5, oleErrCorruptFile, kPictureWmf, {}},
      {6, generalErrInvalidParameter, 0, {}},
      {7, ssdmErrInvalidPictureIndex, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // Starts at 99 to show that the kind is set on failure too: 0 in most failing cases, but
    // kPictureWmf for the blip whose body is too short.
    uint16_t kind = 99;
    BrmResult rc = NO_ERROR;
    EXPECT_EQ(ReadPicture(file.list, c.index, &kind, &rc), c.bytes);
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(kind, c.kind);
  }
  EXPECT_EQ(file.list.GetEntry(2).fbseOffset, file.fbseOffsets[2]);
  EXPECT_EQ(file.list.GetEntry(1).blipLength, 0u);
}

TEST(PowerPointPictures, ShortBlipStoreEntries) {
  const Bytes png = {1, 2, 3};
  const Bytes blip = Blip(0x6E0, png, false);
  {
    // The size field takes bytes 20 to 23, so a 23-byte entry cuts it and the whole scan fails.
    PictureFile file({Fbse(1, 0, 1, 23)}, blip);
    EXPECT_EQ(file.list.ScanForPicRefs(0, 0xFFFFFFFFu), ssdmErrBadContainerLength);
  }
  {
    // 24 to 31 bytes: read only as far as they go, the offset field missing: an entry without picture.
    PictureFile file({Fbse(1, 0, 1, 26), Fbse(1, 0, 1, 32)}, blip);
    ASSERT_EQ(file.list.ScanForPicRefs(0, 0xFFFFFFFFu), NO_ERROR);
    ASSERT_EQ(file.list.GetCount(), 2u);
    uint16_t kind = 0;
    BrmResult rc = NO_ERROR;
    ReadPicture(file.list, 0, &kind, &rc);
    EXPECT_EQ(rc, generalErrInvalidParameter);
    EXPECT_EQ(ReadPicture(file.list, 1, &kind, &rc), png);
  }
}

TEST(PowerPointPictures, ReferenceCountsRiseOnlyInLongEnoughEntries) {
  const Bytes blip = Blip(0x6E0, {1}, false);
  // The count takes bytes 24 to 27, so 28 is the shortest length that holds it whole. For the
  // 27-byte entry AddReferences still returns NO_ERROR.
  PictureFile file({Fbse(1, 0, 5), Fbse(1, 0, 5, 27), Fbse(1, 0, 7, 28)}, blip);
  ASSERT_EQ(file.list.ScanForPicRefs(0, 0xFFFFFFFFu), NO_ERROR);
  ASSERT_EQ(file.list.GetCount(), 3u);
  const Bytes before = file.Document();
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(file.list.AddReferences(k, 3), NO_ERROR);
  EXPECT_EQ(file.list.AddReferences(3, 1), ssdmErrInvalidPictureIndex);
  Bytes after = file.Document();
  // 8 skips the record header and 24 leads to the count: 5 + 3 = 8 here and 7 + 3 = 10 in the last
  // entry.
  EXPECT_EQ(test::Get32(after, file.fbseOffsets[0] + 8 + 24), 8u);
  EXPECT_EQ(test::Get32(after, file.fbseOffsets[2] + 8 + 24), 10u);
  // The 27-byte entry is unchanged, as is the record after it.
  test::Set32(&after, file.fbseOffsets[0] + 8 + 24, 5);
  test::Set32(&after, file.fbseOffsets[2] + 8 + 24, 7);
  // With both counts put back, equality shows that nothing else in the stream was touched.
  EXPECT_EQ(after, before);
}

TEST(PowerPointPictures, DamagedRecordsInTheWalk) {
  Bytes body = Fbse(1, 0, 1);
  PictureFile file({body}, Blip(0x6E0, {1}, false));
  EXPECT_EQ(file.list.ScanForPicRefs(0, 8), NO_ERROR);  // below 9 bytes: nothing
  EXPECT_EQ(file.list.GetCount(), 0u);
  // Record type 0 in the blip store.
  Bytes document = file.Document();
  document[file.fbseOffsets[0] + 2] = 0;
  document[file.fbseOffsets[0] + 3] = 0;
  const std::string path = officina::test::MakeTempDir() + "/damaged.bin";
  ASSERT_TRUE(officina::test::WriteFileBytes(path, document));
  VFile damaged;
  ASSERT_EQ(damaged.Init(path.c_str()), NO_ERROR);
  ASSERT_EQ(damaged.Open(VFile::kReadOnly), NO_ERROR);
  DPowerPointPictures list;
  // The pictures handle and the extender still belong to file, which is declared earlier and so
  // outlives this list.
  list.Bind(&damaged, static_cast<uint32_t>(document.size()), file.pictures, &file.extender);
  EXPECT_EQ(list.ScanForPicRefs(0, 0xFFFFFFFFu), oleErrCorruptFile);
}

}  // namespace
}  // namespace lanternarium
