// Grpprls of real .doc files, read by an independent reader (python3-olefile): fixtures that
// LibreOffice wrote with known direct formatting expand to exactly what was set, survive the trip
// through the format objects, and their table rows edit as predicted; every grpprl of the corpus
// decodes without harm.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "lettrino-engine/store/format/FormatConverters.h"
#include "lettrino-engine/store/sprm/ApplySprm.h"
#include "lettrino-engine/store/sprm/ComputeGrpprl.h"
#include "lettrino-engine/store/sprm/GrpprlEdit.h"
#include "lettrino-engine/store/sprm/SprmDecoding.h"
#include "lettrino-engine/store/sprm/TableDefEditors.h"
#include "lettrino-engine/store/sprm/tests/DumpedGrpprls.h"
#include "lettrino-engine/store/sprm/tests/SprmTestSupport.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

using officina::test::CorpusFiles;
using officina::test::kLibreOfficeAbsent;
using officina::test::kOracleOutputFolder;
using officina::test::LibreOfficeAvailable;
using officina::test::PythonHasModules;
using officina::test::RunPythonCached;
using officina::test::RunPythonCachedFolder;
using officina::test::SourceDir;
using test::Bytes;
using test::DumpedDocument;
using test::DumpedRun;
using test::FakeSprmProvider;
using test::Join;
using test::Le16;
using test::Le32;
using test::Sprm;

// The slash at the end lets callers append a script's name directly.
std::string OracleDir() { return SourceDir() + "/lettrino-engine/store/sprm/tests/oracle/"; }

// The fixture document as the reader saw it; null with the reason to skip (no office, no olefile),
// or null with an empty reason when the script or the reader failed.
const DumpedDocument* Fixture(std::string* skip) {
  // The statics make the tests share one dump, so the scripts are started at most once per run of
  // this program. done is set before the work, so a failure is remembered and not tried again by
  // the next test.
  static std::map<std::string, DumpedDocument> dumped;
  static std::string reason;
  static bool done = false;
  if (!done) {
    done = true;
    if (!LibreOfficeAvailable()) reason = kLibreOfficeAbsent;
    else if (!PythonHasModules({"olefile"})) reason = "python3-olefile is not installed";
    if (reason.empty()) {
      const std::string folder = RunPythonCachedFolder(OracleDir() + "make_format_fixtures.py", {kOracleOutputFolder});
      std::string out;
      if (!folder.empty() && RunPythonCached(OracleDir() + "dump_grpprls.py", {folder + "/formats.doc"}, &out) == 0)
        dumped = test::ParseDump(out);
    }
  }
  *skip = reason;
  // One file was dumped, so anything but one entry means the reader failed; reason is then empty,
  // which the caller reports as a failure rather than a skip.
  return dumped.size() == 1 ? &dumped.begin()->second : nullptr;
}

// Yields the first run whose whole text equals the tag, or null. The pointer leads into the given
// vector and lasts only as long as that does.
const DumpedRun* Find(const std::vector<DumpedRun>& runs, const std::string& text) {
  for (const DumpedRun& run : runs)
    if (run.text == text) return &run;
  return nullptr;
}

// This has to be a macro: GTEST_SKIP and ASSERT_NE return from the function they stand in, which
// must be the test itself. It declares skip and doc, so it fits once in a scope.
#define FIXTURE_OR_SKIP(doc)                 \
  std::string skip;                          \
  const DumpedDocument* doc = Fixture(&skip); \
  if (!skip.empty()) GTEST_SKIP() << skip;   \
  ASSERT_NE(nullptr, doc) << "the fixture script or the reader failed"

