/*
 * Tests DPZFile, a seekable and editable stream whose bytes live as parts in a working zip, with
 * at most two parts unpacked into window files. The fixed tests build a stream in a private
 * folder, edit it, and compare part sizes, zip entries and contents with a std::string changed the
 * same way. The random runs do this over many steps, then hand the finished zips to a Python
 * script and to unzip for an independent reading. A stream must be closed for its changes to reach
 * the zip, and released before its Workspace goes, since it was opened on the Workspace's VFile
 * objects.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "package/zip/DPZFile.h"
#include "package/zip/Unzip.h"
#include "package/zip/ZipIO.h"
#include "package/zip/ZipWriter.h"
#include "platform/core/ResultCodes.h"
#include "testsupport/TestSupport.h"

namespace pzfile_test {

namespace fs = std::filesystem;
using namespace BrmZip;

constexpr uint32_t kEngineSize = 200000;  // the word engine's setting: parts of 100000 bytes

// Yields lower-case letters only, the same ones for the same seed. Zero fill and the capitals,
// digits and marks written by some tests therefore stand out from the pattern.
std::string Pattern(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>('a' + random() % 26);
  return out;
}

// A working zip and its two windows in a private folder.
struct Workspace {
  // Must stay declared before zipPath, whose initializer reads it; members are initialized in
  // order of declaration.
  std::string dir = officina::test::MakeTempDir();
  std::string zipPath = dir + "/part.zip";
  VFile zip, windowA, windowB;
  Workspace() {
    zip.Init(zipPath.c_str());
    windowA.Init((dir + "/A.brm").c_str());
    windowB.Init((dir + "/B.brm").c_str());
  }
  // A new stream object on the working zip; released by the caller.
  DPZFile* Open(uint32_t size, BrmResult expected = NO_ERROR) {
    // The object is returned even when Open fails as expected, so a test can check what a refused
    // stream answers; it needs ReleaseStream in that case too.
    auto* file = new DPZFile;
    EXPECT_EQ(file->Open(&zip, size, &windowA, &windowB), expected);
    return file;
  }
  // Reads the zip from disk, not through the stream, so edits still held in a window do not show
  // here.
  std::string ZipBytes() const {
    std::vector<uint8_t> bytes;
    officina::test::ReadFileBytes(zipPath, &bytes);
    return std::string(bytes.begin(), bytes.end());
  }
};

// Leaves the position at the end of the stream; a caller that tracks the position has to seek
// back. It uses EXPECT because gtest's ASSERT macros can return only from void functions.
std::string ReadAll(DPZFile* file) {
  unsigned size = 0;
  EXPECT_EQ(file->GetSize(&size), NO_ERROR);
  std::string out(size, '\0');
  unsigned got = 0;
  EXPECT_EQ(file->Seek(0, IBrmStream::kFromStart), NO_ERROR);
  EXPECT_EQ(file->Read(size, &out[0], &got), NO_ERROR);
  EXPECT_EQ(got, size);
  return out;
}

// A failed ASSERT here returns from this helper only, and the calling test runs on. A position
// beyond the end would first lengthen the stream with zeros.
void WriteAt(DPZFile* file, unsigned at, const std::string& data) {
  ASSERT_EQ(file->Seek(at, IBrmStream::kFromStart), NO_ERROR);
  unsigned written = 0;
  ASSERT_EQ(file->Write(static_cast<unsigned>(data.size()), data.data(), &written), NO_ERROR);
  EXPECT_EQ(written, data.size()) << "the written count is reported";
}

// Lists the sizes in stream order, so the start of part i is the sum of the entries before it.
std::vector<uint32_t> PartSizes(const DPZFile& file) {
  std::vector<uint32_t> sizes;
  for (uint32_t i = 0; i < file.GetParts().GetCount(); ++i) sizes.push_back(file.GetParts()[i].size);
  return sizes;
}

// Opens the zip with a reader of its own, so it reports what is on disk while a DPZFile is still
// open. The 1 asks for a case-sensitive match, and a zip that cannot be opened counts as having no
// entry.
bool ZipHasEntry(const std::string& path, const std::string& name) {
  unzFile u = unzOpen2(path.c_str(), nullptr);
  if (u == nullptr) return false;
  const bool found = unzLocateFile(u, name.c_str(), 1) == kZipOk;
  unzClose(u);
  return found;
}

TEST(DPZFile, PartsGrowSplitAndReadAcrossBoundaries) {
  Workspace w;
  DPZFile* file = w.Open(kEngineSize);
  unsigned size = 1;
  ASSERT_EQ(file->GetSize(&size), NO_ERROR);
  EXPECT_EQ(size, 0u) << "no zip yet: a new stream";
  const std::string data = Pattern(250000, 1);
  WriteAt(file, 0, data);
  // Appending fills each part to half the configured size before starting the next: 250000 =
  // 100000 + 100000 + 50000.
  EXPECT_EQ(PartSizes(*file), (std::vector<uint32_t>{100000, 100000, 50000}));

  // Across a part boundary, and a read stopped by the end of the stream.
  char buffer[200];
  unsigned got = 0;
  ASSERT_EQ(file->Seek(99950, IBrmStream::kFromStart), NO_ERROR);
  ASSERT_EQ(file->Read(100, buffer, &got), NO_ERROR);
  EXPECT_EQ(std::string(buffer, got), data.substr(99950, 100));
  // The offset travels as an unsigned value, so -10 arrives as 4294967286 and has to be taken as
  // signed: 250000 - 10 = 249990. The 100-byte read from there gives 10 bytes and still NO_ERROR;
  // the end of the stream shows only in the count.
  ASSERT_EQ(file->Seek(static_cast<unsigned>(-10), IBrmStream::kFromEnd), NO_ERROR);
  ASSERT_EQ(file->Read(100, buffer, &got), NO_ERROR);
  EXPECT_EQ(got, 10u);
  EXPECT_EQ(std::string(buffer, got), data.substr(249990));
  ASSERT_EQ(file->Read(100, buffer, &got), NO_ERROR);
  EXPECT_EQ(got, 0u);

  // Seeking 10 bytes beyond the end extends the stream with zero bytes.
  ASSERT_EQ(file->Seek(10, IBrmStream::kFromEnd), NO_ERROR);
  ASSERT_EQ(file->GetSize(&size), NO_ERROR);
  EXPECT_EQ(size, 250010u);
  ASSERT_EQ(file->Seek(250000, IBrmStream::kFromStart), NO_ERROR);
  ASSERT_EQ(file->Read(10, buffer, &got), NO_ERROR);
  EXPECT_EQ(std::string(buffer, got), std::string(10, '\0'));

  // Requests that must be refused: an unknown seek mode, copying, an insertion of no bytes and an
  // insertion from a null pointer.
  EXPECT_EQ(file->Seek(0, static_cast<IBrmStream::SeekMode>(3)), generalErrInvalidParameter);
  EXPECT_EQ(file->Copy(nullptr), generalErrNotImplemented);
  EXPECT_EQ(file->Insert(0, "x"), generalErrInvalidParameter);
  EXPECT_EQ(file->Insert(1, nullptr), generalErrInvalidParameter);
  ASSERT_EQ(file->Close(), NO_ERROR);
  file->ReleaseStream();
}

TEST(DPZFile, InsertionsGrowAPartToTwiceTheAppendSizeBeforeSplitting) {
  Workspace w;
  DPZFile* file = w.Open(kEngineSize);
  std::string model = Pattern(100000, 2);
  WriteAt(file, 0, model);
  const std::string more = Pattern(95000, 3);
  ASSERT_EQ(file->Seek(0, IBrmStream::kFromStart), NO_ERROR);
  // 100000 + 95000 = 195000 stays within twice the append size, 200000, so the part grows instead
  // of splitting.
  ASSERT_EQ(file->Insert(static_cast<unsigned>(more.size()), more.data()), NO_ERROR);
  model.insert(0, more);
  ASSERT_EQ(PartSizes(*file), (std::vector<uint32_t>{195000}));

  ASSERT_EQ(file->Seek(5, IBrmStream::kFromStart), NO_ERROR);
  ASSERT_EQ(file->Insert(10, "0123456789"), NO_ERROR);
  model.insert(5, "0123456789");
  EXPECT_EQ(PartSizes(*file), (std::vector<uint32_t>{195010}));
  const std::string tenThousand = Pattern(10000, 4);
  // The position is still 5, so this goes in front of the ten digits. The part would reach 195010
  // + 10000 = 205010, above 200000, and is split into 100000 and the remaining 105010.
  ASSERT_EQ(file->Insert(10000, tenThousand.data()), NO_ERROR);
  model.insert(5, tenThousand);
  EXPECT_EQ(PartSizes(*file), (std::vector<uint32_t>{100000, 105010}));
  unsigned at = 0;
  ASSERT_EQ(file->Tell(&at), NO_ERROR);
  EXPECT_EQ(at, 5u) << "an insertion leaves the position";
  EXPECT_EQ(ReadAll(file), model);
  ASSERT_EQ(file->Close(), NO_ERROR);
  file->ReleaseStream();
}

TEST(DPZFile, WholePartsAreDeletedFromTheZip) {
  Workspace w;
  DPZFile* file = w.Open(kEngineSize);
  const std::string data = Pattern(250000, 5);
  WriteAt(file, 0, data);
  ASSERT_EQ(file->Close(), NO_ERROR);
  file->ReleaseStream();

  // Reopening gives a stream whose parts all have entries in the zip and whose windows hold none
  // of them, which the window checks below rely on.
  file = w.Open(kEngineSize);
  ASSERT_EQ(file->GetParts().GetCount(), 3u);
  const uint32_t middle = file->GetParts()[1].id;
  ASSERT_TRUE(ZipHasEntry(w.zipPath, "ID_" + std::to_string(middle)));
  // Bytes 100000 to 199999 are exactly the middle part, so it can be dropped whole. Its entry must
  // leave the zip at once, before Close.
  ASSERT_EQ(file->Seek(100000, IBrmStream::kFromStart), NO_ERROR);
  ASSERT_EQ(file->Delete(100000), NO_ERROR);
  EXPECT_FALSE(ZipHasEntry(w.zipPath, "ID_" + std::to_string(middle)));
  EXPECT_EQ(PartSizes(*file), (std::vector<uint32_t>{100000, 50000}));
  EXPECT_EQ(file->GetWindowPart(0), DPZFile::kNoPart) << "the deleted part was never unpacked";
  EXPECT_EQ(file->GetWindowPart(1), DPZFile::kNoPart);
  EXPECT_EQ(ReadAll(file), data.substr(0, 100000) + data.substr(200000));

  // Deleting everything leaves a new, empty stream that takes a write at 0.
  ASSERT_EQ(file->SetSize(0), NO_ERROR);
  // An emptied stream keeps one part of size 0 rather than an empty list.
  EXPECT_EQ(PartSizes(*file), (std::vector<uint32_t>{0}));
  WriteAt(file, 0, "again");
  EXPECT_EQ(ReadAll(file), "again");
  ASSERT_EQ(file->Close(), NO_ERROR);
  file->ReleaseStream();
  file = w.Open(kEngineSize);
  EXPECT_EQ(ReadAll(file), "again");
  ASSERT_EQ(file->Close(), NO_ERROR);
  file->ReleaseStream();
}

// Editing inside the unpacked parts costs no compression: the zip changes only when a changed window
// is evicted, or at Close.
TEST(DPZFile, EditsStayInTheWindowsUntilEviction) {
  Workspace w;
  // Parts are appended up to 1000 bytes here, so the 5000 bytes make five parts for two windows.
  DPZFile* file = w.Open(2000);
  const std::string data = Pattern(5000, 6);
  WriteAt(file, 0, data);
  ASSERT_EQ(file->Close(), NO_ERROR);
  file->ReleaseStream();

  file = w.Open(2000);
  // Taken after reopening, so that the comparison below sees only what this second stream writes.
  const std::string zip = w.ZipBytes();
  WriteAt(file, 10, "abc");
  // Position 1500 lies in part 1, while the write at 10 was in part 0; together they occupy both
  // windows. The insertion leaves the position at 1500, so the deletion removes "xy" and keeps
  // "z", making part 1 1001 bytes long.
  ASSERT_EQ(file->Seek(1500, IBrmStream::kFromStart), NO_ERROR);
  ASSERT_EQ(file->Insert(3, "xyz"), NO_ERROR);
  ASSERT_EQ(file->Delete(2), NO_ERROR);
  EXPECT_EQ(w.ZipBytes(), zip) << "parts 0 and 1 are in the windows";
  char buffer[4];
  unsigned got = 0;
  // Position 4500 is in the last part. Both windows hold changed parts, so whichever is given up
  // has to be packed into the zip first.
  ASSERT_EQ(file->Seek(4500, IBrmStream::kFromStart), NO_ERROR);
  ASSERT_EQ(file->Read(4, buffer, &got), NO_ERROR);
  EXPECT_NE(w.ZipBytes(), zip) << "a changed part was evicted";
  ASSERT_EQ(file->Close(), NO_ERROR);
  file->ReleaseStream();
}

// Reads in small pieces, as a tokenizer does, from at to the end of the stream.
std::string ReadInPieces(DPZFile* file, unsigned at, unsigned piece) {
  EXPECT_EQ(file->Seek(at, IBrmStream::kFromStart), NO_ERROR);
  std::string out;
  std::vector<char> buffer(piece);
  for (;;) {
    unsigned got = 0;
    EXPECT_EQ(file->Read(piece, buffer.data(), &got), NO_ERROR);
    out.append(buffer.data(), got);
    // A short count marks the end; when the length is a multiple of piece, one more read returning
    // 0 ends the loop. The failure check keeps a stream that answers wrongly from looping forever.
    if (got < piece || ::testing::Test::HasFailure()) break;
  }
  return out;
}

// Small reads are served from a block read ahead; every change of the stream's bytes, length or
// parts must be seen by the next small read, never the block read before it.
TEST(DPZFile, SmallReadsSeeEveryChangeMadeAfterTheirBlockWasRead) {
  struct Case {
    const char* name;
    // Changes file and model the same way; the stream's position is left where the model says.
    void (*change)(DPZFile* file, std::string* model);
  };
  const Case cases[] = {
      {"overwrite inside the block",
       [](DPZFile* f, std::string* m) {
         // Capitals never occur in the pattern, so a stale block cannot pass for the new bytes.
         WriteAt(f, 40, "OVERWRITTEN");
         m->replace(40, 11, "OVERWRITTEN");
       }},
      {"insertion before the block's bytes",
       [](DPZFile* f, std::string* m) {
         ASSERT_EQ(f->Seek(5, IBrmStream::kFromStart), NO_ERROR);
         ASSERT_EQ(f->Insert(4, "INS!"), NO_ERROR);
         m->insert(5, "INS!");
       }},
      {"deletion inside the block",
       [](DPZFile* f, std::string* m) {
         ASSERT_EQ(f->Seek(30, IBrmStream::kFromStart), NO_ERROR);
         ASSERT_EQ(f->Delete(25), NO_ERROR);
         m->erase(30, 25);
       }},
      {"truncation, then growth with zeros",
       [](DPZFile* f, std::string* m) {
         // Bytes 100 to 3999 held letters before and must now read as zeros; the old contents must
         // not come back with the length.
         ASSERT_EQ(f->SetSize(100), NO_ERROR);
         ASSERT_EQ(f->SetSize(4000), NO_ERROR);
         m->resize(100);
         m->resize(4000, '\0');
       }},
      {"seek past the end fills with zeros",
       [](DPZFile* f, std::string* m) {
         // The same rule, with the growth from 60 to 3000 made by Seek instead of SetSize.
         ASSERT_EQ(f->SetSize(60), NO_ERROR);
         ASSERT_EQ(f->Seek(3000, IBrmStream::kFromStart), NO_ERROR);
         m->resize(60);
         m->resize(3000, '\0');
       }},
      {"appending splits parts",
       [](DPZFile* f, std::string* m) {
         // 5000 + 7000 = 12000 bytes, which is twelve parts of 1000 or, with the larger setting,
         // still a single part.
         const std::string more = Pattern(7000, 9);
         WriteAt(f, static_cast<unsigned>(m->size()), more);
         *m += more;
       }},
      {"a long insertion splits the part being read",
       [](DPZFile* f, std::string* m) {
         // With parts of 1000 the first would reach 3500 bytes, above the limit of 2000, and
         // splits; with parts of 100000 it only grows to 7500.
         const std::string more = Pattern(2500, 10);
         ASSERT_EQ(f->Seek(70, IBrmStream::kFromStart), NO_ERROR);
         ASSERT_EQ(f->Insert(static_cast<unsigned>(more.size()), more.data()), NO_ERROR);
         m->insert(70, more);
       }},
      {"deleting whole parts",
       [](DPZFile* f, std::string* m) {
         // With parts of 1000, the range 10 to 3009 covers parts 1 and 2 whole, the tail of part 0
         // and the first 10 bytes of part 3.
         ASSERT_EQ(f->Seek(10, IBrmStream::kFromStart), NO_ERROR);
         ASSERT_EQ(f->Delete(3000), NO_ERROR);
         m->erase(10, 3000);
       }},
  };
  // The smaller setting spreads the 5000 bytes over five parts, more than the windows hold; the
  // larger keeps them in one part, where no change of part could hide a stale block.
  for (const uint32_t configured : {2000u, kEngineSize}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", parts of " + std::to_string(configured / 2));
      Workspace w;
      DPZFile* file = w.Open(configured);
      std::string model = Pattern(5000, 8);
      WriteAt(file, 0, model);
      // This pass is needed for more than its check: it makes the stream read blocks ahead before
      // the change is made.
      EXPECT_EQ(ReadInPieces(file, 0, 13), model) << "before the change";
      c.change(file, &model);
      EXPECT_EQ(ReadInPieces(file, 0, 13), model) << "after the change";
      EXPECT_EQ(ReadAll(file), model) << "one long read";
      ASSERT_EQ(file->Close(), NO_ERROR);
      file->ReleaseStream();
      // A new object has nothing read ahead or unpacked, so this reads what Close put into the
      // zip.
      file = w.Open(configured);
      EXPECT_EQ(ReadInPieces(file, 0, 29), model) << "reopened";
      ASSERT_EQ(file->Close(), NO_ERROR);
      file->ReleaseStream();
    }
  }
}

// A working zip made by hand, with a part list and entries of the given contents.
void WriteWorkingZip(const std::string& path, const std::string& list,
                     const std::vector<std::pair<std::string, std::string>>& entries) {
  zipFile z = zipOpen(path.c_str(), 0);
  ASSERT_NE(z, nullptr);
  // An ASSERT failing in the lambda leaves the lambda only; the entries after it are still
  // attempted.
  auto add = [&](const std::string& name, const std::string& data) {
    ASSERT_EQ(zipOpenNewFileInZip(z, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, 8, 1), kZipOk);
    ASSERT_EQ(zipWriteInFileInZip(z, data.data(), static_cast<unsigned>(data.size())), kZipOk);
    ASSERT_EQ(zipCloseFileInZip(z), kZipOk);
  };
  for (const auto& [name, data] : entries) add(name, data);
  add("ZipParts", list);
  ASSERT_EQ(zipClose(z, nullptr), kZipOk);
}

// One part list record: id, then size, each as four bytes with the lowest first. Record(1, 3)
// gives 01 00 00 00 03 00 00 00.
std::string Record(uint32_t id, uint32_t size) {
  std::string r(8, '\0');
  for (int i = 0; i < 4; ++i) {
    r[i] = static_cast<char>(id >> (8 * i));
    r[4 + i] = static_cast<char>(size >> (8 * i));
  }
  return r;
}

// After a crash the working zip is outside input: a list that disagrees with the entries is refused.
TEST(DPZFile, DamagedWorkingZipsAreRefusedAtOpen) {
  struct Case {
    const char* what;
    std::string list;
    std::vector<std::pair<std::string, std::string>> entries;
    BrmResult expected;
  };
  // Each damaged case breaks one rule of the list. 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32
  // bits; 8 + 3 = 11 bytes is no whole number of records; id 0 stands for a part without an entry,
  // so it cannot have bytes; and in the last case both sizes match the entry, leaving only the
  // repeated id to notice.
  const std::vector<Case> cases = {
      {"sound", Record(1, 3) + Record(2, 2), {{"ID_1", "abc"}, {"ID_2", "de"}}, NO_ERROR},
      {"sizes past 32 bits",
       Record(1, 0xFFFFFFF0u) + Record(2, 0x20),
       {{"ID_1", "a"}, {"ID_2", "b"}},
       generalErrUnknownError},
      {"entry shorter than recorded", Record(1, 4), {{"ID_1", "abc"}}, generalErrUnknownError},
      {"entry missing", Record(1, 3) + Record(2, 2), {{"ID_1", "abc"}}, generalErrUnknownError},
      {"record cut short", Record(1, 3) + "xyz", {{"ID_1", "abc"}}, generalErrUnknownError},
      {"bytes without an entry", Record(0, 3), {}, generalErrUnknownError},
      {"one entry for two parts", Record(1, 3) + Record(1, 3), {{"ID_1", "abc"}}, generalErrUnknownError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace w;
    WriteWorkingZip(w.zipPath, c.list, c.entries);
    DPZFile* file = w.Open(kEngineSize, c.expected);
    if (c.expected == NO_ERROR) {
      EXPECT_EQ(ReadAll(file), "abcde");
      ASSERT_EQ(file->Close(), NO_ERROR);
    } else {
      // Starts at 1 so that the 0 checked below must have come from GetSize.
      unsigned size = 1;
      EXPECT_EQ(file->GetSize(&size), NO_ERROR);
      EXPECT_EQ(size, 0u);
      EXPECT_EQ(file->Read(1, &size, nullptr), generalErrNotInitialized) << "a refused zip opens nothing";
    }
    file->ReleaseStream();
  }
  // An entry whose bytes were changed behind the list's back is found when its part is unpacked.
  Workspace w;
  DPZFile* file = w.Open(kEngineSize);
  WriteAt(file, 0, "abc");
  ASSERT_EQ(file->Close(), NO_ERROR);
  file->ReleaseStream();
  const std::string zip = w.ZipBytes();
  // An entry's local header precedes the zip's central directory, so the first match is the name
  // in front of the data itself.
  const size_t at = zip.find("ID_1");
  ASSERT_NE(at, std::string::npos);
  std::string damaged = zip;
  // The name is 4 bytes long, so at + 4 is the first byte of data and at + 5 the second. The sizes
  // recorded in the zip are untouched, so Open still succeeds and only unpacking can notice.
  damaged[at + 4 + 1] ^= 0x55;  // inside the deflated data
  ASSERT_TRUE(officina::test::WriteFileBytes(w.zipPath, std::vector<uint8_t>(damaged.begin(), damaged.end())));
  file = w.Open(kEngineSize);
  char buffer[3];
  unsigned got = 0;
  EXPECT_EQ(file->Read(3, buffer, &got), generalErrUnknownError);
  file->ReleaseStream();
}

// --- model-based runs --------------------------------------------------------------------------

struct RunResult {
  // The path of the zip, opened again after the run's Workspace is gone; the folder has to outlive
  // that object.
  std::string archive;
  std::string contents;
  std::vector<uint32_t> sizes;
  std::vector<uint32_t> ids;
};

// Checks what a reader of the stream relies on after every operation: the parts add up to the
// model, no part is longer than insertions make it, and at most two parts are unpacked.
void CheckInvariants(const Workspace& w, const DPZFile& file, uint32_t half, const std::string& model) {
  // Summed in 64 bits so that wrong sizes cannot wrap round to the right total.
  uint64_t total = 0;
  const auto& parts = file.GetParts();
  for (uint32_t i = 0; i < parts.GetCount(); ++i) {
    total += parts[i].size;
    ASSERT_LE(parts[i].size, 2 * half);
    // Id 0 means the zip has no entry for the part, so its bytes exist only in a window; outside
    // both windows they would be lost.
    if (parts[i].id == 0 && parts[i].size > 0)
      ASSERT_TRUE(file.GetWindowPart(0) == i || file.GetWindowPart(1) == i) << "unwritten part " << i;
  }
  ASSERT_EQ(total, model.size());
  for (const std::string& name : officina::test::FilesIn(w.dir))
    ASSERT_TRUE(name == "A.brm" || name == "B.brm" || name == "part.zip") << name << ": nothing else is unpacked";
  // file_size throws when the file is missing, so both window files must exist from Open on, even
  // while unused.
  ASSERT_LE(fs::file_size(w.dir + "/A.brm"), 2 * half);
  ASSERT_LE(fs::file_size(w.dir + "/B.brm"), 2 * half);
}

RunResult RandomRun(uint32_t configured, uint32_t seed, int operations) {
  const uint32_t half = configured / 2;
  // Six parts' worth, 6000 bytes for a setting of 2000: enough to keep evicting windows, while the
  // model stays small.
  const size_t cap = 6 * static_cast<size_t>(half);
  Workspace w;
  DPZFile* file = w.Open(configured);
  std::mt19937 random(seed);
  std::string model;
  uint32_t position = 0;
  // For parts of 1000, a quarter of the draws are below 3000, a quarter at most 250 and half below
  // 64. Zero can occur, which Read and Delete must accept.
  auto length = [&]() -> uint32_t {
    // Mostly short edits, some longer than a part.
    switch (random() % 4) {
      case 0:
        return random() % (3 * half);
      case 1:
        return random() % (half / 4 + 1);
      default:
        return random() % 64;
    }
  };
  for (int step = 0; step < operations; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    int op = random() % 7;
    // Above the cap, writes and insertions become deletions, so the stream cannot grow without
    // limit.
    if (model.size() > cap && (op == 1 || op == 2)) op = 3;
    if (op == 0) {
      const uint32_t n = length();
      std::string got(n, '\0');
      unsigned count = 0;
      EXPECT_EQ(file->Read(n, &got[0], &count), NO_ERROR);
      got.resize(count);
      // substr throws when position is past the end. That cannot happen: seeking beyond the end
      // lengthens the model, shrinking clamps the position, and a deletion removes only bytes
      // after it.
      const std::string expected = model.substr(position, n);
      EXPECT_EQ(got, expected);
      position += count;
    } else if (op == 1 || op == 2) {
      // The 1 added keeps the length above zero, because Insert refuses an empty insertion.
      const std::string data = Pattern(length() + 1, random());
      if (op == 1) {
        unsigned count = 0;
        EXPECT_EQ(file->Write(static_cast<unsigned>(data.size()), data.data(), &count), NO_ERROR);
        EXPECT_EQ(count, data.size());
        // A write may run past the end, so the model is lengthened first; replace would otherwise
        // also shift any bytes after the range.
        if (model.size() < position + data.size()) model.resize(position + data.size());
        model.replace(position, data.size(), data);
        position += static_cast<uint32_t>(data.size());
      } else {
        EXPECT_EQ(file->Insert(static_cast<unsigned>(data.size()), data.data()), NO_ERROR);
        model.insert(position, data);
      }
    } else if (op == 3) {
      // May reach beyond the end; the stream must then delete only what is there, as erase does.
      const uint32_t n = length();
      EXPECT_EQ(file->Delete(n), NO_ERROR);
      model.erase(position, n);
    } else if (op == 4 || op == 5) {
      // Up to 19 bytes beyond the end, so some seeks lengthen the stream with zeros.
      const uint32_t target = random() % (model.size() + 20);
      EXPECT_EQ(file->Seek(target, IBrmStream::kFromStart), NO_ERROR);
      if (target > model.size()) model.resize(target, '\0');
      position = target;
    } else {
      // Above the cap the new size is at most half the old one; otherwise it may shrink the stream
      // or lengthen it by up to half - 1 bytes.
      const uint32_t size = model.size() > cap ? random() % (model.size() / 2 + 1) : random() % (model.size() + half);
      EXPECT_EQ(file->SetSize(size), NO_ERROR);
      model.resize(size, '\0');
      position = std::min(position, size);
    }
    unsigned at = 0, size = 0;
    EXPECT_EQ(file->Tell(&at), NO_ERROR);
    EXPECT_EQ(file->GetSize(&size), NO_ERROR);
    EXPECT_EQ(at, position);
    EXPECT_EQ(size, model.size());
    CheckInvariants(w, *file, half, model);
    // Once stream and model disagree, later steps would only repeat the failure. This also catches
    // the ASSERTs in CheckInvariants, which return from that function alone.
    if (::testing::Test::HasFailure()) break;
    if (step % 50 == 49) {
      EXPECT_EQ(ReadAll(file), model);
      // ReadAll left the position at the end, while the model still expects the old one.
      EXPECT_EQ(file->Seek(position, IBrmStream::kFromStart), NO_ERROR);
    }
  }
  EXPECT_EQ(ReadAll(file), model);
  RunResult result;
  // Sizes are taken before Close and ids after it: Close writes the parts that have no entry yet,
  // which gives them their ids, and must leave the sizes alone. The reopened stream is compared
  // with both.
  for (uint32_t i = 0; i < file->GetParts().GetCount(); ++i) result.sizes.push_back(file->GetParts()[i].size);
  EXPECT_EQ(file->Close(), NO_ERROR);
  for (uint32_t i = 0; i < file->GetParts().GetCount(); ++i) result.ids.push_back(file->GetParts()[i].id);
  file->ReleaseStream();

  // A new object on the same zip reproduces the contents and the part list.
  file = w.Open(configured);
  EXPECT_EQ(ReadAll(file), model);
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < file->GetParts().GetCount(); ++i) ids.push_back(file->GetParts()[i].id);
  EXPECT_EQ(ids, result.ids);
  EXPECT_EQ(PartSizes(*file), result.sizes);
  EXPECT_EQ(file->Close(), NO_ERROR);
  file->ReleaseStream();
  result.archive = w.zipPath;
  result.contents = model;
  return result;
}

TEST(DPZFile, RandomEditsAgreeWithAByteStringModel) {
  std::vector<RunResult> runs;
  runs.push_back(RandomRun(2000, 11, 1000));
  runs.push_back(RandomRun(2000, 12, 1000));
  runs.push_back(RandomRun(kEngineSize, 13, 150));
  // Archives from a failed run are not worth handing to the outside readers.
  ASSERT_FALSE(HasFailure());

  std::vector<std::string> args;
  for (const RunResult& run : runs) args.push_back(run.archive);
  std::string out;
  ASSERT_EQ(officina::test::RunPython(officina::test::SourceDir() + "/package/tests/zip_parts_oracle.py", args, &out),
            0);
  std::istringstream lines(out);
  std::string line;
  size_t run = 0, part = 0;
  int archives = 0;
  while (std::getline(lines, line)) {
    // Each line starts with its kind: X reports a problem, A names an archive, P describes that
    // archive's next part, and C gives the byte count and checksum of its whole contents.
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "X") {
      ADD_FAILURE() << line;
    } else if (kind == "A") {
      std::string path;
      fields >> path;
      // A path that belongs to no run gives runs.size(), which the next check stops before it is
      // used as an index.
      run =
          std::find_if(runs.begin(), runs.end(), [&](const RunResult& r) { return r.archive == path; }) - runs.begin();
      ASSERT_LT(run, runs.size());
      part = 0;
      ++archives;
    } else if (kind == "P") {
      uint32_t id = 0, size = 0;
      long long entry = 0;
      fields >> id >> size >> entry;
      ASSERT_LT(part, runs[run].ids.size());
      EXPECT_EQ(id, runs[run].ids[part]);
      EXPECT_EQ(size, runs[run].sizes[part]);
      // An empty part that was never written has id 0 and no entry, given as -1; for any other
      // part the entry's length must equal the recorded size.
      EXPECT_EQ(entry, size == 0 && id == 0 ? -1 : static_cast<long long>(size)) << line;
      ++part;
    } else if (kind == "C") {
      size_t bytes = 0;
      unsigned long crc = 0;
      fields >> bytes >> crc;
      const std::string& c = runs[run].contents;
      // Fewer P lines than parts would pass the checks above, so the count is compared once the
      // archive's parts are done.
      EXPECT_EQ(part, runs[run].ids.size());
      EXPECT_EQ(bytes, c.size());
      EXPECT_EQ(crc, crc32(0, reinterpret_cast<const Bytef*>(c.data()), static_cast<uInt>(c.size())));
    }
  }
  // Without this, a script that printed nothing would let the test pass.
  EXPECT_EQ(archives, 3);
  for (const RunResult& r : runs) {
    std::string listing;
    // unzip -t unpacks every entry and checks its CRC, so the zips must also be sound to an
    // ordinary zip tool; exit code 0 means no errors.
    EXPECT_EQ(officina::test::RunCommand({"/usr/bin/env", "unzip", "-tq", r.archive}, &listing), 0) << listing;
  }
}

}  // namespace pzfile_test
