// The PICT player's opcodes on a recording canvas: shapes, lines, text, state, patterns, colours,
// origin shifts, the header forms, padding, the end of a picture and progressive playing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pict/DPictPlayer.h"
#include "platform/pict/PictEntryPoints.h"
#include "platform/pict/tests/PictBuilder.h"
#include "testsupport/MemoryStream.h"
#include "testsupport/TextRecordingCanvas.h"

namespace officina::picttest {
namespace {

// Logs brush and pen styles too when styles is set.
class PictCanvas : public canvastest::TextRecordingCanvas {
 public:
  bool styles = false;
  // With styles set, the entry goes into the log before the call is passed on. Expected texts give
  // style, then hatch: Brush2/1 is style 2 with hatch 1.
  BrmResult SetBrush(unsigned short* style, unsigned short* hatch) override {
    if (styles) log.push_back("Brush" + std::to_string(*style) + "/" + std::to_string(*hatch));
    return TextRecordingCanvas::SetBrush(style, hatch);
  }
  BrmResult SetPen(unsigned short* style, unsigned int width, unsigned int height) override {
    if (styles) log.push_back("Pen" + std::to_string(*style));
    return TextRecordingCanvas::SetPen(style, width, height);
  }
};

struct Played {
  BrmResult result;
  std::string log;
  unsigned percent;
};

// Renders a whole picture in one call on a fresh canvas: params starts zeroed, so incremental
// stays 0. The default destination has the size of the 100 by 100 frame that the opcode tables
// use, so picture units and logged units are the same unless a case gives another destination.
Played Play(const PictBytes& picture, DRect destination = DRect{0, 0, 100, 100}, bool styles = false) {
  PictCanvas canvas;
  canvas.Init(kCanvasTypeImage, DRect{0, 0, 300, 300}, nullptr);
  canvas.log.clear();
  canvas.styles = styles;
  test::MemoryStream stream(picture.bytes);
  DGraphicParams params{};
  params.type = 7;
  params.stream = &stream;
  params.destRect = &destination;
  const BrmResult result = RenderPICTGraphic(&params, &canvas);
  // These two checks run for every picture played here, also those that end in an error: the count
  // must be back to one, and no player may stay behind in state.
  EXPECT_EQ(stream.refs, 1) << "the stream's references are given back";
  EXPECT_EQ(params.state, nullptr);
  // The canvas's own font, set again when the player gives the canvas state back, is not the picture's.
  std::string log;
  // rfind with position 0 can match only at the start of an entry, which makes it a prefix test.
  // The canvas's own font is known by its empty name before the first comma.
  for (const std::string& entry : canvas.log)
    if (entry.rfind("Font(,", 0) != 0) log += entry + ";";
  return Played{result, log, params.percentDone};
}

struct OpcodeCase {
  const char* name;
  PictBytes opcodes;
  std::string log;
  DRect destination = DRect{0, 0, 100, 100};
};

// Starts an empty chain of opcode data. Points are given vertical first and rectangles as top,
// left, bottom, right, while the log prints x first and then width and height: Pt(10, 20) shows as
// (20,10), and Rect(10, 20, 30, 60) as {20,10,40,20}.
PictBytes Ops() { return PictBytes(); }

// Many cases draw again after the opcode under test. An opcode that took too few or too many bytes
// would make the player read the next one from the wrong place, and the closing shape would be
// missing.
TEST(PictPlayer, OpcodesDrawWhatTheTableSays) {
  // Arc angles run clockwise from twelve o'clock, but the logged end points run the other way: 0
  // to 90 in a 100 by 100 rectangle goes from (100,50) to (50,0). An origin shift of 10 is
  // subtracted from the stored pen and from later positions: the pen at 30 moves to 20, and a line
  // to 50 ends at 40. Polygon sizes count their own two bytes, so three points need 2 + 8 + 12 =
  // 22.
  const OpcodeCase cases[] = {
      {"line", Ops().W(0x20).Pt(10, 20).Pt(30, 40), "Line(20,10)(40,30);"},
      {"line from the pen location", Ops().W(0x20).Pt(10, 20).Pt(30, 40).W(0x21).Pt(50, 60),
       "Line(20,10)(40,30);Line(40,30)(60,50);"},
      {"short line by signed deltas", Ops().W(0x22).Pt(10, 10).B({5, 0xFD}), "Line(10,10)(15,7);"},
      {"short line from the pen location", Ops().W(0x23).B({2, 3}), "Line(0,0)(2,3);"},
      {"twice the size: a delta of 1 moves 2", Ops().W(0x22).Pt(0, 0).B({1, 1}), "Line(0,0)(2,2);",
       DRect{0, 0, 200, 200}},
      {"twice the size: the frame is the whole destination", Ops().W(0x30).Rect(0, 0, 100, 100),
       "Rect{0,0,200,200}0;", DRect{0, 0, 200, 200}},
      {"frame, paint and fill of a rectangle", Ops().W(0x30).Rect(10, 20, 30, 60).W(0x31).Rect(1, 2, 3, 4).W(0x34).Rect(5, 6, 7, 8),
       "Rect{20,10,40,20}0;Fill{2,1,2,2}0/0/0;Fill{6,5,2,2}0/0/0;"},
      {"same-rectangle verbs use the last rectangle", Ops().W(0x30).Rect(10, 20, 30, 60).W(0x38).W(0x3C).W(0x3A),
       "Rect{20,10,40,20}0;Rect{20,10,40,20}0;Fill{20,10,40,20}0/0/0;"},
      {"erase and invert draw nothing", Ops().W(0x32).Rect(1, 1, 5, 5).W(0x33).Rect(1, 1, 5, 5).W(0x38),
       "Rect{1,1,4,4}0;"},
      {"rounded rectangles are plain rectangles", Ops().W(0x40).Rect(0, 0, 10, 10).W(0x48), "Rect{0,0,10,10}0;Rect{0,0,10,10}0;"},
      {"ovals", Ops().W(0x50).Rect(0, 0, 10, 20).W(0x54).Rect(0, 0, 4, 4).W(0x58), "Ellipse{0,0,20,10};FillEllipse{0,0,4,4};Ellipse{0,0,4,4};"},
      {"an arc of -90 from 90 is the quarter from twelve to three", Ops().W(0x60).Rect(0, 0, 100, 100).W(90).W(-90),
       "Arc{0,0,100,100}(100,50)(50,0);"},
      {"frame same arc draws the stored angles", Ops().W(0x60).Rect(0, 0, 100, 100).W(0).W(90).W(0x68).W(180).W(45),
       "Arc{0,0,100,100}(100,50)(50,0);Arc{0,0,100,100}(100,50)(50,0);"},
      {"invert arc leaves the last arc", Ops().W(0x60).Rect(0, 0, 100, 100).W(0).W(90).W(0x63).Rect(0, 0, 10, 10).W(0).W(10).W(0x68).W(0).W(0),
       "Arc{0,0,100,100}(100,50)(50,0);Arc{0,0,100,100}(100,50)(50,0);"},
      {"erase arc replaces the last arc", Ops().W(0x62).Rect(0, 0, 100, 100).W(0).W(90).W(0x68).W(0).W(0),
       "Arc{0,0,100,100}(100,50)(50,0);"},
      {"painted and filled arcs fill the wedge", Ops().W(0x61).Rect(0, 0, 100, 100).W(0).W(90).W(0x6C).W(0).W(0),
       "FillPie{0,0,100,100}(100,50)(50,0);FillPie{0,0,100,100}(100,50)(50,0);"},
      {"polygons", Ops().W(0x70).W(22).Rect(0, 0, 10, 10).Pt(0, 0).Pt(0, 10).Pt(10, 5).W(0x74).W(18).Rect(0, 0, 9, 9).Pt(1, 2).Pt(3, 4).W(0x78),
       "Polygon:(0,0)(10,0)(5,10);FillPolygon0:(2,1)(4,3);Polygon:(2,1)(4,3);"},
      {"erase and invert leave the last polygon", Ops().W(0x70).W(14).Rect(0, 0, 1, 1).Pt(1, 1).W(0x72).W(14).Rect(0, 0, 1, 1).Pt(5, 5).W(0x78),
       "Polygon:(1,1);Polygon:(1,1);"},
      {"regions are read past", Ops().W(0x80).W(10).Rect(0, 0, 5, 5).W(0x84).W(12).Rect(0, 0, 5, 5).W(0).W(0x88).W(0x20).Pt(1, 1).Pt(2, 2),
       "Line(1,1)(2,2);"},
      {"origin shift moves what follows and what is stored", Ops().W(0x20).Pt(0, 20).Pt(0, 30).W(0x0C).W(10).W(0).W(0x21).Pt(0, 50).W(0x20).Pt(0, 20).Pt(0, 30),
       "Line(20,0)(30,0);Line(20,0)(40,0);Line(10,0)(20,0);"},
      {"origin shift moves the last rectangle", Ops().W(0x30).Rect(0, 20, 10, 30).W(0x0C).W(5).W(5).W(0x38), "Rect{20,0,10,10}0;Rect{15,-5,10,10}0;"},
      {"old-style colours", Ops().W(0x0E).L(205).W(0x31).Rect(0, 0, 1, 1).W(0x0E).L(1234).W(0x31).Rect(0, 0, 1, 1),
       "Fill{0,0,1,1}255/0/0;Fill{0,0,1,1}192/192/192;"},
      {"RGB colours keep the high byte", Ops().W(0x1A).W(0x1234).W(0xFF00).W(0x00FF).W(0x31).Rect(0, 0, 1, 1), "Fill{0,0,1,1}18/255/0;"},
      {"state opcodes are read past", Ops().W(0x02).L(0).L(0).W(0x03).W(3).W(0x05).W(0).W(0x06).L(0).W(0x07).L(0).W(0x08).W(0).W(0x0B).L(0)
           .W(0x10).L(0).L(0).W(0x15).W(0).W(0x16).W(0).W(0x17).W(0x1C).W(0x1D).W(0).W(0).W(0).W(0x1E).W(0x1F).W(0).W(0).W(0)
           .W(0x2D).L(0).L(0).W(0).W(0x2E).W(2).W(0).W(0x2F).W(4).W(0).W(0x20).Pt(1, 1).Pt(2, 2),
       "Line(1,1)(2,2);"},
      {"comments and reserved opcodes are read past", Ops().W(0xA0).W(1).W(0xA1).W(1).W(3).B({1, 2, 3}).Even().W(0xA2).W(0).W(0xB0).W(0xD0).L(2).W(0)
           .W(0x100).W(0).W(0x200).L(0).W(0x8000).W(0x8201).L(2).W(0).W(0x7F00).Append([] { PictBytes p; for (int i = 0; i < 127; ++i) p.W(0); return p; }())
           .W(0x20).Pt(1, 1).Pt(2, 2),
       "Line(1,1)(2,2);"},
      {"an opcode after odd data starts at the next even offset", Ops().W(0x29).B({5}).Text("A").Even().W(0x20).Pt(1, 1).Pt(2, 2),
       "Text(5,0)'A'0/0/0;Line(1,1)(2,2);"},
      {"a string of count 0 draws nothing", Ops().W(0x28).Pt(10, 10).B({0}).Even().W(0x20).Pt(1, 1).Pt(2, 2), "Line(1,1)(2,2);"},
  };
  for (const OpcodeCase& c : cases) {
    const Played played = Play(Version2(100, 100, c.opcodes), c.destination);
    EXPECT_EQ(played.result, NO_ERROR) << c.name;
    EXPECT_EQ(played.percent, 100u) << c.name;
    // Fonts are set for text only; the table looks at the drawing.
    std::string drawn;
    size_t at = 0;
    // Cuts the log at each ';' and keeps the mark with its entry. Play ends every entry with one,
    // so find succeeds; without it end + 1 would wrap to 0 and the loop would start over.
    while (at < played.log.size()) {
      const size_t end = played.log.find(';', at);
      const std::string entry = played.log.substr(at, end - at + 1);
      // Wider than the filter in Play, which drops only fonts without a name: here named fonts go
      // too.
      if (entry.rfind("Font(", 0) != 0) drawn += entry;
      at = end + 1;
    }
    EXPECT_EQ(drawn, c.log) << c.name;
  }
}

// Three strings show the text state at three moments: before any setting, after face, size and
// font name are set, and after the face changes once more.
TEST(PictPlayer, TextFaceSizeAndFont) {
  // In picture units the text starts at x 10, y 50, which doubles to (20,100). The deltas 4 and 6
  // lead to x 14, y 56, so (28,112), and a further 2 down gives y 58, so 116. The size 20 doubles
  // to 40 and is logged as 800, twenty to the unit.
  const PictBytes picture = Version2(100, 100, Ops()
      .W(0x28).Pt(50, 10).Text("Hi").Even()
      .W(0x04).B({3}).Even().W(0x0D).W(20).W(0x2C).W(6).W(0).Text("Arial").Even().W(0x2B).B({4, 6}).Text("B").Even()
      .W(0x04).B({4}).Even().W(0x2A).B({2}).Text("C").Even());
  const Played played = Play(picture, DRect{0, 0, 200, 200});
  EXPECT_EQ(played.result, NO_ERROR);
  // Twice the size: the text location and a text size that the picture sets are doubled.
  EXPECT_EQ(played.log,
            "Font(Times New Roman,2,240,--,1);Text(20,100)'Hi'0/0/0;"
            "Font(Arial,2,800,bi,1);Text(28,112)'B'0/0/0;"
            "Font(Arial,2,800,--,1);Text(28,116)'C'0/0/0;");
}

struct PatternCase {
  const char* name;
  std::initializer_list<int> pattern;
  const char* brush;
  const char* pen;
};

// The hatch depends on the exact pattern, the pen style on how many of the 64 bits are set. In
// this table 8 to 15 bits give pen 3, 32 give 4, 48 give 2, 60 or 64 give 1 and none gives 0. The
// ruled patterns thus share one pen while each has its own hatch.
TEST(PictPlayer, PatternsBecomeBrushAndPenStyles) {
  const PatternCase cases[] = {
      {"solid", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "Brush1/0", "Pen1"},
      {"horizontal lines", {0xFF, 0, 0, 0, 0, 0, 0, 0}, "Brush2/0", "Pen3"},
      {"vertical lines", {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}, "Brush2/1", "Pen3"},
      {"diagonal down", {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, "Brush2/2", "Pen3"},
      {"diagonal up", {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, "Brush2/3", "Pen3"},
      {"cross", {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}, "Brush2/4", "Pen3"},
      {"diagonal cross", {0x01, 0x82, 0x44, 0x28, 0x10, 0x28, 0x44, 0x82}, "Brush2/5", "Pen3"},
      {"no bit set", {0, 0, 0, 0, 0, 0, 0, 0}, "Brush1/0", "Pen0"},
      {"sixty bits set", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF}, "Brush0/0", "Pen1"},
      {"half the bits", {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}, "Brush1/0", "Pen4"},
      {"three quarters", {0xEE, 0xBB, 0xEE, 0xBB, 0xEE, 0xBB, 0xEE, 0xBB}, "Brush1/0", "Pen2"},
  };
  for (const PatternCase& c : cases) {
    // The pen pattern paints (brush of a paint) and frames (pen style of an outline).
    PictBytes ops = Ops().W(0x09).B(c.pattern).W(0x31).Rect(0, 0, 1, 1);
    const Played played = Play(Version2(100, 100, ops), DRect{0, 0, 100, 100}, true);
    // The search needs brush, pen and fill side by side in this order, so a style set after the
    // shape fails the case.
    EXPECT_NE(played.log.find(std::string(c.brush) + ";" + c.pen + ";Fill"), std::string::npos)
        << c.name << ": " << played.log;
  }
  // A fill pattern that is none of the seven is solid.
  const Played fill = Play(Version2(100, 100, Ops().W(0x0A).B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF}).W(0x34).Rect(0, 0, 1, 1)),
                           DRect{0, 0, 100, 100}, true);
  // The same 60-bit pattern gave Brush0 as a pen pattern above; as a fill pattern it gives Brush1.
  EXPECT_NE(fill.log.find("Brush1/0;Pen1;Fill"), std::string::npos) << fill.log;
}

// The paint that ends each case is reached only if the pattern's data was consumed to the last
// byte. What follows the type and the eight pattern bytes depends on the type: a colour of three
// words for 2, nothing for 0, and a pixel map with colour table and rows for 1.
TEST(PictPlayer, ColourPatternsAreReadPastWhole) {
  PictBytes typeOne = Ops().W(0x14).W(1).L(0).L(0);
  PixMap(typeOne, 2, 2, 2, 0, 8);
  ColorTable(typeOne, {{0, 0, 0}, {255, 255, 255}});
  typeOne.B({0, 1, 1, 0});  // two unpacked rows of 2 bytes
  const OpcodeCase cases[] = {
      {"type 2 gives its colour", Ops().W(0x13).W(2).L(0).L(0).W(0xFF00).W(0).W(0).W(0x31).Rect(0, 0, 1, 1), "Fill{0,0,1,1}255/0/0;"},
      {"type 0 is the pattern alone", Ops().W(0x12).W(0).L(0).L(0).W(0x31).Rect(0, 0, 1, 1), "Fill{0,0,1,1}0/0/0;"},
      {"type 1 carries a pixel map", typeOne.W(0x31).Rect(0, 0, 1, 1), "Fill{0,0,1,1}0/0/0;"},
  };
  for (const OpcodeCase& c : cases) {
    const Played played = Play(Version2(100, 100, c.opcodes));
    EXPECT_EQ(played.result, NO_ERROR) << c.name;
    // No text is drawn in these cases, so the log is compared whole, without a font filter.
    EXPECT_EQ(played.log, c.log) << c.name;
  }
}

// Unlike the opcode cases, picture is complete with its header, since header and end vary here
// too.
struct EndCase {
  const char* name;
  PictBytes picture;
  BrmResult result;
  std::string log;
};

// An error does not undo drawing: the line before opcode 0x0201 stays in the log, and the one
// behind it does not appear. Data that runs out is no error in these cases, but a size too small
// for its own fields is: a clip region of 4 has no room for 2 bytes of size and 8 of rectangle.
TEST(PictPlayer, PicturesEndWithoutHangingOrReadingBackwards) {
  PictBytes preamble;
  preamble.bytes.assign(512, 0);
  preamble.Append(Version2(100, 100, Ops().W(0x20).Pt(1, 1).Pt(2, 2)));
  // The bytes patched below are the header opcode's version at offset 16 and its source rectangle
  // at 28. Frame and destination are both 100 wide, but the source rectangle is 50, so the scale
  // is 2 and the line from 10 to 20 runs from 20 to 40.
  PictBytes extended = Version2(100, 100, Ops().W(0x20).Pt(10, 10).Pt(20, 20));
  extended.bytes[16] = 0xFF, extended.bytes[17] = 0xFE;                       // header version -2
  extended.bytes[28] = 0, extended.bytes[29] = 0, extended.bytes[32] = 0;     // source rectangle
  extended.bytes[33] = 50, extended.bytes[34] = 0, extended.bytes[35] = 50;  // (0, 0) - (50, 50)
  // In the 4 GB case, a length taken as a signed 32-bit number would be -1 and step back. The
  // empty log shows that the line behind it is not reached.
  const EndCase cases[] = {
      {"version 2 without an end opcode", Version2(100, 100, Ops().W(0x20).Pt(1, 1).Pt(2, 2), false), NO_ERROR, "Line(1,1)(2,2);"},
      {"the end opcode first", Version2(100, 100, Ops()), NO_ERROR, ""},
      {"version 1", Version1(100, 100, Ops().B({0x20}).Pt(1, 1).Pt(2, 2).B({0x01}).W(10).Rect(0, 0, 1, 1)), NO_ERROR, "Line(1,1)(2,2);"},
      {"version 1 without an end opcode", Version1(100, 100, Ops().B({0x20}).Pt(1, 1).Pt(2, 2), false), NO_ERROR, "Line(1,1)(2,2);"},
      {"behind a 512-byte preamble", preamble, NO_ERROR, "Line(1,1)(2,2);"},
      {"extended version 2 maps from its source rectangle", extended, NO_ERROR, "Line(20,20)(40,40);"},
      {"reserved 0x0200 and 0x8201 are skipped", Version2(100, 100, Ops().W(0x200).L(0).W(0x8201).L(0).W(0x20).Pt(1, 1).Pt(2, 2)), NO_ERROR, "Line(1,1)(2,2);"},
      {"opcode 0x0201 stops the picture", Version2(100, 100, Ops().W(0x20).Pt(1, 1).Pt(2, 2).W(0x201).W(0x20).Pt(3, 3).Pt(4, 4)), graphicsErrPictUnknownOpcode, "Line(1,1)(2,2);"},
      {"opcode 0x8202 stops the picture", Version2(100, 100, Ops().W(0x8202)), graphicsErrPictUnknownOpcode, ""},
      {"a clip region shorter than its rectangle", Version2(100, 100, Ops().W(0x01).W(4).W(0x20).Pt(1, 1).Pt(2, 2)), graphicsErrUnknownError, ""},
      {"a region of size 0", Version2(100, 100, Ops().W(0x81).W(0)), graphicsErrUnknownError, ""},
      {"a reserved opcode of size 1", Version2(100, 100, Ops().W(0x92).W(1)), graphicsErrUnknownError, ""},
      {"a polygon without points", Version2(100, 100, Ops().W(0x70).W(10).Rect(0, 0, 1, 1)), graphicsErrUnknownError, ""},
      {"a frame of width 0 draws nothing", Version2(0, 100, Ops().W(0x20).Pt(1, 1).Pt(2, 2)), NO_ERROR, ""},
      {"a long comment longer than the picture", Version2(100, 100, Ops().W(0xA1).W(0).W(0xFFFF), false), NO_ERROR, ""},
      {"a 32-bit length of 4 GB", Version2(100, 100, Ops().W(0xD0).L(0xFFFFFFFF).W(0x20).Pt(1, 1).Pt(2, 2), false), NO_ERROR, ""},
  };
  for (const EndCase& c : cases) {
    const Played played = Play(c.picture);
    EXPECT_EQ(played.result, c.result) << c.name;
    // A picture that stops with an error also counts as finished, so a caller that waits for 100
    // percent does not wait on.
    EXPECT_EQ(played.percent, 100u) << c.name;
    EXPECT_EQ(played.log, c.log) << c.name;
  }
}

// A frame of 10 on a destination of 4 scales by 0.4. A length of 1 would round to 0 and vanish, so
// the result is held at 1 with the sign of the input, while a true 0 stays 0.
TEST(PictPlayer, ConversionsNeverShrinkALengthToNothing) {
  test::MemoryStream stream(Version2(10, 10, Ops()).bytes);
  DPictPlayer player;
  DRect destination{0, 0, 4, 4};
  ASSERT_EQ(player.Init(&stream, &destination, nullptr), NO_ERROR);
  EXPECT_EQ(player.ConvertWidth(1), 1.0);    // 0.4
  EXPECT_EQ(player.ConvertWidth(-1), -1.0);  // -0.4
  EXPECT_EQ(player.ConvertWidth(0), 0.0);
  EXPECT_EQ(player.ConvertHeight(5), 2.0);
  DPoint point{0, 0};
  // Far outside the frame, coordinates stay integers.
  DRect huge{0, 0, 2000000000, 2000000000};
  DPictPlayer far;
  ASSERT_EQ(far.Init(&stream, &huge, nullptr), NO_ERROR);
  // The scale is 2000000000 / 10, or 200 million, so 32767 maps to about 6.5 million million, far
  // beyond 32 bits. A wrapped result could change sign; point starts at 0, so a value that was not
  // written fails as well.
  EXPECT_EQ(far.ConvertPoint(32767, -32768, &point), NO_ERROR);
  EXPECT_GT(point.x, 0);
  EXPECT_LT(point.y, 0);
}

TEST(PictPlayer, InfoIsTheHeaderFrame) {
  PictBytes preamble;
  preamble.bytes.assign(512, 0);
  preamble.Append(Version2(640, 480, Ops()));
  struct {
    const char* name;
    PictBytes picture;
  } cases[] = {{"version 2", Version2(320, 200, Ops())}, {"version 1", Version1(320, 200, Ops())}, {"preamble", preamble}};
  for (auto& c : cases) {
    test::MemoryStream stream(c.picture.bytes);
    // depth starts at 9, so the expected 0 has to be written by the call.
    unsigned width = 0, height = 0, depth = 9;
    EXPECT_EQ(GetPICTGraphicInfo(&stream, &width, &height, &depth), NO_ERROR) << c.name;
    EXPECT_EQ(depth, 0u) << c.name;
    EXPECT_EQ(stream.refs, 1) << c.name;
    // Both sides are checked in one number: 320 * 1000 + 200 is 320200. Only the case with the
    // preamble is longer than 512 bytes, which picks its 640480.
    EXPECT_EQ(width * 1000 + height, c.picture.bytes.size() > 512 ? 640480u : 320200u) << c.name;
  }
  test::MemoryStream stream(Version2(1, 1, Ops()).bytes);
  unsigned value = 0;
  EXPECT_EQ(GetPICTGraphicInfo(&stream, nullptr, &value, &value), generalErrInvalidParameter);
  EXPECT_EQ(GetPICTGraphicInfo(nullptr, &value, &value, &value), generalErrInvalidParameter);
}

// With incremental set, each call handles one opcode and returns. params.state carries the player
// from call to call, so the same params must be passed each time.
TEST(PictPlayer, ProgressivePlayingTakesOneOpcodePerCall) {
  const PictBytes picture = Version2(100, 100, Ops().W(0x20).Pt(1, 1).Pt(2, 2).W(0x20).Pt(3, 3).Pt(4, 4).W(0x00).W(0x20).Pt(5, 5).Pt(6, 6));
  PictCanvas canvas;
  canvas.Init(kCanvasTypeImage, DRect{0, 0, 100, 100}, nullptr);
  canvas.log.clear();
  test::MemoryStream stream(picture.bytes);
  DRect destination{0, 0, 100, 100};
  DGraphicParams params{};
  params.type = 7;
  params.stream = &stream;
  params.destRect = &destination;
  params.incremental = 1;
  // The header opcode, three lines with a NOP between the last two, the end (where the canvas's own
  // font is set again as its state comes back).
  const size_t drawn[] = {0, 1, 2, 2, 3, 4};
  for (size_t call = 0; call < 6; ++call) {
    stream.at = 7;  // others may move the stream between calls
    ASSERT_EQ(RenderPICTGraphic(&params, &canvas), NO_ERROR) << call;
    EXPECT_EQ(canvas.log.size(), drawn[call]) << call;
    EXPECT_EQ(params.percentDone, call == 5 ? 100u : 0u) << call;
    // state turning null tells the caller that the drawing is complete; percentDone stays 0 until
    // then.
    EXPECT_EQ(params.state == nullptr, call == 5) << call;
  }
  EXPECT_EQ(stream.refs, 1);
  // A cancelled drawing frees its player.
  params = DGraphicParams{};
  params.stream = &stream;
  params.destRect = &destination;
  params.incremental = 1;
  ASSERT_EQ(RenderPICTGraphic(&params, &canvas), NO_ERROR);
  ASSERT_NE(params.state, nullptr);
  params.cancel = 1;
  EXPECT_EQ(RenderPICTGraphic(&params, &canvas), NO_ERROR);
  EXPECT_EQ(params.state, nullptr);
  // params was reset before this drawing, so the 100 comes from the cancelled call and not from
  // the finished picture above.
  EXPECT_EQ(params.percentDone, 100u);
  EXPECT_EQ(stream.refs, 1);
}

// The canvas belongs to the caller, so the colour and scaling it had must be back once the picture
// ends. Blue and 1/3 are chosen here before playing; the picture itself paints in red.
TEST(PictPlayer, TheCanvasStateComesBack) {
  PictCanvas canvas;
  canvas.Init(kCanvasTypeImage, DRect{0, 0, 100, 100}, nullptr);
  canvas.SetScaling(DRatio{1, 3});
  DRGBValue blue{0, 0, 0, 255};
  canvas.SetForegroundColor(&blue);
  canvas.log.clear();
  test::MemoryStream stream(Version2(100, 100, Ops().W(0x0E).L(205).W(0x31).Rect(0, 0, 30, 30)).bytes);
  DRect destination{0, 0, 100, 100};
  DGraphicParams params{};
  params.stream = &stream;
  params.destRect = &destination;
  ASSERT_EQ(RenderPICTGraphic(&params, &canvas), NO_ERROR);
  // Drawn unscaled: the destination is in device pixels already.
  ASSERT_FALSE(canvas.log.empty());
  // The picture's red, not the canvas's blue, is in force while drawing. The entry has no closing
  // ';' because Play, which adds it, is not used here.
  EXPECT_EQ(canvas.log[0], "Fill{0,0,30,30}255/0/0");
  DRatio ratio{0, 0};
  canvas.GetScaling(&ratio);
  DRGBValue color{0, 0, 0, 0};
  canvas.GetForegroundColor(&color);
  // 1 * 10 + 3 folds numerator and denominator into one check.
  EXPECT_EQ(ratio.numerator * 10 + ratio.denominator, 13);
  EXPECT_EQ(color.blue, 255);
}

}  // namespace
}  // namespace officina::picttest