TEST(FixtureGrpprls, CharacterRunsExpandToWhatWasSet) {
  FIXTURE_OR_SKIP(doc);
  // The tag is the full text of a run in the fixture and carries the formatting under test. The
  // remaining columns hold what an otherwise unformatted run has, such as size 20 in half-points,
  // which is 10 points.
  const struct {
    const char* tag;
    uint16_t flags, flags2, kul, hps;
    uint32_t cv;
    uint16_t icoHighlight;
  } cases[] = {
      {"cbold", kChpBold, 0, 0, 20, 0, 0},           {"citalic", kChpItalic, 0, 0, 20, 0, 0},
      {"cunderline", 0, 0, 1, 20, 0, 0},             {"cdoubleunderline", 0, 0, 3, 20, 0, 0},
      {"cdottedunderline", 0, 0, 4, 20, 0, 0},       {"cwaveunderline", 0, 0, 11, 20, 0, 0},
      {"cstrike", kChpStrike, 0, 0, 20, 0, 0},       {"cdoublestrike", 0, kChpDStrike, 0, 20, 0, 0},
      {"ccaps", kChpCaps, 0, 0, 20, 0, 0},           {"csmallcaps", kChpSmallCaps, 0, 0, 20, 0, 0},
      {"csize", 0, 0, 0, 28, 0, 0},                  {"ccolour", 0, 0, 0, 20, 0xFF0000, 0},
      {"chighlight", 0, 0, 0, 20, 0, 7 | 0x20},      // yellow
      {"csuper", 0, 0, 0, 14, 0, 0},                 // raised text is stored as a position, at 58 %
      {"csub", 0, 0, 0, 14, 0, 0},
      {"cmixed", kChpBold | kChpItalic, 0, 0, 18, 0x0000FF, 0},
  };
  FakeSprmProvider provider;
  for (const auto& c : cases) {
    const DumpedRun* run = Find(doc->chpx, c.tag);
    ASSERT_NE(nullptr, run) << c.tag;
    wdSmallCHP chp;
    ASSERT_EQ(NO_ERROR, ApplyGrpprl(&provider, run->grpprl.data(), unsigned(run->grpprl.size()), nullptr, &chp,
                                    nullptr, nullptr))
        << c.tag;
    // The whole words are compared, not single bits, so formatting that leaked in from another
    // sprm fails as well.
    EXPECT_EQ(c.flags, chp.flags) << c.tag;
    EXPECT_EQ(c.flags2, chp.flags2) << c.tag;
    EXPECT_EQ(c.kul, chp.kul) << c.tag;
    EXPECT_EQ(c.hps, chp.hps) << c.tag;
    EXPECT_EQ(c.cv, chp.cv) << c.tag;
    EXPECT_EQ(c.icoHighlight, chp.icoHighlight) << c.tag;
  }
  const DumpedRun* font = Find(doc->chpx, "cfont");
  ASSERT_NE(nullptr, font);
  wdSmallCHP chp;
  ASSERT_EQ(NO_ERROR, ApplyGrpprl(&provider, font->grpprl.data(), unsigned(font->grpprl.size()), nullptr, &chp,
                                  nullptr, nullptr));
  // The record holds only an index into the font names the reader listed; it is checked before it
  // is used.
  ASSERT_LT(chp.ftcAscii, doc->fonts.size());
  EXPECT_EQ("Courier New", doc->fonts[chp.ftcAscii]);
}

