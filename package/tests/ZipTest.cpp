/*
 * Tests the zip writer, reader and the file tables beneath them. Archives are made from small
 * entry lists, written through a table over a VFile, a memory buffer or a C stream, and then
 * judged by Python's zipfile, by unzip and by the package's own reader. Edits to an existing
 * archive are checked by comparing bytes before and after at the offsets that Python reports,
 * since unchanged entries must move as they are. An opened writer has to be closed before its
 * result is read, because closing writes the directory.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <unistd.h>

#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "package/zip/Unzip.h"
#include "package/zip/ZipIO.h"
#include "package/zip/ZipWriter.h"
#include "platform/core/VFile.h"
#include "testsupport/TestSupport.h"

namespace {

using namespace BrmZip;

// The method is 0 for stored or 8 for deflated data.
struct Entry {
  std::string name;
  std::string data;
  int method;
};

// Does not compress, and the fixed seed gives the same bytes on each run.
std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// Compresses well. It is cut to exactly n bytes, so it may end inside a tag, and a shorter text is
// always the beginning of a longer one.
std::string TextBytes(size_t n) {
  std::string s;
  for (int row = 0; s.size() < n; ++row) s += "<row r=\"" + std::to_string(row) + "\"><c><v>" + std::to_string(row * 7) + "</v></c></row>";
  s.resize(n);
  return s;
}

uint32_t Crc(const std::string& data) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// A writer table over a VFile at path.
struct VFileTable {
  // The table refers to opaque and opaque to file, so this object must stay in place and outlive
  // any zip handle opened through it.
  VFile file;
  zlib_vfile_opaque_data_s opaque{};
  zlib_filefunc_def_s table{};
  explicit VFileTable(const std::string& path) {
    file.Init(path.c_str());
    opaque.file = &file;
    fill_vfile_filefunc(&table, &opaque);
  }
};

// Adds one entry at level 1, the last argument. When a write fails it returns at once with the
// entry still open, which leaves it to zipClose to deal with the unfinished entry.
int AddEntry(zipFile z, const Entry& e) {
  int result = zipOpenNewFileInZip(z, e.name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, e.method, 1);
  if (result != kZipOk) return result;
  // Pieces of 7000 bytes make larger entries arrive in several writes of uneven fit; empty data
  // makes no write at all.
  for (size_t at = 0; at < e.data.size(); at += 7000) {
    size_t n = std::min<size_t>(7000, e.data.size() - at);
    result = zipWriteInFileInZip(z, e.data.data() + at, static_cast<unsigned>(n));
    if (result != kZipOk) return result;
  }
  return zipCloseFileInZip(z);
}

void WriteArchive(const std::string& path, const std::vector<Entry>& entries, const char* comment = nullptr) {
  VFileTable io(path);
  // Append mode 0 starts a new archive. The name is a mere label, as the table already knows its
  // file.
  zipFile z = zipOpen2("vfile:", 0, nullptr, &io.table);
  ASSERT_NE(z, nullptr);
  for (const Entry& e : entries) ASSERT_EQ(AddEntry(z, e), kZipOk) << e.name;
  ASSERT_EQ(zipClose(z, comment), kZipOk);
}

// Here local is the offset of the entry's local header and data that of its first stored byte. A
// readable of 0 marks an entry that Python could not read.
struct OracleEntry {
  std::string name;
  uint32_t crc, compressed, uncompressed, local, data, method, flag, readable;
  std::string when;  // YYYY-MM-DD-hh-mm-ss
};

// Names travel as hex so that spaces in them cannot break the listing's fields. Two digits make
// one byte: "2f" becomes "/".
std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// Skips the two characters of "E " and reads fields separated by blanks, so the order must match
// what the script prints.
OracleEntry ParseEntry(const std::string& line) {
  std::istringstream fields(line.substr(2));
  std::string hex;
  OracleEntry e{};
  fields >> hex >> e.crc >> e.compressed >> e.uncompressed >> e.local >> e.data >> e.method >> e.flag >> e.readable >> e.when;
  e.name = FromHex(hex);
  return e;
}

std::string OracleScript() { return officina::test::SourceDir() + "/package/tests/zip_oracle.py"; }

// Python's zipfile reads every entry and checks its CRC; unzip -t agrees.
std::vector<OracleEntry> CheckedListing(const std::string& path) {
  std::string out;
  EXPECT_EQ(officina::test::RunPython(OracleScript(), {"check", path}, &out), 0) << out;
  std::string unzipOut;
  EXPECT_EQ(officina::test::RunCommand({"/usr/bin/unzip", "-tq", path}, &unzipOut), 0) << unzipOut;
  std::vector<OracleEntry> entries;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    // Lines without the "E " mark are no entries and are passed over.
    if (line.rfind("E ", 0) == 0) entries.push_back(ParseEntry(line));
  }
  return entries;
}

std::string ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(officina::test::ReadFileBytes(path, &bytes));
  return std::string(bytes.begin(), bytes.end());
}

// Every entry by name, read through the package reader (CRC checked).
std::map<std::string, std::string> ReadEntries(const std::string& path) {
  std::map<std::string, std::string> out;
  // Without a table the path is opened directly.
  unzFile u = unzOpen2(path.c_str(), nullptr);
  EXPECT_NE(u, nullptr);
  if (u == nullptr) return out;
  for (int step = unzGoToFirstFile(u); step == kZipOk; step = unzGoToNextFile(u)) {
    char name[1024];
    unz_file_info info;
    EXPECT_EQ(unzGetCurrentFileInfo(u, &info, name, sizeof name, nullptr, 0, nullptr, 0), kZipOk);
    EXPECT_EQ(unzOpenCurrentFile(u), kZipOk);
    std::string data;
    char buffer[4096];
    int n;
    while ((n = unzReadCurrentFile(u, buffer, sizeof buffer)) > 0) data.append(buffer, n);
    // The read loop ends on 0 at the end of the data and on a negative number for an error, so the
    // two are told apart here.
    EXPECT_EQ(n, 0);
    EXPECT_EQ(unzCloseCurrentFile(u), kZipOk);
    // Of two equal names the later entry replaces the earlier.
    out[name] = data;
  }
  EXPECT_EQ(unzClose(u), kZipOk);
  return out;
}

// A small deflated entry, one of several write pieces and a stored one that would not compress.
// Tests refer to them by index.
std::vector<Entry> ThreeEntries() {
  return {{"[Content_Types].xml", TextBytes(900), 8},
          {"xl/worksheets/sheet1.xml", TextBytes(120000), 8},
          {"xl/media/image1.bin", RandomBytes(40000, 7), 0}};
}

TEST(ZipWriter, StoredAndDeflatedEntriesPassZipfileAndUnzip) {
  const std::string path = officina::test::MakeTempDir() + "/new.zip";
  auto entries = ThreeEntries();
  WriteArchive(path, entries);
  auto listing = CheckedListing(path);
  ASSERT_EQ(listing.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(listing[i].name, entries[i].name);
    EXPECT_EQ(listing[i].crc, Crc(entries[i].data));
    EXPECT_EQ(listing[i].uncompressed, entries[i].data.size());
    EXPECT_EQ(listing[i].method, static_cast<uint32_t>(entries[i].method));
    // Bits 1 and 2 (2 + 4) mark the fastest compression. The stored entry carries them too, since
    // it is opened with the same level.
    EXPECT_EQ(listing[i].flag, 6u);  // level 1
    EXPECT_EQ(listing[i].when, "1980-01-01-00-00-00");  // an entry without a date: the first day DOS dates hold
  }
  // Below 30000 bytes for the 120000 of text, so the data was really compressed.
  EXPECT_LT(listing[1].compressed, listing[1].uncompressed / 4);
  auto read = ReadEntries(path);
  for (const Entry& e : entries) EXPECT_EQ(read[e.name], e.data) << e.name;
}

TEST(ZipWriter, ClosingWithoutEntriesLeavesAnEmptyFile) {
  const std::string path = officina::test::MakeTempDir() + "/empty.zip";
  // Old content must go: append mode 0 empties the file, and with no entries not even an end
  // record is written.
  ASSERT_TRUE(officina::test::WriteFileBytes(path, std::vector<uint8_t>(100, 'x')));
  VFileTable io(path);
  zipFile z = zipOpen2("vfile:", 0, nullptr, &io.table);
  ASSERT_NE(z, nullptr);
  ASSERT_EQ(zipClose(z, nullptr), kZipOk);
  EXPECT_EQ(ReadFile(path).size(), 0u);
}

TEST(ZipWriter, RefusesWhatItCannotWrite) {
  zlib_memory_opaque_data_s memory{};
  zlib_filefunc_def_s table;
  fill_memory_filefunc(&table, &memory);
  zipFile z = zipOpen2("memory:", 0, nullptr, &table);
  ASSERT_NE(z, nullptr);
  // Method 12 is neither stored nor deflated.
  EXPECT_EQ(zipOpenNewFileInZip(z, "a", nullptr, nullptr, 0, nullptr, 0, nullptr, 12, 1), kZipParamError);
  // The arguments are otherwise acceptable; it is the password that is refused.
  EXPECT_EQ(zipOpenNewFileInZip3(z, "a", nullptr, nullptr, 0, nullptr, 0, nullptr, 8, 1, 0, -15, 8, 0, "pw", 0),
            kZipParamError);
  EXPECT_EQ(zipWriteInFileInZip(z, "x", 1), kZipParamError);  // no entry open
  // The refused calls left no half-open entry, so this closes like an archive without entries.
  EXPECT_EQ(zipClose(z, nullptr), kZipOk);
  EXPECT_EQ(memory.size, 0u);
  // The table's buffer outlives the handle and is the caller's to free.
  free(memory.data);
  // Not an archive: append 2 gives no handle.
  memory = zlib_memory_opaque_data_s{};
  fill_memory_filefunc(&table, &memory);
  memory.data = static_cast<unsigned char*>(malloc(64));
  memset(memory.data, 'P', 64);
  memory.size = memory.capacity = 64;
  EXPECT_EQ(zipOpen2("memory:", 2, nullptr, &table), nullptr);
  free(memory.data);
}

// Append mode 2 opens an existing archive. New data starts where the old directory stood, and
// closing writes the directory again behind it.
TEST(ZipWriter, AddingToAnExistingArchiveKeepsOldEntries) {
  const std::string path = officina::test::MakeTempDir() + "/add.zip";
  auto entries = ThreeEntries();
  WriteArchive(path, {entries[0], entries[1]}, "the comment");
  const std::string before = ReadFile(path);
  auto oldListing = CheckedListing(path);

  VFileTable io(path);
  // Receives the archive's comment when it is opened.
  const char* comment = nullptr;
  zipFile z = zipOpen2("vfile:", 2, &comment, &io.table);
  ASSERT_NE(z, nullptr);
  ASSERT_NE(comment, nullptr);
  EXPECT_STREQ(comment, "the comment");
  ASSERT_EQ(AddEntry(z, entries[2]), kZipOk);
  // A null comment on closing means that the comment found on opening is kept.
  ASSERT_EQ(zipClose(z, nullptr), kZipOk);

  const std::string after = ReadFile(path);
  auto listing = CheckedListing(path);
  ASSERT_EQ(listing.size(), 3u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(listing[i].local, oldListing[i].local);
    // From the local header to the end of the compressed data, so header, name and content are
    // compared together.
    size_t span = oldListing[i].data + oldListing[i].compressed - oldListing[i].local;
    EXPECT_EQ(after.substr(listing[i].local, span), before.substr(oldListing[i].local, span));
  }
  // The file ends with the end record and the kept comment: nothing stale behind it.
  const std::string tail = std::string("the comment");
  EXPECT_EQ(after.compare(after.size() - tail.size(), tail.size(), tail), 0);
  // An end record is 22 bytes without its comment, so it starts 22 + 11 = 33 bytes before the end
  // of the file.
  EXPECT_EQ(after.compare(after.size() - tail.size() - 22, 4, "PK\x05\x06"), 0);
  EXPECT_EQ(ReadEntries(path)[entries[2].name], entries[2].data);
}

TEST(ZipWriter, DeletingTheFirstEntryShiftsTheOthers) {
  const std::string path = officina::test::MakeTempDir() + "/delete.zip";
  auto entries = ThreeEntries();
  WriteArchive(path, entries);
  const std::string before = ReadFile(path);
  auto oldListing = CheckedListing(path);

  VFileTable io(path);
  zipFile z = zipOpen2("vfile:", 2, nullptr, &io.table);
  ASSERT_NE(z, nullptr);
  ASSERT_EQ(zipDeleteFileInZip(z, entries[0].name.c_str()), kZipOk);
  ASSERT_EQ(zipClose(z, nullptr), kZipOk);

  const std::string after = ReadFile(path);
  auto listing = CheckedListing(path);
  ASSERT_EQ(listing.size(), 2u);
  const size_t span = oldListing[0].data + oldListing[0].compressed - oldListing[0].local;
  // The file loses the entry's header and data, and also its directory record: 46 fixed bytes and
  // the name.
  EXPECT_EQ(after.size(), before.size() - span - (46 + entries[0].name.size()));
  for (size_t i = 0; i < 2; ++i) {
    const OracleEntry& old = oldListing[i + 1];
    EXPECT_EQ(listing[i].name, old.name);
    // The following entries move forward by the deleted span, while their own bytes stay as they
    // were.
    EXPECT_EQ(listing[i].local, old.local - span);
    size_t length = old.data + old.compressed - old.local;
    EXPECT_EQ(after.substr(listing[i].local, length), before.substr(old.local, length));
  }
}

// An archive of stored entries whose crc and sizes follow their data in a data descriptor, with its
// signature or without, as streaming writers make them.
std::string DescribedArchive(const std::vector<Entry>& entries, bool signedDescriptors) {
  // Appends a number low byte first, as zip stores it: 0x21 in two bytes is 21 00.
  auto le = [](std::string* out, uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) out->push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
  };
  std::string archive, directory;
  for (const Entry& e : entries) {
    const uint32_t offset = static_cast<uint32_t>(archive.size()), size = static_cast<uint32_t>(e.data.size());
    const uint32_t nameLength = static_cast<uint32_t>(e.name.size());
    archive += "PK\x03\x04";
    // The fields follow the local header's layout, and the comma operator keeps them in that
    // order. Flag 8 announces a data descriptor, so crc and sizes are written as zeros here. The
    // date 0x21 is month 1 << 5 | day 1 with year 0, that is 1 January 1980.
    le(&archive, 20, 2), le(&archive, 8, 2), le(&archive, 0, 2), le(&archive, 0, 2), le(&archive, 0x21, 2);
    le(&archive, 0, 4), le(&archive, 0, 4), le(&archive, 0, 4), le(&archive, nameLength, 2), le(&archive, 0, 2);
    archive += e.name + e.data;
    // The signature is optional, so a descriptor takes 16 bytes with it and 12 without.
    if (signedDescriptors) archive += "PK\x07\x08";
    le(&archive, Crc(e.data), 4), le(&archive, size, 4), le(&archive, size, 4);
    directory += "PK\x01\x02";
    le(&directory, 20, 2), le(&directory, 20, 2), le(&directory, 8, 2), le(&directory, 0, 2), le(&directory, 0, 2);
    // The directory, unlike the local header, holds the real crc and sizes.
    le(&directory, 0x21, 2), le(&directory, Crc(e.data), 4), le(&directory, size, 4), le(&directory, size, 4);
    le(&directory, nameLength, 2), le(&directory, 0, 2), le(&directory, 0, 2), le(&directory, 0, 2);
    le(&directory, 0, 2), le(&directory, 0, 4), le(&directory, offset, 4);
    directory += e.name;
  }
  // The end record needs the directory's start, which is known once all entries are written.
  const uint32_t directoryStart = static_cast<uint32_t>(archive.size());
  archive += directory + "PK\x05\x06";
  le(&archive, 0, 4), le(&archive, static_cast<uint32_t>(entries.size()), 2);
  le(&archive, static_cast<uint32_t>(entries.size()), 2), le(&archive, static_cast<uint32_t>(directory.size()), 4);
  le(&archive, directoryStart, 4), le(&archive, 0, 2);
  return archive;
}

// Deleting an entry that ends with a data descriptor takes the descriptor along: the archive is the
// one made of the other entries, byte for byte, with no stray bytes before or between them.
TEST(ZipWriter, DeletingAnEntryTakesItsDataDescriptorAlong) {
  const std::vector<Entry> entries = {
      {"word/numbering.xml", TextBytes(700), 0}, {"word/styles.xml", TextBytes(300), 0}, {"[Content_Types].xml", TextBytes(90), 0}};
  for (bool signedDescriptors : {true, false}) {
    // Deletes the first, the middle and the last entry in turn, each from a fresh archive.
    for (size_t gone = 0; gone < entries.size(); ++gone) {
      SCOPED_TRACE(std::to_string(signedDescriptors) + " " + entries[gone].name);
      const std::string path = officina::test::MakeTempDir() + "/described.zip";
      const std::string before = DescribedArchive(entries, signedDescriptors);
      ASSERT_TRUE(officina::test::WriteFileBytes(path, std::vector<uint8_t>(before.begin(), before.end())));
      EXPECT_EQ(CheckedListing(path).size(), entries.size());
      VFileTable io(path);
      zipFile z = zipOpen2("vfile:", 2, nullptr, &io.table);
      ASSERT_NE(z, nullptr);
      ASSERT_EQ(zipDeleteFileInZip(z, entries[gone].name.c_str()), kZipOk);
      ASSERT_EQ(zipClose(z, nullptr), kZipOk);
      std::vector<Entry> kept = entries;
      kept.erase(kept.begin() + static_cast<long>(gone));
      // The expected bytes come from the same builder given the remaining entries, so offsets,
      // directory and end record are compared as well.
      EXPECT_EQ(ReadFile(path), DescribedArchive(kept, signedDescriptors));
      EXPECT_EQ(CheckedListing(path).size(), kept.size());
    }
  }
}

TEST(ZipWriter, DeletingAMissingNameChangesNothing) {
  const std::string path = officina::test::MakeTempDir() + "/missing.zip";
  WriteArchive(path, ThreeEntries());
  const std::string before = ReadFile(path);
  VFileTable io(path);
  zipFile z = zipOpen2("vfile:", 2, nullptr, &io.table);
  ASSERT_NE(z, nullptr);
  // Deleting a name that is not there counts as done, but renaming one is an error.
  EXPECT_EQ(zipDeleteFileInZip(z, "no/such/part.xml"), kZipOk);
  EXPECT_EQ(zipRenameFileInZip(z, "no/such/part.xml", "x"), kZipParamError);
  ASSERT_EQ(zipClose(z, nullptr), kZipOk);
  // Closing writes the directory again, and it must come out identical.
  EXPECT_EQ(ReadFile(path), before);
}

TEST(ZipWriter, RenamingToLongerAndShorterNames) {
  const std::string path = officina::test::MakeTempDir() + "/rename.zip";
  auto entries = ThreeEntries();
  WriteArchive(path, entries);
  const std::string before = ReadFile(path);
  auto oldListing = CheckedListing(path);

  VFileTable io(path);
  zipFile z = zipOpen2("vfile:", 2, nullptr, &io.table);
  ASSERT_NE(z, nullptr);
  const std::string longer = "xl/worksheets/a-much-longer-name-for-the-first-sheet.xml";
  // The longer name goes to the second entry first. The rename of the first entry then has to work
  // on an archive whose later offsets have already moved.
  ASSERT_EQ(zipRenameFileInZip(z, entries[1].name.c_str(), longer.c_str()), kZipOk);
  ASSERT_EQ(zipRenameFileInZip(z, entries[0].name.c_str(), "t.xml"), kZipOk);
  ASSERT_EQ(zipClose(z, nullptr), kZipOk);

  auto listing = CheckedListing(path);
  ASSERT_EQ(listing.size(), 3u);
  EXPECT_EQ(listing[0].name, "t.xml");
  EXPECT_EQ(listing[1].name, longer);
  const std::string after = ReadFile(path);
  // Only the names in the local headers change size ahead of the third entry: 56 + 5 new
  // characters for 19 + 24 old ones, a shift of 18.
  long shift = static_cast<long>(longer.size() + 5) - static_cast<long>(entries[0].name.size() + entries[1].name.size());
  EXPECT_EQ(listing[2].local, oldListing[2].local + shift);
  size_t length = oldListing[2].data + oldListing[2].compressed - oldListing[2].local;
  EXPECT_EQ(after.substr(listing[2].local, length), before.substr(oldListing[2].local, length));
  auto read = ReadEntries(path);
  EXPECT_EQ(read["t.xml"], entries[0].data);
  EXPECT_EQ(read[longer], entries[1].data);
  EXPECT_EQ(read[entries[2].name], entries[2].data);
}

TEST(ZipWriter, CStreamTableWritesButCannotEditInPlace) {
  const std::string path = officina::test::MakeTempDir() + "/stdio.zip";
  zipFile z = zipOpen(path.c_str(), 0);
  ASSERT_NE(z, nullptr);
  ASSERT_EQ(AddEntry(z, {"a.xml", TextBytes(5000), 8}), kZipOk);
  ASSERT_EQ(zipClose(z, nullptr), kZipOk);
  EXPECT_EQ(CheckedListing(path).size(), 1u);
  // With no table given the writer opens the path through C streams, as zipOpen does above.
  z = zipOpen2(path.c_str(), 2, nullptr, nullptr);
  ASSERT_NE(z, nullptr);
  // The entry exists, so this refusal comes from the table and not from the name. The archive must
  // still close unharmed.
  EXPECT_EQ(zipDeleteFileInZip(z, "a.xml"), kZipParamError);
  EXPECT_EQ(zipRenameFileInZip(z, "a.xml", "b.xml"), kZipParamError);
  ASSERT_EQ(zipClose(z, nullptr), kZipOk);
  EXPECT_EQ(CheckedListing(path).size(), 1u);
}

// Storage that runs full in the middle of an entry: the entry vanishes, the archive survives.
TEST(ZipWriter, FailingWriteLeavesTheArchiveReadable) {
  auto entries = ThreeEntries();
  // Stored data is written as it comes and deflated data passes through a compressor first, so
  // both paths have to cope with a failed write.
  for (int method : {0, 8}) {
    SCOPED_TRACE(method);
    zlib_memory_opaque_data_s memory{};
    zlib_filefunc_def_s table;
    fill_memory_filefunc(&table, &memory);
    zipFile z = zipOpen2("memory:", 0, nullptr, &table);
    ASSERT_NE(z, nullptr);
    ASSERT_EQ(AddEntry(z, entries[0]), kZipOk);
    ASSERT_EQ(AddEntry(z, entries[1]), kZipOk);
    ASSERT_EQ(zipClose(z, nullptr), kZipOk);
    // Copied because the buffer is about to be changed.
    const std::string original(reinterpret_cast<char*>(memory.data), memory.size);

    // 30000 bytes of room for 200000 random ones, which do not fit even when deflated.
    memory.limit = memory.size + 30000;
    z = zipOpen2("memory:", 2, nullptr, &table);
    ASSERT_NE(z, nullptr);
    int result = AddEntry(z, {"big.bin", RandomBytes(200000, 3), method});
    EXPECT_EQ(result, kZipErrno);
    // Closing drops the unfinished entry and succeeds. The entry had begun over the old directory,
    // so that has to be written anew.
    ASSERT_EQ(zipClose(z, nullptr), kZipOk);
    const std::string after(reinterpret_cast<char*>(memory.data), memory.size);
    EXPECT_EQ(after, original);  // the directory was rewritten exactly as it stood

    // A directory that does not fit: the close fails, the handle stays usable.
    memory.limit = 0;
    z = zipOpen2("memory:", 2, nullptr, &table);
    ASSERT_NE(z, nullptr);
    ASSERT_EQ(AddEntry(z, {"small.xml", TextBytes(3000), 8}), kZipOk);
    // The end of the last entry's data, where the directory will start.
    unsigned long full = memory.position;
    // One directory record takes at least 46 bytes, so 30 cannot hold even the first.
    memory.limit = full + 30;
    EXPECT_EQ(zipClose(z, nullptr), kZipErrno);
    EXPECT_EQ(memory.size, full);  // no half-written directory
    // A limit of 0 means none. The same handle can then be closed a second time, now with success.
    memory.limit = 0;
    ASSERT_EQ(zipClose(z, nullptr), kZipOk);

    // Written out to a file because the outside tools need a path.
    const std::string path = officina::test::MakeTempDir() + "/failed.zip";
    ASSERT_TRUE(officina::test::WriteFileBytes(path, std::vector<uint8_t>(memory.data, memory.data + memory.size)));
    auto listing = CheckedListing(path);
    // The two old entries and small.xml; big.bin left no trace.
    ASSERT_EQ(listing.size(), 3u);
    EXPECT_EQ(listing[2].name, "small.xml");
    free(memory.data);
  }
}

// --- reader additions ---------------------------------------------------------------------------

uint32_t Djb2(const std::string& s) {
  // The unsigned arithmetic wraps at 32 bits, which is harmless for a hash.
  uint32_t h = 5381;
  for (unsigned char c : s) h = h * 33 + c;
  return h;
}

std::string CurrentName(unzFile u) {
  char name[kMaxLookupName];
  unz_file_info info;
  EXPECT_EQ(unzGetCurrentFileInfo(u, &info, name, sizeof name, nullptr, 0, nullptr, 0), kZipOk);
  // A name that fills the buffer has no terminating zero, so its length is then given explicitly.
  return info.size_filename < sizeof name ? std::string(name) : std::string(name, sizeof name);
}

std::string CurrentData(unzFile u) {
  EXPECT_EQ(unzOpenCurrentFile(u), kZipOk);
  std::string data;
  char buffer[4096];
  int n;
  while ((n = unzReadCurrentFile(u, buffer, sizeof buffer)) > 0) data.append(buffer, n);
  EXPECT_EQ(unzCloseCurrentFile(u), kZipOk);
  return data;
}

TEST(Unzip, IndexFindsCollidingAndDuplicateNames) {
  // The names differ in two characters whose sums agree: 97 * 33 + 66 and 98 * 33 + 33 are both
  // 3267. An index keyed by this hash must therefore compare the names too.
  ASSERT_EQ(Djb2("xl/aB.xml"), Djb2("xl/b!.xml"));
  const std::string path = officina::test::MakeTempDir() + "/lookup.zip";
  const std::string longName(300, 'n');
  WriteArchive(path, {{"xl/aB.xml", "first", 8},
                      {"xl/b!.xml", "second", 0},
                      {"dup.xml", "old", 8},
                      {longName, "long", 0},
                      {"../../outside.txt", "key only", 0},
                      {"Mixed/Case.XML", "case", 8},
                      {"dup.xml", "new", 8}});
  unzFile u = unzOpen2(path.c_str(), nullptr);
  ASSERT_NE(u, nullptr);
  // Without the index the scan finds the first of two equal names.
  ASSERT_EQ(unzLocateFile(u, "dup.xml", 0), kZipOk);
  EXPECT_EQ(CurrentData(u), "old");
  // The last argument chooses the comparison: 0 respects case, 2 ignores it.
  EXPECT_EQ(unzLocateFile(u, "mixed/case.xml", 0), kZipEndOfList);
  EXPECT_EQ(CurrentName(u), "dup.xml");  // a failed lookup keeps the current entry
  ASSERT_EQ(unzLocateFile(u, "mixed/case.xml", 2), kZipOk);
  EXPECT_EQ(CurrentData(u), "case");

  ASSERT_EQ(unzEnableOptimizedFileLookup(u), kZipOk);
  EXPECT_EQ(CurrentName(u), "Mixed/Case.XML");  // building the index keeps the current entry
  ASSERT_EQ(unzLocateFile(u, "xl/b!.xml", 0), kZipOk);
  EXPECT_EQ(CurrentData(u), "second");
  ASSERT_EQ(unzLocateFile(u, "xl/aB.xml", 0), kZipOk);
  EXPECT_EQ(CurrentData(u), "first");
  ASSERT_EQ(unzLocateFile(u, "dup.xml", 0), kZipOk);
  EXPECT_EQ(CurrentData(u), "new");  // the index points at the later entry
  ASSERT_EQ(unzLocateFile(u, "../../outside.txt", 0), kZipOk);
  EXPECT_EQ(CurrentData(u), "key only");
  EXPECT_EQ(unzLocateFile(u, "xl/ab.xml", 0), kZipEndOfList);
  // Names of 256 bytes or more are refused, and reading one into a short buffer stays inside it.
  EXPECT_EQ(unzLocateFile(u, longName.c_str(), 0), kZipParamError);
  ASSERT_EQ(unzGoToFirstFile(u), kZipOk);
  // The long name is the fourth entry, three steps from the first.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(unzGoToNextFile(u), kZipOk);
  EXPECT_EQ(CurrentName(u), longName.substr(0, kMaxLookupName));
  EXPECT_EQ(unzLocateFile(nullptr, "x", 0), kZipParamError);
  // Dropping the index brings back the scan, and with it the first of the two equal names.
  EXPECT_EQ(unzDisableOptimizedFileLookup(u), kZipOk);
  ASSERT_EQ(unzLocateFile(u, "dup.xml", 0), kZipOk);
  EXPECT_EQ(CurrentData(u), "old");
  EXPECT_EQ(unzClose(u), kZipOk);
  // Entry names never became paths.
  EXPECT_NE(access((officina::test::MakeTempDir() + "/../../outside.txt").c_str(), F_OK), 0);
}

TEST(Unzip, OffsetInfoPointsAtStoredBytes) {
  const std::string path = officina::test::MakeTempDir() + "/offsets.zip";
  auto entries = ThreeEntries();
  WriteArchive(path, entries);
  const std::string file = ReadFile(path);
  auto listing = CheckedListing(path);
  VFileTable io(path);  // the file-backed table, as the engines open their packages
  unzFile u = unzOpen2("vfile:", &io.table);
  ASSERT_NE(u, nullptr);
  ASSERT_EQ(unzEnableOptimizedFileLookup(u), kZipOk);
  for (size_t i = 0; i < entries.size(); ++i) {
    ASSERT_EQ(unzLocateFile(u, entries[i].name.c_str(), 0), kZipOk);
    unsigned local = 0, header = 0;
    unz_file_info info;
    ASSERT_EQ(unzGetCurrentFileOffsetInfo(u, &local, &header, &info), kZipOk);
    EXPECT_EQ(local, listing[i].local);
    // The header length covers name and extra field, so the sum is the offset of the first stored
    // byte.
    EXPECT_EQ(local + header, listing[i].data);
    EXPECT_EQ(info.crc, listing[i].crc);
    EXPECT_EQ(info.compressed_size, listing[i].compressed);
    // A stored entry can be taken straight from the archive's bytes at that offset.
    if (entries[i].method == 0) EXPECT_EQ(file.substr(local + header, entries[i].data.size()), entries[i].data);
    // Asking for offsets must not disturb reading the entry afterwards.
    EXPECT_EQ(CurrentData(u), entries[i].data);
  }
  EXPECT_EQ(unzGetCurrentFileOffsetInfo(nullptr, nullptr, nullptr, nullptr), kZipParamError);
  EXPECT_EQ(unzClose(u), kZipOk);
}

// A seek before the start is refused, however far back it points.
TEST(ZipIO, MemorySeekBeforeTheStartIsRefused) {
  unsigned char bytes[4] = {1, 2, 3, 4};
  // The buffer holds 4 bytes of data in a capacity of 4, with position and limit starting at 0.
  zlib_memory_opaque_data_s memory{bytes, sizeof bytes, sizeof bytes, 0, 0, 0};
  zlib_filefunc_def_s table;
  fill_memory_filefunc(&table, &memory);
  void* stream = table.zopen_file(table.opaque, "memory:", kModeRead | kModeExisting);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(table.zseek_file(table.opaque, stream, 2, 0), 0);
  // Origin 0 is the start, 1 the current position and 2 the end: 2 - 3 = -1 lies before the start.
  EXPECT_EQ(table.zseek_file(table.opaque, stream, -3, 1), -1);
  // The smallest long has no positive counterpart, so a check that negates the offset would
  // overflow.
  EXPECT_EQ(table.zseek_file(table.opaque, stream, std::numeric_limits<long>::min(), 2), -1);
  // The refused seeks left the position at 2.
  EXPECT_EQ(table.ztell_file(table.opaque, stream), 2);
  // 4 - 4 = 0 is the start itself and still allowed.
  EXPECT_EQ(table.zseek_file(table.opaque, stream, -4, 2), 0);
  EXPECT_EQ(table.ztell_file(table.opaque, stream), 0);
}

// Damaged archives get a result or no handle, never a crash or a read outside the data.
TEST(Unzip, DamagedArchivesAreRefusedOrReadSafely) {
  zlib_memory_opaque_data_s memory{};
  zlib_filefunc_def_s table;
  fill_memory_filefunc(&table, &memory);
  zipFile z = zipOpen2("memory:", 0, nullptr, &table);
  ASSERT_NE(z, nullptr);
  for (const Entry& e : ThreeEntries()) ASSERT_EQ(AddEntry(z, e), kZipOk);
  ASSERT_EQ(zipClose(z, "c"), kZipOk);
  const std::string good(reinterpret_cast<char*>(memory.data), memory.size);
  free(memory.data);

  // The fixed seed makes a failing round repeatable.
  std::mt19937 rng(99);
  for (int round = 0; round < 300; ++round) {
    std::string bad = good;
    if (round % 3 == 0) {
      // Cuts to a length from 0 up to one byte less than the whole.
      bad.resize(rng() % bad.size());
    } else {
      // Damage the directory and end record, where the lengths and offsets live.
      size_t tail = std::min<size_t>(bad.size(), 400);
      for (int k = 0; k < 4; ++k) bad[bad.size() - 1 - rng() % tail] = static_cast<char>(rng());
    }
    zlib_memory_opaque_data_s m{};
    // One byte more than needed, so that malloc is not asked for zero bytes when the archive was
    // cut to nothing.
    m.data = static_cast<unsigned char*>(malloc(bad.size() + 1));
    memcpy(m.data, bad.data(), bad.size());
    m.size = m.capacity = bad.size();
    fill_memory_filefunc(&table, &m);
    zipFile w = zipOpen2("memory:", 2, nullptr, &table);
    if (w != nullptr) {
      // The results are ignored, since a damaged directory may or may not hold these names. Once a
      // handle was given, though, closing it has to work.
      zipDeleteFileInZip(w, "xl/media/image1.bin");
      zipRenameFileInZip(w, "[Content_Types].xml", "x");
      EXPECT_EQ(zipClose(w, nullptr), kZipOk);
    }
    // Reads what the writer left in the buffer, or the untouched damage if the writer gave no
    // handle.
    unzFile u = unzOpen2("memory:", &table);
    if (u != nullptr) {
      unzEnableOptimizedFileLookup(u);
      for (int step = unzGoToFirstFile(u); step == kZipOk; step = unzGoToNextFile(u)) {
        unsigned local = 0, header = 0;
        unzGetCurrentFileOffsetInfo(u, &local, &header, nullptr);
        if (unzOpenCurrentFile(u) == kZipOk) {
          char buffer[4096];
          // The content does not matter; reading to the end or to an error exercises the
          // decompressor.
          while (unzReadCurrentFile(u, buffer, sizeof buffer) > 0) {
          }
          unzCloseCurrentFile(u);
        }
      }
      unzLocateFile(u, "x", 0);
      unzClose(u);
    }
    free(m.data);
  }
}

// Every package of the corpus: the index finds each entry Python lists, at Python's offsets.
TEST(Unzip, CorpusPackagesMatchZipfileListing) {
  auto packages = officina::test::CorpusFiles({".xlsx", ".docx", ".pptx", ".xlsm", ".docm", ".dotx"});
  if (packages.empty()) GTEST_SKIP() << "corpus folder absent";
  // One run of the script lists all packages, which avoids starting Python for each file.
  std::vector<std::string> args = {"list"};
  args.insert(args.end(), packages.begin(), packages.end());
  std::string out;
  ASSERT_EQ(officina::test::RunPython(OracleScript(), args, &out), 0);
  std::map<std::string, std::vector<OracleEntry>> listed;
  std::string current;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("P ", 0) == 0) {
      current = line.substr(2);
      // Makes an empty list at once, so a package without entries can be told from one that Python
      // could not read and did not list.
      listed[current];
    } else if (line.rfind("E ", 0) == 0) {
      listed[current].push_back(ParseEntry(line));
    }
  }
  size_t checked = 0;
  for (const std::string& package : packages) {
    SCOPED_TRACE(package);
    unzFile u = unzOpen2(package.c_str(), nullptr);
    auto it = listed.find(package);
    if (it == listed.end()) {
      if (u != nullptr) unzClose(u);  // Python could not read it: only no crash is asked
      continue;
    }
    if (it->second.empty()) {
      if (u != nullptr) unzClose(u);
      continue;
    }
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(unzEnableOptimizedFileLookup(u), kZipOk);
    std::map<std::string, const OracleEntry*> last;  // Python's lookup finds the later of two equal names
    // The pointers stay valid because the listing is not changed while they are used.
    for (const OracleEntry& e : it->second) last[e.name] = &e;
    for (const auto& [name, e] : last) {
      // The lookup refuses names of this length, so they cannot be compared.
      if (name.size() >= kMaxLookupName) continue;
      ASSERT_EQ(unzLocateFile(u, name.c_str(), 0), kZipOk) << name;
      unsigned local = 0, header = 0;
      unz_file_info info;
      ASSERT_EQ(unzGetCurrentFileOffsetInfo(u, &local, &header, &info), kZipOk) << name;
      EXPECT_EQ(local, e->local) << name;
      EXPECT_EQ(local + header, e->data) << name;
      EXPECT_EQ(info.crc, e->crc) << name;
      EXPECT_EQ(info.compressed_size, e->compressed) << name;
      EXPECT_EQ(info.uncompressed_size, e->uncompressed) << name;
      // Bit 0 marks encryption. The offsets and sizes above are still checked for such entries;
      // their data is not read.
      if ((info.flag & 1) != 0 || e->readable == 0) continue;  // encrypted or damaged in Python's eyes too
      ASSERT_EQ(unzOpenCurrentFile(u), kZipOk) << name;
      char buffer[16384];
      int n;
      size_t total = 0;
      while ((n = unzReadCurrentFile(u, buffer, sizeof buffer)) > 0) total += static_cast<size_t>(n);
      EXPECT_EQ(n, 0) << name;
      EXPECT_EQ(total, e->uncompressed) << name;
      EXPECT_EQ(unzCloseCurrentFile(u), kZipOk) << name;
      ++checked;
    }
    unzClose(u);
  }
  // Guards against passing on a corpus that was barely read.
  EXPECT_GT(checked, 3000u);
}

}  // namespace

namespace {

// Like CheckedListing, but asks Python alone and leaves out unzip.
std::vector<OracleEntry> ZipfileListing(const std::string& path) {
  std::string out;
  EXPECT_EQ(officina::test::RunPython(OracleScript(), {"check", path}, &out), 0) << out;
  std::vector<OracleEntry> entries;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("E ", 0) == 0) entries.push_back(ParseEntry(line));
  }
  return entries;
}

TEST(ZipWriter, EntryInfoAndRawEntries) {
  const std::string path = officina::test::MakeTempDir() + "/info.zip";
  const std::string text = TextBytes(20000);
  // Raw deflate made here, handed to the writer as is.
  std::string packed(compressBound(text.size()) + 64, '\0');
  z_stream zs{};
  // Negative window bits give raw deflate without zlib's header and checksum, the form that zip
  // entries hold.
  ASSERT_EQ(deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = reinterpret_cast<Bytef*>(&packed[0]);
  zs.avail_out = static_cast<uInt>(packed.size());
  ASSERT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  packed.resize(zs.total_out);
  deflateEnd(&zs);

  VFileTable io(path);
  zipFile z = zipOpen2("vfile:", 0, nullptr, &io.table);
  ASSERT_NE(z, nullptr);
  // Second, minute, hour, day, month and year. Months count from 0, so 2 is March. The zero after
  // the year is dosDate, which leaves the date to these fields.
  zip_entry_info info{30, 45, 13, 15, 2, 2024, 0, 0, 0, 0x81A40000u};
  // The final 1 says that the data comes already compressed; method 8 and level 6 are merely
  // recorded.
  ASSERT_EQ(zipOpenNewFileInZip2(z, "raw.xml", &info, nullptr, 0, nullptr, 0, "entry comment", 8, 6, 1), kZipOk);
  ASSERT_EQ(zipWriteInFileInZip(z, packed.data(), static_cast<unsigned>(packed.size())), kZipOk);
  // The writer sees only packed bytes, so the original size and crc have to be supplied here.
  ASSERT_EQ(zipCloseFileInZipRaw(z, text.size(), Crc(text)), kZipOk);
  // A dosDate that is not zero is stored as it stands and overrides the separate fields.
  info.dosDate = 0x12345678;
  // Gives the local header and the directory record different extra fields, "LX" and "GX", and
  // leaves the entry open.
  ASSERT_EQ(zipOpenNewFileInZip(z, nullptr, &info, "LX", 2, "GX", 2, nullptr, 0, 0), kZipOk);
  ASSERT_EQ(zipClose(z, "archive comment"), kZipOk);  // closes the open entry first

  auto listing = CheckedListing(path);
  ASSERT_EQ(listing.size(), 2u);
  EXPECT_EQ(listing[0].crc, Crc(text));
  EXPECT_EQ(listing[0].compressed, packed.size());
  EXPECT_EQ(listing[0].flag, 0u);  // level 6 sets no speed bits
  EXPECT_EQ(listing[1].name, "-");  // no name given
  // 30 fixed bytes, the one-character name and the two bytes of "LX".
  EXPECT_EQ(listing[1].data - listing[1].local, 30u + 1 + 2);

  unzFile u = unzOpen2(path.c_str(), nullptr);
  ASSERT_NE(u, nullptr);
  ASSERT_EQ(unzLocateFile(u, "raw.xml", 0), kZipOk);
  unz_file_info read;
  char comment[64] = {};
  // Passing one byte less than the buffer holds keeps its last zero as the terminator.
  ASSERT_EQ(unzGetCurrentFileInfo(u, &read, nullptr, 0, nullptr, 0, comment, sizeof comment - 1), kZipOk);
  // The date half packs years since 1980, the month counted from 1 and the day; the time half
  // packs hour, minute and seconds in steps of two, so 30 seconds become 15.
  const unsigned long date = ((2024 - 1980) << 9 | 3 << 5 | 15) << 16 | (13 << 11 | 45 << 5 | 15);
  EXPECT_EQ(read.dosDate, date);
  EXPECT_EQ(read.external_fa, 0x81A40000u);
  EXPECT_STREQ(comment, "entry comment");
  EXPECT_EQ(CurrentData(u), text);
  ASSERT_EQ(unzLocateFile(u, "-", 0), kZipOk);
  ASSERT_EQ(unzGetCurrentFileInfo(u, &read, nullptr, 0, nullptr, 0, nullptr, 0), kZipOk);
  EXPECT_EQ(read.dosDate, 0x12345678u);
  EXPECT_EQ(read.size_file_extra, 2u);
  EXPECT_EQ(unzClose(u), kZipOk);
}

TEST(ZipWriter, ArchiveWithoutEntriesOpensForAdding) {
  const std::string path = officina::test::MakeTempDir() + "/bare.zip";
  // The smallest valid archive: a 4-byte signature and 18 zero bytes, 22 in all, announcing no
  // entries and no comment.
  const std::string bare("PK\x05\x06" + std::string(18, '\0'));
  ASSERT_TRUE(officina::test::WriteFileBytes(path, std::vector<uint8_t>(bare.begin(), bare.end())));
  VFileTable io(path);
  zipFile z = zipOpen2("vfile:", 2, nullptr, &io.table);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(zipDeleteFileInZip(z, "a"), kZipOk);
  ASSERT_EQ(AddEntry(z, {"a.xml", TextBytes(100), 8}), kZipOk);
  ASSERT_EQ(zipClose(z, nullptr), kZipOk);
  EXPECT_EQ(CheckedListing(path).size(), 1u);
}

// An archive behind other bytes (as in a self-extracting file): offsets count from its start.
TEST(ZipWriter, ArchiveAfterExistingBytes) {
  const std::string path = officina::test::MakeTempDir() + "/prefixed.zip";
  const std::string prefix = "#!prefix bytes that are not part of the archive\n";
  ASSERT_TRUE(officina::test::WriteFileBytes(path, std::vector<uint8_t>(prefix.begin(), prefix.end())));
  {
    VFileTable io(path);
    // Append mode 1 starts a new archive behind whatever the file already holds.
    zipFile z = zipOpen2("vfile:", 1, nullptr, &io.table);
    ASSERT_NE(z, nullptr);
    ASSERT_EQ(AddEntry(z, {"one.xml", TextBytes(3000), 8}), kZipOk);
    ASSERT_EQ(AddEntry(z, {"two.xml", TextBytes(4000), 8}), kZipOk);
    ASSERT_EQ(zipClose(z, nullptr), kZipOk);
  }
  {
    // Opened afresh, so the archive's start behind the prefix has to be worked out from the file
    // alone.
    VFileTable io(path);
    zipFile z = zipOpen2("vfile:", 2, nullptr, &io.table);
    ASSERT_NE(z, nullptr);
    ASSERT_EQ(zipDeleteFileInZip(z, "one.xml"), kZipOk);
    ASSERT_EQ(AddEntry(z, {"three.xml", TextBytes(5000), 0}), kZipOk);
    ASSERT_EQ(zipClose(z, nullptr), kZipOk);
  }
  const std::string file = ReadFile(path);
  EXPECT_EQ(file.substr(0, prefix.size()), prefix);
  auto listing = ZipfileListing(path);
  ASSERT_EQ(listing.size(), 2u);
  EXPECT_EQ(listing[0].name, "two.xml");
  // With one.xml gone, two.xml moves to the front of the archive, directly behind the prefix.
  EXPECT_EQ(listing[0].local, prefix.size());
  auto read = ReadEntries(path);
  EXPECT_EQ(read["two.xml"], TextBytes(4000));
  EXPECT_EQ(read["three.xml"], TextBytes(5000));
}

}  // namespace
