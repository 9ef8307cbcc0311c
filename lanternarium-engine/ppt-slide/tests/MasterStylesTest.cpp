#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lanternarium-engine/ppt-slide/tests/support/SlideBytes.h"
#include "lanternarium-engine/ppt/DPowerPointFile.h"
#include "lanternarium-engine/ppt/PptMasterStyles.h"
#include "package/tests/FakeExtender.h"
#include "platform/core/VFile.h"
#include "testsupport/TestSupport.h"

namespace lanternarium {
namespace {

using test::Bytes;
using test::Put16;
using test::Put32;

// A paragraph exception: the mask, then the u16 fields given in the order the layout reads them.
Bytes Para(uint32_t mask, const std::vector<uint16_t>& fields = {}) {
  Bytes out;
  Put32(&out, mask);
  for (uint16_t field : fields) Put16(&out, field);
  return out;
}

// A character exception of a size (0 = none) and a font (0xFFFF = none).
Bytes Char(uint16_t size, uint16_t font = 0xFFFF) {
  Bytes out;
  Put32(&out, (size != 0 ? 0x20000u : 0u) | (font != 0xFFFF ? 0x10000u : 0u));
  if (font != 0xFFFF) Put16(&out, font);
  if (size != 0) Put16(&out, size);
  return out;
}

// A TextMasterStyleAtom body of levels, each a paragraph and a character exception; text types 5 to 8
// carry a level number before each.
Bytes Body(uint16_t textType, const std::vector<std::pair<Bytes, Bytes>>& levels, uint16_t count = 0xFFFF) {
  Bytes out;
  Put16(&out, count != 0xFFFF ? count : static_cast<uint16_t>(levels.size()));
  for (size_t k = 0; k < levels.size(); ++k) {
    if (textType >= 5) Put16(&out, static_cast<uint16_t>(k));
    out.insert(out.end(), levels[k].first.begin(), levels[k].first.end());
    out.insert(out.end(), levels[k].second.begin(), levels[k].second.end());
  }
  return out;
}

struct OpenStyles {
  explicit OpenStyles(const std::vector<Bytes>& atoms, const std::vector<Bytes>& atoms9 = {})
      : folder(officina::test::MakeTempDir()) {
    test::SlideDeckSpec spec;
    spec.slides.resize(1);
    spec.masterStyleAtoms = atoms;
    spec.masterStyle9Atoms = atoms9;
    const test::SlideDeck deck = test::BuildSlideDeck(spec);
    const std::string path = folder + "/styles.ppt";
    EXPECT_TRUE(test::WritePresentation(path, deck.fixture.document, deck.fixture.currentUser));
    VFile file;
    EXPECT_EQ(file.Init(path.c_str()), NO_ERROR);
    EXPECT_EQ(model.OpenFile(&file, &extender), NO_ERROR);
  }
  ~OpenStyles() { model.CloseFile(); }

  PowerPointParaFormat Para(uint16_t type, uint16_t level) {
    PowerPointParaFormat out{};
    EXPECT_EQ(model.GetMasterParaStyle(type, level, &out), NO_ERROR);
    return out;
  }
  PowerPointCharFormat Char(uint16_t type, uint16_t level) {
    PowerPointCharFormat out{};
    EXPECT_EQ(model.GetMasterCharStyle(type, level, &out), NO_ERROR);
    return out;
  }

