// The WMF player record by record, on a canvas that logs what the player asks of it.
#include <gtest/gtest.h>

#include "platform/metafiles/tests/MetafileTestSupport.h"

namespace officina::metafiletest {
namespace {

// Plays small pictures through the WMF entry point and compares the canvas log with strings worked
// out by hand. Window() supplies a coordinate system that maps one to one onto the default
// destination, each test appends records by function number, and PlayWmf adds the plain header and
// the end record; tests that vary the header call PlayBytes with their own Bytes(). A few tests
// set the fields of a DWMFPlayer to check a single calculation. The recurring rectangle {50, 100,
// 10, 20} is bottom, right, top, left, logged as x 20, y 10, width 80, height 40.
Played PlayWmf(const WmfBuilder& b, DRect destination = DRect{0, 0, 200, 100}) {
  return PlayBytes(RenderWMFGraphic, b.Bytes(), destination);
}

// A window of 200 x 100 at the origin, drawn into a destination of the same size.
WmfBuilder Window() {
  WmfBuilder b;
  // Both records store y before x, so {100, 200} is a height of 100 and a width of 200.
  b.Record(0x020B, {0, 0}).Record(0x020C, {100, 200});
  return b;
}

std::vector<uint8_t> Text(const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text)); }

TEST(WmfRecords, EachPlayedRecordDrawsWhatItsTableSays) {
  struct Case {
    const char* what;
    uint16_t function;
    std::vector<int> words;
    const char* figures;
  };
  const std::vector<Case> cases = {
      {"rectangle: bottom, right, top, left", 0x041B, {50, 100, 10, 20}, "FillRect{20,10,80,40};DrawRect{20,10,80,40};"},
      {"ellipse", 0x0418, {50, 100, 10, 20}, "FillEllipse{20,10,80,40};DrawEllipse{20,10,80,40};"},
      {"round rectangle draws square corners", 0x061C, {5, 5, 50, 100, 10, 20}, "FillRect{20,10,80,40};DrawRect{20,10,80,40};"},
      {"arc: end point first, start second", 0x0817, {1, 2, 3, 4, 50, 100, 10, 20}, "Arc{20,10,80,40}(2,1)(4,3);"},
      {"pie", 0x081A, {1, 2, 3, 4, 50, 100, 10, 20}, "FillPie{20,10,80,40}(2,1)(4,3);DrawPie{20,10,80,40}(2,1)(4,3);"},
      {"chord", 0x0830, {1, 2, 3, 4, 50, 100, 10, 20}, "FillChord{20,10,80,40}(2,1)(4,3);DrawChord{20,10,80,40}(2,1)(4,3);"},
      {"polygon", 0x0324, {3, 0, 0, 10, 0, 10, 10}, "FillPolygon0:(0,0)(10,0)(10,10);DrawPolygon:(0,0)(10,0)(10,10);"},
      {"polyline", 0x0325, {2, 1, 2, 3, 4}, "PolyLine:(1,2)(3,4);"},
      {"polygon of no points draws nothing", 0x0324, {0}, ""},
  };
  // Closed figures are logged as a fill followed by an outline, arcs and polylines as one call.
  // Corner points of the arc family are stored y first, so 1, 2 becomes (2,1), whereas polygon
  // points are stored x first. The two leading words of the round rectangle leave no trace.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WmfBuilder b = Window();
    b.Record(c.function, c.words);
    const Played played = PlayWmf(b);
    EXPECT_EQ(played.result, NO_ERROR);
    EXPECT_EQ(played.percentDone, 100u);
    EXPECT_EQ(played.figures, c.figures);
  }
}

TEST(WmfRecords, LinesRunFromTheCurrentPosition) {
  WmfBuilder b = Window();
  // Each line leaves the current position at its end, so the second starts at (40,30) without
  // another move.
  b.Record(0x0214, {10, 20}).Record(0x0213, {30, 40}).Record(0x0213, {50, 60});
  EXPECT_EQ(PlayWmf(b).figures, "Line(20,10)(40,30);Line(40,30)(60,50);");
}

