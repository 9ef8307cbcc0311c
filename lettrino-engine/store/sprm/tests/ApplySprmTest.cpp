/*
 * Checks that grpprls given as bytes reach the right fields of the paragraph, character, table and
 * section records, and that out-of-range, short or foreign sprms do no damage. The tests join
 * opcodes and operands into a byte vector, let Apply run it onto default or prepared records, and
 * compare the fields afterwards. Null stands for a record the caller does not want. Some tests
 * apply several grpprls to the same record, so their later expectations rest on the earlier steps.
 * The tab stop helpers and the single-sprm entry point are also called directly.
 */
#include <gtest/gtest.h>

#include "lettrino-engine/store/sprm/ApplySprm.h"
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

// The fallback provider lives for one call, so nothing it holds carries over to the next grpprl.
BrmResult Apply(const Bytes& g, wdSmallPAP* pap, wdSmallCHP* chp, wdSmallTAP* tap, wdSmallSEP* sep,
                FakeSprmProvider* provider = nullptr) {
  FakeSprmProvider fallback;
  return ApplyGrpprl(provider ? provider : &fallback, g.data(), unsigned(g.size()), pap, chp, tap, sep);
}

// One grpprl sets nearly every field checked here, so a wrong operand length for one sprm would
// also upset those after it.
TEST(ApplySprm, ParagraphSprms) {
  const Bytes g = Join({Sprm(0x2403, {2}), Sprm(0x2405, {1}), Sprm(0x2406, {1}), Sprm(0x2407, {1}),
                        Sprm(0x260A, {3}), Sprm(0x460B, Le16(4)), Sprm(0x840E, Le16(-200)), Sprm(0x840F, Le16(720)),
                        Sprm(0x8411, Le16(-360)), Sprm(0x6412, Join({Le16(-300), Le16(0)})),
                        Sprm(0xA413, Le16(120)), Sprm(0xA414, Le16(240)), Sprm(0x2416, {1}), Sprm(0x2417, {1}),
                        Sprm(0x242A, {1}), Sprm(0x2431, {1}), Sprm(0x245B, {1}), Sprm(0x245C, {1}),
                        Sprm(0x4600, Le16(7))});
  wdSmallPAP pap;
  ASSERT_EQ(NO_ERROR, Apply(g, &pap, nullptr, nullptr, nullptr));
  EXPECT_EQ(2, pap.jc);
  EXPECT_EQ(1, pap.fKeep);
  EXPECT_EQ(1, pap.fKeepFollow);
  EXPECT_EQ(1, pap.fPageBreakBefore);
  EXPECT_EQ(3, pap.ilvl);
  EXPECT_EQ(4, pap.ilfo);
  // -200 is stored as 0xFF38 and has to be sign-extended; read unsigned it would be 65336.
  EXPECT_EQ(-200, pap.dxaRight);
  EXPECT_EQ(720, pap.dxaLeft);
  EXPECT_EQ(-360, pap.dxaLeft1);
  // The 0x6412 operand holds two 16-bit values, the line height and the multiple flag; the
  // negative height comes through with its sign.
  EXPECT_EQ(-300, pap.dyaLine);
  EXPECT_EQ(0, pap.fMultLinespace);
  EXPECT_EQ(120u, pap.dyaBefore);
  EXPECT_EQ(240u, pap.dyaAfter);
  EXPECT_EQ(1, pap.fDyaBeforeAuto);
  EXPECT_EQ(1, pap.fDyaAfterAuto);
  EXPECT_EQ(1, pap.fInTable);
  // No operand here gives a nesting depth; it becomes 1 along with the in-table flag.
  EXPECT_EQ(1, pap.itap);
  EXPECT_EQ(1, pap.fTtp);
  EXPECT_EQ(1, pap.fNoAutoHyph);
  EXPECT_EQ(1, pap.fWidowControl);
  EXPECT_EQ(7, pap.istd);
}

