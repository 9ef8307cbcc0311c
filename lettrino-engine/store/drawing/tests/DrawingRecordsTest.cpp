// The drawing record tree over blocks built by hand: how the records become nodes (garbage, lengths,
// depths), and the questions the store asks of the tree.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "lettrino-engine/store/drawing/DCommonContainer.h"
#include "lettrino-engine/store/drawing/DSpContainer.h"
#include "lettrino-engine/store/drawing/tests/DrawingBlocks.h"

namespace lettrino::test {
namespace {

// The container the tree reports for a shape id: its record type and, for a shape container, its id.
std::string Found(DEscherLayer* layer, uint32_t spid) {
  // An unknown id is no error: the call succeeds and leaves the container null.
  DContainer* container = nullptr;
  if (layer->GetContainerById(spid, &container) != NO_ERROR) return "error";
  if (container == nullptr) return "none";
  char text[32];
  uint32_t id = escher::kUnset;
  // Only a shape container is asked for its id, which also makes the cast valid. A group therefore
  // prints kUnset, 0x7FFF7FFF, as 2147450879.
  if (container->GetShapeType() == escher::kSpContainer) static_cast<DSpContainer*>(container)->GetSpid(&id);
  std::snprintf(text, sizeof text, "%04X:%u", container->GetShapeType(), id);
  return text;
}

uint32_t BlipIndex(DEscherLayer* layer, uint32_t spid) {
  // The start value is 0, not kUnset, so a test that expects kUnset proves that the call wrote it.
  uint32_t index = 0;
  EXPECT_EQ(layer->GetAPOGraphicIndex(spid, &index), NO_ERROR);
  return index;
}

uint32_t BlipOffset(DEscherLayer* layer, uint32_t blipIndex) {
  // Starts at 0 for the same reason as in BlipIndex.
  uint32_t offset = 0;
  EXPECT_EQ(layer->GetAPOGraphicOffset(blipIndex, &offset), NO_ERROR);
  return offset;
}

// One block with the result its reading must give, the tree expected from it and an optional
// question to the layer; a null check asks nothing.
struct TreeCase {
  const char* name;
  Bytes block;
  BrmResult init;
  const char* tree;
  std::function<void(DEscherLayer*)> check;
};

TEST(DrawingRecords, TreesOfHandMadeBlocks) {
  // No two neighbouring bytes here make a little-endian value of 0xF000 or more, so a type read
  // within the run lies below kFirstType and the reader moves on by one byte.
  const Bytes garbage = {0x01, 0x02, 0x03, 0x00, 0x10, 0xEF, 0x05};
  // Used inside another shape container, to show that a shape nested in a shape becomes a node as
  // well.
  const Bytes shapeWithBox = Sp({Fsp(1030), ClientTextbox(0x10000)});
  // In the expected trees a container's children stand in parentheses and siblings are parted by
  // commas. In the property table case, the six loose bytes behind the first table spell property
  // 0x0104 with value 9; an index of 9 instead of 4 would mean that the first table was read past
  // its end.
  const std::vector<TreeCase> cases = {
      {"garbage between records is passed over a byte at a time",
       Join({garbage, Dg({garbage, Spgr({Sp({Fsp(1024)}), garbage, Sp({garbage, Fsp(1025)})})}), garbage}), NO_ERROR,
       "F002(F003(F004(F00A),F004(F00A)))",
       [](DEscherLayer* layer) { EXPECT_EQ(Found(layer, 1025), "F004:1025"); }},
      {"a zero-length record ending at its container's end is not read",
       Sp({Fsp(7), Record(escher::kClientTextbox, {})}), NO_ERROR, "F004(F00A)",
       [](DEscherLayer* layer) { EXPECT_FALSE(static_cast<DSpContainer*>(layer->GetChild(0))->IsTextbox()); }},
      {"a zero-length record before another record is read",
       Sp({Record(escher::kClientTextbox, {}), Fsp(7)}), NO_ERROR, "F004(F00D,F00A)",
       [](DEscherLayer* layer) { EXPECT_TRUE(static_cast<DSpContainer*>(layer->GetChild(0))->IsTextbox()); }},
      {"a group three deep is skipped with its content",
       Dg({Spgr({Sp({Fsp(1)}), Spgr({Sp({Fsp(2)}), Spgr({Sp({Fsp(3)})})})})}), NO_ERROR,
       "F002(F003(F004(F00A),F003(F004(F00A))))",
       [](DEscherLayer* layer) {
         // Shape 3 went with the skipped third group. Shape 2 is the first in its own group, so
         // the group answers for it.
         EXPECT_EQ(Found(layer, 3), "none");
         EXPECT_EQ(Found(layer, 2), "F003:2147450879");
       }},
      {"a shape container four deep is skipped",
       Dg({Spgr({Spgr({Sp({Fsp(4), Sp({Fsp(5)})})})})}), NO_ERROR, "F002(F003(F003(F004(F00A))))",
       [](DEscherLayer* layer) { EXPECT_EQ(Found(layer, 5), "none"); }},
      {"the first shape container of a group reports the group",
       Dg({Spgr({Sp({Fsp(1024)}), Sp({Fsp(1025)}), Spgr({Sp({Fsp(1026)}), Sp({Fsp(1027)})})}), Sp({Fsp(1028)})}),
       NO_ERROR, "F002(F003(F004(F00A),F004(F00A),F003(F004(F00A),F004(F00A))),F004(F00A))",
       [](DEscherLayer* layer) {
         // Shapes 1024 and 1026 each come first in a group and stand for it, while 1025 and 1027
         // are ordinary members. Shape 1028 lies outside the groups and answers for itself.
         EXPECT_EQ(Found(layer, 1024), "F003:2147450879");
         EXPECT_EQ(Found(layer, 1025), "F004:1025");
         EXPECT_EQ(Found(layer, 1026), "F003:2147450879");
         EXPECT_EQ(Found(layer, 1027), "F004:1027");
         EXPECT_EQ(Found(layer, 1028), "F004:1028");
         EXPECT_EQ(Found(layer, 999), "none");
       }},
      {"a shape container at the top reports itself", Join({Sp({Fsp(1)}), Sp({Fsp(2)})}), NO_ERROR,
       "F004(F00A),F004(F00A)", [](DEscherLayer* layer) { EXPECT_EQ(Found(layer, 1), "F004:1"); }},
      {"drawing containers are read only at the top",
       Join({Record(escher::kDggContainerOther, Dg({Sp({Fsp(1)})}), 0, 0xF), Dg({Dgg({}), Dg({})})}), NO_ERROR,
       "F00E(),F002()", nullptr},
      {"blip indexes count from 1",
       Dgg({Record(0xF006, Bytes(16, 0)), Bstore({Fbse(100), Fbse(200), Fbse(300)})}), NO_ERROR,
       "F000(F001(F007,F007,F007))",
       [](DEscherLayer* layer) {
         // Index 0 names no entry; with three entries 1 to 3 are valid, and 4 again gives kUnset
         // without an error.
         EXPECT_EQ(BlipOffset(layer, 0), escher::kUnset);
         EXPECT_EQ(BlipOffset(layer, 1), 100u);
         EXPECT_EQ(BlipOffset(layer, 3), 300u);
         EXPECT_EQ(BlipOffset(layer, 4), escher::kUnset);
       }},
      {"an entry past the blip store's end does not count",
       Dgg({Record(escher::kBstoreContainer, Join({Fbse(100), Fbse(200)}), 2, 0xF, 44 + 20)}), NO_ERROR,
       "F000(F001(F007))",
       [](DEscherLayer* layer) {
         // The store claims 44 + 20 = 64 bytes: one whole entry, 8 of header and 36 of data, and
         // 20 bytes of the next. The second would end at 88, so it gets no index.
         EXPECT_EQ(BlipOffset(layer, 1), 100u);
         EXPECT_EQ(BlipOffset(layer, 2), escher::kUnset);
       }},
      {"a property table claiming more entries than it holds is read to its end",
       Dg({Spgr({Sp({Fsp(1)}), Sp({Fsp(2), Fopt({{0x007F, 1}}, 3), Bytes{0x04, 0x01, 9, 0, 0, 0}, Fopt({{0x0104, 4}}, 4000)})})}),
       NO_ERROR, "F002(F003(F004(F00A),F004(F00A,F00B,F00B)))",
       [](DEscherLayer* layer) { EXPECT_EQ(BlipIndex(layer, 2), 4u); }},
      {"a record past its container's end is passed over as bytes",
       Join({Dg({Spgr({Sp({Fsp(1)}), Sp({Record(escher::kFSP, Le32(2), 0, 2, 64)})})}), Bytes(80, 0)}), NO_ERROR,
       "F002(F003(F004(F00A),F004()))", [](DEscherLayer* layer) { EXPECT_EQ(Found(layer, 2), "none"); }},
      {"a record running past the buffer spoils the block",
       Join({Sp({Fsp(1)}), Record(escher::kDgContainer, Bytes(8, 0), 0, 0xF, 4096)}), wdmErrCantParseEscherData, "",
       nullptr},
      {"a record of a type the tree does not read is passed over by its length",
       Join({Sp({Fsp(1)}), Record(0xF010, Bytes(8, 0), 0, 0, 4096), Bytes(4096, 0)}), NO_ERROR, "F004(F00A)", nullptr},
      {"pictures: the shape's blip index, in each drawing in turn",
       Join({Dg({Spgr({Sp({Fsp(1024)}), Sp({Fsp(1025), Picture(2)})})}),
             Dg({Spgr({Sp({Fsp(2048)}), Sp({Fsp(2049), Picture(5)}), Sp({Fsp(2050), shapeWithBox})})})}),
       NO_ERROR, "F002(F003(F004(F00A),F004(F00A,F00B))),F002(F003(F004(F00A),F004(F00A,F00B),F004(F00A,F004(F00A,F00D))))",
       [](DEscherLayer* layer) {
         // Shape 2049 is found although it lies in the second drawing. A shape without a picture
         // (2050) and an unknown one (4000) both give kUnset, and the call succeeds.
         EXPECT_EQ(BlipIndex(layer, 1025), 2u);
         EXPECT_EQ(BlipIndex(layer, 2049), 5u);
         EXPECT_EQ(BlipIndex(layer, 2050), escher::kUnset);
         EXPECT_EQ(BlipIndex(layer, 4000), escher::kUnset);
       }},
  };
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.name);
    DrawingBlock block(c.block);
    // A block that fails must also leave an empty tree: in the spoiled case even the good shape
    // container in front of the bad record is gone.
    ASSERT_EQ(block.initResult, c.init);
    EXPECT_EQ(DescribeDrawingTree(block.layer), c.tree);
    if (c.check) c.check(&block.layer);
  }
}