TEST(WmfRecords, TheWindowMapsOntoTheDestination) {
  DWMFPlayer player;
  player.destination = DRect{10, 20, 400, 300};
  player.dc.windowOrgX = 100;
  player.dc.windowOrgY = 100;
  player.dc.windowExtX = 200;
  player.dc.windowExtY = 100;
  DPoint p;
  // x is (200 - 100) * 400 / 200 + 10 = 210 and y is (150 - 100) * 300 / 100 + 20 = 170: the
  // window origin comes off before scaling and the destination's corner is added after.
  player.TranslateCoords(200, 150, &p);
  EXPECT_EQ(p.x, 210);
  EXPECT_EQ(p.y, 170);
  // Until the picture sets a window it is 1024 x 1024 at the origin.
  WmfBuilder b;
  // The top at 512 lies half way down the default window, which gives y 50 in a destination 100
  // high.
  b.Record(0x041B, {1024, 1024, 512, 0});
  EXPECT_EQ(PlayWmf(b, DRect{0, 0, 200, 100}).figures, "FillRect{0,50,200,50};DrawRect{0,50,200,50};");
}

TEST(WmfRecords, APlaceableHeaderIsReadPastAndItsBoxIgnored) {
  WmfBuilder b = Window();
  b.Record(0x041B, {50, 100, 10, 20});
  const Played plain = PlayBytes(RenderWMFGraphic, b.Bytes(false));
  const Played placeable = PlayBytes(RenderWMFGraphic, b.Bytes(true));
  EXPECT_EQ(plain.result, NO_ERROR);
  EXPECT_EQ(placeable.result, NO_ERROR);
  // The full logs are compared, not just the figures, so a header that changed a pen width or a
  // font size would be noticed too.
  EXPECT_EQ(plain.calls, placeable.calls);
}

TEST(WmfRecords, HeaderAndEndRecords) {
  WmfBuilder b = Window();
  b.Record(0x041B, {50, 100, 10, 20});
  // Only the stated header size differs from the picture above, and that alone is refused.
  EXPECT_EQ(PlayBytes(RenderWMFGraphic, b.Bytes(false, true, 8)).result, generalErrNotImplemented);
  // A record of 4 words with function 0 is an unknown record; one of 3 ends the picture.
  WmfBuilder c = Window();
  c.Record(0x0000, {7}).Record(0x041B, {50, 100, 10, 20});
  EXPECT_NE(PlayWmf(c).figures, "");
  WmfBuilder d = Window();
  // The rectangle after the end record must not be drawn, and stopping early still counts as
  // success with 100 percent.
  d.Record(0x0000, {}).Record(0x041B, {50, 100, 10, 20});
  const Played ended = PlayWmf(d);
  EXPECT_EQ(ended.result, NO_ERROR);
  EXPECT_EQ(ended.percentDone, 100u);
  EXPECT_EQ(ended.figures, "");
}

TEST(WmfRecords, PenWidthsGoThroughTheMappingModeAndTranslateWidth) {
  struct Case {
    int mode;
    int width;
    const char* pen;
  };
  // The window is 200 wide into 400 pixels: a logical unit is 2 pixels.
  const Case cases[] = {{8, 0, "Pen1,2,2"}, {8, 3, "Pen1,6,6"}, {6, 0, "Pen1,1,1"}, {6, 40, "Pen1,4,4"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 100 + c.width);
    WmfBuilder b = Window();
    // The pen's words are style, width, an unused second width, then the colour as low and high
    // word.
    b.Record(0x0103, {c.mode}).Record(0x02FA, {0, c.width, 0, 0, 0}).Record(0x041B, {50, 100, 10, 20});
    const Played played = PlayWmf(b, DRect{0, 0, 400, 200});
    bool found = false;
    for (const std::string& call : played.calls) found = found || call == c.pen;
    EXPECT_TRUE(found) << c.pen;
  }
  DWMFPlayer player;
  player.destination = DRect{0, 0, 1024, 1024};
  // At a scale of 1 a width of exactly 0 stays 0, while anything else below one pixel is raised to
  // 1, with the sign dropped, so a thin pen does not vanish.
  EXPECT_EQ(player.TranslateWidth(0), 0.0);
  EXPECT_EQ(player.TranslateWidth(-0.3), 1.0);
  EXPECT_EQ(player.TranslateWidth(0.4), 1.0);
}

