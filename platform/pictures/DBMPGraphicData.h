// Row source of BMP files and device-independent bitmaps: uncompressed, run-length coded (RLE8, RLE4)
// or with bit-field masks, 1 to 32 bits per pixel.
//
// Rows of an ordinary (bottom-up) bitmap come in stored order, the bottom row first, each from right
// to left; the pipeline turns them by 180 degrees. Rows of a top-down bitmap come top row first, left
// to right.
#pragma once

#include <cstdint>

#include "platform/pictures/DStreamBytes.h"
#include "platform/pictures/IGraphicData.h"

class ICanvas;

// The 40-byte info header as read, little-endian.
struct BmpInfoHeader {
  uint32_t size;
  int32_t width;
  int32_t height;
  uint16_t planes;
  uint16_t bitCount;
  uint32_t compression;
  uint32_t imageSize;
  int32_t xResolution;
  int32_t yResolution;
  uint32_t colorsUsed;
  uint32_t colorsImportant;
};

class DBMPGraphicData : public DGraphicDataRefs {
 public:
  // Keeps the stream and reads the headers: the 14-byte file header and the info header of a BMP
  // file, or the 40-byte info header at offset 0 of a DIB. A header this decoder cannot draw gives
  // graphicsErrUnsupportedDepth before anything is allocated.
  BrmResult InitHeader(IBrmStream* stream, bool fileHeader);
  // Reads the masks and the colour table and prepares the row buffer. A 1-bit picture with two
  // colours takes the canvas's foreground (0 bits) and background (1 bits) colours.
  BrmResult InitColorMap(ICanvas* canvas);

  BrmResult GetNextRow(DRGBValue** row, DRGBValue* transparent) override;
  BrmResult SkipRows(unsigned n) override;
  // Height (rows, also of a top-down bitmap), width and the colours-used field.
  BrmResult GetSize(unsigned* height, unsigned* width, unsigned* extra) override;

  bool IsTopDown() const { return header.height < 0; }

 private:
  ~DBMPGraphicData() override;
  unsigned Height() const;
  bool RunLength() const { return header.compression == 1 || header.compression == 2; }
  BrmResult CheckHeader() const;
  BrmResult ReadMasks();
  BrmResult ReadColorTable(ICanvas* canvas, uint64_t* consumed);
  // The next stored row into rowBuffer, one palette index per byte for run-length data.
  BrmResult ReadStoredRow();
  BrmResult DecodeRunLengthRow();
  // One run or escape; *lines is the number of rows it moves down (0 while the row goes on).
  BrmResult DecodeRun(int64_t* x, unsigned* lines, bool* end);
  void Put(int64_t x, uint8_t index);
  void ConvertLine(DRGBValue* out, const DRGBValue* transparent) const;
  DRGBValue MaskedColor(uint32_t value) const;

  IBrmStream* stream = nullptr;
  DStreamBytes bytes;
  bool fileHeader = false;
  uint32_t pixelOffset = 0;
  BmpInfoHeader header = {};
  DRGBValue palette[256] = {};
  uint32_t masks[3] = {};
  unsigned bits = 0;  // bits per stored pixel in rowBuffer: run-length rows hold a byte per pixel
  uint64_t rowLength = 0;
  uint8_t* rowBuffer = nullptr;
  // Run-length position carried from one row to the next: the x where the next row starts, the
  // blank rows a delta passed over, and whether the bitmap has ended.
  int64_t nextX = 0;
  unsigned blankRows = 0;
  bool ended = false;
};

// Reverses the pixel order of a row.
void ReverseLine(DRGBValue* row, unsigned count);
