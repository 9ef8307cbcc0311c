#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lanternarium-engine/model/ModelRecords.h"
#include "lanternarium-engine/ppt-slide/DSlideShapeIds.h"
#include "lanternarium-engine/ppt-slide/SlideShapeDecoders.h"
#include "lanternarium-engine/ppt/DPowerPointPictures.h"
#include "lanternarium-engine/ppt/tests/support/PptBytes.h"
#include "package/tests/CompoundFile.h"
#include "package/tests/FakeExtender.h"
#include "platform/core/VFile.h"
#include "platform/core/ole/OleCompoundFile.h"
#include "testsupport/TestSupport.h"

namespace lanternarium {
namespace {

using test::Bytes;

Bytes PictureFrame(uint32_t id, uint32_t pib) {
  Bytes fsp;
  test::Put32(&fsp, id);
  test::Put32(&fsp, 0xA00);
  Bytes opt;
  test::Put16(&opt, 0x4104);
  test::Put32(&opt, pib);
  Bytes body = test::Record(static_cast<uint16_t>((kShapeTypePictureFrame << 4) | 2), kArtFSP, fsp);
  const Bytes optRecord = test::Record(0x0013, kArtOPT, opt);
  body.insert(body.end(), optRecord.begin(), optRecord.end());
  return test::Record(0x000F, kArtSpContainer, body);
}

// A slide showing picture 0 three times and picture 1 once raises their blip-store counts by 3 and 1.
TEST(SlidePictureReferences, ASlideShowingOnePictureThreeTimesRaisesItsCountByThree) {
  test::StreamBuilder s;
  const uint32_t document = s.Begin(0x03E8, 0);
  const uint32_t group = s.Begin(0x040B, 0);
  const uint32_t dgg = s.Begin(0xF000, 0);
  const uint32_t store = s.Begin(0xF001, 2);
  std::vector<uint32_t> fbses;
  for (int k = 0; k < 2; ++k) {
    Bytes fbse(36, 0);
    test::Set32(&fbse, 20, 9);
    test::Set32(&fbse, 24, 1);
    test::Set32(&fbse, 28, 0);
    fbses.push_back(s.Atom(0xF007, 2, fbse));
  }
  s.End(store);
  s.End(dgg);
  s.End(group);
  s.End(document);
  const uint32_t slide = s.Begin(kRecordSlide, 0);
  const uint32_t drawing = s.Begin(kRecordDrawing, 0);
  const uint32_t dg = s.Begin(kArtDgContainer, 0);
  const uint32_t spgr = s.Begin(kArtSpgrContainer, 0);
  for (uint32_t k = 0; k < 3; ++k) s.Append(PictureFrame(10 + k, 1));
  s.Append(PictureFrame(20, 2));
  s.End(spgr);
  s.End(dg);
  s.End(drawing);
  s.End(slide);
  const std::string folder = officina::test::MakeTempDir();
  ASSERT_TRUE(officina::test::WriteFileBytes(folder + "/document.bin", s.bytes));
  VFile documentFile, compoundFile;
  ASSERT_EQ(documentFile.Init((folder + "/document.bin").c_str()), NO_ERROR);
  ASSERT_EQ(documentFile.Open(VFile::kReadWrite), NO_ERROR);
  ASSERT_TRUE(officina::test::BuildCompoundFile(folder + "/pictures.ppt",
                                                {{"Pictures", test::Record(0x6E00, 0xF01E, Bytes(17, 1))}}));
  ASSERT_EQ(compoundFile.Init((folder + "/pictures.ppt").c_str()), NO_ERROR);
  DHandleStruct* storage = nullptr;
  DHandleStruct* pictures = nullptr;
  ASSERT_EQ(OleOpenDocFile(&compoundFile, 0, &storage), NO_ERROR);
  ASSERT_EQ(OleOpenStream(storage, 0, "Pictures", &pictures), NO_ERROR);
  officina::test::FakeExtender extender;
  DPowerPointPictures list;
  list.Bind(&documentFile, s.Size(), pictures, &extender);
  ASSERT_EQ(list.ScanForPicRefs(document, 0xFFFFFFFFu), NO_ERROR);
  ASSERT_EQ(list.GetCount(), 2u);

  DSlideShapeIds ids;
  ASSERT_EQ(ids.ParseSlideContainerForShapeInfo(&documentFile, s.Size(), slide, kNone, false), NO_ERROR);
  ASSERT_EQ(ids.CreateNewShapeIDArray(100), NO_ERROR);
  ASSERT_EQ(ids.ParseSlideContainerForShapeInfo(&documentFile, s.Size(), slide, kNone, true), NO_ERROR);
  ASSERT_EQ(ids.UpdatePicRefs(&list), NO_ERROR);
  documentFile.FlushBuffer();
  Bytes after;
  officina::test::ReadFileBytes(folder + "/document.bin", &after);
  EXPECT_EQ(test::Get32(after, fbses[0] + 8 + 24), 4u);
  EXPECT_EQ(test::Get32(after, fbses[1] + 8 + 24), 2u);
  EXPECT_EQ(ids.UpdatePicRefs(nullptr), generalErrInvalidParameter);
  OleCloseStream(pictures);
  OleCloseStorage(storage);
}

}  // namespace
}  // namespace lanternarium
