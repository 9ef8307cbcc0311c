// Damaged files: each gives a result code, without a crash, a hang or a read out of bounds.
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/VFile.h"
#include "platform/core/ole/OleCompoundFile.h"
#include "platform/core/ole/tests/OleSampleFile.h"
#include "platform/core/ole/tests/OleTreeWalk.h"
#include "testsupport/TestSupport.h"

namespace {

using oletest::SampleFile;
constexpr uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE;

// One kind of damage: the text names it in a failure trace, and the function changes a fresh
// sample in place before it is saved.
struct Damage {
  const char* what;
  std::function<void(SampleFile&)> apply;
};

// The looped chains come with a larger size, because the real size would be reached before the bad
// link is needed: 5000 bytes end in sector 14, while 40000 need 79 sectors and must follow the
// link back to 5. The mini-stream loop uses 4000 bytes, which need 63 mini sectors but stay below
// the 4096 cutoff, so the mini FAT is still the table followed.
const Damage kDamage[] = {
    {"FAT chain of a stream loops", [](SampleFile& f) { f.SetFat(14, 5); f.SetEntry(1, 0x78, 40000); }},
    {"directory chain loops", [](SampleFile& f) { f.SetFat(1, 1); }},
    {"mini-FAT chain loops", [](SampleFile& f) { f.SetFat(2, 2); }},
    {"mini-stream chain loops", [](SampleFile& f) { f.SetMiniFat(15, 0); f.SetEntry(2, 0x78, 4000); }},
    {"root's mini-stream sectors loop", [](SampleFile& f) { f.SetFat(4, 3); f.SetEntry(0, 0x78, 4096); }},
    {"DIFAT chain loops",
     [](SampleFile& f) {
       // This becomes sector 15, right after the sample's last one; its 0xFF filling reads as
       // unused slots.
       const uint32_t s = f.AppendSector({});
       // Word 127 of a DIFAT sector links to the next one, so this sector names itself as its
       // successor.
       f.SetU32(512 * (s + 1) + 4 * 127, s);
       f.SetHeader(0x44, s);
       f.SetHeader(0x48, 1);
     }},
    {"DIFAT sector past the end", [](SampleFile& f) { f.SetHeader(0x44, 100000); }},
    {"directory tree loops back", [](SampleFile& f) { f.SetEntry(1, 0x48, 2); }},
    {"entry is its own sibling", [](SampleFile& f) { f.SetEntry(2, 0x44, 2); }},
    {"storage contains itself", [](SampleFile& f) { f.SetEntry(3, 0x4C, 3); }},
    {"entry number past the directory", [](SampleFile& f) { f.SetEntry(0, 0x4C, 999); }},
    {"stream starts past the end", [](SampleFile& f) { f.SetEntry(1, 0x74, 100000); }},
    {"stream chain leads past the end", [](SampleFile& f) { f.SetFat(10, 5000); }},
    {"stream chain ends early", [](SampleFile& f) { f.SetFat(10, kEnd); }},
    {"stream chain meets a free sector", [](SampleFile& f) { f.SetFat(10, kFree); }},
    {"mini stream starts past the mini stream", [](SampleFile& f) { f.SetEntry(2, 0x74, 5000); }},
    {"huge FAT sector count", [](SampleFile& f) { f.SetHeader(0x2C, 0xFFFFFFFF); }},
    {"huge DIFAT sector count", [](SampleFile& f) { f.SetHeader(0x48, 0x7FFFFFFF); }},
    {"FAT sector list points past the end", [](SampleFile& f) { f.SetHeader(0x4C, 77777); }},
    {"directory starts past the end", [](SampleFile& f) { f.SetHeader(0x30, 4000000000u); }},
    {"foreign sector size", [](SampleFile& f) { f.bytes[0x1E] = 12; }},
    {"truncated to its header", [](SampleFile& f) { f.bytes.resize(512); }},
    {"shorter than a header", [](SampleFile& f) { f.bytes.resize(100); }},
    {"truncated inside a stream", [](SampleFile& f) { f.bytes.resize(9 * 512 + 100); }},
};

// Which code comes back is left open; only success fails the test. A new sample for each round
// keeps one damage from adding to the next.
TEST(OleDamage, EveryDamagedFileGivesAResultCode) {
  const std::string dir = officina::test::MakeTempDir();
  int index = 0;
  for (const Damage& damage : kDamage) {
    SCOPED_TRACE(damage.what);
    SampleFile sample;
    damage.apply(sample);
    const oletest::TreeWalk walk = oletest::WalkFile(sample.Save(dir, "damaged" + std::to_string(index++)));
    EXPECT_NE(walk.firstError, 0u);
  }
}

// Control for the damage cases: if the intact sample failed too, they would pass for the wrong
// reason. "Sub" is a storage, so two streams are counted.
TEST(OleDamage, TheUndamagedSampleReadsCleanly) {
  const oletest::TreeWalk walk = oletest::WalkFile(SampleFile().Save(officina::test::MakeTempDir(), "ok"));
  EXPECT_EQ(walk.firstError, 0u);
  EXPECT_EQ(walk.streams, 2u);
}

TEST(OleDamage, NameOfThirtyTwoUnitsWithoutTerminatorStaysInItsField) {
  SampleFile sample;
  sample.SetName(3, std::u16string(32, u'N'));
  const std::string path = sample.Save(officina::test::MakeTempDir(), "longname");
  VFile file;
  ASSERT_EQ(file.Init(path.c_str()), 0u);
  DHandleStruct* root = nullptr;
  ASSERT_EQ(OleOpenDocFile(&file, 0, &root), 0u);
  _oledir dir;
  // Index 1 is entry 3, because the listing visits "Small", then its left sibling, then
  // "WordDocument".
  ASSERT_EQ(OleGetElement(root, 1, &dir), 0u);
  // The name fills the array with no zero after it, so the length has to be given explicitly.
  EXPECT_EQ(std::string(dir.name, sizeof dir.name), std::string(32, 'N'));
  EXPECT_EQ(OleFindStream(root, std::string(32, 'N').c_str(), &dir), 0u);
  // A compare that stopped at the end of the field would accept 33 units, and a prefix compare
  // would accept 31.
  EXPECT_EQ(OleFindStream(root, std::string(33, 'N').c_str(), &dir), oleErrNotFound);
  EXPECT_EQ(OleFindStream(root, std::string(31, 'N').c_str(), &dir), oleErrNotFound);
  EXPECT_EQ(OleCloseStorage(root), 0u);
}

}  // namespace
