// Lists LibreOffice wrote into a .doc (decimal, roman, letters, legal numbering, mixed formats, bullets,
// no number): for every numbered paragraph, the list format read from the document's tables gives the
// label LibreOffice shows for it, and its level the number format, start value, alignment, indents
// and bullet font of LibreOffice's numbering rules.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/store/format/DCharFormat.h"
#include "lettrino-engine/store/format/DParaFormat.h"
#include "lettrino-engine/store/format/FormatConverters.h"
#include "lettrino-engine/store/lists/DLfo.h"
#include "lettrino-engine/store/lists/DListFormatWord.h"
#include "lettrino-engine/store/lists/DListLevelWord.h"
#include "lettrino-engine/store/lists/DListManagerWord.h"
#include "lettrino-engine/store/lists/DLst.h"
#include "lettrino-engine/store/lists/DLvl.h"
#include "lettrino-engine/store/lists/IListInfoProvider.h"
#include "lettrino-engine/store/sprm/ApplySprm.h"
#include "lettrino-engine/store/sprm/SprmDecoding.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "lettrino-engine/store/sprm/tests/DumpedGrpprls.h"
#include "lettrino-engine/store/tests/support/StoreDocument.h"
#include "platform/core/DByteView.h"
#include "platform/core/VString.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

using officina::test::kOracleOutputFolder;
using officina::test::RunPythonCached;
using officina::test::RunPythonCachedFolder;

std::string Oracle(const std::string& name) {
  return officina::test::SourceDir() + "/lettrino-engine/store/lists/tests/oracle/" + name;
}

// Formats from grpprls through the store's own sprm engine.
class GrpprlProvider : public IListInfoProvider {
 public:
  // An empty grpprl is valid and gives the format of a default pap. If applying the sprms fails,
  // that result is returned and the format is not converted.
  BrmResult CreateParaFormat(const uint8_t* grpprl, uint32_t length, DParaFormat* format) override {
    wdSmallPAP pap;
    BrmResult result = length != 0 ? ApplyGrpprl(nullptr, grpprl, length, &pap, nullptr, nullptr, nullptr) : NO_ERROR;
    return result == NO_ERROR ? ConvertPapToParaFormat(&pap, format, false, nullptr) : result;
  }
  // The same for characters: sprms are applied to a fresh chp, which is then converted, and a zero
  // length skips the first step.
  BrmResult CreateCharFormat(const uint8_t* grpprl, uint32_t length, DCharFormat* format) override {
    wdSmallCHP chp;
    BrmResult result = length != 0 ? ApplyGrpprl(nullptr, grpprl, length, nullptr, &chp, nullptr, nullptr) : NO_ERROR;
    return result == NO_ERROR ? ConvertChpToCharFormat(&chp, format, false, nullptr) : result;
  }
  // Reports success with length 0 and leaves the buffer alone. This test only reads formats, so
  // the way back from a format to a grpprl yields nothing.
  BrmResult CreateChpx(const DCharFormat*, uint8_t*, uint32_t* length) override {
    *length = 0;
    return NO_ERROR;
  }
  BrmResult CreatePapx(const DParaFormat*, uint8_t*, uint32_t* length) override {
    *length = 0;
    return NO_ERROR;
  }
};

// The order of the members matters: ParseLabels fills the struct by position from fields 1 to 10
// of an "L" line. The two indents are in hundredths of a millimetre.
struct Label {
  std::string paragraph;
  uint32_t level;
  std::string label;  // UTF-16 units in hexadecimal joined by "."
  int type;
  int32_t start;
  int adjust;
  int indentAt;
  int firstLine;
  std::string bulletFont;
  std::string bulletChar;
};

std::vector<Label> ParseLabels(const std::string& out) {
  std::vector<Label> labels;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("L\t", 0) != 0) continue;
    std::vector<std::string> f;
    std::istringstream parts(line);
    std::string field;
    while (std::getline(parts, field, '\t')) f.push_back(field);
    // Fields 0 to 10 are needed. A shorter line is dropped silently here and shows up in the test
    // as a wrong number of labels.
    if (f.size() < 11) continue;
    labels.push_back({f[1], static_cast<uint32_t>(std::stoul(f[2])), f[3], std::stoi(f[4]), std::stoi(f[5]),
                      std::stoi(f[6]), std::stoi(f[7]), std::stoi(f[8]), f[9], f[10]});
  }
  return labels;
}

// The same notation as the label script's output: 0x31 0x2E gives "31.2e", and an empty text gives
// "-".
std::string Units(const VString& text) {
  std::string out;
  char unit[8];
  for (unsigned i = 0; i < text.GetNumChars(); ++i) {
    snprintf(unit, sizeof unit, "%s%x", i ? "." : "", text.GetUCharAt(i));
    out += unit;
  }
  return out.empty() ? "-" : out;
}

// The value of one sprm in a grpprl, or 0 when it is absent. For the level that is the right
// default; for the override it means no list.
uint32_t Operand(const std::vector<uint8_t>& grpprl, unsigned sprm) {
  unsigned position = 0, length = 0;
  if (FindSprm(sprm, grpprl.data(), static_cast<unsigned>(grpprl.size()), true, &position, &length) != NO_ERROR ||
      position == kSprmNotFound)
    return 0;
  const DByteView view(grpprl.data(), grpprl.size());
  // The length decides the width of the read, so one function serves both the two-byte override
  // and the one-byte level. The operand starts behind the two-byte sprm code.
  return length >= 2 ? view.U16(position + 2) : view.U8(position + 2);
}

// Adds half a unit away from zero before the truncating cast, so 1000 gives 567 and -1000 gives
// -567.
int Mm100ToTwips(int mm100) { return static_cast<int>(mm100 * 1440.0 / 2540.0 + (mm100 < 0 ? -0.5 : 0.5)); }

