// Every styles and numbering part of the corpus's word packages, beside what lxml reads of the same
// part bytes (styles_numbering_oracle.py, one cached run over all packages).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "lettrino-engine/docx-parts/DXmlNumbersPart.h"
#include "lettrino-engine/docx-parts/DXmlStylesPart.h"
#include "lettrino-engine/docx-parts/tests/StylesNumberingFixture.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino::parts_test {
namespace {

using officina::test::CorpusFiles;
using officina::test::kOracleOutputFolder;
using officina::test::PythonHasModules;
using officina::test::RunPythonCachedFolder;
using officina::test::SourceDir;

// Compares how the styles and numbering parts resolve real documents with the answers of a Python
// script reading the same bytes. The script's tab-separated lines are first grouped by package
// number; then each package's extracted parts are loaded, styles before numbering because the
// numbering part takes the styles part, and differences are collected as text rather than failing
// at once. Numbering parts that load then get two new definitions, are written to a scratch folder
// and read by the script in a second run, whose answers are held against what the part itself
// resolved.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  // A tab at the end of a line yields no empty last field: three values followed by a closing tab
  // give three fields, not four. Optional last columns are therefore tested by size before use.
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, '\t')) fields.push_back(field);
  return fields;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// Text is compared as hexadecimal UTF-16 units, so control characters and unpaired surrogates stay
// visible; u"%1." becomes 25,31,2e. A unit needs at most four digits, which the buffer holds with
// its end mark.
std::string Units(const std::u16string& text) {
  std::string out;
  char buffer[8];
  for (char16_t unit : text) {
    std::snprintf(buffer, sizeof(buffer), "%x", unit);
    out += (out.empty() ? "" : ",") + std::string(buffer);
  }
  return out;
}

std::string Fields(std::initializer_list<long long> values) {
  std::string out;
  for (long long value : values) out += (out.empty() ? "" : " ") + std::to_string(value);
  return out;
}

// A resolved level as the oracle prints it: start, format, alignment, follow, restart, overridden, text.
BrmResult LevelFields(DXmlNumbersPart* numbers, uint32_t numId, unsigned level, std::string* out) {
  const uint16_t* text = nullptr;
  uint16_t length = 0;
  wdLVLF lvlf;
  uint8_t overridden = 0;
  BrmResult result = numbers->GetNumberDefinition(numId, level, &text, &length, &lvlf, &overridden);
  // On failure out is left as it was, so the loop that records the levels after the additions,
  // which drops the result, keeps an empty text for a level that did not resolve.
  if (result != NO_ERROR) return result;
  *out = Fields({lvlf.startValue, lvlf.numberFormat, lvlf.flags & 3, lvlf.follower, lvlf.restartLimit, overridden}) +
         " " + Units(std::u16string(reinterpret_cast<const char16_t*>(text), length));
  return NO_ERROR;
}

// Columns 4 to 9 are the six numbers and column 10 the text units. When column 10 is absent the
// result ends in a space, just as LevelFields ends when the text has no units.
std::string OracleFields(const std::vector<std::string>& l) {
  std::string want;
  for (size_t k = 4; k < 10 && k < l.size(); ++k) want += (k > 4 ? " " : "") + l[k];
  return want + " " + (l.size() > 10 ? l[10] : "");
}

