// The window of a package entry: a stored entry read in place, a deflated one inflated on the fly,
// and no picture for entries that cannot be read where they lie.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "package/tests/FakeExtender.h"
#include "package/zip/PackageEntryWindow.h"
#include "package/zip/ZipWriter.h"
#include "platform/core/IBrmStream.h"
#include "platform/core/VFile.h"
#include "platform/core/ZipErrors.h"
#include "testsupport/TestSupport.h"

namespace {

using namespace BrmZip;

struct Written {
  std::string name;
  std::string data;
  int method;
};

std::string Bytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

std::string Text(size_t n) {
  std::string s;
  for (int i = 0; s.size() < n; ++i) s += "<w:p><w:r><w:t>paragraph " + std::to_string(i) + "</w:t></w:r></w:p>";
  s.resize(n);
  return s;
}

std::string WritePackage(const std::string& path, const std::vector<Written>& entries) {
  zipFile z = zipOpen(path.c_str(), 0);
  EXPECT_NE(z, nullptr);
  for (const Written& e : entries) {
    EXPECT_EQ(zipOpenNewFileInZip(z, e.name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, e.method, 6), kZipOk);
    EXPECT_EQ(zipWriteInFileInZip(z, e.data.data(), static_cast<unsigned>(e.data.size())), kZipOk);
    EXPECT_EQ(zipCloseFileInZip(z), kZipOk);
  }
  EXPECT_EQ(zipClose(z, nullptr), kZipOk);
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(officina::test::ReadFileBytes(path, &bytes));
  return std::string(bytes.begin(), bytes.end());
}

// Rewrites every local and central header of the package: fn(header bytes, is central).
void PatchHeaders(std::string* bytes, void (*fn)(char* header, bool central)) {
  for (size_t at = 0; at + 46 <= bytes->size(); ++at) {
    if (bytes->compare(at, 4, "PK\x03\x04", 4) == 0) fn(&(*bytes)[at], false);
    else if (bytes->compare(at, 4, "PK\x01\x02", 4) == 0) fn(&(*bytes)[at], true);
  }
}

void Put16(char* at, unsigned value) {
  at[0] = static_cast<char>(value & 0xFF);
  at[1] = static_cast<char>(value >> 8);
}

int OpenDescriptors() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir) != nullptr) ++count;
    closedir(dir);
  }
  return count;
}

// The stream's bytes up to its size, read in pieces of an awkward size (a file window, like any
// file stream, reads on past its window: its readers stop at its size).
std::string ReadAll(IBrmStream* stream) {
  unsigned size = 0;
  EXPECT_EQ(stream->GetSize(&size), NO_ERROR);
  std::string out;
  char buffer[777];
  while (out.size() < size) {
    unsigned got = 0;
    const unsigned want = static_cast<unsigned>(std::min<size_t>(sizeof buffer, size - out.size()));
    if (stream->Read(want, buffer, &got) != NO_ERROR || got == 0) break;
    out.append(buffer, got);
  }
  return out;
}

struct Package {
  officina::test::FakeExtender extender;
  std::string folder = officina::test::MakeTempDir();
  std::string path = folder + "/package.docx";
  std::string stored = Bytes(5000, 1);
  std::string deflated = Text(100000);
  std::string bytes;
  VFile file;
  Package() {
    bytes = WritePackage(path, {{"[Content_Types].xml", "<Types/>", 8},
                                {"word/media/image1.png", stored, 0},
                                {"word/document.xml", deflated, 8},
                                {"word/media/empty.png", "", 0}});
    EXPECT_EQ(file.Init(path.c_str()), NO_ERROR);
  }
  void Rewrite(const std::string& content) {
    EXPECT_TRUE(officina::test::WriteFileBytes(path, std::vector<uint8_t>(content.begin(), content.end())));
  }
  // The stream of the entry, or "(none)".
  std::string Window(const char* entry, uint32_t* offset = nullptr) {
    IBrmStream* stream = nullptr;
    const BrmResult result = OpenPackageEntryWindow(&file, entry, &extender, &stream, offset);
    EXPECT_EQ(result, NO_ERROR) << entry;
    if (stream == nullptr) return "(none)";
    std::string out = ReadAll(stream);
    stream->ReleaseStream();
    return out;
  }
};

}  // namespace

