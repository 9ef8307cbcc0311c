/*
 * Checks that copying a slide gives its shapes new ids and raises the reference count of each
 * picture it shows by the number of frames showing it. The first test assembles a two-picture
 * document and one slide byte by byte, drives the id collector and the picture list directly, and
 * reads the counts back from disk. The second runs the whole operation through the file model on
 * corpus slides and compares drawings and counts taken before and after. The counts live in the
 * document stream and change with each copy, so a baseline has to be read before the copy it
 * belongs to.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lanternarium-engine/model/ISlide.h"
#include "lanternarium-engine/model/ModelRecords.h"
#include "lanternarium-engine/ppt-slide/DSlideShapeIds.h"
#include "lanternarium-engine/ppt-slide/SlideShapeDecoders.h"
#include "lanternarium-engine/ppt-slide/tests/support/RecordingDrawCallback.h"
#include "lanternarium-engine/ppt/DPowerPointFile.h"
#include "lanternarium-engine/ppt/DPowerPointPictures.h"
#include "lanternarium-engine/ppt/tests/support/PptCorpus.h"
#include "lanternarium-engine/ppt/tests/support/PptBytes.h"
#include "package/tests/CompoundFile.h"
#include "package/tests/FakeExtender.h"
#include "platform/core/DByteView.h"
#include "platform/core/VFile.h"
#include "platform/core/ole/OleCompoundFile.h"
#include "testsupport/TestSupport.h"

namespace lanternarium {
namespace {

using test::Bytes;

// Builds one shape container from a shape atom and a property table with a single entry. pib is
// the picture's 1-based position in the blip store, so PictureFrame(10, 1) is shape 10 showing the
// first picture.
Bytes PictureFrame(uint32_t id, uint32_t pib) {
  Bytes fsp;
  test::Put32(&fsp, id);
  test::Put32(&fsp, 0xA00);
  Bytes opt;
  test::Put16(&opt, 0x4104);
  test::Put32(&opt, pib);
  // The first argument packs the record's instance above its four version bits, so the shape type
  // travels in the header and not in the body.
  Bytes body = test::Record(static_cast<uint16_t>((kShapeTypePictureFrame << 4) | 2), kArtFSP, fsp);
  // 0x0013 is version 3 with instance 1, the instance being the number of properties; a second
  // property in opt would need 0x0023.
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
  // Offsets of the entries' record headers, kept to find the counts again after the update.
  std::vector<uint32_t> fbses;
  for (int k = 0; k < 2; ++k) {
    Bytes fbse(36, 0);
    test::Set32(&fbse, 20, 9);
    // The count sits at byte 24 of the body. Starting it at 1 means an update that overwrote it
    // instead of adding would leave 3 for the first picture, and the test would notice.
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
  // Shapes 10, 11 and 12 all show the first picture, so the expected rise depends on counting
  // frames, not distinct pictures.
  for (uint32_t k = 0; k < 3; ++k) s.Append(PictureFrame(10 + k, 1));
  s.Append(PictureFrame(20, 2));
  s.End(spgr);
  s.End(dg);
  s.End(drawing);
  s.End(slide);
  const std::string folder = officina::test::MakeTempDir();
  // The document stream is a bare file here, while the Pictures stream comes from a separate
  // compound file; the picture list is bound to both.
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
  // The slide is parsed twice with the array of new ids created in between: the first pass has the
  // flag false, the second true. UpdatePicRefs comes only after both.
  ASSERT_EQ(ids.ParseSlideContainerForShapeInfo(&documentFile, s.Size(), slide, kNone, false), NO_ERROR);
  ASSERT_EQ(ids.CreateNewShapeIDArray(100), NO_ERROR);
  ASSERT_EQ(ids.ParseSlideContainerForShapeInfo(&documentFile, s.Size(), slide, kNone, true), NO_ERROR);
  ASSERT_EQ(ids.UpdatePicRefs(&list), NO_ERROR);
  // The check below reads the file by its path, so buffered writes must reach the disk first.
  documentFile.FlushBuffer();
  Bytes after;
  officina::test::ReadFileBytes(folder + "/document.bin", &after);
  // The 8 skips the record header. The first picture goes from 1 to 1 + 3 = 4, the second from 1
  // to 1 + 1 = 2.
  EXPECT_EQ(test::Get32(after, fbses[0] + 8 + 24), 4u);
  EXPECT_EQ(test::Get32(after, fbses[1] + 8 + 24), 2u);
  EXPECT_EQ(ids.UpdatePicRefs(nullptr), generalErrInvalidParameter);
  OleCloseStream(pictures);
  OleCloseStorage(storage);
}

}  // namespace
}  // namespace lanternarium

namespace lanternarium {
namespace {

// The reference counts of the blip store's entries, 0xFFFFFFFF for an entry too short to hold one.
std::vector<uint32_t> ReferenceCounts(DPowerPointFile* model) {
  VFile* stream = nullptr;
  EXPECT_EQ(model->GetFilePowerPointStream(&stream), NO_ERROR);
  std::vector<uint32_t> counts;
  for (unsigned k = 0; k < model->Pictures().GetCount(); ++k) {
    const uint32_t fbse = model->Pictures().GetEntry(k).fbseOffset;
    PptRecordHeader header{};
    uint8_t word[4] = {};
    // The count takes bytes 24 to 27 of the body, hence the minimum length of 28. A failed read
    // gives the same 0xFFFFFFFF marker as a short entry.
    if (ReadRecordHeader(stream, fbse, &header) != NO_ERROR || header.length < 28 ||
        ReadBytesAt(stream, fbse + kRecordHeaderSize + 24, word, sizeof word) != NO_ERROR) {
      counts.push_back(0xFFFFFFFFu);
      continue;
    }
    counts.push_back(DByteView(word, sizeof word).U32(0));
  }
  return counts;
}

// Every corpus slide taken as a copy into its own document: its shapes keep their order with ids from
// 5000 on, one new id for each old one, and the blip-store counts rise by the picture frames it shows
// (each frame's own picture property).
TEST(SlidePictureReferences, ACopiedSlidesShapesAreRenumberedAndItsPicturesCounted) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  unsigned slides = 0, renumbered = 0, frames = 0;
  for (const std::string& path : test::CorpusPresentations(corpus)) {
    SCOPED_TRACE(path);
    test::OpenedPresentation presentation;
    if (presentation.Open(path) != NO_ERROR) continue;
    DPowerPointFile& model = presentation.model;
    for (unsigned index = 0; index < model.SlideList().GetCount(); ++index) {
      const uint32_t id = model.SlideList()[index].atom.slideId;
      ISlide* slide = nullptr;
      if (model.GetSlide(id, &slide) != NO_ERROR) continue;
      test::RecordingDrawCallback before;
      const BrmResult drawn = slide->RenderSlideObjects(&before, false);
      slide->Release();
      if (drawn != NO_ERROR) continue;
      // Read anew for each slide, because copies of earlier slides in this presentation have
      // already raised the counts.
      std::vector<uint32_t> counts = ReferenceCounts(&model);
      std::vector<uint32_t> expected = counts;
      ASSERT_EQ(model.EnsureValidShapeAndPicData(id, 5000), NO_ERROR) << "slide " << index;
      ++slides;
      ASSERT_EQ(model.GetSlide(id, &slide), NO_ERROR);
      test::RecordingDrawCallback after;
      EXPECT_EQ(slide->RenderSlideObjects(&after, false), NO_ERROR);
      slide->Release();
      // Fatal on a mismatch, since the loop below indexes both lists with the same k.
      ASSERT_EQ(after.ids.size(), before.ids.size()) << "slide " << index;
      std::map<uint32_t, uint32_t> renamed;
      for (size_t k = 0; k < before.ids.size(); ++k) {
        if (before.ids[k] == 0) continue;
        EXPECT_GE(after.ids[k], 5000u) << "slide " << index << " shape " << k;
        // emplace keeps the first pair for an old id. If 7 became 5003 and a later 7 shows 5004,
        // the stored 5003 exposes it.
        const auto known = renamed.emplace(before.ids[k], after.ids[k]);
        EXPECT_EQ(known.first->second, after.ids[k]) << "slide " << index << " shape " << k;
        ++renumbered;
      }
      std::set<uint32_t> distinct;
      for (const auto& pair : renamed) distinct.insert(pair.second);
      // Fewer distinct new ids than old ones would mean two shapes had been given the same id.
      EXPECT_EQ(distinct.size(), renamed.size()) << "slide " << index;
      for (const std::string& line : before.lines) {
        // The shape type is the line's third word, the picture property slot 0's "0=<pib>/<flags>".
        std::istringstream words(line);
        std::string word, call, type;
        words >> word >> call >> type;
        const size_t slot = line.find(" 0=");
        if (type != std::to_string(kShapeTypePictureFrame) || slot == std::string::npos) continue;
        // stoul stops at the slash, so " 0=3/..." gives 3, which is counted in expected[2].
        const uint32_t pib = static_cast<uint32_t>(std::stoul(line.substr(slot + 3)));
        // Frames without a picture, with a position past the store's end or with an unreadable
        // entry are expected to change nothing.
        if (pib == 0 || pib > expected.size() || expected[pib - 1] == 0xFFFFFFFFu) continue;
        ++expected[pib - 1];
        ++frames;
      }
      EXPECT_EQ(ReferenceCounts(&model), expected) << "slide " << index;
    }
    EXPECT_EQ(model.EnsureValidShapeAndPicData(0x7FFFFFF0, 5000), ssdmErrSlideNotFound);
  }
  std::printf("Copied slides: %u slides renumbered (%u shape ids), %u picture frames counted\n", slides, renumbered,
              frames);
  // Keeps the test from passing when no picture frame was ever counted.
  EXPECT_GT(frames, 0u);
}

}  // namespace
}  // namespace lanternarium
