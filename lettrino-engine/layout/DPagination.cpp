/*
 * Lays out a document's stories chunk by chunk and keeps, for each view mode, a table of line
 * heights and a list of paragraph and row blocks. Init supplies the data provider and creates the
 * tables and engines; valid settings must follow before PaginateNextChunk does any work. Each call
 * to it continues from currentDomain and currentOffset, and it is repeated until it answers that
 * the pagination is complete. Repaginate borrows the same position and loop for a limited range,
 * with stopOffset as the bound. Saved tables can be loaded instead, once the settings they were
 * written with are in place.
 */
#include "lettrino-engine/layout/DPagination.h"

#include <algorithm>
#include <new>

#include "lettrino-engine/canvas/DCanvasManager.h"
#include "lettrino-engine/view/ViewUtilities.h"
#include "lettrino-engine/host/IPlatformExtender.h"
#include "platform/core/VFile.h"

namespace lettrino {

namespace pagination {

// Stories are laid out in rising numeric order up to this one; a position beyond it means the
// layout is complete.
constexpr DomainType kLastLaidOutStory = kDomainHeaderTextbox;

DomainType Next(DomainType story) { return static_cast<DomainType>(story + 1); }

}  // namespace pagination

// The canvas manager is shared and only gives up a reference, while the tables, block lists and
// engines are owned and deleted. The provider and extender are borrowed, so they must be released
// elsewhere.
DPagination::~DPagination() {
  if (canvasManager != nullptr) canvasManager->Release();
  for (uint32_t i = 0; i < kNumViewModes; ++i) {
    delete lineManagers[i];
    delete blockManagers[i];
  }
  delete drawEngine;
  delete layoutEngine;
  dataProvider = nullptr;
  platformExtender = nullptr;
}

// May be called again: tables and engines that exist are kept and set up anew. The provider is
// stored only at the end, so a first Init that fails leaves the pagination without one, and
// whatever was created by then is reused by a retry or freed by the destructor.
BrmResult DPagination::Init(void* id, IDataProvider* provider, IPlatformExtender* extender, DCanvasManager* canvas) {
  if (provider == nullptr) return generalErrInvalidParameter;
  paginationId = id;
  if (canvas != canvasManager) {
    if (canvasManager != nullptr) canvasManager->Release();
    canvasManager = canvas;
    if (canvasManager != nullptr) canvasManager->AddRef();
  }
  for (uint32_t mode = 0; mode < kNumViewModes; ++mode) {
    if (lineManagers[mode] == nullptr) lineManagers[mode] = new (std::nothrow) DLineManager();
    if (lineManagers[mode] == nullptr) return wpViewErrMemoryError;
    uint32_t start = 0, end = 0;
    const BrmResult result = provider->GetDomainRange(MapViewModeToDomain(mode), &start, &end);
    if (result != NO_ERROR) return result;
    // The table wants the story's length, not its end offset; a reversed range counts as empty.
    lineManagers[mode]->SetNumChars(end >= start ? end - start : 0);
  }
  for (DRenderEngine** engine : {&drawEngine, &layoutEngine}) {
    if (*engine == nullptr) *engine = new (std::nothrow) DRenderEngine();
    if (*engine == nullptr) return wpViewErrMemoryError;
    const BrmResult result = (*engine)->Init(provider);
    if (result != NO_ERROR) return result;
    (*engine)->SetAppState(extender != nullptr ? extender->GetAppState() : nullptr);
  }
  for (uint32_t mode = 0; mode < kNumViewModes; ++mode) {
    if (blockManagers[mode] == nullptr) blockManagers[mode] = new (std::nothrow) DViewBlockListManager();
    if (blockManagers[mode] == nullptr) return wpViewErrMemoryError;
    const BrmResult result = blockManagers[mode]->Init(provider);
    if (result != NO_ERROR) return result;
  }
  dataProvider = provider;
  platformExtender = extender;
  return NO_ERROR;
}

BrmResult DPagination::SetPaginationId(void* id) {
  // An id can be given this way only while there is none; Init, by contrast, overwrites it.
  if (paginationId != nullptr) return wpViewErrPaginationAlreadyInitialized;
  paginationId = id;
  return NO_ERROR;
}

BrmResult DPagination::SetWordWrapLayout(const ltn_pagination_settings& given) {
  // Layout kind 0 is the one supported, and the text may not be wider than the view. Refused
  // settings leave the old ones in force.
  if (given.layout != 0 || given.width < given.textWidth) return wpViewErrInvalidParam;
  settings = given;
  // A point is 1/72 inch, so 144 dpi gives a scale of 2.0.
  scale = static_cast<double>(given.dpi) / 72.0;
  // Without a canvas manager the settings are just kept; SetCanvasManager applies them when one
  // arrives.
  return canvasManager != nullptr ? InitializeCanvasManager() : NO_ERROR;
}

BrmResult DPagination::GetWordWrapLayout(ltn_pagination_settings* out) const {
  if (out == nullptr) return generalErrInvalidParameter;
  *out = settings;
  return NO_ERROR;
}

BrmResult DPagination::SetCharacterRange(uint32_t chunk) {
  chunkSize = chunk;
  return NO_ERROR;
}

// The new manager is referenced before the old one is released. Passing the current one again
// takes no further reference but does apply the settings to it once more.
BrmResult DPagination::SetCanvasManager(DCanvasManager* canvas) {
  if (canvas == nullptr) return generalErrInvalidParameter;
  if (canvas != canvasManager) {
    canvas->AddRef();
    if (canvasManager != nullptr) canvasManager->Release();
    canvasManager = canvas;
  }
  return InitializeCanvasManager();
}

BrmResult DPagination::GetCanvasManager(DCanvasManager** canvas) const {
  // No reference is added for the caller, who has to take one to keep the manager beyond this
  // object's own hold on it.
  if (canvas == nullptr) return generalErrInvalidParameter;
  *canvas = canvasManager;
  return NO_ERROR;
}

BrmResult DPagination::InitializeCanvasManager() {
  if (canvasManager == nullptr) return generalErrInvalidParameter;
  canvasManager->fontZoom = scale;
  canvasManager->margin = settings.margin;
  // A limit of 0 means none was given, and the cache keeps the one it has.
  if (settings.graphicCacheBytes != 0) canvasManager->Graphics().SetLimit(settings.graphicCacheBytes);
  const BrmResult result = canvasManager->RunResolutionDiagnostics(settings.width, settings.height);
  if (result != NO_ERROR) return result;
  // The layout engine gets the manager only after the diagnostics accepted the view's size.
  if (layoutEngine != nullptr) layoutEngine->SetCanvasManager(canvasManager);
  return NO_ERROR;
}

// Cleared settings fail this test, so after Reset no chunk is laid out until new settings are
// given.
bool DPagination::IsInitialized() const {
  return settings.viewModeMask != 0 && settings.width >= 1 && settings.height > 0 && settings.textWidth > 0 &&
         settings.textWidth <= settings.width;
}

bool DPagination::IsOffsetPaginated(DomainType story, uint32_t offset) const {
  if (complete || story < currentDomain) return true;
  // currentOffset is the next character to lay out: at 500, offset 499 is done and 500 is not.
  return story == currentDomain && currentOffset != kLayoutUnset && offset < currentOffset;
}

// The total is what ReportProgress divides by. It is summed in 64 bits, as several stories
// together can exceed 32.
BrmResult DPagination::CountTotalChars() {
  uint64_t total = 0;
  for (uint32_t story = kDomainMain; story <= pagination::kLastLaidOutStory; ++story) {
    if (!IsViewSpecified(settings.viewModeMask, MapDomainToViewMode(story))) continue;
    uint32_t start = 0, end = 0;
    const BrmResult result = dataProvider->GetDomainRange(static_cast<DomainType>(story), &start, &end);
    if (result != NO_ERROR) return result;
    total += end;
  }
  totalChars = total;
  return NO_ERROR;
}

BrmResult DPagination::ChooseChunkSize() {
  unsigned total = 0;
  const BrmResult result = dataProvider->GetTotalNumChars(&total);
  if (result != NO_ERROR) return result;
  // A chunk is a tenth of the document, so 2500 characters give 250. Below 10 characters the tenth
  // would be 0 and the whole document is one chunk; an empty document still gives 0, which
  // PaginateNextChunk refuses.
  chunkSize = total / 10 == 0 ? total : total / 10;
  return NO_ERROR;
}

// Takes the first story the mask shows even if it is empty, since LayOutChunk passes over empty
// ones itself.
BrmResult DPagination::FindFirstStory() {
  for (uint32_t story = kDomainMain; story <= pagination::kLastLaidOutStory; ++story) {
    if (!IsViewSpecified(settings.viewModeMask, MapDomainToViewMode(story))) continue;
    uint32_t start = 0, end = 0;
    const BrmResult result = dataProvider->GetDomainRange(static_cast<DomainType>(story), &start, &end);
    if (result != NO_ERROR) return result;
    currentDomain = static_cast<DomainType>(story);
    currentOffset = start;
    return NO_ERROR;
  }
  currentDomain = kDomainNone;
  return wpViewErrInvalidParam;
}

// One chunk of story *story from currentOffset: whole paragraphs and rows up to the chunk size,
// the story's end or the relayout bound. Empty stories and those not shown are passed over.
BrmResult DPagination::LayOutChunk(DomainType* story, uint32_t* chunkStart, bool bounded, DomainType startedWith) {
  DomainType d = *story;
  for (;;) {
    if (d >= kDomainNone) break;
    // A bounded call lays out no story but the one it began with. If that one is hidden or empty,
    // the layout ends here instead of running on into the next.
    if (bounded && d != startedWith) {
      d = kDomainNone;
      break;
    }
    if (!IsViewSpecified(settings.viewModeMask, MapDomainToViewMode(d))) {
      d = pagination::Next(d);
      continue;
    }
    uint32_t storyStart = 0, storyEnd = 0;
    BrmResult result = dataProvider->GetDomainRange(d, &storyStart, &storyEnd);
    if (result != NO_ERROR) return result;
    if (storyStart == storyEnd) {
      d = pagination::Next(d);
      // The next story is laid out from its own beginning, so the offset and the chunk's start go
      // back together; otherwise progress would be measured across two stories.
      currentOffset = 0;
      *chunkStart = 0;
      continue;
    }
    const uint32_t limit = bounded ? stopOffset : storyEnd;
    result = InitRenderParams(&renderSettings, d, false, currentOffset, limit, settings.textWidth);
    if (result != NO_ERROR) return result;
    // The sum is formed in 64 bits because a large chunk size could wrap it. The end is tested
    // only between paragraphs: from 900 with a chunk of 250 it is 1150, yet a paragraph from 1100
    // to 1300 is still laid out whole.
    const uint32_t chunkEnd = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{currentOffset} + chunkSize, limit));
    while (result == NO_ERROR && renderSettings.lineStart < chunkEnd) {
      uint32_t start = kNoLimit, end = kNoLimit;
      IDataProvider::DDataType type = IDataProvider::kDataText;
      const uint32_t before = renderSettings.lineStart;
      // Text is laid out a visible paragraph at a time: the model is asked for the text block only as
      // far as that paragraph reaches (unlimited, it walks every paragraph of the block each time).
      uint32_t paragraphStart = 0, paragraphEnd = 0;
      // The bounds are used only if they really contain the cursor; otherwise the model is asked
      // without limits.
      const bool limited = dataProvider->GetVisibleParagraphBounds(d, before, &paragraphStart, &paragraphEnd) ==
                               NO_ERROR &&
                           paragraphStart <= before && paragraphEnd > before;
      if (limited) start = paragraphStart, end = paragraphEnd;
      result = dataProvider->GetDataRange(d, before, 0, &start, &end, &type);
      // A table is laid out whole: its full extent.
      if (result == NO_ERROR && limited && type == IDataProvider::kDataTable) {
        // The paragraph's bounds would cut the table short, so the question is put again without
        // them.
        start = end = kNoLimit;
        result = dataProvider->GetDataRange(d, before, 0, &start, &end, &type);
      }
      if (result != NO_ERROR) break;
      if (type == IDataProvider::kDataTable) {
        // Rows get the full view width and enter the block list at level 1; paragraphs below get
        // the text width and level 0.
        renderSettings.width = settings.width;
        result = PaginateRow(&renderSettings, 1, start, end, nullptr);
      } else {
        renderSettings.width = settings.textWidth;
        result = PaginateParagraph(&renderSettings, 0, start, end, nullptr);
      }
      // A paragraph or row that laid out nothing would be asked for again forever.
      if (result == NO_ERROR && renderSettings.lineStart <= before) result = wpViewErrCannotRenderLine;
    }
    // The cursor is stored only after this point, so after a failure the next call lays the chunk
    // out again from its start.
    if (result != NO_ERROR) return result;
    const uint32_t cursor = renderSettings.lineStart;
    if (!bounded || cursor < stopOffset) {
      if (cursor < storyEnd) {
        currentOffset = cursor;
      } else {
        // The story's last stretch is counted here because the offset is about to return to 0,
        // where ReportProgress sees no gain. A chunk begun at 750 in a story ending at 1000 adds
        // 250.
        charsDone += storyEnd > *chunkStart ? storyEnd - *chunkStart : 0;
        d = pagination::Next(d);
        currentOffset = 0;
        *chunkStart = 0;
      }
    } else {
      // The bound is reached. PaginateNextChunk takes this value for a finished layout, which is
      // what ends the loop in Repaginate.
      d = kDomainNone;
    }
    break;
  }
  *story = d;
  return NO_ERROR;
}

