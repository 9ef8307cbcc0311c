// The fixture colours.pptx (make_drawingml_fixture.py) read by the engine's DrawingML readers and by
// LibreOffice Impress (lo_shape_formats.py): each shape's fill colour, and the first run
// and paragraph of its text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "lanternarium-engine/pptx/drawingml/tests/DrawingBench.h"
#include "testsupport/LibreOffice.h"

namespace {

using namespace lanternarium;
using drawingml_test::DrawingBench;
using drawingml_test::NewRenderData;
using drawingml_test::Opened;

// Compares seven shapes of a generated presentation with what LibreOffice reports for them. One
// script builds the file and a second prints a line per shape, which is parsed into one of these
// records. The engine then loads theme and slide from the same file and reads the fill, paragraph
// and run with the same index. Both sides are paired by position alone, so the script's lines have
// to follow the order of the shapes in the slide XML.
struct OfficeShape {
  uint32_t fill = 0;
  int adjust = 0;
  int leftMargin = 0;  // 1/100 mm
  double height = 0, weight = 0;
  std::string posture;
  int underline = 0;
  uint32_t color = 0;
};

std::string FixturePath() {
  static const std::string folder = officina::test::RunPythonCachedFolder(
      officina::test::SourceDir() + "/lanternarium-engine/pptx/drawingml/tests/make_drawingml_fixture.py",
      {officina::test::kOracleOutputFolder});
  return folder.empty() ? "" : folder + "/colours.pptx";
}

std::vector<OfficeShape> OfficeShapes(const std::string& path) {
  std::string out;
  // EXPECT and not ASSERT, since gtest's fatal assertions cannot stand in a function that returns
  // a value; stopping the test is left to the caller's check of the shape count.
  EXPECT_EQ(officina::test::RunPythonCached(
                officina::test::SourceDir() + "/lanternarium-engine/pptx/drawingml/tests/lo_shape_formats.py", {path},
                &out),
            0);
  std::vector<OfficeShape> shapes;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.compare(0, 2, "H ") != 0) continue;
    std::istringstream fields(line.substr(2));
    OfficeShape shape;
    std::string fill, color;
    // The fields are split at white space in exactly this order. One that does not parse stops the
    // rest, which keep their defaults, and an empty colour text becomes 0 below.
    fields >> fill >> shape.adjust >> shape.leftMargin >> shape.height >> shape.weight >> shape.posture >>
        shape.underline >> color;
    shape.fill = static_cast<uint32_t>(std::strtoul(fill.c_str(), nullptr, 16));
    shape.color = static_cast<uint32_t>(std::strtoul(color.c_str(), nullptr, 16));
    shapes.push_back(shape);
  }
  return shapes;
}

// Within 3 levels per channel; the office's RRGGBB against a colour word.
bool Near(uint32_t rgb, uint32_t word) {
  // Exchanging the red and blue bytes works both ways, so the conversion also turns a colour word
  // into RRGGBB: 0x000000FF becomes FF0000.
  const uint32_t ours = ColorWordOfRgb(word);
  // Only the low three bytes count. The casts to int let the difference go negative: 7D against 80
  // gives -3 and passes, 7C gives -4 and fails.
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(static_cast<int>((rgb >> shift) & 0xFF) - static_cast<int>((ours >> shift) & 0xFF)) > 3) return false;
  return true;
}

}  // namespace

