// What the metafile tests share: builders that write small WMF and EMF pictures record by record, and
// a canvas that logs every call a player makes, as the player makes it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/core/VString.h"
#include "platform/metafiles/DEMFPlayer.h"
#include "platform/metafiles/DWMFPlayer.h"
#include "platform/metafiles/MetafileEntryPoints.h"
#include "testsupport/MemoryStream.h"
#include "testsupport/RecordingCanvas.h"

namespace officina::metafiletest {

// Builds WMF and EMF pictures as bytes in memory, plays them through an entry point and keeps what
// the player asked of the canvas as text. The two builders append records and can be chained;
// Bytes() puts a header in front and, unless told otherwise, an end record behind, and leaves the
// builder unchanged, so one builder can yield several variants. PlayBytes wraps the bytes in a
// stream, lends the player a fresh LoggingCanvas and copies the log into a Played. Multi-byte
// values go out low byte first, whatever the host's byte order.
inline void Put16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(uint8_t(v));
  out->push_back(uint8_t(v >> 8));
}
inline void Put32(std::vector<uint8_t>* out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A Windows metafile: the 18-byte header (optionally after a placeable header), then records.
class WmfBuilder {
 public:
  // Parameters as 16-bit words.
  WmfBuilder& Record(uint16_t function, const std::vector<int>& words) {
    std::vector<uint8_t> bytes;
    // The mask keeps the low 16 bits, so negative parameters can be given as they are: -1 is
    // written as FFFF.
    for (int w : words) Put16(&bytes, uint32_t(w) & 0xFFFF);
    return Raw(function, bytes);
  }
  WmfBuilder& Raw(uint16_t function, const std::vector<uint8_t>& parameters) {
    std::vector<uint8_t> bytes = parameters;
    if (bytes.size() % 2) bytes.push_back(0);
    // The size counts 16-bit words and includes the record's own size and function, three words.
    // Four parameter words therefore make a record of 7, and an odd byte count has been padded
    // first because half a word cannot be expressed.
    const uint32_t words = uint32_t(3 + bytes.size() / 2);
    Put32(&records, words);
    Put16(&records, function);
    records.insert(records.end(), bytes.begin(), bytes.end());
    if (words > largest) largest = words;
    return *this;
  }
  // The record size field given as it stands.
  WmfBuilder& SizedRecord(uint32_t words, uint16_t function, const std::vector<uint8_t>& parameters) {
    // Neither pads nor updates largest, so the stated size may disagree with the bytes that follow
    // while the header still announces the biggest record added through Raw.
    Put32(&records, words);
    Put16(&records, function);
    records.insert(records.end(), parameters.begin(), parameters.end());
    return *this;
  }
  std::vector<uint8_t> Bytes(bool placeable = false, bool end = true, uint16_t headerWords = 9) const {
    std::vector<uint8_t> out;
    if (placeable) {
      Put32(&out, 0x9AC6CDD7);
      // Nine words after the 4-byte key bring this header to 22 bytes. The two nonzero words would
      // change the scale of the drawing if a player used them, which is what lets a test show that
      // they are ignored.
      for (int i = 0; i < 9; ++i) Put16(&out, i == 3 ? 1000 : (i == 5 ? 1440 : 0));
    }
    // The fields from here to the records take 18 bytes, the 9 words that headerWords states by
    // default. Another headerWords alters only the stated number; the layout stays the same.
    Put16(&out, 1);
    Put16(&out, headerWords);
    Put16(&out, 0x0300);
    Put32(&out, 0);
    Put16(&out, 16);
    // A nonzero override wins over the size gathered by Raw; 0 means there is no override, so a
    // largest record of 0 cannot be asked for.
    Put32(&out, largestOverride ? largestOverride : (largest > 3 ? largest : 3));
    Put16(&out, 0);
    out.insert(out.end(), records.begin(), records.end());
    if (end) {
      // The end record is the smallest possible, three words with function 0 and no parameters.
      // Without it the stream simply stops after the last record.
      Put32(&out, 3);
      Put16(&out, 0);
    }
    return out;
  }
  std::vector<uint8_t> records;
  uint32_t largest = 3;
  uint32_t largestOverride = 0;
};

// An enhanced metafile: a header record with the frame and reference device given, then records.
class EmfBuilder {
 public:
  // The frame is in hundredths of a millimetre. By default it is 20 x 10 mm, and the device has
  // 100 pixels on 10 mm, so the picture comes to 200 x 100 pixels, the size of PlayBytes's default
  // destination.
  EmfBuilder(DRect frame = DRect{0, 0, 2000, 1000}, int pixelsX = 100, int pixelsY = 100, int mmX = 10,
             int mmY = 10)
      : frame(frame), pixelsX(pixelsX), pixelsY(pixelsY), mmX(mmX), mmY(mmY) {}
  // The values are 64 bits wide so that a list can mix -1 and 0xFFFFFFFF without a narrowing
  // error; both end up as the same four bytes.
  EmfBuilder& Record(uint32_t type, const std::vector<int64_t>& values) {
    std::vector<uint8_t> bytes;
    for (int64_t v : values) Put32(&bytes, uint32_t(v));
    return Raw(type, bytes);
  }
  EmfBuilder& Raw(uint32_t type, const std::vector<uint8_t>& data) {
    // Sizes here are in bytes, not words, and include the 8 bytes of type and size. Nothing is
    // padded, so the caller must supply data in multiples of four if the records are to stay
    // aligned.
    return SizedRaw(type, uint32_t(8 + data.size()), data);
  }
  EmfBuilder& SizedRaw(uint32_t type, uint32_t size, const std::vector<uint8_t>& data) {
    Put32(&records, type);
    Put32(&records, size);
    records.insert(records.end(), data.begin(), data.end());
    return *this;
  }
  // The fixed fields add up to 88 bytes. A larger headerSize is filled with zeros, up to 4096
  // bytes; a smaller one changes the stated size only, and the 88 bytes are still written.
  std::vector<uint8_t> Bytes(bool end = true, uint32_t headerSize = 88) const {
    std::vector<uint8_t> out;
    Put32(&out, 1);
    Put32(&out, headerSize);
    for (int v : {0, 0, 100, 100}) Put32(&out, uint32_t(v));
    // The header holds edges, not sizes, hence the sums for right and bottom.
    for (int v : {frame.x, frame.y, frame.x + frame.width, frame.y + frame.height}) Put32(&out, uint32_t(v));
    Put32(&out, 0x464D4520);
    Put32(&out, 0x00010000);
    Put32(&out, 0);
    Put32(&out, 10);
    Put32(&out, 0);
    for (int i = 0; i < 3; ++i) Put32(&out, 0);
    for (int v : {pixelsX, pixelsY, mmX, mmY}) Put32(&out, uint32_t(v));
    while (out.size() < headerSize && out.size() < 4096) out.push_back(0);
    out.insert(out.end(), records.begin(), records.end());
    if (end) {
      Put32(&out, 14);
      Put32(&out, 20);
      for (int i = 0; i < 3; ++i) Put32(&out, 0);
    }
    return out;
  }
  DRect frame;
  int pixelsX, pixelsY, mmX, mmY;
  std::vector<uint8_t> records;
};

// Logs the calls of a player in its own terms: settings, figures with the coordinates handed over,
// text as UTF-8 with its count and encoding, and bitmaps with their destination and byte count.
class LoggingCanvas : public canvastest::RecordingCanvas {
 public:
  LoggingCanvas() {
    // The canvas gets a null font manager, and SetFont below answers by itself instead of passing
    // the font on.
    IBrmFontManager* none = nullptr;
    InitCanvasCore(kCanvasTypeImage, DRect{0, 0, 1000, 1000}, 32, &none, nullptr);
  }
  std::vector<std::string> calls;
  // RenderGraphic returns this after logging, so a test can make an embedded bitmap fail and still
  // see that it was asked for.
  BrmResult failBitmaps = NO_ERROR;

  // The calls whose text starts with one of the prefixes, joined by ";".
  std::string Only(std::initializer_list<const char*> prefixes) const {
    std::string out;
    for (const std::string& c : calls)
      for (const char* p : prefixes)
        if (c.rfind(p, 0) == 0) {
          out += c + ";";
          // Leaves after the first match, so a call that fits two prefixes is listed once. The
          // order of the calls is kept.
          break;
        }
    return out;
  }
  static std::string C(const DRGBValue* c) {
    return std::to_string(c->red) + "/" + std::to_string(c->green) + "/" + std::to_string(c->blue);
  }

  // The colour, brush, pen and anchor setters log first and then go on to the base class, while
  // the figure calls stop at the log. The player restores a pen set beforehand, so settings have
  // to reach the canvas's own state.
  BrmResult SetForegroundColor(DRGBValue* c) override {
    calls.push_back("Fg" + C(c));
    return RecordingCanvas::SetForegroundColor(c);
  }
  BrmResult SetBackgroundColor(DRGBValue* c) override {
    calls.push_back("Bg" + C(c));
    return RecordingCanvas::SetBackgroundColor(c);
  }
  BrmResult SetBrush(unsigned short* style, unsigned short* hatch) override {
    calls.push_back("Brush" + std::to_string(*style) + "," + std::to_string(*hatch));
    return RecordingCanvas::SetBrush(style, hatch);
  }
  BrmResult SetPen(unsigned short* style, unsigned int w, unsigned int h) override {
    calls.push_back("Pen" + std::to_string(*style) + "," + std::to_string(w) + "," + std::to_string(h));
    return RecordingCanvas::SetPen(style, w, h);
  }
  BrmResult SetFont(const DFontSpec& spec, bool* exact) override {
    char name[64] = {0};
    if (spec.name != nullptr) spec.name->GetString(name, sizeof(name));
    calls.push_back(std::string("Font(") + name + "," + std::to_string(spec.kind) + "," +
                    std::to_string(spec.size) + "," + (spec.bold ? "b" : "-") + (spec.italic ? "i" : "-") + ")");
    if (exact != nullptr) *exact = true;
    return NO_ERROR;
  }
  BrmResult SetTextAnchorPoint(CanvasTextAnchorPoint anchor) override {
    calls.push_back("Anchor" + std::to_string(anchor));
    return RecordingCanvas::SetTextAnchorPoint(anchor);
  }
  BrmResult DrawCharsAt(VString* text, unsigned start, unsigned count, DPoint* at) override {
    const char* narrow = nullptr;
    const unsigned short* wide = nullptr;
    text->GetStringPointer(&narrow, &wide);
    std::string bytes;
    // Dumps the whole string whatever start and count say; a string with no narrow form gives an
    // empty dump.
    for (unsigned i = 0; narrow != nullptr && i < text->GetNumBytes(); ++i) {
      char hex[4];
      // Without the cast to uint8_t a byte such as E9 would be sign-extended where char is signed,
      // and the four-byte buffer would cut FFFFFFE9 to FFF.
      std::snprintf(hex, sizeof(hex), "%02X", unsigned(uint8_t(narrow[i])));
      bytes += hex;
    }
    calls.push_back("Text(" + bytes + "," + std::to_string(start) + "," + std::to_string(count) + ",enc" +
                    std::to_string(text->GetEncoding()) + ")" + P(at));
    return NO_ERROR;
  }
  BrmResult FillRect(DRect* r, unsigned short) override { return Call("FillRect" + R(r)); }
  BrmResult DrawRect(DRect* r, unsigned short) override { return Call("DrawRect" + R(r)); }
  BrmResult FillEllipse(DRect* r) override { return Call("FillEllipse" + R(r)); }
  BrmResult DrawEllipse(DRect* r) override { return Call("DrawEllipse" + R(r)); }
  BrmResult DrawLine(DPoint* a, DPoint* b) override { return Call("Line" + P(a) + P(b)); }
  BrmResult DrawArc(DRect* r, DPoint* a, DPoint* b) override { return Call("Arc" + R(r) + P(a) + P(b)); }
  BrmResult DrawPie(DRect* r, DPoint* a, DPoint* b) override { return Call("DrawPie" + R(r) + P(a) + P(b)); }
  BrmResult FillPie(DRect* r, DPoint* a, DPoint* b) override { return Call("FillPie" + R(r) + P(a) + P(b)); }
  BrmResult DrawChord(DRect* r, DPoint* a, DPoint* b) override { return Call("DrawChord" + R(r) + P(a) + P(b)); }
  BrmResult FillChord(DRect* r, DPoint* a, DPoint* b) override { return Call("FillChord" + R(r) + P(a) + P(b)); }
  BrmResult FillPolygon(unsigned short n, DPoint* p, DFillMode mode) override {
    return Call("FillPolygon" + std::to_string(mode) + Points(n, p));
  }
  BrmResult DrawPolygon(unsigned short n, DPoint* p) override { return Call("DrawPolygon" + Points(n, p)); }
  BrmResult DrawPolyLine(unsigned short n, DPoint* p) override { return Call("PolyLine" + Points(n, p)); }
  BrmResult RenderGraphic(DGraphicParams* params) override {
    unsigned size = 0, position = 0;
    params->stream->GetSize(&size);
    params->stream->Tell(&position);
    uint8_t first = 0;
    unsigned got = 0;
    // Reading one byte from the current position shows where the player's stream begins: a DIB
    // with a 40-byte header gives 40. The byte stays 0 if nothing could be read.
    params->stream->Read(1, &first, &got);
    Call("Bitmap" + R(params->destRect) + "type" + std::to_string(params->type) + ",bytes" + std::to_string(size) +
         ",first" + std::to_string(first) + ",rot" + std::to_string(params->rotate180));
    return failBitmaps;
  }

 private:
  static std::string Points(unsigned n, const DPoint* p) {
    std::string out = ":";
    for (unsigned i = 0; i < n; ++i) out += P(&p[i]);
    return out;
  }
  BrmResult Call(const std::string& line) {
    calls.push_back(line);
    return NO_ERROR;
  }
};

struct Played {
  BrmResult result;
  unsigned percentDone;
  std::string figures;  // the figure, text and bitmap calls
  std::vector<std::string> calls;
};

// Plays the bytes through the entry point into the destination on a fresh logging canvas.
template <typename Render>
Played PlayBytes(Render render, const std::vector<uint8_t>& bytes, DRect destination = DRect{0, 0, 200, 100}) {
  test::MemoryStream stream(bytes);
  LoggingCanvas* canvas = new LoggingCanvas();
  DGraphicParams params = {};
  params.stream = &stream;
  params.destRect = &destination;
  Played played;
  played.result = render(&params, canvas);
  played.percentDone = params.percentDone;
  // The prefixes leave out colours, brushes, pens, fonts and anchors, so a test can compare
  // figures without listing the settings around them; those remain in calls.
  played.figures = canvas->Only({"Fill", "Draw", "Line", "Arc", "PolyLine", "Text", "Bitmap"});
  // The log must be copied before the canvas is released on the next line.
  played.calls = canvas->calls;
  canvas->ReleaseCanvas();
  return played;
}

}  // namespace officina::metafiletest