TEST(DrawingRecords, TextBoxesOfShapesAndGroups) {
  // The first shape container of each group stands for the group, so ids 10 and 20 below fetch
  // groups, while 2 fetches a plain shape.
  DrawingBlock block(Dg({Spgr({Sp({Fsp(1)}), Sp({Fsp(2), ClientTextbox(1)}),
                               Spgr({Sp({Fsp(10)}), Sp({Fsp(11), ClientTextbox(1)}), Sp({Fsp(12), ClientTextbox(2)})}),
                               Spgr({Sp({Fsp(20)}), Sp({Fsp(21), ClientTextbox(1)}), Sp({Fsp(22), Picture(1)})})})}));
  ASSERT_EQ(block.initResult, NO_ERROR);
  struct BoxCase {
    uint32_t spid;
    uint16_t type;
    bool single;
    uint32_t id;
  };
  // Only text boxes count towards a single one: the picture beside box 21 does not change the
  // answer for group 20.
  const BoxCase cases[] = {
      {2, escher::kSpContainer, true, 2},     // a text box on its own
      {10, escher::kSpgrContainer, false, 12}, // two boxes in a group: the last one's id
      {20, escher::kSpgrContainer, true, 21},  // one box and a picture
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.spid);
    DContainer* container = nullptr;
    ASSERT_EQ(block.layer.GetContainerById(c.spid, &container), NO_ERROR);
    ASSERT_NE(container, nullptr);
    ASSERT_NE(container->AsCommon(), nullptr);
    EXPECT_EQ(container->GetShapeType(), c.type);
    // Starts as the opposite of the expected value, so a call that writes nothing fails the check.
    bool single = !c.single;
    EXPECT_EQ(container->AsCommon()->ContainsSingleTextbox(&single), NO_ERROR);
    EXPECT_EQ(single, c.single);
    uint32_t id = 0;
    EXPECT_EQ(container->AsCommon()->GetTextboxId(&id), NO_ERROR);
    EXPECT_EQ(id, c.id);
  }
}

