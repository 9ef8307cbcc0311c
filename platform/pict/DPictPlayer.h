// Plays a PICT picture's opcodes onto a canvas, scaled from the picture frame into a destination
// rectangle in device pixels. It keeps the QuickDraw state (pen, patterns, colours, font, the last
// shapes, the origin) from opcode to opcode, reduces patterns to pen and brush styles, and hands pixel
// maps to the raster pipeline. Regions, clipping, transfer and pen modes, background patterns,
// highlighting, comments and font numbers are read past.
#pragma once

#include <cstdint>

#include "platform/canvas/CanvasTypes.h"
#include "platform/core/VString.h"
#include "platform/pict/DPictParser.h"
#include "platform/pict/PictTypes.h"

class ICanvas;
class IBrmStream;

class DPictPlayer {
 public:
  DPictPlayer();
  ~DPictPlayer();
  DPictPlayer(const DPictPlayer&) = delete;
  DPictPlayer& operator=(const DPictPlayer&) = delete;

  // destination (device pixels) and canvas may be null: then only the header is of use. With a
  // canvas, its state is pushed here and popped by the destructor.
  BrmResult Init(IBrmStream* stream, DRect* destination, ICanvas* canvas);
  // One opcode, or all that remain; percent becomes 100 once the picture has ended.
  BrmResult Play(unsigned int* percent, bool all);
  BrmResult GetInfo(unsigned int* width, unsigned int* height, unsigned int* depth);
  // A pixel-map opcode: its header, colour table, rectangles, mode and mask region as the flags say,
  // then its rows drawn into the mapped destination rectangle.
  BrmResult HandlePixData(bool baseAddress, bool colorTable, bool mode, bool maskRegion, ICanvas* canvas);

  // A destination coordinate or length as an integer, held well inside the int range.
  static int ToCoordinate(double value);
  // Coordinates: picture units to destination pixels.
  BrmResult ConvertPoint(short h, short v, DPoint* point);
  double ConvertWidth(double d);
  double ConvertHeight(double d);
  // The two points of an arc for the canvas: the end of the arc, then its start.
  BrmResult ConvertArc(pictArc_t* arc, DPoint* first, DPoint* second);

 private:
  BrmResult PlayOpcode(unsigned short opcode, bool* ended);
  BrmResult PlayStateOpcode(unsigned short opcode);
  BrmResult PlayTextOrLine(unsigned short opcode);
  BrmResult PlayShape(unsigned short opcode);
  BrmResult PlayRectShape(unsigned verb, DRect* last);
  BrmResult PlayOvalShape(unsigned verb);
  BrmResult PlayArcShape(unsigned verb);
  BrmResult PlayPolygonShape(unsigned verb);
  BrmResult PlayPixelOpcode(unsigned short opcode);
  BrmResult PlayReserved(unsigned short opcode);
  // Skips a size word s and the s - 2 bytes it counts; a size below least (which would not move
  // forward) is damage.
  BrmResult SkipSized(unsigned least);
  BrmResult SkipLengthWord();
  BrmResult SkipLengthLong();

  BrmResult ReadV2Header();
  BrmResult ReadPattern(uint8_t bytes[8], unsigned* bits, DBrush* brush, bool* known);
  BrmResult ReadPenPattern();
  BrmResult ReadFillPattern();
  BrmResult ReadPixPattern(DRGBValue* color);
  BrmResult ReadColor(DRGBValue* color);
  BrmResult ReadRGBColor(DRGBValue* color);
  BrmResult ReadPoint(DPoint* point);
  BrmResult ReadRect(DRect* rect);
  BrmResult ReadArc(pictArc_t* arc);
  BrmResult ReadPolygon(pictPolygon_t* polygon);
  BrmResult ReadDeltaH(DPoint* point);
  BrmResult ReadDeltaV(DPoint* point);
  BrmResult ReadDeltaHV(DPoint* point);
  BrmResult ReadUnsignedDeltaH(DPoint* point);
  BrmResult ReadUnsignedDeltaV(DPoint* point);
  BrmResult ReadUnsignedDeltaHV(DPoint* point);
  BrmResult HandleOriginShift();

  BrmResult InitCanvas();
  void GetBrush(pictDrawMethod_e method, DBrush* brush);
  BrmResult SetCanvas(ICanvas* target, pictDrawMethod_e method);

  BrmResult DrawLine(DPoint from, DPoint to);
  BrmResult DrawRect(DRect* rect);
  BrmResult FillRect(DRect* rect, pictDrawMethod_e method);
  BrmResult DrawEllipse(DRect* rect);
  BrmResult FillEllipse(DRect* rect, pictDrawMethod_e method);
  BrmResult DrawArc(pictArc_t* arc);
  BrmResult FillArc(pictArc_t* arc, pictDrawMethod_e method);
  BrmResult DrawPolygon(pictPolygon_t* polygon);
  BrmResult FillPolygon(pictPolygon_t* polygon, pictDrawMethod_e method);
  BrmResult PrepareFill(pictDrawMethod_e method);
  BrmResult SetString();

  ICanvas* canvas = nullptr;
  int16_t headerVersion = 0;
  DPictParser* parser = nullptr;
  DRect destination{0, 0, 0, 0};
  DRect frame{0, 0, 0, 0};
  int32_t originX = 0;
  int32_t originY = 0;
  DPoint penLocation{0, 0};
  DRect lastRect{0, 0, 0, 0};
  DRect lastRoundRect{0, 0, 0, 0};
  DRect lastOval{0, 0, 0, 0};
  pictPolygon_t lastPolygon{nullptr, 0};
  pictArc_t lastArc{{0, 0, 0, 0}, 0, 0};
  DPoint textLocation{0, 0};
  uint16_t penStyle = 1;
  uint32_t penWidth = 4;
  uint32_t penHeight = 4;
  uint16_t textSize = 12;
  bool bold = false;
  bool italic = false;
  VString fontName;
  uint32_t fontKind = 2;
  DBrush penBrush{1, 0};
  DBrush fillBrush{1, 0};
  DRGBValue foreground{0, 0, 0, 0};
  DRGBValue background{0, 0, 0, 0};
  bool statePushed = false;
  bool finished = false;
};
