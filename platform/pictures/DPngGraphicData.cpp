/*
 * Decodes a non-interlaced PNG row by row with libpng. Init finds the signature, creates the
 * libpng structures, and has ReadHeader set the transforms that bring the picture to one to four
 * 8-bit channels. ReadRow then decodes into the work buffer for both GetNextRow and SkipRows and
 * counts the rows. The stream is read from its current position without seeking, so nothing else
 * may move it between calls. A null work buffer marks a decoder that is not ready.
 */
#include "platform/pictures/DPngGraphicData.h"

#include <climits>
#include <initializer_list>
#include <cstdlib>
#include <cstring>

#include "platform/core/IBrmStream.h"

namespace {

// Bounds libpng's memory for one ancillary chunk and the number of such chunks it keeps.
constexpr png_alloc_size_t kChunkMemory = 8u << 20;
constexpr png_uint_32 kChunkCount = 256;

// Chunks a picture draws without: texts, colour profiles, suggested palettes and camera data. libpng
// would allocate whatever length their header claims before reading them, so a damaged header could
// cost gigabytes; skipped, they are read through a small buffer and stop where the data ends.
constexpr png_byte kSkippedChunks[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf";
// libpng expects five bytes per name, the four letters and a zero, so this count must follow the
// list; the literal's own terminator closes the last name.
constexpr int kSkippedChunkCount = 6;

// libpng does not allow its error handler to return, so control goes to the setjmp set last on
// this structure.
void SilentError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void SilentWarning(png_structp, png_const_charp) {}

// The steps that can fail inside libpng, each returning through libpng's jump buffer. They keep no
// object with a destructor in their frames.
int ReadHeader(png_structp png, png_infop info, int* passes) {
  if (setjmp(png_jmpbuf(png))) return 0;
  png_read_info(png, info);
  png_set_strip_16(png);
  png_set_expand(png);
  *passes = png_set_interlace_handling(png);
  // An interlaced picture reports more than one pass. Init refuses it, so the row layout need not
  // be prepared.
  if (*passes != 1) return 1;
  // From here on info describes the rows after the transforms; the channels, depth and row bytes
  // that Init reads depend on it.
  png_read_update_info(png, info);
  return 1;
}

int ReadOneRow(png_structp png, png_bytep row) {
  if (setjmp(png_jmpbuf(png))) return 0;
  png_read_row(png, row, nullptr);
  return 1;
}

}  // namespace

void PngReadDataFromStream(png_structp png, png_bytep data, png_size_t length) {
  auto* stream = static_cast<IBrmStream*>(png_get_io_ptr(png));
  unsigned got = 0;
  // Read takes an unsigned count, so a longer request is refused instead of being cut. png_error
  // does not return.
  if (stream == nullptr || length > UINT_MAX || stream->Read(static_cast<unsigned>(length), data, &got) != NO_ERROR ||
      got != length)
    png_error(png, "picture data ends early");
}

png_structp PngCreateReadStruct() {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, SilentError, SilentWarning);
  if (png == nullptr) return nullptr;
  // With these limits libpng itself rejects a larger picture while reading the header.
  png_set_user_limits(png, DPngGraphicData::kMaxSide, DPngGraphicData::kMaxSide);
  png_set_chunk_malloc_max(png, kChunkMemory);
  png_set_chunk_cache_max(png, kChunkCount);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, kSkippedChunkCount);
  return png;
}

DPngGraphicData::~DPngGraphicData() {
  std::free(work);
  if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  if (stream != nullptr) stream->ReleaseStream();
}

BrmResult DPngGraphicData::FindSignature(IBrmStream* source) {
  // Too few bytes or a mismatch at one offset leads to the next, but a stream error ends the
  // search at once. On success the stream stands just behind the signature, where libpng has to
  // continue.
  for (unsigned offset : {0u, 16u}) {
    png_byte signature[8] = {};
    unsigned got = 0;
    BrmResult result = source->Seek(offset, IBrmStream::kFromStart);
    if (result == NO_ERROR) result = source->Read(8, signature, &got);
    if (result != NO_ERROR) return result;
    if (got == 8 && png_sig_cmp(signature, 0, 8) == 0) return NO_ERROR;
  }
  return kNoSignature;
}

