// What the views, flatteners and slide rendering read of a presentation model: its slides, their
// titles and slide-show data, fonts and pictures, word bounds and the flattened text of the outline
// and notes views.
#pragma once

#include <cstdint>

#include "lanternarium-engine/model/ISelectionProvider.h"
#include "platform/core/DList.h"
#include "platform/core/ResultCodes.h"

class IBrmStream;
class VString;

namespace lanternarium {

class ISlide;
class DOutlineViewFlattener;
class DNotesViewFlattener;
struct CharacterBlock;

class IDataProvider : public ISelectionProvider {
 public:
  virtual void AddRef() = 0;
  virtual void Release() = 0;
  virtual BrmResult GetSlideCount(uint16_t* count, bool displayable) = 0;
  // An index out of range: 0x07372C07.
  virtual BrmResult GetSlideID(uint16_t index, uint32_t* id, bool displayable) = 0;
  // One reference, which the caller releases.
  virtual BrmResult GetSlide(uint32_t id, ISlide** slide) = 0;
  virtual BrmResult GetSlideTitle(uint32_t id, VString* title) = 0;
  virtual BrmResult GetSlideTiming(uint32_t id, uint32_t* milliseconds) = 0;
  virtual BrmResult GetSlideshowRange(uint16_t* first, uint16_t* last) = 0;
  virtual bool IsAutoRunEnabled() = 0;
  // The face name (UTF-16, up to size bytes), character set, pitch and family of a font entity.
  virtual BrmResult GetFontInfo(uint32_t index, uint16_t* characterSet, uint16_t* pitch, uint16_t* family,
                                uint16_t* name, uint32_t size) = 0;
  // The picture's type in the canvas numbering and a stream over its data (released by the caller).
  virtual BrmResult GetPictureInfo(uint32_t index, uint16_t* type, IBrmStream** stream) = 0;
  virtual BrmResult GetVisibleWordBounds(uint16_t slide, uint16_t block, uint32_t offset, bool withTrailingSpaces,
                                         uint32_t* start, uint32_t* end) = 0;
  // Fill a flattener's index directly; a model that cannot gives 0x07372CF8.
  virtual BrmResult FlattenPlaceholderText(DList<CharacterBlock*>* blocks) = 0;
  virtual BrmResult FlattenNoteText(DList<CharacterBlock*>* blocks) = 0;
  // No reference is added.
  virtual DOutlineViewFlattener* GetOutlineViewFlattener() = 0;
  virtual DNotesViewFlattener* GetNotesViewFlattener() = 0;

 protected:
  ~IDataProvider() = default;
};

}  // namespace lanternarium