void DPagination::ReportProgress(uint32_t chunkStart, uint32_t* progress) {
  // Leaves before charsDone moves, so the partial chunks of a relayout, which passes null, are not
  // counted here.
  if (progress == nullptr) return;
  if (currentOffset != kLayoutUnset && currentOffset > chunkStart) charsDone += currentOffset - chunkStart;
  // 600 of 2400 characters give 25. The cap below is needed because charsDone can exceed a total
  // that was counted earlier.
  const uint64_t percent = totalChars == 0 ? 0 : charsDone * 100 / totalChars;
  *progress = static_cast<uint32_t>(std::min<uint64_t>(percent, 100));
}

BrmResult DPagination::PaginateNextChunk(uint32_t* progress) {
  uint32_t chunkStart = currentOffset == kLayoutUnset ? 0 : currentOffset;
  if (!IsInitialized()) return wpViewErrPaginationNotInitialized;
  if (complete) {
    if (progress != nullptr) *progress = 100;
    return wpViewErrPaginationComplete;
  }
  if (dataProvider == nullptr || layoutEngine == nullptr) return wpViewErrPaginationNotInitialized;
  // A total of 0 stands for not yet counted, so the count is made once and then kept.
  BrmResult result = totalChars == 0 ? CountTotalChars() : NO_ERROR;
  if (result == NO_ERROR && chunkSize == kLayoutUnset) result = ChooseChunkSize();
  // Comes after the choice of a size, so it catches both a 0 set by the caller and the 0 of an
  // empty document.
  if (result == NO_ERROR && chunkSize == 0) result = wpViewErrInvalidParam;
  if (result == NO_ERROR && (currentDomain == kDomainNone || currentOffset == kLayoutUnset)) {
    result = FindFirstStory();
  }
  DomainType d = currentDomain;
  if (result == NO_ERROR) result = LayOutChunk(&d, &chunkStart, stopOffset != kLayoutUnset, currentDomain);
  currentDomain = d;
  ReportProgress(chunkStart, progress);
  // Completion is reported as a result of its own, not as NO_ERROR, so a caller can simply loop
  // while it gets NO_ERROR.
  if (result == NO_ERROR && currentDomain > pagination::kLastLaidOutStory) {
    complete = true;
    if (progress != nullptr) *progress = 100;
    return wpViewErrPaginationComplete;
  }
  // Rounding or a shrunken total may already give 100; that figure is held back until the layout
  // is really complete.
  if (progress != nullptr && *progress > 99) *progress = 99;
  return result;
}

