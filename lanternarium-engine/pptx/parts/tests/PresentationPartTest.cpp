// The presentation part: its lists, ids, slide size and offsets as read; the slide-list edits as a
// table of edge cases; and, over every corpus presentation part, random insertions, removals and moves
// in journalled changes, each leaving a part xmllint accepts whose fresh reading equals the lists and
// offsets kept, all undone to the original bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "lanternarium-engine/pptx/files/RelationshipPartName.h"
#include "lanternarium-engine/pptx/parts/DXmlPresentationPart.h"
#include "lanternarium-engine/pptx/parts/DXmlRelationshipPart.h"
#include "lanternarium-engine/pptx/parts/tests/PartFixture.h"

namespace presentation_part_test {

using lanternarium::DXmlPresentationPart;
using lanternarium::DXmlRelationshipPart;
using lanternarium::DXmlStream;
using lanternarium::XmlSldLstEntry;
using lanternarium::parts_test::Lines;
using lanternarium::parts_test::PartBench;
using lanternarium::parts_test::PartBytes;

// Prefix of the relationship types that Rels() writes. It ends without a slash, so each use adds
// its own, as in "/slideMaster".
constexpr const char* kDocRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Opens the root element and leaves it open. Presentation() adds the end tag, while the cut-off
// case below uses the bare string to get a document that stops early.
constexpr const char* kRoot =
    "<p:presentation xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\">";

std::string Presentation(const std::string& body) { return std::string(kDecl) + kRoot + body + "</p:presentation>"; }

// Ids follow a fixed scheme the tests count on: rId1 is the slide master, rId2 the notes master,
// and slide k gets rId(k+2). Rels(3) thus ends at rId5, which makes rId6 the next free id. Targets
// are relative to "ppt/".
std::string Rels(int slides) {
  std::string text = std::string(kDecl) +
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  text += "<Relationship Id=\"rId1\" Type=\"" + std::string(kDocRel) +
          "/slideMaster\" Target=\"slideMasters/slideMaster1.xml\"/>";
  text += "<Relationship Id=\"rId2\" Type=\"" + std::string(kDocRel) +
          "/notesMaster\" Target=\"notesMasters/notesMaster1.xml\"/>";
  for (int k = 1; k <= slides; ++k)
    text += "<Relationship Id=\"rId" + std::to_string(k + 2) + "\" Type=\"" + kDocRel + "/slide\" Target=\"slides/slide" +
            std::to_string(k) + ".xml\"/>";
  return text + "</Relationships>";
}

// Three slides, one master, a notes master, a custom show listing slide 2 twice.
std::string ThreeSlides() {
  // The slide ids 256, 300, 257 are out of order on purpose for the checks: the largest is not the
  // last, so a next id taken from the last entry would give 258 and clash in spirit with the 301
  // expected. The third entry has a child element, so edits also meet an entry with a separate end
  // tag.
  return Presentation(
      "<p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst>"
      "<p:notesMasterIdLst><p:notesMasterId r:id=\"rId2\"/></p:notesMasterIdLst>"
      "<p:sldIdLst><p:sldId id=\"256\" r:id=\"rId3\"/><p:sldId id=\"300\" r:id=\"rId4\"/>"
      "<p:sldId id=\"257\" r:id=\"rId5\"><p:extLst/></p:sldId></p:sldIdLst>"
      "<p:sldSz cx=\"9144000\" cy=\"6858000\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/>"
      "<p:custShowLst><p:custShow name=\"a\" id=\"0\"><p:sldLst><p:sld r:id=\"rId4\"/><p:sld r:id=\"rId3\"/>"
      "<p:sld r:id=\"rId4\"/></p:sldLst></p:custShow></p:custShowLst>"
      "<p:defaultTextStyle><a:lvl1pPr/></p:defaultTextStyle>");
}

// A presentation part and its relationships as new working parts of the bench.
struct PresBench {
  // Declared before the parts, so it is destroyed after them. The streams come from it, and the
  // presentation part is loaded with a pointer to its saved member.
  PartBench bench;
  DXmlStream* partStream = nullptr;
  DXmlStream* relsStream = nullptr;
  DXmlRelationshipPart rels;
  DXmlPresentationPart part;
  // Kept instead of being checked in the constructor, because the parse cases expect some parts to
  // fail to load. A test has to look at it before using the part.
  BrmResult loaded = NO_ERROR;

