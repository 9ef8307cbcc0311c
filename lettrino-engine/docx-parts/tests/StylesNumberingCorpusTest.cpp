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

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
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
  std::vector<std::string> mismatches;
  std::vector<std::string> skipped;
  for (auto& [index, answer] : answers) {
    const std::string& file = files[index];
    skipped.insert(skipped.end(), answer.skipped.begin(), answer.skipped.end());
    PartDocument doc;
    std::unique_ptr<PartBytes> styleBytes;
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
        wdSmallPAP pap = stylesPart->GetDefaultParagraphProperties();
        wdSmallCHP chp = stylesPart->GetDefaultCharacterProperties();
        if (stylesPart->ApplyStyle(istd, &pap, &chp) != NO_ERROR) continue;  // counted above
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
      const uint16_t* text = nullptr;
      uint16_t length = 0;
      wdLVLF lvlf;
      uint8_t overridden = 0;
      const std::string where = file + " num " + l[2] + " level " + l[3] + ": ";
      BrmResult result = numbers->GetNumberDefinition(static_cast<uint32_t>(std::stoul(l[2])),
                                                      static_cast<unsigned>(std::stoul(l[3])), &text, &length,
                                                      &lvlf, &overridden);
      if (result != NO_ERROR) {
        mismatches.push_back(where + "result " + std::to_string(result));
        continue;
      }
      const std::string got = std::to_string(lvlf.startValue) + " " + std::to_string(lvlf.numberFormat) + " " +
                              std::to_string(lvlf.flags & 3) + " " + std::to_string(lvlf.follower) + " " +
                              std::to_string(lvlf.restartLimit) + " " + std::to_string(overridden) + " " +
                              Units(std::u16string(reinterpret_cast<const char16_t*>(text), length));
      const std::string want = l[4] + " " + l[5] + " " + l[6] + " " + l[7] + " " + l[8] + " " + l[9] + " " +
                               (l.size() > 10 ? l[10] : "");
      if (got != want) mismatches.push_back(where + got + " lxml " + want);
    }
  }
  std::printf("styles and numbering over the corpus: %u styles parts (%u styles), %u numbering parts (%u levels), "
              "%zu instances not compared\n",
              stylesParts, styles, numberingParts, levels, skipped.size());
  for (const std::string& s : skipped) std::printf("  not compared: %s\n", s.c_str());
  EXPECT_GT(styles, 500u);
  EXPECT_GT(levels, 500u);
  for (size_t i = 0; i < mismatches.size() && i < 40; ++i) ADD_FAILURE() << mismatches[i];
  EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " mismatches";
}

}  // namespace
}  // namespace lettrino::parts_test