BrmResult DPagination::Repaginate(DomainType story, uint32_t start, uint32_t end) {
  if (start == end) return NO_ERROR;
  // The relayout runs on the same position as the ordinary layout, so that position is saved
  // first.
  const DomainType savedDomain = currentDomain;
  const uint32_t savedOffset = currentOffset;
  const bool wasComplete = complete;
  stopOffset = end;
  currentDomain = story;
  currentOffset = start;
  // Must be cleared, or PaginateNextChunk would return at once without laying anything out.
  complete = false;
  BrmResult result = NO_ERROR;
  do {
    result = PaginateNextChunk(nullptr);
  } while (result == NO_ERROR);
  // Removed before returning, since a bound left behind would also stop the next ordinary chunk.
  stopOffset = kLayoutUnset;
  if (result == wpViewErrPaginationComplete) result = NO_ERROR;
  // An unfinished layout carries on from where it stood.
  if (!wasComplete) {
    currentDomain = savedDomain;
    currentOffset = savedOffset;
    complete = false;
  }
  return result;
}

// Keeps an unfinished layout on the same text when characters change before its position. At
// position 500, deleting 50 characters from 480 would give 450, but the text up to 480 is
// untouched and laid out, so the position becomes 480.
void DPagination::ShiftLayoutPosition(DomainType story, uint32_t offset, int32_t delta) {
  if (complete || story != currentDomain || currentOffset == kLayoutUnset || offset >= currentOffset) return;
  const int64_t moved = static_cast<int64_t>(currentOffset) + delta;
  currentOffset = moved < offset ? offset : static_cast<uint32_t>(moved);
  const int64_t total = static_cast<int64_t>(totalChars) + delta;
  // The total is held at 1 or more, because 0 would make PaginateNextChunk count again.
  if (totalChars != 0) totalChars = total < 1 ? 1 : static_cast<uint64_t>(total);
}

