// Plays the records of a Windows metafile onto a canvas: the window (origin and extent) is mapped
// onto the destination rectangle, and the records that draw shapes, text and bitmaps are carried out
// with the pens, brushes and fonts the picture made. Other records are read and skipped.
#pragma once

#include <cstdint>

#include "platform/core/DByteView.h"
#include "platform/metafiles/DMFPlayer.h"
#include "platform/metafiles/DWMFParser.h"

class DWMFPlayer : public DMFPlayer {
 public:
  DWMFPlayer();
  ~DWMFPlayer();

  // destination and canvas may be null: the picture's information only.
  BrmResult Init(IBrmStream* stream, DRect* destination, ICanvas* canvas);
  BrmResult Play(unsigned int* percentDone, bool playAll);
  // Always 1 x 1 at depth 8: nothing is taken from the picture.
  BrmResult GetInfo(unsigned int* width, unsigned int* height, unsigned int* depth);
  BrmResult TranslateCoords(short x, short y, double* dx, double* dy) const;
  BrmResult TranslateCoords(short x, short y, DPoint* point) const;
  // y then x at p.
  BrmResult ReadPoint(const unsigned char* p, DPoint* point) const;
  // bottom, right, top, left at p.
  BrmResult ReadRect(const unsigned char* p, DRect* rect) const;
  // count pairs x, y at p mapped into a new array, freed by the caller with free.
  BrmResult GetPointArray(const unsigned char* p, unsigned short count, DPoint** points) const;
  BrmResult HandleDibStretchBlt(unsigned char* p, unsigned int size, ICanvas* target);
  BrmResult HandleStretchDib(unsigned char* p, unsigned int size, ICanvas* target);
  BrmResult BoundsScan() { return NO_ERROR; }

  // The record loop's steps.
  BrmResult NextRecord();
  BrmResult PlayRecord();

  DWMFParser* parser = nullptr;
  uint16_t headerObjects = 0;
  unsigned char* record = nullptr;
  uint32_t capacityWords = 0;
  uint32_t recordBytes = 0;  // the buffer's allocation
  uint16_t function = 0;     // the current record's function and parameter bytes
  uint32_t parameterBytes = 0;
  uint32_t savedDepth = 0;  // contexts on the stack
  wmfObject_t scratch;
  bool statePushed = false;
  bool finished = false;

 private:
  bool CanMap() const { return dc.windowExtX != 0 && dc.windowExtY != 0; }
  BrmResult PlayShape(const DByteView& view);
  BrmResult PlayText(const DByteView& view);
  BrmResult PlayPolyPolygon(const DByteView& view);
  BrmResult PlayPoints(const DByteView& view, bool closed);
  void PlayObject(const DByteView& view);
  void PlayScaleViewport(const DByteView& view);
};