TEST(WmfRecords, ObjectSlotsAreReusedAndSelectedByIndex) {
  WmfBuilder b = Window();
  b.Record(0x02FA, {0, 1, 0, 0x00FF, 0})            // pen, slot 0, red
      .Record(0x02FC, {0, 0x00FF00, 0, 0})          // brush, slot 1, green
      .Record(0x01F0, {1})                          // slot 1 free
      .Record(0x02FC, {0, 0x0000, 0x00FF, 0})       // brush, slot 1, blue
      .Record(0x02FC, {0, 0x0000, 0x0000, 0})       // brush, slot 2, black, current
      .Record(0x012D, {1})                          // selects the blue brush
      .Record(0x012D, {40})                         // beyond the table: nothing
      .Record(0x041B, {50, 100, 10, 20});
  // Creating an object also selects it, so black is current until the select record names slot 1.
  // If the freed slot were not used again, the blue brush would not be found there.
  const Played played = PlayWmf(b);
  EXPECT_NE(played.figures, "");
  std::string before;
  // Keeps the last call before the first fill, which is the colour the rectangle is filled with.
  // The blue sits in the high colour word, 0x00FF, and arrives as 0/0/255.
  for (const std::string& c : played.calls) {
    if (c.rfind("FillRect", 0) == 0) break;
    before = c;
  }
  EXPECT_EQ(before, "Fg0/0/255");
}

TEST(WmfRecords, SavedContextsComeBackAndAnEmptyStackDrawsNothing) {
  WmfBuilder b = Window();
  // The window of 10 x 10 set after the save would enlarge the rectangle 20 times across and 10
  // times down; the expected figures hold only if the restore brings back the 200 x 100 window.
  b.Record(0x001E, {}).Record(0x020C, {10, 10}).Record(0x0127, {-1}).Record(0x041B, {50, 100, 10, 20});
  EXPECT_EQ(PlayWmf(b).figures, "FillRect{20,10,80,40};DrawRect{20,10,80,40};");
  WmfBuilder c = Window();
  // Restoring with nothing saved is no error, but the rectangle, line and text after it all stay
  // undrawn.
  c.Record(0x0127, {-1}).Record(0x041B, {50, 100, 10, 20}).Record(0x0213, {5, 5}).Record(0x0521, {1, 'A', 0, 0});
  const Played played = PlayWmf(c);
  EXPECT_EQ(played.result, NO_ERROR);
  EXPECT_EQ(played.figures, "");
}

TEST(WmfRecords, BrushesPensAndFontsReachTheCanvasConverted) {
  WmfBuilder b = Window();
  std::vector<uint8_t> font;
  // Height, width, escapement, orientation and weight take 10 bytes and the eight single bytes
  // follow, so the face name starts at byte 18. The height of -20 reaches the canvas as 20, and
  // the last single byte, 0x22, selects font kind 3.
  for (int v : {-20, 0, 0, 0, 700}) Put16(&font, uint32_t(v) & 0xFFFF);
  for (int v : {1, 0, 0, 0, 0, 0, 0, 0x22}) font.push_back(uint8_t(v));
  for (char c : std::string("Arial")) font.push_back(uint8_t(c));
  font.push_back(0);
  b.Record(0x02FC, {2, 0x0000FF, 0, 2})   // hatch 2 becomes canvas hatch 3
      .Record(0x02FA, {1, 1, 0, 0, 0})    // dashed pen
      .Raw(0x02FB, font)
      .Record(0x041B, {50, 100, 10, 20});
  const Played played = PlayWmf(b);
  std::string all;
  for (const std::string& c : played.calls) all += c + ";";
  EXPECT_NE(all.find("Brush2,3;"), std::string::npos) << all;
  EXPECT_NE(all.find("Pen2,1,1;"), std::string::npos) << all;
  EXPECT_NE(all.find("Font(Arial,3,20,bi)"), std::string::npos) << all;
  WmfBuilder c = Window();
  // The counterpart of the hatch above: 3 becomes 2, so the pair is exchanged in both directions.
  c.Record(0x02FC, {2, 0, 0, 3}).Record(0x041B, {50, 100, 10, 20});
  all.clear();
  for (const std::string& call : PlayWmf(c).calls) all += call + ";";
  EXPECT_NE(all.find("Brush2,2;"), std::string::npos) << all;
}

