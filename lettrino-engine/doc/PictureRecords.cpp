#include "lettrino-engine/doc/PictureRecords.h"

#include <cstring>

#include "lettrino-engine/model/ModelRecords.h"
#include "platform/core/DByteView.h"

namespace lettrino {

namespace picture_records {

int16_t Signed16(const DByteView& view, size_t offset) { return static_cast<int16_t>(view.U16(offset)); }

struct BlipKey {
  uint32_t key;  // the record instance without its lowest bit
  uint32_t kind;
  bool metafile;
};

constexpr BlipKey kBlipKeys[] = {
    {267, GraphicType::kWmf, true},  {490, GraphicType::kEmf, true},   {565, GraphicType::kJpeg, false},
    {673, GraphicType::kPict, true}, {880, GraphicType::kPng, false},  {980, GraphicType::kDib, false},
};

// The identifiers and the metafile header, with its compression and filter bytes; the identifiers and
// the tag byte of a bitmap.
constexpr uint32_t kMetafilePrefix = 50;
constexpr uint32_t kBitmapPrefix = 17;
constexpr uint32_t kIdentifierSize = 16;
// The first word of the header's block that marks an inline picture stored uncompressed.
constexpr uint16_t kUncompressedMark = 6;

}  // namespace picture_records

bool ReadPicf(const uint8_t* bytes, size_t size, wdPICF* picf) {
  if (bytes == nullptr || picf == nullptr || size < wdPICF::kSize) return false;
  using picture_records::Signed16;
  const DByteView view(bytes, size);
  wdPICF read;
  read.lcb = static_cast<int32_t>(view.U32(0));
  read.cbHeader = view.U16(4);
  read.mm = Signed16(view, 6);
  read.xExt = Signed16(view, 8);
  read.yExt = Signed16(view, 10);
  read.hMF = Signed16(view, 12);
  std::memcpy(read.block, view.At(14, wdPICF::kBlockSize), wdPICF::kBlockSize);
  read.dxaGoal = Signed16(view, 28);
  read.dyaGoal = Signed16(view, 30);
  read.mx = view.U16(32);
  read.my = view.U16(34);
  read.dxaCropLeft = Signed16(view, 36);
  read.dyaCropTop = Signed16(view, 38);
  read.dxaCropRight = Signed16(view, 40);
  read.dyaCropBottom = Signed16(view, 42);
  read.dxaOrigin = Signed16(view, 62);
  read.dyaOrigin = Signed16(view, 64);
  *picf = read;
  return true;
}

uint32_t PicfRecordBytes(const wdPICF& picf) {
  if (picf.lcb < 0 || static_cast<uint32_t>(picf.lcb) < picf.cbHeader) return 0;
  return static_cast<uint32_t>(picf.lcb) - picf.cbHeader;
}

namespace {

// One side's shown length: (goal - crops) x scale / 1000, in 64 bits (the crops may add to the
// goal), clamped to 0.
int32_t PictureRecordsCroppedLength(int16_t goal, int16_t cropStart, int16_t cropEnd, uint16_t scale) {
  const int64_t length = (int64_t{goal} - cropStart - cropEnd) * scale / 1000;
  return length < 0 ? 0 : static_cast<int32_t>(length);
}

}  // namespace

void PicfScaledSize(const wdPICF& picf, int32_t* width, int32_t* height) {
  if (width != nullptr) *width = PictureRecordsCroppedLength(picf.dxaGoal, picf.dxaCropLeft, picf.dxaCropRight, picf.mx);
  if (height != nullptr)
    *height = PictureRecordsCroppedLength(picf.dyaGoal, picf.dyaCropTop, picf.dyaCropBottom, picf.my);
}

BlipFormat ClassifyBlip(uint32_t headerWord, const wdPICF* picf) {
  using namespace picture_records;
  BlipFormat format;
  const uint32_t key = (headerWord >> 5) & 0x7FF;
  for (const BlipKey& known : kBlipKeys) {
    if (known.key != key) continue;
    format.kind = known.kind;
    format.compressed = known.metafile;
    format.twoIds = ((headerWord >> 4) & 1) != 0;
    format.prefix = (known.metafile ? kMetafilePrefix : kBitmapPrefix) + (format.twoIds ? kIdentifierSize : 0);
    return format;
  }
  if (picf != nullptr && DByteView(picf->block, wdPICF::kBlockSize).U16(0) == kUncompressedMark)
    format.kind = GraphicType::kUncompressed;
  return format;
}

}  // namespace lettrino
