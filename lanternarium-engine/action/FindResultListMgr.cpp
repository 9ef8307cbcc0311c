/*
 * Keeps find hits sorted, remembers which one was answered last for a text block, and collects
 * rectangles per hit. GetNextFindResultInTextBlock moves a cursor through the hits, and AddRect
 * tries the hit under that cursor before it searches the list. GetFindResultRegions packs the
 * rectangles into a cached block, which every change of rectangles discards. Hits store only their
 * first character, so SetSearchString must supply the shared length before character ranges or
 * rectangles are handled.
 */
#include "lanternarium-engine/action/FindResultListMgr.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/core/VString.h"

namespace lanternarium {

namespace {

// Compares instead of subtracting because the fields are unsigned: 1 - 2 would wrap to a huge
// value. A slide hit in block 5 sorts before a notes hit in block 0 of the same slide, as viewKind
// is compared before textBlock.
int CompareHits(const FindResultData& a, const FindResultData& b) {
  auto order = [](uint32_t x, uint32_t y) { return x < y ? -1 : (x > y ? 1 : 0); };
  if (int c = order(a.slideIndex, b.slideIndex)) return c;
  if (int c = order(a.viewKind, b.viewKind)) return c;
  if (int c = order(a.textBlock, b.textBlock)) return c;
  return order(a.characterStart, b.characterStart);
}

}  // namespace

BrmResult FindResultListMgr::AddFindResult(const FindResultData& hit) {
  FindResultData stored = hit;
  // The list frees rects itself, so keeping the caller's pointer would give the array two owners.
  stored.rects = nullptr;
  stored.rectCount = 0;
  BrmResult result = hits.AddItem(stored, CompareHits);
  if (result != NO_ERROR) return result;
  // The cursor is an index, and an insertion can shift it: with the cursor at 2, a hit inserted at
  // 1 moves the old hit to 3.
  ForgetCursor();
  return NO_ERROR;
}

BrmResult FindResultListMgr::SetSearchString(const VString& search) {
  if (searchString == nullptr) {
    searchString = new (std::nothrow) VString();
    if (searchString == nullptr) return generalErrMemoryError;
  }
  BrmResult result = searchString->Copy(search);
  if (result != NO_ERROR) return result;
  // All hits share this length, so a new string also changes the range of hits already listed.
  searchLength = searchString->GetNumChars();
  return NO_ERROR;
}

bool FindResultListMgr::IsSlideHitOf(uint32_t index, uint32_t slideId, uint32_t textBlock) const {
  // Lets the walk ask for cursor + 1 without checking for the end of the list.
  if (index >= hits.GetCount()) return false;
  const FindResultData& hit = hits[index];
  return hit.viewKind == 0 && hit.slideId == slideId && hit.textBlock == textBlock;
}

BrmResult FindResultListMgr::GetNextFindResultInTextBlock(uint32_t slideId, uint32_t textBlock, bool* found,
                                                          uint16_t* start, uint16_t* end) {
  // found is input as well as output. For hits at indexes 4 and 5, calls passing false get 4, 5,
  // nothing, then 4 again; calls passing true get 4, 5 and then 5 repeatedly.
  const bool again = found != nullptr && *found;
  int64_t answer = -1;
  if (cursorHit >= 0 && cursorSlideId == slideId && cursorBlock == textBlock) {
    const uint32_t next = static_cast<uint32_t>(cursorHit) + 1;
    if (IsSlideHitOf(next, slideId, textBlock)) {
      answer = next;
    } else if (again) {
      answer = cursorHit;
    }
  } else {
    for (uint32_t i = 0; i < hits.GetCount() && answer < 0; ++i) {
      if (IsSlideHitOf(i, slideId, textBlock)) answer = i;
    }
  }
  if (answer < 0) {
    // Dropping the cursor makes the next call for this block start again at its first hit. The out
    // parameters keep the caller's values.
    ForgetCursor();
    return NO_ERROR;
  }
  cursorHit = answer;
  cursorSlideId = slideId;
  cursorBlock = textBlock;
  const FindResultData& hit = hits[static_cast<uint32_t>(answer)];
  if (found != nullptr) *found = true;
  if (start != nullptr) *start = static_cast<uint16_t>(hit.characterStart);
  // The end is inclusive: start 10 with length 3 gives 12.
  if (end != nullptr) *end = static_cast<uint16_t>(hit.characterStart + searchLength - 1);
  return NO_ERROR;
}

bool FindResultListMgr::Covers(const FindResultData& hit, uint32_t slideId, uint32_t textBlock,
                               uint32_t character) const {
  // Checking the start first keeps the unsigned subtraction from wrapping. Start 10 with length 3
  // covers 10 to 12; for 13 the difference is 3, which is not below the length.
  return hit.slideId == slideId && hit.textBlock == textBlock && hit.characterStart <= character &&
         character - hit.characterStart < searchLength;
}

BrmResult FindResultListMgr::AddRect(uint32_t slideId, uint32_t textBlock, uint16_t character, const DRect& rect) {
  FindResultData* target = nullptr;
  if (cursorHit >= 0 && Covers(hits[static_cast<uint32_t>(cursorHit)], slideId, textBlock, character)) {
    target = &hits[static_cast<uint32_t>(cursorHit)];
  }
  for (uint32_t i = 0; target == nullptr && i < hits.GetCount(); ++i) {
    if (Covers(hits[i], slideId, textBlock, character)) target = &hits[i];
  }
  if (target == nullptr) return NO_ERROR;
  // A null array makes realloc allocate a new one. The separate pointer keeps the old array and
  // its count valid if growing fails.
  auto* grown = static_cast<DRect*>(std::realloc(target->rects, (target->rectCount + 1) * sizeof(DRect)));
  if (grown == nullptr) return generalErrMemoryError;
  grown[target->rectCount] = rect;
  target->rects = grown;
  ++target->rectCount;
  FreeRegions();
  return NO_ERROR;
}

void FindResultListMgr::FreeRectangleArray() {
  for (uint32_t i = 0; i < hits.GetCount(); ++i) {
    std::free(hits[i].rects);
    hits[i].rects = nullptr;
    hits[i].rectCount = 0;
  }
  FreeRegions();
}

// The first pass measures and the second fills. Hits with 2, 0 and 1 rectangles give two regions
// followed by three rectangles, the second region pointing at the third rectangle. The block stays
// owned by the list, so the caller must not free it.
BrmResult FindResultListMgr::GetFindResultRegions(FindRegion** regions, int* count) {
  if (regions == nullptr || count == nullptr) return generalErrInvalidParameter;
  if (regionBlock == nullptr) {
    size_t withRects = 0;
    size_t rects = 0;
    for (uint32_t i = 0; i < hits.GetCount(); ++i) {
      if (hits[i].rectCount == 0) continue;
      ++withRects;
      rects += hits[i].rectCount;
    }
    if (withRects > 0) {
      void* block = std::malloc(withRects * sizeof(FindRegion) + rects * sizeof(DRect));
      if (block == nullptr) return generalErrMemoryError;
      regionBlock = static_cast<FindRegion*>(block);
      DRect* copies = reinterpret_cast<DRect*>(regionBlock + withRects);
      int made = 0;
      for (uint32_t i = 0; i < hits.GetCount(); ++i) {
        if (hits[i].rectCount == 0) continue;
        std::memcpy(copies, hits[i].rects, hits[i].rectCount * sizeof(DRect));
        regionBlock[made++] = FindRegion{copies, hits[i].rectCount};
        copies += hits[i].rectCount;
      }
      regionCount = made;
    }
  }
  *regions = regionBlock;
  *count = regionCount;
  return NO_ERROR;
}

void FindResultListMgr::Reset() {
  // Must come before hits.Clear, because the entries hold plain pointers that nothing else would
  // free.
  FreeRectangleArray();
  delete searchString;
  searchString = nullptr;
  searchLength = 0;
  ForgetCursor();
  hits.Clear();
}

void FindResultListMgr::ForgetCursor() {
  // The cursor fields are 64 bits wide, so -1 differs from every 32-bit id, 0xFFFFFFFF included.
  cursorHit = -1;
  cursorSlideId = -1;
  cursorBlock = -1;
}

void FindResultListMgr::FreeRegions() {
  // One free releases the regions and their rectangles, which share an allocation.
  std::free(regionBlock);
  regionBlock = nullptr;
  regionCount = 0;
}

}  // namespace lanternarium