// A script has LibreOffice write the document; the same file then goes to LibreOffice for its
// labels, to the dump for the paragraphs' sprms and to the store for the tables. Labels and
// paragraphs are joined by paragraph text.
TEST(ListFixture, LabelsAndLevelsAreWhatLibreOfficeShows) {
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  if (!officina::test::PythonHasModules({"olefile"})) GTEST_SKIP() << "python3-olefile is not installed";
  const std::string folder = RunPythonCachedFolder(Oracle("make_list_fixtures.py"), {kOracleOutputFolder});
  ASSERT_FALSE(folder.empty());
  const std::string path = folder + "/lists.doc";
  std::string labelsOut, grpprlsOut;
  ASSERT_EQ(0, RunPythonCached(Oracle("lo_list_labels.py"), {path}, &labelsOut));
  ASSERT_EQ(0, RunPythonCached(officina::test::SourceDir() + "/lettrino-engine/store/sprm/tests/oracle/dump_grpprls.py",
                               {path}, &grpprlsOut));
  const std::vector<Label> labels = ParseLabels(labelsOut);
  // Copied out of a temporary map, so it must not become a reference to the element. A missing
  // path gives an empty document, and the lookup of the first paragraph then fails.
  const test::DumpedDocument dumped = test::ParseDump(grpprlsOut)[path];
  // Exact on purpose: it also catches lines ParseLabels has dropped.
  ASSERT_EQ(labels.size(), 20u);

  test::StoreDocument doc;
  ASSERT_EQ(doc.Open(path, officina::test::MakeTempDir()), NO_ERROR);
  DLfo lfo;
  DLst lst;
  DLvl lvl;
  lvl.SetSiblings(&lst, &lfo);
  ASSERT_EQ(lfo.Load(doc.Params()), NO_ERROR);
  ASSERT_EQ(lst.Load(doc.Params()), NO_ERROR);
  ASSERT_EQ(lvl.Load(doc.Params()), NO_ERROR);
  // Declared ahead of the manager that is given its address, so it is destroyed after it.
  GrpprlProvider provider;
  DListManagerWord manager;
  manager.Init(&lfo, &lst, &lvl, nullptr, &provider);

  // Keys are LibreOffice's numbering types, values the store's formats. The lookups below use
  // at(), so a type outside this table throws and fails the test.
  const std::map<int, uint8_t> formats = {{4, 0}, {2, 1}, {3, 2}, {9, 3}, {10, 4}, {6, 23}, {5, 255}};
  const std::map<int, uint8_t> alignments = {{3, 0}, {2, 1}, {1, 2}};
  int checked = 0;
  for (const Label& label : labels) {
    SCOPED_TRACE(label.paragraph);
    // The search does not stop at a match, so the last paragraph with the text would win; the
    // check relies on the fixture giving its paragraphs distinct texts.
    const test::DumpedRun* run = nullptr;
    for (const test::DumpedRun& p : dumped.papx)
      if (p.text == label.paragraph) run = &p;
    ASSERT_NE(run, nullptr);
    const uint32_t ilfo = Operand(run->grpprl, 0x460B);
    // Holds for level 0 without a level sprm too, because Operand returns 0 for an absent one.
    ASSERT_EQ(Operand(run->grpprl, 0x260A), label.level);
    IListFormat* format = nullptr;
    ASSERT_EQ(manager.GetListFormatByID(ilfo, &format), NO_ERROR);
    auto* word = static_cast<DListFormatWord*>(format);
    const DListLevelWord* level = word->GetLevel(label.level);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->numberFormat, formats.at(label.type));
    EXPECT_EQ(static_cast<int32_t>(level->startValue), label.start);
    EXPECT_EQ(level->alignment, alignments.at(label.adjust));
    DParaFormat* para = nullptr;
    ASSERT_EQ(word->GetParaFormat(label.level, &para), NO_ERROR);
    // The format keeps a hanging first line as the line's start plus the hanging amount.
    EXPECT_EQ(para->leftIndent + para->hangingIndent, Mm100ToTwips(label.indentAt));
    // LibreOffice's indent of 720 twips with a first line of -360 can appear as leftIndent 360,
    // hangingIndent 360 and firstLineIndent 0: 360 + 360 is 720, and 0 - 360 is -360.
    EXPECT_EQ(para->firstLineIndent - para->hangingIndent, Mm100ToTwips(label.firstLine));
    VString preview;
    // The preview is made with count 1, so a label matches only where the paragraph is the first
    // at its level.
    ASSERT_EQ(word->GetPreviewString(label.level, 1, &preview), NO_ERROR);
    if (level->numberFormat == 23) {
      // LibreOffice gives a bullet as the level's character and font, not as a label.
      EXPECT_EQ(Units(preview), label.bulletChar);
      wdSmallCHP chp;
      // The font is not part of the preview, so it is taken from the level's own character sprms
      // as an index into the document's font table. The index is checked before it is used.
      ASSERT_EQ(ApplyGrpprl(nullptr, level->GetCharacterGrpprl(), level->GetCharacterGrpprlLength(), nullptr, &chp,
                            nullptr, nullptr),
                NO_ERROR);
      ASSERT_LT(chp.ftcAscii, dumped.fonts.size());
      EXPECT_EQ(dumped.fonts[chp.ftcAscii], label.bulletFont);
    } else {
      EXPECT_EQ(Units(preview), label.label);
    }
    // Gives back the reference obtained from GetListFormatByID in this pass; level and para point
    // into the format and are not used after it.
    format->Release();
    ++checked;
  }
  printf("list fixture: %d numbered paragraphs, labels and levels as LibreOffice shows them\n", checked);
}

}  // namespace
}  // namespace lettrino