// New definitions in a numbering part: one copied from its first list, one outline list.
void AddDefinitions(DXmlNumbersPart* numbers, std::vector<std::string>* mismatches, const std::string& file) {
  DXmlNumbersPart::ListDefinition copy;
  // With no instance in the part to copy from, the source number is 0.
  copy.loadedFromNumId = numbers->GetInstances().empty() ? 0 : numbers->GetInstances().front().numId;
  DXmlNumbersPart::ListDefinition outline;
  outline.type = 2;
  for (unsigned i = 0; i < DXmlNumbersPart::kLevels; ++i) {
    // The values vary by level, so a mix-up between levels shows: level 4 has start 4, format 0
    // and alignment 1. The text begins with the level's index as a character, which for level 0 is
    // a zero unit, and goes on with an ampersand and a quote, which need escaping in an XML
    // attribute.
    outline.levels[i].start = i;
    outline.levels[i].numberFormat = static_cast<uint8_t>(i % 2 == 0 ? 0 : 4);
    outline.levels[i].alignment = static_cast<uint8_t>(i % 3);
    outline.levels[i].text = std::u16string(1, static_cast<char16_t>(i)) + u".&\"";
  }
  unsigned short numId = 0;
  // The order counts: both definitions are created inside one change, and Flush follows so that
  // the working file's bytes, read later, contain them. The first failure skips the rest.
  if (numbers->StartChange() != NO_ERROR || numbers->CreateListDefinition(&copy, &numId) != NO_ERROR ||
      numbers->CreateListDefinition(&outline, &numId) != NO_ERROR || numbers->EndChange() != NO_ERROR ||
      numbers->Flush() != NO_ERROR)
    mismatches->push_back(file + ": new definitions not created");
}

// Answers for one package, with one list per kind of line; the letter behind each field is the
// line's first column. S, P and L lines are stored whole, so their own values start at column 2.
struct PackageAnswer {
  bool styles = false;
  bool numbering = false;
  std::vector<std::vector<std::string>> styleLines;  // S
  std::set<std::string> outsideDefaults;             // D
  std::vector<std::vector<std::string>> propertyLines;  // P
  std::vector<std::vector<std::string>> levelLines;  // L
  std::vector<std::string> skipped;                  // X
};