BrmResult DPagination::IsViewValid(uint32_t viewMode) {
  if (!IsViewSpecified(settings.viewModeMask, viewMode)) return wpViewErrViewNotPaginated;
  if (dataProvider == nullptr) return wpViewErrPaginationNotInitialized;
  uint32_t start = 0, end = 0;
  const BrmResult result = dataProvider->GetDomainRange(MapViewModeToDomain(viewMode), &start, &end);
  if (result != NO_ERROR) return result;
  // An empty view has a code of its own, so that callers such as GetViewHeight can treat it as a
  // valid view of height 0.
  return start == end ? wpViewErrViewIsEmpty : NO_ERROR;
}

BrmResult DPagination::GetViewHeight(uint32_t viewMode, int32_t* height) {
  if (height == nullptr) return generalErrInvalidParameter;
  *height = 0;
  const BrmResult result = IsViewValid(viewMode);
  if (result == wpViewErrViewIsEmpty) return NO_ERROR;
  if (result != NO_ERROR) return result;
  return blockManagers[viewMode]->GetMaxPixelHeight(height);
}

BrmResult DPagination::GetLineInfoForChar(uint32_t viewMode, uint32_t offset, DLineInfo* info) {
  if (Lines(viewMode) == nullptr) return wpViewErrViewNotPaginated;
  return lineManagers[viewMode]->GetLineInfo(offset, info, nullptr);
}

