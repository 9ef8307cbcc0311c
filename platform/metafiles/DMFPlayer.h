// What the WMF and EMF players share: the drawing state of a metafile, its conversion into canvas
// settings, the mapping of lengths into destination pixels, the object table and the drawing of
// figures. A player never touches pixels; everything goes through ICanvas.
#pragma once

#include <cstdint>

#include "platform/canvas/ICanvas.h"
#include "platform/core/DList.h"
#include "platform/core/DStack.h"
#include "platform/core/VString.h"
#include "platform/metafiles/MetafileTypes.h"

class DMFPlayer {
 public:
  // The object table never holds more entries than this; an object made beyond it is still current
  // but cannot be selected again. Saved device contexts are limited the same way.
  static constexpr uint32_t kMaxObjects = 4096;
  static constexpr uint32_t kMaxSavedContexts = 1024;

  DMFPlayer();
  ~DMFPlayer();
  DMFPlayer(const DMFPlayer&) = delete;
  DMFPlayer& operator=(const DMFPlayer&) = delete;

  static DRGBValue ConvertColor(unsigned int colorref);
  BrmResult ConvertBrush(DBrush* brush, DRGBValue* colour);
  BrmResult ConvertPen(DPen* pen, DRGBValue* colour);
  BrmResult ConvertFont(VString* name, IBrmFontManager::FontKind* kind, double* height, bool* bold, bool* italic);
  BrmResult SetCanvasProperties(ICanvas* canvas);
  DFillMode GetFillMode() const;
  double PixelSize() const;
  double TranslateWidth(double w) const;
  double TranslateHeight(double h) const;
  static BrmResult ModifyWorldTransform(wmfXform_t* xform, const wmfXform_t* with, unsigned int mode);
  static BrmResult MassageDestRect(DRect* rect, ICanvas* canvas);
  BrmResult AddToObjectList(const wmfObject_t* object, unsigned int* index);

  BrmResult RenderRect(DRect* rect, ICanvas* canvas);
  BrmResult RenderEllipse(DRect* rect, ICanvas* canvas);
  BrmResult RenderPolygon(unsigned short count, DPoint* points, ICanvas* canvas);
  BrmResult RenderArc(DRect* rect, DPoint* p, DPoint* q, ICanvas* canvas);
  BrmResult RenderPie(DRect* rect, DPoint* p, DPoint* q, ICanvas* canvas);
  BrmResult RenderChord(DRect* rect, DPoint* p, DPoint* q, ICanvas* canvas);

  // Grows each window extent to the absolute span between the two points when the span is larger
  // (y1 negated first in mapping mode 3).
  BrmResult GetMaximumWinExtent(int x1, int y1, int x2, int y2);

  // Helpers of the two players.
  // A create-record's object: current at once, and stored in the first free slot.
  void MakePen(uint16_t style, int32_t logicalWidth, uint32_t color);
  void MakeBrush(uint16_t style, uint32_t color, uint16_t hatch);
  void MakeFont(const wmfFont_t& font);
  // Copies the stored object at index into the current pen, brush or font; a free slot or an index the
  // table does not hold selects nothing.
  void SelectStoredObject(uint32_t index);
  // Marks the slot free; generalErrIndexOutOfRange when the table does not hold it.
  BrmResult FreeObject(uint32_t index);
  // The text of a record drawn at a destination point, after the canvas properties and the text colour.
  BrmResult DrawText(const char* utf8, unsigned bytes, VString::EncodeType encoding, unsigned count, DPoint* at);
  // The DIB inside the record buffer drawn into the destination rectangle through a pointer stream.
  BrmResult DrawEmbeddedBitmap(uint8_t* dib, unsigned size, const DRect& rect);
  // Maps the anchor bits of a text-align record onto the canvas.
  BrmResult SetTextAlign(uint32_t flags);
  // Ends a mapped value as a canvas coordinate: truncated toward zero, clamped to the integer range,
  // 0 when not a number.
  static int ToCanvas(double value);

  ICanvas* canvas = nullptr;
  DRect destination = {0, 0, 0, 0};
  uint32_t backgroundColor = 0x00FFFFFF;
  int32_t mappingMode = 8;
  uint16_t polyFillMode = 1;
  uint32_t backgroundMode = 2;
  uint32_t textColor = 0;
  wmfBrush_t currentBrush = {1, 0, 0};
  wmfPen_t currentPen = {0, 1.0, 1.0, 0};
  wmfFont_t currentFont;
  double pixelWidth = 1.0;
  double pixelHeight = 1.0;
  DList<wmfObject_t> objects;
  wmfDC_t dc;
  DStack<wmfDC_t> savedContexts;
};