TEST(WmfRecords, TextRecordsBecomeUtf8AtTheirReferencePoint) {
  struct Case {
    const char* what;
    uint16_t function;
    std::vector<uint8_t> parameters;
    const char* text;
  };
  auto textOut = [](std::vector<uint8_t> chars, int y, int x) {
    std::vector<uint8_t> p;
    Put16(&p, uint32_t(chars.size()));
    p.insert(p.end(), chars.begin(), chars.end());
    // Characters are padded to a whole word before y and x; a player that ignored the padding
    // would read the position one byte too early for "abc".
    if (chars.size() % 2) p.push_back(0);
    Put16(&p, uint32_t(y));
    Put16(&p, uint32_t(x));
    return p;
  };
  auto extTextOut = [](int options, std::vector<uint8_t> chars) {
    std::vector<uint8_t> p;
    Put16(&p, 5);
    Put16(&p, 7);
    Put16(&p, uint32_t(chars.size()));
    Put16(&p, uint32_t(options));
    // The rectangle of four words is present only when options are set, which moves the characters
    // from byte 8 to byte 16. It is filled with 0x58 so that reading from the wrong offset would
    // show up as 58 in the logged text.
    if (options != 0)
      for (int i = 0; i < 4; ++i) Put16(&p, 0x5858);
    p.insert(p.end(), chars.begin(), chars.end());
    return p;
  };
  const std::vector<Case> cases = {
      {"TEXTOUT Latin-1 becomes UTF-8", 0x0521, textOut({0x63, 0x61, 0x66, 0xE9}, 5, 7), "Text(636166C3A9,0,4,enc11)(7,5)"},
      {"TEXTOUT plain bytes stay Windows-1252", 0x0521, textOut(Text("abc"), 5, 7), "Text(616263,0,3,enc3)(7,5)"},
      {"EXTTEXTOUT without options reads from 8", 0x0A32, extTextOut(0, Text("Hi")), "Text(4869,0,2,enc11)(7,5)"},
      {"EXTTEXTOUT clipped reads from 16", 0x0A32, extTextOut(4, Text("Hi")), "Text(4869,0,2,enc11)(7,5)"},
      {"a count past the record draws nothing", 0x0521, {0x40, 0x00, 'a', 'b', 0, 0, 0, 0}, ""},
      {"a count of 0 draws nothing", 0x0521, textOut({}, 5, 7), ""},
  };
  // Counts in the expected strings are characters, not bytes: E9 becomes the two bytes C3A9, so
  // four characters make five bytes. In the row with a bad count, 0x40 asks for 64 characters
  // where 6 bytes follow.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WmfBuilder b = Window();
    b.Raw(c.function, c.parameters);
    const Played played = PlayWmf(b);
    EXPECT_EQ(played.result, NO_ERROR);
    EXPECT_EQ(played.figures, c.text[0] ? std::string(c.text) + ";" : "");
  }
}

TEST(WmfRecords, PolyPolygonReadsEveryCountFirstAndSkipsDegeneratePolygons) {
  WmfBuilder b = Window();
  // The counts 4, 2 and 3 come before any point. The polygon of two points is not drawn, but its
  // points still have to be stepped over, or the last polygon would start at (50,50) instead of
  // (20,20).
  b.Record(0x0538, {3, 4, 2, 3, 0, 0, 10, 0, 10, 10, 0, 10, 50, 50, 60, 60, 20, 20, 30, 20, 30, 30});
  const Played played = PlayWmf(b);
  EXPECT_EQ(played.result, NO_ERROR);
  EXPECT_EQ(played.figures,
            "FillPolygon0:(0,0)(10,0)(10,10)(0,10);DrawPolygon:(0,0)(10,0)(10,10)(0,10);"
            "FillPolygon0:(20,20)(30,20)(30,30);DrawPolygon:(20,20)(30,20)(30,30);");
  // Points missing from the end: the record is skipped.
  WmfBuilder c = Window();
  // Counts of 4 and 3 need 14 words of coordinates, and only 6 are there.
  c.Record(0x0538, {2, 4, 3, 0, 0, 10, 0, 10, 10});
  EXPECT_EQ(PlayWmf(c).figures, "");
}