TEST(PackageEntryWindow, StoredAndDeflatedEntriesGiveTheirBytes) {
  Package package;
  const int descriptors = OpenDescriptors();
  uint32_t offset = 0;
  EXPECT_EQ(package.Window("word/media/image1.png", &offset), package.stored);
  // A stored entry's window lies over its bytes in the file.
  ASSERT_GT(offset, 0u);
  EXPECT_EQ(package.bytes.compare(offset, package.stored.size(), package.stored), 0);
  EXPECT_EQ(package.Window("word/document.xml", &offset), package.deflated);
  EXPECT_GT(offset, 0u);
  EXPECT_EQ(package.Window("word/media/empty.png"), "");
  // The stream's size is the entry's; the package file is left as it was (closed) and no handle stays open.
  IBrmStream* stream = nullptr;
  ASSERT_EQ(OpenPackageEntryWindow(&package.file, "word/media/image1.png", &package.extender, &stream, nullptr), NO_ERROR);
  ASSERT_NE(stream, nullptr);
  unsigned size = 0;
  EXPECT_EQ(stream->GetSize(&size), NO_ERROR);
  EXPECT_EQ(size, package.stored.size());
  stream->ReleaseStream();
  bool open = true;
  EXPECT_EQ(package.file.IsOpen(&open), NO_ERROR);
  EXPECT_FALSE(open);
  EXPECT_EQ(OpenDescriptors(), descriptors);
  // The caller's open package stays open at its position.
  ASSERT_EQ(package.file.Open(VFile::kReadOnly), NO_ERROR);
  ASSERT_EQ(package.file.Seek(10u), NO_ERROR);
  EXPECT_EQ(package.Window("word/document.xml"), package.deflated);
  unsigned at = 0;
  EXPECT_EQ(package.file.Tell(&at), NO_ERROR);
  EXPECT_EQ(at, 10u);
  EXPECT_EQ(package.file.IsOpen(&open), NO_ERROR);
  EXPECT_TRUE(open);
  package.file.Close();
}

TEST(PackageEntryWindow, EntriesThatCannotBeReadInPlaceGiveNoPicture) {
  struct Case {
    const char* name;
    void (*patch)(char* header, bool central);
  };
  const std::vector<Case> cases = {
      {"another compression method (bzip2)", [](char* h, bool central) { Put16(h + (central ? 10 : 8), 12); }},
      {"an encrypted entry", [](char* h, bool central) { h[central ? 8 : 6] |= 1; }},
      {"a size beyond the file", [](char* h, bool central) {
         if (central) std::memcpy(h + 20, "\x00\x00\x00\x7f", 4);
       }},
      {"a local header beyond the file", [](char* h, bool central) {
         if (central) std::memcpy(h + 42, "\x00\x00\x00\x7f", 4);
       }},
      {"a local header that does not match", [](char* h, bool central) {
         if (!central) Put16(h + 26, 3);
       }},
  };
  Package package;
  const int descriptors = OpenDescriptors();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string damaged = package.bytes;
    PatchHeaders(&damaged, c.patch);
    package.Rewrite(damaged);
    EXPECT_EQ(package.Window("word/media/image1.png"), "(none)");
    EXPECT_EQ(package.Window("word/document.xml"), "(none)");
    EXPECT_EQ(OpenDescriptors(), descriptors);
  }
  package.Rewrite(package.bytes);
  EXPECT_EQ(package.Window("word/media/image2.png"), "(none)");
  EXPECT_EQ(package.Window("WORD/MEDIA/IMAGE1.PNG"), "(none)");
  EXPECT_EQ(package.Window(""), "(none)");
  // A package cut before its directory, and a file that is no zip.
  package.Rewrite(package.bytes.substr(0, package.bytes.size() / 2));
  EXPECT_EQ(package.Window("word/media/image1.png"), "(none)");
  package.Rewrite("not a zip");
  EXPECT_EQ(package.Window("word/media/image1.png"), "(none)");
  EXPECT_EQ(OpenDescriptors(), descriptors);
  IBrmStream* stream = reinterpret_cast<IBrmStream*>(&package);
  EXPECT_EQ(OpenPackageEntryWindow(nullptr, "x", &package.extender, &stream, nullptr), generalErrInvalidParameter);
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(OpenPackageEntryWindow(&package.file, nullptr, &package.extender, &stream, nullptr), generalErrInvalidParameter);
  EXPECT_EQ(OpenPackageEntryWindow(&package.file, "x", nullptr, &stream, nullptr), generalErrInvalidParameter);
  EXPECT_EQ(OpenPackageEntryWindow(&package.file, "x", &package.extender, nullptr, nullptr), generalErrInvalidParameter);
}