TEST(DrawingRecords, PictureDimensions) {
  DrawingBlock block(Dg({Spgr({Sp({Fsp(1)}), Sp({Fsp(2), Picture(1), ChildAnchor(5, 6, 7, 8)}),
                               Spgr({Sp({Fsp(10)}), Sp({Fsp(11), ClientTextbox(1)}),
                                     Sp({Fsp(12), Picture(2), ChildAnchor(0, 0, 1, 1), ChildAnchor(10, 20, 110, 220)})}),
                               Spgr({Sp({Fsp(20)}), Sp({Fsp(21), Picture(3)})}),
                               Spgr({Sp({Fsp(30)}), Sp({Fsp(31), Picture(3), ChildAnchor(INT_MIN, INT_MAX, INT_MAX, INT_MIN)})})})}));
  ASSERT_EQ(block.initResult, NO_ERROR);
  struct DimensionCase {
    const char* name;
    int32_t spid;
    DRect rect;
  };
  // Anchors hold edges, but the result holds x, y, width and height: the child anchor 10, 20, 110,
  // 220 becomes 10, 20, 100, 200. Shape 2 has a child anchor too, which is not used because the id
  // leads to the shape and not to a group. For group 30 the width INT_MAX - INT_MIN would
  // overflow, so it stays at INT_MAX, and the height likewise at INT_MIN.
  const DimensionCase cases[] = {
      {"a picture of its own: the anchor", 2, {100, 200, 300, 400}},
      {"a group: its first picture's last child anchor", 10, {10, 20, 100, 200}},
      {"a group whose picture has no child anchor: the anchor", 20, {100, 200, 300, 400}},
      {"edges far apart: extents held to the int range", 30, {INT_MIN, INT_MAX, INT_MAX, INT_MIN}},
      {"an unknown shape: the anchor", 99, {100, 200, 300, 400}},
  };
  for (const DimensionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share this anchor apart from the id. Its edges give a width of 400 - 100 = 300 and
    // a height of 600 - 200 = 400, the values expected wherever no child anchor applies.
    wdSPA anchor;
    anchor.spid = c.spid;
    anchor.xaLeft = 100;
    anchor.yaTop = 200;
    anchor.xaRight = 400;
    anchor.yaBottom = 600;
    DRect rect{};
    EXPECT_EQ(block.layer.GetAPOGraphicDimensions(anchor, &rect), NO_ERROR);
    EXPECT_EQ(rect.x, c.rect.x);
    EXPECT_EQ(rect.y, c.rect.y);
    EXPECT_EQ(rect.width, c.rect.width);
    EXPECT_EQ(rect.height, c.rect.height);
  }
}

