// The row source of one pixel-map opcode of a PICT picture: it reads the opcode's header (pixel map,
// colour table, source and destination rectangles, mode, mask region) and then decodes its rows on
// demand for the raster pipeline. Indexed rows of 1, 2, 4 and 8 bits (leftmost pixel in the
// high-order bits), 16-bit and 32-bit direct rows, each unpacked or packed, are decoded; a bitmap
// without the pixel-map flag is 1 bit a pixel, black on white.
#pragma once

#include <cstdint>

#include "platform/pict/DPictParser.h"
#include "platform/pict/PictTypes.h"
#include "platform/pictures/IGraphicData.h"

class DPictGraphicData : public DGraphicDataRefs {
 public:
  DPictGraphicData();

  // Reads the header in stream order. graphicsErrUnsupportedDepth: the rows cannot be drawn (packing
  // type 2, or bounds and row bytes that do not describe an image) and are to be read past;
  // graphicsErrUnknownError: a pixel size other than 1, 2, 4, 8, 16 and 32.
  BrmResult Init(bool baseAddress, bool colorTable, bool mode, bool maskRegion, DPictParser* parser);
  // The pixel map, colour table and rows of a colour pattern, all read past.
  BrmResult SkipPattern(DPictParser* parser);

  BrmResult GetNextRow(DRGBValue** row, DRGBValue* transparent) override;
  BrmResult SkipRows(unsigned n) override;
  // Height, width and pixel size.
  BrmResult GetSize(unsigned* height, unsigned* width, unsigned* depth) override;

  // Where the image goes, in picture coordinates.
  BrmResult GetDestRect(DRect* rect);
  // Reads past every row, drawn or not.
  BrmResult SkipGraphicData();
  // Reads past the rows not yet read.
  BrmResult Uninit();
  DRGBValue GetColorFromTable(unsigned char index) const;

 private:
  enum RowForm { kUnpacked, kBytePacked, kWordPacked, kThreeQuarters, kNoForm };

  ~DPictGraphicData() override;
  unsigned RowBytes() const { return map.rowBytes & 0x7FFFu; }
  bool IsBitmap() const { return (map.rowBytes & kPictPixMapFlag) == 0; }
  RowForm Form() const;
  // The byte count in front of a packed row: one byte up to 250 row bytes, a word above.
  BrmResult ReadCount(unsigned* count);
  BrmResult SkipRow();
  // One stored row into buffer, unpacked (row bytes long; bytes beyond it are dropped).
  BrmResult ReadRowBytes(uint8_t* buffer);
  // PackBits runs of 1- or 2-byte units up to the row's byte count.
  BrmResult UnpackRow(unsigned unit, uint8_t* buffer);
  // The pixels of one byte of an indexed row from *column on.
  void SetByte(unsigned char byte, DRGBValue* row, unsigned* column) const;
  void DecodeIndexedRow(const uint8_t* bytes, DRGBValue* row) const;
  void Decode16BitRow(const uint8_t* bytes, DRGBValue* row) const;
  void Decode32BitRow(const uint8_t* bytes, DRGBValue* row) const;
  // 0 when this decoder draws rows of this pixel size and packing, else the reason it does not.
  BrmResult CanDecode() const;

  DPictParser* parser = nullptr;
  pictPixMap_t map{};
  pictColorTable_t table{0, 0, 0, nullptr};
  DRect sourceRect{0, 0, 0, 0};
  DRect destRect{0, 0, 0, 0};
  uint32_t rowsRead = 0;
};
