// The find hits shown in the slide view: kept in order (slide, slide hits before notes hits, text block,
// first character), asked by the slide renderer which characters of the block it draws are hits, given
// the rectangles the renderer drew for them, and packed into regions for the caller of the found-region
// call. The action manager holds one; the slide view frees the rectangles before every render so that
// they always describe the picture last drawn.
#pragma once

#include <cstdint>

#include "package/DVector.h"
#include "platform/core/Rect.h"
#include "platform/core/ResultCodes.h"

class VString;

namespace lanternarium {

struct FindResultData {
  uint32_t viewKind = 0;  // 0 a hit on the slide, 2 a hit in the notes
  uint32_t slideIndex = 0;
  uint32_t textBlock = 0;
  uint32_t characterStart = 0;  // 16 bits used
  uint32_t slideId = 0;
  DRect* rects = nullptr;  // owned by the list
  uint32_t rectCount = 0;
};

// What the caller receives: the rectangles of one hit.
struct FindRegion {
  DRect* rects;
  uint32_t count;
};

class FindResultListMgr {
 public:
  FindResultListMgr() = default;
  ~FindResultListMgr() { Reset(); }
  FindResultListMgr(const FindResultListMgr&) = delete;
  FindResultListMgr& operator=(const FindResultListMgr&) = delete;

  // The hit's rectangles are not taken over: the list starts it with none.
  BrmResult AddFindResult(const FindResultData& hit);
  BrmResult SetSearchString(const VString& search);
  uint32_t GetSearchLength() const { return searchLength; }
  uint32_t GetCount() const { return hits.GetCount(); }
  const FindResultData& GetAt(uint32_t index) const { return hits[index]; }

  // The renderer's walk over the slide hits of one text block: start and last character of the next
  // hit, found set; found stays false after the last. Always 0.
  BrmResult GetNextFindResultInTextBlock(uint32_t slideId, uint32_t textBlock, bool* found, uint16_t* start,
                                         uint16_t* end);
  // Appends the rectangle to the hit covering the character; a character no hit covers adds nothing.
  BrmResult AddRect(uint32_t slideId, uint32_t textBlock, uint16_t character, const DRect& rect);
  void FreeRectangleArray();
  // One block the list keeps until the next rectangle change: a region per hit with rectangles, in list
  // order, followed by the rectangles. None: null and 0.
  BrmResult GetFindResultRegions(FindRegion** regions, int* count);
  void Reset();

 private:
  bool Covers(const FindResultData& hit, uint32_t slideId, uint32_t textBlock, uint32_t character) const;
  bool IsSlideHitOf(uint32_t index, uint32_t slideId, uint32_t textBlock) const;
  void ForgetCursor();
  void FreeRegions();

  DVector<FindResultData> hits;
  uint32_t searchLength = 0;
  VString* searchString = nullptr;  // owned, made on first use
  FindRegion* regionBlock = nullptr;  // owned (one allocation with its rectangles)
  int regionCount = 0;
  // The renderer's cursor: the hit last answered and its slide id and block; -1 none.
  int64_t cursorHit = -1;
  int64_t cursorSlideId = -1;
  int64_t cursorBlock = -1;
};

}  // namespace lanternarium