// An out-of-range operand still yields NO_ERROR. The cases set a valid value first, so that
// keeping it can be told from falling back to the default: ilfo and ilvl keep the earlier value,
// while istd 20 turns 5 into 0. The relative indent is clamped: 100 - 300 gives 0, not -200, and
// 100 + 300 gives 400.
TEST(ApplySprm, RangeChecksCorrectSilently) {
  const struct {
    const char* name;
    Bytes grpprl;
    int istd, ilvl, ilfo, dxaLeft;
  } cases[] = {
      {"ilfo 0x07FF kept", Join({Sprm(0x460B, Le16(2)), Sprm(0x460B, Le16(0x07FF))}), 0, 0, 2, 0},
      {"ilfo above the lists kept", Join({Sprm(0x460B, Le16(2)), Sprm(0x460B, Le16(6))}), 0, 0, 2, 0},
      {"ilvl 9 kept", Join({Sprm(0x260A, {4}), Sprm(0x260A, {9})}), 0, 4, 0, 0},
      {"istd at the style count", Join({Sprm(0x4600, Le16(5)), Sprm(0x4600, Le16(20))}), 0, 0, 0, 0},
      {"nest never negative", Join({Sprm(0x840F, Le16(100)), Sprm(0x4610, Le16(-300))}), 0, 0, 0, 0},
      {"nest adds", Join({Sprm(0x840F, Le16(100)), Sprm(0x4610, Le16(300))}), 0, 0, 0, 400},
  };
  for (const auto& c : cases) {
    wdSmallPAP pap;
    EXPECT_EQ(NO_ERROR, Apply(c.grpprl, &pap, nullptr, nullptr, nullptr)) << c.name;
    EXPECT_EQ(c.istd, pap.istd) << c.name;
    EXPECT_EQ(c.ilvl, pap.ilvl) << c.name;
    EXPECT_EQ(c.ilfo, pap.ilfo) << c.name;
    EXPECT_EQ(c.dxaLeft, pap.dxaLeft) << c.name;
  }
  wdSmallCHP chp;
  chp.istd = 3;
  // For a character style the same index 20 gives 10, neither the earlier 3 nor the 0 that a
  // paragraph gets.
  EXPECT_EQ(NO_ERROR, Apply(Sprm(0x4A30, Le16(20)), nullptr, &chp, nullptr, nullptr));
  EXPECT_EQ(10, chp.istd);
}

// Operands 0 and 1 set the value outright, 0x81 inverts the bit the record had, and 0x80 keeps it.
// An operand outside these, such as 0x7F, leaves the bit alone.
TEST(ApplySprm, CharacterToggles) {
  const struct {
    uint8_t operand;
    bool before, after;
  } cases[] = {{0, true, false}, {1, false, true}, {0x81, true, false}, {0x81, false, true},
               {0x80, true, true}, {0x80, false, false}, {0x7F, true, true}};
  for (const auto& c : cases) {
    wdSmallCHP chp;
    chp.flags = c.before ? kChpBold : 0;
    EXPECT_EQ(NO_ERROR, Apply(Sprm(0x0835, {c.operand}), nullptr, &chp, nullptr, nullptr));
    EXPECT_EQ(c.after, (chp.flags & kChpBold) != 0) << int(c.operand) << " " << c.before;
  }
  const struct {
    unsigned opcode;
    uint16_t bit;
  } toggles[] = {{0x0836, kChpItalic}, {0x0837, kChpStrike},    {0x0838, kChpOutline}, {0x0839, kChpShadow},
                 {0x083A, kChpSmallCaps}, {0x083B, kChpCaps}, {0x083C, kChpVanish}};
  for (const auto& t : toggles) {
    // A fresh record per opcode lets the whole flags word be compared, so a sprm that also touched
    // another bit would fail.
    wdSmallCHP chp;
    Apply(Sprm(t.opcode, {1}), nullptr, &chp, nullptr, nullptr);
    EXPECT_EQ(t.bit, chp.flags) << std::hex << t.opcode;
  }
  wdSmallCHP chp;
  Apply(Sprm(0x2A53, {1}), nullptr, &chp, nullptr, nullptr);
  EXPECT_EQ(kChpDStrike, chp.flags2);
}

