// Relationship and content-types parts: the path functions, the table sorted by id in byte order,
// lookups by id, type and part, new relationships and content types journalled and undone, each
// edited part checked by xmllint and read back by ElementTree (part_xml_check.py).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lanternarium-engine/pptx/files/RelationshipPartName.h"
#include "lanternarium-engine/pptx/parts/DXmlContentTypesPart.h"
#include "lanternarium-engine/pptx/parts/DXmlRelationshipPart.h"
#include "lanternarium-engine/pptx/parts/RelationshipPaths.h"
#include "lanternarium-engine/pptx/parts/tests/PartFixture.h"

namespace {

using lanternarium::DXmlContentTypesPart;
using lanternarium::DXmlRelationshipPart;
using lanternarium::DXmlStream;
using lanternarium::parts_test::CheckXml;
using lanternarium::parts_test::Lines;
using lanternarium::parts_test::PartBench;
using lanternarium::parts_test::PartBytes;

constexpr const char* kRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kDocRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// The type constants differ in a way the tests use: slideLayout is one of the searchable types,
// while image and slide are not and cannot be found by type.
const std::string kLayout = std::string(kDocRel) + "/slideLayout";
const std::string kImage = std::string(kDocRel) + "/image";
const std::string kSlideType = std::string(kDocRel) + "/slide";

// Rows are pasted in as raw XML, so a test can pass entries that lack an attribute as well as
// those built by Rel().
std::string Rels(const std::vector<std::string>& rows) {
  std::string text =
      std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships xmlns=\"") + kRelNs +
      "\">";
  for (const std::string& row : rows) text += row;
  return text + "</Relationships>";
}

// Nothing is escaped here, so the arguments must already be valid inside an attribute value.
std::string Rel(const std::string& id, const std::string& type, const std::string& target) {
  return "<Relationship Id=\"" + id + "\" Type=\"" + type + "\" Target=\"" + target + "\"/>";
}

std::string Take(char* text) {
  std::string out = text != nullptr ? text : "(null)";
  std::free(text);
  return out;
}

struct RelsBench {
  PartBench bench;
  // Has to stay below bench: the constructor sets it from bench.NewPart(), and members are
  // initialized in the order they are declared.
  DXmlStream* stream;
  DXmlRelationshipPart part;
  // The base is the folder that relative targets start from. Load has to succeed even for the
  // empty or foreign documents some tests pass in.
  explicit RelsBench(const std::string& bytes, const char* base = "ppt/slides/") : stream(bench.NewPart(bytes)) {
    EXPECT_EQ(bench.Load(&part, stream, "ppt/slides/_rels/new.xml.rels", true, base), NO_ERROR);
  }
};

}  // namespace