namespace {

// Sets the sizes of one entry in its local and its central header alike, so that the two headers
// still agree (a size given as -1 is left as it was).
void PatchEntrySizes(std::string* bytes, const std::string& name, long long compressed, long long uncompressed) {
  for (size_t at = 0; at + 46 <= bytes->size(); ++at) {
    const bool central = bytes->compare(at, 4, "PK\x01\x02", 4) == 0;
    if (!central && bytes->compare(at, 4, "PK\x03\x04", 4) != 0) continue;
    const size_t sizes = at + (central ? 20 : 18), nameLength = at + (central ? 28 : 26), nameAt = at + (central ? 46 : 30);
    const unsigned length =
        static_cast<unsigned char>((*bytes)[nameLength]) | static_cast<unsigned char>((*bytes)[nameLength + 1]) << 8;
    if (bytes->compare(nameAt, length, name) != 0) continue;
    for (int i = 0; i < 4; ++i) {
      if (compressed >= 0) (*bytes)[sizes + i] = static_cast<char>((compressed >> (8 * i)) & 0xFF);
      if (uncompressed >= 0) (*bytes)[sizes + 4 + i] = static_cast<char>((uncompressed >> (8 * i)) & 0xFF);
    }
  }
}

// Everything one read of n bytes from the start gives, and the result.
std::pair<BrmResult, std::string> ReadOnce(IBrmStream* stream, unsigned n) {
  std::string out(n, '\0');
  unsigned got = 0;
  const BrmResult result = stream->Read(n, &out[0], &got);
  out.resize(got);
  return {result, out};
}

}  // namespace

