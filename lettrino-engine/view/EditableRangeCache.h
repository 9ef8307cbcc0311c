// The view's one-entry cache of the editable range around the caret, and the operations that keep
// the caret out of text that cannot be edited or seen. The document view holds the record and
// delegates to these functions.
#pragma once

#include <cstdint>

#include "lettrino-engine/model/IDataProvider.h"
#include "lettrino-engine/store/DomainType.h"
#include "platform/core/ResultCodes.h"

namespace lettrino {

struct EditableRangeCache {
  uint32_t cachedDomain = kDomainNone;
  uint32_t cachedStart = 0;
  uint32_t cachedEnd = 0;
  bool cachedEditable = false;
};

// The character that stands for a selection: the last one covered, or the one at a caret.
uint32_t GetSelectionCharToCheck(uint32_t start, uint32_t end);

// Whether [start, end) shows nothing (for a caret: whether the character at it is hidden).
BrmResult IsRangeHidden(IDataProvider* model, DomainType story, uint32_t start, uint32_t end, bool* hidden);

// Fills the cache for offset unless it already holds it.
BrmResult SetEditableRangeCache(IDataProvider* model, EditableRangeCache* cache, DomainType story,
                                uint32_t offset);

// Moves *offset out of a protected run, to its start or its end; an offset at the run's start stays.
BrmResult SlideToEditableOffset(IDataProvider* model, EditableRangeCache* cache, DomainType story,
                                uint32_t* offset, bool towardStart);

}  // namespace lettrino
