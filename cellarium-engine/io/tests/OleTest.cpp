/*
 * Exercises the compound-file reader and writer, mostly on files held in memory. Some tests damage
 * single fields of a small image and check the code that results, or check that a change to one
 * stream leaves the sectors beside it whole; one test builds its file by hand. Others grow,
 * shrink, overwrite and delete streams while a byte vector follows the same steps as a model, then
 * compare the two, also after reopening or through a Python oracle. The Ole helper closes its
 * storage and file at the end of its scope, so where a test looks at the finished bytes, Ole sits
 * in an inner block.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "cellarium-engine/io/OleFile.h"
#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/os/OsFile.h"
#include "package/crypto/Md5.h"
#include "testsupport/TestSupport.h"

namespace officina::test {
namespace {

// Widens char by char, which is right for ASCII only: where char is signed, a byte above 0x7F
// would turn into 0xFF80 or more. The one name with other letters is therefore spelled out in
// units. Calls such as OleWide(name).data() are good until the end of the full expression, which
// covers the call they are passed to.
std::vector<uint16_t> OleWide(const std::string& text) {
  std::vector<uint16_t> out(text.begin(), text.end());
  out.push_back(0);
  return out;
}

// Stores the low byte first whatever the host's own order, so 0xFFFFFFFE becomes FE FF FF FF. The
// image must already reach to at + 4, as the index is not checked.
void Put32(std::vector<uint8_t>* image, size_t at, uint32_t value) {
  for (int k = 0; k < 4; ++k) (*image)[at + k] = static_cast<uint8_t>(value >> (8 * k));
}

// A compound file opened over some brm_io, closed in the right order.
struct Ole {
  ole_file* file = nullptr;
  ole_storage* root = nullptr;
  BrmResult rc = NO_ERROR;
  Ole(brm_io io, bool create) {
    ole_open_params params{io, SystemMem(), create};
    rc = ole_open(&params, &file, &root);
  }
  // The storage goes before the file it belongs to. This also runs after a failed ole_open, as in
  // the malformed cases, so both calls have to cope with handles that were never opened.
  ~Ole() {
    ole_close_storage(root);
    ole_close(file);
  }
  // Leaves *stream alone when the name is not found. A caller that closes the stream in any case
  // must therefore start it at null.
  BrmResult Open(const std::string& name, ole_stream** stream) {
    ole_dir_entry entry;
    BrmResult r = ole_find_entry(root, OleWide(name).data(), &entry);
    return r == NO_ERROR ? ole_open_stream(root, &entry, stream) : r;
  }
  // Reads a whole stream; the code of the first failure otherwise.
  BrmResult ReadAll(const std::string& name, std::vector<uint8_t>* out) {
    ole_stream* stream = nullptr;
    BrmResult r = Open(name, &stream);
    if (r != NO_ERROR) return r;
    out->resize(ole_get_stream_size(stream));
    brm_io io;
    ole_get_stream_io(stream, &io);
    r = io_read_exact(&io, out->data(), static_cast<unsigned>(out->size()), 0);
    ole_close_stream(stream);
    return r;
  }
};

// The seed shifts the whole pattern so that streams and pieces can be told apart, and k >> 8 keeps
// it from repeating every 256 bytes. Bytes(5000, 1) begins 1, 14, 27. Seeds that differ by a
// multiple of 256 give the same bytes.
std::vector<uint8_t> Bytes(size_t n, int seed) {
  std::vector<uint8_t> v(n);
  for (size_t k = 0; k < n; ++k) v[k] = static_cast<uint8_t>(k * 13 + seed + (k >> 8));
  return v;
}

// A small file made by the writer: "Workbook" of 5000 bytes in sectors 2 to 11.
std::vector<uint8_t> SmallImage() {
  MemStream mem;
  {
    Ole ole(mem.Io(), true);
    EXPECT_EQ(NO_ERROR, ole.rc);
    ole_stream* stream = nullptr;
    EXPECT_EQ(NO_ERROR, ole_create_stream(ole.root, OleWide("Workbook").data(), &stream));
    // At 4096 bytes or more a stream lives in regular sectors: 5000 bytes take ten of 512. Sectors
    // 0 and 1 already hold the FAT and the directory, hence 2 to 11. The block ends before the
    // bytes are returned, so that whatever closing writes is in them too.
    std::vector<uint8_t> data = Bytes(5000, 1);
    BrmResult err = NO_ERROR;
    EXPECT_EQ(5000u, ole_write_stream(stream, data.data(), 5000, 0, &err));
    ole_close_stream(stream);
  }
  return mem.bytes;
}

BrmResult ReadWorkbookOf(std::vector<uint8_t> image) {
  MemStream mem;
  mem.bytes = std::move(image);
  Ole ole(mem.Io(false), false);
  // Damage can show at either step: the code is that of the open if it failed, else that of
  // finding, opening or reading the stream.
  if (ole.rc != NO_ERROR) return ole.rc;
  std::vector<uint8_t> data;
  return ole.ReadAll("Workbook", &data);
}

TEST(OleFile, MalformedFilesGiveCodesQuickly) {
  const std::vector<uint8_t> good = SmallImage();
  ASSERT_EQ(NO_ERROR, ReadWorkbookOf(good));
  // One kind of damage, done to a fresh copy of the good image, and the code it must give. In
  // "DIFAT chain cycle", for instance, 12 * 512 + 508 is the last slot of sector 11, the link to
  // the next DIFAT sector, and it is made to name sector 11 itself.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>*)> damage;
    BrmResult expect;
  };
  // The header takes 512 bytes, so sector s starts at (s + 1) * 512. The link of sector s is at
  // fat + 4 * s, and directory entries are 128 bytes, which puts Workbook's at dir + 128. Setting
  // fat + 5 * 4 to 3 sends the chain 2, 3, 4, 5 back into itself; 0xFFFFFFFE ends it there after
  // 2048 bytes of the 5000, which is a missing end and not corruption.
  const size_t fat = 512, dir = 1024;
  const Case cases[] = {
      {"signature", [](std::vector<uint8_t>* i) { (*i)[0] = 0; }, oleErrCorruptFile},
      {"4096-byte sectors", [](std::vector<uint8_t>* i) { (*i)[26] = 4; (*i)[30] = 12; }, oleErrNotImplemented},
      {"sector shift 10", [](std::vector<uint8_t>* i) { (*i)[30] = 10; }, oleErrCorruptFile},
      {"mini sector shift 7", [](std::vector<uint8_t>* i) { (*i)[32] = 7; }, oleErrCorruptFile},
      {"stream chain cycle", [&](std::vector<uint8_t>* i) { Put32(i, fat + 5 * 4, 3); }, oleErrCorruptFile},
      {"stream chain into FREESECT", [&](std::vector<uint8_t>* i) { Put32(i, fat + 5 * 4, 0xFFFFFFFF); }, oleErrCorruptFile},
      {"stream chain ends early", [&](std::vector<uint8_t>* i) { Put32(i, fat + 5 * 4, 0xFFFFFFFE); }, oleErrUnexpectedEOF},
      {"stream past the end", [&](std::vector<uint8_t>* i) { Put32(i, dir + 128 + 116, 5000); }, oleErrCorruptFile},
      {"stream size past the file", [&](std::vector<uint8_t>* i) { Put32(i, dir + 128 + 120, 0x7FFFFFFF); }, oleErrCorruptFile},
      {"directory chain cycle", [&](std::vector<uint8_t>* i) { Put32(i, fat + 1 * 4, 1); }, oleErrCorruptFile},
      {"no directory", [](std::vector<uint8_t>* i) { Put32(i, 48, 0xFFFFFFFE); }, oleErrNoDirChain},
      {"tree cycle", [&](std::vector<uint8_t>* i) { Put32(i, dir + 128 + 68, 1); }, oleErrCorruptFile},
      {"tree back to the root", [&](std::vector<uint8_t>* i) { Put32(i, dir + 128 + 72, 0); }, oleErrCorruptFile},
      {"child past the directory", [&](std::vector<uint8_t>* i) { Put32(i, dir + 76, 4000); }, oleErrCorruptFile},
      {"sibling past the directory", [&](std::vector<uint8_t>* i) { Put32(i, dir + 128 + 72, 7); }, oleErrCorruptFile},
      {"FAT count beyond the DIFAT", [](std::vector<uint8_t>* i) { Put32(i, 44, 200); }, oleErrCorruptFile},
      {"DIFAT entry special", [](std::vector<uint8_t>* i) { Put32(i, 76, 0xFFFFFFFD); }, oleErrCorruptFile},
      {"DIFAT entry past the end", [](std::vector<uint8_t>* i) { Put32(i, 76, 90000); }, oleErrCorruptFile},
      {"too many DIFAT sectors", [](std::vector<uint8_t>* i) { Put32(i, 72, 251); }, oleErrNotImplemented},
      {"DIFAT sector past the end", [](std::vector<uint8_t>* i) { Put32(i, 44, 300); Put32(i, 68, 40); Put32(i, 72, 2); }, oleErrCorruptFile},
      {"DIFAT chain cycle", [](std::vector<uint8_t>* i) { Put32(i, 44, 300); Put32(i, 68, 11); Put32(i, 72, 2); Put32(i, 12 * 512 + 508, 11); }, oleErrCorruptFile},
      {"truncated", [](std::vector<uint8_t>* i) { i->resize(1100); }, oleErrCorruptFile},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image = good;
    c.damage(&image);
    auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(c.expect, ReadWorkbookOf(image)) << c.what;
    // The limit is there for the cycles: a reader that went round one until some large count ran
    // out would still return a code, but far too late.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2)) << c.what;
  }
}

// A FAT whose sectors lie one after another is read in runs; a run the file cannot give in full (a
// FAT sector the header names past the end, never needed) is read sector by sector, as before.
TEST(OleFile, FatSectorsPastTheEndOfTheFileAreNotNeeded) {
  const std::vector<uint8_t> good = SmallImage();
  std::vector<uint8_t> image = good;
  // With sectors 0 to 11 behind the header the image has 13 blocks of 512, so moved is 12.
  const uint32_t moved = static_cast<uint32_t>(image.size() / 512 - 1);  // the sector after the last
  image.insert(image.end(), good.begin() + 512, good.begin() + 1024);   // the FAT, again, at the end
  // The header now names two adjacent FAT sectors, 12 and 13, but the file ends after 12. Sector
  // 13 would describe sectors 128 to 255, which so small a file does not have, so opening and
  // reading must do without it. The undamaged image goes through the same steps for comparison.
  Put32(&image, 44, 2);
  Put32(&image, 76, moved);
  Put32(&image, 80, moved + 1);
  const std::vector<uint8_t>* files[] = {&good, &image};
  for (const std::vector<uint8_t>* file : files) {
    MemStream mem;
    mem.bytes = *file;
    Ole ole(mem.Io(false), false);
    ASSERT_EQ(NO_ERROR, ole.rc);
    std::vector<uint8_t> data;
    ASSERT_EQ(NO_ERROR, ole.ReadAll("Workbook", &data));
    EXPECT_EQ(Bytes(5000, 1), data);
  }
}

// A damaged file whose stream's chain runs on past the sectors its size covers, into the directory
// (so found in the corpus): reading stops at the size, and freeing the stream or its tail must stop
// there too, else the directory is freed and zeroed under the root entry.
TEST(OleFile, FreeingAStreamLeavesSectorsPastItsSizeAlone) {
  const size_t fat = 512;
  std::vector<uint8_t> damaged = SmallImage();
  Put32(&damaged, fat + 11 * 4, 1);  // Workbook's last sector, 11, links on to the directory's, 1
  // The 5000 bytes end within sector 11, so a plain read has no need of the false link behind it
  // and must still succeed.
  ASSERT_EQ(NO_ERROR, ReadWorkbookOf(damaged));
  struct Case {
    const char* what;
    std::function<BrmResult(Ole*)> change;
    unsigned workbook_size;  // afterwards; 0: deleted
  };
  // Makes a table entry for a size. The inner lambda holds the size by value, since it runs long
  // after the outer one has returned. stream starts at null because it is closed even when Open
  // fails.
  auto resize = [](unsigned size) {
    return [size](Ole* ole) {
      ole_stream* stream = nullptr;
      BrmResult rc = ole->Open("Workbook", &stream);
      if (rc == NO_ERROR) rc = ole_change_stream_size(stream, size);
      ole_close_stream(stream);
      return rc;
    };
  };
  // Each change has to deal with the false link in its own way. Growing to 9000 bytes, for one,
  // needs 18 sectors, eight more than the stream has, and these must follow sector 11 in place of
  // the link to the directory.
  const Case cases[] = {
      {"deleted", [](Ole* ole) { return ole_delete_stream(ole->root, OleWide("Workbook").data()); }, 0},
      {"deleted and made anew",
       [](Ole* ole) {
         BrmResult rc = ole_delete_stream(ole->root, OleWide("Workbook").data());
         ole_stream* stream = nullptr;
         if (rc == NO_ERROR) rc = ole_create_stream(ole->root, OleWide("Workbook").data(), &stream);
         const std::vector<uint8_t> data = Bytes(3000, 7);
         // The count is not looked at here: a failure comes back through rc, and the size is
         // checked after reopening.
         if (rc == NO_ERROR) ole_write_stream(stream, data.data(), 3000, 0, &rc);
         ole_close_stream(stream);
         return rc;
       },
       3000},
      {"shrunk", resize(1000), 1000},
      {"moved to the mini stream", resize(100), 100},
      {"grown in place", resize(9000), 9000},
  };
  for (const Case& c : cases) {
    MemStream mem;
    mem.bytes = damaged;
    {
      Ole ole(mem.Io(), false);
      ASSERT_EQ(NO_ERROR, ole.rc) << c.what;
      ASSERT_EQ(NO_ERROR, c.change(&ole)) << c.what;
      // Flushed by hand so that a failure is seen as a code, which the destructor could not hand
      // on.
      ASSERT_EQ(NO_ERROR, ole_flush(ole.file)) << c.what;
    }
    // The directory has a single sector, so its FAT entry must still be the end mark, 0xFFFFFFFE.
    // A freed sector would have 0xFFFFFFFF.
    uint32_t directory_fat = 0;
    std::memcpy(&directory_fat, &mem.bytes[fat + 1 * 4], 4);
    EXPECT_EQ(directory_fat, 0xFFFFFFFEu) << c.what << ": the directory's sector was freed";
    // These are the ten letters of "Root Entry", two bytes each, at the start of the directory.
    // The literal needs its length given, as a string made from it without one would stop at the
    // first zero byte.
    EXPECT_EQ(std::string(mem.bytes.begin() + 1024, mem.bytes.begin() + 1024 + 20),
              std::string("R\0o\0o\0t\0 \0E\0n\0t\0r\0y\0", 20)) << c.what;
    Ole reopened(mem.Io(false), false);
    ASSERT_EQ(NO_ERROR, reopened.rc) << c.what;
    std::vector<uint8_t> data;
    const BrmResult rc = reopened.ReadAll("Workbook", &data);
    if (c.workbook_size == 0) {
      EXPECT_EQ(oleErrNotFound, rc) << c.what;
    } else {
      EXPECT_EQ(NO_ERROR, rc) << c.what;
      EXPECT_EQ(c.workbook_size, data.size()) << c.what;
    }
  }
}

// The counterpart of Put32. Each byte is cast before the shift, because as a plain int a byte of
// 0x80 or more moved up by 24 would run into the sign bit.
uint32_t Get32(const std::vector<uint8_t>& image, size_t at) {
  uint32_t value = 0;
  for (int k = 0; k < 4; ++k) value |= uint32_t(image[at + k]) << (8 * k);
  return value;
}

// The same damage in the mini stream: a small stream's mini chain links on into another stream's
// mini sector, and the mini stream's own chain into the directory. Growing the small stream in
// place must stop at the sectors the sizes cover, else it writes over the other stream and the
// directory.
TEST(OleFile, GrowingASmallStreamLeavesSectorsPastItsSizeAlone) {
  const size_t fat = 512;
  MemStream mem;
  mem.bytes = SmallImage();
  Put32(&mem.bytes, fat + 11 * 4, 1);  // Workbook's last sector, 11, links on to the directory's, 1
  // All three sizes are below 4096, so the data stays in 64-byte mini sectors: Small takes two,
  // Other exactly one, and Small grown to 700 bytes needs eleven.
  const std::vector<uint8_t> small = Bytes(100, 3), other = Bytes(64, 5), grown = Bytes(700, 9);
  ole_dir_entry small_entry, other_entry;
  {
    Ole ole(mem.Io(), false);
    ASSERT_EQ(NO_ERROR, ole.rc);
    for (const auto& [name, data] : {std::pair{"Small", &small}, std::pair{"Other", &other}}) {
      ole_stream* stream = nullptr;
      ASSERT_EQ(NO_ERROR, ole_create_stream(ole.root, OleWide(name).data(), &stream)) << name;
      BrmResult rc = NO_ERROR;
      EXPECT_EQ(data->size(), ole_write_stream(stream, data->data(), unsigned(data->size()), 0, &rc)) << name;
      ole_close_stream(stream);
    }
    // Looked up after both streams are written, so that start names the first mini sector each one
    // was given. The damage below is placed by these numbers.
    ASSERT_EQ(NO_ERROR, ole_find_entry(ole.root, OleWide("Small").data(), &small_entry));
    ASSERT_EQ(NO_ERROR, ole_find_entry(ole.root, OleWide("Other").data(), &other_entry));
  }
  const size_t root = 1024;  // the root entry, first in the directory's sector
  // The root entry's size is the length of the mini stream. Three mini sectors fit in one regular
  // sector of eight, and the links bent below are right only for that layout.
  ASSERT_EQ(3u * 64, Get32(mem.bytes, root + 120)) << "Small's two mini sectors and Other's one, in one sector";
  const uint32_t mini_stream = Get32(mem.bytes, root + 116);
  // The header gives the mini FAT's first sector at 60, and the 1 added steps over the header
  // itself. The mini FAT holds one 4-byte link for each mini sector, just as the FAT does for
  // regular ones.
  const size_t mini_fat = (size_t(Get32(mem.bytes, 60)) + 1) * 512;
  const uint32_t small_second = Get32(mem.bytes, mini_fat + 4 * small_entry.start);
  ASSERT_EQ(0xFFFFFFFEu, Get32(mem.bytes, mini_fat + 4 * small_second));
  // Small's second mini sector was the end of its chain, as just checked; now it links on to
  // Other's. The mini stream's only regular sector is treated likewise two steps on and made to
  // link to the directory's.
  Put32(&mem.bytes, mini_fat + 4 * small_second, other_entry.start);
  ASSERT_EQ(0xFFFFFFFEu, Get32(mem.bytes, fat + 4 * mini_stream));
  Put32(&mem.bytes, fat + 4 * mini_stream, 1);
  {
    Ole ole(mem.Io(), false);
    ASSERT_EQ(NO_ERROR, ole.rc);
    ole_stream* stream = nullptr;
    ASSERT_EQ(NO_ERROR, ole.Open("Small", &stream));
    BrmResult rc = NO_ERROR;
    // Eleven mini sectors for Small and one for Other make 768 bytes, so the mini stream must
    // outgrow its one regular sector and both false links come into play. Following the first
    // would put Small's third mini sector on top of Other, and following the second would put
    // every mini sector from number 8 on into the directory.
    EXPECT_EQ(grown.size(), ole_write_stream(stream, grown.data(), unsigned(grown.size()), 0, &rc));
    EXPECT_EQ(NO_ERROR, rc);
    ole_close_stream(stream);
    ASSERT_EQ(NO_ERROR, ole_flush(ole.file));
  }
  EXPECT_EQ(0xFFFFFFFEu, Get32(mem.bytes, fat + 1 * 4)) << "the directory's sector was taken";
  EXPECT_EQ(std::string(mem.bytes.begin() + 1024, mem.bytes.begin() + 1024 + 20),
            std::string("R\0o\0o\0t\0 \0E\0n\0t\0r\0y\0", 20));
  Ole reopened(mem.Io(false), false);
  ASSERT_EQ(NO_ERROR, reopened.rc);
  std::vector<uint8_t> data;
  EXPECT_EQ(NO_ERROR, reopened.ReadAll("Small", &data));
  EXPECT_EQ(grown, data);
  EXPECT_EQ(NO_ERROR, reopened.ReadAll("Other", &data));
  EXPECT_EQ(other, data);
  EXPECT_EQ(NO_ERROR, reopened.ReadAll("Workbook", &data));
  EXPECT_EQ(Bytes(5000, 1), data);
}

// A file whose FAT needs more than the header's 109 slots: FAT index 109 is found through a DIFAT
// sector, and the stream's last sectors are described there.
TEST(OleFile, ReadsThroughDifatSectors) {
  // Sectors 0 to 109 hold the FAT, 110 the DIFAT sector, 111 the directory, and the stream runs
  // from 112 to the end. With 128 entries each, the 110 FAT sectors describe exactly the 14080
  // sectors there are. kFat is a count and kDifat a sector number; that both are 110 follows from
  // the FAT coming first.
  const uint32_t kFat = 110, kDifat = 110, kDir = 111, kFirst = 112, kTotal = kFat * 128;
  std::vector<uint8_t> image((size_t(kTotal) + 1) * 512, 0);
  const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(sig, sig + 8, image.begin());
  image[26] = 3;
  image[28] = 0xFE;
  image[29] = 0xFF;
  // Sector sizes are stored as powers of two: 9 stands for 512 bytes and the 6 below for mini
  // sectors of 64.
  image[30] = 9;
  image[32] = 6;
  Put32(&image, 44, kFat);
  Put32(&image, 48, kDir);
  Put32(&image, 56, 4096);
  Put32(&image, 60, 0xFFFFFFFE);
  Put32(&image, 68, kDifat);
  Put32(&image, 72, 1);
  // The header has room for FAT sectors 0 to 108 only. Number 109 goes into the first slot of the
  // DIFAT sector, whose last slot, 127, is no FAT sector but the link to a next DIFAT sector, here
  // the end mark.
  for (uint32_t k = 0; k < 109; ++k) Put32(&image, 76 + 4 * k, k);
  auto sector = [](uint32_t s) { return (size_t(s) + 1) * 512; };
  for (uint32_t k = 0; k < 128; ++k) Put32(&image, sector(kDifat) + 4 * k, 0xFFFFFFFF);
  Put32(&image, sector(kDifat), 109);
  Put32(&image, sector(kDifat) + 127 * 4, 0xFFFFFFFE);
  // The FAT sectors lie in order from sector 0, so s / 128 is itself the number of the sector
  // holding entry s. The last entry, 14079, falls into FAT sector 109 at slot 127 and can be found
  // only by way of the DIFAT sector.
  auto set_fat = [&](uint32_t s, uint32_t v) { Put32(&image, sector(s / 128) + 4 * (s % 128), v); };
  // Marks everything free first; the lines after it overwrite the entries in use, so this loop has
  // to come before them.
  for (uint32_t s = 0; s < kTotal; ++s) set_fat(s, 0xFFFFFFFF);
  for (uint32_t s = 0; s < kFat; ++s) set_fat(s, 0xFFFFFFFD);
  set_fat(kDifat, 0xFFFFFFFC);
  set_fat(kDir, 0xFFFFFFFE);
  for (uint32_t s = kFirst; s + 1 < kTotal; ++s) set_fat(s, s + 1);
  set_fat(kTotal - 1, 0xFFFFFFFE);
  // Ends 100 bytes short of a whole sector, so that the last one is read in part only.
  const uint32_t size = (kTotal - kFirst) * 512 - 100;
  for (uint32_t s = kFirst; s < kTotal; ++s) {
    // Offsets stay below 1000, so no two words of the stream are equal and a sector served in the
    // wrong place cannot go unnoticed.
    for (uint32_t b = 0; b < 512; b += 4) Put32(&image, sector(s) + b, s * 1000 + b);
  }
  const char* names[] = {"Root Entry", "Workbook"};
  // Four entries of 128 bytes fill the directory sector. All get 0xFFFFFFFF for no sibling and no
  // child; the last two stay otherwise empty.
  for (int e = 0; e < 4; ++e) {
    size_t at = sector(kDir) + 128 * e;
    Put32(&image, at + 68, 0xFFFFFFFF);
    Put32(&image, at + 72, 0xFFFFFFFF);
    Put32(&image, at + 76, 0xFFFFFFFF);
    if (e > 1) continue;
    for (size_t c = 0; names[e][c]; ++c) image[at + 2 * c] = static_cast<uint8_t>(names[e][c]);
    // The name's length counts bytes and includes the ending zero: "Workbook" gives 2 * 9 = 18.
    image[at + 64] = static_cast<uint8_t>(2 * (std::strlen(names[e]) + 1));
    image[at + 66] = e == 0 ? 5 : 2;
    Put32(&image, at + 116, e == 0 ? 0xFFFFFFFE : kFirst);
    Put32(&image, at + 120, e == 0 ? 0 : size);
  }
  // The root's child is entry 1, Workbook. It must be set after the loop, which writes "no child"
  // to the same place.
  Put32(&image, sector(kDir) + 76, 1);
  MemStream mem;
  mem.bytes = image;
  Ole ole(mem.Io(false), false);
  ASSERT_EQ(NO_ERROR, ole.rc);
  std::vector<uint8_t> data;
  ASSERT_EQ(NO_ERROR, ole.ReadAll("Workbook", &data));
  ASSERT_EQ(size, data.size());
  EXPECT_TRUE(std::equal(data.begin(), data.end(), image.begin() + sector(kFirst)));
}

TEST(OleFile, CreatedFileHasTheTemplateLayout) {
  MemStream mem;
  Ole ole(mem.Io(), true);
  ASSERT_EQ(NO_ERROR, ole.rc);
  // The header, one FAT sector and one directory sector, 512 bytes each.
  EXPECT_EQ(1536u, mem.bytes.size());
  ole_dir_entry entry;
  EXPECT_EQ(oleErrNotFound, ole_get_dir(ole.root, 0, &entry));
  ole_stream* stream = nullptr;
  EXPECT_EQ(generalErrNULLPointer, ole_open_stream(ole.root, &entry, nullptr));
  // The root and these three fill the four entries of the first directory sector, and an empty
  // stream takes no sector of its own, so the file keeps its size until D comes.
  for (const char* name : {"A", "B", "C"}) {
    ASSERT_EQ(NO_ERROR, ole_create_stream(ole.root, OleWide(name).data(), &stream));
    ole_close_stream(stream);
  }
  EXPECT_EQ(1536u, mem.bytes.size());
  ASSERT_EQ(NO_ERROR, ole_create_stream(ole.root, OleWide("D").data(), &stream));  // a new directory sector
  ole_close_stream(stream);
  EXPECT_EQ(2048u, mem.bytes.size());
  EXPECT_EQ(oleErrStreamWithSameNameExists, ole_create_stream(ole.root, OleWide("B").data(), &stream));
  for (unsigned k = 0; k < 4; ++k) ASSERT_EQ(NO_ERROR, ole_get_dir(ole.root, k, &entry)) << k;
  EXPECT_EQ(oleErrNotFound, ole_get_dir(ole.root, 4, &entry));
  // Two streams exchange their contents; a missing name is refused.
  std::vector<uint8_t> data = Bytes(5000, 8);
  ASSERT_EQ(NO_ERROR, ole.Open("A", &stream));
  BrmResult err = NO_ERROR;
  ASSERT_EQ(5000u, ole_write_stream(stream, data.data(), 5000, 0, &err));
  ole_close_stream(stream);
  ASSERT_EQ(NO_ERROR, ole_swap_stream(ole.root, OleWide("A").data(), OleWide("B").data()));
  std::vector<uint8_t> a, b;
  ASSERT_EQ(NO_ERROR, ole.ReadAll("A", &a));
  ASSERT_EQ(NO_ERROR, ole.ReadAll("B", &b));
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(data, b);
  EXPECT_EQ(oleErrNotFound, ole_swap_stream(ole.root, OleWide("A").data(), OleWide("Z").data()));
  // A storage is not a stream.
  ASSERT_EQ(NO_ERROR, ole_find_entry(ole.root, OleWide("A").data(), &entry));
  // Changes the local copy only: the refusal has to come from the type in the entry passed in,
  // while the file still has A as a stream.
  entry.type = kOleEntryStorage;
  EXPECT_EQ(oleErrNotAStream, ole_open_stream(ole.root, &entry, &stream));
}

// Declared ahead because the next test calls them before their definitions.
std::map<std::string, std::string> OracleStreams(const std::string& path);
std::string SizeAndMd5(const std::vector<uint8_t>& data);

// Past 109 FAT sectors (about 7 MB) the FAT is listed in DIFAT sectors, which the writer adds.
TEST(OleFile, FatGrowsThroughDifatSectors) {
  std::string path = MakeTempDir() + "/big.xls";
  ASSERT_TRUE(WriteFileBytes(path, {}));
  // The data alone takes 30721 sectors and so at least 241 FAT sectors. The header lists 109 and a
  // DIFAT sector 127 more, 236 together, so the writer must also link a second DIFAT sector to the
  // first.
  const std::vector<uint8_t> data = Bytes((15u << 20) + 321, 7);
  {
    cel_os_file* file = nullptr;
    ASSERT_EQ(NO_ERROR, cel_os_file_open(path.c_str(), true, &file));
    brm_io io;
    brm_io_get_from_os_file(file, &io);
    {
      Ole ole(io, true);
      ASSERT_EQ(NO_ERROR, ole.rc);
      ole_stream* stream = nullptr;
      ASSERT_EQ(NO_ERROR, ole_create_stream(ole.root, OleWide("Big").data(), &stream));
      BrmResult err = NO_ERROR;
      ASSERT_EQ(data.size(), ole_write_stream(stream, data.data(), static_cast<unsigned>(data.size()), 0, &err));
      ole_close_stream(stream);
      // Created when the DIFAT sectors are already in use, to show that the writer goes on
      // correctly from there.
      ASSERT_EQ(NO_ERROR, ole_create_stream(ole.root, OleWide("After").data(), &stream));
      ASSERT_EQ(5000u, ole_write_stream(stream, data.data(), 5000, 0, &err));
      ole_close_stream(stream);
    }
    cel_os_file_close(&file);
  }
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadFileBytes(path, &bytes));
  MemStream mem;
  mem.bytes = bytes;
  Ole again(mem.Io(false), false);
  ASSERT_EQ(NO_ERROR, again.rc);
  std::vector<uint8_t> back;
  ASSERT_EQ(NO_ERROR, again.ReadAll("Big", &back));
  EXPECT_TRUE(back == data);
  // The engine's own reading has been checked by now, so a missing module leaves out the oracle's
  // part only.
  if (!PythonHasModules({"olefile"})) GTEST_SKIP() << "python3-olefile missing";
  std::map<std::string, std::string> oracle = OracleStreams(path);
  EXPECT_EQ(oracle["Big"], SizeAndMd5(data));
  EXPECT_EQ(oracle["After"], SizeAndMd5(std::vector<uint8_t>(data.begin(), data.begin() + 5000)));
}

std::map<std::string, std::string> OracleStreams(const std::string& path) {
  std::string output;
  EXPECT_EQ(0, RunPython(SourceDir() + "/cellarium-engine/io/tests/ole_oracle.py", {"streams", path}, &output));
  std::map<std::string, std::string> out;
  std::stringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    // Splits at the first tab only. The rest, size and digest with a tab between, is the form
    // SizeAndMd5 builds, so the two compare as plain strings.
    size_t tab = line.find('\t');
    if (tab != std::string::npos) out[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return out;
}

std::string SizeAndMd5(const std::vector<uint8_t>& data) {
  uint8_t digest[16];
  MD5Hash(data.data(), data.size(), digest);
  char hex[33];
  // Each call writes two digits and a zero that the next call overwrites; the last zero lands in
  // hex[32], hence 33 places.
  for (int k = 0; k < 16; ++k) std::snprintf(hex + 2 * k, 3, "%02x", digest[k]);
  return std::to_string(data.size()) + "\t" + hex;
}

// Turns a name into the form the oracle's keys have, one to three bytes a unit: 0x03A9 gives CE A9
// and 0x20AC gives E2 82 AC. Surrogate pairs are not joined, so names here must keep to single
// units.
std::string Utf8(const std::vector<uint16_t>& name) {
  std::string out;
  for (uint16_t c : name) {
    if (!c) break;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Streams created, grown across the mini-stream boundary both ways, shrunk, overwritten and deleted
// in a real file; the oracle must read back exactly the bytes a plain model holds.
TEST(OleFile, WriterOutputReadsBackInTheOracle) {
  if (!PythonHasModules({"olefile"})) GTEST_SKIP() << "python3-olefile missing";
  std::string path = MakeTempDir() + "/made.xls";
  ASSERT_TRUE(WriteFileBytes(path, {}));
  std::mt19937 rng(99);
  const std::vector<std::vector<uint16_t>> names = {
      OleWide("Workbook"), OleWide("\x05SummaryInformation"), OleWide("Small"), OleWide("Data"),
      {0x03A9, 'm', 'e', 'g', 'a', 0x20AC, 0}, OleWide("Tail")};
  // The expected bytes by index into names; an index that is absent means the stream must not
  // exist.
  std::map<size_t, std::vector<uint8_t>> model;
  {
    cel_os_file* file = nullptr;
    ASSERT_EQ(NO_ERROR, cel_os_file_open(path.c_str(), true, &file));
    brm_io io;
    brm_io_get_from_os_file(file, &io);
    Ole ole(io, true);
    ASSERT_EQ(NO_ERROR, ole.rc);
    for (int round = 0; round < 120; ++round) {
      size_t which = rng() % names.size();
      ole_stream* stream = nullptr;
      bool exists = model.count(which) != 0;
      if (!exists) {
        ASSERT_EQ(NO_ERROR, ole_create_stream(ole.root, names[which].data(), &stream)) << round;
        model[which];
      } else if (rng() % 8 == 0) {
        ASSERT_EQ(NO_ERROR, ole_delete_stream(ole.root, names[which].data())) << round;
        model.erase(which);
        continue;
      } else {
        ole_dir_entry entry;
        ASSERT_EQ(NO_ERROR, ole_find_entry(ole.root, names[which].data(), &entry));
        ASSERT_EQ(NO_ERROR, ole_open_stream(ole.root, &entry, &stream));
      }
      std::vector<uint8_t>& m = model[which];
      ASSERT_EQ(m.size(), ole_get_stream_size(stream));
      switch (rng() % 3) {
        case 0: {  // write somewhere, possibly past the end
          // Starts at most 2999 bytes past the end. The gap this leaves must read as zeros, which
          // the model gets from its resize.
          unsigned offset = rng() % (m.size() + 3000);
          std::vector<uint8_t> data = Bytes(rng() % 6000, round);
          BrmResult err = NO_ERROR;
          ASSERT_EQ(data.size(), ole_write_stream(stream, data.data(), static_cast<unsigned>(data.size()), offset, &err)) << round;
          // A write of no bytes must not lengthen the stream even when its offset lies past the
          // end, so the model stays as it is.
          if (!data.empty()) {
            if (offset + data.size() > m.size()) m.resize(offset + data.size(), 0);
            std::copy(data.begin(), data.end(), m.begin() + offset);
          }
          break;
        }
        case 1: {  // change size across the small/large boundary
          // Two times in three the size is anywhere below 12000, on either side of the 4096 limit;
          // otherwise it is below 200, so that really small streams come up often enough.
          unsigned size = rng() % 3 ? rng() % 12000 : rng() % 200;
          ASSERT_EQ(NO_ERROR, ole_change_stream_size(stream, size)) << round;
          m.resize(size, 0);
          break;
        }
        default: {
          std::vector<uint8_t> back(m.size());
          brm_io sio;
          ole_get_stream_io(stream, &sio);
          ASSERT_EQ(NO_ERROR, io_read_exact(&sio, back.data(), static_cast<unsigned>(back.size()), 0)) << round;
          ASSERT_EQ(m, back) << round;
        }
      }
      ole_close_stream(stream);
    }
    cel_os_file_close(&file);
  }
  std::map<std::string, std::string> oracle = OracleStreams(path);
  // Also catches a deleted stream that the oracle still finds.
  ASSERT_EQ(model.size(), oracle.size());
  ASSERT_GE(model.size(), 3u);
  for (const auto& [which, data] : model) {
    EXPECT_EQ(SizeAndMd5(data), oracle[Utf8(names[which])]) << Utf8(names[which]);
  }
  // And the engine's reader agrees after reopening.
  cel_os_file* file = nullptr;
  ASSERT_EQ(NO_ERROR, cel_os_file_open(path.c_str(), false, &file));
  brm_io io;
  brm_io_get_from_os_file(file, &io);
  {
    Ole ole(io, false);
    ASSERT_EQ(NO_ERROR, ole.rc);
    for (const auto& [which, data] : model) {
      ole_dir_entry entry;
      ASSERT_EQ(NO_ERROR, ole_find_entry(ole.root, names[which].data(), &entry));
      EXPECT_EQ(0, std::memcmp(entry.name, names[which].data(), 2 * names[which].size()));
      ole_stream* stream = nullptr;
      ASSERT_EQ(NO_ERROR, ole_open_stream(ole.root, &entry, &stream));
      std::vector<uint8_t> back(ole_get_stream_size(stream));
      BrmResult err = NO_ERROR;
      EXPECT_EQ(back.size(), ole_read_stream(stream, back.data(), static_cast<unsigned>(back.size()), 0, &err));
      EXPECT_EQ(data, back);
      ole_close_stream(stream);
    }
  }
  cel_os_file_close(&file);
}

// A stream written 8 KB at a time to thousands of sectors, far past the chain positions its handle
// keeps, with a second stream growing beside it so that the two chains interleave: every byte reads
// back, after overwrites placed from the end backwards and after reopening. A stream deleted between
// growths gives its sectors to the next growth, which leaves the file as long as it was.
TEST(OleFile, StreamsGrownPieceByPieceReadBackEverywhere) {
  MemStream mem;
  std::vector<uint8_t> grown, beside;
  {
    Ole ole(mem.Io(), true);
    ASSERT_EQ(NO_ERROR, ole.rc);
    ole_stream* stream = nullptr;
    ole_stream* other = nullptr;
    ASSERT_EQ(NO_ERROR, ole_create_stream(ole.root, OleWide("Grown").data(), &stream));
    ASSERT_EQ(NO_ERROR, ole_create_stream(ole.root, OleWide("Beside").data(), &other));
    BrmResult err = NO_ERROR;
    // Grown gets 300 pieces of 16 sectors, 4800 in all, and in every third round Beside gets 8,
    // 800 in all, so neither chain lies in one run.
    for (int k = 0; k < 300; ++k) {
      const std::vector<uint8_t> piece = Bytes(8192, k);
      ASSERT_EQ(piece.size(), ole_write_stream(stream, piece.data(), 8192, unsigned(grown.size()), &err)) << k;
      grown.insert(grown.end(), piece.begin(), piece.end());
      if (k % 3 != 0) continue;
      const std::vector<uint8_t> more = Bytes(4096, 1000 + k);
      ASSERT_EQ(more.size(), ole_write_stream(other, more.data(), 4096, unsigned(beside.size()), &err)) << k;
      beside.insert(beside.end(), more.begin(), more.end());
    }
    // Each patch starts before the last one, while a chain can be followed forwards only. At 600
    // bytes a patch always crosses a sector boundary, and starting 700 bytes before the end it
    // never lengthens the stream.
    for (size_t from_end = 700; from_end < grown.size(); from_end += 77777) {
      const size_t at = grown.size() - from_end;
      const std::vector<uint8_t> patch = Bytes(600, int(at));
      ASSERT_EQ(patch.size(), ole_write_stream(stream, patch.data(), 600, unsigned(at), &err)) << at;
      std::copy(patch.begin(), patch.end(), grown.begin() + std::ptrdiff_t(at));
    }
    std::vector<uint8_t> back(grown.size());
    ASSERT_EQ(back.size(), ole_read_stream(stream, back.data(), unsigned(back.size()), 0, &err));
    EXPECT_TRUE(back == grown);
    ole_close_stream(other);
    ASSERT_EQ(NO_ERROR, ole_delete_stream(ole.root, OleWide("Beside").data()));
    const size_t length = mem.bytes.size();
    // Just as long as the deleted stream: 409600 bytes, or 800 sectors. Grown ends on a sector
    // boundary, so it needs exactly the 800 that were freed.
    const std::vector<uint8_t> tail = Bytes(beside.size(), 7);
    ASSERT_EQ(tail.size(), ole_write_stream(stream, tail.data(), unsigned(tail.size()), unsigned(grown.size()), &err));
    grown.insert(grown.end(), tail.begin(), tail.end());
    EXPECT_EQ(length, mem.bytes.size()) << "the freed sectors were not taken again";
    ole_close_stream(stream);
  }
  Ole again(mem.Io(false), false);
  ASSERT_EQ(NO_ERROR, again.rc);
  std::vector<uint8_t> back;
  ASSERT_EQ(NO_ERROR, again.ReadAll("Grown", &back));
  EXPECT_TRUE(back == grown);
}

// Small streams live in 64-byte mini sectors: grown piece by piece side by side, their chains
// interleave; the mini sectors a deleted one gave back are taken again by the next growth.
TEST(OleFile, SmallStreamsGrownPieceByPieceTakeFreedMiniSectorsAgain) {
  MemStream mem;
  const std::vector<std::string> names = {"A", "B", "C"};
  std::map<std::string, std::vector<uint8_t>> held;
  {
    Ole ole(mem.Io(), true);
    ASSERT_EQ(NO_ERROR, ole.rc);
    std::map<std::string, ole_stream*> streams;
    for (const std::string& name : names) {
      ASSERT_EQ(NO_ERROR, ole_create_stream(ole.root, OleWide(name).data(), &streams[name])) << name;
    }
    BrmResult err = NO_ERROR;
    // Appends 100 bytes to a stream and to its model alike. ASSERT is allowed here because the
    // lambda returns nothing, but a failure leaves only the lambda, not the test.
    const auto grow = [&](const std::string& name, int seed) {
      std::vector<uint8_t>& data = held[name];
      const std::vector<uint8_t> piece = Bytes(100, seed);
      ASSERT_EQ(piece.size(), ole_write_stream(streams[name], piece.data(), 100, unsigned(data.size()), &err));
      data.insert(data.end(), piece.begin(), piece.end());
    };
    // Each stream reaches 2000 bytes, or 32 mini sectors, in turns with the other two.
    for (int k = 0; k < 20; ++k) {
      for (size_t i = 0; i < names.size(); ++i) grow(names[i], k * 3 + int(i));
    }
    for (const std::string& name : names) {
      std::vector<uint8_t> back(held[name].size());
      ASSERT_EQ(back.size(), ole_read_stream(streams[name], back.data(), unsigned(back.size()), 0, &err));
      EXPECT_TRUE(back == held[name]) << name;
    }
    ole_close_stream(streams["B"]);
    ASSERT_EQ(NO_ERROR, ole_delete_stream(ole.root, OleWide("B").data()));
    held.erase("B");
    const size_t length = mem.bytes.size();
    // A grows from 2000 to 4000 bytes, from 32 to 63 mini sectors, and B gave back 32, one more
    // than needed. Since 4000 is still below 4096, A stays in the mini stream and the file need
    // not grow.
    for (int k = 0; k < 20; ++k) grow("A", 500 + k);
    EXPECT_EQ(length, mem.bytes.size()) << "the freed mini sectors were not taken again";
    ole_close_stream(streams["A"]);
    ole_close_stream(streams["C"]);
  }
  Ole again(mem.Io(false), false);
  ASSERT_EQ(NO_ERROR, again.rc);
  for (const auto& [name, data] : held) {
    std::vector<uint8_t> back;
    ASSERT_EQ(NO_ERROR, again.ReadAll(name.c_str(), &back)) << name;
    EXPECT_TRUE(back == data) << name;
  }
  std::vector<uint8_t> gone;
  EXPECT_NE(NO_ERROR, again.ReadAll("B", &gone));
}

TEST(OleFile, StreamsMoveBetweenMiniAndRegularSectors) {
  MemStream mem;
  Ole ole(mem.Io(), true);
  ole_stream* stream = nullptr;
  ASSERT_EQ(NO_ERROR, ole_create_stream(ole.root, OleWide("S").data(), &stream));
  std::vector<uint8_t> data = Bytes(100, 3);
  BrmResult err = NO_ERROR;
  ASSERT_EQ(100u, ole_write_stream(stream, data.data(), 100, 0, &err));
  // Crosses the 4096 limit, so the 100 bytes have to move from mini to regular sectors.
  ASSERT_EQ(NO_ERROR, ole_change_stream_size(stream, 5000));
  std::vector<uint8_t> back(5000);
  ASSERT_EQ(5000u, ole_read_stream(stream, back.data(), 5000, 0, &err));
  EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
  // The 4900 added bytes must be zero although MemStream fills grown space with 0xEE, so the
  // stream layer has to clear them itself.
  EXPECT_EQ(std::vector<uint8_t>(4900, 0), std::vector<uint8_t>(back.begin() + 100, back.end()));
  data = Bytes(10000, 4);
  ASSERT_EQ(10000u, ole_write_stream(stream, data.data(), 10000, 0, &err));
  // Back below the limit: the first 1000 bytes must survive the move into mini sectors.
  ASSERT_EQ(NO_ERROR, ole_change_stream_size(stream, 1000));
  ole_close_stream(stream);
  std::vector<uint8_t> small;
  ASSERT_EQ(NO_ERROR, ole.ReadAll("S", &small));
  EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + 1000), small);
}

}  // namespace
}  // namespace officina::test
