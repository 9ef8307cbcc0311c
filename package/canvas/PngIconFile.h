// An icon drawn from its PNG file, shared by the engines' canvas managers: the file opened as a
// stream (closed on every path), its size, and the placeholder square drawn when the file is missing.
#pragma once

#include "platform/canvas/ICanvas.h"
#include "platform/core/Point.h"
#include "platform/core/ResultCodes.h"
#include "platform/core/VFile.h"
#include "platform/core/VFileStream.h"

// Side of the square that stands for an icon whose file is missing, and of its assumed size.
constexpr int kIconPlaceholderSide = 20;

class PngIconFile {
 public:
  PngIconFile() = default;
  PngIconFile(const PngIconFile&) = delete;
  PngIconFile& operator=(const PngIconFile&) = delete;
  ~PngIconFile();

  // A missing file gives vfileErrFileNotFound (0x07370103).
  BrmResult Open(const char* path);
  VFileStream* Stream() { return &stream; }
  // The PNG's size in pixels; the stream is left at its start.
  BrmResult ReadSize(int* width, int* height);
  // The PNG at its size with its top-left corner at the point; a picture reaching past the canvas
  // (0x07371305) counts as drawn.
  BrmResult Draw(ICanvas* canvas, const DPoint& at);

 private:
  VFile file;
  VFileStream stream;
  bool opened = false;
};

// The 20 x 20 square, grey {255, 100, 100, 100} with a solid brush, at the point.
BrmResult FillIconPlaceholder(ICanvas* canvas, const DPoint& at);