  PresBench(const std::string& xml, const std::string& relationships) {
    partStream = NewPart("ppt/test.xml", xml);
    relsStream = NewPart("ppt/_rels/test.xml.rels", relationships);
    // The relationships are loaded before the presentation part, whose own Load is given the
    // filled table to turn relationship ids into paths.
    EXPECT_EQ(bench.Load(&rels, relsStream, "ppt/_rels/test.xml.rels", true, "ppt/"), NO_ERROR);
    loaded = bench.Load(&part, partStream, "ppt/test.xml", true, &rels, &bench.saved);
  }
  // Over a package's own parts, checked out.
  PresBench(const std::string& package, const char* name) : bench(package) {
    partStream = bench.CheckOut(name);
    // The name and the base path are heap strings that belong to this constructor, hence the two
    // std::free calls below.
    char* relsName = lanternarium::GetRelationshipPartName(name);
    relsStream = bench.CheckOut(relsName);
    char* base = nullptr;
    EXPECT_EQ(lanternarium::GetRelationshipPartBasePath(relsName, &base), NO_ERROR);
    EXPECT_EQ(bench.Load(&rels, relsStream, relsName, true, static_cast<const char*>(base)), NO_ERROR);
    std::free(base);
    std::free(relsName);
    loaded = bench.Load(&part, partStream, name, true, &rels, &bench.saved);
  }
  DXmlStream* NewPart(const char* name, const std::string& bytes) { return bench.NewPart(bytes, name); }
  std::string Bytes() { return PartBytes(&part, partStream); }
  void Change() { bench.Change(&part, &rels); }
  void End() { bench.End(&part, &rels); }
  // Takes back one finished change in both parts, as Change() and End() also handle the two
  // together. The journal's active count is lowered by hand, once for the pair and after both have
  // undone their share. Calls must match the number of changes made.
  void UndoOne() {
    bool changed = false;
    EXPECT_EQ(part.Undo(&changed), NO_ERROR);
    EXPECT_EQ(rels.Undo(nullptr), NO_ERROR);
    bench.journal.active -= 1;
  }
};

// The lists and offsets kept, written out; master ids left out when they may be generated ones, which a
// new reading numbers anew.
std::string Kept(const DXmlPresentationPart& part, bool masterIds = true) {
  // For ThreeSlides() the text begins "slides 256/rId3 300/rId4 257/rId5; masters 2147483648/rId1;
  // notes rId2", followed by six offsets. Without master ids the master reads " /rId1", so its
  // relationship is still compared.
  std::string text = "slides";
  for (uint32_t k = 0; k < part.GetSlideCount(); ++k)
    text += " " + std::to_string(part.GetSlideEntry(k).id) + "/" + part.GetSlideEntry(k).relationshipId;
  text += "; masters";
  for (uint32_t k = 0; k < part.GetMasterCount(); ++k)
    text += " " + (masterIds ? std::to_string(part.GetMasterEntry(k).id) : "") + "/" +
            part.GetMasterEntry(k).relationshipId;
  // A dash stands both for a part without a notes master and for one whose relationship id is
  // null, which also keeps a null pointer out of std::string.
  text += "; notes " + std::string(part.HasNotesMaster() && part.GetNotesMasterRelationshipId() != nullptr
                                       ? part.GetNotesMasterRelationshipId()
                                       : "-");
  for (uint32_t offset : {part.GetSlideListOffset(), part.GetMasterListOffset(), part.GetMasterListEnd(),
                          part.GetNotesMasterListOffset(), part.GetDefaultTextStyleOffset(),
                          part.GetCustomShowListOffset()})
    text += " " + std::to_string(offset);
  return text;
}

// A fresh reading of the part's bytes equals what it kept.
void ExpectFreshReadingEqual(DXmlPresentationPart* part) {
  // The text has to be taken first, since ParsePresentation replaces the lists it is made from.
  // Afterwards the part holds the fresh reading, and the calling test goes on with that.
  const std::string kept = Kept(*part, false);
  ASSERT_EQ(part->ParsePresentation(), NO_ERROR);
  EXPECT_EQ(Kept(*part, false), kept);
}

// Takes ownership of the string and frees it, so the caller's pointer dangles afterwards and must
// be set again before use. Null becomes "(null)", which shows up as a plain mismatch in an
// EXPECT_EQ.
std::string Take(char* text) {
  std::string out = text != nullptr ? text : "(null)";
  std::free(text);
  return out;
}

// part_xml_check.py's xmllint verdicts over the texts, one run.
std::vector<std::string> XmlLint(const std::vector<std::string>& parts) {
  return Lines(lanternarium::parts_test::CheckXml(parts), "file");
}

TEST(PresentationPart, ReadsListsIdsSizeAndOffsets) {
  PresBench p(ThreeSlides(), Rels(3));
  ASSERT_EQ(p.loaded, NO_ERROR);
  EXPECT_EQ(p.part.GetSlideCount(), 3u);
  // The file gives the size in EMU, 914400 to the inch, and the part gives it in units of 1/576
  // inch, which is 1587.5 EMU. So 9144000 becomes 5760 and 6858000 becomes 4320.
  EXPECT_EQ(p.part.GetSlideWidth(), 5760u);
  EXPECT_EQ(p.part.GetSlideHeight(), 4320u);
  // One more than the largest slide id read, 300, wherever that entry stands in the list.
  EXPECT_EQ(p.bench.saved.GetNextSlideId(), 301u);
  uint32_t value = 0;
  EXPECT_EQ(p.part.SlideIndexToId(1, &value), NO_ERROR);
  EXPECT_EQ(value, 300u);
  // Indexes count from 0, so with three slides 3 is the first one out of range. An unknown id
  // below gets a different error from a bad index.
  EXPECT_EQ(p.part.SlideIndexToId(3, &value), ssdmErrInvalidSlideIndex);
  EXPECT_EQ(p.part.SlideIdToIndex(257, &value), NO_ERROR);
  EXPECT_EQ(value, 2u);
  EXPECT_EQ(p.part.SlideIdToIndex(258, &value), ssdmErrSlideNotFound);
  char* path = nullptr;
  // The way from id to path: slide id 300 has relationship rId4, whose target "slides/slide2.xml"
  // is resolved against the base "ppt/".
  ASSERT_EQ(p.part.GetSlidePath(300, &path), NO_ERROR);
  EXPECT_EQ(Take(path), "ppt/slides/slide2.xml");
  // 0x80000000 is the 2147483648 of the file, the lowest value with the top bit set.
  ASSERT_EQ(p.part.GetMasterPath(0x80000000, &path), NO_ERROR);
  EXPECT_EQ(Take(path), "ppt/slideMasters/slideMaster1.xml");
  EXPECT_EQ(p.part.GetMasterPath(0x80000001, &path), ssdmErrSlideNotFound);
  EXPECT_EQ(p.part.GetMasterId("ppt/slideMasters/slideMaster1.xml", &value), NO_ERROR);
  EXPECT_EQ(value, 0x80000000u);
  EXPECT_EQ(p.part.GetMasterId("ppt/slideMasters/slideMaster2.xml", &value), ssdmErrSlideNotFound);
  ASSERT_EQ(p.part.GetNotesMasterPath(&path), NO_ERROR);
  EXPECT_EQ(Take(path), "ppt/notesMasters/notesMaster1.xml");
  // Rels() writes no view properties relationship, so the lookup by type ends in an error and not
  // in an empty path.
  EXPECT_EQ(p.part.GetViewPropsPath(&path), ssdmErrXmlRelationshipNotFound);
  const std::string bytes = p.Bytes();
  // Offsets are byte positions of the "<" that opens the element. The master list's end is the
  // first byte behind its end tag, which here is also where the notes master list starts, as
  // nothing stands between them.
  EXPECT_EQ(p.part.GetSlideListOffset(), bytes.find("<p:sldIdLst>"));
  EXPECT_EQ(p.part.GetMasterListOffset(), bytes.find("<p:sldMasterIdLst>"));
  EXPECT_EQ(p.part.GetMasterListEnd(), bytes.find("<p:notesMasterIdLst>"));
  EXPECT_EQ(p.part.GetNotesMasterListOffset(), bytes.find("<p:notesMasterIdLst>"));
  EXPECT_EQ(p.part.GetCustomShowListOffset(), bytes.find("<p:custShowLst>"));
  EXPECT_EQ(p.part.GetDefaultTextStyleOffset(), bytes.find("<p:defaultTextStyle>"));
}

TEST(PresentationPart, ParseCases) {
  struct Case {
    const char* name;
    std::string body;
    BrmResult result;
    std::string kept;  // Kept() up to the offsets, when it opened
  };
  // The first master has no id; the second has 2147450879, which is below 0x80000000 too. The
  // table expects generated ids for both, 2147483649 and 2147483650, whereas the id 5 further down
  // makes the whole part invalid.
  const std::string masters = "<p:sldMasterIdLst><p:sldMasterId r:id=\"rId1\"/><p:sldMasterId id=\"2147450879\" "
                              "r:id=\"rId1\"/></p:sldMasterIdLst>";
  // Slide ids start at 256, so 255 is the nearest refused value. Rows that expect an error leave
  // the last field empty, since the loop stops before comparing it.
  const Case cases[] = {
      {"masters without ids", masters, NO_ERROR, "slides; masters 2147483649/rId1 2147483650/rId1; notes -"},
      {"slide id 255", "<p:sldIdLst><p:sldId id=\"255\" r:id=\"rId3\"/></p:sldIdLst>", ssdmErrInvalidXml, ""},
      {"no relationship id", "<p:sldIdLst><p:sldId id=\"256\"/></p:sldIdLst>", ssdmErrInvalidXml, ""},
      {"empty relationship id", "<p:sldIdLst><p:sldId id=\"256\" r:id=\"\"/></p:sldIdLst>", ssdmErrInvalidXml, ""},
      {"master id below the top bit", "<p:sldMasterIdLst><p:sldMasterId id=\"5\" r:id=\"rId1\"/></p:sldMasterIdLst>",
       ssdmErrInvalidXml, ""},
      {"empty-element slide list", "<p:sldIdLst/>", NO_ERROR, "slides; masters; notes -"},
      {"last notes master wins",
       "<p:notesMasterIdLst><p:notesMasterId r:id=\"rId9\"/><p:notesMasterId r:id=\"rId2\"/></p:notesMasterIdLst>",
       NO_ERROR, "slides; masters; notes rId2"},
      {"cut off inside", "<p:sldIdLst><p:sldId id=\"256\" r:id=\"rId3\"/>", ssdmErrFileNotRecognized, ""},
  };
  for (const Case& c : cases) {
    // The row is picked by its name, so the text here and in the table must stay the same. With
    // Presentation() the body would be followed by the root's end tag and no longer simply stop.
    const std::string xml = std::string(c.name) == "cut off inside"
                                ? std::string(kDecl) + kRoot + c.body
                                : Presentation(c.body);
    PresBench p(xml, Rels(1));
    EXPECT_EQ(p.loaded, c.result) << c.name;
    if (c.result != NO_ERROR) continue;
    const std::string kept = Kept(p.part);
    // Cuts the offsets off. Seven characters cover " notes ", then one is taken for "-" or four
    // for an id such as "rId2". A case whose notes master id has another length would need this
    // changed.
    EXPECT_EQ(kept.substr(0, kept.find(" notes ") + 7 + (kept.find(" notes -") != std::string::npos ? 1 : 4)), c.kept)
        << c.name;
  }
  PresBench none(std::string(kDecl) + "<p:other/>", Rels(1));
  // A well-formed document with a different root is refused as unrecognized, the same result as
  // for one that is cut off.
  EXPECT_EQ(none.loaded, ssdmErrFileNotRecognized);
  // An empty list: the next slide id is the first one, and nothing can be inserted into the list.
  PresBench empty(Presentation("<p:sldIdLst/>"), Rels(1));
  EXPECT_EQ(empty.bench.saved.GetNextSlideId(), 256u);
  // Offset 0 means there is no slide list to insert into. It cannot be a real position, because
  // the root's start tag comes before any list.
  EXPECT_EQ(empty.part.GetSlideListOffset(), 0u);
  EXPECT_EQ(empty.part.AddSlideEntry(0, "ppt/slides/slide1.xml"), ssdmErrInvalidXml);
  // Generated master ids go on counting when the part is read again.
  PresBench generated(Presentation(masters), Rels(1));
  // The first reading used up 0x80000001 and 0x80000002, and the second one does not start over.
  // This is why ExpectFreshReadingEqual compares without master ids.
  ASSERT_EQ(generated.part.ParsePresentation(), NO_ERROR);
  EXPECT_EQ(generated.part.GetMasterEntry(0).id, 0x80000003u);
  EXPECT_EQ(generated.part.GetMasterEntry(1).id, 0x80000004u);
}

// Three changes in a row, each starting from the list the last one left: 256 300 257 becomes 302
// 256 300 257 301 after two insertions, 302 256 257 301 after the removal, and 257 301 256 302
// after the reordering.
TEST(PresentationPart, SlideListEdits) {
  PresBench p(ThreeSlides(), Rels(3));
  ASSERT_EQ(p.loaded, NO_ERROR);
  const std::string original = p.Bytes();
  // Collects the bytes after each change, so that the external check runs once at the end for the
  // three of them.
  std::vector<std::string> edited;
  char* path = nullptr;

  p.Change();
  // Appending at the slide count goes before the list's end tag; beyond it there is no place.
  EXPECT_EQ(p.part.AddSlideEntry(4, "ppt/slides/slide9.xml"), ssdmErrSlideNotFound);
  // The new entry takes 301 from the saved next slide id, which then moves to 302. The call also
  // creates the relationship, rId6 after the five that Rels(3) wrote, which is why GetSlidePath
  // can resolve the new id at once.
  ASSERT_EQ(p.part.AddSlideEntry(3, "ppt/slides/slide4.xml"), NO_ERROR);
  EXPECT_EQ(p.part.GetSlideCount(), 4u);
  EXPECT_EQ(p.part.GetSlideEntry(3).id, 301u);
  EXPECT_EQ(p.bench.saved.GetNextSlideId(), 302u);
  ASSERT_EQ(p.part.GetSlidePath(301, &path), NO_ERROR);
  EXPECT_EQ(Take(path), "ppt/slides/slide4.xml");
  EXPECT_NE(p.Bytes().find("<p:sldId id=\"301\" r:id=\"rId6\" /></p:sldIdLst>"), std::string::npos);
  ASSERT_EQ(p.part.AddSlideEntry(0, "ppt/slides/slide5.xml"), NO_ERROR);
  EXPECT_EQ(p.part.GetSlideEntry(0).id, 302u);
  p.End();
  edited.push_back(p.Bytes());
  ExpectFreshReadingEqual(&p.part);

  // Removing slide 300, which the custom show lists twice: both references go.
  p.Change();
  // Index 2 is slide 300 here, because the insertion at the front moved it on by one. Four entries
  // remain, so index 4 in the next call is out of range.
  ASSERT_EQ(p.part.RemoveSlideEntry(2), NO_ERROR);
  EXPECT_EQ(p.part.RemoveSlideEntry(4), ssdmErrInvalidSlideIndex);
  p.End();
  std::string bytes = p.Bytes();
  edited.push_back(bytes);
  EXPECT_EQ(bytes.find("id=\"300\""), std::string::npos);
  // Custom shows name slides by relationship id. The show listed rId4, rId3, rId4, and dropping
  // both uses of rId4 leaves the single rId3.
  EXPECT_NE(bytes.find("<p:sldLst><p:sld r:id=\"rId3\"/></p:sldLst>"), std::string::npos) << bytes;
  ExpectFreshReadingEqual(&p.part);

  // A new order: the entries move to the front one by one, the list keeps its length.
  p.Change();
  // Names each of the four remaining entries once, in the order wanted.
  const uint32_t order[] = {257, 301, 256, 302};
  // Despite its name this is the start of the custom show list, which stands behind the slide
  // list. If it has not moved after the reordering, the slide list has kept its length.
  const uint32_t listEnd = p.part.GetCustomShowListOffset();
  ASSERT_EQ(p.part.MoveSlideEntries(order), NO_ERROR);
  EXPECT_EQ(p.part.MoveSlideEntry(999, 0), ssdmErrSlideNotFound);
  // A move target has to be an existing position, 0 to 3 here. Inserting is different: it also
  // accepts the slide count itself.
  EXPECT_EQ(p.part.MoveSlideEntry(257, 4), ssdmErrSlideNotFound);
  p.End();
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(p.part.GetSlideEntry(k).id, order[k]);
  EXPECT_EQ(p.part.GetCustomShowListOffset(), listEnd);
  edited.push_back(p.Bytes());
  ExpectFreshReadingEqual(&p.part);
  EXPECT_EQ(p.part.GetSlideEntry(0).id, 257u);

  // A notes master exists already.
  EXPECT_EQ(p.part.AddNotesMasterEntry("ppt/notesMasters/notesMaster2.xml"), ssdmErrNotesMasterAlreadyExists);

  // Undone change by change, back to the original bytes.
  for (int k = 0; k < 3; ++k) p.UndoOne();
  EXPECT_EQ(p.Bytes(), original);
  EXPECT_EQ(p.part.GetSlideCount(), 3u);

  for (const std::string& verdict : XmlLint(edited)) EXPECT_NE(verdict.find(" xmllint 0"), std::string::npos) << verdict;
}

TEST(PresentationPart, ANotesMasterEntryGoesAfterTheMastersAndMovesTheOffsetsBehind) {
  const std::string xml = Presentation(
      "<p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst>"
      "<p:sldIdLst><p:sldId id=\"256\" r:id=\"rId3\"/></p:sldIdLst><p:defaultTextStyle><a:lvl1pPr/>"
      "</p:defaultTextStyle>");
  PresBench p(xml, Rels(1));
  ASSERT_EQ(p.loaded, NO_ERROR);
  const std::string original = p.Bytes();
  // Taken before the change, as the expected offsets afterwards are worked out from these three.
  const uint32_t masterEnd = p.part.GetMasterListEnd();
  const uint32_t slideList = p.part.GetSlideListOffset();
  const uint32_t style = p.part.GetDefaultTextStyleOffset();
  EXPECT_EQ(masterEnd, slideList);
  char* path = nullptr;
  EXPECT_EQ(p.part.GetNotesMasterPath(&path), ssdmErrNotesMasterDoesNotExist);
  p.Change();
  ASSERT_EQ(p.part.AddNotesMasterEntry("ppt/notesMasters/notesMaster1.xml"), NO_ERROR);
  p.End();
  // Serves for its length only. The entry written carries rId4, since Rels(1) already uses rId1 to
  // rId3, but the two ids are equally long.
  const std::string inserted = "<p:notesMasterIdLst><p:notesMasterId r:id=\"rId3\"/></p:notesMasterIdLst>";
  const std::string bytes = p.Bytes();
  // rId3 is the slide's: the new relationship takes the next free id.
  ASSERT_NE(bytes.find("<p:notesMasterIdLst><p:notesMasterId r:id=\"rId"), std::string::npos);
  const auto length = static_cast<uint32_t>(inserted.size());
  // The insertion happens exactly at the end of the master list. That end therefore stays put and
  // becomes the new list's start, while the slide list and the default text style behind it move
  // on by the inserted length.
  EXPECT_EQ(p.part.GetNotesMasterListOffset(), masterEnd);
  EXPECT_EQ(p.part.GetMasterListEnd(), masterEnd);
  EXPECT_EQ(p.part.GetSlideListOffset(), slideList + length);
  EXPECT_EQ(p.part.GetDefaultTextStyleOffset(), style + length);
  ASSERT_EQ(p.part.GetNotesMasterPath(&path), NO_ERROR);
  EXPECT_EQ(Take(path), "ppt/notesMasters/notesMaster1.xml");
  ExpectFreshReadingEqual(&p.part);
  p.UndoOne();
  EXPECT_EQ(p.Bytes(), original);
  EXPECT_FALSE(p.part.HasNotesMaster());
}

TEST(PresentationPart, AllButOneSlideEntryRemovedWithoutJournal) {
  PresBench p(ThreeSlides(), Rels(3));
  ASSERT_EQ(p.loaded, NO_ERROR);
  // The argument is the index of the entry to keep: index 1 is slide 300. No change is opened
  // around this call, so there is nothing to undo later.
  ASSERT_EQ(p.part.RemoveAllSlideEntries(1), NO_ERROR);
  const std::string bytes = p.Bytes();
  EXPECT_NE(bytes.find("<p:sldIdLst><p:sldId id=\"300\" r:id=\"rId4\"/></p:sldIdLst>"), std::string::npos) << bytes;
  // The lists kept are the part's business: they stay as they were.
  EXPECT_EQ(p.part.GetSlideCount(), 3u);
  // With no change begun, no change file was made. The fresh-reading check is left out of this
  // test, because the bytes now hold one slide while the kept list still has three.
  EXPECT_FALSE(p.part.GetChangeTracker()->HasChangeFile());
}

TEST(PresentationPartCorpus, RandomEditsKeepTheListsAndOffsetsAndAreUndone) {
  const std::string corpus = officina::test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the shared corpus is absent";
  // A fixed seed and the plain remainder of the generator's output give the same draws on each
  // platform, which the standard's distribution classes do not promise. A failure can thus be
  // repeated with the same files.
  std::mt19937 random(2026);
  std::vector<std::string> edited;
  unsigned files = 0, edits = 0;
  for (const std::string& name : officina::test::FilesIn(corpus + "/slideshow")) {
    // The length test has to come first: for a shorter name, size() - 5 would wrap around to a
    // huge position and compare would throw.
    if (name.size() < 5 || name.compare(name.size() - 5, 5, ".pptx") != 0) continue;
    const std::string path = corpus + "/slideshow/" + name;
    if (name == "Divino_Revelado.pptx" || name.find("clusterfuzz") != std::string::npos) continue;
    SCOPED_TRACE(name);
    PresBench p(path, "ppt/presentation.xml");
    // Parts that do not load, or have no slide list to insert into, are passed over and not
    // counted in files.
    if (p.loaded != NO_ERROR || p.part.GetSlideListOffset() == 0) continue;
    ++files;
    const std::string original = p.Bytes();
    const uint32_t nextId = p.bench.saved.GetNextSlideId();
    int changes = 0;
    for (int step = 0; step < 4; ++step) {
      p.Change();
      ++changes;
      const uint32_t count = p.part.GetSlideCount();
      // With no slides left an insertion is the one possible edit. It also keeps the remainders by
      // count below from dividing by zero.
      const unsigned kind = count == 0 ? 0 : random() % 3;
      if (kind == 0) {
        // The step number keeps the added names apart within one presentation.
        const std::string slide = "ppt/slides/added" + std::to_string(step) + ".xml";
        // The remainder by count + 1 includes the position equal to count, which appends.
        ASSERT_EQ(p.part.AddSlideEntry(random() % (count + 1), slide.c_str()), NO_ERROR);
      } else if (kind == 1) {
        ASSERT_EQ(p.part.RemoveSlideEntry(random() % count), NO_ERROR);
      } else {
        const uint32_t from = random() % count;
        // The target is drawn from 0 to from, so entries move towards the front or stay where they
        // are. From index 3, for example, it is one of 0 to 3.
        ASSERT_EQ(p.part.MoveSlideEntry(p.part.GetSlideEntry(from).id, random() % (from + 1)), NO_ERROR);
      }
      p.End();
      ++edits;
      edited.push_back(p.Bytes());
      ExpectFreshReadingEqual(&p.part);
    }
    while (changes-- > 0) p.UndoOne();
    EXPECT_EQ(p.Bytes(), original);
    // Undoing need not give back the ids handed out, so the next id may stay higher than before.
    // It must not drop below its first value, or an id already in the list could be given out
    // again.
    EXPECT_GE(p.bench.saved.GetNextSlideId(), nextId);
  }
  for (const std::string& verdict : XmlLint(edited)) EXPECT_NE(verdict.find(" xmllint 0"), std::string::npos) << verdict;
  std::printf("%u presentation parts, %u edits\n", files, edits);
  // Guards against a run that passes because nearly everything was skipped.
  EXPECT_GE(files, 40u);
}

}  // namespace presentation_part_test