// The stream of an entry ends where the entry's data ends: a reader asking for more, or an inflater
// whose data a damaged size cuts short, never reads the next entry's bytes.
TEST(PackageEntryWindow, ReadsStopAtTheEntrysEndAndDamagedSizesGiveResultCodes) {
  Package package;
  IBrmStream* stream = nullptr;
  // A stored entry: a read past its end gives its bytes only, then nothing; no seek goes past it.
  ASSERT_EQ(OpenPackageEntryWindow(&package.file, "word/media/image1.png", &package.extender, &stream, nullptr), NO_ERROR);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(ReadOnce(stream, 6000), std::make_pair(NO_ERROR, package.stored));
  EXPECT_EQ(ReadOnce(stream, 100), std::make_pair(NO_ERROR, std::string()));
  EXPECT_EQ(stream->Seek(5001, IBrmStream::kFromStart), streamErrBeyondData);
  EXPECT_EQ(stream->Seek(4990, IBrmStream::kFromStart), NO_ERROR);
  EXPECT_EQ(ReadOnce(stream, 100), std::make_pair(NO_ERROR, package.stored.substr(4990)));
  EXPECT_EQ(stream->Seek(static_cast<unsigned>(-10), IBrmStream::kFromEnd), NO_ERROR);
  unsigned at = 0;
  EXPECT_EQ(stream->Tell(&at), NO_ERROR);
  EXPECT_EQ(at, 4990u);
  unsigned written = 0;
  EXPECT_EQ(stream->Write(1, "x", &written), streamErrReadOnly);
  EXPECT_EQ(stream->SetSize(1), streamErrReadOnly);
  stream->ReleaseStream();

  struct Case {
    const char* name;
    const char* entry;
    long long compressed, uncompressed;
    BrmResult open;  // the result of opening the stream
    bool readFails;  // reading the whole entry gives a result code
    size_t bytes;    // otherwise the bytes it gives (a prefix of the entry)
  };
  const Case cases[] = {
      {"stored, compressed size smaller", "word/media/image1.png", 4000, -1, zipErrBadZipFile, false, 0},
      {"stored, uncompressed size larger", "word/media/image1.png", -1, 6000, zipErrBadZipFile, false, 0},
      {"stored, both sizes smaller", "word/media/image1.png", 4000, 4000, NO_ERROR, false, 4000},
      {"deflated, compressed size cut in half", "word/document.xml", -2, -1, NO_ERROR, true, 0},
      {"deflated, compressed size of 1", "word/document.xml", 1, -1, NO_ERROR, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string damaged = package.bytes;
    long long compressed = c.compressed;
    if (compressed == -2) {
      // Half of what the entry's data takes: its header's compressed size, from the intact file.
      for (size_t p = 0; p + 46 <= damaged.size(); ++p) {
        if (damaged.compare(p, 4, "PK\x01\x02", 4) == 0 && damaged.compare(p + 46, 17, "word/document.xml") == 0) {
          uint32_t size = 0;
          std::memcpy(&size, &damaged[p + 20], 4);
          compressed = size / 2;
        }
      }
      ASSERT_GT(compressed, 0);
    }
    PatchEntrySizes(&damaged, c.entry, compressed, c.uncompressed);
    package.Rewrite(damaged);
    stream = nullptr;
    EXPECT_EQ(OpenPackageEntryWindow(&package.file, c.entry, &package.extender, &stream, nullptr), c.open);
    if (c.open != NO_ERROR) {
      EXPECT_EQ(stream, nullptr);
      continue;
    }
    ASSERT_NE(stream, nullptr);
    const std::string& whole = c.entry == std::string("word/document.xml") ? package.deflated : package.stored;
    const auto read = ReadOnce(stream, static_cast<unsigned>(whole.size() + 100));
    if (c.readFails) {
      EXPECT_NE(read.first, NO_ERROR);
    } else {
      EXPECT_EQ(read.first, NO_ERROR);
      EXPECT_EQ(read.second, whole.substr(0, c.bytes));
    }
    stream->ReleaseStream();
  }
  package.Rewrite(package.bytes);
}

namespace {

// The stream OpenZipEntryWindow gives over the package's own reader, or the result as text.
std::string ZipWindow(Package* package, unzFile zip, const char* entry) {
  IBrmStream* stream = nullptr;
  const BrmResult result = OpenZipEntryWindow(zip, &package->file, entry, &package->extender, &stream, nullptr);
  if (result != NO_ERROR) {
    EXPECT_EQ(stream, nullptr);
    return "result " + std::to_string(result);
  }
  std::string out = ReadAll(stream);
  stream->ReleaseStream();
  return out;
}

}  // namespace

// Over the package's open reader, entries are found by its name index, and an entry that cannot be read
// in place is an error rather than no picture.
TEST(PackageEntryWindow, TheOpenReaderFindsEntriesAndRefusesWhatCannotBeReadInPlace) {
  Package package;
  zlib_vfile_opaque_data_s context{&package.file, NO_ERROR, NO_ERROR};
  zlib_filefunc_def_s table{};
  fill_vfile_filefunc(&table, &context);
  unzFile zip = unzOpen2("vfile:", &table);
  ASSERT_NE(zip, nullptr);
  ASSERT_EQ(unzEnableOptimizedFileLookup(zip), kZipOk);
  EXPECT_EQ(ZipWindow(&package, zip, "word/document.xml"), package.deflated);
  EXPECT_EQ(ZipWindow(&package, zip, "word/media/image1.png"), package.stored);
  EXPECT_EQ(ZipWindow(&package, zip, "word/media/empty.png"), "");
  EXPECT_EQ(ZipWindow(&package, zip, "word/media/image2.png"), "result " + std::to_string(zipErrEndOfListOfFile));
  // Two windows over one reader read side by side.
  IBrmStream* first = nullptr;
  IBrmStream* second = nullptr;
  ASSERT_EQ(OpenZipEntryWindow(zip, &package.file, "word/document.xml", &package.extender, &first, nullptr), NO_ERROR);
  ASSERT_EQ(OpenZipEntryWindow(zip, &package.file, "word/media/image1.png", &package.extender, &second, nullptr), NO_ERROR);
  EXPECT_EQ(ReadOnce(first, 10).second, package.deflated.substr(0, 10));
  EXPECT_EQ(ReadOnce(second, 10).second, package.stored.substr(0, 10));
  EXPECT_EQ(ReadOnce(first, 10).second, package.deflated.substr(10, 10));
  first->ReleaseStream();
  second->ReleaseStream();
  unzClose(zip);
  package.file.Close();

  struct Case {
    const char* name;
    void (*patch)(char* header, bool central);
    BrmResult result;
  };
  const Case cases[] = {
      {"another compression method (bzip2)", [](char* h, bool central) { Put16(h + (central ? 10 : 8), 12); },
       generalErrNotImplemented},
      {"an encrypted entry", [](char* h, bool central) { h[central ? 8 : 6] |= 1; }, generalErrNotImplemented},
      {"a size beyond the file",
       [](char* h, bool central) {
         if (central) std::memcpy(h + 20, "\x00\x00\x00\x7f", 4);
       },
       zipErrBadZipFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string damaged = package.bytes;
    PatchHeaders(&damaged, c.patch);
    package.Rewrite(damaged);
    zlib_vfile_opaque_data_s damagedContext{&package.file, NO_ERROR, NO_ERROR};
    fill_vfile_filefunc(&table, &damagedContext);
    zip = unzOpen2("vfile:", &table);
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(ZipWindow(&package, zip, "word/media/image1.png"), "result " + std::to_string(c.result));
    unzClose(zip);
    package.file.Close();
  }
  package.Rewrite(package.bytes);
  IBrmStream* stream = nullptr;
  EXPECT_EQ(OpenZipEntryWindow(nullptr, &package.file, "x", &package.extender, &stream, nullptr),
            generalErrInvalidParameter);
  EXPECT_EQ(OpenZipEntryWindow(reinterpret_cast<unzFile>(&package), &package.file, "x", &package.extender, nullptr,
                               nullptr),
            generalErrInvalidParameter);
}
