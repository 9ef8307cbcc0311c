// The shape ids and picture references of one slide container, for the file model when it copies a
// slide: the ids are collected by one walk and, after the model has chosen new ones, written over in
// the stream by a second walk, which also counts the pictures the slide's picture frames show.
#pragma once

#include <cstdint>

#include "package/DVector.h"
#include "platform/core/ResultCodes.h"

class VFile;

namespace lanternarium {

class DPowerPointPictures;

struct SlidePictureReference {
  uint32_t picture;     // index in the picture list
  uint32_t references;  // picture frames of the slide showing it
};

class DSlideShapeIds {
 public:
  DSlideShapeIds() = default;
  DSlideShapeIds(const DSlideShapeIds&) = delete;
  DSlideShapeIds& operator=(const DSlideShapeIds&) = delete;

  // Walks the records from position over length bytes (0x7FFF7FFF: the first record alone). Without
  // rewrite each shape id met is collected once; with rewrite each collected id is overwritten by its
  // replacement and the pictures of the picture frames are counted.
  BrmResult ParseSlideContainerForShapeInfo(VFile* stream, uint32_t streamSize, uint32_t position, uint32_t length,
                                            bool rewrite);
  // True when ids were collected; the output is left as it was otherwise.
  BrmResult NeedsToFixShapeData(bool* fix) const;
  BrmResult GetMaxShapeID(uint32_t* id) const;
  // The collected ids get the replacements first, first + 1, ...
  BrmResult CreateNewShapeIDArray(uint32_t first);
  // The replacements become the collected ids.
  BrmResult UpdateShapeList();
  BrmResult GetPicRefUpdateCount(uint32_t* count) const;
  BrmResult GetPicBlipInfo(uint32_t index, uint32_t* picture, uint32_t* references) const;

  // Raises each counted picture's reference count in its blip-store entry by the slide's references;
  // the first failure ends it.
  BrmResult UpdatePicRefs(DPowerPointPictures* list) const;

  const DVector<uint32_t>& Ids() const { return ids; }

 private:
  BrmResult AddShapeInfo(uint32_t id);
  BrmResult EnsureUniqueShapeID(VFile* stream, uint32_t position);
  BrmResult AddPicInfoToUpdate(VFile* stream, uint32_t position, uint32_t length, uint16_t entries);
  BrmResult VisitIdField(VFile* stream, uint32_t position, bool rewrite);

  DVector<uint32_t> ids;
  DVector<uint32_t> replacements;
  DVector<SlidePictureReference> pictures;
};

}  // namespace lanternarium