TEST(ApplySprm, CharacterValues) {
  wdSmallCHP chp;
  const Bytes g = Join({Sprm(0x4A43, Le16(28)), Sprm(0x4A4F, Le16(2)), Sprm(0x4A50, Le16(3)), Sprm(0x4A51, Le16(4)),
                        Sprm(0x2A3E, {3}), Sprm(0x2A48, {1}), Sprm(0x2A0C, {7}), Sprm(0x4866, Le16(0x1234)),
                        Sprm(0xCA71, Join({{10}, Le32(0x0000FF), Le32(0x00FF00), Le16(5)})),
                        Sprm(0x6A09, Join({Le16(-4), Le16(0xF04A)}))});
  ASSERT_EQ(NO_ERROR, Apply(g, nullptr, &chp, nullptr, nullptr));
  EXPECT_EQ(28, chp.hps);
  EXPECT_EQ(2, chp.ftcAscii);
  EXPECT_EQ(3, chp.ftcFE);
  EXPECT_EQ(4, chp.ftcOther);
  EXPECT_EQ(3, chp.kul);
  EXPECT_EQ(1u, chp.Iss());
  // The index 7 is stored together with bit 0x20, so a set highlight differs from an empty field.
  EXPECT_EQ(7 | 0x20, chp.icoHighlight);
  EXPECT_EQ(0x1234, chp.shd80);
  // The operand's bytes are FF 00 00 00, red first, while the record keeps red in the high byte:
  // 0x0000FF becomes 0xFF0000. Green, in the middle, stays where it is.
  EXPECT_EQ(0xFF0000u, chp.cvFore);
  EXPECT_EQ(0x00FF00u, chp.cvBack);
  EXPECT_EQ(5, chp.ipat);
  EXPECT_EQ(-4, chp.ftcSym);
  EXPECT_EQ(0xF04A, chp.xchSym);
  // The symbol sprm sets this flag besides the font and the character.
  EXPECT_TRUE(chp.flags & kChpSpec);
}

// Order matters: the index comes after the colour and has to reset it to 0, or the record would
// hold two competing colours.
TEST(ApplySprm, ColourIndexForgetsAnEarlierColour) {
  wdSmallCHP chp;
  ASSERT_EQ(NO_ERROR, Apply(Join({Sprm(0x6870, Le32(0x00123456)), Sprm(0x2A42, {6})}), nullptr, &chp, nullptr,
                            nullptr));
  EXPECT_EQ(6u, chp.Ico());
  EXPECT_EQ(0u, chp.cv);
  ASSERT_EQ(NO_ERROR, Apply(Sprm(0x6870, {0xFF, 0, 0, 0}), nullptr, &chp, nullptr, nullptr));
  EXPECT_EQ(0x00FF0000u, chp.cv);
}

TEST(ApplySprm, DefaultClearsWhatItShould) {
  wdSmallCHP chp;
  // Nearly every flag starts set, so that both the bits the sprm clears and those it must leave
  // show up.
  chp.flags = 0xFFFF & ~(0x0100 | 0x2000);
  chp.issIco = 0x1FFF;
  chp.kul = 4;
  ASSERT_EQ(NO_ERROR, Apply(Sprm(0x2A32, {0}), nullptr, &chp, nullptr, nullptr));
  EXPECT_EQ(0, chp.flags & (kChpBold | kChpItalic | kChpOutline | kChpSmallCaps | kChpCaps | kChpVanish |
                            kChpStrike | kChpShadow));
  EXPECT_TRUE(chp.flags & kChpRMarkDel);
  // Of 0x1FFF only the low three bits and bit 7 survive; bits 3 to 6 and 8 to 12 are cleared.
  EXPECT_EQ(0x0007 | 0x0080, chp.issIco);
  EXPECT_EQ(0, chp.kul);
}

