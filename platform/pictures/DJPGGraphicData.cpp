/*
 * Decodes a JPEG picture row by row with libjpeg, fed from a stream in blocks. Init installs the
 * error routines and calls Start, which creates the decompressor, attaches the source manager,
 * reads the header and allocates one scan line. GetNextRow and SkipRows then advance through
 * ReadScanLine, and libjpeg's output_scanline is the position they share. A library failure jumps
 * back to the setjmp in Start or ReadScanLine and comes out as 0, which the callers turn into
 * graphicsJPGLibError. A null scanline marks a decoder that cannot deliver rows.
 */
#include "platform/pictures/DJPGGraphicData.h"

#include <cstdlib>
#include <cstring>

#include "platform/core/IBrmStream.h"

namespace {

constexpr unsigned kJpegBlock = 4096;
constexpr unsigned kMaxJpegSide = 65535;

// pub must stay the first member: libjpeg hands the callbacks a pointer to it, and they cast that
// pointer back to JpegSource.
struct JpegSource {
  jpeg_source_mgr pub;
  IBrmStream* stream;
  uint32_t offset;  // of the byte after the data in the buffer
  JOCTET buffer[kJpegBlock];
};

void jpegSrcDummy(j_decompress_ptr) {}

// Seeks before reading, so the stream's position may be moved elsewhere between two blocks. A
// failed seek or read counts as the end of the data; offset then stays put, and a further call
// tries the same place again.
boolean jpegFillInputBuffer(j_decompress_ptr cinfo) {
  auto* source = reinterpret_cast<JpegSource*>(cinfo->src);
  unsigned got = 0;
  if (source->stream->Seek(source->offset, IBrmStream::kFromStart) != NO_ERROR ||
      source->stream->Read(kJpegBlock, source->buffer, &got) != NO_ERROR || got > kJpegBlock)
    got = 0;
  source->offset += got;
  if (got == 0) {
    // The data has ended: an end-of-image marker closes the picture.
    source->buffer[0] = 0xFF;
    source->buffer[1] = JPEG_EOI;
    got = 2;
  }
  source->pub.next_input_byte = source->buffer;
  source->pub.bytes_in_buffer = got;
  // TRUE on both paths means libjpeg does not suspend for lack of data, so ReadScanLine need not
  // check how many rows it got.
  return TRUE;
}

void jpegSkipInputData(j_decompress_ptr cinfo, long n) {
  auto* source = reinterpret_cast<JpegSource*>(cinfo->src);
  if (n <= 0) return;
  if (static_cast<size_t>(n) <= source->pub.bytes_in_buffer) {
    source->pub.next_input_byte += n;
    source->pub.bytes_in_buffer -= static_cast<size_t>(n);
    return;
  }
  // The skip goes past the buffered data. With offset 4096, 100 bytes left and n = 500, the new
  // offset is 4096 - 100 + 500 = 4496; the emptied buffer makes libjpeg ask for a refill, which
  // seeks there.
  source->offset = static_cast<uint32_t>(source->offset - source->pub.bytes_in_buffer + static_cast<uint64_t>(n));
  source->pub.bytes_in_buffer = 0;
  source->pub.next_input_byte = source->buffer;
}

// libjpeg requires that error_exit does not return. The cast relies on pub being the first member
// of JpegErrorManager.
void jpegErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1); }
void jpegEmitMessage(j_common_ptr, int) {}
void jpegResetErrorMgr(j_common_ptr cinfo) {
  cinfo->err->num_warnings = 0;
  cinfo->err->msg_code = 0;
}

}  // namespace

void InitJpegErrorStruct(JpegErrorManager* manager) {
  // The hooks left null are those that libjpeg's default error_exit and emit_message would use;
  // both are replaced below.
  std::memset(&manager->pub, 0, sizeof(manager->pub));
  manager->pub.error_exit = jpegErrorExit;
  manager->pub.emit_message = jpegEmitMessage;
  manager->pub.reset_error_mgr = jpegResetErrorMgr;
}

void InitJpegSourceMgr(jpeg_decompress_struct* decompress, IBrmStream* stream) {
  // Memory from the permanent pool lives until jpeg_destroy_decompress, so nothing here frees the
  // source separately.
  auto* source = static_cast<JpegSource*>(
      (*decompress->mem->alloc_small)(reinterpret_cast<j_common_ptr>(decompress), JPOOL_PERMANENT, sizeof(JpegSource)));
  source->pub.init_source = jpegSrcDummy;
  source->pub.term_source = jpegSrcDummy;
  source->pub.fill_input_buffer = jpegFillInputBuffer;
  source->pub.skip_input_data = jpegSkipInputData;
  source->pub.resync_to_restart = jpeg_resync_to_restart;
  source->pub.next_input_byte = nullptr;
  source->pub.bytes_in_buffer = 0;
  source->stream = stream;
  source->offset = 0;
  decompress->src = &source->pub;
}

DJPGGraphicData::~DJPGGraphicData() {
  if (initialized) jpeg_destroy_decompress(&decompress);
  std::free(scanline);
  if (stream != nullptr) stream->ReleaseStream();
}

