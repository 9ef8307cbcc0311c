// Every numbered paragraph of the corpus documents that LibreOffice shows: the level its list override
// names, as the store reads it (overrides applied), against LibreOffice's numbering rules for that
// paragraph: number format, start value, alignment, indents, number text and bullet.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/store/format/DParaFormat.h"
#include "lettrino-engine/store/format/FormatConverters.h"
#include "lettrino-engine/store/lists/DLfo.h"
#include "lettrino-engine/store/lists/DLst.h"
#include "lettrino-engine/store/lists/DLvl.h"
#include "lettrino-engine/store/sprm/ApplySprm.h"
#include "lettrino-engine/store/sprm/SprmDecoding.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "lettrino-engine/store/sprm/tests/DumpedGrpprls.h"
#include "lettrino-engine/store/tests/support/StoreDocument.h"
#include "platform/core/DByteView.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

std::string Script(const std::string& relative) { return officina::test::SourceDir() + "/lettrino-engine/store/" + relative; }

// std::getline yields an empty field between two adjacent separators but none after a final one:
// "L\ta\t\tb" gives four fields, while "a\tb\t" gives two. A record whose last field is empty
// would therefore come out one field short.
std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::istringstream parts(line);
  std::string field;
  while (std::getline(parts, field, separator)) fields.push_back(field);
  return fields;
}

// Groups the "L" records under the path of the "F" line before them; records ahead of the first
// "F" line are dropped. The pointer to the current group stays valid while more paths are added,
// because std::map does not move its elements.
std::map<std::string, std::vector<std::vector<std::string>>> ParseLabelFiles(const std::string& out) {
  std::map<std::string, std::vector<std::vector<std::string>>> files;
  std::vector<std::vector<std::string>>* current = nullptr;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    // operator[] creates the entry at once, so a document without any numbered paragraph is still
    // found later, with an empty list.
    if (line.rfind("F ", 0) == 0) current = &files[line.substr(2)];
    else if (current != nullptr && line.rfind("L\t", 0) == 0) current->push_back(Split(line, '\t'));
  }
  return files;
}

// The longest piece is a dot, four hexadecimal digits and the terminator, six characters, which
// fits the buffer of eight. The units 0x41 0x2E give "41.2e"; "-" stands for empty text.
std::string Units(const uint16_t* text, uint32_t n) {
  std::string out;
  char unit[8];
  for (uint32_t i = 0; i < n; ++i) {
    snprintf(unit, sizeof unit, "%s%x", i ? "." : "", text[i]);
    out += unit;
  }
  return out.empty() ? "-" : out;
}

// The number text as LibreOffice writes a list format: placeholder k as "%k+1%".
std::string ListFormatUnits(const uint16_t* text, uint16_t n) {
  std::vector<uint16_t> units;
  for (uint16_t i = 0; i < n; ++i) {
    if (text[i] < 9) {
      units.push_back('%');
      units.push_back(static_cast<uint16_t>('1' + text[i]));
      units.push_back('%');
    } else {
      units.push_back(text[i]);
    }
  }
  return Units(units.data(), static_cast<uint32_t>(units.size()));
}

// Reads the paragraph's one-based list override and its level. A missing 0x460B leaves both
// outputs as they were; a missing 0x260A means level 0. The operand starts two bytes after the
// found position, behind the sprm code.
bool ParagraphList(const std::vector<uint8_t>& grpprl, uint32_t* ilfo, uint32_t* ilvl) {
  unsigned position = 0, length = 0;
  const DByteView view(grpprl.data(), grpprl.size());
  if (FindSprm(0x460B, grpprl.data(), static_cast<unsigned>(grpprl.size()), true, &position, &length) != NO_ERROR ||
      position == kSprmNotFound)
    return false;
  *ilfo = view.U16(position + 2);
  *ilvl = 0;
  if (FindSprm(0x260A, grpprl.data(), static_cast<unsigned>(grpprl.size()), true, &position, &length) == NO_ERROR &&
      position != kSprmNotFound)
    *ilvl = view.U8(position + 2);
  // Zero and values from 0xF000 upwards do not count as membership of a list, so callers must use
  // the outputs only after true.
  return *ilfo != 0 && *ilfo < 0xF000;
}

// Differences with their reasons; any other fails.
const char kUnnamedFont[] = "bullet font: the level names none, LibreOffice shows its default font";
const char kAlternativeName[] = "bullet font: LibreOffice adds the font table's alternative name";