TEST(ApplySprm, StylePermutations) {
  // istdFirst 2, istdLast 4, map 3 -> 9, 4 -> 8 (the entries are indexed from istdFirst).
  const Bytes permute = {12, 0, 0, 2, 0, 4, 0, 2, 0, 9, 0, 8, 0};
  const struct {
    int before, after;
  } cases[] = {{2, 2}, {3, 9}, {4, 8}, {5, 5}};
  // The entry is istd minus 2: 3 takes entry 1, which is 9, and 4 takes entry 2, which is 8. 2
  // maps to itself, and 5 lies past istdLast and stays.
  for (const auto& c : cases) {
    wdSmallPAP pap;
    pap.istd = int16_t(c.before);
    EXPECT_EQ(NO_ERROR, Apply(Sprm(0xC601, permute), &pap, nullptr, nullptr, nullptr));
    EXPECT_EQ(c.after, pap.istd) << c.before;
    wdSmallCHP chp;
    chp.istd = uint16_t(c.before);
    EXPECT_EQ(NO_ERROR, Apply(Sprm(0xCA31, permute), nullptr, &chp, nullptr, nullptr));
    EXPECT_EQ(c.after, chp.istd) << c.before;
  }
  // An index beyond the operand leaves the style alone: last 40, but only two entries.
  const Bytes shortMap = {12, 0, 0, 2, 0, 40, 0, 2, 0, 9, 0, 8, 0};
  wdSmallPAP pap;
  // 6 lies between 2 and 40, but its entry would be number 4, and the 12 operand bytes end after
  // entry 2.
  pap.istd = 6;
  EXPECT_EQ(NO_ERROR, Apply(Sprm(0xC601, shortMap), &pap, nullptr, nullptr, nullptr));
  EXPECT_EQ(6, pap.istd);
}

TEST(ApplySprm, TabStops) {
  wdSmallPAP pap;
  // add 720 (left), 1440 (centre), 2880 (right)
  Apply(Sprm(0xC60D, Join({{11, 0, 3}, Le16(1440), Le16(720), Le16(2880), {1, 0, 2}})), &pap, nullptr, nullptr,
        nullptr);
  // The stops were given as 1440, 720, 2880 and are kept in ascending order, with the descriptors
  // moved along.
  ASSERT_EQ(3, pap.itbdMac);
  EXPECT_EQ(720, pap.rgdxaTab[0]);
  EXPECT_EQ(0, pap.rgtbd[0]);
  EXPECT_EQ(1440, pap.rgdxaTab[1]);
  EXPECT_EQ(1, pap.rgtbd[1]);
  EXPECT_EQ(2880, pap.rgdxaTab[2]);
  // delete 1440 and 999 (absent), add 720 again with a new descriptor
  Apply(Sprm(0xC60D, Join({{9, 2}, Le16(1440), Le16(999), {1}, Le16(720), {3}})), &pap, nullptr, nullptr, nullptr);
  // Three stops less 1440 leave two: the absent 999 is ignored, and 720 replaces the descriptor of
  // the existing stop instead of adding a second one.
  ASSERT_EQ(2, pap.itbdMac);
  EXPECT_EQ(720, pap.rgdxaTab[0]);
  EXPECT_EQ(3, pap.rgtbd[0]);
  EXPECT_EQ(2880, pap.rgdxaTab[1]);

  wdSmallPAP full;
  for (int i = 0; i < 64; ++i) InsertTabStop(100 * (i + 1), 0, &full);
  ASSERT_EQ(64, full.itbdMac);
  // A full record refuses a new position, even one that would sort first, but still takes a new
  // descriptor for a position it has, as 200 at index 1 shows.
  InsertTabStop(50, 1, &full);
  EXPECT_EQ(64, full.itbdMac);
  EXPECT_EQ(100, full.rgdxaTab[0]);
  InsertTabStop(200, 2, &full);
  EXPECT_EQ(2, full.rgtbd[1]);
  int index = 0;
  // For an absent position the result is 0 and the index tells where it would go: 150 belongs
  // before 200, at 1.
  EXPECT_EQ(0, FindTabStop(150, &full, &index));
  EXPECT_EQ(1, index);
  RemoveTabStop(150, &full);
  EXPECT_EQ(64, full.itbdMac);
}

