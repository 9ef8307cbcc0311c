// The shape manager over a hand-made document: text-box stories emptied to their closing mark are
// freed (undo and redo), linked text boxes are found in both story sets, edits of text-box stories
// mark their breaks for recomputation, anchored shapes without drawing data count as "other" with
// their anchor's size; with drawing data, kinds, sizes, picture offsets and text boxes by id, and
// deleting a text box's anchor announces its story (a picture's does not), with undo and redo.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/DeleteMessages.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/drawing/tests/DrawingBlocks.h"
#include "lettrino-engine/store/shapes/DShapeMgr.h"
#include "lettrino-engine/store/shapes/ShapeRecords.h"
#include "lettrino-engine/store/tests/support/HandDocument.h"
#include "lettrino-engine/store/tests/support/StoredBytes.h"
#include "package/messages/DListenerManager.h"
#include "package/messages/MessageTypes.h"
#include "testsupport/TestSupport.h"

namespace lettrino {
namespace {

using Bytes = std::vector<uint8_t>;

// Each position becomes four little-endian bytes. The structure builders below put these first and
// their records after them, so a plex of n records needs n + 1 positions.
Bytes Positions(const std::vector<uint32_t>& cps) {
  Bytes out;
  for (uint32_t cp : cps) test::PutLe32(&out, cp);
  return out;
}

// A text-box story plex: ranges between cps, one FTXBXS each.
Bytes StoryPlex(const std::vector<uint32_t>& cps, const std::vector<wdFTXBXS>& entries) {
  // One story entry takes 22 bytes (4 + 4 + 2 + 4 + 4 + 4). The fields are written one by one,
  // because copying the struct could carry padding after the 16-bit fReusable into the bytes. The
  // caller must pass one position more than entries, as nothing here checks it.
  Bytes out = Positions(cps);
  for (const wdFTXBXS& e : entries) {
    test::PutLe32(&out, static_cast<uint32_t>(e.cTxbx));
    test::PutLe32(&out, static_cast<uint32_t>(e.cReusable));
    test::PutLe16(&out, static_cast<uint16_t>(e.fReusable));
    test::PutLe32(&out, static_cast<uint32_t>(e.reserved));
    test::PutLe32(&out, static_cast<uint32_t>(e.lid));
    test::PutLe32(&out, static_cast<uint32_t>(e.txidUndo));
  }
  return out;
}

// Each anchor takes 26 bytes: five 32-bit values, the 16-bit flags and the 32-bit cTxbx. The final
// position belongs to no anchor. The callers set it one past the story's length, such as 101 for a
// main text of 100.
Bytes AnchorPlex(const std::vector<uint32_t>& cps, const std::vector<wdSPA>& anchors) {
  Bytes out = Positions(cps);
  for (const wdSPA& a : anchors) {
    for (int32_t v : {a.spid, a.xaLeft, a.yaTop, a.xaRight, a.yaBottom}) test::PutLe32(&out, static_cast<uint32_t>(v));
    test::PutLe16(&out, a.flags);
    test::PutLe32(&out, static_cast<uint32_t>(a.cTxbx));
  }
  return out;
}

// The record count follows from the positions: {0, 8, 20} gives two 6-byte records after 12 bytes
// of positions, 24 bytes in all. Writing the test as i + 1 < size, not i < size - 1, keeps an
// empty list from wrapping around. The third word starts as 0x0010, which lets a test tell later
// whether a further bit was added.
Bytes BreakPlex(const std::vector<uint32_t>& cps) {
  Bytes out = Positions(cps);
  for (size_t i = 0; i + 1 < cps.size(); ++i) {
    test::PutLe16(&out, 0);
    test::PutLe16(&out, 0);
    test::PutLe16(&out, 0x0010);
  }
  return out;
}

// The defaults describe a plain, unlinked box in use: a count of one and not reusable. Tests
// override the count or the reusable flag to get chained or released entries.
wdFTXBXS Box(int32_t lid, int32_t count = 1, int16_t reusable = 0) {
  wdFTXBXS entry;
  entry.cTxbx = count;
  entry.fReusable = reusable;
  entry.lid = lid;
  return entry;
}

// Compares all six fields that StoryPlex writes. A bytewise comparison could also look at padding.
bool SameEntry(const wdFTXBXS& a, const wdFTXBXS& b) {
  return a.cTxbx == b.cTxbx && a.cReusable == b.cReusable && a.fReusable == b.fReusable &&
         a.reserved == b.reserved && a.lid == b.lid && a.txidUndo == b.txidUndo;
}

// Main text 100, text boxes [0, 8) and [8, 20) in the text-box story and the header text-box story.
struct BoxDocument {
  // The order matters: stories and structures are put in place before Open, the shape manager
  // loads from the opened document, and only then joins the document's objects. The checks are
  // EXPECT_EQ because the fatal ASSERT macros can't be used in a constructor.
  BoxDocument() : doc(officina::test::MakeTempDir()) {
    doc.SetStory(DFib::kCcpText, 100);
    doc.SetStory(DFib::kCcpHdd, 30);
    doc.SetStory(DFib::kCcpTxbx, 20);
    doc.SetStory(DFib::kCcpHdrTxbx, 20);
    doc.PutStructure(DShapeMgr::kMainStoryKind, StoryPlex({0, 8, 20}, {Box(1025), Box(1026)}));
    doc.PutStructure(DShapeMgr::kHeaderStoryKind, StoryPlex({0, 8, 20}, {Box(2049), Box(2050)}));
    doc.PutStructure(DShapeMgr::kMainBreakKind, BreakPlex({0, 8, 20}));
    doc.PutStructure(DShapeMgr::kHeaderBreakKind, BreakPlex({0, 8, 20}));
    // The edges give the size the tests expect: 1540 - 100 = 1440 wide and 920 - 200 = 720 high.
    wdSPA anchor{1025, 100, 200, 1540, 920, 0, 1};
    doc.PutStructure(DShapeMgr::kMainAnchorKind, AnchorPlex({10, 101}, {anchor}));
    EXPECT_EQ(doc.Open(), NO_ERROR);
    EXPECT_EQ(shapes.Load(doc.Params()), NO_ERROR);
    doc.AddObject(&shapes);
  }
  // The body of the destructor runs before any member is destroyed, so the shapes are unloaded
  // while the document is still there.
  ~BoxDocument() { shapes.UnLoad(true); }
  // Must come before LogRemoval and before an edit, since neither the position conversion nor the
  // shape manager's AddText and RemoveText is told a story.
  void Enter(DomainType story) { doc.Params()->domainManager->SetCurrentDomain(story, nullptr); }
  // The general change log learns of the removal, as the model tells it, in document positions.
  void LogRemoval(uint32_t first, uint32_t end) {
    // Both ends are converted from positions within the current story. The change is cleared first
    // so that it holds this removal alone. Call this before the shape manager's RemoveText, as the
    // tests do.
    uint32_t a = 0, b = 0;
    doc.Params()->domainManager->DomainCP2DocumentCP(first, &a);
    doc.Params()->domainManager->DomainCP2DocumentCP(end, &b);
    doc.Changes()->ClearCurrentChange();
    doc.Changes()->RemoveText(DGenericChange::kNoTextbox, a, b);
  }
  // Either pointer may be left null when only the entry matters. A failed lookup is recorded as a
  // test failure, but the test goes on with an entry that was not filled in.
  wdFTXBXS Entry(DomainType story, uint32_t index, uint32_t* first = nullptr, uint32_t* end = nullptr) {
    wdFTXBXS entry;
    EXPECT_EQ(shapes.GetStoryPlex(story)->GetRangeByIndex(index, first, end, &entry), NO_ERROR);
    return entry;
  }
  // The document is declared before the shapes, so it is destroyed after them.
  test::HandDocument doc;
  DShapeMgr shapes;
};

TEST(ShapeManager, TextBoxEmptiedToItsClosingMarkIsFreed) {
  struct Case {
    DomainType story;
    uint32_t first, end;  // removed
    uint32_t index;       // the box
    bool freed;
  };
  // The closing mark of box 0, [0, 8), is at 7, and that of box 1, [8, 20), is at 19. Removing [0,
  // 7) or [8, 19) leaves just the mark and frees the box. Starting one position later leaves one
  // character beside the mark, and the box stays in use.
  const Case cases[] = {
      {kDomainTextbox, 0, 7, 0, true},          {kDomainTextbox, 1, 7, 0, false},
      {kDomainTextbox, 8, 19, 1, true},         {kDomainTextbox, 9, 19, 1, false},
      {kDomainHeaderTextbox, 0, 7, 0, true},    {kDomainHeaderTextbox, 8, 19, 1, true},
      {kDomainHeaderTextbox, 10, 12, 1, false},
  };
  // The whole entry is compared with this one, so a box that merely lost its id would not pass as
  // freed.
  const wdFTXBXS freed{-1, 0, 1, -1, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.story << " [" << c.first << ", " << c.end << ")");
    BoxDocument box;
    box.Enter(c.story);
    // Copied before the edit, because the old entry is needed afterwards to look up the former id
    // and to check the undo.
    const wdFTXBXS before = box.Entry(c.story, c.index);
    box.LogRemoval(c.first, c.end);
    ASSERT_EQ(box.doc.Start(), NO_ERROR);
    ASSERT_EQ(box.shapes.RemoveText(c.first, c.end), NO_ERROR);
    ASSERT_EQ(box.doc.End(), NO_ERROR);
    uint32_t first = 0, end = 0;
    const wdFTXBXS after = box.Entry(c.story, c.index, &first, &end);
    EXPECT_EQ(SameEntry(after, freed), c.freed);
    EXPECT_EQ(SameEntry(after, before), !c.freed);
    // The range shrinks by the removed length whether or not the box is freed. Removing [0, 7)
    // leaves 8 - 7 = 1, the closing mark, so a freed entry keeps its place in the plex.
    EXPECT_EQ(end - first, c.index == 0 ? 8 - (c.end - c.first) : 12 - (c.end - c.first));
    bool found = true;
    // An id that no longer names a box is not an error: the call succeeds and the answer comes
    // back in found.
    ASSERT_EQ(box.shapes.GetTextboxStoryByID(c.story, before.lid, &found, nullptr), NO_ERROR);
    EXPECT_EQ(found, !c.freed);
    ASSERT_EQ(box.doc.Undo(), NO_ERROR);
    // Undo has to restore both the entry's fields and the range's length, here 8 or 12.
    EXPECT_TRUE(SameEntry(box.Entry(c.story, c.index, &first, &end), before));
    EXPECT_EQ(end - first, c.index == 0 ? 8u : 12u);
    ASSERT_EQ(box.doc.Redo(), NO_ERROR);
    EXPECT_TRUE(SameEntry(box.Entry(c.story, c.index), c.freed ? freed : before));
  }
}

TEST(ShapeManager, ChainedTextBoxesAreLinked) {
  struct Case {
    uint32_t kind;
    wdFTXBXS entry;
    bool linked;
  };
  // The true rows have a count above one, a positive lid and no reusable flag. Each false row
  // breaks just one of these: a count of 1, a set flag, a lid of 0 or a lid of -5.
  const Case cases[] = {
      {DShapeMgr::kMainStoryKind, Box(1025, 2), true},      {DShapeMgr::kHeaderStoryKind, Box(2049, 2), true},
      {DShapeMgr::kMainStoryKind, Box(1025, 1), false},     {DShapeMgr::kHeaderStoryKind, Box(2049, 2, 1), false},
      {DShapeMgr::kMainStoryKind, Box(0, 2), false},        {DShapeMgr::kMainStoryKind, Box(-5, 3), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.entry.cTxbx << " " << c.entry.lid);
    test::HandDocument doc(officina::test::MakeTempDir());
    doc.SetStory(DFib::kCcpText, 100);
    doc.SetStory(c.kind == DShapeMgr::kMainStoryKind ? DFib::kCcpTxbx : DFib::kCcpHdrTxbx, 20);
    // The entry under test comes second, after an unlinked box, so a search that stopped at the
    // first entry would miss it. The other story set is left out of this document.
    doc.PutStructure(c.kind, StoryPlex({0, 8, 20}, {Box(7), c.entry}));
    ASSERT_EQ(doc.Open(), NO_ERROR);
    DShapeMgr shapes;
    ASSERT_EQ(shapes.Load(doc.Params()), NO_ERROR);
    // Starting from the opposite of the expected answer makes the test fail if the call leaves the
    // value unwritten.
    bool linked = !c.linked;
    ASSERT_EQ(shapes.SearchForTextboxLinks(&linked), NO_ERROR);
    EXPECT_EQ(linked, c.linked);
    shapes.UnLoad(true);
  }
}

// Edits move the ranges of their own story set only; Finish closes the last ranges and marks the
// breaks of the edited set.
TEST(ShapeManager, EditsMoveTheirStorySetAndFinishMarksItsBreaks) {
  BoxDocument box;
  box.Enter(kDomainTextbox);
  ASSERT_EQ(box.doc.Start(), NO_ERROR);
  // The second argument is a length here, while RemoveText takes an end. Five characters at 3 fall
  // inside box 0, so box 1 moves from [8, 20) to [13, 25).
  ASSERT_EQ(box.shapes.AddText(3, 5), NO_ERROR);
  ASSERT_EQ(box.doc.End(), NO_ERROR);
  uint32_t first = 0, end = 0;
  box.Entry(kDomainTextbox, 1, &first, &end);
  EXPECT_EQ(first, 13u);
  EXPECT_EQ(end, 25u);
  box.Entry(kDomainHeaderTextbox, 1, &first, &end);
  EXPECT_EQ(first, 8u);
  // Both sets end up at 29 + 1 = 30, the edited one from 25 and the untouched one from 20. Only
  // the break marks checked below tell the two apart.
  ASSERT_EQ(box.shapes.Finish(29), NO_ERROR);
  box.Entry(kDomainTextbox, 1, &first, &end);
  EXPECT_EQ(end, 30u);
  box.Entry(kDomainHeaderTextbox, 1, &first, &end);
  EXPECT_EQ(end, 30u);
  // The stored breaks: three CPs, then 6-byte records whose flags word is the last.
  ASSERT_EQ(box.doc.Flush(), NO_ERROR);
  for (uint32_t kind : {DShapeMgr::kMainBreakKind, DShapeMgr::kHeaderBreakKind}) {
    const Bytes stored = box.doc.Structure(kind);
    ASSERT_EQ(stored.size(), 24u);
    for (size_t i = 0; i < 2; ++i) {
      // The flags word of record i starts at 12 + 6 * i + 4, that is at byte 16 and byte 22, low
      // byte first. In the edited set the bit 0x0800 joins the stored 0x0010, giving 0x0810. The
      // header set keeps 0x0010.
      const uint16_t word = static_cast<uint16_t>(stored[12 + 6 * i + 4] | stored[12 + 6 * i + 5] << 8);
      EXPECT_EQ(word, kind == DShapeMgr::kMainBreakKind ? 0x0810 : 0x0010) << kind << " " << i;
    }
  }
}

TEST(ShapeManager, ShapesWithoutDrawingDataAreOtherAndSizedByTheirAnchor) {
  BoxDocument box;
  // Starts as a text box so that the expected kShapeOther can't be a leftover of the initial
  // value.
  IDataProvider::DShapeType type = IDataProvider::kShapeTextbox;
  int32_t spid = 0;
  ASSERT_EQ(box.shapes.GetShapeType(kDomainMain, 10, &type, &spid), NO_ERROR);
  EXPECT_EQ(type, IDataProvider::kShapeOther);
  EXPECT_EQ(spid, 1025);
  uint32_t width = 0, height = 0, offset = 0;
  ASSERT_EQ(box.shapes.GetShapeDimensions(kDomainMain, 10, &width, &height), NO_ERROR);
  EXPECT_EQ(width, 1440u);
  EXPECT_EQ(height, 720u);
  ASSERT_EQ(box.shapes.GetAPOGraphicOffset(kDomainMain, 10, &offset), NO_ERROR);
  EXPECT_EQ(offset, DShapeMgr::kNoGraphic);
  bool exists = false;
  ASSERT_EQ(box.shapes.CheckForShape(kDomainMain, 10, &exists), NO_ERROR);
  EXPECT_TRUE(exists);
  // Position 11 is covered by the range from 10 to 101, but an anchor counts only at its exact
  // position.
  ASSERT_EQ(box.shapes.CheckForShape(kDomainMain, 11, &exists), NO_ERROR);
  EXPECT_FALSE(exists);
  // No header anchors were stored in this document, and the question is still answered with false
  // instead of an error.
  ASSERT_EQ(box.shapes.CheckForShape(kDomainHeader, 10, &exists), NO_ERROR);
  EXPECT_FALSE(exists);
  // Asking for the kind at a position without an anchor fails, unlike CheckForShape, which
  // succeeds and says false. The id pointer may be null.
  EXPECT_NE(box.shapes.GetShapeType(kDomainMain, 11, &type, nullptr), NO_ERROR);
  EXPECT_FALSE(box.shapes.HasDrawing());
}

// A drawing: a text box (1025), a picture (1026, the blip store's first entry), a group holding one
// text box (1027 with 1028), a group whose first picture has a child anchor (1029 with 1030).
Bytes Drawing() {
  using namespace test;
  // The first Sp in each Spgr stands for the group itself, so an anchor that names 1027 or 1029
  // means the whole group. The child anchor of 1030 spans 2000 by 1000, unlike the 1440 by 720 of
  // the page anchors, which shows whose size is reported. Both pictures share the one blip entry
  // and therefore its offset 0x500.
  return Join({Dgg({Bstore({Fbse(0x500)})}),
               Dg({Spgr({Sp({Fsp(1024)}), Sp({Fsp(1025), ClientTextbox(0x10000)}), Sp({Fsp(1026), Picture(1)}),
                         Spgr({Sp({Fsp(1027)}), Sp({Fsp(1028), ClientTextbox(0x20000)})}),
                         Spgr({Sp({Fsp(1029)}), Sp({Fsp(1030), Picture(1), ChildAnchor(10, 20, 2010, 1020)})})})})});
}

// Records the text boxes announced on channel 2001.
class TextboxDeletions : public IListener {
 public:
  BrmResult HandleMessage(uint32_t channel, IMessage* message) override {
    // Checking channel and type first is what makes the downcast below valid. Anything else is
    // refused with an error.
    if (channel != kChannelDeletion || message->GetType() != kMessageDeleteTxbx) return wdmErrBadDataListenerType;
    auto* deletion = static_cast<DDeleteTxbxMessage*>(message);
    for (uint32_t i = 0; i < deletion->GetIdentifiers().GetCount(); ++i) {
      uint32_t id = 0;
      deletion->GetIdentifiers().GetItem(i, &id);
      // The story is kept beside the id because the main and header sets may use the same id, as
      // DrawnDocument does with 1025.
      seen.push_back({deletion->GetStory(), id});
    }
    return NO_ERROR;
  }
  std::vector<std::pair<uint32_t, uint32_t>> seen;
};

// Main text 100 with anchors at 10 (text box), 20 (picture), 30 (group with a text box), 40 (group
// with a picture) and 50 (a shape the drawing lacks); the header story's text box anchored at 5.
struct DrawnDocument {
  DrawnDocument() : doc(officina::test::MakeTempDir()) {
    doc.SetStory(DFib::kCcpText, 100);
    doc.SetStory(DFib::kCcpHdd, 30);
    doc.SetStory(DFib::kCcpTxbx, 20);
    doc.SetStory(DFib::kCcpHdrTxbx, 8);
    std::vector<wdSPA> anchors;
    for (int32_t spid : {1025, 1026, 1027, 1029, 999})
      anchors.push_back(wdSPA{spid, 100, 200, 1540, 920, 0, spid == 1025 || spid == 1027 ? 1 : 0});
    // Six positions for five anchors, the last one closing the list.
    doc.PutStructure(DShapeMgr::kMainAnchorKind, AnchorPlex({10, 20, 30, 40, 50, 101}, anchors));
    doc.PutStructure(DShapeMgr::kHeaderAnchorKind, AnchorPlex({5, 31}, {wdSPA{1025, 0, 0, 720, 720, 0, 1}}));
    // The second box carries 1028, the shape inside the group, while the anchor at 30 names the
    // group 1027. Finding the box from that anchor has to go through the drawing.
    doc.PutStructure(DShapeMgr::kMainStoryKind, StoryPlex({0, 8, 20}, {Box(1025), Box(1028)}));
    doc.PutStructure(DShapeMgr::kHeaderStoryKind, StoryPlex({0, 8}, {Box(1025)}));
    doc.PutStructure(DShapeMgr::kDrawingKind, Drawing());
    EXPECT_EQ(doc.Open(), NO_ERROR);
    EXPECT_EQ(shapes.Load(doc.Params()), NO_ERROR);
    doc.AddObject(&shapes);
    doc.Extender()->GetListenerManager()->RegisterListener(kChannelDeletion, &deletions);
  }
  ~DrawnDocument() {
    // The listener is registered by address and is a member of this struct, so it has to be taken
    // off the list before it is destroyed.
    doc.Extender()->GetListenerManager()->UnregisterListener(kChannelDeletion, &deletions);
    shapes.UnLoad(true);
  }
  // Returns the shape ids in plex order, so comparing two results also shows whether undo put an
  // anchor back in its old place.
  std::vector<int32_t> Anchors(const DSpa* plex) {
    std::vector<int32_t> ids;
    for (uint32_t i = 0; i < plex->GetCount(); ++i) {
      wdSPA anchor;
      EXPECT_EQ(plex->GetPointByIndex(i, nullptr, &anchor), NO_ERROR);
      ids.push_back(anchor.spid);
    }
    return ids;
  }
  test::HandDocument doc;
  DShapeMgr shapes;
  TextboxDeletions deletions;
};

TEST(ShapeManager, KindsSizesPicturesAndTextBoxesFromTheDrawing) {
  DrawnDocument drawn;
  ASSERT_TRUE(drawn.shapes.HasDrawing());
  struct Case {
    uint32_t cp;
    IDataProvider::DShapeType type;
    uint32_t width, height, offset;
    uint32_t boxStart, boxEnd;  // the text box's range, {0, 0} for none
  };
  // The box ranges stop before the closing mark: [0, 8) is reported as 0 to 7 and [8, 20) as 8 to
  // 19. The group at 40 counts as a picture and takes its size from the child anchor, 2010 - 10 =
  // 2000 by 1020 - 20 = 1000. The shape at 50 is absent from the drawing, so it falls back to
  // "other" and its page anchor's size.
  const Case cases[] = {
      {10, IDataProvider::kShapeTextbox, 1440, 720, DShapeMgr::kNoGraphic, 0, 7},
      {20, IDataProvider::kShapePicture, 1440, 720, 0x500, 0, 0},
      {30, IDataProvider::kShapeGroupWithTextbox, 1440, 720, DShapeMgr::kNoGraphic, 8, 19},
      {40, IDataProvider::kShapePicture, 2000, 1000, 0x500, 0, 0},
      {50, IDataProvider::kShapeOther, 1440, 720, DShapeMgr::kNoGraphic, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cp);
    IDataProvider::DShapeType type = IDataProvider::kShapeOther;
    ASSERT_EQ(drawn.shapes.GetShapeType(kDomainMain, c.cp, &type, nullptr), NO_ERROR);
    EXPECT_EQ(type, c.type);
    // The range starts at 9 so that an expected {0, 0} must have been written by the call.
    uint32_t width = 0, height = 0, offset = 0, start = 9, end = 9;
    ASSERT_EQ(drawn.shapes.GetShapeDimensions(kDomainMain, c.cp, &width, &height), NO_ERROR);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    ASSERT_EQ(drawn.shapes.GetAPOGraphicOffset(kDomainMain, c.cp, &offset), NO_ERROR);
    EXPECT_EQ(offset, c.offset);
    // A shape without a text box is no error here; it yields the empty range.
    ASSERT_EQ(drawn.shapes.GetTextboxRangeByMarker(kDomainMain, c.cp, &start, &end), NO_ERROR);
    EXPECT_EQ(start, c.boxStart);
    EXPECT_EQ(end, c.boxEnd);
  }
  // The group's text box by its own id too; a picture's id names no text box.
  uint32_t start = 0, end = 0;
  ASSERT_EQ(drawn.shapes.GetTextboxRangeByID(kDomainTextbox, 1028, &start, &end), NO_ERROR);
  EXPECT_EQ(start, 8u);
  bool found = true;
  ASSERT_EQ(drawn.shapes.GetTextboxStoryByID(kDomainTextbox, 1026, &found, nullptr), NO_ERROR);
  EXPECT_FALSE(found);
}

TEST(ShapeManager, DeletingATextBoxsAnchorAnnouncesItsStory) {
  struct Case {
    DomainType story;
    uint32_t cp;
    std::vector<std::pair<uint32_t, uint32_t>> announced;
  };
  // The group at 30 is announced by the anchor's own id 1027, not by the 1028 of the box inside
  // it. The last row repeats id 1025 in the header, where only the story tells it from the first
  // row.
  const Case cases[] = {
      {kDomainMain, 10, {{kDomainTextbox, 1025}}},
      {kDomainMain, 20, {}},
      {kDomainMain, 30, {{kDomainTextbox, 1027}}},
      {kDomainMain, 50, {}},
      {kDomainHeader, 5, {{kDomainHeaderTextbox, 1025}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cp);
    DrawnDocument drawn;
    // The same plex pointer is read before the edit and after the removal, undo and redo.
    const DSpa* anchors = drawn.shapes.GetAnchorPlex(c.story);
    const std::vector<int32_t> before = drawn.Anchors(anchors);
    drawn.doc.Params()->domainManager->SetCurrentDomain(c.story, nullptr);
    // The removal covers the anchor character alone, [cp, cp + 1), converted with the anchor's
    // story as the current one.
    uint32_t a = 0, b = 0;
    drawn.doc.Params()->domainManager->DomainCP2DocumentCP(c.cp, &a);
    drawn.doc.Params()->domainManager->DomainCP2DocumentCP(c.cp + 1, &b);
    drawn.doc.Changes()->ClearCurrentChange();
    drawn.doc.Changes()->RemoveText(DGenericChange::kNoTextbox, a, b);
    ASSERT_EQ(drawn.doc.Start(), NO_ERROR);
    ASSERT_EQ(drawn.shapes.RemoveText(c.cp, c.cp + 1), NO_ERROR);
    ASSERT_EQ(drawn.doc.End(), NO_ERROR);
    EXPECT_EQ(drawn.deletions.seen, c.announced);
    const std::vector<int32_t> after = drawn.Anchors(anchors);
    // Exactly one anchor goes in every row, including those that announce nothing.
    EXPECT_EQ(after.size() + 1, before.size());
    // Undo brings the anchor back silently; redo deletes it again and announces it again (the
    // model's undo road drops what a redo announces: the story's removal is redone from its own log).
    drawn.deletions.seen.clear();
    ASSERT_EQ(drawn.doc.Undo(), NO_ERROR);
    EXPECT_EQ(drawn.Anchors(anchors), before);
    EXPECT_TRUE(drawn.deletions.seen.empty());
    ASSERT_EQ(drawn.doc.Redo(), NO_ERROR);
    EXPECT_EQ(drawn.Anchors(anchors), after);
    EXPECT_EQ(drawn.deletions.seen, c.announced);
  }
}

}  // namespace
}  // namespace lettrino