BrmResult DPagination::GetFullDataRange(DomainType story, uint32_t offset, uint32_t level, uint32_t* start,
                                        uint32_t* end, IDataProvider::DDataType* type) {
  if (dataProvider == nullptr) return wpViewErrPaginationNotInitialized;
  return dataProvider->GetDataRange(story, offset, level, start, end, type);
}

BrmResult DPagination::IsRangeAtAllDisplayable(DomainType story, uint32_t start, uint32_t end, bool* displayable) {
  if (displayable == nullptr) return generalErrInvalidParameter;
  if (dataProvider == nullptr) return wpViewErrPaginationNotInitialized;
  *displayable = false;
  // Walks the runs until one is shown or reaches the end. For 0 to 100 with a hidden run to 40 and
  // a shown one to 70, the second run settles the answer; if all are hidden, the run reaching 100
  // leaves it false.
  for (uint32_t at = start;;) {
    uint32_t runStart = 0, runEnd = 0, kind = 0;
    bool shown = false;
    const BrmResult result = dataProvider->GetDisplayableRange(story, at, &runStart, &runEnd, &shown, &kind);
    *displayable = shown;
    if (result != NO_ERROR) return result;
    if (runEnd >= end || shown) return NO_ERROR;
    if (runEnd <= at) return wpViewErrInvalidParam;  // a run that does not move on would never end
    at = runEnd;
  }
}