TEST(ApplySprm, TableAndSectionSprms) {
  wdSmallTAP tap;
  wdSmallSEP sep;
  // The count is one more than the bytes that follow it: 1 for the cell count, 6 for three
  // boundaries and 2 * 20 for the descriptors make 47, and 22 * 2 + 4 is 48.
  const Bytes def = Join({Le16(22 * 2 + 4), {2}, Le16(0), Le16(1000), Le16(2500), Le16(0x0041), Le16(1000),
                          Bytes(16, 0), Le16(0x0002), Le16(1500), Bytes(16, 0)});
  const Bytes g = Join({Sprm(0x5400, Le16(1)), Sprm(0x3403, {1}), Sprm(0x3404, {1}), Sprm(0x9407, Le16(-400)),
                        Sprm(0xD608, def), Sprm(0xD609, Join({{4}, Le16(7), Le16(9)})), Sprm(0xB01F, Le16(16838)),
                        Sprm(0xB020, Le16(11906)), Sprm(0x7621, Join({{0, 1}, Le16(100)}))});
  ASSERT_EQ(NO_ERROR, Apply(g, nullptr, nullptr, &tap, &sep));
  EXPECT_EQ(1, tap.jc);
  EXPECT_EQ(1, tap.fCantSplit);
  EXPECT_EQ(1, tap.fTableHeader);
  EXPECT_EQ(-400, tap.dyaRowHeight);
  // The grpprl ends with a 0x7621 insertion, yet the record keeps two cells: row edits work on the
  // grpprl's bytes, not on the expanded record.
  ASSERT_EQ(2, tap.itcMac);
  EXPECT_EQ(2500, tap.rgdxaCenter[2]);
  EXPECT_EQ(0x0041, tap.rgtc[0].rgf());
  EXPECT_EQ(1500, tap.rgtc[1].wWidth());
  EXPECT_EQ(7, tap.rgshd80[0]);
  EXPECT_EQ(9, tap.rgshd80[1]);
  EXPECT_EQ(16838, sep.xaPage);
  EXPECT_EQ(11906, sep.yaPage);
}

// Sprms for absent records still have to be measured, fixed and variable length alike, or the walk
// would lose its place before reaching the ones that apply.
TEST(ApplySprm, AbsentRecordsPassTheirSprmsOver) {
  const Bytes g = Join({Sprm(0x2403, {2}), Sprm(0x0835, {1}), Sprm(0xCA71, Join({{10}, Bytes(10, 1)})),
                        Sprm(0xD609, {2, 5, 0}), Sprm(0xB01F, Le16(100)), Sprm(0x6C02, Le32(0))});
  wdSmallCHP chp;
  ASSERT_EQ(NO_ERROR, Apply(g, nullptr, &chp, nullptr, nullptr));
  EXPECT_EQ(kChpBold, chp.flags);
  wdSmallPAP pap;
  ASSERT_EQ(NO_ERROR, Apply(g, &pap, nullptr, nullptr, nullptr));
  EXPECT_EQ(2, pap.jc);
}

TEST(ApplySprm, ShortGrpprlsApplyNothingAndOddBytesAreIgnored) {
  wdSmallCHP chp;
  EXPECT_EQ(NO_ERROR, Apply({}, nullptr, &chp, nullptr, nullptr));
  EXPECT_EQ(NO_ERROR, Apply({0x35}, nullptr, &chp, nullptr, nullptr));
  // A last lone byte cannot hold an opcode; it is dropped without an error and the sprm before it
  // still counts.
  EXPECT_EQ(NO_ERROR, Apply(Join({Sprm(0x0835, {1}), {0x36}}), nullptr, &chp, nullptr, nullptr));
  EXPECT_EQ(kChpBold, chp.flags);
}

TEST(ApplySprm, ConsumedCountsOpcodeAndOperand) {
  FakeSprmProvider provider;
  const struct {
    Bytes sprm;
    unsigned consumed;
  } cases[] = {{Sprm(0x0835, {1}), 3},        {Sprm(0x4A43, Le16(20)), 4},
               {Sprm(0x6A09, Le32(0)), 6},    {Sprm(0xCA71, Join({{10}, Bytes(10, 0)})), 13},
               {Sprm(0x6C02, Le32(0)), 6},    {Sprm(0xEA3F, {24, 0, 0}), 5}};
  for (const auto& c : cases) {
    wdSmallPAP pap;
    wdSmallCHP chp;
    wdSmallTAP tap;
    unsigned consumed = 0;
    EXPECT_EQ(NO_ERROR, ApplySprm(&provider, c.sprm.data(), unsigned(c.sprm.size()), &consumed, &pap, &chp, &tap,
                                  nullptr));
    EXPECT_EQ(c.consumed, consumed);
  }
}

}  // namespace
}  // namespace lettrino
