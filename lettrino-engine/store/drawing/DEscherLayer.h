// The root of the drawing record tree over one block of drawing records: the document's drawing data
// (a drawing-group container and one drawing container per drawing) or the records that follow an
// inline picture's header (a shape container and the blip store entry with the picture). It answers
// the questions the store asks about a shape: its container by shape id, the picture it shows, where
// that picture lies in the file, its rectangle.
//
// The buffer's end is measured once (the region's, or the stream's where it ends first): when the
// block reaches it, a top-level record running past it makes the block unreadable
// (wdmErrCantParseEscherData). Otherwise every record is bounded by its container (the block for the
// top level), and one that does not fit is passed over as bytes that form no record.
#pragma once

#include "lettrino-engine/store/drawing/DContainer.h"
#include "lettrino-engine/store/drawing/wdSPA.h"
#include "platform/core/Rect.h"

namespace lettrino {

class DBSEShape;

class DEscherLayer : public DContainer {
 public:
  // Reads the whole tree of the block whose data starts at dataPosition (a region offset of buffer);
  // header.length is the block's size, depth is 0. A second Init forgets the first tree.
  BrmResult Init(DStreamBuffer* buffer, uint32_t dataPosition, uint32_t depth, const wdMSOFBH& header) override;
  // As the containers' search, but a top-level shape container is reported itself.
  BrmResult GetContainerById(uint32_t spid, DContainer** container) override;

  // The blip index of the picture the shape spid shows, asking each drawing container in turn;
  // escher::kUnset when none does.
  BrmResult GetAPOGraphicIndex(uint32_t spid, uint32_t* blipIndex);
  // The main-stream offset of the picture with that blip index (counting from 1), from the first
  // drawing-group container's blip store; escher::kUnset when there is no such entry.
  BrmResult GetAPOGraphicOffset(uint32_t blipIndex, uint32_t* offset);
  // The picture's rectangle: when the anchor's shape id names a group, the child anchor of the
  // group's first picture; otherwise the anchor's own {xaLeft, yaTop, width, height}.
  BrmResult GetAPOGraphicDimensions(const wdSPA& anchor, DRect* rect);
  // For an inline picture's block: the first word of the picture record in the first blip store
  // entry after the first top-level shape container that shows a picture; 0 when there is none.
  BrmResult GetBlipHeader(uint32_t* word);
  // Where that picture record lies (a region offset of the buffer); escher::kUnset when there is none.
  BrmResult GetBlipPosition(uint32_t* position);

  // Where the buffer's bytes end, as a region offset (measured by Init).
  uint64_t GetBufferEnd() const { return bufferEnd; }

 private:
  DBSEShape* FindInlineBlipEntry();

  uint64_t bufferEnd = 0;
};

}  // namespace lettrino
