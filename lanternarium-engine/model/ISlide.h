// One slide, notes page, master or layout of either presentation model, as the views, flatteners,
// find engine and slide rendering see it. Every operation returns a result code; the object is
// reference counted (AddRef, Release).
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

class VString;

namespace lanternarium {

class IPowerPointModelDrawCallback;
class DPowerPointSlideRenderingCache;
struct PowerPointParaFormat;
struct PowerPointCharFormat;

class ISlide {
 public:
  virtual ISlide* AddRef() = 0;
  virtual void Release() = 0;
  virtual BrmResult GetSlideID(uint32_t* id) = 0;
  // The master's id; 0 or the slide's own id for a slide without master.
  virtual BrmResult GetMasterSlideID(uint32_t* id) = 0;
  // The index of the title text block; none: 0xFFFFFFFF and 0x07372C08.
  virtual BrmResult GetTitleTextBlock(uint32_t* block) = 0;
  virtual BrmResult GetTextBlockCount(uint32_t* count) = 0;
  // 0 title, 1 body, 2 notes, 3 not used, 4 other, 5 centred body, 6 centred title, 7 half body,
  // 8 quarter body.
  virtual BrmResult GetTextBlockType(uint32_t block, uint32_t* type) = 0;
  // A newly allocated 0-terminated UTF-16 copy the caller frees (delete[]), or only the length when
  // text is null.
  virtual BrmResult GetTextBlockText(uint32_t block, uint16_t** text, uint32_t* length) = 0;
  virtual BrmResult GetTextBlockParaFmtRun(uint32_t block, uint32_t textType, uint16_t run, uint32_t* runLength,
                                           uint16_t* indentLevel, PowerPointParaFormat* format) = 0;
  virtual BrmResult GetTextBlockCharFmtRun(uint32_t block, uint32_t textType, uint16_t run, uint32_t* runLength,
                                           PowerPointCharFormat* format) = 0;
  // The number text of a numbered paragraph, the bullet character (isBullet set) of a bulleted one,
  // else an empty text.
  virtual BrmResult GetTextBlockAutoNumber(uint32_t block, uint32_t textType, uint32_t offset, VString* text,
                                           bool* isBullet) = 0;
  // Bit 0: a text box added from the slide's drawing. The notes block gives 0.
  virtual BrmResult GetTextBlockFlags(uint32_t block, uint32_t* flags) = 0;
  virtual BrmResult GetNoteBlockParagraphBounds(uint32_t block, uint32_t offset, uint32_t* start,
                                                uint32_t* end) = 0;
  virtual BrmResult GetSlideLayout(uint32_t* layout) = 0;
  virtual BrmResult GetLayoutPlaceholderType(uint32_t index, uint32_t* type) = 0;
  // Appends the text boxes of the slide's drawing as text blocks with flag bit 0, once per slide.
  virtual BrmResult AddTextboxesAsTextBlocks() = 0;
  virtual BrmResult HasNote(bool* has) = 0;
  // As GetTextBlockText, for the notes.
  virtual BrmResult GetNote(uint16_t** text, uint32_t* length) = 0;
  // Copies at most capacity units of the notes from start; copied receives how many.
  virtual BrmResult GetNoteInParts(uint32_t start, uint16_t* buffer, uint32_t capacity, uint32_t* copied) = 0;
  // In master units (576 to the inch).
  virtual BrmResult GetDimensions(uint32_t* width, uint32_t* height) = 0;
  virtual BrmResult UsesMasterSlideBackground(bool* uses) = 0;
  virtual BrmResult LoadMasterTextStyles() = 0;
  virtual BrmResult HasDrawing(bool* has) = 0;
  virtual BrmResult GetRGB(uint32_t colour, uint8_t* flag, uint8_t* red, uint8_t* green, uint8_t* blue) = 0;
  virtual BrmResult RenderSlideBackground(IPowerPointModelDrawCallback* callback) = 0;
  virtual BrmResult RenderSlideObjects(IPowerPointModelDrawCallback* callback, bool parseOnly) = 0;
  virtual BrmResult SetBackgroundRenderCache(DPowerPointSlideRenderingCache* cache) = 0;
  virtual BrmResult GetTextBlockParagraphBoundaries(uint32_t block, uint32_t offset, uint32_t* start,
                                                    uint32_t* end) = 0;

 protected:
  virtual ~ISlide() = default;
};

}  // namespace lanternarium
