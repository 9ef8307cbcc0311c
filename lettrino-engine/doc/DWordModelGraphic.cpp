// Pictures of a binary document: the picture at a character position is found through the picture
// header its character properties point at in "Data" (inline) or through the shape anchored there
// (floating); the blip record behind it says its format, and its bytes are read in place from the
// working copy through a window (inflated on the fly for a compressed metafile). Damage anywhere on
// the way gives no picture, never an error, unless the disk overflowed.
#include <cstdint>

#include "lettrino-engine/doc/DWordModel.h"
#include "lettrino-engine/doc/PictureRecords.h"
#include "lettrino-engine/doc/PictureStream.h"
#include "lettrino-engine/model/ModelRecords.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DPlex.h"
#include "lettrino-engine/store/DStream.h"
#include "lettrino-engine/store/drawing/DEscherLayer.h"
#include "lettrino-engine/store/drawing/wdMSOFBH.h"
#include "lettrino-engine/store/shapes/DShapeMgr.h"
#include "package/stream/DStreamBuffer.h"
#include "lettrino-engine/host/IPlatformExtender.h"
#include "platform/core/DByteView.h"
#include "platform/metafiles/MetafileStream.h"

namespace lettrino {

namespace word_model_graphic {

void ReleaseGraphicStream(GraphicType* graphic) {
  if (graphic->stream != nullptr) graphic->stream->ReleaseStream();
  graphic->stream = nullptr;
}

// The drawing records of an inline picture are read through a window of this size, filled whole.
constexpr uint32_t kRecordWindow = 4096;
constexpr uint32_t kRecordWindowFill = 100;

}  // namespace word_model_graphic

BrmResult DWordModel::GetGraphic(DomainType story, unsigned cp, bool floating, GraphicType* graphic) {
  if (graphic == nullptr) return generalErrInvalidParameter;
  *graphic = GraphicType{};
  BrmResult result = SetDataDomain(story);
  if (result == NO_ERROR) result = floating ? FindFloatingGraphic(story, cp, graphic) : FindInlineGraphic(cp, graphic);
  if (result != NO_ERROR || graphic->stream == nullptr) {
    word_model_graphic::ReleaseGraphicStream(graphic);
    graphic->kind = GraphicType::kNone;
  }
  if (result != NO_ERROR && GetPlatformExtender() != nullptr && GetPlatformExtender()->IsDiskOverflowError(result)) return result;
  return NO_ERROR;
}

IDataProvider::DCharType DWordModel::CheckPictureMarker(DomainType story, unsigned cp) {
  GraphicType graphic{};
  const BrmResult result = GetGraphic(story, cp, false, &graphic);
  word_model_graphic::ReleaseGraphicStream(&graphic);
  if (result != NO_ERROR || graphic.kind == GraphicType::kNone) return kCharZeroWidth;
  return graphic.kind == GraphicType::kUncompressed ? kCharNothing : kCharPicture;
}

BrmResult DWordModel::FindInlineGraphic(unsigned cp, GraphicType* graphic) {
  uint32_t documentCp = 0;
  GetDomainManager()->DomainCP2DocumentCP(cp, &documentCp);
  wdSmallCHP chp;
  BrmResult result = GetCharacterFormat(documentCp, nullptr, nullptr, &chp);
  if (result != NO_ERROR) return result;
  DStream* data = copies.data;
  unsigned dataSize = 0;
  if (data == nullptr || data->GetSize(&dataSize) != NO_ERROR) return NO_ERROR;
  // A location outside the stream is no picture.
  if (chp.fcPic >= dataSize || dataSize - chp.fcPic < wdPICF::kSize) return NO_ERROR;
  result = data->Seek(chp.fcPic, IBrmStream::kFromStart);
  wdPICF picf;
  if (result == NO_ERROR) result = GetGraphicHeader(&picf);
  if (result != NO_ERROR) return result;
  graphic->location = chp.fcPic;
  PicfScaledSize(picf, &graphic->width, &graphic->height);
  return IdentifyGraphicData(false, &picf, graphic);
}

// The picture's bytes lie in the main stream, where the blip store entry of its shape points; its
// size is the shape's.
BrmResult DWordModel::FindFloatingGraphic(DomainType story, unsigned cp, GraphicType* graphic) {
  if (shapes == nullptr || copies.main == nullptr) return generalErrNotInitialized;
  uint32_t offset = DShapeMgr::kNoGraphic;
  BrmResult result = shapes->GetAPOGraphicOffset(story, cp, &offset);
  if (result != NO_ERROR || offset == DShapeMgr::kNoGraphic) return result;
  result = copies.main->Seek(offset, IBrmStream::kFromStart);
  if (result == NO_ERROR) result = IdentifyGraphicData(true, nullptr, graphic);
  uint32_t width = 0, height = 0;
  if (result == NO_ERROR) result = shapes->GetShapeDimensions(story, cp, &width, &height);
  if (result != NO_ERROR) return result;
  graphic->location = offset | 0x80000000u;
  graphic->width = static_cast<int32_t>(width);
  graphic->height = static_cast<int32_t>(height);
  return NO_ERROR;
}

BrmResult DWordModel::GetGraphicHeader(wdPICF* picf) {
  if (picf == nullptr) return generalErrInvalidParameter;
  if (copies.data == nullptr) return generalErrNotInitialized;
  uint8_t bytes[wdPICF::kSize] = {};
  const BrmResult result = metafilestream::ReadExact(copies.data, wdPICF::kSize, bytes);
  if (result != NO_ERROR) return result;
  return ReadPicf(bytes, sizeof bytes, picf) ? NO_ERROR : streamErrBeyondData;
}

BrmResult DWordModel::SkipToInlineGraphic(uint32_t* headerWord, const wdPICF& picf) {
  using namespace word_model_graphic;
  if (headerWord == nullptr) return generalErrInvalidParameter;
  *headerWord = 0;
  DStream* data = copies.data;
  if (data == nullptr) return generalErrNotInitialized;
  unsigned start = 0;
  BrmResult result = data->Tell(&start);
  const uint32_t length = PicfRecordBytes(picf);
  if (result != NO_ERROR || length == 0) return result;
  DStreamBuffer buffer;
  result = buffer.Load(data, nullptr, DPlex::kNoKind, start, length, kRecordWindow, kRecordWindowFill);
  DEscherLayer layer;
  wdMSOFBH block;
  block.length = length;
  if (result == NO_ERROR) result = layer.Init(&buffer, 0, 0, block);
  uint32_t word = 0, position = escher::kUnset;
  if (result == NO_ERROR) result = layer.GetBlipHeader(&word);
  if (result == NO_ERROR) result = layer.GetBlipPosition(&position);
  // Records that cannot be read, or that hold no picture record, lead to none: the copy goes back to
  // where the records start.
  const uint64_t afterWord = static_cast<uint64_t>(start) + position + 4;
  if (result != NO_ERROR || word == 0 || position == escher::kUnset || afterWord > 0xFFFFFFFFu)
    return data->Seek(start, IBrmStream::kFromStart);
  result = data->Seek(static_cast<unsigned>(afterWord), IBrmStream::kFromStart);
  if (result == NO_ERROR) *headerWord = word;
  return result;
}

BrmResult DWordModel::IdentifyGraphicData(bool floating, const wdPICF* picf, GraphicType* graphic) {
  using metafilestream::ReadExact;
  using metafilestream::ReadU32;
  if (graphic == nullptr || (!floating && picf == nullptr)) return generalErrInvalidParameter;
  DStream* stream = floating ? copies.main : copies.data;
  if (stream == nullptr) return generalErrNotInitialized;
  uint32_t headerWord = 0;
  BrmResult result = floating ? ReadU32(stream, &headerWord) : SkipToInlineGraphic(&headerWord, *picf);
  const BlipFormat format = ClassifyBlip(headerWord, floating ? nullptr : picf);
  uint32_t length = 0;
  if (result == NO_ERROR && format.kind != GraphicType::kNone) result = ReadU32(stream, &length);
  if (result != NO_ERROR || format.kind == GraphicType::kNone) return result;
  // The identifiers and the metafile header or the bitmap's tag: a record shorter than them is damage.
  if (length < format.prefix) return NO_ERROR;
  uint8_t prefix[66] = {};
  if (format.prefix > sizeof prefix) return NO_ERROR;
  result = ReadExact(stream, format.prefix, prefix);
  unsigned start = 0;
  if (result == NO_ERROR) result = stream->Tell(&start);
  if (result != NO_ERROR) return result;
  length -= format.prefix;
  bool inflate = format.compressed;
  if (format.compressed) {
    // The metafile header ends the prefix: the inflated size first, the compression byte last but one.
    const DByteView header(prefix + format.prefix - kBlipMetafileHeaderSize, kBlipMetafileHeaderSize);
    if (header.U32(0) > kPictureInflateLimit) return NO_ERROR;
    inflate = header.U8(kBlipMetafileHeaderSize - 2) != kBlipMetafileStored;
  }
  result = OpenPictureStream(GetPlatformExtender(), stream->GetFile(), start, length, inflate, &graphic->stream);
  if (result == wpPlatformExtenderErrNotImplemented) return NO_ERROR;
  if (result == streamErrBeyondData) return NO_ERROR;
  if (result == NO_ERROR) graphic->kind = format.kind;
  return result;
}

}  // namespace lettrino
