/*
 * Tests creating, extending and deleting streams in a compound file made from nothing. Results are
 * checked three ways: by reading back through the same interface, by looking at raw header, FAT
 * and directory fields, and by letting olefile list the file and comparing that with a model of
 * names and contents. The raw and olefile checks close the root first, so a test that goes on
 * changing the file must reopen it. Stream contents come from seeded patterns, so they can be
 * produced again instead of being kept.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "platform/core/VFile.h"
#include "platform/core/crypto/CSHA1.h"
#include "platform/core/crypto/tests/HexText.h"
#include "platform/core/ole/OleCompoundFile.h"
#include "platform/core/ole/tests/OleTreeWalk.h"
#include "testsupport/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kFreeSector = 0xFFFFFFFF, kEndOfChain = 0xFFFFFFFE, kFatMark = 0xFFFFFFFD, kDifMark = 0xFFFFFFFC;

uint32_t U32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
// Reads from sector 0, the first FAT sector, so it holds only for sectors 0 to 127.
uint32_t Fat(const Bytes& b, uint32_t s) { return U32(b, 512 + 4 * s); }
// A directory sector holds four entries, and the caller names the sector that contains entry e:
// entry 4 is the first of the second directory sector.
size_t EntryAt(uint32_t dirSector, uint32_t e) { return (dirSector + 1) * 512 + (e % 4) * 128; }

// The same size and seed give the same bytes each time, so a test can rebuild the expected
// contents in place.
Bytes Pattern(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes out(n);
  for (auto& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

std::string Sha1Hex(const Bytes& data) {
  CSHA1 sha;
  sha.Update(data.data(), data.size());
  sha.Final();
  return DigestHex(sha);
}

// Must give the same lower-case form as the listing script, because the lines are compared as
// text.
std::string HexName(const std::string& name) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : name) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

// Each test starts with a new, empty compound file, open for writing.
class OleWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = officina::test::MakeTempDir();
    path = dir + "/made.doc";
    ASSERT_EQ(file.Init(path.c_str()), 0u);
    ASSERT_EQ(file.Create(), 0u);
    ASSERT_EQ(file.Open(VFile::kReadWrite), 0u);
    ASSERT_EQ(OleCreateDocFile(&file, &root), 0u);
  }
  void TearDown() override { Close(); }

  // Clearing the root makes a second call harmless, which matters as the helpers close the file
  // and TearDown closes it again.
  void Close() {
    if (root != nullptr) EXPECT_EQ(OleCloseStorage(root), 0u);
    root = nullptr;
  }
  // Mode 1 opens the file for changes; the same file object is used again.
  void Reopen() {
    Close();
    ASSERT_EQ(OleOpenDocFile(&file, 1, &root), 0u);
  }
  // Closes the root before reading, so the bytes are those of the finished file. Afterwards the
  // root is null.
  Bytes FileBytes() {
    Close();
    Bytes bytes;
    EXPECT_TRUE(officina::test::ReadFileBytes(path, &bytes));
    return bytes;
  }

  // A stream is created from the contents of another file, so the data is first written to a
  // numbered file of its own. The result code is returned unchecked, because some tests expect a
  // refusal.
  BrmResult Add(const std::string& name, const Bytes& data) {
    const std::string contentPath = dir + "/content" + std::to_string(contentCount++);
    EXPECT_TRUE(officina::test::WriteFileBytes(contentPath, data));
    VFile content;
    EXPECT_EQ(content.Init(contentPath.c_str()), 0u);
    EXPECT_EQ(content.Open(VFile::kReadOnly), 0u);
    return OleCreateStream(root, name.c_str(), &content);
  }

  Bytes ReadBack(const std::string& name) {
    DHandleStruct* stream = nullptr;
    EXPECT_EQ(OleOpenStream(root, 0, name.c_str(), &stream), 0u);
    if (stream == nullptr) return {};
    Bytes data(OleGetStreamSize(stream));
    unsigned long count = 0;
    // An empty stream is not read at all; the count then stays 0, which still matches.
    if (!data.empty()) {
      EXPECT_EQ(OleReadStream(stream, data.size(), reinterpret_cast<char*>(data.data()), &count), 0u);
    }
    EXPECT_EQ(count, data.size());
    OleCloseStream(&stream);
    return data;
  }

  // What olefile reads from the file, in the oracle's line format.
  // Names differing only in letter case are allowed here; olefile reads them but calls them a
  // defect, so that case passes allowDefects.
  std::vector<std::string> OlefileLines(bool allowDefects = false) {
    Close();
    const std::string listing = dir + "/list.txt";
    // The temporary stream is destroyed at the end of this statement, so the list is on disk
    // before the script starts.
    std::ofstream(listing) << path << "\n";
    std::string output;
    const std::string script = officina::test::SourceDir() + "/platform/core/ole/tests/ole_tree.py";
    EXPECT_EQ(officina::test::RunPython(script, {listing}, &output), 0);
    std::istringstream in(output);
    std::vector<std::string> lines;
    std::string line;
    // The first line is the verdict on the whole file; the entries follow it.
    std::getline(in, line);
    if (allowDefects && line == "FILE " + path + " strict-fail") line = "FILE " + path + " ok";
    EXPECT_EQ(line, "FILE " + path + " ok");
    while (std::getline(in, line)) lines.push_back(line);
    // Sorted here and in the model, so the shape of the sibling tree does not matter for the
    // comparison.
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  // Gives the lines expected for streams that all lie directly in the root, hence names without a
  // path.
  static std::vector<std::string> ModelLines(const std::map<std::string, Bytes>& model) {
    std::vector<std::string> lines;
    for (const auto& [name, data] : model) {
      lines.push_back(HexName(name) + " 2 " + std::to_string(data.size()) + " " + Sha1Hex(data));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  std::string dir, path;
  VFile file;
  DHandleStruct* root = nullptr;
  int contentCount = 0;
};

Bytes ExpectedEmptyFile() {
  // Three sectors' worth of bytes: the header, the FAT as sector 0 and the directory as sector 1.
  Bytes b(1536, 0);
  const uint8_t head[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(head, head + 8, b.begin());
  auto put16 = [&](size_t at, uint16_t v) { b[at] = v & 0xFF; b[at + 1] = v >> 8; };
  auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF; };
  auto fill = [&](size_t at, size_t n) { std::fill(b.begin() + at, b.begin() + at + n, 0xFF); };
  put16(0x18, 0x3E);
  put16(0x1A, 3);
  put16(0x1C, 0xFFFE);
  put16(0x1E, 9);
  put16(0x20, 6);
  put32(0x2C, 1);
  put32(0x30, 1);
  put32(0x38, 4096);
  put32(0x3C, kEndOfChain);
  put32(0x44, kEndOfChain);
  // Marks FAT slots 2 to 109 in the header as unused (108 * 4 bytes). The first slot stays 0,
  // which is the number of the FAT sector.
  fill(0x50, 432);
  put32(0x200, kFatMark);
  put32(0x204, kEndOfChain);
  // The FAT describes itself and the directory; the other 126 sectors are free.
  fill(0x208, 504);
  const char name[] = "Root Entry";
  for (size_t i = 0; i < 10; ++i) b[0x400 + 2 * i] = name[i];
  // Ten characters and the terminator, two bytes each.
  put16(0x440, 22);
  b[0x442] = 5;
  fill(0x444, 12);
  put32(0x474, kEndOfChain);
  // The three unused entries are zero except for left, right and child, which say "none".
  for (size_t at : {0x4C4, 0x544, 0x5C4}) fill(at, 12);
  return b;
}

TEST_F(OleWrite, EmptyFileIsExactlyTheDocumentedBytes) {
  _oledir child;
  EXPECT_EQ(OleGetElement(root, 0, &child), oleErrNotFound);
  EXPECT_EQ(FileBytes(), ExpectedEmptyFile());
  EXPECT_TRUE(OlefileLines().empty());
}

// 4096 bytes is the smallest size kept out of the mini stream. It takes 8 sectors, 2 to 9, right
// after the FAT and the directory.
TEST_F(OleWrite, StreamOfCutoffSizeTakesRegularSectorsInOneChain) {
  const Bytes data = Pattern(4096, 1);
  ASSERT_EQ(Add("WordDocument", data), 0u);
  EXPECT_EQ(ReadBack("WordDocument"), data);
  const Bytes b = FileBytes();
  EXPECT_EQ(U32(b, EntryAt(1, 1) + 0x74), 2u);
  EXPECT_EQ(U32(b, EntryAt(1, 1) + 0x78), 4096u);
  EXPECT_EQ(U32(b, EntryAt(1, 0) + 0x4C), 1u);
  for (uint32_t s = 2; s < 9; ++s) EXPECT_EQ(Fat(b, s), s + 1);
  EXPECT_EQ(Fat(b, 9), kEndOfChain);
  EXPECT_EQ(Fat(b, 10), kFreeSector);
  EXPECT_EQ(OlefileLines(), ModelLines({{"WordDocument", data}}));
}

// One byte less than the cutoff still needs 64 mini sectors. The mini FAT takes sector 2, and the
// mini stream of 64 * 64 = 4096 bytes takes sectors 3 to 10.
TEST_F(OleWrite, StreamBelowCutoffGoesIntoTheMiniStream) {
  const Bytes data = Pattern(4095, 2);
  ASSERT_EQ(Add("1Table", data), 0u);
  EXPECT_EQ(ReadBack("1Table"), data);
  const Bytes b = FileBytes();
  EXPECT_EQ(U32(b, 0x3C), 2u);
  EXPECT_EQ(U32(b, 0x40), 1u);
  EXPECT_EQ(Fat(b, 2), kEndOfChain);
  EXPECT_EQ(U32(b, EntryAt(1, 1) + 0x74), 0u);
  // The mini FAT in sector 2 begins at byte 3 * 512; its chain runs from 0 to 63.
  for (uint32_t m = 0; m < 63; ++m) EXPECT_EQ(U32(b, 3 * 512 + 4 * m), m + 1);
  EXPECT_EQ(U32(b, 3 * 512 + 4 * 63), kEndOfChain);
  EXPECT_EQ(U32(b, EntryAt(1, 0) + 0x74), 3u);
  EXPECT_EQ(U32(b, EntryAt(1, 0) + 0x78), 4096u);
  for (uint32_t s = 3; s < 10; ++s) EXPECT_EQ(Fat(b, s), s + 1);
  EXPECT_EQ(Fat(b, 10), kEndOfChain);
  EXPECT_EQ(OlefileLines(), ModelLines({{"1Table", data}}));
}

TEST_F(OleWrite, SameNameIsRefusedWithoutWritingAndOtherCaseIsAdded) {
  ASSERT_EQ(Add("Data", Pattern(10, 3)), 0u);
  Close();
  Bytes before;
  ASSERT_TRUE(officina::test::ReadFileBytes(path, &before));
  Reopen();
  EXPECT_EQ(Add("Data", Pattern(20, 4)), oleErrStreamWithSameNameExists);
  Close();
  Bytes after;
  ASSERT_TRUE(officina::test::ReadFileBytes(path, &after));
  // The refusal must leave the file identical byte for byte, so the name has to be checked before
  // anything is written.
  EXPECT_EQ(before, after);
  Reopen();
  EXPECT_EQ(Add("DATA", Pattern(20, 4)), 0u);
  EXPECT_EQ(OlefileLines(true), ModelLines({{"Data", Pattern(10, 3)}, {"DATA", Pattern(20, 4)}}));
}

// The name field holds 32 units including the terminator, so 31 characters is the longest name
// accepted.
TEST_F(OleWrite, NamesOfThirtyTwoCharactersAndEmptyNamesAreRefused) {
  EXPECT_EQ(Add(std::string(32, 'x'), Pattern(5, 5)), generalErrInvalidParameter);
  EXPECT_EQ(Add("", Pattern(5, 5)), generalErrInvalidParameter);
  EXPECT_EQ(Add(std::string(31, 'x'), Pattern(5, 5)), 0u);
  EXPECT_EQ(ReadBack(std::string(31, 'x')), Pattern(5, 5));
}

// The root and three streams fill the first directory sector, so "DDDD" becomes entry 4 in a
// second one.
TEST_F(OleWrite, FifthEntryAppendsADirectorySector) {
  for (const char* name : {"A", "BB", "CCC", "DDDD"}) ASSERT_EQ(Add(name, Pattern(100, 6)), 0u);
  _oledir dir;
  ASSERT_EQ(OleFindStream(root, "DDDD", &dir), 0u);
  EXPECT_EQ(dir.entry, 4u);
  const Bytes b = FileBytes();
  const uint32_t second = Fat(b, 1);
  // The number is used as an index below; an end or free mark here would lead far outside the
  // bytes.
  ASSERT_LT(second, 100u);
  EXPECT_EQ(Fat(b, second), kEndOfChain);
  EXPECT_EQ(b[EntryAt(second, 4)], 'D');
  Bytes d = Pattern(100, 6);
  EXPECT_EQ(OlefileLines(), ModelLines({{"A", d}, {"BB", d}, {"CCC", d}, {"DDDD", d}}));
}

TEST_F(OleWrite, DeletingIgnoresCaseRebuildsTheTreeAndFreesTheEntry) {
  ASSERT_EQ(Add("WordDocument", Pattern(5000, 7)), 0u);
  ASSERT_EQ(Add("1Table", Pattern(300, 8)), 0u);
  ASSERT_EQ(Add("Data", Pattern(7000, 9)), 0u);
  EXPECT_EQ(OleDeleteStream(root, "nothing"), oleErrNotFound);
  // The first child that remains, in pre-order, becomes the root of the rebuilt tree.
  std::string firstRemaining;
  _oledir dir;
  for (unsigned long n = 0; OleGetElement(root, n, &dir) == 0; ++n) {
    // The stream about to be deleted is left out, so this is the name expected in first place
    // afterwards.
    if (firstRemaining.empty() && std::string(dir.name) != "WordDocument") firstRemaining = dir.name;
  }
  ASSERT_EQ(OleDeleteStream(root, "worddocument"), 0u);
  EXPECT_EQ(OleFindStream(root, "WordDocument", &dir), oleErrNotFound);
  ASSERT_EQ(OleGetElement(root, 0, &dir), 0u);
  EXPECT_EQ(std::string(dir.name), firstRemaining);
  // The freed entry (1) is the lowest free one and is taken again.
  ASSERT_EQ(Add("Other", Pattern(10, 10)), 0u);
  ASSERT_EQ(OleFindStream(root, "Other", &dir), 0u);
  EXPECT_EQ(dir.entry, 1u);
  EXPECT_EQ(ReadBack("Data"), Pattern(7000, 9));
  EXPECT_EQ(ReadBack("1Table"), Pattern(300, 8));
  EXPECT_EQ(OlefileLines(),
            ModelLines({{"1Table", Pattern(300, 8)}, {"Data", Pattern(7000, 9)}, {"Other", Pattern(10, 10)}}));
  // Listing with olefile closed the file, so it is opened again for the remaining deletions.
  Reopen();
  for (const char* name : {"1Table", "Data", "Other"}) ASSERT_EQ(OleDeleteStream(root, name), 0u);
  EXPECT_EQ(OleGetElement(root, 0, &dir), oleErrNotFound);
  const Bytes b = FileBytes();
  // With the last stream gone, the root's child field must say "none" again.
  EXPECT_EQ(U32(b, EntryAt(1, 0) + 0x4C), kFreeSector);
}

// Runs 120 random steps on the file and on a map, then compares the two. The fixed seed repeats
// the same sequence, and the step number in a failure tells where it broke.
TEST_F(OleWrite, RandomOperationsMatchAModel) {
  std::mt19937 rng(2024);
  std::map<std::string, Bytes> model;
  const std::vector<std::string> names = {"WordDocument", "1Table", "0Table", "Data", "Current User",
                                          "PowerPoint Document", "a", "B", "\x05SummaryInformation",
                                          "EncryptedPackage", "x1", "x2"};
  for (int step = 0; step < 120; ++step) {
    const std::string& name = names[rng() % names.size()];
    const bool exists = model.count(name) != 0;
    // An existing name is deleted for good about half the time; otherwise it is deleted and
    // written again with new contents.
    if (exists && rng() % 2 == 0) {
      ASSERT_EQ(OleDeleteStream(root, name.c_str()), 0u) << step;
      model.erase(name);
      continue;
    }
    if (exists) {
      ASSERT_EQ(OleDeleteStream(root, name.c_str()), 0u) << step;
      model.erase(name);
    }
    size_t size = 0;
    // The ranges aim at different storage: tiny or empty streams, sizes on both sides of the 4096
    // cutoff (3900 to 4299), regular sectors only, and anything below the cutoff.
    switch (rng() % 4) {
      case 0: size = rng() % 200; break;
      case 1: size = 3900 + rng() % 400; break;
      case 2: size = 5000 + rng() % 30000; break;
      default: size = rng() % 4096; break;
    }
    const Bytes data = Pattern(size, step);
    ASSERT_EQ(Add(name, data), 0u) << step;
    model[name] = data;
    // Reopening makes later steps work from what was written to disk. Steps that only delete leave
    // the loop body earlier and skip this.
    if (step % 40 == 39) Reopen();
  }
  for (const auto& [name, data] : model) EXPECT_EQ(ReadBack(name), data) << name;
  EXPECT_EQ(OlefileLines(), ModelLines(model));
}

// The header lists 109 FAT sectors, which cover 109 * 128 = 13952 sectors. The first stream, the
// directory and the FAT use 13910, leaving 42 free. The second stream needs 258 more: 126 fit
// beside the 110th FAT sector and the DIFAT sector, 127 beside the 111th, and the last 5 call for
// the 112th.
TEST_F(OleWrite, GrowingPastOneHundredAndNineFatSectorsStartsTheDifat) {
  // 13800 sectors fill 109 FAT sectors (the second at sector 128); 300 more need three new ones,
  // the first of which (the 110th) hosts the first DIFAT sector right after itself.
  const Bytes first = Pattern(13800 * 512, 11);
  ASSERT_EQ(Add("First", first), 0u);
  Bytes b = FileBytes();
  EXPECT_EQ(U32(b, 0x2C), 109u);
  EXPECT_EQ(U32(b, 0x44), kEndOfChain);
  // Sector 128 begins at byte 129 * 512 and is itself the second FAT sector, so its first word
  // marks itself.
  EXPECT_EQ(U32(b, 129 * 512), kFatMark);
  EXPECT_EQ(U32(b, 0x4C + 4), 128u);
  Reopen();
  const Bytes second = Pattern(300 * 512, 12);
  ASSERT_EQ(Add("Second", second), 0u);
  b = FileBytes();
  // Each FAT sector is the first of the 128 sectors it covers, so the 110th is sector 13952.
  const uint32_t fat110 = 109 * 128;
  EXPECT_EQ(U32(b, 0x2C), 112u);
  EXPECT_EQ(U32(b, 0x48), 1u);
  EXPECT_EQ(U32(b, 0x44), fat110 + 1);
  // The DIFAT sector is 13953, and the header shifts its position by one more sector.
  const size_t dif = (fat110 + 2) * 512;
  EXPECT_EQ(U32(b, dif), fat110);
  EXPECT_EQ(U32(b, dif + 4), fat110 + 128);
  EXPECT_EQ(U32(b, dif + 8), fat110 + 256);
  EXPECT_EQ(U32(b, dif + 12), kFreeSector);
  // The last word is the link to a next DIFAT sector, not a slot, so it says "end" and not "free".
  EXPECT_EQ(U32(b, dif + 4 * 127), kEndOfChain);
  const size_t fatSector = (fat110 + 1) * 512;
  // Words 0 and 1 describe sectors 13952 and 13953: the FAT sector itself and the DIFAT sector
  // beside it.
  EXPECT_EQ(U32(b, fatSector), kFatMark);
  EXPECT_EQ(U32(b, fatSector + 4), kDifMark);
  EXPECT_EQ(OlefileLines(), ModelLines({{"First", first}, {"Second", second}}));
  // After reopening, the end of "Second" can be found only through FAT sectors listed in the
  // DIFAT.
  Reopen();
  EXPECT_EQ(ReadBack("Second"), second);
  EXPECT_EQ(ReadBack("First"), first);
}

}  // namespace