BrmResult DPngGraphicData::Init(IBrmStream* source) {
  if (source == nullptr) return generalErrInvalidParameter;
  // A failed signature search leaves png null, so Init may be called again after it; once the
  // structure exists it may not.
  if (png != nullptr) return generalErrInvalidParameter;
  BrmResult result = FindSignature(source);
  if (result != NO_ERROR) return result;
  png = PngCreateReadStruct();
  if (png != nullptr) info = png_create_info_struct(png);
  if (png == nullptr || info == nullptr) return kNotCreated;
  stream = source;
  stream->AddRefStream();
  png_set_read_fn(png, stream, PngReadDataFromStream);
  // FindSignature has already consumed the eight signature bytes, and libpng must not expect them
  // again.
  png_set_sig_bytes(png, 8);
  int passes = 1;
  if (!ReadHeader(png, info, &passes)) return graphicsErrUnknownError;
  if (passes != 1) return kNotSupported;
  const int colorType = png_get_color_type(png, info);
  if (colorType != PNG_COLOR_TYPE_GRAY && colorType != PNG_COLOR_TYPE_RGB && colorType != PNG_COLOR_TYPE_GRAY_ALPHA &&
      colorType != PNG_COLOR_TYPE_RGB_ALPHA)
    return kNotSupported;
  width = png_get_image_width(png, info);
  height = png_get_image_height(png, info);
  channels = png_get_channels(png, info);
  const png_size_t rowBytes = png_get_rowbytes(png, info);
  // The row must hold at least width times channels bytes, since GetNextRow indexes the work
  // buffer by exactly that.
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || channels < 1 || channels > 4 ||
      png_get_bit_depth(png, info) != 8 || rowBytes < png_size_t(width) * channels)
    return kNotSupported;
  work = static_cast<png_bytep>(std::malloc(rowBytes));
  return work == nullptr ? graphicsErrMemoryError : NO_ERROR;
}

BrmResult DPngGraphicData::ReadRow() {
  if (work == nullptr) return generalErrInvalidParameter;
  if (rowsRead >= height) return graphicsErrOutOfBounds;
  if (!ReadOneRow(png, work)) return graphicsErrUnknownError;
  ++rowsRead;
  return NO_ERROR;
}

BrmResult DPngGraphicData::GetNextRow(DRGBValue** row, DRGBValue* transparent) {
  if (row == nullptr) return generalErrInvalidParameter;
  *row = nullptr;
  if (work == nullptr) return generalErrInvalidParameter;
  // As the row is handed over before decoding, the caller has to free it even when ReadRow fails.
  DRGBValue* out = static_cast<DRGBValue*>(std::malloc(size_t(width) * sizeof(DRGBValue)));
  if (out == nullptr) return graphicsErrMemoryError;
  *row = out;
  BrmResult result = ReadRow();
  if (result != NO_ERROR) return result;
  const png_bytep p = work;
  for (unsigned i = 0; i < width; ++i) {
    const png_bytep s = p + size_t(i) * channels;
    DRGBValue v = {};
    switch (channels) {
      case 1: v = DRGBValue{0, s[0], s[0], s[0]}; break;
      // PNG alpha counts opacity while flag counts transparency, hence the inversion: alpha 255
      // gives flag 0, alpha 200 gives 55.
      case 2: v = DRGBValue{uint8_t(255 - s[1]), s[0], s[0], s[0]}; break;
      case 3: v = DRGBValue{0, s[0], s[1], s[2]}; break;
      default: v = DRGBValue{uint8_t(255 - s[3]), s[0], s[1], s[2]}; break;
    }
    // A pixel matching the transparent colour becomes fully transparent, whatever its own alpha
    // was.
    if (transparent != nullptr && SameColor(v, *transparent)) v.flag = 255;
    out[i] = v;
  }
  return NO_ERROR;
}

// Skipped rows are decoded too, because the data is one compressed stream and a PNG row may be
// predicted from the row above.
BrmResult DPngGraphicData::SkipRows(unsigned n) {
  for (unsigned i = 0; i < n; ++i) {
    BrmResult result = ReadRow();
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

BrmResult DPngGraphicData::GetSize(unsigned* h, unsigned* w, unsigned* extra) {
  if (info == nullptr) return generalErrInvalidParameter;
  if (h != nullptr) *h = png_get_image_height(png, info);
  if (w != nullptr) *w = png_get_image_width(png, info);
  if (extra != nullptr) *extra = png_get_bit_depth(png, info);
  return NO_ERROR;
}