TEST(FixtureGrpprls, ParagraphsExpandToWhatWasSet) {
  FIXTURE_OR_SKIP(doc);
  // Indents and spacing are in twips. With multiple 1 the line value counts 240 to a line, so 360
  // is one and a half lines; with 0 it is a height, negative for an exact one and positive for a
  // minimum. A hanging indent shows as a left indent of 720 with a first line of -360.
  const struct {
    const char* tag;
    int jc, left, right, first;
    unsigned before, after;
    int line, multiple, keep, keepFollow, pageBreak;
  } cases[] = {
      {"pcentre", 1, 0, 0, 0, 0, 0, 240, 1, 0, 0, 0},      {"pright", 2, 0, 0, 0, 0, 0, 240, 1, 0, 0, 0},
      {"pjustify", 3, 0, 0, 0, 0, 0, 240, 1, 0, 0, 0},     {"pindent", 0, 1440, 720, 360, 0, 0, 240, 1, 0, 0, 0},
      {"phanging", 0, 720, 0, -360, 0, 0, 240, 1, 0, 0, 0}, {"pspacing", 0, 0, 0, 0, 360, 720, 240, 1, 0, 0, 0},
      {"plinemultiple", 0, 0, 0, 0, 0, 0, 360, 1, 0, 0, 0}, {"plineexact", 0, 0, 0, 0, 0, 0, -360, 0, 0, 0, 0},
      {"plineleast", 0, 0, 0, 0, 0, 0, 300, 0, 0, 0, 0},    {"pkeep", 0, 0, 0, 0, 0, 0, 240, 1, 1, 1, 0},
      {"pbreak", 0, 0, 0, 0, 0, 0, 240, 1, 0, 0, 1},
  };
  FakeSprmProvider provider;
  for (const auto& c : cases) {
    const DumpedRun* run = Find(doc->papx, c.tag);
    ASSERT_NE(nullptr, run) << c.tag;
    wdSmallPAP pap;
    // The dumped paragraph grpprl begins with its 2-byte istd, which is no sprm and has to be
    // stepped over.
    ASSERT_EQ(NO_ERROR, ApplyGrpprl(&provider, run->grpprl.data() + 2, unsigned(run->grpprl.size() - 2), &pap,
                                    nullptr, nullptr, nullptr))
        << c.tag;
    EXPECT_EQ(c.jc, pap.jc) << c.tag;
    EXPECT_EQ(c.left, pap.dxaLeft) << c.tag;
    EXPECT_EQ(c.right, pap.dxaRight) << c.tag;
    EXPECT_EQ(c.first, pap.dxaLeft1) << c.tag;
    EXPECT_EQ(c.before, pap.dyaBefore) << c.tag;
    EXPECT_EQ(c.after, pap.dyaAfter) << c.tag;
    EXPECT_EQ(c.line, pap.dyaLine) << c.tag;
    EXPECT_EQ(c.multiple, pap.fMultLinespace) << c.tag;
    EXPECT_EQ(c.keep, pap.fKeep) << c.tag;
    EXPECT_EQ(c.keepFollow, pap.fKeepFollow) << c.tag;
    EXPECT_EQ(c.pageBreak, pap.fPageBreakBefore) << c.tag;
  }
  const DumpedRun* tabs = Find(doc->papx, "ptabs");
  ASSERT_NE(nullptr, tabs);
  wdSmallPAP pap;
  ASSERT_EQ(NO_ERROR, ApplyGrpprl(&provider, tabs->grpprl.data() + 2, unsigned(tabs->grpprl.size() - 2), &pap,
                                  nullptr, nullptr, nullptr));
  ASSERT_EQ(3, pap.itbdMac);
  EXPECT_EQ(720, pap.rgdxaTab[0]);
  EXPECT_EQ(2880, pap.rgdxaTab[1]);
  EXPECT_EQ(4320, pap.rgdxaTab[2]);
  // Only the low three bits hold the alignment; the rest of the descriptor is not compared.
  EXPECT_EQ(0, pap.rgtbd[0] & 7);  // left, centre, right
  EXPECT_EQ(1, pap.rgtbd[1] & 7);
  EXPECT_EQ(2, pap.rgtbd[2] & 7);
}

// The row-end paragraphs of the fixture's table, in order.
std::vector<Bytes> Rows(const DumpedDocument& doc) {
  // The rows are kept with their istd, because the row editors expect it, although decoding needs
  // it removed.
  std::vector<Bytes> rows;
  FakeSprmProvider provider;
  for (const DumpedRun& run : doc.papx) {
    wdSmallPAP pap;
    // A grpprl without room for the istd would make the size minus 2 wrap around.
    if (run.grpprl.size() < 2) continue;
    ApplyGrpprl(&provider, run.grpprl.data() + 2, unsigned(run.grpprl.size() - 2), &pap, nullptr, nullptr, nullptr);
    if (pap.fTtp) rows.push_back(run.grpprl);
  }
  return rows;
}

