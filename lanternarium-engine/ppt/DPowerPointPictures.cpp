/*
 * Keeps the list of a presentation's pictures and opens each as a stream. Bind supplies the
 * document and picture streams; ScanForPicRefs then walks the document's records and adds one list
 * entry per blip store record, so a picture's index is its place in the store. GetPictureInfo
 * later turns an entry into a window on the picture stream, inflating metafile data on the way.
 * AddReferences uses the same entry to find the store record in the document and raise its count
 * there. The streams are shared and not closed here.
 */
#include "lanternarium-engine/ppt/DPowerPointPictures.h"

#include <new>

#include "lanternarium-engine/ppt/PptRecord.h"
#include "lanternarium-engine/ppt/PptRecordWalker.h"
#include "package/host/IPlatformModelExtender.h"
#include "package/zip/VZlibStream.h"
#include "platform/core/DByteView.h"
#include "platform/core/VFile.h"
#include "platform/core/ole/DOleStreamStream.h"
#include "platform/core/ole/OleCompoundFile.h"

namespace lanternarium {
namespace {

constexpr uint16_t kRecordExObjList = 0x0409;
constexpr uint16_t kRecordDrawingGroup = 0x040B;
constexpr uint16_t kArtDggContainer = 0xF000;
constexpr uint16_t kArtBStoreContainer = 0xF001;
constexpr uint16_t kArtFBSE = 0xF007;
// A body of 24 bytes is accepted, though the offset field ends only at byte 32. Shorter bodies are
// therefore handled as entries without a picture.
constexpr uint32_t kFbseMinimum = 24;
constexpr uint32_t kFbseRead = 36;
constexpr uint32_t kFbseSizeAt = 20;
constexpr uint32_t kFbseReferencesAt = 24;
constexpr uint32_t kFbseOffsetAt = 28;
constexpr uint32_t kUidBytes = 16;

// Only these containers can lead to the blip store; the scan steps over other records without
// opening them.
bool WalkedInto(uint16_t type) {
  return type == kRecordEnvironment || type == kRecordExObjList || type == kRecordDrawingGroup ||
         type == kArtDggContainer || type == kArtBStoreContainer || type == kRecordDocument;
}

}  // namespace

// The low bit of the instance says that a second 16-byte id precedes the data. 0x46B is thus a
// JPEG with 33 header bytes and 0x46A one with 17, while 0x216 is a WMF with 50. An unknown
// instance leaves both outputs untouched.
bool PictureKindOf(uint16_t instance, uint16_t* kind, uint32_t* headerBytes) {
  const uint32_t uids = (instance & 1) ? 2 * kUidBytes : kUidBytes;
  switch (instance & ~1u) {
    case 0x46A: *kind = kPictureJpeg, *headerBytes = uids + 1; return true;
    case 0x6E0: *kind = kPicturePng, *headerBytes = uids + 1; return true;
    case 0x7A8: *kind = kPictureDib, *headerBytes = uids + 1; return true;
    case 0x216: *kind = kPictureWmf, *headerBytes = uids + 34; return true;
    case 0x3D4: *kind = kPictureEmf, *headerBytes = uids + 34; return true;
    case 0x542: *kind = kPicturePict, *headerBytes = uids + 34; return true;
    default: return false;
  }
}

// Must run before a scan. It clears the list because old entries hold offsets into the streams
// bound before.
void DPowerPointPictures::Bind(VFile* documentStream, uint32_t size, DHandleStruct* picturesStream,
                               IPlatformModelExtender* modelExtender) {
  document = documentStream;
  documentSize = size;
  pictures = picturesStream;
  extender = modelExtender;
  list.Clear();
}

BrmResult DPowerPointPictures::ScanForPicRefs(uint32_t start, uint32_t length) {
  if (document == nullptr) return generalErrNotInitialized;
  PptRecordHeader header;
  // This length stands for "the one record at start": a body of 100 bytes gives 108 with its
  // header.
  if (length == 0xFFFFFFFFu) {
    const BrmResult rc = ReadRecordHeader(document, start, &header);
    if (rc != NO_ERROR) return rc;
    length = header.length + kRecordHeaderSize;
  }
  if (length < 9) return NO_ERROR;
  const PptRecordWalker walker(document, documentSize, nullptr);
  const auto visit = [this](const PptRecord& record, WalkStep* step) {
    const PptRecordHeader& h = record.header;
    *step = WalkStep::kSkip;
    if (h.type == 0 || h.type == 1 || h.type == 4) return oleErrCorruptFile;
    // A new store restarts the numbering, so entries from an earlier one must go or every index
    // would be shifted.
    if (h.type == kArtBStoreContainer) list.Clear();
    if (h.type == kArtFBSE) return ParsePicMSOFBTBse(record.offset + kRecordHeaderSize, h.length);
    if (WalkedInto(h.type) && h.IsContainer()) *step = WalkStep::kDescend;
    return NO_ERROR;
  };
  uint64_t consumed = 0;
  // Positions are summed in 64 bits so that a large record length cannot wrap back into the
  // stream. Each round adds at least a header, so empty records cannot stall the loop.
  while (consumed < length) {
    const uint64_t at = uint64_t(start) + consumed;
    if (at + kRecordHeaderSize > documentSize) return oleErrCorruptFile;
    BrmResult rc = ReadRecordHeader(document, static_cast<uint32_t>(at), &header);
    if (rc == NO_ERROR) rc = walker.WalkRecord(static_cast<uint32_t>(at), visit);
    if (rc != NO_ERROR) return rc;
    consumed += kRecordHeaderSize + uint64_t(header.length);
  }
  return NO_ERROR;
}

BrmResult DPowerPointPictures::ParsePicMSOFBTBse(uint32_t bodyOffset, uint32_t length) {
  if (length < kFbseMinimum) return ssdmErrBadContainerLength;
  uint8_t body[kFbseRead] = {};
  const uint32_t taken = length < kFbseRead ? length : kFbseRead;
  const BrmResult rc = ReadBytesAt(document, bodyOffset, body, taken);
  if (rc != NO_ERROR) return rc;
  // Without a picture stream the record passes as valid but is not listed, so the document can
  // still be scanned.
  if (pictures == nullptr) return NO_ERROR;
  const DByteView view(body, taken);
  uint32_t size = 0, offset = 0;
  // A body too short for the offset still gets an entry, which keeps the later pictures at their
  // right indexes. The stored position is that of the record's header, where AddReferences starts.
  if (!view.U32(kFbseOffsetAt, &offset)) return MarkPictureLocation(0, 0, bodyOffset - kRecordHeaderSize);
  view.U32(kFbseSizeAt, &size);
  return MarkPictureLocation(offset, size, bodyOffset - kRecordHeaderSize);
}

BrmResult DPowerPointPictures::PicturesSize(uint32_t* size) const {
  if (pictures == nullptr) return generalErrNotInitialized;
  *size = static_cast<uint32_t>(OleGetStreamSize(pictures));
  return NO_ERROR;
}

// Adds an entry even when the size is 0 or the offset lies past the stream. Its blip fields stay
// zero, which PictureKindOf does not know, so GetPictureInfo refuses that index alone.
BrmResult DPowerPointPictures::MarkPictureLocation(uint32_t picturesOffset, uint32_t size, uint32_t fbseOffset) {
  uint32_t streamSize = 0;
  BrmResult rc = PicturesSize(&streamSize);
  if (rc != NO_ERROR) return rc;
  PrvPowerPointPict entry = {picturesOffset, fbseOffset, 0, 0, 0};
  // A blip header the stream cannot give leaves the entry without picture: the presentation still opens.
  if (size != 0 && picturesOffset < streamSize &&
      ReadRecordFlagsIdLen(pictures, picturesOffset, &entry.blipVersionInstance, &entry.blipType,
                           &entry.blipLength) != NO_ERROR)
    entry.blipVersionInstance = entry.blipType = 0, entry.blipLength = 0;
  return list.AddItem(entry) == NO_ERROR ? NO_ERROR : ssdmErrMemoryError;
}

BrmResult DPowerPointPictures::GetPictureInfo(uint32_t index, uint16_t* kind, IBrmStream** stream) const {
  if (kind == nullptr || stream == nullptr) return generalErrNULLPointer;
  *stream = nullptr;
  *kind = 0;
  if (index >= list.GetCount()) return ssdmErrInvalidPictureIndex;
  const PrvPowerPointPict& entry = list[index];
  uint32_t headerBytes = 0;
  // The low four bits hold the version and are shifted out: 0x46A0 becomes instance 0x46A.
  if (!PictureKindOf(entry.blipVersionInstance >> 4, kind, &headerBytes)) return generalErrInvalidParameter;
  if (entry.blipLength <= headerBytes) return oleErrCorruptFile;
  uint32_t streamSize = 0;
  BrmResult rc = PicturesSize(&streamSize);
  if (rc != NO_ERROR) return rc;
  // The window skips the record header and the blip's own header. At offset 100, a JPEG with 17
  // header bytes and a length of 1017 runs from 125 to 1125, which is 1000 bytes of picture.
  const uint64_t start = uint64_t(entry.picturesOffset) + kRecordHeaderSize + headerBytes;
  const uint64_t end = uint64_t(entry.picturesOffset) + kRecordHeaderSize + entry.blipLength;
  // Comparing in 64 bits before the casts below ensures that both bounds fit 32 bits.
  if (end > streamSize) return oleErrCorruptFile;
  DOleStreamStream* window = new (std::nothrow) DOleStreamStream();
  if (window == nullptr) return ssdmErrMemoryError;
  rc = window->Init(pictures, static_cast<unsigned>(start), static_cast<unsigned>(end));
  if (rc != NO_ERROR) {
    window->ReleaseStream();
    return rc;
  }
  // Bitmap formats are handed out as stored, and the window's reference passes to the caller.
  // Metafiles and PICT are wrapped in an inflating stream.
  if (*kind == kPictureJpeg || *kind == kPicturePng || *kind == kPictureDib) {
    *stream = window;
    return NO_ERROR;
  }
  VZlibStream* inflated = nullptr;
  rc = extender != nullptr ? extender->CreateVZLibStream(&inflated) : generalErrNotInitialized;
  if (rc == NO_ERROR) rc = inflated->Init(window);
  // This method's reference to the window ends here on success and failure alike, so the inflating
  // stream has to keep its own for later reads.
  window->ReleaseStream();
  if (rc != NO_ERROR) {
    if (inflated != nullptr) inflated->ReleaseStream();
    return rc;
  }
  *stream = inflated;
  return NO_ERROR;
}

// Raises the reference count directly in the document stream by reading four bytes, adding and
// writing them back. The list keeps no copy of the count, so nothing in memory needs updating.
BrmResult DPowerPointPictures::AddReferences(uint32_t index, uint32_t increment) {
  if (index >= list.GetCount()) return ssdmErrInvalidPictureIndex;
  const uint32_t fbse = list[index].fbseOffset;
  PptRecordHeader header;
  BrmResult rc = ReadRecordHeader(document, fbse, &header);
  if (rc != NO_ERROR) return rc;
  // A body under 28 bytes has no room for the count. That is treated as success and nothing is
  // written.
  if (header.length < kFbseReferencesAt + 4) return NO_ERROR;
  uint8_t bytes[4];
  const uint32_t at = fbse + kRecordHeaderSize + kFbseReferencesAt;
  rc = ReadBytesAt(document, at, bytes, sizeof bytes);
  if (rc != NO_ERROR) return rc;
  DByteWriter count(bytes, sizeof bytes);
  count.Put32(0, count.U32(0) + increment);
  rc = document->Seek(at);
  unsigned written = 0;
  if (rc == NO_ERROR) rc = document->Write(sizeof bytes, bytes, &written);
  // A write that reports success but stores fewer than four bytes is turned into an error.
  return rc == NO_ERROR && written != sizeof bytes ? vfileErrEOF : rc;
}

}  // namespace lanternarium