TEST(WmfRecords, ScaleViewportExtentScalesWidthsNotCoordinates) {
  WmfBuilder b = Window();
  // A pen 4 wide becomes 3 across and 2 down under these factors, while the rectangle's numbers
  // stay as they were.
  b.Record(0x0412, {2, 1, 4, 3}).Record(0x02FA, {0, 4, 0, 0, 0}).Record(0x041B, {50, 100, 10, 20});
  const Played played = PlayWmf(b, DRect{0, 0, 200, 100});
  std::string all;
  for (const std::string& c : played.calls) all += c + ";";
  // Horizontal factor 3/4 from offsets 6 and 4, vertical 1/2.
  EXPECT_NE(all.find("Pen1,3,2;"), std::string::npos) << all;
  EXPECT_NE(all.find("FillRect{20,10,80,40}"), std::string::npos);
}

std::vector<uint8_t> Dib(int width, int height) {
  std::vector<uint8_t> d;
  Put32(&d, 40);
  Put32(&d, uint32_t(width));
  Put32(&d, uint32_t(height));
  Put16(&d, 1);
  Put16(&d, 24);
  for (int i = 0; i < 6; ++i) Put32(&d, 0);
  // Rows are rounded up to four bytes: 2 pixels take 6 bytes and are stored in 8, so two rows and
  // the 40-byte header make the 56 bytes seen in the logs.
  const int row = (width * 3 + 3) / 4 * 4;
  d.resize(d.size() + size_t(row) * height, 0x80);
  return d;
}

TEST(WmfRecords, BitmapsAreShownInPlaceAndStretchDibRoundsItsHeight) {
  // META_STRETCHDIB: window 1000 x 1000 into 100 x 100, so y 106 maps to 10.6 and height 205 to 20.5.
  auto stretchDib = [](uint32_t rop, int y, int h) {
    std::vector<uint8_t> p;
    Put32(&p, rop);
    Put16(&p, 0);
    for (int i = 0; i < 4; ++i) Put16(&p, 0);
    // This operation carries one more word before the destination, which shifts everything behind
    // it by two bytes. Its row in the table expects the same figure as the plain copy, so both
    // layouts must be read correctly.
    if (rop == 0x00F00021) Put16(&p, 0);
    // The destination is stored as height, width, y, x.
    for (int v : {h, 300, y, 50}) Put16(&p, uint32_t(v));
    const std::vector<uint8_t> dib = Dib(2, 2);
    p.insert(p.end(), dib.begin(), dib.end());
    return p;
  };
  struct Case {
    uint32_t rop;
    int y, h;
    const char* bitmap;
  };
  const Case cases[] = {
      {0x00CC0020, 106, 205, "Bitmap{5,10,30,21}type2,bytes56,first40,rot1;"},
      {0x00CC0020, 102, 205, "Bitmap{5,10,30,20}type2,bytes56,first40,rot1;"},
      {0x00F00021, 106, 205, "Bitmap{5,10,30,21}type2,bytes56,first40,rot1;"},
  };
  // The same height comes out differently depending on y. From 10.6 the bottom edge is 31.1, and
  // 31 - 10 gives 21; from 10.2 it is 30.7, and 30 - 10 gives 20.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    WmfBuilder b;
    b.Record(0x020C, {1000, 1000}).Raw(0x0F43, stretchDib(c.rop, c.y, c.h));
    const Played played = PlayWmf(b, DRect{0, 0, 100, 100});
    EXPECT_EQ(played.result, NO_ERROR);
    EXPECT_EQ(played.figures, c.bitmap);
  }
  // META_DIBSTRETCHBLT: the bitmap from 20; the renderer's failure ends the picture.
  std::vector<uint8_t> p;
  Put32(&p, 0x00CC0020);
  // Eight words after the 4-byte operation put the bitmap at byte 20. The last four are height,
  // width, y and x of the destination.
  for (int v : {0, 0, 0, 0, 40, 60, 10, 20}) Put16(&p, uint32_t(v));
  const std::vector<uint8_t> dib = Dib(2, 2);
  p.insert(p.end(), dib.begin(), dib.end());
  WmfBuilder b = Window();
  b.Raw(0x0B41, p);
  EXPECT_EQ(PlayWmf(b).figures, "Bitmap{20,10,60,40}type2,bytes56,first40,rot1;");
}