// Expands a row grpprl that begins with its istd, so length must be at least 2. A failed decode is
// recorded but does not stop the test; the caller then compares whatever the record holds.
wdSmallTAP Expand(const uint8_t* row, unsigned length) {
  FakeSprmProvider provider;
  wdSmallTAP tap;
  wdSmallPAP pap;
  EXPECT_EQ(NO_ERROR, ApplyGrpprl(&provider, row + 2, length - 2, &pap, nullptr, &tap, nullptr));
  return tap;
}

TEST(FixtureGrpprls, TableRowsAndSection) {
  FIXTURE_OR_SKIP(doc);
  const std::vector<Bytes> rows = Rows(*doc);
  ASSERT_EQ(2u, rows.size());
  const wdSmallTAP first = Expand(rows[0].data(), unsigned(rows[0].size()));
  ASSERT_EQ(3, first.itcMac);
  // Widths are compared as differences between boundaries, so the test does not depend on where
  // the row begins. The three cells add up to 2160 + 3024 + 3456 = 8640 twips.
  EXPECT_EQ(2160, first.rgdxaCenter[1] - first.rgdxaCenter[0]);
  EXPECT_EQ(3024, first.rgdxaCenter[2] - first.rgdxaCenter[1]);
  EXPECT_EQ(3456, first.rgdxaCenter[3] - first.rgdxaCenter[2]);
  EXPECT_EQ(kTcVertMerge | kTcVertRestart, first.rgtc[2].rgf() & 0x0060);  // C1 starts the merge
  // The background index sits above the five bits of the foreground one, so index 4 reads as 128.
  EXPECT_EQ(4 << 5, first.rgshd80[0]);                                    // A1 green
  const wdSmallTAP second = Expand(rows[1].data(), unsigned(rows[1].size()));
  // The second row's cell continues the merge: the merge bit is set without the restart bit.
  EXPECT_EQ(kTcVertMerge, second.rgtc[2].rgf() & 0x0060);
  EXPECT_EQ(0, second.rgshd80[0]);

  ASSERT_EQ(1u, doc->sepx.size());
  wdSmallSEP sep;
  // The section's sprms are applied without a provider, which the paragraph and character records
  // do get.
  ASSERT_EQ(NO_ERROR, ApplyGrpprl(nullptr, doc->sepx[0].data(), unsigned(doc->sepx[0].size()), nullptr, nullptr,
                                  nullptr, &sep));
  // 16838 by 11906 twips is A4 turned to landscape.
  EXPECT_EQ(16838, sep.xaPage);
  EXPECT_EQ(11906, sep.yaPage);
}

