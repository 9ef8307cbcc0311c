/*
 * Turns a request to draw or measure one picture type into a decoder and a call that uses it. A
 * drawing entry checks its parameters, builds the decoder, picks the filter that suits the row
 * order and hands both to RenderGraphic through Draw. A later call of an incremental drawing skips
 * all that, because RenderGraphic goes on from the state kept in params. Except for DIB, the
 * measuring entries build the same decoder through Measure and only ask it for its size.
 */
#include "platform/pictures/GraphicEntryPoints.h"

#include <new>

#include "platform/core/DByteView.h"
#include "platform/core/IBrmStream.h"
#include "platform/pictures/DBMPGraphicData.h"
#include "platform/pictures/DJPGGraphicData.h"
#include "platform/pictures/DPDFGraphicData.h"
#include "platform/pictures/DPngGraphicData.h"
#include "platform/pictures/RasterPipeline.h"

namespace {

// True for a further or a cancelling call of an incremental drawing. Such a call needs no new
// decoder, so the entries test this before Prepared and pass RenderGraphic no source.
bool Continues(const DGraphicParams* params) { return params->incremental && (params->inProgress || params->cancel); }

// Draws with a decoder that set-up prepared, then gives up the creator's reference.
template <typename Decoder>
BrmResult Draw(DGraphicParams* params, ICanvas* canvas, Decoder* decoder, BrmResult setUp, graphicFilter filter) {
  // A failed set-up skips the drawing but not the Release below, so the decoder is not leaked.
  BrmResult result = setUp == NO_ERROR ? RenderGraphic(params, canvas, decoder, &filter) : setUp;
  decoder->Release();
  return result;
}

bool Prepared(const DGraphicParams* params, ICanvas* canvas) {
  return params != nullptr && canvas != nullptr && params->stream != nullptr && params->destRect != nullptr;
}

BrmResult DrawBitmap(DGraphicParams* params, ICanvas* canvas, bool fileHeader) {
  if (params == nullptr) return generalErrInvalidParameter;
  if (Continues(params)) return RenderGraphic(params, canvas, nullptr, nullptr);
  if (!Prepared(params, canvas)) return generalErrInvalidParameter;
  if (DetectGraphicType(params->stream) != (fileHeader ? kGraphicBMP : kGraphicDIB)) return generalErrItemNotFound;
  auto* decoder = new (std::nothrow) DBMPGraphicData();
  if (decoder == nullptr) return graphicsErrMemoryError;
  BrmResult result = decoder->InitHeader(params->stream, fileHeader);
  if (result == NO_ERROR) result = decoder->InitColorMap(canvas);
  // Bottom-up rows come reversed, the bottom row first; top-down rows come as they are drawn.
  graphicFilter filter = {1, 1};
  // Only a DIB consults params->rotate180: the first filter field is its inverse for top-down rows
  // and its value for bottom-up ones. After a failed set-up Draw ignores the filter.
  if (decoder->IsTopDown())
    filter = fileHeader ? graphicFilter{0, 0} : graphicFilter{params->rotate180 ? 0u : 1u, 0};
  else if (!fileHeader)
    filter = graphicFilter{params->rotate180 ? 1u : 0u, 0};
  return Draw(params, canvas, decoder, result, filter);
}

}  // namespace

BrmResult RenderBMPGraphic(DGraphicParams* params, ICanvas* canvas) { return DrawBitmap(params, canvas, true); }

BrmResult RenderDIBGraphic(DGraphicParams* params, ICanvas* canvas) { return DrawBitmap(params, canvas, false); }

BrmResult RenderJPGGraphic(DGraphicParams* params, ICanvas* canvas) {
  if (params == nullptr) return generalErrInvalidParameter;
  if (Continues(params)) return RenderGraphic(params, canvas, nullptr, nullptr);
  if (!Prepared(params, canvas)) return generalErrInvalidParameter;
  if (DetectGraphicType(params->stream) != kGraphicJPEG) return generalErrItemNotFound;
  auto* decoder = new (std::nothrow) DJPGGraphicData();
  if (decoder == nullptr) return graphicsErrMemoryError;
  // Init runs while the arguments are made, so Draw gets its result and releases the decoder in
  // either case.
  return Draw(params, canvas, decoder, decoder->Init(params->stream, params->destRect), graphicFilter{0, 0});
}

