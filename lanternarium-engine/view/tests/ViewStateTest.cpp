// The saved view state: the 56-byte record byte for byte, older mode codes, the default written after
// a read, and the check against the reopened document.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lanternarium-engine/model/tests/support/FakeModel.h"
#include "lanternarium-engine/view/DPresViewState.h"
#include "platform/core/VFile.h"
#include "testsupport/TestSupport.h"

namespace {

using lanternarium::DPresViewState;
using lanternarium::PptSelection;
using lanternarium::test::FakeModel;
using lanternarium::test::FakeSlideData;

// A file of the given bytes, open read-write.
struct RecordFile {
  // Checks inside use EXPECT, because the ASSERT macros return from the function and cannot be
  // used in a constructor. An empty vector skips the write and leaves a file of length 0.
  explicit RecordFile(const std::vector<uint8_t>& bytes) : path(officina::test::MakeTempDir() + "/state.brm") {
    EXPECT_EQ(NO_ERROR, file.Init(path.c_str()));
    EXPECT_EQ(NO_ERROR, file.Create());
    EXPECT_EQ(NO_ERROR, file.Open(VFile::kReadWrite));
    unsigned written = 0;
    if (!bytes.empty()) EXPECT_EQ(NO_ERROR, file.Write(static_cast<unsigned>(bytes.size()), bytes.data(), &written));
  }
  // Closes before destroying. FileErrors has already closed its file by then, so Close may run a
  // second time; its result is not checked here.
  ~RecordFile() {
    file.Close();
    file.Destroy();
  }
  // Reads the whole file from position 0, so the result also shows bytes in front of the record
  // and any growth of the file.
  std::vector<uint8_t> Bytes() {
    unsigned size = 0;
    EXPECT_EQ(NO_ERROR, file.GetFileSize(&size));
    std::vector<uint8_t> bytes(size);
    unsigned count = 0;
    EXPECT_EQ(NO_ERROR, file.ReadAt(0, size, bytes.data(), &count));
    return bytes;
  }
  std::string path;
  VFile file;
};

// Stores the value low byte first, so 0x7FFF7FFF becomes FF 7F FF 7F. The vector must already hold
// at least at + 4 bytes, since operator[] does not grow it.
void Put32(std::vector<uint8_t>* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Neighbouring fields hold different values, so two swapped fields show up in the byte comparison.
// The negative numbers exercise the sign bytes, and offsets such as 0x01020304 have four different
// bytes to reveal their order.
DPresViewState Filled() {
  DPresViewState state;
  state.viewMode = 1;
  state.slideIndex = 2;
  state.panLocation = DPoint{-5, 7};
  state.outlineTopOffset = 100;
  state.outlineTopPixel = -3;
  state.outlineResolution = 96;
  state.notesTopOffset = 200;
  state.notesTopPixel = 4;
  state.notesResolution = 120;
  state.selection = PptSelection{{1, 2, 0x01020304}, {5, 6, 0x0A0B0C0D}};
  return state;
}

TEST(PresViewState, RecordByteForByte) {
  // Eight filler bytes and a write at offset 4: the first four must survive, the other four are
  // overwritten, and the file grows to 4 + 56 = 60 bytes.
  RecordFile file(std::vector<uint8_t>(8, 0xEE));
  ASSERT_EQ(NO_ERROR, Filled().SerializeOut(&file.file, 4));
  const std::vector<uint8_t> expected = {
      0xEE, 0xEE, 0xEE, 0xEE,                          // before the offset
      1, 0, 0, 0, 2, 0, 0, 0,                          // mode, slide
      0xFB, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0,              // pan
      100, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF, 96, 0, 0, 0,  // outline
      200, 0, 0, 0, 4, 0, 0, 0, 120, 0, 0, 0,          // notes
      4, 3, 2, 1, 2, 0, 1, 0,                          // start: offset, block, slide
      0x0D, 0x0C, 0x0B, 0x0A, 6, 0, 5, 0};             // end
  EXPECT_EQ(expected, file.Bytes());
  EXPECT_EQ(56u, DPresViewState::GetDataLength());

  DPresViewState read;
  ASSERT_EQ(NO_ERROR, read.SerializeIn(&file.file, 4));
  const DPresViewState written = Filled();
  // Compares slide, block and offset of both ends at once; the record stores each end in the
  // reverse order, offset first.
  EXPECT_EQ(0, std::memcmp(&read.selection, &written.selection, sizeof read.selection));
  EXPECT_EQ(1u, read.viewMode);
  EXPECT_EQ(2u, read.slideIndex);
  EXPECT_EQ(-5, read.panLocation.x);
  EXPECT_EQ(-3, read.outlineTopPixel);
  EXPECT_EQ(120u, read.notesResolution);

  // The read wrote the 48-byte default; the selection end stays as it was.
  std::vector<uint8_t> defaults = expected;
  // Eleven words from file position 4 cover positions 4 to 47: mode 3, the slide, a zero pan,
  // three outline words, three notes words and the offset of the selection start.
  const uint32_t words[] = {3, 0x7FFF7FFF, 0, 0, 0x7FFF7FFF, 0x7FFF7FFF, 0x7FFF7FFF, 0x7FFF7FFF, 0x7FFF7FFF,
                            0x7FFF7FFF, 0x7FFF7FFF};
  for (size_t i = 0; i < 11; ++i) Put32(&defaults, 4 + 4 * i, words[i]);
  // The twelfth word, at positions 48 to 51, is the block and slide of the selection start. That
  // completes the 48 bytes; the selection end at positions 52 to 59 keeps its old contents.
  Put32(&defaults, 48, 0x7FFF7FFF);
  EXPECT_EQ(defaults, file.Bytes());

  // Starts from the filled state, so a mode of 3 can only come from the default that the first
  // read left in the file.
  DPresViewState again = Filled();
  ASSERT_EQ(NO_ERROR, again.SerializeIn(&file.file, 4));
  EXPECT_EQ(3u, again.viewMode) << "a record applies once";
  EXPECT_EQ(0x0A0B0C0Du, again.selection.end.offset);
}

TEST(PresViewState, ModeCodes) {
  // Codes 0 to 3 stand for themselves, three large codes map to 0, 1 and 2, and anything else
  // gives 3. The last entry is the first large code with its bytes reversed, which must not be
  // recognised.
  const struct {
    uint32_t stored;
    uint32_t mode;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {7, 3}, {0x736C6964, 0}, {0x6F75746C, 1}, {0x6E6F7465, 2},
               {0x64696C73, 3}};
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes(56, 0);
    Put32(&bytes, 0, c.stored);
    // Each case needs a file of its own, because reading a record overwrites it with the default.
    RecordFile file(bytes);
    DPresViewState state;
    EXPECT_EQ(NO_ERROR, state.SerializeIn(&file.file, 0));
    EXPECT_EQ(c.mode, state.viewMode) << std::hex << c.stored;
  }
}

TEST(PresViewState, FileErrors) {
  DPresViewState state = Filled();
  EXPECT_EQ(generalErrInvalidParameter, state.SerializeIn(nullptr, 0));
  EXPECT_EQ(generalErrInvalidParameter, state.SerializeOut(nullptr, 0));
  EXPECT_EQ(generalErrInvalidParameter, state.GetSelection(nullptr));
  EXPECT_EQ(generalErrInvalidParameter, state.GetPanLocation(nullptr));
  RecordFile file({});
  // Closing first makes both directions fail on the open mode. The mode checked afterwards is
  // still the 1 from Filled, so a failed read must not reset the state.
  file.file.Close();
  EXPECT_EQ(vfileErrInvalidOpenMode, state.SerializeOut(&file.file, 0));
  EXPECT_EQ(vfileErrInvalidOpenMode, state.SerializeIn(&file.file, 0));
  EXPECT_EQ(1u, state.viewMode) << "nothing read";

  // A short record: the fields read keep their values, the rest stay, the default is written.
  std::vector<uint8_t> bytes(10, 0);
  Put32(&bytes, 0, 2);
  Put32(&bytes, 4, 9);
  RecordFile shortFile(bytes);
  EXPECT_NE(NO_ERROR, state.SerializeIn(&shortFile.file, 0));
  EXPECT_EQ(2u, state.viewMode);
  EXPECT_EQ(9u, state.slideIndex);
  EXPECT_EQ(-5, state.panLocation.x);
  // The default is written although the read failed, and it extends the file from 10 to 48 bytes.
  EXPECT_EQ(48u, shortFile.Bytes().size());
}

// The caller gets the model and gives it up with Release. Offsets in the verify table depend on
// these texts: block 2, "Body text", has 9 characters and the note has 4. A reset outline
// selection lands on block 1, the title, and not on the box in block 0.
FakeModel* ThreeSlides() {
  auto* model = new FakeModel();
  for (uint32_t i = 0; i < 3; ++i) {
    FakeSlideData slide;
    slide.id = 256 + i;
    slide.blocks = {{0, 1, u"box"}, {0, 0, u"Title"}, {1, 0, u"Body text"}};
    slide.hasNote = true;
    slide.note = u"Note";
    model->slides.push_back(slide);
  }
  return model;
}

TEST(PresViewState, VerifyTable) {
  const uint16_t kNotes = lanternarium::kNotesTextBlock;
  // blockAfter is expected for both ends of the selection, since a reset collapses them onto one
  // block. kept tells whether the saved slide and outline position survive.
  struct Case {
    const char* name;
    uint32_t mode;
    uint32_t slide;
    PptSelection selection;
    const char* failing;  // a model operation made to fail, or ""
    BrmResult result;
    bool kept;
    uint32_t modeAfter;
    uint16_t blockAfter;
  };
  // The limits are tested from both sides. With three slides, index 2 is kept and 3 is not; in the
  // 9-character body an end of 9 is kept and 10 is not; in the 4-character note 4 is kept and 5 is
  // not. A rejected state still returns NO_ERROR; only the failing count or slide call passes its
  // error on. Where no outline block can be found, the block becomes 0x4000.
  const Case cases[] = {
      {"slide mode in range", 0, 2, {}, "", NO_ERROR, true, 0, 0},
      {"slide mode past the count", 0, 3, {}, "", NO_ERROR, false, 0, 0},
      {"no mode", 3, 0, {}, "", NO_ERROR, false, 0, 0},
      {"outline on two slides", 1, 0, {{0, 2, 1}, {1, 2, 1}}, "", NO_ERROR, false, 1, 1},
      {"outline within the block", 1, 0, {{2, 2, 3}, {2, 2, 9}}, "", NO_ERROR, true, 1, 2},
      {"outline past the block's text", 1, 0, {{2, 2, 3}, {2, 2, 10}}, "", NO_ERROR, false, 1, 1},
      {"outline on a block the slide lacks, at 0", 1, 0, {{1, 7, 0}, {1, 7, 0}}, "", NO_ERROR, true, 1, 7},
      {"outline on a block the slide lacks, past 0", 1, 0, {{1, 7, 0}, {1, 7, 2}}, "", NO_ERROR, false, 1, 1},
      {"outline slide past the count", 1, 0, {{3, 2, 0}, {3, 2, 0}}, "", NO_ERROR, false, 1, 1},
      {"notes within the note", 2, 0, {{1, kNotes, 0}, {1, kNotes, 4}}, "", NO_ERROR, true, 2, kNotes},
      {"notes past the note", 2, 0, {{1, kNotes, 0}, {1, kNotes, 5}}, "", NO_ERROR, false, 2, kNotes},
      {"count fails", 1, 0, {{1, 2, 0}, {1, 2, 0}}, "GetSlideCount", ssdmErrUnknownError, false, 1, 0x4000},
      {"slide fails", 2, 0, {{1, kNotes, 0}, {1, kNotes, 0}}, "GetSlide", ssdmErrUnknownError, false, 2, kNotes},
      {"flags fail: no block", 1, 0, {{0, 0, 0}, {1, 0, 0}}, "slide.GetTextBlockFlags", NO_ERROR, false, 1, 0x4000},
  };
  for (const Case& c : cases) {
    FakeModel* model = ThreeSlides();
    // The failure has to be set before VerifyViewState runs; an empty name leaves all model
    // operations working.
    if (c.failing[0] != 0) model->script.Fail(c.failing, ssdmErrUnknownError);
    DPresViewState state;
    state.viewMode = c.mode;
    state.slideIndex = c.slide;
    state.selection = c.selection;
    // Three nonzero marks: the outline offset must fall to 0 on a reset, while the pan and the
    // notes resolution must survive both outcomes.
    state.outlineTopOffset = 5;
    state.panLocation = DPoint{3, 4};
    state.notesResolution = 96;
    EXPECT_EQ(c.result, state.VerifyViewState(model)) << c.name;
    EXPECT_EQ(c.modeAfter, state.viewMode) << c.name;
    EXPECT_EQ(c.blockAfter, state.selection.start.block) << c.name;
    EXPECT_EQ(c.blockAfter, state.selection.end.block) << c.name;
    if (c.kept) {
      EXPECT_EQ(5u, state.outlineTopOffset) << c.name;
      EXPECT_EQ(c.slide, state.slideIndex) << c.name;
    } else {
      EXPECT_EQ(0u, state.outlineTopOffset) << c.name;
      EXPECT_EQ(0u, state.slideIndex) << c.name;
      EXPECT_EQ(0u, state.selection.start.slide) << c.name;
      EXPECT_EQ(0u, state.selection.end.offset) << c.name;
    }
    EXPECT_EQ(3, state.panLocation.x) << c.name << ": the pan stays";
    EXPECT_EQ(96u, state.notesResolution) << c.name;
    // Read before Release, while the model is still held. It must be 0 in the failing cases too,
    // so early exits have to give back their slides.
    EXPECT_EQ(0, model->liveSlides) << c.name;
    model->Release();
  }
  // A null model is an error, yet the state is still reset: the mode goes from 5 to 0.
  DPresViewState none;
  none.viewMode = 5;
  EXPECT_EQ(ssViewErrInvalidParam, none.VerifyViewState(nullptr));
  EXPECT_EQ(0u, none.viewMode);
}

// With no slides there is no block to move to, so the outline selection gets block 0x4000 and the
// result is still NO_ERROR.
TEST(PresViewState, OutlineResetOnSlidelessDocument) {
  FakeModel* model = new FakeModel();
  DPresViewState state;
  state.viewMode = 1;
  state.selection = PptSelection{{0, 0, 0}, {0, 0, 0}};
  EXPECT_EQ(NO_ERROR, state.VerifyViewState(model));
  EXPECT_EQ(0x4000, state.selection.start.block);
  model->Release();
}

}  // namespace
