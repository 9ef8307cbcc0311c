/*
 * Checks how a slide's colour scheme is read from its atom, found in its container, and used to
 * turn 32-bit colour words into RGB. The streams are built byte by byte with their first record at
 * offset 8, and DSlideColorScheme reads them by position. Colour words then resolve against the
 * slide's own entries, a fake master's or the defaults, and the entries differ between the three
 * so that a result tells which source answered.
 */
#include <gtest/gtest.h>

#include "lanternarium-engine/ppt-slide/SlideColorScheme.h"
#include "lanternarium-engine/ppt-slide/tests/support/SlideStreamFile.h"

namespace lanternarium {
namespace {

using test::StreamBytes;

constexpr uint16_t kColorSchemeAtom = 0x07F0;

// Counts the requests it gets. Without a master it leaves the output untouched and still returns
// NO_ERROR, so a missing master is an answer and not a failure.
class FakeMaster final : public IMasterColorSchemeSource {
 public:
  BrmResult GetMasterColorScheme(PowerPointColorScheme* out, bool* has) override {
    ++asked;
    *has = hasMaster;
    if (hasMaster) *out = scheme;
    return NO_ERROR;
  }
  PowerPointColorScheme scheme = {{0x000001, 0x000002, 0x000003, 0x0000A4, 0x000005, 0x000006, 0x000007, 0x000008}};
  bool hasMaster = true;
  int asked = 0;
};

// A slide whose own scheme is 0x1000n0 for entry n, read from its ColorSchemeAtom.
struct SchemedSlide {
  // The file member is declared before the scheme and is complete when the atom at offset 8, just
  // past the padding, is read from it.
  SchemedSlide() : file(Stream()) { EXPECT_EQ(scheme.ReadColorSchemeAtom(&file.file, 8), NO_ERROR); }
  static StreamBytes Stream() {
    StreamBytes body;
    // Entry 3 becomes 0x100030; eight words of four bytes make a body of 32 bytes.
    for (uint32_t k = 0; k < 8; ++k) test::Add32(&body, 0x100000 | (k << 4));
    StreamBytes stream(8, 0);
    test::Append(&stream, test::RecordBytes(0, kColorSchemeAtom, body));
    return stream;
  }
  test::StreamFile file;
  DSlideColorScheme scheme;
};

// Packs red into the low byte, the same order as a plain colour word: 0x00336699 has red 0x99 and
// comes back as 0x336699.
uint32_t Resolve(DSlideColorScheme* scheme, IMasterColorSchemeSource* master, uint32_t colour, uint8_t* flag) {
  uint8_t r = 0, g = 0, b = 0;
  EXPECT_EQ(scheme->GetRGB(master, colour, flag, &r, &g, &b), NO_ERROR);
  return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}

TEST(SlideColorScheme, ColourWordsResolveThroughTheSlidesOwnSchemeOrItsMasters) {
  struct Case {
    const char* name;
    uint32_t colour;
    bool usesMaster;
    bool hasMaster;
    uint32_t rgb;
    uint8_t flag;
  };
  // The high byte picks the route. With 8, the low byte is the index, and 9 lies past the eight
  // entries, so that word is taken as plain with flag 8. With 5 and zeros below, the high byte
  // itself is the index.
  const Case cases[] = {
      {"scheme index 3 of the slide", 0x08000003, false, true, 0x100030, 0},
      {"scheme index 3 of the master", 0x08000003, true, true, 0x0000A4, 0},
      {"scheme index 3 without master: the default", 0x08000003, true, false, 0x000000, 0},
      {"scheme index 4 without master: the default", 0x08000004, true, false, 0xE3E0BB, 0},
      {"high byte 5 alone: scheme entry 5", 0x05000000, false, true, 0x100050, 0},
      {"high byte 5 with a low byte: plain, flag 5", 0x05000001, false, true, 0x000001, 5},
      {"high byte 0xFF: plain, flag 0", 0xFF123456, false, true, 0x123456, 0},
      {"high byte 0xFE: plain, flag 0", 0xFE00FF00, true, true, 0x00FF00, 0},
      {"high byte 8, low byte past the scheme", 0x08000009, false, true, 0x000009, 8},
      {"plain colour", 0x00336699, false, true, 0x336699, 0},
      {"high byte 0x42: flag 0x42", 0x42010203, false, true, 0x010203, 0x42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemedSlide slide;
    FakeMaster master;
    master.hasMaster = c.hasMaster;
    slide.scheme.SetUsesMasterScheme(c.usesMaster);
    // No row expects 0xEE, so a flag that GetRGB leaves unwritten fails the comparison.
    uint8_t flag = 0xEE;
    EXPECT_EQ(Resolve(&slide.scheme, &master, c.colour, &flag), c.rgb);
    EXPECT_EQ(flag, c.flag);
  }
}

TEST(SlideColorScheme, TheMastersSchemeIsFetchedOnce) {
  SchemedSlide slide;
  FakeMaster master;
  slide.scheme.SetUsesMasterScheme(true);
  uint8_t flag = 0;
  EXPECT_EQ(Resolve(&slide.scheme, &master, 0x08000000, &flag), 0x000001u);
  EXPECT_EQ(Resolve(&slide.scheme, &master, 0x08000007, &flag), 0x000008u);
  EXPECT_EQ(master.asked, 1);
  PowerPointColorScheme own;
  slide.scheme.GetColorScheme(&own);
  // Resolving through the master leaves the slide's own entries in place; the master's entry 7
  // would be 0x000008.
  EXPECT_EQ(own.colors[7], 0x100070u);
  uint8_t r, g, b;
  // The flag pointer is required even for a plain colour.
  EXPECT_EQ(slide.scheme.GetRGB(&master, 0, nullptr, &r, &g, &b), generalErrNULLPointer);
}

TEST(SlideColorScheme, ASlideWithoutSchemeAtomKeepsTheDefaults) {
  DSlideColorScheme scheme;
  PowerPointColorScheme colours;
  scheme.GetColorScheme(&colours);
  for (unsigned k = 0; k < 8; ++k) EXPECT_EQ(colours.colors[k], kDefaultColorScheme.colors[k]);
  StreamBytes stream(8, 0);
  // One byte short of the 32 that eight entries take.
  test::Append(&stream, test::RecordBytes(0, kColorSchemeAtom, StreamBytes(31, 1)));
  test::StreamFile file(stream);
  EXPECT_EQ(scheme.ReadColorSchemeAtom(&file.file, 8), ssdmErrBadContainerLength);
  // The stream has 8 + 8 + 31 = 47 bytes, so 7 remain at offset 40, fewer than a record header
  // needs.
  EXPECT_EQ(scheme.ReadColorSchemeAtom(&file.file, 40), vfileErrEOF);
}

TEST(SlideColorScheme, TheContainersOwnSchemeIsItsAtomOfInstanceOne) {
  // The fill bytes tell three atoms of one type apart: 0x11 has instance 6, 0x33 has instance 1
  // but sits in a child container, and 0x22 has instance 1 directly in the container.
  StreamBytes offered(32, 0x11), own(32, 0x22), nested = test::RecordBytes(0x10, kColorSchemeAtom, StreamBytes(32, 0x33));
  StreamBytes body = test::RecordBytes(0x60, kColorSchemeAtom, offered);
  test::Append(&body, test::RecordBytes(0x000F, 0x0FF0, nested));
  // Taken before the own atom is appended: 8 of padding, 8 of container header and 40 + 48 of
  // earlier children give 104.
  const uint32_t ownAt = 8 + 8 + static_cast<uint32_t>(body.size());
  test::Append(&body, test::RecordBytes(0x10, kColorSchemeAtom, own));
  StreamBytes stream(8, 0);
  test::Append(&stream, test::RecordBytes(0x000F, 0x03F8, body));
  test::StreamFile file(stream);
  uint32_t position = 7;
  ASSERT_EQ(DSlideColorScheme::FindColorSchemeAtom(&file.file, file.size, 8, &position), NO_ERROR);
  EXPECT_EQ(position, ownAt);
  DSlideColorScheme scheme;
  ASSERT_EQ(scheme.ReadColorSchemeAtom(&file.file, position), NO_ERROR);
  PowerPointColorScheme colours;
  scheme.GetColorScheme(&colours);
  EXPECT_EQ(colours.colors[0], 0x22222222u);
  StreamBytes bare(8, 0);
  test::Append(&bare, test::RecordBytes(0x000F, 0x03EE, test::RecordBytes(0x60, kColorSchemeAtom, offered)));
  test::StreamFile none(bare);
  // Finding no atom of instance 1 is not an error: the position, still 104 from the search above,
  // has to be set to 0.
  ASSERT_EQ(DSlideColorScheme::FindColorSchemeAtom(&none.file, none.size, 8, &position), NO_ERROR);
  EXPECT_EQ(position, 0u);
}

}  // namespace
}  // namespace lanternarium
