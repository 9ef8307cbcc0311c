/*
 * Opens a PNG file as a stream and has a canvas draw it at its own pixel size. Open must succeed
 * before ReadSize or Draw, which both read through the one shared stream and depend on finding it
 * at its start. FillIconPlaceholder needs none of this and only uses the canvas.
 */
#include "package/canvas/PngIconFile.h"

#include "platform/canvas/CanvasTypes.h"
#include "platform/pictures/GraphicEntryPoints.h"

PngIconFile::~PngIconFile() {
  if (opened) file.Close();
}

BrmResult PngIconFile::Open(const char* path) {
  if (path == nullptr) return generalErrInvalidParameter;
  BrmResult result = file.Init(path);
  if (result == NO_ERROR) result = file.Open(VFile::kReadOnly);
  if (result != NO_ERROR) return result;
  // Set before the stream is set up, so the destructor closes the file even if that last step
  // fails.
  opened = true;
  return stream.InitReadOnly(&file, 0, VFile::kToEndOfFile, false);
}

BrmResult PngIconFile::ReadSize(int* width, int* height) {
  if (width == nullptr || height == nullptr) return generalErrInvalidParameter;
  unsigned w = 0, h = 0, extra = 0;
  BrmResult result = GetPNGGraphicInfo(&stream, &w, &h, &extra);
  // Reading the header moves the stream; without the rewind, RenderGraphic in Draw would start in
  // the middle of the picture.
  if (result == NO_ERROR) result = stream.Seek(0, IBrmStream::kFromStart);
  if (result != NO_ERROR) return result;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return NO_ERROR;
}

BrmResult PngIconFile::Draw(ICanvas* canvas, const DPoint& at) {
  if (canvas == nullptr) return generalErrInvalidParameter;
  int w = 0, h = 0;
  BrmResult result = ReadSize(&w, &h);
  if (result != NO_ERROR) return result;
  DRect destination{at.x, at.y, w, h};
  DGraphicParams params{};
  params.type = kGraphicPNG;
  params.stream = &stream;
  params.destRect = &destination;
  result = canvas->RenderGraphic(&params);
  return result == graphicsErrOutOfBounds ? NO_ERROR : result;
}

BrmResult FillIconPlaceholder(ICanvas* canvas, const DPoint& at) {
  if (canvas == nullptr) return generalErrInvalidParameter;
  DRGBValue grey{255, 100, 100, 100};
  unsigned short style = 1;
  // Colour, brush and fill form a chain: the first failure skips the rest and is what the caller
  // gets.
  BrmResult result = canvas->SetForegroundColor(&grey);
  if (result == NO_ERROR) result = canvas->SetBrush(&style, nullptr);
  DRect square{at.x, at.y, kIconPlaceholderSide, kIconPlaceholderSide};
  if (result == NO_ERROR) result = canvas->FillRect(&square, 0);
  return result;
}