int DJPGGraphicData::Start() {
  if (setjmp(errors.jump)) return 0;
  jpeg_CreateDecompress(&decompress, JPEG_LIB_VERSION, sizeof(decompress));
  initialized = true;
  // jpeg_CreateDecompress sets up the memory manager and clears the structure apart from the error
  // pointer, so the cap and the source manager have to follow it.
  decompress.mem->max_memory_to_use = kMemoryCap;
  InitJpegSourceMgr(&decompress, stream);
  jpeg_read_header(&decompress, TRUE);
  decompress.dct_method = JDCT_IFAST;
  jpeg_calc_output_dimensions(&decompress);
  if (decompress.output_width == 0 || decompress.output_height == 0 || decompress.output_width > kMaxJpegSide ||
      decompress.output_height > kMaxJpegSide || decompress.output_components < 1 || decompress.output_components > 4)
    return 0;
  // Four samples per pixel cover the one to four components let through above.
  scanline = static_cast<JSAMPLE*>(std::malloc(size_t(decompress.output_width) * 4));
  if (scanline == nullptr) return 0;
  jpeg_start_decompress(&decompress);
  return 1;
}

BrmResult DJPGGraphicData::Init(IBrmStream* source, const DRect*) {
  if (source == nullptr) return generalErrInvalidParameter;
  // One Init per object: the stream is kept even when the start fails, and the destructor releases
  // it.
  if (stream != nullptr) return generalErrInvalidParameter;
  BrmResult result = source->Seek(0, IBrmStream::kFromStart);
  if (result != NO_ERROR) return result;
  stream = source;
  stream->AddRefStream();
  InitJpegErrorStruct(&errors);
  decompress.err = &errors.pub;
  if (Start()) return NO_ERROR;
  LogMessage("JPG Lib error in DJPGGraphicData::Init", 0);
  // A failed start leaves nothing to read rows from.
  std::free(scanline);
  scanline = nullptr;
  return graphicsJPGLibError;
}

int DJPGGraphicData::ReadScanLine() {
  // The jump buffer is set again here because the frame of Start, which set it before, has
  // returned.
  if (setjmp(errors.jump)) return 0;
  JSAMPROW rows[1] = {scanline};
  jpeg_read_scanlines(&decompress, rows, 1);
  return 1;
}

BrmResult DJPGGraphicData::GetNextRow(DRGBValue** row, DRGBValue* transparent) {
  if (row == nullptr) return generalErrInvalidParameter;
  *row = nullptr;
  if (!initialized || scanline == nullptr) {
    LogMessage("m_jpgLibInitialized uninitialized in DJPGGraphicData::GetNextRow", 0);
    return generalErrUnknownError;
  }
  const unsigned width = decompress.output_width;
  // The row is handed over before decoding, so the caller must free it even when an error is
  // returned after this point.
  DRGBValue* out = static_cast<DRGBValue*>(std::malloc(size_t(width) * sizeof(DRGBValue)));
  if (out == nullptr) return generalErrMemoryError;
  *row = out;
  if (decompress.output_scanline >= decompress.output_height) return graphicsErrOutOfBounds;
  if (!ReadScanLine()) {
    LogMessage("JPG Lib error in DJPGGraphicData::GetNextRow", 0);
    return graphicsJPGLibError;
  }
  const int n = decompress.output_components;
  for (unsigned i = 0; i < width; ++i) {
    const JSAMPLE* p = scanline + size_t(i) * n;
    // A single component is repeated as grey: sample 120 gives red, green and blue 120.
    DRGBValue v = n == 1 ? DRGBValue{0, p[0], p[0], p[0]} : DRGBValue{0, p[0], p[1], p[2]};
    if (n == 4)
      v.flag = p[3];
    else
      SetOpacity(&v, transparent);
    out[i] = v;
  }
  return NO_ERROR;
}

BrmResult DJPGGraphicData::SkipRows(unsigned n) {
  if (!initialized || scanline == nullptr) {
    LogMessage("m_jpgLibInitialized uninitialized in DJPGGraphicData::SkipRows", 0);
    return generalErrUnknownError;
  }
  for (unsigned i = 0; i < n; ++i) {
    if (decompress.output_scanline >= decompress.output_height) return graphicsErrOutOfBounds;
    if (!ReadScanLine()) {
      LogMessage("JPG Lib error in DJPGGraphicData::SkipRows", 0);
      return graphicsJPGLibError;
    }
  }
  return NO_ERROR;
}

BrmResult DJPGGraphicData::GetSize(unsigned* height, unsigned* width, unsigned* extra) {
  if (!initialized) {
    LogMessage("m_jpgLibInitialized uninitialized in DJPGGraphicData::GetSize", 0);
    return generalErrUnknownError;
  }
  if (height != nullptr) *height = decompress.image_height;
  if (width != nullptr) *width = decompress.image_width;
  if (extra != nullptr) *extra = static_cast<unsigned>(decompress.num_components);
  return NO_ERROR;
}