TEST(StylesNumberingCorpus, PartsResolveAsLxmlReadsThem) {
  std::vector<std::string> files = CorpusFiles({".docx", ".docm", ".dotx"});
  if (files.empty()) GTEST_SKIP() << "no corpus";
  if (!PythonHasModules({"docx", "lxml"})) GTEST_SKIP() << "python3-docx or lxml missing";
  std::vector<std::string> args = {kOracleOutputFolder};
  args.insert(args.end(), files.begin(), files.end());
  const std::string folder =
      RunPythonCachedFolder(SourceDir() + "/lettrino-engine/docx-parts/tests/styles_numbering_oracle.py", args);
  ASSERT_FALSE(folder.empty());
  std::map<int, PackageAnswer> answers;
  std::ifstream in(folder + "/answers.txt");
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> f = Split(line);
    if (f.size() < 3) continue;
    PackageAnswer& answer = answers[std::stoi(f[1])];
    if (f[0] == "F") {
      answer.styles = f[2] == "styles";
      answer.numbering = f.size() > 3 && f[3] == "numbering";
    } else if (f[0] == "S") {
      answer.styleLines.push_back(f);
    } else if (f[0] == "D") {
      answer.outsideDefaults.insert(f[2]);
    } else if (f[0] == "P") {
      answer.propertyLines.push_back(f);
    } else if (f[0] == "L") {
      answer.levelLines.push_back(f);
    } else if (f[0] == "X") {
      answer.skipped.push_back(files[std::stoi(f[1])] + " " + f[2] + ": " + (f.size() > 3 ? f[3] : ""));
    }
  }
  ASSERT_FALSE(answers.empty());
  unsigned stylesParts = 0, styles = 0, numberingParts = 0, levels = 0;
  struct WrittenPart {
    std::string file;
    std::string path;
    std::map<std::string, std::string> levels;  // "numId level" to the resolved fields
  };
  // The position in this list is the number in the part's file name and the index the second run
  // reports, so parts are only appended.
  std::vector<WrittenPart> written;
  const std::string scratch = officina::test::MakeTempDir();
  std::vector<std::string> mismatches;
  std::vector<std::string> skipped;
  for (auto& [index, answer] : answers) {
    const std::string& file = files[index];
    skipped.insert(skipped.end(), answer.skipped.begin(), answer.skipped.end());
    PartDocument doc;
    std::unique_ptr<PartBytes> styleBytes;
    // Declared outside the branch because the numbering part is given this pointer below; it stays
    // null when the package has no styles part.
    std::unique_ptr<DXmlStylesPart> stylesPart;
    if (answer.styles) {
      styleBytes = std::make_unique<PartBytes>(FileText(folder + "/" + std::to_string(index) + ".styles.xml"));
      BrmResult loaded = -1;
      stylesPart = LoadPartOver<DXmlStylesPart>(&doc, styleBytes.get(), &loaded, static_cast<DXmlFontsPart*>(nullptr));
      if (loaded != NO_ERROR) {
        mismatches.push_back(file + ": styles part refused " + std::to_string(loaded));
        continue;
      }
      ++stylesParts;
      if (stylesPart->GetStyleCount() != answer.styleLines.size())
        mismatches.push_back(file + ": " + std::to_string(stylesPart->GetStyleCount()) + " styles, lxml " +
                             std::to_string(answer.styleLines.size()));
      for (const auto& s : answer.styleLines) {
        const unsigned istd = static_cast<unsigned>(std::stoul(s[2]));
        const std::string& id = s[3];
        ++styles;
        unsigned follow = 0, listIndex = 0;
        wdSmallPAP pap;
        wdSmallCHP chp;
        const std::string where = file + " style " + id + ": ";
        // Only a larger index is a mismatch. If two styles share an id, the lookup can give the
        // earlier one: for a repeat at 7 of the id at 3, an answer of 3 passes.
        if (istd < stylesPart->GetStyleCount() && stylesPart->GetIndexFromId(id.c_str()) > istd)
          mismatches.push_back(where + "istd");
        if (stylesPart->GetFollowStyle(static_cast<unsigned short>(istd), &follow) != NO_ERROR ||
            follow != std::stoul(s[4]))
          mismatches.push_back(where + "follow " + std::to_string(follow) + " lxml " + s[4]);
        if (stylesPart->GetStyleIndexFromIstd(istd, &listIndex) != std::stoi(s[5]))
          mismatches.push_back(where + "offered " + s[5] + " by lxml");
        if (stylesPart->ApplyStyle(istd, &pap, &chp) != NO_ERROR) mismatches.push_back(where + "not resolved");
      }
      for (const auto& p : answer.propertyLines) {
        const unsigned istd = static_cast<unsigned>(std::stoul(p[2]));
        // Both structures start from the part's defaults, so a value that ApplyStyle leaves alone
        // is compared as the default.
        wdSmallPAP pap = stylesPart->GetDefaultParagraphProperties();
        wdSmallCHP chp = stylesPart->GetDefaultCharacterProperties();
        if (stylesPart->ApplyStyle(istd, &pap, &chp) != NO_ERROR) continue;  // counted above
        // The eleven values must keep the order of the script's columns from 3 on, since the two
        // lines are compared as text. The flag tests are reduced to 0 or 1 first.
        const std::string got = Fields({(chp.flags & kChpBold) != 0, (chp.flags & kChpItalic) != 0, chp.hps, chp.cv,
                                        pap.jc, pap.dxaLeft, pap.dxaRight, pap.dxaLeft1, pap.dyaBefore, pap.dyaAfter,
                                        pap.dyaLine});
        std::string want;
        for (size_t k = 3; k < p.size(); ++k) want += (k > 3 ? " " : "") + p[k];
        if (got != want) mismatches.push_back(file + " style istd " + p[2] + ": " + got + " lxml " + want);
      }
      std::set<std::string> outside;
      for (unsigned i = 0; i < stylesPart->GetNumStyles(); ++i)
        if (!stylesPart->GetStyleInfo(i)->inPart) outside.insert(stylesPart->GetStyleInfo(i)->styleId);
      if (outside != answer.outsideDefaults) mismatches.push_back(file + ": default styles offered outside the part");
    }
    if (!answer.numbering) continue;
    PartBytes numberingBytes(FileText(folder + "/" + std::to_string(index) + ".numbering.xml"));
    BrmResult loaded = -1;
    auto numbers = LoadPartOver<DXmlNumbersPart>(&doc, &numberingBytes, &loaded, stylesPart.get(),
                                                 static_cast<DXmlFontsPart*>(nullptr));
    if (loaded != NO_ERROR) {
      mismatches.push_back(file + ": numbering part refused " + std::to_string(loaded));
      continue;
    }
    ++numberingParts;
    for (const auto& l : answer.levelLines) {
      ++levels;
      std::string got;
      const BrmResult result = LevelFields(numbers.get(), static_cast<uint32_t>(std::stoul(l[2])),
                                           static_cast<unsigned>(std::stoul(l[3])), &got);
      const std::string where = file + " num " + l[2] + " level " + l[3] + ": ";
      if (result != NO_ERROR) {
        mismatches.push_back(where + "result " + std::to_string(result));
      } else if (got != OracleFields(l)) {
        mismatches.push_back(where + got + " lxml " + OracleFields(l));
      }
    }
    // The part with new definitions, resolved again by the oracle like the document's own lists.
    AddDefinitions(numbers.get(), &mismatches, file);
    WrittenPart part;
    part.file = file;
    part.path = scratch + "/" + std::to_string(written.size()) + ".xml";
    // Taken from the part in memory, so the second run tests that the written XML says the same as
    // the part. Loaded and new instances are both recorded.
    for (const auto& instance : numbers->GetInstances())
      for (unsigned level = 0; level < DXmlNumbersPart::kLevels; ++level)
        LevelFields(numbers.get(), instance.numId, level,
                    &part.levels[std::to_string(instance.numId) + " " + std::to_string(level)]);
    const std::string bytes = numberingBytes.Bytes();
    officina::test::WriteFileBytes(part.path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    written.push_back(part);
  }
  std::vector<std::string> writtenPaths = {"--parts"};
  for (const WrittenPart& part : written) writtenPaths.push_back(part.path);
  std::string again;
  ASSERT_EQ(officina::test::RunPythonCached(
                SourceDir() + "/lettrino-engine/docx-parts/tests/styles_numbering_oracle.py", writtenPaths, &again),
            0);
  unsigned newLevels = 0;
  std::stringstream lines(again);
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> l = Split(line);
    if (l.size() < 10 || l[0] != "L") continue;
    WrittenPart& part = written[std::stoul(l[1])];
    const std::string key = l[2] + " " + l[3];
    ++newLevels;
    // A key the part did not record is created empty here and so counts as a mismatch as well.
    if (part.levels[key] != OracleFields(l))
      mismatches.push_back(part.file + " after new definitions, num " + key + ": " + part.levels[key] + " lxml " +
                           OracleFields(l));
  }
  // Each written part gained two definitions of kLevels levels each, so the second run must report
  // at least the old levels plus that number; fewer means that lists were not found in the written
  // XML.
  EXPECT_GE(newLevels, levels + written.size() * 2 * DXmlNumbersPart::kLevels);
  std::printf("styles and numbering over the corpus: %u styles parts (%u styles), %u numbering parts (%u levels), "
              "%zu instances not compared; %zu parts with new definitions read again (%u levels)\n",
              stylesParts, styles, numberingParts, levels, skipped.size(), written.size(), newLevels);
  for (const std::string& s : skipped) std::printf("  not compared: %s\n", s.c_str());
  // A floor on the amounts keeps a run that compared next to nothing from passing.
  EXPECT_GT(styles, 500u);
  EXPECT_GT(levels, 500u);
  // Only the first 40 differences are printed; the last check still fails on any and gives the
  // full number.
  for (size_t i = 0; i < mismatches.size() && i < 40; ++i) ADD_FAILURE() << mismatches[i];
  EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " mismatches";
}

}  // namespace
}  // namespace lettrino::parts_test