// No signature is tested here, unlike in the bitmap and JPEG entries; a stream of another type is
// left to the decoder's Init.
BrmResult RenderPNGGraphic(DGraphicParams* params, ICanvas* canvas) {
  if (params == nullptr) return generalErrInvalidParameter;
  if (Continues(params)) return RenderGraphic(params, canvas, nullptr, nullptr);
  if (!Prepared(params, canvas)) return generalErrInvalidParameter;
  auto* decoder = new (std::nothrow) DPngGraphicData();
  if (decoder == nullptr) return graphicsErrMemoryError;
  BrmResult result = Draw(params, canvas, decoder, decoder->Init(params->stream), graphicFilter{0, 0});
  // Only this first call translates the decoder's code; a continued one returns what RenderGraphic
  // gives.
  return result == DPngGraphicData::kNotSupported ? generalErrNotImplemented : result;
}

BrmResult RenderPDFGraphic(DGraphicParams* params, ICanvas* canvas) {
  if (params == nullptr) return generalErrInvalidParameter;
  if (Continues(params)) return RenderGraphic(params, canvas, nullptr, nullptr);
  if (!Prepared(params, canvas)) return generalErrInvalidParameter;
  // The cast is unchecked: the caller must pass an IPDFImageStream.
  auto* stream = static_cast<IPDFImageStream*>(params->stream);
  auto* decoder = new (std::nothrow) DPDFGraphicData();
  if (decoder == nullptr) return graphicsErrMemoryError;
  BrmResult result = decoder->Init(stream);
  // The row order is asked for only after Init has succeeded; a bottom-up image sets the second
  // filter field.
  graphicFilter filter = {0, result == NO_ERROR && stream->IsBottomUp() ? 1u : 0u};
  return Draw(params, canvas, decoder, result, filter);
}

namespace {

// Builds a decoder as its drawing entry does, asks it for its size and releases it.
template <typename Decoder, typename InitFn>
BrmResult Measure(unsigned* width, unsigned* height, unsigned* extra, InitFn init) {
  auto* decoder = new (std::nothrow) Decoder();
  if (decoder == nullptr) return graphicsErrMemoryError;
  BrmResult result = init(decoder);
  // GetSize takes the height first, the other way round from this function.
  if (result == NO_ERROR) result = decoder->GetSize(height, width, extra);
  decoder->Release();
  return result;
}

}  // namespace

BrmResult GetBMPGraphicInfo(IBrmStream* stream, unsigned* width, unsigned* height, unsigned* extra) {
  if (stream == nullptr) return generalErrInvalidParameter;
  if (DetectGraphicType(stream) != kGraphicBMP) return generalErrItemNotFound;
  return Measure<DBMPGraphicData>(width, height, extra,
                                  [&](DBMPGraphicData* d) { return d->InitHeader(stream, true); });
}

// Reads the fields straight from the 40-byte header, at offsets 4, 8 and 32, without a decoder or
// a signature test; the height is handed out as stored.
BrmResult GetDIBGraphicInfo(IBrmStream* stream, unsigned* width, unsigned* height, unsigned* extra) {
  if (stream == nullptr) return generalErrInvalidParameter;
  BrmResult result = stream->Seek(0, IBrmStream::kFromStart);
  uint8_t header[40] = {};
  unsigned got = 0;
  if (result == NO_ERROR) result = stream->Read(sizeof(header), header, &got);
  if (result != NO_ERROR) return result;
  DByteView view(header, got);
  if (width != nullptr) *width = view.U32(4);
  if (height != nullptr) *height = view.U32(8);
  if (extra != nullptr) *extra = view.U32(32);
  return NO_ERROR;
}

BrmResult GetJPGGraphicInfo(IBrmStream* stream, unsigned* width, unsigned* height, unsigned* extra) {
  if (stream == nullptr) return generalErrInvalidParameter;
  if (DetectGraphicType(stream) != kGraphicJPEG) return generalErrItemNotFound;
  // Measuring has no destination, so Init gets null for it.
  return Measure<DJPGGraphicData>(width, height, extra,
                                  [&](DJPGGraphicData* d) { return d->Init(stream, nullptr); });
}

BrmResult GetPNGGraphicInfo(IBrmStream* stream, unsigned* width, unsigned* height, unsigned* extra) {
  if (stream == nullptr) return generalErrInvalidParameter;
  if (DetectGraphicType(stream) != kGraphicPNG) return generalErrItemNotFound;
  return Measure<DPngGraphicData>(width, height, extra, [&](DPngGraphicData* d) { return d->Init(stream); });
}
