// The relationships part: reading ids and targets, paths with and without the base folder, new
// relationships with fresh ids written in their place, and the map rebuilt by undo and redo.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "lettrino-engine/docx-parts/DXmlRelationshipPart.h"
#include "lettrino-engine/docx-parts/tests/PartFixture.h"
#include "package/stream/DStreamBuffer.h"

namespace docx_parts_test {
namespace relationship_part_test {

using lettrino::DXmlRelationshipPart;

// Runs the relationships part against small XML texts joined from the pieces below and checks both
// what it answers and the bytes it writes. Most cases go through LoadedRels, which loads the part
// over a working file, asks it for paths and flushes it before the bytes are compared. New
// elements are expected directly behind the opening tag, so expected texts start with kHead, then
// the new element, then what was loaded. The undo case works on the part's stream buffer itself
// and then checks that bytes and id lookup agree.
const char kHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
const char kTail[] = "</Relationships>";
const char kImageType[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

// Nothing is escaped here, so a target with markup characters has to come in already written as
// XML, as the one of rId5 in the paths test does.
std::string Rel(const std::string& id, const std::string& target) {
  return "<Relationship Id=\"" + id + "\" Type=\"t\" Target=\"" + target + "\"/>";
}

std::string RelsOf(const std::vector<std::string>& ids) {
  std::string text = kHead;
  for (const auto& id : ids) text += Rel(id, "media/" + id + ".png");
  return text + kTail;
}

// Keeps the document context, the working file and the part alive together. Members are destroyed
// in reverse order, so the part, declared after the context and the file it was loaded with, goes
// before them; UnLoad runs even earlier, in the destructor's body.
struct LoadedRels {
  PartDocument doc;
  PartFile file;
  DXmlRelationshipPart part;
  BrmResult loaded;
  explicit LoadedRels(const std::string& text, const char* base = "word/") : file(text) {
    // The stream is set in the shared parameters for the Load call only and cleared right after,
    // so a later load with the same parameters would not pick up this file's stream.
    doc.params.partStream = &file.stream;
    loaded = part.Load(&doc.params, base, DXmlRelationshipPart::kMainKind);
    doc.params.partStream = nullptr;
  }
  ~LoadedRels() { part.UnLoad(true); }
  // Flushes first, because changes have to reach the working file before its bytes are read; the
  // tests then compare these with the whole expected text.
  std::string Bytes() {
    EXPECT_EQ(part.Flush(), NO_ERROR);
    return file.Bytes();
  }
  // The path, "<absent>" when the id is not there.
  std::string Path(const char* id, bool withBase) {
    // Starts as null because an unknown id returns NO_ERROR too and leaves the pointer alone; null
    // afterwards is the only sign of absence. A found path belongs to the caller and is released
    // with free.
    char* path = nullptr;
    EXPECT_EQ(part.GetRelationshipPath(id, &path, withBase), NO_ERROR);
    if (path == nullptr) return "<absent>";
    std::string out = path;
    std::free(path);
    return out;
  }
};

TEST(RelationshipPart, NewIdsFollowTheLargestNumber) {
  const struct {
    std::vector<std::string> ids;
    const char* expected;
  } cases[] = {
      {{"rId1", "rId9", "rId10"}, "rId11"},  // by length first, not as text
      {{"rId2", "rIdX"}, "rId3"},
      {{}, "rId1"},
      {{"rId", "rId1a", "RID7", "Id9", "x"}, "rId1"},  // none counts
      {{"rId99"}, "rId100"},
      {{"rId999999999999999999999"}, "rId1000000000000000000000"},
      {{"rId010", "rId99"}, "rId011"},  // leading zeros are kept: 010 is the longer
  };
  // Each row loads its ids, adds one relationship and looks it up by the expected id. In the first
  // row a text comparison would pick rId9 and give rId10, which is taken; the longer rId10 wins,
  // so rId11 follows. The row of nines has more digits than a 64-bit integer holds, and the carry
  // still adds a digit.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    LoadedRels rels(RelsOf(c.ids));
    ASSERT_EQ(rels.loaded, NO_ERROR);
    ASSERT_EQ(rels.part.GetCount(), c.ids.size());
    ASSERT_EQ(rels.part.AddRelationship(kImageType, "media/new.png"), NO_ERROR);
    EXPECT_EQ(rels.Path(c.expected, false), "media/new.png");
    const std::string element =
        std::string("<Relationship Id=\"") + c.expected + "\" Type=\"" + kImageType + "\" Target=\"media/new.png\"/>";
    std::string rest;
    for (const auto& id : c.ids) rest += Rel(id, "media/" + id + ".png");
    EXPECT_EQ(rels.Bytes(), kHead + element + rest + kTail);
  }
}

TEST(RelationshipPart, AddedRelationshipsGoFirstInReverseOrder) {
  LoadedRels rels(RelsOf({"rId4"}));
  ASSERT_EQ(rels.loaded, NO_ERROR);
  EXPECT_EQ(rels.part.GetInsertionPoint(), std::string(kHead).size());
  ASSERT_EQ(rels.part.AddRelationship("styles", "styles.xml"), NO_ERROR);
  ASSERT_EQ(rels.part.AddRelationship("fontTable", "fontTable.xml"), NO_ERROR);
  // The second addition lands at the same point and pushes the first one back: rId4 was loaded,
  // styles got rId5, fontTable got rId6, and the text reads 6, 5, 4.
  EXPECT_EQ(rels.Bytes(), std::string(kHead) + "<Relationship Id=\"rId6\" Type=\"fontTable\" Target=\"fontTable.xml\"/>" +
                              "<Relationship Id=\"rId5\" Type=\"styles\" Target=\"styles.xml\"/>" + Rel("rId4", "media/rId4.png") +
                              kTail);
  EXPECT_EQ(rels.Path("rId5", true), "word/styles.xml");
  EXPECT_EQ(rels.Path("rId6", true), "word/fontTable.xml");
  EXPECT_EQ(rels.part.GetCount(), 3u);
}

// What the part writes stays well formed whatever the caller hands in.
TEST(RelationshipPart, TypeAndTargetAreEscaped) {
  LoadedRels rels(RelsOf({}));
  ASSERT_EQ(rels.loaded, NO_ERROR);
  ASSERT_EQ(rels.part.AddRelationship("a\"b<c>", "http://x/?q=1&r=\"2\"<>"), NO_ERROR);
  EXPECT_EQ(rels.Bytes(), std::string(kHead) +
                              "<Relationship Id=\"rId1\" Type=\"a&quot;b&lt;c&gt;\" "
                              "Target=\"http://x/?q=1&amp;r=&quot;2&quot;&lt;&gt;\"/>" +
                              kTail);
  EXPECT_EQ(rels.Path("rId1", false), "http://x/?q=1&r=\"2\"<>") << "the map keeps the target as given";
}

TEST(RelationshipPart, PathsWithAndWithoutTheBase) {
  const std::string text = std::string(kHead) + Rel("rId3", "media/image1.png") +
                           "<Relationship Id=\"rId1\" Target=\"a.xml\" TargetMode=\"External\"></Relationship>" +
                           "<Relationship Id=\"rId8\" Type=\"t\"/>" +         // no target: ignored
                           "<Relationship Target=\"lost.xml\"/>" +            // no id: ignored
                           "<Relationship id=\"rId9\" target=\"case.xml\"/>" +  // names as written
                           Rel("rId3", "second.png") + Rel("rId5", "http://a/?x=1&amp;y=&#x41;&#233;&lt;&#1;") + kTail;
  LoadedRels rels(text);
  ASSERT_EQ(rels.loaded, NO_ERROR);
  // The four are rId3, rId1, the second rId3 and rId5: a repeated id is counted again, while the
  // lookup below answers with the first one, media/image1.png.
  EXPECT_EQ(rels.part.GetCount(), 4u);
  EXPECT_EQ(rels.Path("rId3", true), "word/media/image1.png");
  EXPECT_EQ(rels.Path("rId5", false), "http://a/?x=1&y=A\xC3\xA9<\x01") << "references decoded";
  EXPECT_EQ(rels.Path("rId3", false), "media/image1.png");
  EXPECT_EQ(rels.Path("rId1", true), "word/a.xml");
  for (const char* absent : {"rId8", "rId9", "rId", "zzz", "", "rId30"}) {
    SCOPED_TRACE(absent);
    // A non-null value that the part would not hand out serves as a marker; finding it unchanged
    // shows that the output is not even set to null for an absent id.
    char* untouched = reinterpret_cast<char*>(&rels);
    char* path = untouched;
    ASSERT_EQ(rels.part.GetRelationshipPath(absent, &path, true), NO_ERROR);
    EXPECT_EQ(path, untouched);
  }
  char* path = nullptr;
  EXPECT_EQ(rels.part.GetRelationshipPath(nullptr, &path, true), generalErrInvalidParameter);
  EXPECT_EQ(rels.part.GetRelationshipPath("rId3", nullptr, true), generalErrInvalidParameter);
  EXPECT_EQ(rels.part.AddRelationship(nullptr, "x"), generalErrInvalidParameter);

  LoadedRels root(text, "");
  EXPECT_EQ(root.Path("rId3", true), "media/image1.png");
}

TEST(RelationshipPart, WithoutARelationshipsElementNothingIsAdded) {
  const std::string damaged[] = {
      "",
      "<?xml version=\"1.0\"?>",
      "<Relationships/>",
      "<relationships>" + Rel("rId1", "a") + "</relationships>",
      "<pkg:Relationships>" + Rel("rId1", "a") + "</pkg:Relationships>",
  };
  for (const auto& text : damaged) {
    SCOPED_TRACE(text);
    LoadedRels rels(text);
    ASSERT_EQ(rels.loaded, NO_ERROR);
    EXPECT_EQ(rels.part.GetCount(), 0u);
    EXPECT_EQ(rels.part.AddRelationship("t", "x"), generalErrNotInitialized);
    EXPECT_EQ(rels.Bytes(), text);
  }
  // A part without a stream.
  PartDocument doc;
  DXmlRelationshipPart none;
  ASSERT_EQ(none.Load(&doc.params, "word/", DXmlRelationshipPart::kCommentsKind), NO_ERROR);
  EXPECT_EQ(none.AddRelationship("t", "x"), generalErrNotInitialized);
  // The first Load succeeded even without a stream, so the part counts as loaded and a second Load
  // is refused.
  EXPECT_EQ(none.Load(&doc.params, "word/", DXmlRelationshipPart::kCommentsKind), generalErrInvalidParameter);
}

TEST(RelationshipPart, DamagedXmlGivesAResultCode) {
  // Cut in the middle of an element: the end of the data ends the reading.
  LoadedRels cut(std::string(kHead) + Rel("rId1", "a.xml") + "<Relationship Id=\"rId2\" Tar");
  ASSERT_EQ(cut.loaded, NO_ERROR);
  EXPECT_EQ(cut.part.GetCount(), 1u);
  // An attribute value without quotes.
  LoadedRels malformed(std::string(kHead) + "<Relationship Id=rId1 Target=\"a\"/>" + kTail);
  EXPECT_EQ(malformed.loaded, wdmErrFileNotRecognized);
}

// Undo and redo of a change that touched the part read the map again; a relationship added while
// loading is no part of any change and stays.
TEST(RelationshipPart, UndoAndRedoRebuildTheMap) {
  LoadedRels rels(RelsOf({"rId1", "rId2"}));
  ASSERT_EQ(rels.loaded, NO_ERROR);
  ASSERT_EQ(rels.part.AddRelationship("t", "added.xml"), NO_ERROR);
  // The added relationship got rId3 outside any change, so these bytes are the state that the two
  // undos must come back to.
  const std::string added = rels.Bytes();

  // Change 1 writes rId7; change 2 removes rId1.
  const std::string seventh = Rel("rId7", "seventh.xml");
  ASSERT_EQ(rels.part.StartChange(), NO_ERROR);
  ASSERT_EQ(rels.part.GetStreamBuffer()->SetPosition(0, rels.part.GetInsertionPoint()), NO_ERROR);
  ASSERT_EQ(rels.part.InsertAndTrack(seventh.data(), static_cast<uint32_t>(seventh.size())), NO_ERROR);
  ASSERT_EQ(rels.part.EndChange(), NO_ERROR);
  const std::string withSeventh = rels.Bytes();
  // The offset is searched in the flushed text and then used as the stream position, so these
  // bytes must match the buffer at this moment; an edit in between would shift it.
  const size_t first = withSeventh.find(Rel("rId1", "media/rId1.png"));
  ASSERT_NE(first, std::string::npos);
  ASSERT_EQ(rels.part.StartChange(), NO_ERROR);
  ASSERT_EQ(rels.part.GetStreamBuffer()->SetPosition(0, first), NO_ERROR);
  ASSERT_EQ(rels.part.RemoveAndTrack(static_cast<uint32_t>(Rel("rId1", "media/rId1.png").size())), NO_ERROR);
  ASSERT_EQ(rels.part.EndChange(), NO_ERROR);

  bool changed = false;
  ASSERT_EQ(rels.part.Undo(&changed), NO_ERROR);
  EXPECT_TRUE(changed);
  EXPECT_EQ(rels.Bytes(), withSeventh);
  EXPECT_EQ(rels.Path("rId1", true), "word/media/rId1.png");
  ASSERT_EQ(rels.part.Undo(), NO_ERROR);
  EXPECT_EQ(rels.Bytes(), added);
  EXPECT_EQ(rels.Path("rId7", false), "<absent>");
  EXPECT_EQ(rels.Path("rId3", false), "added.xml");
  EXPECT_EQ(rels.part.GetCount(), 3u);
  ASSERT_EQ(rels.part.Redo(), NO_ERROR);
  EXPECT_EQ(rels.Path("rId7", false), "seventh.xml");
  ASSERT_EQ(rels.part.Redo(&changed), NO_ERROR);
  EXPECT_TRUE(changed);
  EXPECT_EQ(rels.Path("rId1", false), "<absent>");
  // rId7, rId3 and rId2 are left: both changes are applied again, and the next number follows 7.
  EXPECT_EQ(rels.part.GetCount(), 3u);
  // The next id counts the relationships the map holds now.
  ASSERT_EQ(rels.part.AddRelationship("t", "next.xml"), NO_ERROR);
  EXPECT_EQ(rels.Path("rId8", false), "next.xml");
}

}  // namespace relationship_part_test
}  // namespace docx_parts_test
