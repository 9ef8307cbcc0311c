// The EMF player record by record, on a canvas that logs what the player asks of it.
#include <gtest/gtest.h>

#include "platform/metafiles/tests/MetafileTestSupport.h"

namespace officina::metafiletest {
namespace {

// A frame of 2000 x 1000 hundredths of a millimetre, 10 of them to a reference pixel, drawn into
// 200 x 100: a logical unit is one destination pixel.
Played PlayEmf(const EmfBuilder& b, DRect destination = DRect{0, 0, 200, 100}) {
  return PlayBytes(RenderEMFGraphic, b.Bytes(), destination);
}

// The whole log in order, so that a test can search it for pen, brush and font calls as well as
// figures.
std::string All(const Played& played) {
  std::string all;
  for (const std::string& c : played.calls) all += c + ";";
  return all;
}

TEST(EmfRecords, EachPlayedRecordDrawsWhatItsTableSays) {
  struct Case {
    const char* what;
    uint32_t type;
    std::vector<int64_t> values;
    const char* figures;
  };
  // Boxes are recorded as left, top, right, bottom but drawn as left, top, width, height: 20, 10,
  // 100, 50 is 80 wide and 40 high. Polygons and polylines start with four bounds values and a
  // count. The 16-bit forms pack a point into one word with x in the low half, so 10 | (10 << 16)
  // is (10,10).
  const std::vector<Case> cases = {
      {"rectangle", 43, {20, 10, 100, 50}, "FillRect{20,10,80,40};DrawRect{20,10,80,40};"},
      {"ellipse", 42, {20, 10, 100, 50}, "FillEllipse{20,10,80,40};DrawEllipse{20,10,80,40};"},
      {"arc: end point first", 45, {20, 10, 100, 50, 1, 2, 3, 4}, "Arc{20,10,80,40}(3,4)(1,2);"},
      {"chord", 46, {20, 10, 100, 50, 1, 2, 3, 4}, "FillChord{20,10,80,40}(3,4)(1,2);DrawChord{20,10,80,40}(3,4)(1,2);"},
      {"pie", 47, {20, 10, 100, 50, 1, 2, 3, 4}, "FillPie{20,10,80,40}(3,4)(1,2);DrawPie{20,10,80,40}(3,4)(1,2);"},
      {"polygon", 3, {0, 0, 0, 0, 3, 0, 0, 10, 0, 10, 10}, "FillPolygon0:(0,0)(10,0)(10,10);DrawPolygon:(0,0)(10,0)(10,10);"},
      {"polyline", 4, {0, 0, 0, 0, 2, 1, 2, 3, 4}, "PolyLine:(1,2)(3,4);"},
      {"polygon16", 86, {0, 0, 0, 0, 3, 0, 10, 10 | (10 << 16)}, "FillPolygon0:(0,0)(10,0)(10,10);DrawPolygon:(0,0)(10,0)(10,10);"},
      {"polyline16", 87, {0, 0, 0, 0, 2, 1 | (2 << 16), 3 | (4 << 16)}, "PolyLine:(1,2)(3,4);"},
      {"bitblt fills with the current colours", 76, {0, 0, 0, 0, 20, 10, 80, 40, 0x00F00021}, "FillRect{20,10,80,40};DrawRect{20,10,80,40};"},
      {"bitblt leaving the destination alone", 76, {0, 0, 0, 0, 20, 10, 80, 40, 0x00AA0029}, ""},
      {"a count above 65535 is skipped", 4, {0, 0, 0, 0, 70000, 1, 2}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmfBuilder b;
    b.Record(c.type, c.values);
    const Played played = PlayEmf(b);
    EXPECT_EQ(played.result, NO_ERROR);
    EXPECT_EQ(played.percentDone, 100u);
    EXPECT_EQ(played.figures, c.figures);
  }
}

TEST(EmfRecords, TheFrameMapsOntoTheDestination) {
  EmfBuilder b;
  test::MemoryStream stream(b.Bytes());
  DEMFPlayer player;
  DRect destination = {0, 0, 200, 100};
  ASSERT_EQ(player.Init(&stream, &destination, nullptr), NO_ERROR);
  EXPECT_EQ(player.pixelWidth, 10.0);
  DPoint p;
  player.TranslateCoords(100, 50, &p);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 50);
  player.TranslateCoords(200, 100, &p);
  EXPECT_EQ(p.x, 200);
  // 40000 is outside the destination and above the signed 16-bit maximum of 32767; it must come
  // back neither clipped nor wrapped.
  player.TranslateCoords(40000, 50, &p);
  EXPECT_EQ(p.x, 40000);
  EXPECT_EQ(p.y, 50);
  // A world transform turning by 90 degrees: (10, 0) becomes (0, 10) before the window mapping.
  player.dc.transformOn = true;
  // With eM12 = 1 and eM21 = -1, x becomes 10 * 0 + 0 * -1 = 0 and y becomes 10 * 1 + 0 * 0 = 10.
  player.dc.transform = wmfXform_t{0, 1, -1, 0, 0, 0};
  player.TranslateCoords(10, 0, &p);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 10);
}

TEST(EmfRecords, WindowOriginAndWorldTransformRecords) {
  // Transform records hold floats, while the builder takes integers, so the float's bits are
  // copied unchanged; a cast would convert the value instead.
  auto f = [](float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return int64_t(bits);
  };
  EmfBuilder b;
  // The origin of 100, 50 moves the rectangle by a tenth of itself, 10 and 5, and leaves its size
  // of 20 x 10 alone.
  b.Record(10, {100, 50}).Record(43, {100, 50, 120, 60});
  EXPECT_EQ(PlayEmf(b).figures, "FillRect{90,45,20,10};DrawRect{90,45,20,10};");
  EmfBuilder t;
  // Mode 2 applies the new transform before the current one: the corner (0,0) moves to (10,0) and
  // doubles to (20,0), and (10,10) ends at (40,20).
  t.Record(35, {f(2), f(0), f(0), f(2), f(0), f(0)})
      .Record(36, {f(1), f(0), f(0), f(1), f(10), f(0), 2})  // the record's translation scaled: +20
      .Record(43, {0, 0, 10, 10});
  EXPECT_EQ(PlayEmf(t).figures, "FillRect{20,0,20,20};DrawRect{20,0,20,20};");
  EmfBuilder u;
  // Mode 3 applies it after the current one: (0,0) stays put when doubled and then moves to
  // (10,0), while (10,10) ends at (30,20).
  u.Record(35, {f(2), f(0), f(0), f(2), f(0), f(0)})
      .Record(36, {f(1), f(0), f(0), f(1), f(10), f(0), 3})  // after the scale: +10
      .Record(43, {0, 0, 10, 10});
  EXPECT_EQ(PlayEmf(u).figures, "FillRect{10,0,20,20};DrawRect{10,0,20,20};");
  EmfBuilder reset;
  // Mode 1 goes back to the identity and ignores the six values. Had the zeros been used, the
  // rectangle would have collapsed; had the doubling stayed, it would be 20 x 20.
  reset.Record(35, {f(2), f(0), f(0), f(2), f(0), f(0)}).Record(36, {0, 0, 0, 0, 0, 0, 1}).Record(43, {0, 0, 10, 10});
  EXPECT_EQ(PlayEmf(reset).figures, "FillRect{0,0,10,10};DrawRect{0,0,10,10};");
}

TEST(EmfRecords, StockObjectsSetTheBrushOrPen) {
  struct Case {
    uint32_t stock;
    const char* expect;  // a call made before the rectangle
  };
  // The high bit marks a stock number rather than an index into the object table. The same record
  // sets a brush or a pen, depending on that number.
  const Case cases[] = {
      {0x80000003, "Brush1,0;Fg64/64/64;"},
      {0x80000005, "Brush0,0;Fg255/255/255;"},
      {0x80000008, "Pen0,1,1;"},
      {0x80000006, "Pen1,1,1;Fg255/255/255;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stock);
    EmfBuilder b;
    b.Record(37, {c.stock}).Record(43, {20, 10, 100, 50});
    EXPECT_NE(All(PlayEmf(b)).find(c.expect), std::string::npos) << All(PlayEmf(b));
  }
  // A stock number that is no brush or pen changes nothing: the initial null brush stays.
  EmfBuilder b;
  b.Record(37, {0x8000000A}).Record(43, {20, 10, 100, 50});
  EXPECT_NE(All(PlayEmf(b)).find("Brush0,0;"), std::string::npos);
}

TEST(EmfRecords, ObjectsPensBrushesAndFonts) {
  EmfBuilder b;
  // The index and five metrics take 24 bytes, the style bytes 8 and the face name, 32 UTF-16
  // units, 64: together 96. The zero padding also terminates the name.
  std::vector<uint8_t> font;
  for (int64_t v : {1, -30, 0, 0, 0, 400}) Put32(&font, uint32_t(v));
  for (int v : {0, 0, 0, 0, 0, 0, 0, 0x12}) font.push_back(uint8_t(v));
  for (char c : std::string("Georgia")) Put16(&font, uint8_t(c));
  font.resize(96 + 8, 0);
  // No select record follows, so the calls expected below show that making an object also puts it
  // to use. The font reuses the pen's index 1, and the pen must still appear.
  b.Record(38, {1, 0, 5, 0, 0x0000FF})   // pen width (5, 0): 5 pixels
      .Record(39, {2, 2, 0x00FF00, 3})    // hatched brush, hatch 3
      .Raw(82, font)
      .Record(43, {20, 10, 100, 50});
  const std::string all = All(PlayEmf(b));
  // Colours keep red in the lowest byte, so 0x0000FF is expected as 255/0/0.
  EXPECT_NE(all.find("Pen1,5,5;Fg255/0/0;"), std::string::npos) << all;
  EXPECT_NE(all.find("Brush2,2;Fg0/255/0;"), std::string::npos) << all;
  EXPECT_NE(all.find("Font(Georgia,2,30,--)"), std::string::npos) << all;
  // A negative index makes no object.
  EmfBuilder n;
  n.Record(38, {-1, 0, 5, 0, 0x0000FF}).Record(43, {20, 10, 100, 50});
  EXPECT_EQ(All(PlayEmf(n)).find("Pen1,5,5"), std::string::npos);
}

TEST(EmfRecords, DeletingBeyondTheTableEndsThePicture) {
  EmfBuilder b;
  b.Record(38, {1, 0, 1, 0, 0}).Record(39, {2, 0, 0, 0}).Record(40, {1}).Record(40, {-3}).Record(40, {20});
  const Played played = PlayEmf(b);
  EXPECT_EQ(played.result, generalErrIndexOutOfRange);
  // A failed picture reports 100 too, because Abandon sets it; a caller that loops on the
  // percentage therefore stops.
  EXPECT_EQ(played.percentDone, 100u);
  EmfBuilder c;
  // Nothing was ever made at index 15, but it lies within the table, so deleting it is no error
  // and playing goes on.
  c.Record(40, {15}).Record(43, {20, 10, 100, 50});
  EXPECT_EQ(PlayEmf(c).result, NO_ERROR);
}

// Builds the data that follows a text record's type and size. Offsets count from the start of the
// record, so the characters begin at 8 + 17 * 4 = 76, and any other offset passed in points away
// from them on purpose.
std::vector<uint8_t> TextRecord(int x, int y, int count, int offset, const std::vector<uint8_t>& chars) {
  std::vector<uint8_t> d;
  for (int i = 0; i < 7; ++i) Put32(&d, 0);
  Put32(&d, uint32_t(x));
  Put32(&d, uint32_t(y));
  Put32(&d, uint32_t(count));
  Put32(&d, uint32_t(offset));
  for (int i = 0; i < 6; ++i) Put32(&d, 0);
  d.insert(d.end(), chars.begin(), chars.end());
  d.resize(d.size() + 8, 0);  // the spacing array
  return d;
}

TEST(EmfRecords, TextBecomesUtf8) {
  struct Case {
    const char* what;
    uint32_t type;
    std::vector<uint8_t> data;
    const char* text;
  };
  // The expected text is UTF-8 in hexadecimal: E9 becomes C3 A9. The last three cases must draw
  // nothing and still succeed; 76 + 0x7FFFFFFF would also overflow a signed 32-bit sum.
  const std::vector<Case> cases = {
      {"EXTTEXTOUTA as Latin-1", 83, TextRecord(7, 5, 2, 76, {0x41, 0xC4}), "Text(41C384,0,2,enc11)(7,5);"},
      {"EXTTEXTOUTW", 84, TextRecord(7, 5, 2, 76, {0x41, 0x00, 0xE9, 0x00}), "Text(41C3A9,0,2,enc11)(7,5);"},
      {"EXTTEXTOUTW's euro sign becomes a question mark", 84, TextRecord(7, 5, 2, 76, {0xAC, 0x20, 0x41, 0x00}),
       "Text(3F41,0,2,enc11)(7,5);"},
      {"a string offset past the record", 84, TextRecord(7, 5, 2, 4000, {0x41, 0x00}), ""},
      {"a string offset inside the record's header", 84, TextRecord(7, 5, 2, 8, {0x41, 0x00}), ""},
      {"a count past the record", 83, TextRecord(7, 5, 0x7FFFFFFF, 76, {0x41}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmfBuilder b;
    b.Raw(c.type, c.data);
    const Played played = PlayEmf(b);
    EXPECT_EQ(played.result, NO_ERROR);
    EXPECT_EQ(played.figures, c.text);
  }
}

// Builds the data of a bitmap record. Its 18 words and the 8 bytes of type and size put the bitmap
// at offset 80, so the whole record is 80 + dibBytes long. dibBytes must be at least 4 to keep the
// header size word of 40.
std::vector<uint8_t> StretchDibits(int x, int y, int w, int h, size_t dibBytes) {
  std::vector<uint8_t> d;
  for (int i = 0; i < 4; ++i) Put32(&d, 0);
  Put32(&d, uint32_t(x));
  Put32(&d, uint32_t(y));
  for (int i = 0; i < 4; ++i) Put32(&d, 0);
  Put32(&d, 80);  // bitmap information offset
  for (int i = 0; i < 5; ++i) Put32(&d, 0);
  Put32(&d, uint32_t(w));
  Put32(&d, uint32_t(h));
  std::vector<uint8_t> dib;
  Put32(&dib, 40);
  dib.resize(dibBytes, 0);
  d.insert(d.end(), dib.begin(), dib.end());
  return d;
}

TEST(EmfRecords, BitmapsAreShownInPlaceAndLargeRecordsGetTheirOwnBuffer) {
  EmfBuilder b;
  // The records are 180 and exactly 20000 bytes long, one far below and one above the 10000-byte
  // buffer the player starts with.
  b.Raw(81, StretchDibits(20, 10, 80, 40, 100)).Raw(81, StretchDibits(20, 10, 80, 40, 20000 - 80)).Record(43, {0, 0, 1, 1});
  test::MemoryStream stream(b.Bytes());
  LoggingCanvas* canvas = new LoggingCanvas();
  // The player is driven directly, one record per call, since the entry point would hide its
  // buffer size.
  DEMFPlayer* player = new DEMFPlayer();
  DRect destination = {0, 0, 200, 100};
  ASSERT_EQ(player->Init(&stream, &destination, canvas), NO_ERROR);
  unsigned done = 0;
  ASSERT_EQ(player->Play(&done, false), NO_ERROR);
  EXPECT_EQ(player->recordBytes, 10000u);
  ASSERT_EQ(player->Play(&done, false), NO_ERROR);
  EXPECT_EQ(player->recordBytes, 20000u);
  ASSERT_EQ(player->Play(&done, false), NO_ERROR);
  // The small rectangle record leaves the larger buffer in place.
  EXPECT_EQ(player->recordBytes, 20000u);
  ASSERT_EQ(player->Play(&done, true), NO_ERROR);
  EXPECT_EQ(done, 100u);
  // The bitmap's byte count runs from its header to the end of the record: 20000 - 80 = 19920.
  EXPECT_EQ(canvas->Only({"Bitmap"}),
            "Bitmap{20,10,80,40}type2,bytes100,first40,rot1;Bitmap{20,10,80,40}type2,bytes19920,first40,rot1;");
  delete player;
  canvas->ReleaseCanvas();
  // EMR_STRETCHBLT without a source fills with the brush when the background is opaque.
  EmfBuilder s;
  std::vector<uint8_t> blt;
  for (int i = 0; i < 4; ++i) Put32(&blt, 0);
  for (int v : {20, 10, 80, 40}) Put32(&blt, uint32_t(v));
  blt.resize(100, 0);
  s.Record(39, {1, 0, 0x0000FF, 0}).Raw(77, blt);
  EXPECT_EQ(PlayEmf(s).figures, "FillRect{20,10,80,40};");
  EmfBuilder t;
  // Background mode 1 is transparent, and the same record then draws nothing.
  t.Record(18, {1}).Raw(77, blt);
  EXPECT_EQ(PlayEmf(t).figures, "");
}

TEST(EmfRecords, MalformedPicturesEndInACodeOrAreSkipped) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    BrmResult result;
    const char* figures;
  };
  const char* kRect = "FillRect{20,10,80,40};DrawRect{20,10,80,40};";
  // Puts the malformed record before a good rectangle: if that rectangle is drawn, the bad record
  // was skipped and playing went on.
  auto with = [](void (*add)(EmfBuilder*)) {
    EmfBuilder b;
    add(&b);
    b.Record(43, {20, 10, 100, 50});
    return b.Bytes();
  };
  EmfBuilder plain;
  plain.Record(43, {20, 10, 100, 50});
  std::vector<uint8_t> shortHeader = plain.Bytes();
  // The size follows the four-byte type, so byte 4 is its lowest byte.
  shortHeader[4] = 80;
  std::vector<uint8_t> noSignature = plain.Bytes();
  // The signature comes after the type, the size and two rectangles of 16 bytes each: 8 + 32 = 40.
  noSignature[40] = 'X';
  // A size under 8 cannot cover the record's own type and size, so it is an error, while data too
  // short for its record type only loses that record. Without an end record the picture fails, but
  // what was drawn before stays.
  const std::vector<Case> cases = {
      {"a header under 88 bytes", shortHeader, generalErrNotImplemented, ""},
      {"a header without its signature", noSignature, generalErrNotImplemented, ""},
      {"a record size under 8", with([](EmfBuilder* b) { b->SizedRaw(43, 4, {}); }), graphicsErrUnknownError, ""},
      {"a record size of 2 GB ends the picture", with([](EmfBuilder* b) { b->SizedRaw(43, 0x80000000u, {1, 2}); }), NO_ERROR, ""},
      {"a rectangle short of its data", with([](EmfBuilder* b) { b->Record(43, {1, 2}); }), NO_ERROR, kRect},
      {"a point count past the record", with([](EmfBuilder* b) { b->Record(3, {0, 0, 0, 0, 500, 1, 2}); }), NO_ERROR, kRect},
      {"a bitmap offset of 0", with([](EmfBuilder* b) { b->Raw(81, std::vector<uint8_t>(72, 0)); }), NO_ERROR, kRect},
      {"a font record of its index alone", with([](EmfBuilder* b) { b->Record(82, {1}); }), NO_ERROR, kRect},
      {"a zero pixel size", [] {
         // With no reference pixels the frame has no usable scale; the rectangle is left out and
         // the picture still succeeds.
         EmfBuilder b(DRect{0, 0, 2000, 1000}, 0, 0, 10, 10);
         b.Record(43, {20, 10, 100, 50});
         return b.Bytes();
       }(), NO_ERROR, ""},
      {"a zero frame", [] {
         EmfBuilder b(DRect{0, 0, 0, 0});
         b.Record(43, {20, 10, 100, 50});
         return b.Bytes();
       }(), NO_ERROR, ""},
      {"a transform that is not finite", with([](EmfBuilder* b) {
         // 0x7F800000 is the bit pattern of infinity, so the rectangle's corners do not map to
         // finite points and it is not drawn.
         b->Record(35, {0x7F800000, 0, 0, 0x7F800000, 0, 0});
       }), NO_ERROR, ""},
      {"no end record", plain.Bytes(false), streamErrBeyondData, kRect},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Played played = PlayBytes(RenderEMFGraphic, c.bytes);
    EXPECT_EQ(played.result, c.result);
    EXPECT_EQ(played.percentDone, 100u);
    EXPECT_EQ(played.figures, c.figures);
  }
}

TEST(EmfRecords, InformationIsTheFrameInHundredthsOfAMillimetre) {
  // The last two values are the width and height, not the right and bottom edges, so the origin of
  // 100, 200 is not subtracted from the size.
  EmfBuilder b(DRect{100, 200, 5917, 5291});
  test::MemoryStream stream(b.Bytes());
  unsigned w = 0, h = 0, d = 0;
  EXPECT_EQ(GetEMFGraphicInfo(&stream, &w, &h, &d), NO_ERROR);
  EXPECT_EQ(w, 5917u);
  EXPECT_EQ(h, 5291u);
  EXPECT_EQ(d, 8u);
  // The size query must leave no reference to the stream behind once its local player is
  // destroyed.
  EXPECT_EQ(stream.refs, 1);
}

}  // namespace
}  // namespace officina::metafiletest