BrmResult DPagination::InitRenderParams(DRenderEngine::RenderSettings* record, DomainType story, bool inset,
                                        uint32_t start, uint32_t end, int32_t width) {
  if (record == nullptr) return generalErrInvalidParameter;
  *record = DRenderEngine::RenderSettings{0, 0, 0, 0, 0, 0};
  // An unset end stands for the story's end, which needs the provider; with a given end the record
  // can be filled without one.
  if (end == kLayoutUnset) {
    uint32_t storyStart = 0;
    if (dataProvider == nullptr) return wpViewErrPaginationNotInitialized;
    const BrmResult result = dataProvider->GetDomainRange(story, &storyStart, &end);
    if (result != NO_ERROR) return result;
  }
  record->story = story;
  record->lineStart = start;
  record->rangeEnd = end;
  record->width = width;
  // An inset layout has a margin of 1 on both sides; otherwise the canvas manager's margin takes
  // precedence over the one in the settings.
  const int32_t margin = inset ? 1 : (canvasManager != nullptr ? canvasManager->margin : settings.margin);
  record->leftOrigin = margin;
  record->rightMargin = margin;
  return NO_ERROR;
}

BrmResult DPagination::PaginateParagraph(DRenderEngine::RenderSettings* record, uint32_t level,
                                         uint32_t paragraphStart, uint32_t paragraphEnd, int32_t* height) {
  if (record == nullptr) return generalErrInvalidParameter;
  const uint32_t viewMode = MapDomainToViewMode(record->story);
  if (viewMode >= kNumViewModes || dataProvider == nullptr || layoutEngine == nullptr) return wpViewErrInvalidParam;
  const auto story = static_cast<DomainType>(record->story);
  uint32_t start = 0, end = 0;
  BrmResult result = dataProvider->GetVisibleParagraphBounds(story, record->lineStart, &start, &end);
  if (result != NO_ERROR) return result;
  uint32_t boxStart = kNoLimit, boxEnd = kNoLimit;
  // In the text box story the paragraph is cut further to the range found for the box at the
  // cursor. For other stories both bounds stay at kNoLimit.
  if (story == kDomainTextbox) {
    result = GetAdjustedTextboxRange(dataProvider, story, record->lineStart, &boxStart, &boxEnd);
    if (result != NO_ERROR) return result;
  }
  RestrictVisibleBounds(paragraphStart, paragraphEnd, &start, &end);
  RestrictVisibleBounds(boxStart, boxEnd, &start, &end);
  // After the cuts nothing may remain behind the cursor; going on would ask the engine for a line
  // in an empty range.
  if (end <= record->lineStart) return wpViewErrCannotRenderLine;
  record->rangeEnd = end;

  DViewBlockListManager* blocks = blockManagers[viewMode];
  uint32_t index = 0, blockStart = 0, blockEnd = 0, type = 0;
  int32_t blockHeight = kUnsetHeight;
  // A block with exactly these bounds and a known height stands for lines already entered, so they
  // are not rendered again. An unset height or a changed start or end forces a new layout.
  const bool reuse = blocks->GetIndexForCharOffset(level, start, &index, false) == NO_ERROR &&
                     blocks->GetBlockInfoForIndex(level, index, &blockStart, &blockEnd, &blockHeight, nullptr, &type) ==
                         NO_ERROR &&
                     blockHeight != kUnsetHeight && blockStart == start && blockEnd == end;
  int64_t total = reuse ? blockHeight : 0;
  if (!reuse) {
    uint32_t next = record->lineStart;
    do {
      int32_t lineHeight = 0;
      const uint32_t lineStart = record->lineStart;
      result = layoutEngine->RenderLineOfText(*record, &next, &lineHeight);
      if (result != NO_ERROR) return result;
      // A line must take at least one character and stay inside the paragraph; otherwise the loop
      // would not end or would overwrite the next paragraph's lines.
      if (next <= lineStart || next > end) return wpViewErrCannotRenderLine;
      // Entering the line also drops old lines starting inside it. The height change is not asked
      // for, because the block's height is summed up here.
      result = lineManagers[viewMode]->AddLineHeight(lineStart, next, lineHeight, nullptr);
      if (result != NO_ERROR) return result;
      record->lineStart = next;
      total += lineHeight;
    } while (next < end);
    // kUnsetHeight itself marks a block without a height, so a huge paragraph is capped one below
    // it.
    const auto blockTotal = static_cast<int32_t>(std::min<int64_t>(total, kUnsetHeight - 1));
    result = blocks->UpdateViewBlock(level, kBlockParagraph, start, end, blockTotal, record->width);
    if (result != NO_ERROR) return result;
  }
  // On reuse no line has moved the cursor, so it is set here; LayOutChunk depends on it moving
  // forwards.
  record->lineStart = end;
  if (height != nullptr) *height = static_cast<int32_t>(std::min<int64_t>(total, kUnsetHeight - 1));
  return NO_ERROR;
}

