// The floating shapes of every corpus document the store loads, beside LibreOffice's reading
// (lo_shapes.py, one office, cached): per anchor of the main story its kind (text box, picture or
// other) and size against the office's frames, graphics and drawing shapes anchored in the body text.
// The office leaves out or groups some shapes; those documents are listed with the reason. Every text
// box anchored in a header leads to a range of the header text-box story.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lettrino-engine/store/shapes/DShapeMgr.h"
#include "lettrino-engine/tests/support/CorpusDocs.h"
#include "lettrino-engine/store/tests/support/StoreDocument.h"
#include "testsupport/LibreOffice.h"
#include "testsupport/OracleCache.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

// One shape reduced to what both readings can give. The ordering by kind, width and height lets
// two lists be compared without relying on the order of the anchors.
struct Shape {
  std::string kind;
  long width = 0, height = 0;
  bool operator<(const Shape& other) const {
    if (kind != other.kind) return kind < other.kind;
    return width != other.width ? width < other.width : height < other.height;
  }
};

// Documents whose shapes the office reads otherwise, by file name.
const std::map<std::string, const char*> kOfficeDiffers = {
    {"Bug50936_1.doc", "embedded objects (equations): their preview picture is a picture here, an object there"},
    {"Bug53380_1.doc", "an embedded object: its preview picture is a picture here, an object there"},
    {"testPictures.doc", "LibreOffice drops the drawing shape anchored in the body"},
};

// Splits the answer at white space into tokens of kind, width and height. For "picture:2880:1440"
// the first colon is at 7 and the last at 12, which gives "picture", 2880 and 1440.
std::vector<Shape> ParseOffice(const std::string& answer) {
  std::vector<Shape> shapes;
  std::istringstream in(answer);
  for (std::string token; in >> token;) {
    const size_t a = token.find(':'), b = token.rfind(':');
    // A token with no colon or just one is not a shape and is skipped.
    if (a == std::string::npos || a == b) continue;
    shapes.push_back({token.substr(0, a), std::atol(token.substr(a + 1, b - a - 1).c_str()),
                      std::atol(token.substr(b + 1).c_str())});
  }
  std::sort(shapes.begin(), shapes.end());
  return shapes;
}

// A group with a text box counts as a text box, so the comparison works with three kinds.
const char* KindName(IDataProvider::DShapeType type) {
  if (type == IDataProvider::kShapeTextbox || type == IDataProvider::kShapeGroupWithTextbox) return "textbox";
  return type == IDataProvider::kShapePicture ? "picture" : "other";
}

// Lists the main story's anchors by their CPs through the same queries a caller would use, so the
// lookup by CP is tested along with kind and size.
BrmResult OurShapes(const DShapeMgr& shapes, std::vector<Shape>* out) {
  const DSpa* anchors = shapes.GetAnchorPlex(kDomainMain);
  for (uint32_t i = 0; i < anchors->GetCount(); ++i) {
    uint32_t cp = 0, width = 0, height = 0;
    IDataProvider::DShapeType type = IDataProvider::kShapeOther;
    BrmResult rc = anchors->GetPointByIndex(i, &cp, nullptr);
    if (rc == NO_ERROR) rc = shapes.GetShapeType(kDomainMain, cp, &type, nullptr);
    if (rc == NO_ERROR) rc = shapes.GetShapeDimensions(kDomainMain, cp, &width, &height);
    if (rc != NO_ERROR) return rc;
    out->push_back({KindName(type), static_cast<long>(width), static_cast<long>(height)});
  }
  // SameShapes compares by index and needs both lists in this order.
  std::sort(out->begin(), out->end());
  return NO_ERROR;
}

// The header story's anchors and, of those that are text boxes, how many lead to a range of the
// header text-box story that lies inside it (of count characters).
BrmResult HeaderTextboxes(const DShapeMgr& shapes, uint32_t count, int* anchors, int* boxes, int* inside) {
  const DSpa* plex = shapes.GetAnchorPlex(kDomainHeader);
  for (uint32_t i = 0; i < plex->GetCount(); ++i) {
    uint32_t cp = 0, start = 0, end = 0;
    IDataProvider::DShapeType type = IDataProvider::kShapeOther;
    BrmResult rc = plex->GetPointByIndex(i, &cp, nullptr);
    if (rc == NO_ERROR) rc = shapes.GetShapeType(kDomainHeader, cp, &type, nullptr);
    if (rc != NO_ERROR) return rc;
    ++*anchors;
    // Pictures and other shapes count as anchors but need not lead to a story.
    if (type != IDataProvider::kShapeTextbox && type != IDataProvider::kShapeGroupWithTextbox) continue;
    ++*boxes;
    rc = shapes.GetTextboxRangeByMarker(kDomainHeader, cp, &start, &end);
    if (rc != NO_ERROR) return rc;
    // A text box without a story comes back as {0, 0} and fails the first test, as does a story
    // with nothing before its closing mark.
    if (start < end && end <= count) ++*inside;
  }
  return NO_ERROR;
}

// Sizes within 2 twips (the office keeps hundredths of a millimetre); the office's text frames also
// take their border's width (up to 30 twips) into their size.
bool SameSize(const Shape& ours, const Shape& theirs) {
  // The allowance is one-sided for text boxes: 2880 of ours accepts 2878 to 2910, while a picture
  // accepts 2878 to 2882.
  const long grown = ours.kind == "textbox" ? 30 : 2;
  return theirs.width >= ours.width - 2 && theirs.width <= ours.width + grown && theirs.height >= ours.height - 2 &&
         theirs.height <= ours.height + grown;
}

