/*
 * Checks that VZlibStream inflates zlib and raw deflate data to the right bytes and gives the
 * right results on bad input and misuse. Reference data comes from a Python script run through a
 * cache: sizes and hashes of package entries, and files holding the same data plain, with a zlib
 * header and raw. The tests put a stream over a source, initialise it and read until a read
 * returns fewer bytes than asked, which marks the end. Sources in memory also count references,
 * and some count delivered bytes, so ownership and repeated input reads can be checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "package/zip/Unzip.h"
#include "package/zip/VZlibStream.h"
#include "platform/core/VFile.h"
#include "platform/core/VFileStream.h"
#include "platform/core/crypto/CSHA1.h"
#include "testsupport/MemoryStream.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace zlib_stream_test {

using officina::test::MemoryStream;

std::string OracleScript() { return officina::test::SourceDir() + "/package/tests/zlib_oracle.py"; }

// A source that counts the bytes it hands out.
class CountingSource : public MemoryStream {
 public:
  using MemoryStream::MemoryStream;
  BrmResult Read(unsigned n, void* data, unsigned* count) override {
    const BrmResult result = MemoryStream::Read(n, data, count);
    if (count) delivered += *count;
    return result;
  }
  size_t delivered = 0;
};

// Gives 40 lowercase hex digits, two for each digest byte, because the result is compared as text
// with the script's hash. Final has to come before GetHash.
std::string Sha1(const std::vector<uint8_t>& bytes) {
  CSHA1 sha;
  sha.Update(bytes.data(), bytes.size());
  sha.Final();
  unsigned char digest[20];
  sha.GetHash(digest);
  std::string hex;
  char two[3];
  for (unsigned char b : digest) {
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  return hex;
}

// Reads the whole stream in reads whose sizes cycle through the table, going back now and then
// (which inflates again from the start) and checking the bytes read again; returns everything read
// on the forward path.
std::vector<uint8_t> ReadInSteps(VZlibStream* z, size_t expected, size_t firstSize) {
  static const unsigned kSizes[] = {1, 7, 511, 512, 1023, 1024, 1025, 4096, 70000, 3};
  std::vector<uint8_t> all;
  std::vector<uint8_t> buffer(70000);
  size_t step = firstSize;
  int backs = 0;
  for (;;) {
    const unsigned n = kSizes[step++ % (sizeof kSizes / sizeof kSizes[0])];
    unsigned got = 0;
    const BrmResult result = z->Read(n, buffer.data(), &got);
    EXPECT_EQ(result, NO_ERROR);
    if (result != NO_ERROR) break;
    all.insert(all.end(), buffer.begin(), buffer.begin() + got);
    // A full read says nothing about the end, so data that stops exactly at a read boundary needs
    // one more read, which returns 0 bytes.
    if (got < n) break;
    if (step % 5 == 0 && backs < 3 && all.size() > 2000) {
      ++backs;
      // Starting at step 0, the first five full reads give 1 + 7 + 511 + 512 + 1023 = 2054 bytes
      // and the first return goes to 0. Five more reach 78202, and the second goes to 78202 - 3000
      // = 75202. The large reads in between keep the subtraction from falling below zero.
      const unsigned back = static_cast<unsigned>(all.size() - (backs == 1 ? all.size() : 1500 * backs));
      EXPECT_EQ(z->Seek(back, IBrmStream::kFromStart), NO_ERROR);
      // Reading exactly up to the old position puts the stream back where the forward path left
      // off, so the next read continues without a gap.
      const unsigned again = static_cast<unsigned>(all.size() - back);
      std::vector<uint8_t> reread(again);
      unsigned count = 0;
      EXPECT_EQ(z->Read(again, reread.data(), &count), NO_ERROR);
      EXPECT_EQ(count, again);
      EXPECT_TRUE(std::equal(reread.begin(), reread.end(), all.begin() + back)) << "after going back to " << back;
    }
    // Ends the loop when a stream keeps producing data far past the expected size.
    if (all.size() > expected + 70000) break;
  }
  return all;
}

struct Entry {
  std::string name;
  size_t size;
  std::string sha1;
};

// Turns digit pairs into bytes: 612e78 becomes a.x. Entry names arrive as hex so that a space in a
// name can't split the fields read below.
std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t k = 0; k + 1 < hex.size(); k += 2) out += static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16));
  return out;
}

// Every deflated entry of the corpus packages, inflated from its compressed bytes in the package file,
// equals what unzip extracts.
TEST(ZlibStream, CorpusEntriesEqualUnzip) {
  const auto packages = officina::test::CorpusFiles({".docx", ".docm", ".pptx"});
  if (packages.empty()) GTEST_SKIP() << "corpus folder absent";
  std::vector<std::string> args = {"entries"};
  args.insert(args.end(), packages.begin(), packages.end());
  std::string out;
  ASSERT_EQ(officina::test::RunPythonCached(OracleScript(), args, &out), 0);
  std::map<std::string, std::vector<Entry>> byPackage;
  std::istringstream lines(out);
  std::string tag, package, hexName, sha1;
  size_t size = 0;
  // The fields are tag, package path, name in hex, size and hash. A package path must hold no
  // whitespace for this split to work.
  while (lines >> tag >> package >> hexName >> size >> sha1)
    byPackage[package].push_back({FromHex(hexName), size, sha1});
  size_t checked = 0;
  size_t variant = 0;
  for (const auto& [path, entries] : byPackage) {
    using namespace BrmZip;
    unzFile u = unzOpen2(path.c_str(), nullptr);
    ASSERT_NE(u, nullptr) << path;
    VFile file;
    ASSERT_EQ(file.Init(path.c_str()), NO_ERROR);
    ASSERT_EQ(file.Open(VFile::kReadOnly), NO_ERROR);
    for (const Entry& e : entries) {
      SCOPED_TRACE(path + " " + e.name);
      if (e.name.size() >= kMaxLookupName) continue;
      ASSERT_EQ(unzLocateFile(u, e.name.c_str(), 1), kZipOk);
      unsigned local = 0, header = 0;
      unz_file_info info;
      ASSERT_EQ(unzGetCurrentFileOffsetInfo(u, &local, &header, &info), kZipOk);
      VFileStream window;
      // The window covers just the compressed bytes: with local 1000, header 40 and 500 compressed
      // bytes it runs from 1040 to 1540, so the inflater can't run on into the next entry.
      ASSERT_EQ(window.InitReadOnly(&file, local + header, local + header + static_cast<unsigned>(info.compressed_size),
                                    false),
                NO_ERROR);
      VZlibStream z;
      ASSERT_EQ(z.InitNoHeader(&window, static_cast<unsigned>(info.uncompressed_size)), NO_ERROR);
      const std::vector<uint8_t> bytes = ReadInSteps(&z, e.size, variant++);
      EXPECT_EQ(bytes.size(), e.size);
      EXPECT_EQ(Sha1(bytes), e.sha1);
      ++checked;
    }
    unzClose(u);
  }
  // Without this count the test would pass with nothing compared, for example when the script
  // printed no lines.
  EXPECT_GT(checked, 1000u);
}

std::vector<uint8_t> Load(const std::string& path) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(officina::test::ReadFileBytes(path, &bytes)) << path;
  return bytes;
}

// The static runs the script once per process, and later tests share the folder. Callers check for
// an empty path before using it.
std::string StreamsFolder() {
  static const std::string folder =
      officina::test::RunPythonCachedFolder(OracleScript(), {"streams", officina::test::kOracleOutputFolder});
  return folder;
}

// Streams Python's zlib made, with their header and as raw deflate: the bytes come back whatever the
// read sizes, each compressed byte is read from the source once, and the size is known at the end.
TEST(ZlibStream, PythonStreamsInflateInBothModes) {
  const std::string folder = StreamsFolder();
  ASSERT_FALSE(folder.empty());
  size_t variant = 0;
  for (const char* name : {"empty", "one", "window", "window_plus", "text", "noise", "picture"}) {
    for (const char* level : {"0", "1", "9"}) {
      const std::string stem = folder + "/" + name + "_" + level;
      const std::vector<uint8_t> plain = Load(stem + ".plain");
      for (bool raw : {false, true}) {
        SCOPED_TRACE(stem + (raw ? ".raw" : ".zlib"));
        CountingSource source(Load(stem + (raw ? ".raw" : ".zlib")));
        VZlibStream z;
        ASSERT_EQ(raw ? z.InitNoHeader(&source) : z.Init(&source), NO_ERROR);
        EXPECT_EQ(source.refs, 2);
        unsigned size = 0;
        // No size was given at Init, so it stays unknown until the data has been read to its end.
        EXPECT_EQ(z.GetSize(&size), streamErrSizeUnknown);
        std::vector<uint8_t> all;
        std::vector<uint8_t> buffer(70000);
        static const unsigned kSizes[] = {1, 1000, 1024, 70000, 13, 4097};
        for (size_t k = variant++;; ++k) {
          const unsigned n = kSizes[k % 6];
          unsigned got = 0;
          ASSERT_EQ(z.Read(n, buffer.data(), &got), NO_ERROR);
          all.insert(all.end(), buffer.begin(), buffer.begin() + got);
          if (got < n) break;
        }
        EXPECT_EQ(all, plain);
        // A compressed byte fetched twice or left unread would change this total.
        EXPECT_EQ(source.delivered, source.bytes.size());
        ASSERT_EQ(z.GetSize(&size), NO_ERROR);
        EXPECT_EQ(size, plain.size());
        // A nonzero start value shows that a read at the end really writes 0 to the count.
        unsigned got = 7;
        EXPECT_EQ(z.Read(10, buffer.data(), &got), NO_ERROR);
        EXPECT_EQ(got, 0u);
      }
    }
  }
}

TEST(ZlibStream, GivenSizeReadsBackExactlyAndSeeksBack) {
  const std::string folder = StreamsFolder();
  ASSERT_FALSE(folder.empty());
  const std::vector<uint8_t> plain = Load(folder + "/picture_9.plain");
  ASSERT_EQ(plain.size(), 100000u);
  CountingSource source(Load(folder + "/picture_9.raw"));
  VZlibStream z;
  ASSERT_EQ(z.InitNoHeader(&source, 100000), NO_ERROR);
  unsigned size = 0;
  ASSERT_EQ(z.GetSize(&size), NO_ERROR);
  EXPECT_EQ(size, 100000u);
  std::vector<uint8_t> all(plain.size() + 10);
  unsigned got = 0;
  ASSERT_EQ(z.Read(static_cast<unsigned>(all.size()), all.data(), &got), NO_ERROR);
  EXPECT_EQ(got, 100000u);
  all.resize(got);
  EXPECT_EQ(all, plain);
  ASSERT_EQ(z.Read(10, all.data(), &got), NO_ERROR);
  EXPECT_EQ(got, 0u);
  unsigned at = 0;
  ASSERT_EQ(z.Tell(&at), NO_ERROR);
  EXPECT_EQ(at, 100000u);

  ASSERT_EQ(z.Seek(0, IBrmStream::kFromStart), NO_ERROR);
  std::vector<uint8_t> again(100000);
  ASSERT_EQ(z.Read(100000, again.data(), &got), NO_ERROR);
  EXPECT_EQ(again, plain);
  // From the current position, backwards in two's complement.
  ASSERT_EQ(z.Seek(static_cast<unsigned>(-2000), IBrmStream::kFromCurrent), NO_ERROR);
  ASSERT_EQ(z.Read(2000, again.data(), &got), NO_ERROR);
  EXPECT_TRUE(std::equal(again.begin(), again.begin() + 2000, plain.end() - 2000));
  // Forward past the window without reading what lies between.
  ASSERT_EQ(z.Seek(99990, IBrmStream::kFromStart), NO_ERROR);
  // Only 10 bytes lie between 99990 and the end at 100000, so the read comes back short, without
  // an error.
  ASSERT_EQ(z.Read(100, again.data(), &got), NO_ERROR);
  EXPECT_EQ(got, 10u);
  EXPECT_TRUE(std::equal(again.begin(), again.begin() + 10, plain.end() - 10));
  ASSERT_EQ(z.Seek(200000, IBrmStream::kFromStart), NO_ERROR);
  ASSERT_EQ(z.Read(100, again.data(), &got), NO_ERROR);
  EXPECT_EQ(got, 0u);

  // A smaller given size ends the data there.
  VZlibStream shorter;
  // The source has already been read through z and isn't rewound here, so the new stream has to go
  // to the compressed start itself.
  ASSERT_EQ(shorter.InitNoHeader(&source, 5000), NO_ERROR);
  ASSERT_EQ(shorter.Read(100000, again.data(), &got), NO_ERROR);
  EXPECT_EQ(got, 5000u);
}

TEST(ZlibStream, DamagedInputGivesAResultNeverAHang) {
  const std::string folder = StreamsFolder();
  ASSERT_FALSE(folder.empty());
  const std::vector<uint8_t> raw = Load(folder + "/text_9.raw");
  const std::vector<uint8_t> header = Load(folder + "/text_9.zlib");
  // A size of 0 means that none is passed to InitNoHeader; the field has no effect when raw is
  // false.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool raw;
    unsigned size;
  };
  std::vector<Case> cases;
  cases.push_back({"truncated raw", std::vector<uint8_t>(raw.begin(), raw.begin() + raw.size() / 2), true, 0});
  cases.push_back(
      {"truncated raw, size given", std::vector<uint8_t>(raw.begin(), raw.begin() + raw.size() / 2), true, 300000});
  // Cuts into the four-byte checksum at the end, so the deflate data itself is whole.
  cases.push_back({"truncated zlib", std::vector<uint8_t>(header.begin(), header.end() - 3), false, 0});
  std::vector<uint8_t> corrupt = header;
  // The low four bits of the first byte name the method, 8 for deflate; flipping them gives 7.
  corrupt[0] ^= 0xFF;
  cases.push_back({"bad zlib header", corrupt, false, 0});
  corrupt = header;
  corrupt[corrupt.size() - 1] ^= 0x55;
  cases.push_back({"bad checksum", corrupt, false, 0});
  // 0x07 has the low bits 111: a final block of type 3, which deflate reserves.
  cases.push_back({"reserved block type", {0x07, 0x00, 0x00}, true, 0});
  cases.push_back({"empty source", {}, true, 0});
  cases.push_back({"empty source, size given", {}, true, 100});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStream source(c.bytes);
    VZlibStream z;
    ASSERT_EQ(c.raw ? (c.size ? z.InitNoHeader(&source, c.size) : z.InitNoHeader(&source)) : z.Init(&source), NO_ERROR);
    std::vector<uint8_t> buffer(4096);
    BrmResult result = NO_ERROR;
    unsigned got = 0;
    // Caps the loop at 1000 reads, so a stream that keeps returning full buffers fails the
    // expectation below instead of looping on. A short read without an error also fails it, since
    // damage must not look like a normal end.
    for (int k = 0; k < 1000 && result == NO_ERROR; ++k) {
      result = z.Read(4096, buffer.data(), &got);
      if (result == NO_ERROR && got < 4096) break;
    }
    EXPECT_TRUE(result == zlibErrInflateError || result == zlibErrUnknownError) << std::hex << result;
    // The stream stays usable: reading again from the start gives the same answer.
    ASSERT_EQ(z.Seek(0, IBrmStream::kFromStart), NO_ERROR);
    BrmResult again = NO_ERROR;
    for (int k = 0; k < 1000 && again == NO_ERROR; ++k) {
      again = z.Read(4096, buffer.data(), &got);
      if (again == NO_ERROR && got < 4096) break;
    }
    EXPECT_EQ(again, result);
  }
  MemoryStream failing(header);
  failing.failReads = true;
  VZlibStream z;
  // Init succeeds although the source refuses reads; the failure comes out at the first Read.
  ASSERT_EQ(z.Init(&failing), NO_ERROR);
  unsigned got = 0;
  uint8_t byte = 0;
  EXPECT_EQ(z.Read(1, &byte, &got), streamErrNotAllowed);
}

// An output limit stops data that inflates past it, however the reads are cut; data that ends at the
// limit reads whole.
TEST(ZlibStream, OutputLimitStopsLargerData) {
  std::vector<uint8_t> plain(20000);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 7 % 251);
  std::vector<uint8_t> packed(compressBound(static_cast<uLong>(plain.size())));
  uLongf packedSize = static_cast<uLongf>(packed.size());
  ASSERT_EQ(compress(packed.data(), &packedSize, plain.data(), static_cast<uLong>(plain.size())), Z_OK);
  packed.resize(packedSize);
  // With limit 20000, reads of 4096 give four full ones (16384 bytes) and one of 3616, while reads
  // of 1 need an extra one that returns 0. One byte less in the limit turns the end into an error,
  // and a limit of 0 allows no data rather than lifting the limit.
  const struct {
    unsigned limit;
    unsigned readSize;
    BrmResult result;
  } cases[] = {{20000, 4096, NO_ERROR}, {20000, 1, NO_ERROR}, {19999, 4096, streamErrBeyondData},
               {5000, 70000, streamErrBeyondData}, {0, 1, streamErrBeyondData}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    MemoryStream source(packed);
    VZlibStream z;
    ASSERT_EQ(z.Init(&source), NO_ERROR);
    z.SetOutputLimit(c.limit);
    std::vector<uint8_t> buffer(c.readSize), all;
    BrmResult result = NO_ERROR;
    for (unsigned got = c.readSize; result == NO_ERROR && got == c.readSize;) {
      result = z.Read(c.readSize, buffer.data(), &got);
      // Bytes that come with a failing read are kept too, so the limit check below also covers
      // them.
      all.insert(all.end(), buffer.begin(), buffer.begin() + got);
    }
    EXPECT_EQ(result, c.result);
    if (c.result == NO_ERROR) EXPECT_EQ(all, plain);
    EXPECT_LE(all.size(), c.limit);
  }
}

TEST(ZlibStream, RefusesWritingAndChecksArguments) {
  // Raw deflate for no data: one final block with fixed codes (low bits 011) that holds only the
  // end-of-block code.
  MemoryStream source(std::vector<uint8_t>{0x03, 0x00});
  VZlibStream* z = new VZlibStream;
  EXPECT_EQ(z->Init(nullptr), generalErrInvalidParameter);
  uint8_t byte = 0;
  unsigned got = 0;
  EXPECT_EQ(z->Read(1, &byte, &got), zlibErrNotInitialized);
  ASSERT_EQ(z->InitNoHeader(&source), NO_ERROR);
  EXPECT_EQ(z->Seek(0, IBrmStream::kFromEnd), zlibErrNotImplemented);
  EXPECT_EQ(z->Write(1, &byte, &got), zlibErrNotImplemented);
  EXPECT_EQ(z->SetSize(1), zlibErrNotImplemented);
  EXPECT_EQ(z->Copy(&source), zlibErrNotImplemented);
  EXPECT_EQ(z->Insert(1, &byte), zlibErrNotImplemented);
  EXPECT_EQ(z->Delete(1), zlibErrNotImplemented);
  EXPECT_EQ(z->Read(1, nullptr, &got), generalErrInvalidParameter);
  EXPECT_EQ(z->Read(1, &byte, nullptr), generalErrInvalidParameter);
  EXPECT_EQ(z->Tell(nullptr), generalErrInvalidParameter);
  EXPECT_EQ(z->GetSize(nullptr), generalErrInvalidParameter);
  ASSERT_EQ(z->Read(1, &byte, &got), NO_ERROR);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(z->Reset(), NO_ERROR);
  // A new stream starts with one reference, its creator's, so this makes two.
  EXPECT_EQ(z->AddRefStream(), 2u);
  EXPECT_EQ(z->ReleaseStream(), 1u);
  EXPECT_EQ(source.refs, 2);
  EXPECT_EQ(z->ReleaseStream(), 0u);
  // Dropping the last reference also gives up the stream's hold on the source, leaving the test's
  // own.
  EXPECT_EQ(source.refs, 1);
}

}  // namespace zlib_stream_test