BrmResult DPagination::ClearCaches(bool clearGraphics) {
  if (clearGraphics && canvasManager != nullptr) canvasManager->ClearGraphicCache();
  if (drawEngine != nullptr) drawEngine->ResetMemberVars();
  if (layoutEngine != nullptr) layoutEngine->ResetMemberVars();
  return NO_ERROR;
}

BrmResult DPagination::Reset() {
  for (uint32_t mode = 0; mode < kNumViewModes; ++mode) {
    if (lineManagers[mode] != nullptr) {
      // Read first, because the table's Reset also clears the count, which describes the story and
      // must outlast the discarded lines.
      const uint32_t chars = lineManagers[mode]->GetNumChars();
      lineManagers[mode]->Reset();
      lineManagers[mode]->SetNumChars(chars);
    }
    if (blockManagers[mode] != nullptr) {
      blockManagers[mode]->Clear();
      blockManagers[mode]->Init(dataProvider);
    }
  }
  ClearCaches(false);
  settings = ltn_pagination_settings{};
  renderSettings = DRenderEngine::RenderSettings{0, 0, 0, 0, 0, 0};
  // An unset offset makes the next chunk look for the first story again.
  currentOffset = kLayoutUnset;
  currentDomain = kDomainNone;
  complete = false;
  return NO_ERROR;
}

// Writes the layout kind, seven 32-bit settings, then the block lists of all shown modes and after
// them their line tables. The readers below depend on this order.
BrmResult DPagination::SerializeOut(VFile* file) const {
  if (file == nullptr) return generalErrInvalidParameter;
  BrmResult result = file->WriteUInt32(settings.layout);
  if (result == NO_ERROR && settings.layout == 0) {
    const int32_t fields[] = {settings.width, settings.height, settings.textWidth, settings.margin};
    for (int32_t field : fields) {
      if (result == NO_ERROR) result = file->WriteInt32(field);
    }
    if (result == NO_ERROR) result = file->WriteUInt32(settings.dpi);
    if (result == NO_ERROR) result = file->WriteInt32(settings.viewModeMask);
    if (result == NO_ERROR) result = file->WriteUInt32(settings.graphicCacheBytes);
  }
  for (uint32_t mode = 0; result == NO_ERROR && mode < kNumViewModes; ++mode) {
    if (IsViewSpecified(settings.viewModeMask, mode) && blockManagers[mode] != nullptr)
      result = blockManagers[mode]->SerializeOut(file);
  }
  for (uint32_t mode = 0; result == NO_ERROR && mode < kNumViewModes; ++mode) {
    if (IsViewSpecified(settings.viewModeMask, mode) && lineManagers[mode] != nullptr)
      result = lineManagers[mode]->SerializeOut(file);
  }
  return result;
}