// The edits run one after another on the same buffer, so the cell numbers in a later step count
// the cells as the earlier ones left them. Moving or removing a step changes the expectations
// after it.
TEST(FixtureGrpprls, RowEditsOnTheFixtureRow) {
  FIXTURE_OR_SKIP(doc);
  const std::vector<Bytes> rows = Rows(*doc);
  ASSERT_FALSE(rows.empty());
  uint8_t buffer[kPapxCapacity];
  unsigned length = unsigned(rows[0].size());
  ASSERT_LE(length, sizeof(buffer));
  std::copy(rows[0].begin(), rows[0].end(), buffer);
  GrpprlBuffer row(buffer, &length, sizeof(buffer));
  // The unedited row is kept as the reference; the expectations below are worked out from its
  // boundaries and descriptors.
  const wdSmallTAP before = Expand(buffer, length);
  const int b0 = before.rgdxaCenter[0], b1 = before.rgdxaCenter[1], b2 = before.rgdxaCenter[2],
            b3 = before.rgdxaCenter[3];
  // Applies one editing sprm to the bytes and decodes the whole row anew. The editors and the
  // decoder thus check each other, and length is read after the edit has updated it.
  auto edit = [&](unsigned opcode, const Bytes& operand) {
    EXPECT_EQ(NO_ERROR, ApplyTableEditSprm(opcode, DByteView(operand.data(), operand.size()), row)) << std::hex
                                                                                                    << opcode;
    return Expand(buffer, length);
  };
  // One cell of width 1000 goes in before cell 1: b0 and b1 stay, a boundary at b1 + 1000 appears,
  // and the later ones move right by 1000.
  wdSmallTAP tap = edit(sprmTInsert, Join({{1, 1}, Le16(1000)}));
  ASSERT_EQ(4, tap.itcMac);
  EXPECT_EQ((std::vector<int>{b0, b1, b1 + 1000, b2 + 1000, b3 + 1000}),
            std::vector<int>(tap.rgdxaCenter, tap.rgdxaCenter + 5));
  EXPECT_EQ(0, tap.rgtc[1].rgf());
  // Old cell 2 is now cell 3 with its flags intact, and the new cell 1 starts with no flags and no
  // shading.
  EXPECT_EQ(before.rgtc[2].rgf(), tap.rgtc[3].rgf());
  EXPECT_EQ(before.rgshd80[0], tap.rgshd80[0]);
  EXPECT_EQ(0, tap.rgshd80[1]);

  // The operand names a first cell and a limit that is not itself included: 0 and 2 cover cells 0
  // and 1, and cell 2 stays unmerged.
  tap = edit(sprmTMerge, {0, 2});
  EXPECT_EQ(kTcFirstMerged, tap.rgtc[0].rgf() & 3);
  EXPECT_EQ(kTcMerged, tap.rgtc[1].rgf() & 3);
  EXPECT_EQ(0, tap.rgtc[2].rgf() & 3);
  // Splitting the same range clears both merge bits again, and the number of cells stays as it
  // was.
  tap = edit(sprmTSplit, {0, 2});
  EXPECT_EQ(0, tap.rgtc[0].rgf() & 3);
  EXPECT_EQ(0, tap.rgtc[1].rgf() & 3);

  // The count 5 covers the first cell, the limit, the unit and the 2-byte width. Cells 1 and 2 are
  // changed.
  tap = edit(sprmTCellWidth, Join({{5, 1, 3, 3}, Le16(1440)}));
  EXPECT_EQ(1440, tap.rgtc[1].wWidth());
  EXPECT_EQ(1440, tap.rgtc[2].wWidth());
  // The unit is kept in the descriptor's flags from bit 9 up, so 3 is found there as 0x0600.
  EXPECT_EQ(3 << 9, tap.rgtc[1].rgf() & kTcWidthUnit);

  // The count 11 is the cell range and border selection (3 bytes) plus the 8-byte border; 0x1
  // selects the top one.
  tap = edit(sprmTSetBrc, Join({{11, 0, 4, 0x1}, Le32(0x000000FF), {12, 3, 0, 0}}));
  // Word 2 of a descriptor begins the top border in its short form: the bytes 12 and 3 read, low
  // byte first, as 0x030C.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(0x030C, tap.rgtc[i].words[2]) << i;
  unsigned at = 0, operandLength = 0;
  ASSERT_EQ(NO_ERROR, FindSprm(sprmTCellBrcTopColor, buffer, length, true, &at, &operandLength));
  ASSERT_NE(kSprmNotFound, at);
  // The short border cannot hold the full colour, so that goes into an array of its own: a count
  // byte and 4 bytes for each of the 4 cells make 17.
  EXPECT_EQ(17u, operandLength);

  // A shading element is 10 bytes: two 4-byte colours and a 2-byte pattern. With the two cell
  // indexes that gives the count 12 in the operand below.
  const Bytes shd = Join({Le32(0), Le32(0x0000FF00), Le16(0)});
  tap = edit(sprmTSetShd, Join({{12, 3, 4}, shd}));
  ASSERT_EQ(NO_ERROR, FindSprm(sprmTDefTableShd, buffer, length, true, &at, &operandLength));
  ASSERT_NE(kSprmNotFound, at);
  // Shading cell 3 alone still creates the array for the four cells: 1 + 4 * 10 = 41.
  EXPECT_EQ(41u, operandLength);
  // The opcode and the count byte take 3 bytes and the cells before cell 3 another 30, so its
  // element starts at offset 33.
  EXPECT_EQ(shd, Bytes(buffer + at + 3 + 30, buffer + at + 3 + 40));

  tap = edit(sprmTDelete, {0, 2});
  ASSERT_EQ(2, tap.itcMac);
  EXPECT_EQ(b0, tap.rgdxaCenter[0]);
  // The row keeps its left edge, so the cells that remain move left. The first of them ran from b1
  // + 1000 to b2 + 1000 and now starts at b0, so it ends at b0 plus its width of 3024.
  EXPECT_EQ(b2 + 1000 - (b1 + 1000) + b0, tap.rgdxaCenter[1]);
  // The original cell 2 became 3 with the insertion and is 1 after the deletion. Only its vertical
  // merge bits are compared, since the steps between have changed other parts of the descriptors.
  EXPECT_EQ(before.rgtc[2].rgf() & 0x0060, tap.rgtc[1].rgf() & 0x0060);
  ASSERT_EQ(NO_ERROR, FindSprm(sprmTDefTableShd, buffer, length, true, &at, &operandLength));
  // The array shrinks with the row: 1 + 2 * 10 = 21.
  EXPECT_EQ(21u, operandLength);
}

