// One text block of a slide: where its records lie in the document stream (absolute offsets of record
// headers, 0 = absent) and what kind of text it is. The two arrays are owned by the block.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

namespace lanternarium {

// Where a block was found.
enum TextBlockKind : uint32_t {
  kBlockOfSlideList = 1000,  // the slide list, or a placeholder of the slide container
  kBlockOfSlide = 1006,      // met directly in a Slide container
  kBlockOfNotes = 1008,
  kBlockOfMaster = 1016,     // met directly in a MainMaster
  kBlockOfTextBox = 202,     // a text box of the drawing
};

// Flags of a block: it was made text type 4 (a surplus placeholder or a text box).
constexpr uint32_t kBlockMadeOther = 0x1;
constexpr uint32_t kTextTypeOther = 4;

struct PrvInteractivePair {
  uint32_t interactive;  // InteractiveInfo
  uint32_t range;        // the TextInteractiveInfoAtom behind it, 0 until seen
};

struct PrvTextBlockInfo {
  uint32_t containerKind;
  uint32_t shapeId;
  uint32_t headerPosition;
  uint32_t textType;
  uint32_t textPosition;
  uint32_t textRecordType;
  uint32_t textLength;
  uint32_t characterCount;
  uint32_t stylePosition, styleLength;
  uint32_t rulerPosition, rulerLength;
  uint32_t specialPosition, specialLength;
  uint32_t interactiveCount;
  uint32_t extendedStylePosition;
  uint32_t flags;
  uint32_t slideNumberCount;
  uint32_t* slideNumbers;
  uint16_t headerInstance;
  PrvInteractivePair* interactive;
};

// Appends to one of a block's arrays; no memory: ssdmErrMemoryError, the array as it was.
BrmResult AppendSlideNumber(PrvTextBlockInfo* block, uint32_t position);
BrmResult AppendInteractive(PrvTextBlockInfo* block, uint32_t position);
// Frees both arrays and empties them.
void FreeBlockArrays(PrvTextBlockInfo* block);

}  // namespace lanternarium