// Expects the file to stand behind the kind and settings, and those settings to be in force
// already, as their mask decides which modes are read.
BrmResult DPagination::SerializeIn(VFile* file) {
  if (file == nullptr) return generalErrInvalidParameter;
  if (dataProvider == nullptr) return wpViewErrPaginationNotInitialized;
  // Everything is read into new objects, so a damaged file leaves the present tables untouched.
  DViewBlockListManager* blocks[kNumViewModes] = {};
  DLineManager* lines[kNumViewModes] = {};
  BrmResult result = NO_ERROR;
  for (uint32_t mode = 0; result == NO_ERROR && mode < kNumViewModes; ++mode) {
    if (!IsViewSpecified(settings.viewModeMask, mode)) continue;
    blocks[mode] = new (std::nothrow) DViewBlockListManager();
    result = blocks[mode] == nullptr ? wpViewErrMemoryError : blocks[mode]->Init(dataProvider);
    if (result == NO_ERROR) result = blocks[mode]->SerializeIn(file);
  }
  for (uint32_t mode = 0; result == NO_ERROR && mode < kNumViewModes; ++mode) {
    if (!IsViewSpecified(settings.viewModeMask, mode)) continue;
    lines[mode] = new (std::nothrow) DLineManager();
    result = lines[mode] == nullptr ? wpViewErrMemoryError : lines[mode]->SerializeIn(file);
  }
  for (uint32_t mode = 0; mode < kNumViewModes; ++mode) {
    // After the swap the local arrays hold the old tables, and after a failure the half-read new
    // ones; the deletes below are right in both cases, and harmless for modes left null.
    if (result == NO_ERROR && blocks[mode] != nullptr) {
      std::swap(blocks[mode], blockManagers[mode]);
      std::swap(lines[mode], lineManagers[mode]);
    }
    delete blocks[mode];
    delete lines[mode];
  }
  return result;
}

// Comes first when loading: it consumes the kind, which SerializeInPaginationSettings does not
// read. A refused kind is still left in *kind.
BrmResult DPagination::SerializeInLayoutKind(VFile* file, uint32_t* kind) {
  if (file == nullptr || kind == nullptr) return generalErrInvalidParameter;
  const BrmResult result = file->ReadUInt32(kind);
  if (result != NO_ERROR) return result;
  return *kind == 0 ? NO_ERROR : wpViewErrInvalidParam;
}

BrmResult DPagination::SerializeInPaginationSettings(VFile* file, ltn_pagination_settings* out) {
  if (file == nullptr || out == nullptr) return generalErrInvalidParameter;
  // Works on a copy, so a short file leaves *out unchanged. The layout field is not read and keeps
  // the caller's value.
  ltn_pagination_settings read = *out;
  BrmResult result = file->ReadInt32(&read.width);
  if (result == NO_ERROR) result = file->ReadInt32(&read.height);
  if (result == NO_ERROR) result = file->ReadInt32(&read.textWidth);
  if (result == NO_ERROR) result = file->ReadInt32(&read.margin);
  if (result == NO_ERROR) result = file->ReadUInt32(&read.dpi);
  if (result == NO_ERROR) result = file->ReadInt32(&read.viewModeMask);
  if (result == NO_ERROR) result = file->ReadUInt32(&read.graphicCacheBytes);
  if (result == NO_ERROR) *out = read;
  return result;
}

}  // namespace lettrino