// A record turned into a format object whose grpprl, with every attribute marked, applied to a
// default record gives the same object again. Computing writes clamped values back into the object
// (a line spacing below 2 becomes 2), which the comparison takes; a list level of 0, written back
// as 1, is compared as read.
bool CharacterRoundTrip(ISprmInfoProvider* provider, const wdSmallCHP& chp) {
  DCharFormat format;
  ConvertChpToCharFormat(&chp, &format, false, nullptr);
  for (unsigned a = DCharFormat::kBold; a <= DCharFormat::kUnderline; ++a) format.SetAttributeChange(a, true);
  uint8_t out[kChpxCapacity];
  unsigned length = 0;
  // A failure at any step gives false without a message; the caller's EXPECT names the run or
  // file.
  if (ComputeGrpprl(&format, provider, out, &length, sizeof(out), nullptr, nullptr) != NO_ERROR) return false;
  wdSmallCHP again;
  if (ApplyGrpprl(provider, out, length, nullptr, &again, nullptr, nullptr) != NO_ERROR) return false;
  DCharFormat back;
  ConvertChpToCharFormat(&again, &back, false, nullptr);
  // The mask is made the same on both sides, so that only the values can make the two objects
  // differ.
  back.changeMask = format.changeMask;
  bool equal = false;
  back.IsEqual(format, &equal);
  return equal;
}

bool ParagraphRoundTrip(ISprmInfoProvider* provider, const wdSmallPAP& pap) {
  DParaFormat format;
  ConvertPapToParaFormat(&pap, &format, false, nullptr);
  for (unsigned a = DParaFormat::kAlignment; a <= DParaFormat::kList; ++a) format.SetAttributeChange(a, true);
  // ComputeGrpprl may change the level in format, so it is saved here and put back before the
  // comparison.
  const uint8_t level = format.listLevel;
  uint8_t out[kPapxCapacity];
  unsigned length = 0;
  if (ComputeGrpprl(&format, out, &length, sizeof(out), nullptr, nullptr) != NO_ERROR) return false;
  format.listLevel = level;
  wdSmallPAP again;
  if (ApplyGrpprl(provider, out, length, &again, nullptr, nullptr, nullptr) != NO_ERROR) return false;
  DParaFormat back;
  ConvertPapToParaFormat(&again, &back, false, nullptr);
  back.changeMask = format.changeMask;
  bool equal = false;
  back.IsEqual(format, &equal);
  return equal;
}

// Merging a grpprl with itself gives it back.
Bytes SelfMerged(const uint8_t* grpprl, unsigned length) {
  uint8_t out[kPapxCapacity + kChpxCapacity];
  unsigned merged = 0;
  // A failed merge is recorded here, and merged then says how many bytes are returned. The callers
  // compare byte for byte, so the order of the sprms has to survive as well.
  EXPECT_EQ(NO_ERROR, MergeGrpprl(grpprl, length, grpprl, length, out, &merged, sizeof(out), nullptr, 0));
  return Bytes(out, out + merged);
}

