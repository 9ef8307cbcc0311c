/*
 * Builds small slide drawings byte by byte and checks what the drawing reader and the shape id
 * rewriter make of them. The helpers nest records from the inside out, and DrawingFile wraps the
 * result in a stream and binds a DSlideDrawing to it. The tests walk the drawing with a recording
 * callback, some also with a text box sink, and then look up by id the shapes the walk kept. The
 * id test collects ids, assigns new ones, rewrites the stream and reads it again to compare.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "lanternarium-engine/model/ModelRecords.h"
#include "lanternarium-engine/ppt-slide/DSlideDrawing.h"
#include "lanternarium-engine/ppt-slide/DSlideShapeIds.h"
#include "lanternarium-engine/ppt-slide/tests/support/RecordingDrawCallback.h"
#include "lanternarium-engine/ppt-slide/tests/support/SlideStreamFile.h"

namespace lanternarium {
namespace {

using test::Add16;
using test::Add32;
using test::StreamBytes;

// Joins the children in order under one header. The low four bits of 0x000F mark the record as a
// container, whose body is read as further records.
StreamBytes Container(uint16_t type, const std::vector<StreamBytes>& children) {
  StreamBytes body;
  for (const StreamBytes& child : children) test::Append(&body, child);
  return test::RecordBytes(0x000F, type, body);
}

// The shape type travels in the header, above the low four bits, and not in the body: type 75
// gives 0x4B2.
StreamBytes Fsp(uint16_t shapeType, uint32_t id, uint32_t flags) {
  StreamBytes body;
  Add32(&body, id);
  Add32(&body, flags);
  return test::RecordBytes(static_cast<uint16_t>((shapeType << 4) | 2), kArtFSP, body);
}

StreamBytes Fspgr(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  StreamBytes body;
  for (int32_t v : {left, top, right, bottom}) Add32(&body, static_cast<uint32_t>(v));
  return test::RecordBytes(1, kArtFSPGR, body);
}

// Takes top before left, in 16-bit fields, while the group rectangle above goes left, top, right,
// bottom in 32 bits. Anchor(10, 20, 300, 200) therefore means top 10 and left 20.
StreamBytes Anchor(int16_t top, int16_t left, int16_t right, int16_t bottom) {
  StreamBytes body;
  for (int16_t v : {top, left, right, bottom}) Add16(&body, static_cast<uint16_t>(v));
  return test::RecordBytes(0, kArtClientAnchor, body);
}

// The entry count goes into the header above the low four bits, so two entries give 0x23 and 12
// bytes of body. The data of complex entries follows the last entry instead of standing beside its
// own, so a reader needs the count to find it.
StreamBytes Opt(const std::vector<std::pair<uint16_t, uint32_t>>& entries, const StreamBytes& complex = {}) {
  StreamBytes body;
  for (const auto& entry : entries) Add16(&body, entry.first), Add32(&body, entry.second);
  test::Append(&body, complex);
  return test::RecordBytes(static_cast<uint16_t>((entries.size() << 4) | 3), kArtOPT, body);
}

// Four bytes of position and one of type are padded with three zeros to an atom of 8 bytes.
StreamBytes Placeholder(uint32_t position, uint8_t type) {
  StreamBytes atom;
  Add32(&atom, position);
  atom.push_back(type);
  atom.push_back(0);
  atom.push_back(0);
  atom.push_back(0);
  return test::RecordBytes(0x000F, kArtClientData, test::RecordBytes(0, kRecordPlaceholderAtom, atom));
}

// The header atom with the text type comes first, then "hi" in two-byte characters, low byte
// first. The two atoms show up separately in a shape, as kShapeHasTextHeader and
// kShapeHasTextAtom.
StreamBytes TextBox(uint32_t textType) {
  StreamBytes header;
  Add32(&header, textType);
  StreamBytes body = test::RecordBytes(0, kRecordTextHeaderAtom, header);
  test::Append(&body, test::RecordBytes(0, kRecordTextCharsAtom, {'h', 0, 'i', 0}));
  return test::RecordBytes(0x000F, kArtClientTextbox, body);
}

StreamBytes Sp(const std::vector<StreamBytes>& records) { return Container(kArtSpContainer, records); }

// A stream holding the Drawing record of the given DgContainer children at offset 8.
struct DrawingFile {
  explicit DrawingFile(const std::vector<StreamBytes>& dgChildren) : file(Build(dgChildren)) {
    // The reader is given a pointer into this object's own file member, which is declared first
    // and so is destroyed after the reader.
    EXPECT_EQ(drawing.Bind(&file.file, file.size, 8), NO_ERROR);
  }
  static StreamBytes Build(const std::vector<StreamBytes>& dgChildren) {
    // This record stands ahead of the given children, so it counts when records are read one by
    // one.
    std::vector<StreamBytes> children = {test::RecordBytes(0, 0xF008, StreamBytes(8, 0))};
    children.insert(children.end(), dgChildren.begin(), dgChildren.end());
    StreamBytes stream(8, 0);
    test::Append(&stream, Container(kRecordDrawing, {Container(kArtDgContainer, children)}));
    return stream;
  }
  test::StreamFile file;
  DSlideDrawing drawing;
};

// The patriarch group with a placeholder, a group of two and a background shape after it.
std::vector<StreamBytes> SampleSlide() {
  // The ids run from 1024 to 1030 in file order. The first shape in a group container describes
  // the group itself, which makes 1024 and 1026 the groups. Shape 1030 stands outside the
  // patriarch, and bit 0x400 in its flags marks it as the background.
  return {
      Container(kArtSpgrContainer,
                {Sp({Fspgr(0, 0, 0, 0), Fsp(0, 1024, 0x5)}),
                 Sp({Fsp(kShapeTypeRectangle, 1025, 0xA00), Anchor(10, 20, 300, 200), Placeholder(0, 13), TextBox(0)}),
                 Container(kArtSpgrContainer,
                           {Sp({Fspgr(1, 2, 3, 4), Fsp(0, 1026, 0x201), Anchor(1, 1, 5, 5)}),
                            Sp({Fsp(75, 1027, 0xA00), Opt({{0x4104, 2}})}),
                            Sp({Fsp(3, 1028, 0xA00), TextBox(4)})}),
                 Sp({Fsp(kShapeTypeRectangle, 1029, 0xA00), Anchor(0, 0, 1, 1)})}),
      Sp({Fsp(kShapeTypeRectangle, 1030, 0xC00), Opt({{0x0181, 0x0800000A}})}),
  };
}

// Who drew what, with the parent's id: "<call> <id> <parent>".
std::vector<std::string> Calls(const test::RecordingDrawCallback& recorder) {
  std::vector<std::string> calls;
  for (const std::string& line : recorder.lines) {
    std::istringstream words(line);
    std::string shape, call, type, id, flags, parent;
    // The first six words are enough; a parent of "-" means that the shape is in no group.
    words >> shape >> call >> type >> id >> flags >> parent;
    calls.push_back(call + " " + id + " " + parent);
  }
  return calls;
}

// Numbers the blocks 0, 1, 2 in the order the text boxes arrive. A call is recorded even when it
// returns a failure.
class CountingSink final : public ISlideTextboxSink {
 public:
  BrmResult AddDrawingTextbox(uint32_t position, uint32_t shapeId, uint32_t* block) override {
    positions.push_back(position);
    shapes.push_back(shapeId);
    *block = static_cast<uint32_t>(shapes.size() - 1);
    return failure;
  }
  std::vector<uint32_t> positions;
  std::vector<uint32_t> shapes;
  BrmResult failure = NO_ERROR;
};

TEST(SlideDrawing, ShapesComeInFileOrderWithTheirGroupsAsParents) {
  DrawingFile slide(SampleSlide());
  test::RecordingDrawCallback recorder;
  CountingSink sink;
  ASSERT_EQ(slide.drawing.RenderSlideObjects(nullptr, &recorder, &sink, false), NO_ERROR);
  // 1026 has 1024 as its parent and is itself the parent of 1027 and 1028. 1029 has 1024 again, so
  // the outer parent must be restored when the inner group ends.
  EXPECT_EQ(Calls(recorder), (std::vector<std::string>{"shape 1024 -", "placeholder 1025 1024", "shape 1026 1024",
                                                       "shape 1027 1026", "shape 1028 1026", "shape 1029 1024",
                                                       "shape 1030 -"}));
  // Only shapes with a text box reach the sink, so 1028 gets block 1 as the second of them
  // although it is the fifth shape.
  EXPECT_EQ(sink.shapes, (std::vector<uint32_t>{1025, 1028}));
  ShapeRenderData shape;
  ASSERT_EQ(slide.drawing.FindShape(1028, &shape), NO_ERROR);
  EXPECT_EQ(shape.textBlock, 1u);
  EXPECT_EQ(shape.textType, 4u);
  // There is no anchor flag because 1028 was built without an anchor record.
  EXPECT_EQ(shape.contentFlags, kShapeHasFsp | kShapeHasTextHeader);
  EXPECT_EQ(shape.contentFlags2, kShapeHasTextAtom);
  ASSERT_EQ(slide.drawing.FindShape(1026, &shape), NO_ERROR);
  EXPECT_EQ(shape.groupRect.left, 1);
  EXPECT_EQ(shape.groupRect.bottom, 4);
  EXPECT_EQ(shape.contentFlags, kShapeHasFsp | kShapeHasAnchor | kShapeHasGroupRect);
  ASSERT_EQ(slide.drawing.FindShape(1025, &shape), NO_ERROR);
  EXPECT_EQ(shape.placeholderType, 13);
  EXPECT_EQ(shape.anchor.right, 300);
  // An unknown id is reported as an error, not as an empty shape.
  EXPECT_EQ(slide.drawing.FindShape(77, &shape), generalErrItemNotFound);
  EXPECT_EQ(slide.drawing.Shapes().GetCount(), 7u);
}

TEST(SlideDrawing, TheBackgroundIsDrawnAloneAndAgainAmongTheShapes) {
  DrawingFile slide(SampleSlide());
  test::RecordingDrawCallback background;
  ASSERT_EQ(slide.drawing.RenderSlideBackground(nullptr, &background, nullptr), NO_ERROR);
  EXPECT_EQ(background.ids, std::vector<uint32_t>{1030});
  ShapeRenderData shape;
  ASSERT_EQ(slide.drawing.FindShape(1030, &shape), NO_ERROR);
  // The colour word is kept as the entry has it, high byte 8 included, and is not turned into RGB.
  EXPECT_EQ(shape.props[kSlotFillColor].value, 0x0800000Au);
  test::RecordingDrawCallback objects;
  ASSERT_EQ(slide.drawing.RenderSlideObjects(nullptr, &objects, nullptr, false), NO_ERROR);
  EXPECT_EQ(objects.ids.back(), 1030u);
  // The callback is required, while the slide and the sink may be null, as in the calls above.
  EXPECT_EQ(slide.drawing.RenderSlideBackground(nullptr, nullptr, nullptr), generalErrNULLPointer);
}

TEST(SlideDrawing, ParseOnlyCallsNothingAndKeepsEveryShape) {
  DrawingFile slide(SampleSlide());
  test::RecordingDrawCallback recorder;
  CountingSink sink;
  // Both the recorder and the sink are passed in, so a call to either would show up below.
  ASSERT_EQ(slide.drawing.RenderSlideObjects(nullptr, &recorder, &sink, true), NO_ERROR);
  EXPECT_TRUE(recorder.lines.empty());
  EXPECT_TRUE(sink.shapes.empty());
  EXPECT_EQ(slide.drawing.Shapes().GetCount(), 7u);
  ShapeRenderData shape;
  ASSERT_EQ(slide.drawing.FindShape(1025, &shape), NO_ERROR);
  // Parse only asks the slide for no block: the text box names none.
  EXPECT_EQ(shape.textBlock, 0xFFFFFFFFu);
  // A text box the slide cannot add ends the walk with its code.
  sink.failure = ssdmErrMemoryError;
  EXPECT_EQ(slide.drawing.RenderSlideObjects(nullptr, &recorder, &sink, false), ssdmErrMemoryError);
}

TEST(SlideDrawing, PropertiesFromOptEntries) {
  // Six bytes, the length that the entry 0x8105 of shape 5 gives as its value.
  const StreamBytes name = {'a', 0, 'b', 0, 0, 0};
  // The top bits of an entry's id are flags: 0x4104 is property 0x0104 holding a picture id, and
  // 0x8105 is 0x0105 with complex data. Shape 2 is walked before shape 3, which names it as its
  // master.
  DrawingFile slide({Container(
      kArtSpgrContainer,
      {Sp({Fspgr(0, 0, 0, 0), Fsp(0, 1, 0x5)}),
       Sp({Fsp(1, 2, 0), Opt({{0x0181, 0x123}, {0x01C0, 0x456}, {0x01CB, 9525}})}),
       // hspMaster naming shape 2, overridden by the shape's own entries, the last one included.
       Sp({Fsp(1, 3, 0), Opt({{0x01C0, 0x789}, {0x0301, 2}, {0x0183, 1}, {0x01C0, 0xAAA}})}),
       // hspMaster naming a shape not drawn: the entries alone.
       Sp({Fsp(1, 4, 0), Opt({{0x0301, 99}, {0x0183, 5}})}),
       // A complex pibName first: the later entries are read from their own 6 bytes.
       Sp({Fsp(75, 5, 0), Opt({{0x8105, 6}, {0x4104, 3}, {0x0181, 0x00FF00}}, name)}),
       // Boolean sets, an id without slot, and an id of 0x400 ending the entries.
       Sp({Fsp(1, 6, 0), Opt({{0x01BF, 0x00100010}, {0x0380, 7}, {0x0400, 1}, {0x0181, 0x111}})})})});
  test::RecordingDrawCallback recorder;
  ASSERT_EQ(slide.drawing.RenderSlideObjects(nullptr, &recorder, nullptr, false), NO_ERROR);
  ShapeRenderData shape;
  ASSERT_EQ(slide.drawing.FindShape(3, &shape), NO_ERROR);
  // Shape 3 takes the fill colour and the line width from shape 2. Its own line colours stand on
  // both sides of the hspMaster entry, 0x789 before and 0xAAA after, and the last one wins over
  // the 0x456 of shape 2.
  EXPECT_EQ(shape.props[kSlotFillColor].value, 0x123u);
  EXPECT_EQ(shape.props[kSlotLineColor].value, 0xAAAu);
  EXPECT_EQ(shape.props[kSlotLineWidth].value, 9525u);
  EXPECT_EQ(shape.props[kSlotFillBackColor].value, 1u);
  EXPECT_EQ(shape.props[kSlotHspMaster].value, 2u);
  ASSERT_EQ(slide.drawing.FindShape(4, &shape), NO_ERROR);
  // Neither an entry of shape 4 nor a master supplies the fill colour, and kPropDefault tells such
  // a value from one that was read.
  EXPECT_EQ(shape.props[kSlotFillColor].flags, kPropSet | kPropDefault);
  EXPECT_EQ(shape.props[kSlotFillBackColor].value, 5u);
  ASSERT_EQ(slide.drawing.FindShape(5, &shape), NO_ERROR);
  EXPECT_EQ(shape.props[kSlotPibName].flags, kPropSet | kPropComplex);
  // For a complex property the value is the length of its data, not the data.
  EXPECT_EQ(shape.props[kSlotPibName].value, 6u);
  EXPECT_EQ(shape.props[kSlotPib].flags, kPropSet | kPropPictureId);
  EXPECT_EQ(shape.props[kSlotPib].value, 3u);
  EXPECT_EQ(shape.props[kSlotFillColor].value, 0x00FF00u);
  ASSERT_EQ(slide.drawing.FindShape(6, &shape), NO_ERROR);
  // The entry 0x00100010 has only bit 0x10 in its low half, so the bits 0x08 and 0x04 of the 0x1C
  // come from the default: boolean sets are merged, not replaced. The high half 0x0010 names the
  // bit supplied and reappears in the low half of the mask.
  EXPECT_EQ(shape.props[kSlotFillBooleans].value, 0x0010001Cu);
  EXPECT_EQ(shape.props[kSlotFillBooleans].mask, 0xFFFF0010u);
  // The colour 0x111 stands behind the entry 0x0400 that ends the reading, so the default stays.
  EXPECT_EQ(shape.props[kSlotFillColor].value, 0xFFFFFFu);
  EXPECT_EQ(shape.props[kSlotLineBooleans].value, 0x1Eu);
}

TEST(SlideDrawing, PropertySlots) {
  // Slots do not follow the order of the ids: 0x0104 has slot 0 while 0x0103 has slot 40. Code
  // that needs a slot has to ask for it and cannot compute it from the id.
  EXPECT_EQ(GetPropIndex(0x0104), 0);
  EXPECT_EQ(GetPropIndex(0x0301), 29);
  EXPECT_EQ(GetPropIndex(0x0103), 40);
  EXPECT_EQ(GetPropIndex(0x0085), 36);
  // An id without a slot gives -1, which must be caught before it is used as an array index.
  EXPECT_EQ(GetPropIndex(0x0380), -1);
  dff_prop props[kPropSlotCount];
  InitializePropSet(props);
  unsigned set = 0;
  for (const dff_prop& prop : props) set += prop.flags != 0;
  // Four slots start with flags set by the defaults; the others have flags 0.
  EXPECT_EQ(set, 4u);
  EXPECT_EQ(props[kSlotLineBooleans].value, 0x1Eu);
  EXPECT_EQ(props[kSlotShapeBooleans].mask, 0xFFFF0000u);
}

TEST(SlideDrawing, DamagedDrawingsEndWithACode) {
  // A container claiming more than the drawing holds.
  StreamBytes overlong = test::RecordBytes(0x000F, kArtSpContainer, Fsp(1, 5, 0));
  // Offset 4 holds the length in the record header. A length of 1000 runs far past the few bytes
  // of this drawing, and both walks have to notice it.
  test::Set32Le(&overlong, 4, 1000);
  DrawingFile past({overlong});
  test::RecordingDrawCallback recorder;
  EXPECT_EQ(past.drawing.RenderSlideObjects(nullptr, &recorder, nullptr, false), oleErrCorruptFile);
  EXPECT_EQ(past.drawing.RenderSlideBackground(nullptr, &recorder, nullptr), oleErrCorruptFile);
  // Groups nested past the most depth.
  StreamBytes nested = Sp({Fsp(1, 1, 0)});
  // Each round wraps the previous result once more, which ends in 70 group containers inside each
  // other.
  for (int k = 0; k < 70; ++k) nested = Container(kArtSpgrContainer, {nested});
  DrawingFile deep({nested});
  EXPECT_EQ(deep.drawing.RenderSlideObjects(nullptr, &recorder, nullptr, false), oleErrCorruptFile);
  // A background FSP outside the container seen last is passed over, and the walk ends.
  DrawingFile stray({Sp({Fsp(1, 7, 0)}), Fsp(1, 8, 0x400)});
  test::RecordingDrawCallback background;
  EXPECT_EQ(stray.drawing.RenderSlideBackground(nullptr, &background, nullptr), NO_ERROR);
  EXPECT_TRUE(background.ids.empty());
  // A drawing past the stream, and the reader's ends.
  test::StreamFile file(DrawingFile::Build({Sp({Fsp(1, 9, 0)})}));
  DSlideDrawing reader;
  // Declaring the stream one byte shorter cuts off the end of the drawing. Bind then leaves the
  // reader without a drawing, but the same reader can be bound again afterwards.
  EXPECT_EQ(reader.Bind(&file.file, file.size - 1, 8), oleErrCorruptFile);
  EXPECT_FALSE(reader.HasDrawing());
  ASSERT_EQ(reader.Bind(&file.file, file.size, 8), NO_ERROR);
  PowerPointSlideDrawingAtom record;
  uint32_t position = 0;
  unsigned records = 0;
  // A first argument of true starts at the beginning, and false goes on from the last record. A
  // container comes before its children, which follow as records of their own. The body is freed
  // before the next call fills the same structure again.
  while (reader.GetDrawingRecord(records == 0, &record, &position) == NO_ERROR) {
    ++records;
    DSlideDrawing::FreeDrawingRecord(&record);
  }
  EXPECT_EQ(records, 4u);  // DgContainer, FDG, SpContainer, FSP
  EXPECT_EQ(reader.GetDrawingRecord(false, &record, &position), vfileErrEOF);
  // From the end the reader can go back one record but not two. The failed second step changes
  // nothing, so the next read gives the last record, the FSP, once more.
  EXPECT_EQ(reader.BackupDrawingRecord(), NO_ERROR);
  EXPECT_EQ(reader.BackupDrawingRecord(), vfileErrEOF);
  ASSERT_EQ(reader.GetDrawingRecord(false, &record, &position), NO_ERROR);
  EXPECT_EQ(record.type, kArtFSP);
  EXPECT_NE(record.body, nullptr);
  DSlideDrawing::FreeDrawingRecord(&record);
  // Freeing also clears the pointer, so the structure does not keep a stale body.
  EXPECT_EQ(record.body, nullptr);
}

TEST(SlideShapeIds, IdsAreCollectedRewrittenInACopyAndPicturesCounted) {
  std::vector<StreamBytes> shapes = SampleSlide();
  // Shapes 2 to 5 have type 75 and name pictures. Shape 6 names one too but has type 1, so it must
  // not be counted.
  StreamBytes group = Container(
      kArtSpgrContainer, {Sp({Fspgr(0, 0, 0, 0), Fsp(0, 1, 0x5)}), Sp({Fsp(75, 2, 0), Opt({{0x4104, 2}})}),
                          Sp({Fsp(75, 3, 0), Opt({{0x8105, 0}, {0x4104, 2}})}), Sp({Fsp(75, 4, 0), Opt({{0x4104, 2}})}),
                          Sp({Fsp(75, 5, 0), Opt({{0x4186, 5}})}), Sp({Fsp(1, 6, 0), Opt({{0x4104, 9}})})});
  StreamBytes rule;
  // The words after the first are shape ids. 2 and 3 also belong to shapes of the group, while 77
  // occurs nowhere else and so proves that rules are searched as well.
  for (uint32_t word : {0u, 2u, 3u, 77u}) Add32(&rule, word);
  StreamBytes solver = Container(kArtSolverContainer, {test::RecordBytes(0, kArtConnectorRule, rule)});
  StreamBytes stream(8, 0);
  const StreamBytes drawing = Container(kRecordDrawing, {Container(kArtDgContainer, {group, solver})});
  test::Append(&stream, Container(0x03EE, {test::RecordBytes(0, 0x03EF, StreamBytes(24, 0)), drawing}));
  test::StreamFile file(stream);
  DSlideShapeIds ids;
  bool fix = false;
  ASSERT_EQ(ids.NeedsToFixShapeData(&fix), NO_ERROR);
  EXPECT_FALSE(fix);
  ASSERT_EQ(ids.ParseSlideContainerForShapeInfo(&file.file, file.size, 8, kNone, false), NO_ERROR);
  // Ids are kept once and in the order met: 2 and 3 from the rule add nothing, and 77 comes last.
  EXPECT_EQ(std::vector<uint32_t>(ids.Ids().Data(), ids.Ids().Data() + ids.Ids().GetCount()),
            (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 77}));
  ASSERT_EQ(ids.NeedsToFixShapeData(&fix), NO_ERROR);
  EXPECT_TRUE(fix);
  uint32_t most = 0;
  ASSERT_EQ(ids.GetMaxShapeID(&most), NO_ERROR);
  EXPECT_EQ(most, 77u);
  uint32_t count = 9;
  ASSERT_EQ(ids.GetPicRefUpdateCount(&count), NO_ERROR);
  // A pass that does not rewrite counts no pictures, and the 9 set beforehand shows that the 0 was
  // written.
  EXPECT_EQ(count, 0u);
  // The order matters: new ids are assigned to the list collected above, the second pass writes
  // them into the stream, and UpdateShapeList makes the list match. They go by position from 100,
  // so 1 becomes 100, 6 becomes 105 and 77 becomes 106.
  ASSERT_EQ(ids.CreateNewShapeIDArray(100), NO_ERROR);
  ASSERT_EQ(ids.ParseSlideContainerForShapeInfo(&file.file, file.size, 8, kNone, true), NO_ERROR);
  ASSERT_EQ(ids.UpdateShapeList(), NO_ERROR);
  ASSERT_EQ(ids.GetMaxShapeID(&most), NO_ERROR);
  EXPECT_EQ(most, 106u);
  // The copy's FSPs and rule carry the new ids.
  DSlideDrawing reader;
  uint32_t drawingAt = 0;
  ASSERT_EQ(DSlideDrawing::FindDrawingRecord(&file.file, file.size, 8, &drawingAt), NO_ERROR);
  ASSERT_EQ(reader.Bind(&file.file, file.size, drawingAt), NO_ERROR);
  test::RecordingDrawCallback recorder;
  ASSERT_EQ(reader.RenderSlideObjects(nullptr, &recorder, nullptr, false), NO_ERROR);
  // Six ids and not seven, because 77 appears only in the rule and has no FSP.
  EXPECT_EQ(recorder.ids, (std::vector<uint32_t>{100, 101, 102, 103, 104, 105}));
  const StreamBytes bytes = file.Read();
  // The rule is the last record of the stream, and its four words fill the last 16 bytes. The ids
  // start at the second word, hence the offsets 4, 8 and 12.
  const size_t ruleAt = bytes.size() - 16;
  EXPECT_EQ(test::Read32(bytes, ruleAt + 4), 101u);
  EXPECT_EQ(test::Read32(bytes, ruleAt + 8), 102u);
  EXPECT_EQ(test::Read32(bytes, ruleAt + 12), 106u);
  // One picture shown three times, another once; a rectangle's pib is no picture frame's.
  ASSERT_EQ(ids.GetPicRefUpdateCount(&count), NO_ERROR);
  ASSERT_EQ(count, 2u);
  uint32_t picture = 0, references = 0;
  ASSERT_EQ(ids.GetPicBlipInfo(0, &picture, &references), NO_ERROR);
  // Pictures are reported counting from 0 while the property counts from 1: the value 2 gives
  // picture 1, and the value 5 of shape 5 gives picture 4.
  EXPECT_EQ(picture, 1u);
  EXPECT_EQ(references, 3u);
  ASSERT_EQ(ids.GetPicBlipInfo(1, &picture, &references), NO_ERROR);
  EXPECT_EQ(picture, 4u);
  EXPECT_EQ(references, 1u);
  // With two pictures, index 2 is the first one out of range.
  EXPECT_EQ(ids.GetPicBlipInfo(2, &picture, &references), generalErrInvalidParameter);
}

}  // namespace
}  // namespace lanternarium