TEST(DrawingRecords, InlinePictureBlipHeader) {
  // Instance 0x6E0 moved up four bits gives 0x6E00, and the type 0xF01E fills the upper half, so
  // the header's first word is 0xF01E6E00.
  const Bytes blip = Record(0xF01E, Bytes(17 + 8, 0x55), 0x6E0);
  struct BlipCase {
    const char* name;
    Bytes block;
    uint32_t word;
    uint32_t position;
  };
  // The position is that of the picture record's own header: 44 bytes of shape container, 8 of
  // entry header and 36 of entry make 88. A plain shape of 24 bytes in front moves it to 112. An
  // entry standing before the picture shape does not count.
  const std::vector<BlipCase> cases = {
      {"the entry after the picture", Join({Sp({Fsp(1), Picture(1)}), Fbse(0, blip)}), 0xF01E6E00, 44 + 8 + 36},
      {"a shape that is no picture first", Join({Sp({Fsp(1)}), Sp({Fsp(2), Picture(1)}), Fbse(0, blip)}), 0xF01E6E00,
       24 + 44 + 8 + 36},
      {"no picture shape", Join({Sp({Fsp(1)}), Fbse(0, blip)}), 0, escher::kUnset},
      {"no entry after the picture", Join({Fbse(0, blip), Sp({Fsp(1), Picture(1)})}), 0, escher::kUnset},
      {"a picture right behind its entry", Join({Sp({Fsp(1), Picture(1)}), Fbse(0), blip}), 0xF01E6E00, 44 + 8 + 36},
      {"an entry without its picture", Join({Sp({Fsp(1), Picture(1)}), Fbse(0)}), 0, escher::kUnset},
  };
  for (const BlipCase& c : cases) {
    SCOPED_TRACE(c.name);
    DrawingBlock block(c.block);
    ASSERT_EQ(block.initResult, NO_ERROR);
    // Both start values differ from the answers for no picture, 0 and kUnset, so those have to be
    // written by the calls.
    uint32_t word = 1;
    uint32_t position = 0;
    block.layer.GetBlipHeader(&word);
    block.layer.GetBlipPosition(&position);
    EXPECT_EQ(word, c.word);
    EXPECT_EQ(position, c.position);
  }
}

