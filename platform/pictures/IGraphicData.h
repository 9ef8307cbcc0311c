// The row source of a raster picture: the scaling pipeline asks it for the picture's size, passes
// over rows it does not need and pulls the others one at a time.
//
// Row contract: a row is `width` pixels from the C heap, handed out in *row and freed by the caller
// with free (also when it comes with a failure code). Each pixel's flag is its transparency (0 opaque,
// 255 fully transparent). With a transparent colour given, a pixel whose red, green and blue equal it
// gets flag 255.
#pragma once

#include "platform/core/RGBValue.h"
#include "platform/core/RefCount.h"
#include "platform/core/ResultCodes.h"

class IGraphicData {
 public:
  virtual void AddRef() = 0;
  // Deletes the object with its last reference.
  virtual void Release() = 0;
  virtual BrmResult GetNextRow(DRGBValue** row, DRGBValue* transparent) = 0;
  virtual BrmResult SkipRows(unsigned n) = 0;
  // Null outputs are not written.
  virtual BrmResult GetSize(unsigned* height, unsigned* width, unsigned* extra) = 0;

 protected:
  ~IGraphicData() = default;
};

// The reference counting every decoder shares; the last Release deletes the decoder.
class DGraphicDataRefs : public IGraphicData {
 public:
  void AddRef() override { refs.Add(); }
  void Release() override {
    if (refs.Drop() == 0) delete this;
  }

 protected:
  virtual ~DGraphicDataRefs() = default;

 private:
  RefCount refs;
};

// Diagnostic texts of the decoders and the pipeline. It does nothing; a host program may replace it.
extern "C" void LogMessage(const char* text, int value);

// True when red, green and blue are equal; the flag is not compared.
inline bool SameColor(const DRGBValue& a, const DRGBValue& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// flag 255 when the pixel has the transparent colour, else 0.
inline void SetOpacity(DRGBValue* pixel, const DRGBValue* transparent) {
  pixel->flag = transparent != nullptr && SameColor(*pixel, *transparent) ? 255 : 0;
}