TEST(RelationshipPaths, NamesBasesFullAndRelativePaths) {
  struct Case {
    const char* function;
    const char* a;
    const char* b;
    const char* expected;
  };
  // In "full", each ".." takes one folder off the base, and a leading "/" ignores the base. In
  // "relative", the shared folders are dropped and each remaining one becomes "..": from
  // "ppt/slides/" to "docProps/core.xml" that makes two. What follows the last slash of the first
  // argument does not count, so "ppt/notesSlides/new205.xml" gives a single "..".
  const Case cases[] = {
      {"name", "ppt/slides/slide1.xml", nullptr, "ppt/slides/_rels/slide1.xml.rels"},
      {"name", "presentation.xml", nullptr, "_rels/presentation.xml.rels"},
      {"name", "", nullptr, ""},
      {"base", "ppt/slides/_rels/slide1.xml.rels", nullptr, "ppt/slides/"},
      {"base", "_rels/.rels", nullptr, ""},
      {"base", "ppt/_rels/presentation.xml.rels", nullptr, "ppt/"},
      {"base", "slide1.xml.rels", nullptr, ""},
      {"full", "ppt/slides/", "../slideLayouts/slideLayout2.xml", "ppt/slideLayouts/slideLayout2.xml"},
      {"full", "ppt/", "slides/slide1.xml", "ppt/slides/slide1.xml"},
      {"full", "", "ppt/presentation.xml", "ppt/presentation.xml"},
      {"full", nullptr, "../media/image1.png", "media/image1.png"},
      {"full", "ppt/slides/", "../../docProps/core.xml", "docProps/core.xml"},
      {"full", "ppt/slides/", "../../../../x.xml", "x.xml"},  // nothing above the root
      {"full", "", "../x.xml", "x.xml"},
      {"full", "ppt/slides/", "/ppt/media/image1.png", "ppt/media/image1.png"},
      {"relative", "ppt/slides/", "ppt/slideLayouts/slideLayout1.xml", "../slideLayouts/slideLayout1.xml"},
      {"relative", "ppt/slides/", "ppt/slides/slide2.xml", "slide2.xml"},
      {"relative", "ppt/notesSlides/new205.xml", "ppt/slides/new204.xml", "../slides/new204.xml"},
      {"relative", "", "ppt/presentation.xml", "ppt/presentation.xml"},
      {"relative", "ppt/", "ppt/slides/slide1.xml", "slides/slide1.xml"},
      {"relative", "ppt/slides/", "docProps/core.xml", "../../docProps/core.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.function) + " " + (c.a ? c.a : "(null)") + " " + (c.b ? c.b : ""));
    char* out = nullptr;
    if (std::strcmp(c.function, "name") == 0) {
      // This function returns its string directly, while the other three return a result code and
      // hand the string out through a pointer. In each case Take() frees it.
      out = lanternarium::GetRelationshipPartName(c.a);
    } else if (std::strcmp(c.function, "base") == 0) {
      ASSERT_EQ(lanternarium::GetRelationshipPartBasePath(c.a, &out), NO_ERROR);
    } else if (std::strcmp(c.function, "full") == 0) {
      ASSERT_EQ(lanternarium::GetFullRelationshipPath(c.a, c.b, &out), NO_ERROR);
    } else {
      // Rows with any other function name end up here, so a misspelt one would be tested as
      // "relative".
      ASSERT_EQ(lanternarium::GetRelativePath(c.a, c.b, &out), NO_ERROR);
    }
    EXPECT_EQ(Take(out), c.expected);
  }
  char* out = nullptr;
  EXPECT_EQ(lanternarium::GetFullRelationshipPath("ppt/", nullptr, &out), ssdmErrXmlRelationshipNotFound);
  // Longer than any fixed block: built whole.
  const std::string deep = std::string(3000, 'd') + "/";
  // The two paths share the 3000-character folder and differ in the next one, so the long part
  // vanishes from the result.
  ASSERT_EQ(lanternarium::GetRelativePath((deep + "a/").c_str(), (deep + "b/c.xml").c_str(), &out), NO_ERROR);
  EXPECT_EQ(Take(out), "../b/c.xml");
}

TEST(RelationshipPart, TheTableIsSortedByIdInByteOrder) {
  RelsBench r(
      Rels({Rel("rId2", kImage, "../media/image2.png"), Rel("rId10", kLayout, "../slideLayouts/slideLayout10.xml"),
            Rel("rId1", kLayout, "../slideLayouts/slideLayout1.xml"),
            "<Relationship Id=\"rId7\" Target=\"x.xml\"></Relationship>", "<Relationship Target=\"y.xml\"/>"}));
  // Five rows give three entries: the one without a Type and the one without an Id are left out of
  // the table.
  ASSERT_EQ(r.part.GetCount(), 3u);
  EXPECT_STREQ(r.part.GetRelationship(0).id, "rId1");
  // Byte order compares character by character, so "rId10" stands before "rId2" because "1" is
  // less than "2".
  EXPECT_STREQ(r.part.GetRelationship(1).id, "rId10");
  EXPECT_STREQ(r.part.GetRelationship(2).id, "rId2");
  EXPECT_EQ(r.part.GetRelationship(2).type, nullptr);  // not searchable
  // The counter is 3 although rId10 exists, so it does not follow the highest number in use.
  EXPECT_EQ(r.part.GetIdCounter(), 3u);
  char* path = nullptr;
  // The last argument chooses the form of the path. With true the target is resolved against the
  // base; with false "../media/image2.png" merely loses its leading "../" and no folder is put in
  // front.
  ASSERT_EQ(r.part.GetRelationshipPath("rId10", &path, true), NO_ERROR);
  EXPECT_EQ(Take(path), "ppt/slideLayouts/slideLayout10.xml");
  ASSERT_EQ(r.part.GetRelationshipPath("rId2", &path, false), NO_ERROR);
  EXPECT_EQ(Take(path), "media/image2.png");
  // Take() has freed the old string, so the pointer is cleared to show that the next call leaves
  // or sets null. An unknown id gives NO_ERROR with a null path, and callers have to test the
  // path; an unknown type further down gives an error.
  path = nullptr;
  EXPECT_EQ(r.part.GetRelationshipPath("rId7", &path, true), NO_ERROR);
  EXPECT_EQ(path, nullptr);
  // Only the searchable types are found by type.
  ASSERT_EQ(r.part.GetRelationshipPathByType(kLayout.c_str(), &path, true), NO_ERROR);
  // Two layouts have this type. The first in the sorted table, rId1, is the one returned, although
  // rId10 comes earlier in the document.
  EXPECT_EQ(Take(path), "ppt/slideLayouts/slideLayout1.xml");
  path = nullptr;
  EXPECT_EQ(r.part.GetRelationshipPathByType(kImage.c_str(), &path, true), ssdmErrXmlRelationshipNotFound);
  EXPECT_EQ(path, nullptr);
}

TEST(RelationshipPart, IdsByPathCompareWholeResolvedNames) {
  // "myslide3.xml" ends in "slide3.xml" and comes first, so a comparison of name endings would
  // wrongly give rId1. The second target takes a detour through ".." and matches only once
  // resolved to "ppt/slides/slide3.xml".
  RelsBench r(Rels({Rel("rId1", kSlideType, "myslide3.xml"), Rel("rId2", kSlideType, "../slides/slide3.xml"),
                    Rel("rId3", kSlideType, "slide4.xml")}));
  // A const pointer into the part's own data, unlike the id from CreateRelationship, so it must
  // not be freed.
  const char* id = nullptr;
  ASSERT_EQ(r.part.GetRelationshipIdByPath("ppt/slides/slide3.xml", &id), NO_ERROR);
  EXPECT_STREQ(id, "rId2");
  ASSERT_EQ(r.part.GetRelationshipIdByPath("ppt/slides/slide4.xml", &id), NO_ERROR);
  EXPECT_STREQ(id, "rId3");
  EXPECT_EQ(r.part.GetRelationshipIdByPath("ppt/slides/slide5.xml", &id), ssdmErrXmlRelationshipNotFound);
  // A path without its leading "ppt/" is just the tail of a resolved name and does not match.
  EXPECT_EQ(r.part.GetRelationshipIdByPath("slides/slide4.xml", &id), ssdmErrXmlRelationshipNotFound);
}

TEST(RelationshipPart, NewRelationshipsTakeTheNextFreeIdAndAreUndone) {
  RelsBench r(Rels({Rel("rId1", kLayout, "../slideLayouts/slideLayout1.xml"), Rel("rId2", kImage, "../media/a.png"),
                    Rel("rId3", kImage, "../media/b.png")}));
  const std::string original = PartBytes(&r.part, r.stream);
  r.bench.Change(&r.part);
  char* id = nullptr;
  // Takes the full part name and writes it relative to the base, here as "slide9.xml". The new id
  // comes back as a string the caller has to free.
  ASSERT_EQ(r.part.CreateRelationship("ppt/slides/slide9.xml", kSlideType.c_str(), &id), NO_ERROR);
  EXPECT_EQ(Take(id), "rId4");
  // The characters "&" and "<" must be escaped in the attribute. The check below reads the target
  // back as "a&b<c>.png", which shows that they were written as references.
  ASSERT_EQ(r.part.CreateRelationship("ppt/media/a&b<c>.png", kImage.c_str(), &id), NO_ERROR);
  EXPECT_EQ(Take(id), "rId5");
  r.bench.End(&r.part);
  EXPECT_EQ(r.part.GetCount(), 5u);
  char* path = nullptr;
  ASSERT_EQ(r.part.GetRelationshipPath("rId4", &path, true), NO_ERROR);
  EXPECT_EQ(Take(path), "ppt/slides/slide9.xml");
  const std::string edited = PartBytes(&r.part, r.stream);
  const std::string check = CheckXml({edited});
  EXPECT_NE(check.find(" xmllint 0"), std::string::npos) << check;
  const std::vector<std::string> elements = Lines(check, "element");
  ASSERT_EQ(elements.size(), 5u) << check;
  // Created in a row, they stand after the last parsed one in reverse order.
  EXPECT_EQ(elements[3], "element Relationship Id=rId5 Target=../media/a&b<c>.png Type=" + kImage);
  EXPECT_EQ(elements[4], "element Relationship Id=rId4 Target=slide9.xml Type=" + kSlideType);
  bool changed = false;
  ASSERT_EQ(r.part.Undo(&changed), NO_ERROR);
  // The active count is lowered after the undo and, further down, raised before the redo, so in
  // both cases the change counts as active while the part works on it.
  r.bench.journal.active -= 1;
  EXPECT_TRUE(changed);
  EXPECT_EQ(r.part.GetCount(), 3u);
  EXPECT_EQ(r.part.GetIdCounter(), 3u);
  EXPECT_EQ(PartBytes(&r.part, r.stream), original);
  r.bench.journal.active += 1;
  ASSERT_EQ(r.part.Redo(&changed), NO_ERROR);
  EXPECT_EQ(r.part.GetCount(), 5u);
  EXPECT_EQ(PartBytes(&r.part, r.stream), edited);
}

TEST(RelationshipPart, APartWithoutRelationshipsHasNoInsertionPoint) {
  // Three ways to have no entries: an empty list, a foreign root and a document of zero bytes.
  for (const std::string& bytes : {Rels({}), std::string("<Other/>"), std::string()}) {
    SCOPED_TRACE(bytes);
    RelsBench r(bytes);
    EXPECT_EQ(r.part.GetCount(), 0u);
    EXPECT_EQ(r.part.GetInsertionPoint(), DXmlRelationshipPart::kNoInsertionPoint);
    r.bench.Change(&r.part);
    char* id = nullptr;
    // New relationships go behind the last parsed one, so without any there is no place for them.
    // The failed call leaves the id null and the bytes untouched, yet the open change still has to
    // be ended.
    EXPECT_EQ(r.part.CreateRelationship("ppt/slides/slide2.xml", kSlideType.c_str(), &id), wdmErrFilePositionError);
    EXPECT_EQ(id, nullptr);
    r.bench.End(&r.part);
    EXPECT_EQ(PartBytes(&r.part, r.stream), bytes);
  }
}

TEST(ContentTypesPart, NewEntriesComeFirstAndDuplicatesCopyAnOverride) {
  PartBench bench;
  // Uses the bench's default package, which has to hold an Override for slide1.xml for the
  // duplicate to copy.
  DXmlStream* stream = bench.CheckOut("[Content_Types].xml");
  DXmlContentTypesPart part;
  ASSERT_EQ(bench.Load(&part, stream, "[Content_Types].xml"), NO_ERROR);
  const std::string original = PartBytes(&part, stream);
  bench.Change(&part);
  // The name is passed without a leading slash, and the entry is written with one, as the PartName
  // values read back below show.
  ASSERT_EQ(part.CreateContentType("ppt/slides/new200.xml", "application/x-one&two"), NO_ERROR);
  ASSERT_EQ(part.DuplicateContentType("ppt/slides/slide1.xml", "ppt/slides/duplicate201.xml"), NO_ERROR);
  // A part whose type comes from a Default entry: nothing written.
  const std::string before = PartBytes(&part, stream);
  // A type from a Default entry goes by file extension, so the new image is already covered.
  // Success with unchanged bytes is the expected outcome.
  ASSERT_EQ(part.DuplicateContentType("ppt/media/image1.png", "ppt/media/image2.png"), NO_ERROR);
  EXPECT_EQ(PartBytes(&part, stream), before);
  bench.End(&part);
  const std::string check = CheckXml({PartBytes(&part, stream)});
  EXPECT_NE(check.find(" xmllint 0"), std::string::npos) << check;
  const std::vector<std::string> elements = Lines(check, "element");
  ASSERT_GE(elements.size(), 2u) << check;
  EXPECT_EQ(elements[0],
            "element Override ContentType=application/vnd.openxmlformats-officedocument.presentationml.slide+xml "
            "PartName=/ppt/slides/duplicate201.xml");
  EXPECT_EQ(elements[1], "element Override ContentType=application/x-one&two PartName=/ppt/slides/new200.xml");
  // One undo takes back both new entries, since they were made inside the same change.
  ASSERT_EQ(part.Undo(nullptr), NO_ERROR);
  EXPECT_EQ(PartBytes(&part, stream), original);
}

TEST(ContentTypesPart, APartWithoutTypesIsRefused) {
  PartBench bench;
  DXmlStream* stream = bench.NewPart("<?xml version=\"1.0\"?><Other/>");
  DXmlContentTypesPart part;
  // Loading does not look for the Types root. The refusal comes with the first attempt to add or
  // duplicate an entry, and the bytes stay as they were.
  ASSERT_EQ(bench.Load(&part, stream, "[Content_Types].xml"), NO_ERROR);
  EXPECT_EQ(part.CreateContentType("a.xml", "t"), ssdmErrFileNotRecognized);
  EXPECT_EQ(part.DuplicateContentType("a.xml", "b.xml"), ssdmErrFileNotRecognized);
  EXPECT_EQ(PartBytes(&part, stream), "<?xml version=\"1.0\"?><Other/>");
}

TEST(RelationshipPart, OnlyTheNineTypesAreSearchable) {
  for (const char* leaf : {"notesSlide", "slideLayout", "slideMaster", "theme", "themeOverride", "vmlDrawing",
                           "tableStyles", "presProps", "viewProps"})
    EXPECT_TRUE(DXmlRelationshipPart::IsTypeSearchable((std::string(kDocRel) + "/" + leaf).c_str())) << leaf;
  // Near misses: a trailing slash, the bare last word, another letter case and the empty string.
  // The whole type has to match exactly.
  for (const std::string& type : {kImage, kSlideType, std::string(kDocRel) + "/themeOverride/", std::string("theme"),
                                  std::string(kDocRel) + "/Theme", std::string()})
    EXPECT_FALSE(DXmlRelationshipPart::IsTypeSearchable(type.c_str())) << type;
  EXPECT_FALSE(DXmlRelationshipPart::IsTypeSearchable(nullptr));
}