TEST(FixtureGrpprls, RoundTripThroughFormatObjects) {
  FIXTURE_OR_SKIP(doc);
  FakeSprmProvider provider;
  // Character grpprls are dumped without an istd and are used whole, unlike the paragraph ones
  // below.
  for (const DumpedRun& run : doc->chpx) {
    wdSmallCHP chp;
    ASSERT_EQ(NO_ERROR, ApplyGrpprl(&provider, run.grpprl.data(), unsigned(run.grpprl.size()), nullptr, &chp,
                                    nullptr, nullptr));
    EXPECT_TRUE(CharacterRoundTrip(&provider, chp)) << run.text;
    EXPECT_EQ(run.grpprl, SelfMerged(run.grpprl.data(), unsigned(run.grpprl.size()))) << run.text;
  }
  for (const DumpedRun& run : doc->papx) {
    // The istd is cut off first, because the merge and the decoder take a bare list of sprms.
    const Bytes grpprl(run.grpprl.begin() + 2, run.grpprl.end());
    wdSmallPAP pap;
    ASSERT_EQ(NO_ERROR,
              ApplyGrpprl(&provider, grpprl.data(), unsigned(grpprl.size()), &pap, nullptr, nullptr, nullptr));
    EXPECT_TRUE(ParagraphRoundTrip(&provider, pap)) << run.text;
    EXPECT_EQ(grpprl, SelfMerged(grpprl.data(), unsigned(grpprl.size()))) << run.text;
  }
}

// Every grpprl of the corpus's documents decodes onto all four records with a result code and no
// harm; one that decodes merges with itself into itself, and its character or paragraph record
// survives the trip through the format objects.
TEST(CorpusGrpprls, DecodeMergeAndRoundTrip) {
  const std::vector<std::string> files = CorpusFiles({".doc"});
  if (files.empty()) GTEST_SKIP() << "no corpus";
  if (!PythonHasModules({"olefile"})) GTEST_SKIP() << "python3-olefile is not installed";
  std::string out;
  ASSERT_EQ(0, RunPythonCached(OracleDir() + "dump_grpprls.py", files, &out));
  const auto documents = test::ParseDump(out);
  // Counts the successful decodes over the whole corpus for the check at the end.
  size_t decoded = 0;
  for (const auto& entry : documents) {
    const std::string& path = entry.first;
    const DumpedDocument& doc = entry.second;
    FakeSprmProvider provider;
    // The stream is created only for a document that has data, so the others are decoded with none
    // in place. A new provider per document keeps one file's data from reaching the next.
    if (!doc.data.empty()) {
      provider.CreateDataStream();
      provider.data.bytes = doc.data;
    }
    // A refused grpprl is no failure, since real files may hold damaged ones: it gives false, and
    // the caller leaves out the round trip. One that decodes is counted and has to merge with
    // itself unchanged.
    auto decodes = [&](const Bytes& exact, wdSmallPAP* pap, wdSmallCHP* chp) {
      wdSmallTAP tap;
      wdSmallSEP sep;
      if (ApplyGrpprl(&provider, exact.data(), unsigned(exact.size()), pap, chp, &tap, &sep) != NO_ERROR)
        return false;
      ++decoded;
      EXPECT_EQ(exact, SelfMerged(exact.data(), unsigned(exact.size()))) << path;
      return true;
    };
    for (const DumpedRun& run : doc.chpx) {
      wdSmallCHP chp;
      if (decodes(run.grpprl, nullptr, &chp)) EXPECT_TRUE(CharacterRoundTrip(&provider, chp)) << path;
    }
    for (const DumpedRun& run : doc.papx) {
      // Without two bytes there is no istd to skip, and begin() + 2 would pass the end.
      if (run.grpprl.size() < 2) continue;
      wdSmallPAP pap;
      if (decodes(Bytes(run.grpprl.begin() + 2, run.grpprl.end()), &pap, nullptr))
        EXPECT_TRUE(ParagraphRoundTrip(&provider, pap)) << path;
    }
    // Sections have no format object here, so for them decoding and the self-merge are the whole
    // check.
    for (const Bytes& sepx : doc.sepx) decodes(sepx, nullptr, nullptr);
  }
  // Refusals pass quietly above, so this floor keeps the test from succeeding when the dump is
  // empty or little of it decodes.
  EXPECT_GT(decoded, 1000u);
}

