// Independent readings: the preset colours against the CSS colour names of python's webcolors, and the
// scheme colours of every theme part and the regions of every table style of the corpus's packages
// against python's ElementTree (drawingml_parts.py). One summary line.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lanternarium-engine/pptx/drawingml/tests/DrawingBench.h"

namespace {

using namespace lanternarium;

// Compares this library's readings with those of Python scripts, by turning both into the same
// text. The preset test checks names against colour values; the corpus test collects the script's
// lines per package, then opens each package and reads its themes and table styles again. Colour
// words are converted to RGB order before printing, because the script writes them that way. The
// text formats here and in the scripts must change together.
std::string Rgb(uint32_t word) {
  char text[8];
  std::snprintf(text, sizeof text, "%06X", ColorWordOfRgb(word));
  return text;
}

// A scheme colour is given by its index and a direct one by its RGB digits, before any transform.
// The scheme bit is tested first, and a colour with neither bit prints as a dash.
std::string Describe(const XmlColorData& color) {
  if ((color.kind & kColorScheme) != 0) return "s:" + std::to_string(color.value);
  if ((color.kind & kColorDirect) != 0) return "c:" + Rgb(color.value);
  return "-";
}

// The position of a name is cast to TableCellType below, so the order has to follow that
// enumeration.
constexpr const char* kRegionNames[kTableRegionCount] = {
    "band1H", "band1V", "band2H", "band2V", "firstCol", "firstRow", "lastCol",
    "lastRow", "neCell", "nwCell", "seCell", "swCell", "wholeTbl",
};

// The scheme indices of the twelve slots of a colour scheme, in its order.
constexpr uint32_t kSlotIndices[12] = {16, 13, 17, 14, 1, 2, 3, 4, 5, 6, 10, 9};

struct PythonPackage {
  bool readable = false;
  std::vector<std::pair<std::string, std::string>> themes;  // part, its line's colours or "unparsed"
  std::vector<std::string> regions;                         // "STYLEID REGION ..."
};

}  // namespace

TEST(DrawingOracles, PresetColoursAreTheCssColoursOfTheirNames) {
  std::string out;
  ASSERT_EQ(officina::test::RunPythonCached(
                officina::test::SourceDir() + "/lanternarium-engine/pptx/drawingml/tests/preset_colors.py", {}, &out),
            0);
  std::istringstream lines(out);
  int count = 0;
  for (std::string name, rgb; lines >> name >> rgb; ++count) {
    char text[8];
    // Printed without a conversion, since preset values are already in RGB order.
    std::snprintf(text, sizeof text, "%06X", GetPresetColorType(name.c_str()));
    EXPECT_EQ(text, rgb) << name;
  }
  // Guards against a short or empty script output, which would otherwise pass with few or no
  // comparisons.
  EXPECT_EQ(count, 140);
}

