// Plays the records of an enhanced metafile onto a canvas: the picture's frame is mapped onto the
// destination rectangle (through the world transform when the picture sets one), and the records
// that draw shapes, text and bitmaps are carried out. Other records are read and skipped.
#pragma once

#include <cstdint>

#include "platform/core/DByteView.h"
#include "platform/metafiles/DEMFParser.h"
#include "platform/metafiles/DMFPlayer.h"

class DEMFPlayer : public DMFPlayer {
 public:
  // Records up to this size share one buffer; a larger one gets a buffer of its own size.
  static constexpr unsigned kRecordCapacity = 10000;

  DEMFPlayer();
  ~DEMFPlayer();

  // destination and canvas may be null: the picture's information only.
  BrmResult Init(IBrmStream* stream, DRect* destination, ICanvas* canvas);
  BrmResult Play(unsigned int* percentDone, bool playAll);
  // The frame's size in hundredths of a millimetre, depth 8.
  BrmResult GetInfo(unsigned int* width, unsigned int* height, unsigned int* depth);
  BrmResult TranslateCoords(int x, int y, double* dx, double* dy) const;
  BrmResult TranslateCoords(int x, int y, DPoint* point) const;
  BrmResult ReadPoint(const unsigned char* p, DPoint* point) const;
  // left, top, right, bottom at p.
  BrmResult ReadRect(const unsigned char* p, DRect* rect) const;
  // A 32-bit count at p, then count pairs of 32-bit (long) or 16-bit x, y; the caller checked that
  // they lie inside the record. Mapped into a new array freed by the caller with free.
  BrmResult GetLongPointArray(const unsigned char* p, unsigned int* count, DPoint** points) const;
  BrmResult GetPointArray(const unsigned char* p, unsigned int* count, DPoint** points) const;
  BrmResult HandleStretchDib(unsigned char* p, unsigned int size, ICanvas* target);
  BrmResult HandleStretchBlt(unsigned char* p, unsigned int size, ICanvas* target);
  BrmResult BoundsScan() { return NO_ERROR; }

  // The record loop's steps.
  BrmResult NextRecord();
  BrmResult PlayRecord();

  DEMFParser* parser = nullptr;
  unsigned char* record = nullptr;
  uint32_t capacity = 0;     // bytes asked of the parser
  uint32_t recordBytes = 0;  // the buffer's allocation
  uint32_t type = 0;         // the current record's type and data bytes
  uint32_t dataBytes = 0;
  wmfObject_t scratch;
  bool statePushed = false;
  bool finished = false;

 private:
  bool CanMap() const;
  BrmResult PlayShape(const DByteView& view);
  BrmResult PlayPoints(const DByteView& view, bool closed, bool longPoints);
  BrmResult PlayText(const DByteView& view);
  BrmResult PlayBitBlt(const DByteView& view);
  void PlayObject(const DByteView& view);
  void SelectObject(uint32_t index);
  DRect MapBox(int32_t x, int32_t y, int32_t width, int32_t height) const;
};