TEST(DrawingRecords, BufferEndWhereTheStreamEnds) {
  // Two shape containers of 24 bytes each, 48 bytes in all.
  const Bytes bytes = Join({Sp({Fsp(1)}), Sp({Fsp(2)})});
  {
    // The block is given as 1000 bytes, yet the buffer's end must come out at the 48 that are
    // really there.
    DrawingBlock block(bytes, 1000, 1000);
    EXPECT_EQ(block.layer.GetBufferEnd(), bytes.size());
    EXPECT_EQ(block.initResult, NO_ERROR);
    EXPECT_EQ(DescribeDrawingTree(block.layer), "F004(F00A),F004(F00A)");
  }
  {
    DrawingBlock block(bytes, static_cast<int64_t>(DStreamBuffer::kUnbounded), 1000);
    EXPECT_EQ(block.layer.GetBufferEnd(), bytes.size());
    EXPECT_EQ(DescribeDrawingTree(block.layer), "F004(F00A),F004(F00A)");
  }
  {
    // The third container claims 100 bytes and would end at 48 + 8 + 100 = 156, well within the
    // stated 1000. It is measured against the real end, though, and the two good shapes are lost
    // with it.
    DrawingBlock block(Join({bytes, Record(escher::kSpContainer, Fsp(3), 0, 0xF, 100)}), 1000, 1000);
    EXPECT_EQ(block.initResult, wdmErrCantParseEscherData);
    EXPECT_EQ(DescribeDrawingTree(block.layer), "");
  }
  {
    // The block ends before the buffer: a record past the block's end is bytes like any other, also
    // when it runs past the buffer.
    for (int64_t length : {16, 100000}) {
      // The block ends at 48 + 16 = 64. A length of 16 takes the record to 72, past the block but
      // within the 88 bytes of the buffer; a length of 100000 runs past both.
      DrawingBlock block(Join({bytes, Record(escher::kSpContainer, Fsp(3), 0, 0xF, length), Bytes(16, 0)}), -1,
                         static_cast<int64_t>(bytes.size()) + 16);
      EXPECT_EQ(block.initResult, NO_ERROR);
      EXPECT_EQ(DescribeDrawingTree(block.layer), "F004(F00A),F004(F00A)");
    }
  }
}

}  // namespace
}  // namespace lettrino::test