TEST(WmfRecords, IncrementalDrawingPlaysOneRecordPerCall) {
  WmfBuilder b = Window();
  b.Record(0x041B, {50, 100, 10, 20}).Record(0x0418, {50, 100, 10, 20});
  test::MemoryStream stream(b.Bytes());
  LoggingCanvas* canvas = new LoggingCanvas();
  DRect destination = {0, 0, 200, 100};
  DGraphicParams params = {};
  params.stream = &stream;
  params.destRect = &destination;
  params.incremental = 1;
  std::vector<unsigned> progress;
  // The limit of ten calls keeps the test from looping for ever if 100 percent is never reported.
  for (int call = 0; call < 10 && progress.size() < 10; ++call) {
    // The player has to return to its own place before each record; if it trusted the stream's
    // position, it would read on from byte 3.
    stream.at = 3;  // the caller may move the stream between calls
    ASSERT_EQ(RenderWMFGraphic(&params, canvas), NO_ERROR);
    progress.push_back(params.percentDone);
    if (params.percentDone == 100) break;
  }
  // Five calls for five records: window origin, window extent, rectangle, ellipse and end.
  // Progress stays at 0 until the end record is played.
  EXPECT_EQ(progress, (std::vector<unsigned>{0, 0, 0, 0, 100}));
  // The player lives in params.state between calls. At the end the state must be cleared and the
  // stream back at one reference, or the player or its hold on the stream would outlive the
  // picture.
  EXPECT_EQ(params.state, nullptr);
  EXPECT_EQ(stream.refs, 1);
  // Cancelled half way: the player goes and 100 is reported.
  DGraphicParams again = {};
  again.stream = &stream;
  again.destRect = &destination;
  again.incremental = 1;
  ASSERT_EQ(RenderWMFGraphic(&again, canvas), NO_ERROR);
  EXPECT_NE(again.state, nullptr);
  // Cancelling takes effect on the next call, which must still be made for the state to be
  // released.
  again.cancel = 1;
  ASSERT_EQ(RenderWMFGraphic(&again, canvas), NO_ERROR);
  EXPECT_EQ(again.percentDone, 100u);
  EXPECT_EQ(again.state, nullptr);
  EXPECT_EQ(stream.refs, 1);
  canvas->ReleaseCanvas();
}

