/*
 * Checks how a document's working files are removed or, when they are to be kept, gathered into
 * one numbered leak file. Each test fills a new temporary folder through a FakeExtender, then
 * calls either the whole purge or the open and append steps on their own, and judges the outcome
 * from names, bytes or modes on disk. ReadLeak parses the leak file by itself, so a change in the
 * written layout fails here. A test that opens the leak file itself closes it before reading
 * anything back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lettrino-engine/doc/DocLeakFile.h"
#include "lettrino-engine/doc/DocWorkingFileNames.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "platform/core/VFile.h"
#include "lettrino-engine/doc/tests/DocTestFiles.h"
#include "testsupport/TestSupport.h"

namespace {

using doc_test::ModeOf;
using lettrino::test::FakeExtender;
using officina::test::FilesIn;
using officina::test::MakeTempDir;
using officina::test::ReadFileBytes;
using officina::test::WriteFileBytes;
using Bytes = std::vector<uint8_t>;

// The seed sets the first byte and each next byte is 13 higher, modulo 256: seed 1 gives 1, 14,
// 27. Files with different seeds therefore cannot pass for one another when entries are compared.
Bytes Pattern(size_t size, uint8_t seed) {
  Bytes b(size);
  for (size_t k = 0; k < size; ++k) b[k] = static_cast<uint8_t>(k * 13 + seed);
  return b;
}

// The entries of a leak file as the format lays them out: name, 32-bit length, bytes.
std::vector<std::pair<std::string, Bytes>> ReadLeak(const std::string& path) {
  std::vector<std::pair<std::string, Bytes>> entries;
  Bytes all;
  EXPECT_TRUE(ReadFileBytes(path, &all));
  size_t at = 0;
  // An entry header takes 36 bytes, 32 for the name and 4 for the length, so the loop stops when
  // less than a header remains.
  while (at + 36 <= all.size()) {
    std::string name(reinterpret_cast<const char*>(&all[at]), 32);
    // The name field must contain a zero byte; without one, find gives npos and resize throws.
    name.resize(name.find('\0'));
    // The length is little-endian: 70001 is stored as 71 11 01 00 in hexadecimal. The top byte is
    // widened to unsigned before its shift, so a large value does not overflow an int.
    uint32_t size = all[at + 32] | all[at + 33] << 8 | all[at + 34] << 16 | static_cast<uint32_t>(all[at + 35]) << 24;
    at += 36;
    EXPECT_LE(at + size, all.size());
    // The expectation above does not stop the function, so this break keeps the copy below from
    // running past the end of the buffer.
    if (at + size > all.size()) break;
    entries.push_back({name, Bytes(all.begin() + at, all.begin() + at + size)});
    at += size;
  }
  // Leftover bytes, such as a cut header or entry, leave the position short of the file's size.
  EXPECT_EQ(at, all.size());
  return entries;
}

TEST(DocLeakFile, PurgeKeepsEveryExistingFileInOneLeakFileThenRemovesThem) {
  for (bool lowSpace : {false, true}) {
    SCOPED_TRACE(lowSpace);
    FakeExtender extender(MakeTempDir());
    // Below the largest file's size plus the margin: the copy shrinks each source as it goes.
    if (lowSpace) extender.SetFreeSpace(1000);
    // The kept entries are expected in this order, with the empty file left out: entries 0, 1 and
    // 2 match files 0, 1 and 3.
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"41WdDoc.brm", Pattern(70001, 1)},
        {"41SavedState.brm", Pattern(10, 2)},
        {"41GChange.brm", Bytes()},
        {"41trackDelete.brm", Pattern(30000, 3)},
    };
    for (const auto& f : files) ASSERT_TRUE(WriteFileBytes(extender.PathOf(f.first.c_str()), f.second));
    ASSERT_TRUE(WriteFileBytes(extender.PathOf("42WdDoc.brm"), Pattern(5, 4)));
    ASSERT_TRUE(WriteFileBytes(extender.PathOf("RecoveredData_1.brm"), Pattern(3, 5)));

    ASSERT_EQ(lettrino::PurgeTempFiles(&extender, "41", true), NO_ERROR);
    // Another document's files and the earlier leak file stay; the new leak file takes number 2.
    EXPECT_EQ(FilesIn(extender.Folder()),
              (std::vector<std::string>{"42WdDoc.brm", "RecoveredData_1.brm", "RecoveredData_2.brm"}));
    const auto entries = ReadLeak(extender.PathOf("RecoveredData_2.brm"));
    ASSERT_EQ(entries.size(), 3u);  // the empty change log adds none
    EXPECT_EQ(entries[0], files[0]);
    EXPECT_EQ(entries[1], files[1]);
    EXPECT_EQ(entries[2], files[3]);
    EXPECT_EQ(ModeOf(extender.PathOf("RecoveredData_2.brm")), 0600u);
  }
}

TEST(DocLeakFile, PurgeWithoutKeepingRemovesTheCatalogueOnly) {
  FakeExtender extender(MakeTempDir());
  for (const char* suffix : lettrino::kDocWorkingFileSuffixes) {
    ASSERT_TRUE(WriteFileBytes(extender.PathOf((std::string("9") + suffix).c_str()), Pattern(3, 1)));
  }
  // This name has the document's id but no suffix from the catalogue, so it must outlive the
  // purge.
  ASSERT_TRUE(WriteFileBytes(extender.PathOf("9Other.brm"), Pattern(3, 1)));
  ASSERT_EQ(lettrino::PurgeTempFiles(&extender, "9", false), NO_ERROR);
  EXPECT_EQ(FilesIn(extender.Folder()), std::vector<std::string>{"9Other.brm"});
  // A second purge finds none of the files, and their absence must not count as an error.
  EXPECT_EQ(lettrino::PurgeTempFiles(&extender, "9", false), NO_ERROR);
  EXPECT_EQ(lettrino::PurgeTempFiles(nullptr, "9", false), generalErrInvalidParameter);
}

TEST(DocLeakFile, AppendingInLowSpaceEmptiesTheSourceAndAnEmptySourceAddsNothing) {
  FakeExtender extender(MakeTempDir());
  extender.SetFreeSpace(0);
  const Bytes data = Pattern(65000, 7);
  ASSERT_TRUE(WriteFileBytes(extender.PathOf("5Table.brm"), data));
  ASSERT_TRUE(WriteFileBytes(extender.PathOf("5Data.brm"), Bytes()));
  VFile leak;
  ASSERT_EQ(lettrino::OpenLeakFile(&extender, &leak), NO_ERROR);
  VFile source, empty;
  ASSERT_EQ(extender.InitWorkingFile(&source, "5Table.brm"), NO_ERROR);
  ASSERT_EQ(extender.InitWorkingFile(&empty, "5Data.brm"), NO_ERROR);
  ASSERT_EQ(lettrino::AppendToLeakFile(&extender, &leak, &empty, "5Data.brm"), NO_ERROR);
  ASSERT_EQ(lettrino::AppendToLeakFile(&extender, &leak, &source, "5Table.brm"), NO_ERROR);
  // A name of 32 characters fills the whole name field and leaves no room for its closing zero, so
  // 31 is the longest that fits.
  EXPECT_EQ(lettrino::AppendToLeakFile(&extender, &leak, &source, std::string(32, 'n').c_str()),
            generalErrInvalidParameter);
  ASSERT_EQ(source.Close(), NO_ERROR);
  ASSERT_EQ(leak.Close(), NO_ERROR);
  Bytes left;
  ASSERT_TRUE(ReadFileBytes(extender.PathOf("5Table.brm"), &left));
  // The source file still exists but has no bytes left, since its content was moved rather than
  // duplicated.
  EXPECT_TRUE(left.empty());
  const auto entries = ReadLeak(extender.PathOf("RecoveredData_1.brm"));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].first, "5Table.brm");
  EXPECT_EQ(entries[0].second, data);
}

TEST(DocLeakFile, APlantedLinkIsNeverFollowed) {
  FakeExtender extender(MakeTempDir());
  const std::string outside = MakeTempDir() + "/target";
  ASSERT_TRUE(WriteFileBytes(outside, Pattern(4, 1)));
  ASSERT_EQ(symlink(outside.c_str(), extender.PathOf("RecoveredData_1.brm").c_str()), 0);
  VFile leak;
  // The link's name is taken: the next number is used and the link's target is untouched.
  ASSERT_EQ(lettrino::OpenLeakFile(&extender, &leak), NO_ERROR);
  ASSERT_EQ(leak.Close(), NO_ERROR);
  Bytes target;
  ASSERT_TRUE(ReadFileBytes(outside, &target));
  EXPECT_EQ(target, Pattern(4, 1));
  EXPECT_EQ(ModeOf(extender.PathOf("RecoveredData_2.brm")), 0600u);
}

}  // namespace