TEST(DrawingOracles, FixtureColoursAndTextAsLibreOfficeReadsThem) {
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  const std::string path = FixturePath();
  ASSERT_FALSE(path.empty());
  const std::vector<OfficeShape> office = OfficeShapes(path);
  // The two lists of compared shapes below have seven entries and are indexed with k, so another
  // count must not get past this point.
  ASSERT_EQ(office.size(), 7u);
  DrawingBench bench(path);
  ASSERT_NE(bench.bench.package.zip, nullptr);
  DXmlStream* themeStream = bench.bench.CheckOut("ppt/theme/theme1.xml");
  DXmlStream* slideStream = bench.bench.CheckOut("ppt/slides/slide1.xml");
  ASSERT_TRUE(themeStream && slideStream);
  {
    // Declared before the slide, which is given its address, so the theme is destroyed last.
    DXmlThemePart theme;
    Opened<DXmlCommonPart> slide;
    ASSERT_EQ(bench.bench.Load(&theme, themeStream, "ppt/theme/theme1.xml", false, &bench.fonts, &bench.pictures),
              NO_ERROR);
    ASSERT_EQ(theme.Parse(), NO_ERROR);
    ASSERT_EQ(bench.bench.Load(&slide, slideStream, "ppt/slides/slide1.xml", false, &bench.fonts, &bench.pictures),
              NO_ERROR);
    slide.SetTheme(&theme);
    // The master's p:clrMap: bg1 lt1, tx1 dk1, bg2 lt2, tx2 dk2, the others themselves.
    uint32_t* map = slide.GetColorMap();
    for (uint32_t k = 1; k < kColorMapSize; ++k) map[k] = k;
    map[kSchemeBg1] = kSchemeLt1;
    map[kSchemeBg2] = kSchemeLt2;
    map[kSchemeTx1] = kSchemeDk1;
    map[kSchemeTx2] = kSchemeDk2;
    // The office applies shade and tint to linear RGB components; the engine changes the HLS lightness:
    // the fills of shapes 6 and 7 and the run colour of shape 6 are compared with the snippet cases only.
    const std::vector<bool> lightnessOnly = {true, true, true, true, true, false, false};
    // Shape 7 takes part here although its fill does not.
    const std::vector<bool> runLightnessOnly = {true, true, true, true, true, false, true};
    std::string summary;
    for (unsigned k = 0; k < office.size(); ++k) {
      SCOPED_TRACE("shape " + std::to_string(k + 1));
      const OfficeShape& expected = office[k];
      DXMLTokenizerItem item{};
      // The loop after this walks on to the first a:solidFill start tag without regard to the
      // shape's end, so each shape needs a solid fill of its own ahead of any line fill.
      ASSERT_TRUE(slide.AtNth("p:spPr", k, &item));
      while (!(item.type == xmlItemStartTag && std::string(item.text) == "a:solidFill")) ASSERT_TRUE(slide.Next(&item));
      ShapeRenderData render = NewRenderData();
      ASSERT_EQ(slide.ParseSolidFill(&item, &render, nullptr), NO_ERROR);
      const uint32_t fill = render.props[GetPropIndex(0x0181)].value;
      char line[96];
      std::snprintf(line, sizeof line, " %u:%06X/%06X", k + 1, ColorWordOfRgb(fill), expected.fill);
      summary += line;
      if (lightnessOnly[k]) EXPECT_TRUE(Near(expected.fill, fill)) << std::hex << fill << " " << expected.fill;

      PowerPointParaFormat para{};
      PowerPointCharFormat chars{};
      ASSERT_TRUE(slide.AtNth("a:pPr", k, &item));
      // The same chars record goes to both readers, so the run's own properties have to be read
      // after the paragraph's to override them.
      ASSERT_EQ(slide.ParseParagraphProperties(&item, "a:pPr", &para, &chars), NO_ERROR);
      ASSERT_TRUE(slide.AtNth("a:rPr", k, &item));
      ASSERT_EQ(slide.ParseCharacterProperties(&item, "a:rPr", &chars), NO_ERROR);
      EXPECT_EQ(para.alignment, expected.adjust);
      // 1/100 mm to 576ths of an inch. A margin of 952 gives 548352 / 2540 = 215 after truncation,
      // where the engine has 216 for 342900 EMU, hence the tolerance of 1.
      EXPECT_LE(std::abs(static_cast<int>(para.leftMargin) - expected.leftMargin * 576 / 2540), 1);
      EXPECT_EQ(chars.size, expected.height);
      EXPECT_EQ((chars.style & kStyleBold) != 0 ? 150.0 : 100.0, expected.weight);
      EXPECT_EQ((chars.style & kStyleItalic) != 0 ? "ITALIC" : "NONE", expected.posture);
      EXPECT_EQ((chars.style & kStyleUnderline) != 0 ? 1 : 0, expected.underline);
      if ((chars.flags & kCharColor) != 0 && runLightnessOnly[k])
        EXPECT_TRUE(Near(expected.color, chars.color)) << std::hex << chars.color << " " << expected.color;
    }
    std::printf("DrawingML fixture against LibreOffice (fill ours/office):%s\n", summary.c_str());
  }
  // Released only after the inner block, when the parts that read from the streams are gone.
  bench.bench.files.ReleaseFile(themeStream);
  bench.bench.files.ReleaseFile(slideStream);
}