TEST(DrawingOracles, CorpusThemesAndTableStylesAsElementTreeReadsThem) {
  if (officina::test::CorpusDir().empty()) GTEST_SKIP() << "corpus folder absent";
  const std::vector<std::string> files = officina::test::CorpusFiles({".pptx"});
  ASSERT_FALSE(files.empty());
  std::string out;
  ASSERT_EQ(officina::test::RunPythonCached(
                officina::test::SourceDir() + "/lanternarium-engine/pptx/drawingml/tests/drawingml_parts.py", files,
                &out),
            0);
  std::map<std::string, PythonPackage> python;
  {
    std::istringstream lines(out);
    // Theme and region lines belong to the package line before them. The pointer stays valid while
    // more packages are added, because std::map does not move its elements.
    PythonPackage* current = nullptr;
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string tag, a, b;
      fields >> tag >> a >> b;
      if (tag == "package") {
        current = &python[a];
        current->readable = b == "ok";
      } else if (current != nullptr && tag == "theme") {
        // The rest of the line after the part name and one blank, so the twelve colours stay one
        // string.
        current->themes.emplace_back(a, line.substr(line.find(a) + a.size() + 1));
      } else if (current != nullptr && tag == "region") {
        // Cuts off the word region and its blank, seven characters.
        current->regions.push_back(line.substr(7));
      }
    }
  }
  int packages = 0, themes = 0, unparsed = 0, styles = 0, regions = 0;
  for (const std::string& path : files) {
    const auto found = python.find(path);
    ASSERT_NE(found, python.end()) << path;
    // What Python could not open gives nothing to compare with.
    if (!found->second.readable) continue;
    ++packages;
    DrawingBench bench(path);
    ASSERT_NE(bench.bench.package.zip, nullptr) << path;
    for (const auto& [partName, expected] : found->second.themes) {
      SCOPED_TRACE(path + " " + partName);
      DXmlStream* stream = bench.bench.CheckOut(partName.c_str());
      ASSERT_NE(stream, nullptr);
      {
        // The inner block destroys the part before its stream is released below.
        DXmlThemePart theme;
        ASSERT_EQ(bench.bench.Load(&theme, stream, partName.c_str(), false, &bench.fonts, &bench.pictures), NO_ERROR);
        const BrmResult parsed = theme.Parse();
        // With no second opinion on such a theme, the result of Parse is not judged, only counted.
        if (expected == "unparsed") {
          ++unparsed;
        } else {
          EXPECT_EQ(parsed, NO_ERROR);
          std::string colours;
          // Goes through the scheme indices rather than the array, so the index-to-slot table is
          // tested too: 16 has to give dk1 and 9 folHlink.
          for (uint32_t index : kSlotIndices) colours += (colours.empty() ? "" : " ") + Rgb(theme.GetSchemeColor(index));
          EXPECT_EQ(colours, expected);
          ++themes;
        }
      }
      bench.bench.files.ReleaseFile(stream);
    }
    if (found->second.regions.empty()) continue;
    DXmlStream* stream = bench.bench.CheckOut("ppt/tableStyles.xml");
    ASSERT_NE(stream, nullptr) << path;
    {
      DXmlTableStylePart part;
      ASSERT_EQ(bench.bench.Load(&part, stream, "ppt/tableStyles.xml", false, &bench.fonts, &bench.pictures),
                NO_ERROR);
      EXPECT_EQ(part.Parse(), NO_ERROR) << path;
      std::vector<std::string> ours;
      for (const std::string& expected : found->second.regions) {
        const std::string id = expected.substr(0, expected.find(' '));
        const XmlTableStyle* style = nullptr;
        // An unknown id also answers 1, with the built-in style, so this does not prove that the
        // style was found; the comparison of the regions does.
        ASSERT_EQ(part.GetStyleFromGuid(id.c_str(), &style), 1) << path << " " << id;
        // The second word of the line. In "STYLEID band1H 0" the id has 7 characters and the next
        // blank is at 14, so 14 - 7 - 1 = 6 characters are taken from position 8.
        const std::string regionName = expected.substr(id.size() + 1, expected.find(' ', id.size() + 1) - id.size() - 1);
        for (unsigned type = 0; type < kTableRegionCount; ++type) {
          // A region name missing from the table adds no line, which makes the comparison below
          // fail.
          if (regionName != kRegionNames[type]) continue;
          const XmlTableRegionStyle& region = style->Region(static_cast<TableCellType>(type));
          ours.push_back(id + " " + regionName + " " + std::to_string(region.bold) + " " +
                         std::to_string(region.italic) + " " + Describe(region.text) + " " + Describe(region.fill) +
                         " " + Describe(region.left) + " " + Describe(region.right) + " " + Describe(region.top) +
                         " " + Describe(region.bottom));
        }
        ++regions;
      }
      // Both lists follow the script's order, so they compare directly; a region that only this
      // reader found would not show.
      EXPECT_EQ(ours, found->second.regions) << path;
      // The built-in style is counted by the part but does not come from the file.
      styles += static_cast<int>(part.GetCount()) - 1;
    }
    bench.bench.files.ReleaseFile(stream);
  }
  std::printf("DrawingML over the corpus: %d packages, %d theme parts with ElementTree's twelve colours (%d it "
              "cannot parse), %d table styles, %d regions\n",
              packages, themes, unparsed, styles, regions);
}
