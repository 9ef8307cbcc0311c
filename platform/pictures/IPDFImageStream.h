// The stream through which a caller hands over the samples of a PDF image: its bytes are the image's
// rows, each starting on a byte boundary, and it describes the image. The system implements none; the
// caller that draws picture type 8 does.
#pragma once

#include <cstdint>

#include "platform/core/IBrmStream.h"
#include "platform/core/RGBValue.h"

// The image as the stream describes it.
struct PDFImageDescription {
  int32_t width;
  int32_t height;
  int32_t bitsPerComponent;  // 1, 2, 4 or 8
  const float* decode;       // the decode array of one component, [0, 1] or [1, 0]; null for [0, 1]
  uint32_t colorSpace;       // 1 grey, 2 RGB, 3 CMYK, 4 indexed
  uint32_t baseColorSpace;   // of an indexed image: 1 grey, 2 RGB, 3 CMYK
  int32_t highestIndex;      // of an indexed image: the largest valid index
  const uint8_t* lookup;     // of an indexed image: 1, 3 or 4 bytes per entry, highestIndex + 1 entries
  uint8_t imageMask;         // non-zero: a stencil mask painting fillColor
  DRGBValue fillColor;
};

class IPDFImageStream : public IBrmStream {
 public:
  virtual BrmResult GetImageDescription(PDFImageDescription* description) = 0;
  // The count of sample bytes the stream holds.
  virtual BrmResult GetSampleSize(unsigned* size) = 0;
  // The count of rows the stream holds.
  virtual BrmResult GetRowCount(unsigned* rows) = 0;
  // Non-zero when the stored rows run from the bottom of the image up.
  virtual int IsBottomUp() = 0;
};
