/*
 * Checks the functions that edit and build grpprls, the byte strings of sprms (a two-byte
 * little-endian opcode, then its operand). Inputs and expected results are assembled with the same
 * Sprm, Join and Le16/Le32 helpers, so a comparison covers the order of the sprms as well as their
 * values. The first tests merge, replace and remove sprms in caller-owned buffers, where the
 * length is passed by pointer and updated. The next ones turn paragraph and character formats into
 * sprms plus a list of opcodes to remove. The last ones read information back out: revision marks,
 * picture sprms and list numbers.
 */
#include <gtest/gtest.h>

#include "lettrino-engine/store/sprm/ApplySprm.h"
#include "lettrino-engine/store/sprm/ComputeGrpprl.h"
#include "lettrino-engine/store/sprm/GrpprlBuffer.h"
#include "lettrino-engine/store/sprm/GrpprlEdit.h"
#include "lettrino-engine/store/sprm/GrpprlScan.h"
#include "lettrino-engine/store/sprm/SprmDecoding.h"
#include "lettrino-engine/store/sprm/tests/SprmTestSupport.h"

namespace lettrino {
namespace {

using test::Bytes;
using test::FakeSprmProvider;
using test::Join;
using test::Le16;
using test::Le32;
using test::Sprm;

// One row of the merge table: base is the existing grpprl, add holds sprms that win over it, and
// remove lists opcodes to drop from base even when add has no replacement. The expected bytes are
// compared for failing rows too, because a refused merge can still produce output.
struct MergeCase {
  const char* name;
  Bytes base, add;
  std::vector<uint16_t> remove;
  BrmResult result;
  Bytes expected;
};

// The merged result is what survives of base, in its old order, followed by add. In "every
// occurrence overridden" both 0x0835 sprms leave base, 0x0836 stays, and the single 0x0835 from
// add goes last.
TEST(GrpprlEdit, MergeGrpprl) {
  // A 0x6646 sprm left in base blocks the merge: the output is that sprm alone, without the 0x2403
  // of either side, and the result is wdmErrCantMergeHugePapx. If add brings its own 0x6646, or
  // the remove list names it, the base one is gone and the merge runs normally.
  const Bytes huge = Sprm(0x6646, Le32(64));
  const MergeCase cases[] = {
      {"add overrides base", Join({Sprm(0x0835, {1}), Sprm(0x4A43, Le16(24))}), Sprm(0x0835, {0}), {}, NO_ERROR,
       Join({Sprm(0x4A43, Le16(24)), Sprm(0x0835, {0})})},
      {"remove list without add", Join({Sprm(0x2A0C, {7}), Sprm(0x0835, {1}), Sprm(0x2A0C, {3})}), {}, {0x2A0C},
       NO_ERROR, Sprm(0x0835, {1})},
      {"every occurrence overridden", Join({Sprm(0x0835, {1}), Sprm(0x0835, {0}), Sprm(0x0836, {1})}),
       Sprm(0x0835, {1}), {}, NO_ERROR, Join({Sprm(0x0836, {1}), Sprm(0x0835, {1})})},
      {"trailing odd byte cut", Join({Sprm(0x0835, {1}), {0x36}}), Sprm(0x0836, {1}), {}, NO_ERROR,
       Join({Sprm(0x0835, {1}), Sprm(0x0836, {1})})},
      {"huge PAPX kept", Join({Sprm(0x2403, {1}), huge}), Sprm(0x2403, {2}), {}, wdmErrCantMergeHugePapx, huge},
      {"huge PAPX replaced by add", Join({Sprm(0x2403, {1}), huge}), Sprm(0x6646, Le32(8)), {}, NO_ERROR,
       Join({Sprm(0x2403, {1}), Sprm(0x6646, Le32(8))})},
      {"huge PAPX removed", Join({huge, Sprm(0x2403, {1})}), {}, {0x6646}, NO_ERROR, Sprm(0x2403, {1})},
      {"empty base", {}, Sprm(0x0835, {1}), {}, NO_ERROR, Sprm(0x0835, {1})},
  };
  for (const MergeCase& c : cases) {
    uint8_t out[64] = {};
    unsigned outLength = 0;
    // Rows with an empty base, add or remove list pass a zero count, and data() of an empty vector
    // may be null, so the count has to decide whether the pointer is read.
    EXPECT_EQ(c.result, MergeGrpprl(c.base.data(), unsigned(c.base.size()), c.add.data(), unsigned(c.add.size()), out,
                                    &outLength, sizeof(out), c.remove.data(), unsigned(c.remove.size())))
        << c.name;
    EXPECT_EQ(c.expected, Bytes(out, out + outLength)) << c.name;
  }
}

// No opcode is shared, so the result would need 7 + 7 = 14 bytes against a capacity of 10. The
// 0xAB fill and the starting length of 3 are sentinels: a merge that wrote part of its output
// before noticing the overflow would disturb them.
TEST(GrpprlEdit, MergeRefusesWhatDoesNotFitAndKeepsTheBuffer) {
  const Bytes base = Join({Sprm(0x0835, {1}), Sprm(0x4A43, Le16(24))});
  const Bytes add = Join({Sprm(0x0836, {1}), Sprm(0x4A4F, Le16(2))});
  uint8_t out[10];
  std::fill(out, out + 10, 0xAB);
  unsigned outLength = 3;
  EXPECT_EQ(generalErrInvalidParameter,
            MergeGrpprl(base.data(), unsigned(base.size()), add.data(), unsigned(add.size()), out, &outLength,
                        sizeof(out), nullptr, 0));
  EXPECT_EQ(3u, outLength);
  for (uint8_t b : out) EXPECT_EQ(0xAB, b);
}

// Every sprm of base is overridden by its equal in add, so the output is add itself, 3 + 4 + 13 =
// 20 bytes. The 0xCA71 operand carries its own count byte, 10, which makes this cover a
// variable-length sprm as well.
TEST(GrpprlEdit, MergeWithItselfChangesNothing) {
  const Bytes g = Join({Sprm(0x0835, {1}), Sprm(0x4A43, Le16(24)), Sprm(0xCA71, Join({{10}, Bytes(10, 3)}))});
  uint8_t out[kChpxCapacity];
  unsigned outLength = 0;
  ASSERT_EQ(NO_ERROR, MergeGrpprl(g.data(), unsigned(g.size()), g.data(), unsigned(g.size()), out, &outLength,
                                  sizeof(out), nullptr, 0));
  EXPECT_EQ(g, Bytes(out, out + outLength));
}

TEST(GrpprlEdit, ReplaceAndRemove) {
  uint8_t g[16] = {};
  unsigned length = 0;
  // Replacing a sprm that is absent appends it, so this also builds a grpprl from length 0.
  ASSERT_EQ(NO_ERROR, ReplaceSprm(0x4A43, Le16(24).data(), 2, g, &length, sizeof(g), false));
  EXPECT_EQ(Sprm(0x4A43, Le16(24)), Bytes(g, g + length));
  // For a variable-length sprm the operand passed in includes its count byte: 4 plus four bytes
  // makes 5. The grpprl grows to 4 + 7 = 11 bytes, then shrinks to 4 + 4 = 8 when the two-byte
  // operand takes its place.
  const Bytes shd = Join({{4}, Le32(0x01020304)});
  ASSERT_EQ(NO_ERROR, ReplaceSprm(0xC6AA, shd.data(), 5, g, &length, sizeof(g), false));
  const Bytes smaller = {1, 9};
  ASSERT_EQ(NO_ERROR, ReplaceSprm(0xC6AA, smaller.data(), 2, g, &length, sizeof(g), false));
  EXPECT_EQ(Join({Sprm(0x4A43, Le16(24)), Sprm(0xC6AA, {1, 9})}), Bytes(g, g + length));
  // A growth past the capacity is refused and changes nothing.
  const Bytes big = Join({{12}, Bytes(12, 7)});
  // The new sprm would take 2 + 13 = 15 bytes, 19 together with the 0x4A43 sprm, while the
  // capacity given is 12.
  EXPECT_EQ(generalErrInvalidParameter, ReplaceSprm(0xC6AA, big.data(), 13, g, &length, 12, false));
  EXPECT_EQ(Join({Sprm(0x4A43, Le16(24)), Sprm(0xC6AA, {1, 9})}), Bytes(g, g + length));

  Bytes three = Join({Sprm(0x0835, {1}), Sprm(0x0836, {1}), Sprm(0x0835, {0}), Sprm(0x0835, {1})});
  unsigned n = unsigned(three.size());
  // The last argument selects between one occurrence and all of them. Of 12 bytes the first call
  // takes out one three-byte sprm, leaving 9, and the second takes out the two that remain,
  // leaving 3.
  ASSERT_EQ(NO_ERROR, RemoveSprm(0x0835, three.data(), &n, false, false));
  EXPECT_EQ(9u, n);
  ASSERT_EQ(NO_ERROR, RemoveSprm(0x0835, three.data(), &n, false, true));
  EXPECT_EQ(Sprm(0x0836, {1}), Bytes(three.begin(), three.begin() + n));
  // Removing an opcode that is not there counts as success and leaves the length alone.
  ASSERT_EQ(NO_ERROR, RemoveSprm(0x0835, three.data(), &n, false, true));
  EXPECT_EQ(3u, n);
  // A paragraph grpprl's istd is never taken for a sprm.
  Bytes papx = Join({Le16(0x2403), Sprm(0x2403, {1})});
  // The istd is given the same value as the opcode being removed. With the fourth argument true
  // the scan starts after those two bytes, so of 5 bytes only the real sprm goes and the 2 of the
  // istd stay.
  unsigned p = unsigned(papx.size());
  ASSERT_EQ(NO_ERROR, RemoveSprm(0x2403, papx.data(), &p, true, true));
  EXPECT_EQ(2u, p);
}

// Out-of-range values are adjusted rather than refused, and the adjusted value is written back
// into the format as well as into the sprms.
TEST(GrpprlEdit, ComputeParagraphGrpprl) {
  DParaFormat f;
  for (unsigned a = 0; a <= 9; ++a) f.SetAttributeChange(a, true);
  f.alignment = 1;
  // Above the limit of 31680, so both right-indent sprms and the field itself end up at 31680.
  f.rightIndent = 40000;
  f.leftIndent = 360;
  // The hanging indent is added to the left one, 360 + 360 = 720, and the first line then gets the
  // negative offset -360, which puts it back at 360.
  f.hangingIndent = 360;
  f.spaceBefore = 99999;
  f.spaceAfter = 120;
  f.SetLineSpacing(1, false, false);
  // Levels in the format count from 1 and those in the sprm from 0: level 0 is raised to 1, then
  // stored as 0 in 0x260A.
  f.listLevel = 0;
  f.list = 3;
  uint8_t out[kPapxCapacity];
  unsigned length = 0;
  uint16_t remove[kComputeRemoveListSize];
  // Starts at a wrong value to show that the count is set by the call, not added to.
  unsigned removeCount = 9;
  ASSERT_EQ(NO_ERROR, ComputeGrpprl(&f, out, &length, sizeof(out), remove, &removeCount));
  const Bytes expected =
      Join({Sprm(0x2403, {1}), Sprm(0x2461, {1}), Sprm(0x840E, Le16(31680)), Sprm(0x845D, Le16(31680)),
            Sprm(0x840F, Le16(720)), Sprm(0x845E, Le16(720)), Sprm(0x8411, Le16(-360)), Sprm(0x8460, Le16(-360)),
            Sprm(0xA413, Le16(31680)), Sprm(0x245B, {0}), Sprm(0xA414, Le16(120)), Sprm(0x245C, {0}),
            Sprm(0x6412, Join({Le16(2), Le16(1)})),
            Sprm(0x260A, {0}), Sprm(0x460B, Le16(3))});
  EXPECT_EQ(expected, Bytes(out, out + length));
  EXPECT_EQ(31680, f.rightIndent);
  EXPECT_EQ(2u, f.lineSpacing);
  EXPECT_EQ(1, f.listLevel);
  // The explicit spacing before and after each come with a sprm set to 0, 0x245B and 0x245C. The
  // same opcodes are reported for removal, so that a caller can strip them from an existing
  // grpprl.
  ASSERT_EQ(2u, removeCount);
  EXPECT_EQ(0x245B, remove[0]);
  EXPECT_EQ(0x245C, remove[1]);
  // Too small a buffer gives a code.
  unsigned small = 0;
  EXPECT_EQ(generalErrInvalidParameter, ComputeGrpprl(&f, out, &small, 10, nullptr, nullptr));
}

// The font name is resolved through the provider to index 2, which is stored in the format and
// flagged as changed. The size 5000 is cut to 3276. Colour 0xFF0000 is written twice, as palette
// index 6 and as 0x0000FF, since the sprm holds red and blue in swapped order.
TEST(GrpprlEdit, ComputeCharacterGrpprl) {
  FakeSprmProvider provider;
  DCharFormat f;
  f.SetAttributeChange(DCharFormat::kFontName, true);
  f.fontName.SetString("Arial", 5, VString::kEncodingWindows1252);
  f.SetAttributeChange(DCharFormat::kSize, true);
  f.size = 5000;
  f.SetAttributeChange(DCharFormat::kBold, true);
  f.bold = 1;
  f.SetAttributeChange(DCharFormat::kColour, true);
  f.colour = 0xFF0000;
  // The background is flagged as changed but no highlight is set, so neutral shading is written
  // and 0x2A0C is put on the remove list to take away an older highlight.
  f.SetAttributeChange(DCharFormat::kBackground, true);
  uint8_t out[kChpxCapacity];
  unsigned length = 0;
  uint16_t remove[kComputeRemoveListSize];
  unsigned removeCount = 0;
  ASSERT_EQ(NO_ERROR, ComputeGrpprl(&f, &provider, out, &length, sizeof(out), remove, &removeCount));
  EXPECT_EQ(2, f.fontIndex);
  EXPECT_TRUE(f.GetAttributeChange(DCharFormat::kFontIndex));
  const Bytes expected = Join({Sprm(0x4A43, Le16(3276)), Sprm(0x4A4F, Le16(2)), Sprm(0x0835, {1}), Sprm(0x2A42, {6}),
                               Sprm(0x6870, Le32(0x0000FF)), Sprm(0x4866, Le16(1 | (8 << 5))),
                               Sprm(0xCA71, Join({{10}, Le32(0), Le32(0xFFFFFF), Le16(0)}))});
  EXPECT_EQ(expected, Bytes(out, out + length));
  ASSERT_EQ(1u, removeCount);
  EXPECT_EQ(0x2A0C, remove[0]);
  // An unknown font name is reported, the grpprl still built.
  DCharFormat unknown;
  unknown.SetAttributeChange(DCharFormat::kFontName, true);
  unknown.fontName.SetString("Nowhere", 7, VString::kEncodingWindows1252);
  unknown.SetAttributeChange(DCharFormat::kItalic, true);
  unknown.italic = 1;
  length = 0;
  // The error code does not mean that the output is unusable: the font is left out while the
  // italic sprm is complete and counted in length.
  EXPECT_EQ(generalErrItemNotFound, ComputeGrpprl(&unknown, &provider, out, &length, sizeof(out), nullptr, nullptr));
  EXPECT_EQ(Sprm(0x0836, {1}), Bytes(out, out + length));
}

// Flags one attribute per case and expects the sprms of that attribute alone. A flagged attribute
// left at its default still yields a sprm, as strike does with operand 0, because that is how
// formatting gets switched off.
TEST(GrpprlEdit, ComputeCharacterGrpprlPerAttribute) {
  FakeSprmProvider provider;
  const struct {
    const char* name;
    // Captureless lambdas convert to this plain function pointer, which lets the table hold a
    // different setup for each row.
    void (*set)(DCharFormat*);
    Bytes expected;
  } cases[] = {
      {"italic",
       [](DCharFormat* f) {
         f->italic = 1;
         f->SetAttributeChange(DCharFormat::kItalic, true);
       },
       Sprm(0x0836, {1})},
      {"strike", [](DCharFormat* f) { f->SetAttributeChange(DCharFormat::kStrike, true); }, Sprm(0x0837, {0})},
      {"double strike",
       [](DCharFormat* f) {
         f->doubleStrike = 1;
         f->SetAttributeChange(DCharFormat::kDoubleStrike, true);
       },
       Sprm(0x2A53, {1})},
      {"small caps",
       [](DCharFormat* f) {
         f->smallCaps = 1;
         f->SetAttributeChange(DCharFormat::kSmallCaps, true);
       },
       Sprm(0x083A, {1})},
      {"caps",
       [](DCharFormat* f) {
         f->allCaps = 1;
         f->SetAttributeChange(DCharFormat::kAllCaps, true);
       },
       Sprm(0x083B, {1})},
      {"superscript",
       [](DCharFormat* f) {
         f->verticalPosition = 1;
         f->SetAttributeChange(DCharFormat::kSuperscript, true);
       },
       Sprm(0x2A48, {1})},
      {"subscript",
       [](DCharFormat* f) {
         f->verticalPosition = 2;
         f->SetAttributeChange(DCharFormat::kSubscript, true);
       },
       Sprm(0x2A48, {2})},
      {"normal position", [](DCharFormat* f) { f->SetAttributeChange(DCharFormat::kSubscript, true); },
       Sprm(0x2A48, {0})},
      {"underline",
       [](DCharFormat* f) {
         f->underline = 3;
         f->SetAttributeChange(DCharFormat::kUnderline, true);
       },
       Sprm(0x2A3E, {3})},
      {"style",
       [](DCharFormat* f) {
         f->styleIndex = 4;
         f->SetAttributeChange(DCharFormat::kStyle, true);
       },
       Sprm(0x4A30, Le16(104))},
      {"size at least 2",
       [](DCharFormat* f) {
         f->size = 0;
         f->SetAttributeChange(DCharFormat::kSize, true);
       },
       Sprm(0x4A43, Le16(2))},
      {"font for all scripts",
       [](DCharFormat* f) {
         f->fontIndex = 5;
         f->allScripts = 1;
         f->SetAttributeChange(DCharFormat::kFontIndex, true);
       },
       Join({Sprm(0x4A4F, Le16(5)), Sprm(0x4A51, Le16(5)), Sprm(0x286F, {0})})},
      {"highlight",
       [](DCharFormat* f) {
         f->highlight = 0xFFFF00;
         f->SetAttributeChange(DCharFormat::kBackground, true);
       },
       Join({Sprm(0x2A0C, {7}), Sprm(0x4866, Le16(1 | (8 << 5))),
             Sprm(0xCA71, Join({{10}, Le32(0), Le32(0xFFFFFF), Le16(0)}))})},
      {"shading",
       [](DCharFormat* f) {
         // Blue and green map to palette indexes 2 and 4, packed with the pattern as 2 | (4 << 5)
         // | (12 << 10). In the longer 0xCA71 form blue becomes 0xFF0000 through the byte swap,
         // while green reads the same either way.
         uint32_t fore = 0x0000FF, back = 0x00FF00;
         uint16_t pattern = 12;
         f->SetAdvancedTextBackground(nullptr, &fore, &back, &pattern);
         f->SetAttributeChange(DCharFormat::kBackground, true);
       },
       Join({Sprm(0x4866, Le16(2 | (4 << 5) | (12 << 10))),
             Sprm(0xCA71, Join({{10}, Le32(0xFF0000), Le32(0x00FF00), Le16(12)}))})},
  };
  for (const auto& c : cases) {
    // A fresh format per case keeps change flags from leaking into the next one.
    DCharFormat f;
    c.set(&f);
    uint8_t out[kChpxCapacity];
    unsigned length = 0;
    uint16_t remove[kComputeRemoveListSize];
    unsigned removeCount = 0;
    // A failure has to end the test here, because out is not initialised and the checks below read
    // from it.
    ASSERT_EQ(NO_ERROR, ComputeGrpprl(&f, &provider, out, &length, sizeof(out), remove, &removeCount)) << c.name;
    EXPECT_EQ(c.expected, Bytes(out, out + length)) << c.name;
    // Shading without a highlight also asks for the highlight sprms to go.
    EXPECT_EQ(f.GetAttributeChange(DCharFormat::kBackground) && f.highlight == DCharFormat::kNoColour ? 1u : 0u,
              removeCount)
        << c.name;
  }
}

// An author only counts when its flag sprm is present: 0x4863 names author 4, but without 0x0800
// the delete author stays unset. The 0xCA57 operand is a count of 7, a flag byte, the author 5 and
// four date bytes.
TEST(GrpprlEdit, Revisions) {
  const Bytes g = Join({Sprm(0x0801, {1}), Sprm(0x4804, Le16(3)), Sprm(0x6805, Le32(0x12345678)),
                        Sprm(0x4863, Le16(4)), Sprm(0xCA57, Join({{7, 1}, Le16(5), Bytes(4, 0)}))});
  ChpxRevisions r;
  ASSERT_EQ(NO_ERROR, ScanChpxGrpprlForRevisions(g.data(), unsigned(g.size()), &r));
  EXPECT_EQ(3u, r.insertAuthor);
  EXPECT_EQ(kNoRevisionAuthor, r.deleteAuthor);  // no 0x0800
  EXPECT_EQ(5u, r.propertyAuthor);
  EXPECT_EQ(0x12345678u, r.insertDate);
  // One byte is too short for an opcode, which is accepted as a grpprl without revisions. The
  // record still holds the earlier results, so this also shows that it is reset at the start of a
  // scan.
  ASSERT_EQ(NO_ERROR, ScanChpxGrpprlForRevisions(g.data(), 1, &r));
  EXPECT_EQ(kNoRevisionAuthor, r.insertAuthor);
}

// What is kept depends on the whole grpprl. 0x0855 is dropped in the first input but kept in the
// second, where 0x6A03 follows later, so that choice cannot be made in a single forward pass
// without looking ahead. With 0x2A83 present everything is kept, even the 0x0835 sprm.
TEST(GrpprlEdit, ExtractPictureAndRevisionSprms) {
  const Bytes revision = Join({Sprm(0x0801, {1}), Sprm(0x4804, Le16(1))});
  const Bytes plain = Join({Sprm(0x0835, {1}), revision, Sprm(0x0855, {1})});
  uint8_t out[64];
  unsigned n = 0;
  ASSERT_EQ(NO_ERROR, ExtractPicAndTrackChangesSprms(plain.data(), unsigned(plain.size()), out, &n));
  EXPECT_EQ(revision, Bytes(out, out + n));
  const Bytes picture = Join({Sprm(0x0855, {1}), Sprm(0x0835, {1}), Sprm(0x6A03, Le32(9))});
  // n still holds 7 from the call before; output starts again at the front of the buffer and n is
  // overwritten.
  ASSERT_EQ(NO_ERROR, ExtractPicAndTrackChangesSprms(picture.data(), unsigned(picture.size()), out, &n));
  EXPECT_EQ(Join({Sprm(0x0855, {1}), Sprm(0x6A03, Le32(9))}), Bytes(out, out + n));
  const Bytes marker = Join({Sprm(0x0835, {1}), Sprm(0x2A83, {2}), Sprm(0x0801, {1})});
  ASSERT_EQ(NO_ERROR, ExtractPicAndTrackChangesSprms(marker.data(), unsigned(marker.size()), out, &n));
  EXPECT_EQ(marker, Bytes(out, out + n));
}

// When the list number is rejected, as 0x07FF and 6 are with this provider, the level is cleared
// with it. When there is no list sprm at all, the list is 0 but the level 3 is still reported.
TEST(GrpprlEdit, AutoListSprm) {
  FakeSprmProvider provider;
  const struct {
    Bytes grpprl;
    unsigned ilfo, ilvl;
  } cases[] = {{Join({Sprm(0x460B, Le16(2)), Sprm(0x260A, {3})}), 2, 3},
               {Join({Sprm(0x460B, Le16(0x07FF)), Sprm(0x260A, {3})}), 0, 0},
               {Join({Sprm(0x460B, Le16(6)), Sprm(0x260A, {3})}), 0, 0},
               {Sprm(0x260A, {3}), 0, 3}};
  for (const auto& c : cases) {
    // Starting from 9 makes a result of 0 prove that the function wrote it.
    unsigned ilfo = 9, ilvl = 9;
    ASSERT_EQ(NO_ERROR, GetAutoListSprm(&provider, c.grpprl.data(), unsigned(c.grpprl.size()), &ilfo, &ilvl));
    EXPECT_EQ(c.ilfo, ilfo);
    EXPECT_EQ(c.ilvl, ilvl);
  }
}

}  // namespace
}  // namespace lettrino