// Hundredths of a millimetre to twips, 2540 against 1440 to the inch. The cast truncates toward
// zero, so half a unit is added away from zero first: 1270 gives 720 and -635 gives -360.
int Twips(int mm100) { return static_cast<int>(mm100 * 1440.0 / 2540.0 + (mm100 < 0 ? -0.5 : 0.5)); }

// Three scripts supply the expected side: one finds the documents with lists, one gives
// LibreOffice's rules, one gives the raw grpprls. Paragraphs of the last two are joined by their
// text, since they share no other key, and the override found that way is resolved through the
// store's tables.
TEST(CorpusListRules, NumberedParagraphsHaveTheLevelsLibreOfficeShows) {
  if (officina::test::CorpusDir().empty()) GTEST_SKIP() << "no corpus";
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  if (!officina::test::PythonHasModules({"olefile"})) GTEST_SKIP() << "python3-olefile is not installed";
  const std::vector<std::string> all = officina::test::CorpusFiles({".doc"});
  std::string listsOut;
  ASSERT_EQ(0, officina::test::RunPythonCached(Script("lists/tests/oracle/dump_lists.py"), all, &listsOut));
  std::vector<std::string> files;  // those with list definitions
  {
    std::istringstream lines(listsOut);
    std::string line, current;
    while (std::getline(lines, line)) {
      // The path is kept until the document's "lst" line shows a count other than 0; only then is
      // the document passed on to the two later scripts.
      if (line.rfind("file ", 0) == 0) current = line.substr(5);
      else if (line.rfind("lst ", 0) == 0 && line != "lst 0") files.push_back(current);
    }
  }
  // A floor on the number of documents keeps the test from passing on an empty or failed dump.
  ASSERT_GT(files.size(), 20u);
  std::string labelsOut, grpprlsOut;
  ASSERT_EQ(0, officina::test::RunPythonCached(Script("lists/tests/oracle/lo_list_labels.py"), files, &labelsOut));
  ASSERT_EQ(0, officina::test::RunPythonCached(Script("sprm/tests/oracle/dump_grpprls.py"), files, &grpprlsOut));
  const auto labels = ParseLabelFiles(labelsOut);
  const auto grpprls = test::ParseDump(grpprlsOut);
  // LibreOffice's numbering type to the store's number format. Two pairs of types share a format:
  // 0 and 9 both expect 3, and 1 and 10 both expect 4.
  const std::map<int, int> types = {{4, 0}, {0, 3}, {1, 4}, {2, 1}, {3, 2}, {9, 3}, {10, 4}, {6, 23}, {5, 255}};
  // LibreOffice's adjustment to the low two bits of the level's flags.
  const std::map<int, int> adjusts = {{3, 0}, {2, 1}, {1, 2}};
  int compared = 0, unmatched = 0, ambiguous = 0;
  std::map<std::string, int> differences;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    auto found = labels.find(path);
    auto dumped = grpprls.find(path);
    if (found == labels.end() || dumped == grpprls.end()) continue;
    test::StoreDocument doc;
    if (doc.Open(path, officina::test::MakeTempDir()) != NO_ERROR) continue;
    DLfo lfo;
    DLst lst;
    DLvl lvl;
    // The levels get both other tables here and load last, after the overrides and the lists have
    // been filled.
    lvl.SetSiblings(&lst, &lfo);
    doc.AddObject(&lfo);
    doc.AddObject(&lst);
    doc.AddObject(&lvl);
    ASSERT_EQ(lfo.Load(doc.Params()), NO_ERROR);
    ASSERT_EQ(lst.Load(doc.Params()), NO_ERROR);
    ASSERT_EQ(lvl.Load(doc.Params()), NO_ERROR);
    for (const std::vector<std::string>& l : found->second) {
      // Fields used below: 1 paragraph text, 2 level, 4 type, 5 start value, 6 adjustment, 7 left
      // indent, 8 first-line indent, 9 bullet font, 10 bullet units, 11 list format. Field 0 is
      // the "L" itself.
      ASSERT_EQ(l.size(), 12u);
      // A set, so that equal texts in the same override and level count once. The same heading
      // under overrides 2 and 5 leaves two pairs, and the paragraph cannot be assigned to either.
      std::set<std::pair<uint32_t, uint32_t>> lists;
      for (const test::DumpedRun& run : dumped->second.papx) {
        uint32_t ilfo = 0, ilvl = 0;
        if (run.text == l[1] && ParagraphList(run.grpprl, &ilfo, &ilvl)) lists.insert({ilfo, ilvl});
      }
      if (lists.empty() || l[1].empty()) {
        ++unmatched;  // numbered through its style, no text to find it by, or a text the readers give differently
        continue;
      }
      // A single pair whose level differs from LibreOffice's is also put aside, because the text
      // may have matched a different paragraph.
      if (lists.size() > 1 || lists.begin()->second != std::stoul(l[2])) {
        ++ambiguous;
        continue;
      }
      const uint32_t ilfo = lists.begin()->first, level = lists.begin()->second;
      wdLVLF v;
      uint8_t papx[512], chpx[512];
      uint16_t* text = nullptr;
      uint16_t length = 0;
      bool started = false;
      // The call allocates the text, which is encoded in both forms before delete[] releases it
      // below. How much of papx and chpx is filled is told by the lengths in v.
      ASSERT_EQ(lvl.GetFullLevelData(ilfo, level, &v, papx, chpx, &text, &length, &started), NO_ERROR);
      const std::string bulletText = Units(text, length);
      const std::string listFormat = ListFormatUnits(text, length);
      delete[] text;
      wdSmallPAP pap;
      ASSERT_EQ(ApplyGrpprl(nullptr, papx, v.papxLength, &pap, nullptr, nullptr, nullptr), NO_ERROR);
      wdSmallCHP chp;
      ApplyGrpprl(nullptr, chpx, v.chpxLength, nullptr, &chp, nullptr, nullptr);
      const int type = std::stoi(l[4]);
      // Differences are counted by message over the whole corpus and judged once at the end, so
      // one deviation does not stop the comparison of later paragraphs.
      auto note = [&](const std::string& what) { ++differences[what]; };
      // The count check comes first because at() throws on a missing key; an unmapped type is
      // thereby noted as a difference.
      if (!types.count(type) || types.at(type) != v.numberFormat)
        note("format " + std::to_string(v.numberFormat) + " shown as type " + l[4]);
      if (v.numberFormat != 23 && v.numberFormat != 255 && std::to_string(v.startValue) != l[5])
        note("start " + std::to_string(v.startValue) + " shown as " + l[5]);
      if (!adjusts.count(std::stoi(l[6])) || adjusts.at(std::stoi(l[6])) != (v.flags & 3)) note("alignment");
      // Without paragraph sprms pap holds just its defaults, which say nothing about the level, so
      // the indents are compared only when papxLength is not zero.
      if (v.papxLength != 0 && pap.dxaLeft != Twips(std::stoi(l[7]))) note("indent");
      if (v.papxLength != 0 && pap.dxaLeft1 != Twips(std::stoi(l[8]))) note("first-line indent");
      if (v.numberFormat == 23) {
        if (bulletText != l[10]) note("bullet " + bulletText + " shown as " + l[10]);
        unsigned at = 0, size = 0;
        // Whether the level names a font is decided by the presence of 0x4A4F, since ftcAscii has
        // a value in chp even when no sprm set it.
        const bool named = FindSprm(0x4A4F, chpx, v.chpxLength, false, &at, &size) == NO_ERROR && at != kSprmNotFound;
        // An index outside the dumped font table gives an empty name instead of reading past the
        // vector.
        const std::string font = chp.ftcAscii < dumped->second.fonts.size() ? dumped->second.fonts[chp.ftcAscii] : "";
        if (!named) note(kUnnamedFont);
        else if (l[9].rfind(font + ";", 0) == 0) note(kAlternativeName);
        else if (font != l[9]) note("bullet font " + font + " shown as " + l[9]);
      } else if (v.numberFormat != 255 && listFormat != l[11]) {
        note("number text");
      }
      ++compared;
    }
    // doc is declared before the tables and is destroyed after them, so they are taken out of it
    // here, in the reverse order of adding.
    doc.RemoveObject(&lvl);
    doc.RemoveObject(&lst);
    doc.RemoveObject(&lfo);
  }
  std::string listed;
  for (const auto& d : differences) {
    listed += "; " + d.first + " (" + std::to_string(d.second) + ")";
    // Just the two font differences named above are accepted. The others fail here with their
    // message, and the printed line gives the count for each.
    EXPECT_TRUE(d.first == kUnnamedFont || d.first == kAlternativeName) << d.first;
  }
  printf("corpus list rules: %zu documents with lists, %d numbered paragraphs compared, %d numbered through "
         "their style or unmatched, %d ambiguous%s\n",
         files.size(), compared, unmatched, ambiguous, listed.c_str());
  // Guards against a run in which nearly every paragraph ends up unmatched or ambiguous and
  // nothing is really tested.
  EXPECT_GT(compared, 200);
}

}  // namespace
}  // namespace lettrino
