// The index that turns a flat character offset of the outline or notes flow into (slide, text block,
// offset) and back: one small entry per indexed text block, each occupying its text length plus one
// separator position. Lookups walk the list from its cached position; an edit updates one entry.
#pragma once

#include <cstdint>

#include "platform/core/DList.h"
#include "platform/core/ResultCodes.h"

namespace lanternarium {

class IDataProvider;

struct CharacterBlock {
  uint32_t slideId;
  uint16_t slideIndex;
  uint16_t textBlock;  // kTitlePlaceholder, kNotesBlock or the block's index
  uint32_t column;     // kNoColumn or 1, 2, ...
  uint32_t characterCount;  // text length + 1
};

class DPowerPointFlattener {
 public:
  static constexpr uint16_t kTitlePlaceholder = 0x4000;
  static constexpr uint16_t kNotesBlock = 0x8000;
  static constexpr uint32_t kNoColumn = 0x7FFF7FFF;
  static constexpr uint16_t kNoIndex = 0x7FFF;

  void AddRef() { ++references; }
  void Release() {
    if (--references == 0) delete this;
  }
  void Reset();
  // Re-reads one entry's length after an edit; delta is the change of its character count.
  BrmResult UpdateFromDataChange(IDataProvider* model, uint16_t slideIndex, uint16_t textBlock, int32_t* delta);
  // The model fills the index itself where it can; otherwise the slides are walked.
  virtual BrmResult Initialize(IDataProvider* model) = 0;
  virtual BrmResult InitializeBruteForce(IDataProvider* model) = 0;
  BrmResult MapCharOffsetToSlideId(uint32_t offset, uint16_t* slideIndex, uint16_t* textBlock, uint32_t* column) const;
  BrmResult MapSlideIdToCharOffset(uint16_t slideIndex, uint16_t textBlock, uint32_t* start, uint32_t* end) const;
  BrmResult MapSlideIdToCharOffset(uint16_t slideIndex, uint32_t* start, uint32_t* end) const;
  virtual BrmResult MapCharOffsetToParaStartOffset(uint32_t offset, uint32_t* paragraphStart) = 0;
  BrmResult GetEndCharOffset(uint32_t* end) const;
  // Appends an entry of length + 1 characters; nothing on a failure.
  BrmResult AddToList(uint32_t slideId, uint16_t slideIndex, uint16_t textBlock, uint32_t column, uint32_t length);

  DList<CharacterBlock*>* GetBlocks() { return &blocks; }
  // 1 the outline view, 2 the notes view.
  uint32_t ViewKind() const { return kind; }

 protected:
  explicit DPowerPointFlattener(uint32_t kind) : kind(kind) {}
  virtual ~DPowerPointFlattener();
  // The entry holding the offset, its index and flat start.
  BrmResult FindOffset(uint32_t offset, CharacterBlock** entry, uint32_t* start) const;

 private:
  int references = 1;
  uint32_t kind;  // 1 outline, 2 notes
  DList<CharacterBlock*> blocks;
};

}  // namespace lanternarium
