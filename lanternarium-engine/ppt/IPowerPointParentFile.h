// What a slide object of a .ppt document asks of the file model that made it: the working document
// stream, the persist directory and lists, the default slide size, the master style references the
// slide's walks meet, and other slides (a slide's master). The file model implements it.
#pragma once

#include <cstdint>

#include "lanternarium-engine/ppt/PptRecordWalker.h"
#include "platform/core/ResultCodes.h"

class VFile;

namespace lanternarium {

class ISlide;
struct PowerPointParaFormat;
struct PowerPointCharFormat;
struct PowerPointExtendedParaFormat;
struct PSR_SlidePersistAtom;
using PSR_NotePersistAtom = PSR_SlidePersistAtom;

// The watched containers answer the lengths of containers under edit.
class IPowerPointParentFile : public IWatchedContainers {
 public:
  virtual BrmResult GetFilePowerPointStream(VFile** file) const = 0;
  virtual BrmResult GetDefaultSlideDimensions(uint32_t* width, uint32_t* height) const = 0;
  virtual BrmResult GetPersistObjStreamPos(uint32_t persistId, uint32_t* offset, uint32_t* isNew) const = 0;
  // An allocated copy (the caller deletes it) of the persist atom of a slide or master by its key.
  virtual BrmResult GetSlidePersistAtom(uint32_t atomOffset, PSR_SlidePersistAtom** atom) const = 0;
  // The notes page of a slide: none leaves *atom null and succeeds.
  virtual BrmResult GetNotePersistAtom(uint32_t slideId, uint32_t* atomOffset, PSR_NotePersistAtom** atom) const = 0;
  // The stream's size in bytes.
  virtual BrmResult GetStreamSize(uint32_t* size) const = 0;
  virtual BrmResult SetMasterStyleAtomReference(uint16_t textType, uint32_t offset) = 0;
  virtual BrmResult GetMasterStyleAtomReference(uint16_t textType, uint32_t* offset) const = 0;
  virtual BrmResult SetMasterExtendedStyleAtomReference(uint16_t textType, uint32_t offset) = 0;
  // The master's formats of a text type (0 to 8) at an indent level (0 to 4); others:
  // ssdmErrInvalidStyleIndex.
  virtual BrmResult GetMasterParaStyle(uint16_t textType, uint16_t level, PowerPointParaFormat* format) = 0;
  virtual BrmResult GetMasterCharStyle(uint16_t textType, uint16_t level, PowerPointCharFormat* format) = 0;
  virtual BrmResult GetMasterExtendedParaStyle(uint16_t textType, uint16_t level,
                                               PowerPointExtendedParaFormat* format) = 0;
  // As the model's GetSlide: one reference the caller releases.
  virtual BrmResult GetSlideFromParent(uint32_t slideId, ISlide** slide) = 0;

 protected:
  ~IPowerPointParentFile() = default;
};

}  // namespace lanternarium
