// Row source of JPEG pictures through libjpeg, one scan line at a time, top-down and left to right,
// with the fast integer DCT and no scaling by the library. A libjpeg error returns through this
// decoder's own jump buffer, so decoders on different threads do not meet; libjpeg's memory is capped.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "platform/core/Rect.h"
#include "platform/pictures/IGraphicData.h"

class IBrmStream;

// libjpeg's error manager followed by the place its errors return to.
struct JpegErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

class DJPGGraphicData : public DGraphicDataRefs {
 public:
  // The most memory libjpeg may hold for one picture (its coefficient buffers above all).
  static constexpr long kMemoryCap = 256L << 20;

  // Reads the header and starts the decompression. The rectangle is not used.
  BrmResult Init(IBrmStream* stream, const DRect* rect);
  BrmResult GetNextRow(DRGBValue** row, DRGBValue* transparent) override;
  BrmResult SkipRows(unsigned n) override;
  // Height, width and the number of components in the file.
  BrmResult GetSize(unsigned* height, unsigned* width, unsigned* extra) override;

 private:
  ~DJPGGraphicData() override;
  // Each returns 1, or 0 when libjpeg failed; they keep no object with a destructor in their frames.
  int Start();
  int ReadScanLine();

  bool initialized = false;
  IBrmStream* stream = nullptr;
  jpeg_decompress_struct decompress = {};
  JpegErrorManager errors = {};
  JSAMPLE* scanline = nullptr;
};

// Installs the error routines: an error returns through the manager's jump buffer, messages go nowhere.
void InitJpegErrorStruct(JpegErrorManager* manager);
// Installs a source manager that reads the stream in blocks from a saved offset, seeking before each
// read, and supplies an end-of-image marker when the data ends.
void InitJpegSourceMgr(jpeg_decompress_struct* decompress, IBrmStream* stream);
