// The VML drawing part: the pictures of OLE shapes found by shape id, as a table of cases and over every
// VML drawing of the corpus against zipfile and ElementTree (pptx_vml.py).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lanternarium-engine/pptx/files/RelationshipPartName.h"
#include "lanternarium-engine/pptx/parts/DXmlDrawingPart.h"
#include "lanternarium-engine/pptx/parts/DXmlRelationshipPart.h"
#include "lanternarium-engine/pptx/parts/RelationshipPaths.h"
#include "lanternarium-engine/pptx/parts/tests/PartFixture.h"

namespace drawing_part_test {

using lanternarium::DXmlDrawingPart;
using lanternarium::DXmlRelationshipPart;
using lanternarium::DXmlStream;
using lanternarium::parts_test::PartBench;

constexpr const char* kImageType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

// A drawing and its relationships, new parts of the bench or a package's own.
struct DrawingBench {
  PartBench bench;
  DXmlRelationshipPart rels;
  DXmlDrawingPart part;
  DrawingBench(const std::string& vml, const std::string& relationships) {
    DXmlStream* relsStream = NewPart("ppt/drawings/_rels/test.vml.rels", relationships);
    DXmlStream* stream = NewPart("ppt/drawings/test.vml", vml);
    EXPECT_EQ(bench.Load(&rels, relsStream, "ppt/drawings/_rels/test.vml.rels", false, "ppt/drawings/"), NO_ERROR);
    EXPECT_EQ(bench.Load(&part, stream, "ppt/drawings/test.vml", false, &rels), NO_ERROR);
  }
  struct FromPackage {};
  DrawingBench(FromPackage, const std::string& package, const std::string& name) : bench(package) {
    char* relsName = lanternarium::GetRelationshipPartName(name.c_str());
    char* base = nullptr;
    EXPECT_EQ(lanternarium::GetRelationshipPartBasePath(relsName, &base), NO_ERROR);
    EXPECT_EQ(bench.Load(&rels, bench.CheckOut(relsName), relsName, false, static_cast<const char*>(base)), NO_ERROR);
    EXPECT_EQ(bench.Load(&part, bench.CheckOut(name.c_str()), name.c_str(), false, &rels), NO_ERROR);
    std::free(base);
    std::free(relsName);
  }
  DXmlStream* NewPart(const char* name, const std::string& bytes) { return bench.NewPart(bytes, name); }
  std::string Find(const char* id, BrmResult* result) {
    char* path = nullptr;
    *result = part.FindShapeImage(id, &path);
    std::string found = path != nullptr ? path : "(none)";
    std::free(path);
    return found;
  }
};

std::string Rels() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" + std::string(kImageType) + "\" Target=\"../media/image1.wmf\"/>"
         "<Relationship Id=\"rId2\" Type=\"" + kImageType + "\" Target=\"../media/image2.png\"/></Relationships>";
}

std::string Shape(const std::string& id, const std::string& inside) {
  return "<v:shape id=\"" + id + "\" type=\"#_x0000_t75\"><v:fill/>" + inside + "</v:shape>";
}

std::string Vml(const std::string& shapes) {
  return "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\">"
         "<o:shapelayout v:ext=\"edit\"><o:idmap v:ext=\"edit\" data=\"1\"/></o:shapelayout>"
         "<v:shapetype id=\"_x0000_t75\"><v:stroke/></v:shapetype>" + shapes + "</xml>";
}

TEST(DrawingPart, FindShapeImageCases) {
  struct Case {
    const char* name;
    std::string vml;
    BrmResult result;
    const char* picture;
  };
  const std::string one = Shape("s1", "<v:imagedata o:relid=\"rId1\" o:title=\"\"/>");
  const Case cases[] = {
      {"match", Vml(one), NO_ERROR, "ppt/media/image1.wmf"},
      {"no match", Vml(Shape("s2", "<v:imagedata o:relid=\"rId1\"/>")), NO_ERROR, "(none)"},
      {"written with an end tag", Vml(Shape("s1", "<v:imagedata o:relid=\"rId1\"></v:imagedata>")), NO_ERROR,
       "(none)"},
      {"two matches: the last wins", Vml(one + Shape("s1", "<v:imagedata o:relid=\"rId2\"/>")), NO_ERROR,
       "ppt/media/image2.png"},
      {"an unknown relationship", Vml(Shape("s1", "<v:imagedata o:relid=\"rId9\"/>")), NO_ERROR, "(none)"},
      {"a conditional section", Vml(Shape("s1", "<![if gte mso 9]><v:imagedata o:relid=\"rId2\"/><![endif]>")),
       NO_ERROR, "ppt/media/image2.png"},
      // Read from its root element, past the declaration.
      {"an XML declaration first", "<?xml version=\"1.0\"?>\n" + Vml(one), NO_ERROR, "ppt/media/image1.wmf"},
      {"cut off", Vml(one).substr(0, 300), ssdmErrFileNotRecognized, "(none)"},
  };
  for (const Case& c : cases) {
    DrawingBench d(c.vml, Rels());
    BrmResult result = 0;
    EXPECT_EQ(d.Find("s1", &result), c.picture) << c.name;
    EXPECT_EQ(result, c.result) << c.name;
  }
}

TEST(DrawingPartCorpus, EveryOleShapeResolvesToAListedPicture) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  std::vector<std::string> files;
  for (const char* folder : {"/slideshow", "/integration"})
    for (const std::string& name : officina::test::FilesIn(corpus + folder))
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".pptx") == 0) files.push_back(corpus + folder + "/" + name);
  std::string output;
  ASSERT_EQ(officina::test::RunPythonCached(
                officina::test::SourceDir() + "/lanternarium-engine/pptx/parts/tests/pptx_vml.py", files, &output),
            0);
  // file -> drawing -> shape id -> picture (the last one the drawing gives that id)
  std::map<std::string, std::map<std::string, std::map<std::string, std::string>>> expected;
  std::istringstream lines(output);
  std::string file, drawing;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("F ", 0) == 0) file = line.substr(2);
    if (line.rfind("V ", 0) == 0) expected[file][drawing = line.substr(2)];
    if (line.rfind("P ", 0) != 0) continue;
    std::istringstream row(line.substr(2));
    std::string id, picture;
    int listed = 0;
    row >> id >> picture >> listed;
    EXPECT_EQ(listed, 1) << file << " " << drawing << " " << id;
    expected[file][drawing][id] = picture;
  }
  unsigned shapes = 0;
  for (const auto& package : expected) {
    for (const auto& vml : package.second) {
      SCOPED_TRACE(package.first + " " + vml.first);
      DrawingBench d(DrawingBench::FromPackage{}, package.first, vml.first);
      for (const auto& shape : vml.second) {
        BrmResult result = 0;
        EXPECT_EQ(d.Find(shape.first.c_str(), &result), shape.second) << shape.first;
        EXPECT_EQ(result, NO_ERROR) << shape.first;
        ++shapes;
      }
    }
  }
  std::printf("%u OLE shapes of %zu packages' VML drawings\n", shapes, expected.size());
  EXPECT_GE(shapes, 20u);
}

}  // namespace drawing_part_test