// The first section's page size as LibreOffice reads it from a set of corpus documents it opens
// cleanly (some others take the office down), within 0.1 mm: LibreOffice snaps sizes to paper formats.
TEST(CorpusGrpprls, PageSizeAsLibreOfficeReadsIt) {
  if (officina::test::CorpusDir().empty()) GTEST_SKIP() << "no corpus";
  if (!LibreOfficeAvailable()) GTEST_SKIP() << kLibreOfficeAbsent;
  if (!PythonHasModules({"olefile"})) GTEST_SKIP() << "python3-olefile is not installed";
  const char* names[] = {"47950_normal.doc", "53379.doc",         "56880.doc",       "57603-seven_columns.doc",
                         "58804.doc",        "61911.doc",         "64132.doc",       "Bug33519.doc",
                         "Bug44431.doc",     "Bug47287.doc",      "Bug49820.doc",    "Bug51890.doc",
                         "Bug52032_1.doc",   "Bug53453Section.doc", "Bug60942.doc",  "DiffFirstPageHeadFoot.doc",
                         "GaiaTest.doc",     "HeaderFooterUnicode.doc"};
  std::vector<std::string> files;
  for (const char* name : names) files.push_back(officina::test::CorpusDir() + "/document/" + name);
  std::string dumpOut, officeOut;
  ASSERT_EQ(0, RunPythonCached(OracleDir() + "dump_grpprls.py", files, &dumpOut));
  ASSERT_EQ(0, RunPythonCached(OracleDir() + "lo_page_sizes.py", files, &officeOut));
  const auto documents = test::ParseDump(dumpOut);
  // Width and height in hundredths of a millimetre, keyed by path as in the dump, so that the two
  // outputs can be matched.
  std::map<std::string, std::pair<int, int>> office;
  std::istringstream in(officeOut);
  std::string line, current;
  while (std::getline(in, line)) {
    if (line.rfind("F ", 0) == 0) current = line.substr(2);
    int width = 0, height = 0;
    // An "F " line sets the path for the "W" line after it. Lines of another form do not fill both
    // numbers and are passed over.
    if (std::sscanf(line.c_str(), "W %d %d", &width, &height) == 2) office[current] = {width, height};
  }
  size_t compared = 0;
  for (const std::string& file : files) {
    const auto doc = documents.find(file);
    const auto read = office.find(file);
    // Both readers have to report the file; one that is missing from either output ends the test.
    ASSERT_NE(documents.end(), doc) << file;
    ASSERT_NE(office.end(), read) << file;
    // A document without section properties has no page size of its own to compare. The check at
    // the end limits how many of the 18 files may drop out this way.
    if (doc->second.sepx.empty()) continue;
    wdSmallSEP sep;
    ASSERT_EQ(NO_ERROR, ApplyGrpprl(nullptr, doc->second.sepx[0].data(), unsigned(doc->second.sepx[0].size()),
                                    nullptr, nullptr, nullptr, &sep))
        << file;
    // An inch is 1440 twips or 2540 hundredths of a millimetre, so 11906 twips give about 21001,
    // against 21000 for the width of A4. The tolerance of 10 is 0.1 mm.
    EXPECT_NEAR(sep.xaPage * 2540.0 / 1440, read->second.first, 10) << file;
    EXPECT_NEAR(sep.yaPage * 2540.0 / 1440, read->second.second, 10) << file;
    ++compared;
  }
  EXPECT_GE(compared, 15u);
}

}  // namespace
}  // namespace lettrino
