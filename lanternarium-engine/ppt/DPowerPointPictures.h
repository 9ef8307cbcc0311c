// The pictures of a presentation: the blip store of the document's drawing group lists each picture
// once, with where its blip record lies in the "Pictures" stream. The list is built by walking the
// document container; a picture is handed out as a window of the "Pictures" stream, inflated while it
// is read for the metafile kinds, never copied into memory.
#pragma once

#include <cstdint>

#include "package/DVector.h"
#include "platform/core/ResultCodes.h"

struct DHandleStruct;
class IBrmStream;
class IPlatformModelExtender;
class VFile;

namespace lanternarium {

// One blip-store entry; the picture index is its position in the list. The blip fields are 0 when the
// entry's size is 0, its offset lies beyond the "Pictures" stream or the stream cannot give its header.
struct PrvPowerPointPict {
  uint32_t picturesOffset;  // of the blip record
  uint32_t fbseOffset;      // of the FBSE record's header in the document stream
  uint16_t blipType;
  uint16_t blipVersionInstance;
  uint32_t blipLength;
};

// The graphic kinds of the platform's picture decoders.
enum PictureKind : uint16_t {
  kPictureDib = 2,
  kPictureJpeg = 3,
  kPicturePng = 4,
  kPictureWmf = 5,
  kPictureEmf = 6,
  kPicturePict = 7,
};

class DPowerPointPictures {
 public:
  DPowerPointPictures() = default;
  DPowerPointPictures(const DPowerPointPictures&) = delete;
  DPowerPointPictures& operator=(const DPowerPointPictures&) = delete;

  // The working copy of the document stream and its size, the open "Pictures" stream (null: none)
  // and the extender whose zlib streams inflate metafiles. Clears the list.
  void Bind(VFile* document, uint32_t documentSize, DHandleStruct* pictures, IPlatformModelExtender* extender);

  // Walks the records laid end to end from start over length bytes (0xFFFFFFFF: the first record's
  // whole length; below 9 nothing) for the blip store; the store clears the list, each FBSE adds an entry.
  BrmResult ScanForPicRefs(uint32_t start, uint32_t length);
  // One FBSE body; shorter than 24 bytes: ssdmErrBadContainerLength. A body that stops before the
  // offset field adds an empty entry.
  BrmResult ParsePicMSOFBTBse(uint32_t bodyOffset, uint32_t length);
  BrmResult MarkPictureLocation(uint32_t picturesOffset, uint32_t size, uint32_t fbseOffset);

  unsigned GetCount() const { return list.GetCount(); }
  const PrvPowerPointPict& GetEntry(unsigned index) const { return list[index]; }

  // The picture's kind and a stream of its bytes the caller releases (ReleaseStream). An index past the
  // list: ssdmErrInvalidPictureIndex; a kind the decoders lack (TIFF, an empty entry):
  // generalErrInvalidParameter; a blip whose data would not lie in its body and the stream: oleErrCorruptFile.
  BrmResult GetPictureInfo(uint32_t index, uint16_t* kind, IBrmStream** stream) const;

  // Adds increment to the reference count of a picture's FBSE (body offset 24) in the document stream;
  // an FBSE shorter than 28 bytes is left as it is.
  BrmResult AddReferences(uint32_t index, uint32_t increment);

 private:
  BrmResult PicturesSize(uint32_t* size) const;

  VFile* document = nullptr;
  uint32_t documentSize = 0;
  DHandleStruct* pictures = nullptr;
  IPlatformModelExtender* extender = nullptr;
  DVector<PrvPowerPointPict> list;
};

// The kind of a blip by its instance, the offset of its data after the blip header and the bytes of
// its header before the data; false for a kind the decoders lack.
bool PictureKindOf(uint16_t instance, uint16_t* kind, uint32_t* headerBytes);

}  // namespace lanternarium
