// Row source of PNG pictures through libpng, one row at a time, top-down and left to right. 16-bit
// channels are cut to 8 bits, palettes and low grey depths expanded, a transparency chunk becomes an
// alpha channel. Interlaced pictures are not decoded.
#pragma once

#include <png.h>

#include "platform/pictures/IGraphicData.h"

class IBrmStream;

class DPngGraphicData : public DGraphicDataRefs {
 public:
  // The decoder's own small result codes.
  static constexpr BrmResult kNoSignature = 150;
  static constexpr BrmResult kNotCreated = 151;
  static constexpr BrmResult kNotSupported = 161;  // interlaced, or an unexpected colour type
  // The largest width and height accepted.
  static constexpr unsigned kMaxSide = 32767;

  // Finds the signature at offset 0 or behind a 16-byte prefix, and reads the header.
  BrmResult Init(IBrmStream* stream);
  BrmResult GetNextRow(DRGBValue** row, DRGBValue* transparent) override;
  BrmResult SkipRows(unsigned n) override;
  // Height, width and the bit depth of a channel after the transforms (8).
  BrmResult GetSize(unsigned* height, unsigned* width, unsigned* extra) override;

 private:
  ~DPngGraphicData() override;
  BrmResult FindSignature(IBrmStream* stream);
  BrmResult ReadRow();

  png_structp png = nullptr;
  png_infop info = nullptr;
  IBrmStream* stream = nullptr;
  unsigned width = 0;
  unsigned height = 0;
  unsigned channels = 0;
  unsigned rowsRead = 0;
  png_bytep work = nullptr;
};

// libpng's read callback: length bytes from the stream held as libpng's input pointer. A short read
// is a libpng error.
void PngReadDataFromStream(png_structp png, png_bytep data, png_size_t length);
// A read structure whose errors return through its own jump buffer without printing, or null.
png_structp PngCreateReadStruct();