TEST(WmfRecords, MalformedRecordsEndInACodeOrAreSkipped) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    BrmResult result;
    const char* figures;
  };
  // Puts the malformed record between the window and a good rectangle. A row that expects kRect
  // therefore proves the bad record was skipped and playing went on, and a row that expects no
  // figures proves the rectangle was not drawn.
  auto with = [](void (*add)(WmfBuilder*)) {
    WmfBuilder b = Window();
    add(&b);
    b.Record(0x041B, {50, 100, 10, 20});
    return b.Bytes();
  };
  const char* kRect = "FillRect{20,10,80,40};DrawRect{20,10,80,40};";
  const std::vector<Case> cases = {
      {"a record of 2 words", with([](WmfBuilder* b) { b->SizedRecord(2, 0x041B, {}); }), graphicsErrUnknownError, ""},
      {"a record of 0 words", with([](WmfBuilder* b) { b->SizedRecord(0, 0x041B, {}); }), graphicsErrUnknownError, ""},
      {"a rectangle short of its parameters", with([](WmfBuilder* b) { b->Record(0x041B, {1, 2}); }), NO_ERROR, kRect},
      {"a polygon count past the record", with([](WmfBuilder* b) { b->Record(0x0324, {100, 1, 2}); }), NO_ERROR, kRect},
      {"a polyline count past the record", with([](WmfBuilder* b) { b->Record(0x0325, {0xFFFF, 1, 2}); }), NO_ERROR, kRect},
      {"a polypolygon count list past the record", with([](WmfBuilder* b) { b->Record(0x0538, {0x7FFF, 3}); }), NO_ERROR, kRect},
      {"a font without a face name", with([](WmfBuilder* b) { b->Record(0x02FB, {10, 0, 0, 0, 0, 0, 0, 0, 0}); }), NO_ERROR, kRect},
      {"a bitmap record too short for a bitmap", with([](WmfBuilder* b) { b->Record(0x0B41, {0, 0, 0, 0, 0, 0, 1, 1, 0, 0}); }), NO_ERROR, kRect},
      {"select and delete out of range", with([](WmfBuilder* b) { b->Record(0x012D, {-5}).Record(0x01F0, {300}); }), NO_ERROR, kRect},
      {"zero window extents", with([](WmfBuilder* b) { b->Record(0x020C, {0, 0}); }), NO_ERROR, ""},
      {"a record of 2 GB ends the picture",
       with([](WmfBuilder* b) { b->SizedRecord(0x40000000, 0x041B, {1, 2, 3, 4}); }), NO_ERROR, ""},
  };
  // Sizes of 0 and 2 words cannot cover a record's own three words and end in an error. The size
  // of 0x40000000 words comes to 0x80000000 bytes, more than a signed 32-bit number holds, yet the
  // picture ends without a code. Progress reads 100 in each case, failed or not.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Played played = PlayBytes(RenderWMFGraphic, c.bytes);
    EXPECT_EQ(played.result, c.result);
    EXPECT_EQ(played.percentDone, 100u);
    EXPECT_EQ(played.figures, c.figures);
  }
  // A record longer than the header's largest record ends the picture with a code.
  WmfBuilder b = Window();
  b.Record(0x041B, {50, 100, 10, 20});
  // The two window records are 5 words long and still fit; the rectangle with its 7 is the first
  // that does not.
  b.largestOverride = 5;
  EXPECT_EQ(PlayBytes(RenderWMFGraphic, b.Bytes()).result, generalErrBufferTooSmall);
  // A header asking for a record of gigabytes allocates no more than the file holds.
  WmfBuilder huge = Window();
  huge.Record(0x041B, {50, 100, 10, 20});
  huge.largestOverride = 0x7FFFFFFF;
  EXPECT_EQ(PlayBytes(RenderWMFGraphic, huge.Bytes()).figures, kRect);
}

TEST(WmfRecords, InformationIsOneByOneAtDepthEight) {
  WmfBuilder b = Window();
  test::MemoryStream stream(b.Bytes());
  unsigned w = 0, h = 0, d = 0;
  EXPECT_EQ(GetWMFGraphicInfo(&stream, &w, &h, &d), NO_ERROR);
  // The window of 200 x 100 in the picture has no influence on the size reported.
  EXPECT_EQ(w, 1u);
  EXPECT_EQ(h, 1u);
  EXPECT_EQ(d, 8u);
  EXPECT_EQ(stream.refs, 1);
  // Three bytes cannot hold the 18-byte header, so the query must fail.
  test::MemoryStream bad(std::vector<uint8_t>{1, 2, 3});
  EXPECT_NE(GetWMFGraphicInfo(&bad, &w, &h, &d), NO_ERROR);
}

TEST(WmfRecords, GetMaximumWinExtentGrowsToTheAbsoluteSpan) {
  DWMFPlayer player;
  // The horizontal values add up as absolute numbers, 3000 + 100, and exceed the default of 1024;
  // the vertical 10 + 20 does not, so that extent stays.
  player.GetMaximumWinExtent(-3000, 10, 100, 20);
  EXPECT_EQ(player.dc.windowExtX, 3100);
  EXPECT_EQ(player.dc.windowExtY, 1024);
  player.mappingMode = 3;
  // Both values are positive here and the result is their sum, 2100, not the distance of 1900
  // between them.
  player.GetMaximumWinExtent(0, 2000, 0, 100);
  EXPECT_EQ(player.dc.windowExtY, 2100);
}

}  // namespace
}  // namespace officina::metafiletest