  std::string folder;
  officina::test::FakeExtender extender;
  DPowerPointFile model;
};

TEST(MasterStyles, LevelsInheritWithinAndAcrossTextTypes) {
  const Bytes title = Body(0, {{Para(0), Char(44, 1)}});
  // Body: level 0 bulleted in font 2 at 32 points; level 1 only indented.
  const Bytes body = Body(1, {{Para(0x0001 | 0x0400, {1, 360}), Char(32, 2)}, {Para(0x0400, {720}), Char(0)}});
  // Centred body: bullets only on level 0, nothing of its own on level 1.
  const Bytes centred = Body(5, {{Para(0x0001 | 0x0080, {0, 0x2022}), Char(0)}, {Para(0), Char(0)}});
  // Half body: level 1 described with a size only.
  const Bytes half = Body(7, {{Para(0), Char(20)}, {Para(0), Char(0, 3)}});
  OpenStyles styles({title, body, {}, {}, {}, centred, Body(6, {{Para(0), Char(50)}}), half});

  struct Case {
    const char* name;
    uint16_t type;
    uint16_t level;
    uint32_t paraFlags;
    uint16_t indent;
    uint16_t bulletChar;
    uint32_t charFlags;
    uint16_t size;
    uint16_t font;
  };
  const Case cases[] = {
      {"title level 0", 0, 0, 0, 0, 0, 0x2 | 0x8, 44, 1},
      {"body level 0", 1, 0, 0x1 | 0x2000, 360, 0, 0x2 | 0x8, 32, 2},
      // Level 1 starts as a copy of level 0 and lays its own exception over it.
      {"body level 1 from level 0", 1, 1, 0x1 | 0x2000, 720, 0, 0x2 | 0x8, 32, 2},
      {"body level 2 cleared", 1, 2, 0, 0, 0, 0, 0, 0},
      // Centred body: the body's level-0 sizes and fonts with its own bullets; level 1 from that result.
      {"centred body level 0", 5, 0, 0x1 | 0x2 | 0x2000, 360, 0x2022, 0x2 | 0x8, 32, 2},
      {"centred body level 1", 5, 1, 0x1 | 0x2 | 0x2000, 360, 0x2022, 0x2 | 0x8, 32, 2},
      // Half body: levels not copied downward; level 1 keeps what the body's load left and adds its font.
      {"half body level 0", 7, 0, 0x1 | 0x2000, 360, 0, 0x2 | 0x8, 20, 2},
      {"half body level 1", 7, 1, 0x1 | 0x2000, 720, 0, 0x2 | 0x8, 32, 3},
      // Centred title: from the title.
      {"centred title level 0", 6, 0, 0, 0, 0, 0x2 | 0x8, 50, 1},
      // No atom of its own and no base: empty.
      {"other", 4, 0, 0, 0, 0, 0, 0, 0},
  };
  // Asked in an order that loads and reloads the cache between types.
  for (int pass = 0; pass < 2; ++pass) {
    for (const Case& c : cases) {
      const PowerPointParaFormat para = styles.Para(c.type, c.level);
      const PowerPointCharFormat character = styles.Char(c.type, c.level);
      EXPECT_EQ(para.flags, c.paraFlags) << c.name;
      if (para.flags & kParaIndent) EXPECT_EQ(para.indent, c.indent) << c.name;
      if (para.flags & kParaBulletChar) EXPECT_EQ(para.bulletChar, c.bulletChar) << c.name;
      EXPECT_EQ(character.flags, c.charFlags) << c.name;
      if (character.flags & kCharSize) EXPECT_EQ(character.size, c.size) << c.name;
      if (character.flags & kCharFont) EXPECT_EQ(character.font, c.font) << c.name;
    }
  }
  PowerPointParaFormat para{};
  EXPECT_EQ(styles.model.GetMasterParaStyle(9, 0, &para), ssdmErrInvalidStyleIndex);
  EXPECT_EQ(styles.model.GetMasterParaStyle(1, 5, &para), ssdmErrInvalidStyleIndex);
  PowerPointCharFormat character{};
  EXPECT_EQ(styles.model.GetMasterCharStyle(1, 5, &character), ssdmErrInvalidStyleIndex);
  uint32_t offset = 0;
  EXPECT_EQ(styles.model.GetMasterStyleAtomReference(9, &offset), ssdmErrInvalidStyleIndex);
  EXPECT_EQ(styles.model.SetMasterStyleAtomReference(9, 0), ssdmErrInvalidStyleIndex);
}

TEST(MasterStyles, ExceptionLayoutEdges) {
  struct Case {
    const char* name;
    Bytes body;
    uint16_t type;
    uint16_t level;
    uint32_t paraFlags;
    uint16_t leftMargin;
    uint16_t tabCount;
    uint16_t lastLevelSize;  // the size of the last described level's characters
  };
  Bytes tabs40;
  {
    Bytes para = Para(0x100000 | 0x0100);
    Put16(&para, 5);  // left margin
    Put16(&para, 40);
    for (uint32_t k = 0; k < 40; ++k) Put32(&para, 100 * (k + 1));
    tabs40 = Body(1, {{Para(0), Char(10)}, {Para(0), Char(11)}, {para, Char(12)}, {Para(0), Char(13)}});
  }
  std::vector<std::pair<Bytes, Bytes>> seven;
  for (uint16_t k = 0; k < 7; ++k) seven.push_back({Para(0x0100, {static_cast<uint16_t>(10 * k)}), Char(static_cast<uint16_t>(20 + k))});
  const Case cases[] = {
      // The published layout reads a left margin under 0x100 on every level, level 0 included.
      {"left margin on level 0", Body(1, {{Para(0x0100, {77}), Char(9)}}), 1, 0, kParaLeftMargin, 77, 0, 9},
      // 40 tab stops on level 2: 32 kept, the others passed over; the next level reads on.
      {"40 tab stops", tabs40, 1, 2, kParaLeftMargin | kParaTabStops, 5, 32, 12},
      {"level after 40 tab stops", tabs40, 1, 3, kParaLeftMargin | kParaTabStops, 5, 32, 13},
      // Seven levels: five kept, the body read to its end.
      {"seven levels", Body(1, seven), 1, 4, kParaLeftMargin, 40, 0, 24},
      // A level count above the levels present: reading stops at the end.
      {"count beyond the body", Body(1, {{Para(0), Char(8)}}, 4), 1, 1, 0, 0, 0, 0},
      // A cut exception: what was read before the cut stays.
      {"cut character exception", Bytes{1, 0, 0x00, 0x01, 0, 0, 0x37, 0x00, 0x00, 0x00, 0x02, 0x00}, 1, 0,
       kParaLeftMargin, 0x37, 0, 0},
  };
  for (const Case& c : cases) {
    PowerPointParaFormat paras[kMasterStyleLevels] = {};
    PowerPointCharFormat chars[kMasterStyleLevels] = {};
    const uint32_t taken = DecodeTxMasterStyleBody(c.body.data(), static_cast<uint32_t>(c.body.size()), c.type, paras, chars);
    EXPECT_EQ(taken, c.body.size()) << c.name;
    EXPECT_EQ(paras[c.level].flags, c.paraFlags) << c.name;
    EXPECT_EQ(paras[c.level].leftMargin, c.leftMargin) << c.name;
    EXPECT_EQ(paras[c.level].tabCount, c.tabCount) << c.name;
    EXPECT_EQ(chars[c.level].size, c.lastLevelSize) << c.name;
  }
  PowerPointParaFormat paras[kMasterStyleLevels] = {};
  PowerPointCharFormat chars[kMasterStyleLevels] = {};
  EXPECT_EQ(DecodeTxMasterStyleBody(tabs40.data(), static_cast<uint32_t>(tabs40.size()), 1, paras, chars), tabs40.size());
  EXPECT_EQ(paras[2].tabStops[31], 3200u);
  EXPECT_EQ(DecodeTxMasterStyleBody(nullptr, 9, 1, paras, chars), 0u);
}

TEST(MasterStyles, ExtendedLevels) {
  auto level = [](uint32_t mask, std::vector<uint16_t> fields) {
    Bytes out;
    Put32(&out, mask);
    for (uint16_t field : fields) Put16(&out, field);
    Put32(&out, 0);  // the character part
    return out;
  };
  Bytes body;
  Put16(&body, 3);
  for (const Bytes& part : {level(0x800000 | 0x1000000, {4, 1, 3}), level(0x800000 | 0x2000000, {6, 0}),
                            level(0x2000000, {9})})
    body.insert(body.end(), part.begin(), part.end());
  PowerPointExtendedParaFormat levels[kMasterStyleLevels] = {};
  DecodeTxMasterStyle9Body(body.data(), static_cast<uint32_t>(body.size()), levels);
  EXPECT_EQ(levels[0].flags, kExtPictureBullet | kExtNumbering);
  EXPECT_EQ(levels[0].pictureBullet, 4);
  EXPECT_EQ(levels[0].numbering, 0x00030001u);
  // A start number of 0 takes the picture bullet back.
  EXPECT_EQ(levels[1].flags, kExtStartNumber);
  EXPECT_EQ(levels[1].pictureBullet, 0);
  EXPECT_EQ(levels[2].flags, kExtStartNumber);
  EXPECT_EQ(levels[2].startNumber, 9);
  for (uint16_t count : {0, 6}) {
    Bytes bad = body;
    bad[0] = static_cast<uint8_t>(count);
    PowerPointExtendedParaFormat none[kMasterStyleLevels] = {};
    DecodeTxMasterStyle9Body(bad.data(), static_cast<uint32_t>(bad.size()), none);
    EXPECT_EQ(none[0].flags, 0u) << count;
  }
  // Through the model: the body type's extended levels stay for half body, which has none.
  OpenStyles styles({{}, Body(1, {{Para(0), Char(30)}}), {}, {}, {}, {}, {}, Body(7, {{Para(0), Char(20)}})},
                    {{}, body});
  PowerPointExtendedParaFormat out{};
  ASSERT_EQ(styles.model.GetMasterExtendedParaStyle(7, 0, &out), NO_ERROR);
  EXPECT_EQ(out.pictureBullet, 4);
  ASSERT_EQ(styles.model.GetMasterExtendedParaStyle(1, 2, &out), NO_ERROR);
  EXPECT_EQ(out.startNumber, 9);
  EXPECT_EQ(styles.model.GetMasterExtendedParaStyle(1, 5, &out), ssdmErrInvalidStyleIndex);
}

}  // namespace
}  // namespace lanternarium