// Pairs the sorted lists by position, so a missing or additional shape already fails on the count.
bool SameShapes(const std::vector<Shape>& ours, const std::vector<Shape>& theirs) {
  if (ours.size() != theirs.size()) return false;
  for (size_t i = 0; i < ours.size(); ++i)
    if (ours[i].kind != theirs[i].kind || !SameSize(ours[i], theirs[i])) return false;
  return true;
}

std::string Describe(const std::vector<Shape>& shapes) {
  std::string out;
  for (const Shape& s : shapes) out += " " + s.kind + ":" + std::to_string(s.width) + ":" + std::to_string(s.height);
  return out;
}

// Runs the office once over the whole list and then loads each document in turn. Failed calls of
// the shape manager are reported at once, while differences in shapes are gathered so that one run
// names every differing document.
TEST(ShapeCorpus, KindsAndSizesBesideLibreOffice) {
  const std::vector<test::CorpusDoc> docs = test::LoadCorpusDocs();
  if (docs.empty()) GTEST_SKIP() << "the shared corpus (../shared/corpus) is absent";
  if (!officina::test::LibreOfficeAvailable()) GTEST_SKIP() << officina::test::kLibreOfficeAbsent;
  std::vector<std::string> files;
  // Keeps the documents whose recorded answer starts with "fib"; rfind with position 0 tests just
  // the start of the string.
  for (const test::CorpusDoc& doc : docs)
    if (doc.answer.rfind("fib", 0) == 0) files.push_back(doc.loaded);
  std::string output;
  ASSERT_EQ(officina::test::RunPythonCached(
                officina::test::SourceDir() + "/lettrino-engine/store/shapes/tests/lo_shapes.py", files, &output),
            0);
  // The script's lines are a path, a tab and the shapes; the path is the key under which each
  // document is looked up below.
  std::map<std::string, std::string> office;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) office[line.substr(0, tab)] = line.substr(tab + 1);
  }
  int loaded = 0, withShapes = 0, anchors = 0, same = 0, listed = 0, withDrawing = 0;
  int headerAnchors = 0, headerBoxes = 0, headerInside = 0;
  std::string failures, linked, officeFailed;
  for (const std::string& path : files) {
    test::StoreDocument store;
    // A document the store refuses is passed over and does not count as loaded.
    if (store.Open(path, officina::test::MakeTempDir()) != NO_ERROR) continue;
    const std::string name = path.substr(path.rfind('/') + 1);
    SCOPED_TRACE(name);
    DShapeMgr shapes;
    ASSERT_EQ(shapes.Load(store.Params()), NO_ERROR);
    ++loaded;
    withDrawing += shapes.HasDrawing();
    bool links = false;
    EXPECT_EQ(shapes.SearchForTextboxLinks(&links), NO_ERROR);
    if (links) linked += " " + name;
    std::vector<Shape> ours;
    ASSERT_EQ(OurShapes(shapes, &ours), NO_ERROR);
    // The character count of the header text-box story from the file's header: the bound that the
    // ranges found must stay within.
    const auto headerCount = static_cast<uint32_t>(store.Fib()->GetFib()->longWords[DFib::kCcpHdrTxbx]);
    ASSERT_EQ(HeaderTextboxes(shapes, headerCount, &headerAnchors, &headerBoxes, &headerInside), NO_ERROR);
    shapes.UnLoad(true);
    anchors += static_cast<int>(ours.size());
    withShapes += !ours.empty();
    const auto answer = office.find(path);
    // No answer from the office is not a failure of ours. The name goes into the summary, and the
    // checks above have already run for this document.
    if (answer == office.end() || answer->second == "failed") {
      officeFailed += " " + name;
      continue;
    }
    const std::vector<Shape> theirs = ParseOffice(answer->second);
    // The comparison comes before the list of known differences, so a listed document that does
    // match counts as the same.
    if (SameShapes(ours, theirs)) {
      ++same;
    } else if (kOfficeDiffers.count(name) != 0) {
      ++listed;
    } else {
      failures += "\n  " + name + ": ours" + Describe(ours) + "; LibreOffice's" + Describe(theirs);
    }
  }
  // The summary is printed on success too, since the counts show how much of the corpus the run
  // covered.
  std::printf("shape corpus: %d documents loaded, %d with drawing data, %d with anchors (%d anchors); "
              "%d read as LibreOffice reads them, %d listed otherwise; header anchors %d, %d text boxes, %d with "
              "their text; linked text boxes in:%s; LibreOffice failed on:%s\n",
              loaded, withDrawing, withShapes, anchors, same, listed, headerAnchors, headerBoxes, headerInside,
              linked.empty() ? " none" : linked.c_str(), officeFailed.empty() ? " none" : officeFailed.c_str());
  // Each text box anchored in a header must have led to its text; one lost story makes the two
  // counts differ.
  EXPECT_EQ(headerInside, headerBoxes);
  EXPECT_TRUE(failures.empty()) << failures;
  // Guards against an empty pass: with no document matched, for instance when the office failed on
  // them all, the failure list would be empty as well.
  EXPECT_GT(same, 0);
}

}  // namespace
}  // namespace lettrino
