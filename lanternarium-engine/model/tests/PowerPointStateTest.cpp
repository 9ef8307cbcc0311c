/*
 * Checks the saved-state file of DPowerPointState byte by byte, both as the class writes it and as
 * it reads files prepared by the tests. The little-endian layout is the version at 0, the state at
 * 4, the edit offset at 6, the edit guid at 10 and the next slide id at 14. After this 18-byte
 * header come the last temporary id at 18, the recoverable count at 22, the recoverable ids from
 * 26 and then the view state. Init has to succeed before the setters and lists are used.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lanternarium-engine/model/DPowerPointState.h"
#include "package/tests/FakeExtender.h"
#include "testsupport/TestSupport.h"

namespace lanternarium {
namespace {

using officina::test::FakeExtender;
using Bytes = std::vector<uint8_t>;

// The 7 in the path is the name the tests pass to Init, so the two must change together.
struct StateFile {
  explicit StateFile(bool reuse = false) : extender(reuse) {}
  std::string Path() const { return extender.folder + "/7PptSavedState.brm"; }
  Bytes Read() const {
    Bytes bytes;
    officina::test::ReadFileBytes(Path(), &bytes);
    return bytes;
  }
  // ASSERT_TRUE needs a function returning void, and on failure it leaves just Write, so the
  // calling test carries on.
  void Write(const Bytes& bytes) const { ASSERT_TRUE(officina::test::WriteFileBytes(Path(), bytes)); }
  FakeExtender extender;
};

// Reads four bytes, low byte first, and needs at + 4 bytes in the vector. The top byte is widened
// to unsigned before the shift so that it cannot land in the sign bit of an int.
uint32_t Word(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Builds a header alone, without the temporary id and the count that may follow it. Byte 14 makes
// the next slide id 9, which a later test reads back.
Bytes Header(uint32_t version, uint16_t state = 1) {
  Bytes b(18, 0);
  for (int k = 0; k < 4; ++k) b[k] = static_cast<uint8_t>(version >> (8 * k));
  b[4] = static_cast<uint8_t>(state);
  b[14] = 9;
  return b;
}

TEST(PowerPointState, NewFileHeaderSettersAndTemporaryIds) {
  StateFile file;
  DPowerPointState state;
  EXPECT_EQ(state.GetNextSlideId(), kUnsetNextSlideId);
  ASSERT_EQ(state.Init(&file.extender, "7", true, true), NO_ERROR);
  Bytes bytes = file.Read();
  ASSERT_EQ(bytes.size(), 18u);
  EXPECT_EQ(Word(bytes, 0), 2u);
  EXPECT_EQ(Word(bytes, 14), kUnsetNextSlideId);
  ASSERT_EQ(state.SetState(DPowerPointState::kStateOpening), NO_ERROR);
  ASSERT_EQ(state.SetEditOffset(0x11223344), NO_ERROR);
  ASSERT_EQ(state.SetEditGuid(5), NO_ERROR);
  ASSERT_EQ(state.SetNextSlideId(300), NO_ERROR);
  bytes = file.Read();
  EXPECT_EQ(bytes[4], 5);
  EXPECT_EQ(Word(bytes, 6), 0x11223344u);
  EXPECT_EQ(Word(bytes, 10), 5u);
  EXPECT_EQ(Word(bytes, 14), 300u);
  uint32_t id = 0;
  // The first temporary id adds its four-byte slot to the file, taking it from 18 to 22 bytes. The
  // next id rewrites that slot.
  ASSERT_EQ(state.GetNextTempFileID(&id), NO_ERROR);
  EXPECT_EQ(id, 200u);
  EXPECT_EQ(file.Read().size(), 22u);
  ASSERT_EQ(state.GetNextTempFileID(&id), NO_ERROR);
  EXPECT_EQ(id, 201u);
  ASSERT_EQ(state.UnInit(true), NO_ERROR);
  EXPECT_TRUE(officina::test::FilesIn(file.extender.folder).empty());
}

// The expected values fit stored + 1, raised to 200 when it is lower. So 199 and 0 both give 200,
// and 0xFFFFFFFF wraps to 0 and gives 200 as well.
TEST(PowerPointState, StoredTemporaryIdsContinueFromTwoHundred) {
  struct Case {
    uint32_t stored;
    uint32_t next;
  };
  const Case cases[] = {{205, 206}, {0, 200}, {199, 200}, {200, 201}, {0xFFFFFFFF, 200}};
  for (const Case& c : cases) {
    StateFile file;
    Bytes bytes = Header(2);
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(c.stored >> (8 * k)));
    file.Write(bytes);
    DPowerPointState state;
    ASSERT_EQ(state.Init(&file.extender, "7", false, false), NO_ERROR);
    EXPECT_EQ(state.GetNextSlideId(), 9u);
    uint32_t id = 0;
    ASSERT_EQ(state.GetNextTempFileID(&id), NO_ERROR);
    EXPECT_EQ(id, c.next) << c.stored;
  }
}

// Three bytes starting with a 2 are refused too: the version needs four bytes before it can match.
TEST(PowerPointState, VersionsOtherThanTwoAreRefused) {
  struct Case {
    Bytes bytes;
    BrmResult expected;
  };
  const Case cases[] = {{Header(1), ssdmErrSavedStateVersion},
                        {Header(3), ssdmErrSavedStateVersion},
                        {Header(2), NO_ERROR},
                        {Bytes{2, 0, 0}, ssdmErrSavedStateVersion},
                        {Bytes(), ssdmErrSavedStateVersion}};
  for (const Case& c : cases) {
    StateFile file;
    file.Write(c.bytes);
    DPowerPointState state;
    EXPECT_EQ(state.Init(&file.extender, "7", false, true), c.expected);
  }
  StateFile missing;
  DPowerPointState state;
  // A file that does not exist gives the same code as one with the wrong version, and the folder
  // check below shows that the attempt creates nothing.
  EXPECT_EQ(state.Init(&missing.extender, "7", false, false), ssdmErrSavedStateVersion);
  // A name the working-file functions refuse gives their code, never a cut name.
  DPowerPointState longName;
  // The 47 digits and the 17 characters of PptSavedState.brm make a file name of 64 characters.
  EXPECT_EQ(longName.Init(&missing.extender, std::string(47, '9').c_str(), true, true), generalErrInvalidParameter);
  EXPECT_TRUE(officina::test::FilesIn(missing.extender.folder).empty());
}

TEST(PowerPointState, RecoverableFilesAndTheViewStatesPlace) {
  StateFile file;
  DPowerPointState state;
  ASSERT_EQ(state.Init(&file.extender, "7", true, true), NO_ERROR);
  uint32_t count = 9;
  ASSERT_EQ(state.GetRecoverableFileCount(&count), NO_ERROR);
  EXPECT_EQ(count, 0u);
  // No temporary id was taken here, yet the count still lands at 22, so the slot at 18 is kept
  // free for it. Three ids then end at 26 + 3 * 4 = 38.
  for (uint32_t id : {210u, 211u, 212u}) ASSERT_EQ(state.AddRecoverableFile(id), NO_ERROR);
  Bytes bytes = file.Read();
  EXPECT_EQ(Word(bytes, 22), 3u);
  EXPECT_EQ(Word(bytes, 26), 210u);
  EXPECT_EQ(Word(bytes, 34), 212u);
  uint32_t length = 0;
  ASSERT_EQ(state.GetDataLength(&length), NO_ERROR);
  EXPECT_EQ(length, 38u);
  uint32_t id = 0;
  ASSERT_EQ(state.GetRecoverableIDatIndex(1, &id), NO_ERROR);
  EXPECT_EQ(id, 211u);
  EXPECT_EQ(state.GetRecoverableIDatIndex(3, &id), generalErrIndexOutOfRange);

  uint8_t view[kPresViewStateSize];
  // A pattern starting at 1 differs from the zeroed buffer it is later read into, so a read that
  // copies nothing is noticed.
  for (unsigned k = 0; k < sizeof view; ++k) view[k] = static_cast<uint8_t>(k + 1);
  ASSERT_EQ(state.WriteViewState(view), NO_ERROR);
  EXPECT_EQ(file.Read().size(), 38u + kPresViewStateSize);
  uint8_t back[kPresViewStateSize] = {};
  ASSERT_EQ(state.ReadViewState(back), NO_ERROR);
  EXPECT_EQ(Bytes(back, back + sizeof back), Bytes(view, view + sizeof view));

  // Clearing cuts the file right after the count. The view state sat behind the ids, so it goes
  // with them and the next read meets the end of the file.
  ASSERT_EQ(state.ClearRecoverableFileCount(), NO_ERROR);
  EXPECT_EQ(file.Read().size(), 26u);
  EXPECT_EQ(state.ReadViewState(back), vfileErrEOF);
}

// The count is 0x3FFFFFFF, and in 32 bits 26 + 4 * 0x3FFFFFFF wraps to 22, which would seem to fit
// the file. The size check has to hold against that overflow, and the refused add must leave the
// file at 26 bytes.
TEST(PowerPointState, CountsTheFileCannotHoldAreRefused) {
  StateFile file;
  Bytes bytes = Header(2);
  bytes.resize(26, 0);
  bytes[22] = 0xFF;
  bytes[23] = 0xFF;
  bytes[24] = 0xFF;
  bytes[25] = 0x3F;  // a count of a billion in a 26-byte file
  file.Write(bytes);
  DPowerPointState state;
  ASSERT_EQ(state.Init(&file.extender, "7", false, false), NO_ERROR);
  uint32_t value = 0;
  EXPECT_EQ(state.GetRecoverableFileCount(&value), oleErrCorruptFile);
  EXPECT_EQ(state.GetRecoverableIDatIndex(0, &value), oleErrCorruptFile);
  EXPECT_EQ(state.AddRecoverableFile(1), oleErrCorruptFile);
  EXPECT_EQ(state.GetDataLength(&value), oleErrCorruptFile);
  EXPECT_EQ(file.Read().size(), 26u);
  // A file cut after the header reads as no temporary id and no recoverable files.
  StateFile cut;
  cut.Write(Header(2));
  DPowerPointState other;
  ASSERT_EQ(other.Init(&cut.extender, "7", false, false), NO_ERROR);
  ASSERT_EQ(other.GetRecoverableFileCount(&value), NO_ERROR);
  EXPECT_EQ(value, 0u);
  // The length takes in the temporary id and the count even though this file ends at 18, because
  // the ids would start at 26.
  ASSERT_EQ(other.GetDataLength(&value), NO_ERROR);
  EXPECT_EQ(value, 26u);
}

}  // namespace
}  // namespace lanternarium
