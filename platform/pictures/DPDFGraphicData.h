// Row source of the samples of a PDF image, delivered by a caller's image stream that also describes
// the image: grey, RGB, CMYK and indexed colour, stencil masks. Rows come in stream order.
#pragma once

#include <cstdint>

#include "platform/pictures/IGraphicData.h"
#include "platform/pictures/IPDFImageStream.h"

struct DCMYKValue {
  uint8_t cyan;
  uint8_t magenta;
  uint8_t yellow;
  uint8_t black;
};

class DPDFGraphicData : public DGraphicDataRefs {
 public:
  static constexpr int32_t kMaxSide = 65535;

  // Reads the description, checks it and prepares the row buffer.
  BrmResult Init(IPDFImageStream* stream);
  BrmResult GetNextRow(DRGBValue** row, DRGBValue* transparent) override;
  BrmResult SkipRows(unsigned n) override;
  // Height, width and bits per pixel.
  BrmResult GetSize(unsigned* height, unsigned* width, unsigned* extra) override;

 private:
  ~DPDFGraphicData() override;
  BrmResult ReadNextRawRow();
  unsigned Sample(unsigned i) const;
  BrmResult CalculateRowGreyscale(DRGBValue* out, const DRGBValue* transparent) const;
  BrmResult CalculateRowRGB(DRGBValue* out, const DRGBValue* transparent) const;
  BrmResult CalculateRowCMYK(DRGBValue* out, const DRGBValue* transparent) const;
  BrmResult CalculateRowIndexed(DRGBValue* out, const DRGBValue* transparent) const;

  IPDFImageStream* m_stream = nullptr;
  PDFImageDescription m_description = {};
  unsigned m_components = 0;
  uint64_t m_rowLength = 0;
  uint8_t* m_rowBuffer = nullptr;
  unsigned m_rowsRead = 0;
  uint64_t m_offset = 0;
};

void CMYKToRGB(DRGBValue* out, const DCMYKValue* cmyk);
