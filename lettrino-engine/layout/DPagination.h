// The word-wrap layout of one open document for one screen width. Each story shown by a view mode
// is laid out as one endless column of lines, chunk by chunk; per view mode a line table and the
// view blocks record what came out. There are no pages: positions are pixels from the column top.
#pragma once

#include <cstdint>

#include "lettrino-engine/interface/LtnInterface.h"
#include "lettrino-engine/layout/DLineManager.h"
#include "lettrino-engine/layout/DViewBlockListManager.h"
#include "lettrino-engine/layout/TableRows.h"
#include "lettrino-engine/lines/DRenderEngine.h"
#include "lettrino-engine/model/DataChange.h"
#include "lettrino-engine/model/DataChangeType.h"
#include "lettrino-engine/model/IDataProvider.h"
#include "package/DVector.h"
#include "lettrino-engine/store/DomainType.h"
#include "platform/core/ResultCodes.h"

class VFile;
class IPlatformExtender;

namespace lettrino {

class DCanvasManager;

constexpr uint32_t kLayoutUnset = 0x7fff7fff;
constexpr uint32_t kNumViewModes = 5;

// What lies under a point of a view mode.
struct SelectionInfo {
  uint32_t offset = kLayoutUnset;  // where the caret goes
  uint32_t secondOffset = kLayoutUnset;
  uint32_t tableLevel = 0;
  bool atLineEnd = false;  // the caret belongs at the end of the line hit, not the next one's start
  uint32_t charOffset = kLayoutUnset;  // the character under the point
  uint32_t charKind = 0;               // DRenderEngine::TapCharType
};

// The cell of a row under an x: found or not, whether the cell there continues a vertical merge,
// and the range of the cell found.
struct NearCell {
  bool found = false;
  bool merged = false;
  uint32_t start = 0;
  uint32_t end = 0;
};

// The caret of an offset: its x, the line it stands in, its own top and height.
struct CaretLocation {
  int32_t x = 0;
  int32_t lineTop = 0;
  int32_t lineHeight = 0;
  int32_t caretTop = 0;
  int32_t caretHeight = 0;
  uint32_t lineStart = 0;
  uint32_t tableLevel = 0;
};

// Up to three rectangles covering a character range.
constexpr uint32_t kMaxRegionRects = 3;
struct CharRegion {
  ofc_rect rects[kMaxRegionRects] = {};
  uint32_t count = 0;
};

// How a selection snaps inside tables.
struct SelectionRules {
  uint32_t level = 0;
  bool sameTable = false;
  bool wholeCells = false;
  bool wholeRows = false;
  uint32_t rowStart = 0;
  uint32_t rowEnd = kLayoutUnset;
};

class DPagination {
 public:
  // The model's "no limit" for the range queries (data ranges, text-box ranges).
  static constexpr uint32_t kNoLimit = 0x7FFE7FFE;

  DPagination() = default;
  ~DPagination();
  DPagination(const DPagination&) = delete;
  DPagination& operator=(const DPagination&) = delete;

  BrmResult Init(void* id, IDataProvider* provider, IPlatformExtender* extender, DCanvasManager* canvas);
  BrmResult SetPaginationId(void* id);
  void* GetPaginationId() const { return paginationId; }
  BrmResult SetWordWrapLayout(const ltn_pagination_settings& settings);
  BrmResult GetWordWrapLayout(ltn_pagination_settings* settings) const;
  // Characters per chunk; 0x7fff7fff asks for a tenth of the document.
  BrmResult SetCharacterRange(uint32_t chunk);
  BrmResult SetCanvasManager(DCanvasManager* canvas);
  BrmResult GetCanvasManager(DCanvasManager** canvas) const;
  BrmResult InitializeCanvasManager();

  // Lays out the next chunk: 0 while more remains, 0x0737090c once the layout is complete.
  BrmResult PaginateNextChunk(uint32_t* progress);
  // Lays [start, end) of one story out again; an unfinished layout resumes where it stood.
  BrmResult Repaginate(DomainType story, uint32_t start, uint32_t end);
  // Moves an unfinished layout's position by an edit of delta characters at offset before it.
  void ShiftLayoutPosition(DomainType story, uint32_t offset, int32_t delta);
  bool IsInitialized() const;
  bool IsComplete() const { return complete; }
  bool IsOffsetPaginated(DomainType story, uint32_t offset) const;
  BrmResult IsViewValid(uint32_t viewMode);
  BrmResult GetViewHeight(uint32_t viewMode, int32_t* height);
  BrmResult GetLineInfoForChar(uint32_t viewMode, uint32_t offset, DLineInfo* info);
  BrmResult GetFullDataRange(DomainType story, uint32_t offset, uint32_t level, uint32_t* start, uint32_t* end,
                             IDataProvider::DDataType* type);
  BrmResult IsRangeAtAllDisplayable(DomainType story, uint32_t start, uint32_t end, bool* displayable);
  BrmResult InitRenderParams(DRenderEngine::RenderSettings* record, DomainType story, bool inset, uint32_t start,
                             uint32_t end, int32_t width);
  BrmResult PaginateParagraph(DRenderEngine::RenderSettings* record, uint32_t level, uint32_t paragraphStart,
                              uint32_t paragraphEnd, int32_t* height);
  // Lays out the table row at the record's line start (table layout).
  BrmResult PaginateRow(DRenderEngine::RenderSettings* record, uint32_t level, uint32_t rowStart, uint32_t rowEnd,
                        int32_t* height);
  // After an edit of one story: brings the view mode's lines and blocks up to date, by re-wrapping
  // the touched paragraphs or, for a change across table structure (or when asked), by laying the
  // touched paragraphs out again, and appends what moved (shift) and what must be redrawn
  // (invalidate) to the commands. Headers and view modes this pagination does not show: nothing.
  using UpdateCommands = DVector<ltn_update_command>;
  BrmResult UpdateAfterEdit(const DataChange& change, DataChangeType kind, UpdateCommands* commands, bool repaginate,
                            bool severalChanges);
  // Sets *repaginate when the change reaches over a row end or from text into a table.
  BrmResult DetermineIfChangeRequiresRepaginating(const DataChange& change, bool* repaginate);
  // Sets *repaginate when the change reshapes a top-level table in a way re-wrapping cannot follow:
  // text it put in reaches from one top-level item into another with a table among them, or across
  // a top-level cell's end (cells or rows the layout has not seen: an undone deletion of rows, say); or text
  // it took out of a row reached past the laid-out paragraph of a cell (the cells after it moved).
  BrmResult DoesChangeReshapeTable(const DataChange& change, bool* repaginate);
  BrmResult DoesDeletionLeaveCell(const DataChange& change, bool* repaginate);
  BrmResult RepaginateAfterEdit(const DataChange& change, DataChangeType kind, UpdateCommands* commands);
  BrmResult HandleDataChange(const DataChange& change, UpdateCommands* commands, bool severalChanges);
  // Lays the paragraph holding cp out again when it asks for automatic space (which its neighbours decide).
  BrmResult RelayoutAutoSpacedParagraph(DomainType story, uint32_t cp, UpdateCommands* commands);
  // Re-wraps the paragraphs (or the row) the change touched: *rect the area of the new layout to
  // redraw, *heightChange how much taller the view became, *changed whether any line changed.
  BrmResult UpdateLineWrapping(const DataChange& change, bool single, ofc_rect* rect, int32_t* heightChange,
                               bool* changed);
  // Measures the lines of paragraph [start, end) again, replacing those whose break or height
  // changed. rect->y and rect->height are pixels from the paragraph's top: the span of lines that
  // changed or hold [editStart, editEnd]. *paragraphHeight: the new height.
  BrmResult UpdateLineWrappingParagraph(DomainType story, uint32_t start, uint32_t end, uint32_t editStart,
                                        uint32_t editEnd, int32_t width, uint32_t level, ofc_rect* rect,
                                        int32_t* heightChange, bool* changed, int32_t* paragraphHeight);
  // Geometry of a laid-out view mode: the caret of an offset (atLineEnd: an offset ending a line
  // belongs to that line), the offset under a point, the rectangles of a range.
  BrmResult GetLocationOfCharOffset(uint32_t viewMode, uint32_t offset, bool atLineEnd, CaretLocation* out);
  BrmResult GetCharOffsetAtPoint(uint32_t viewMode, int32_t x, int32_t y, bool afterEnd, SelectionInfo* info);
  BrmResult GetRegionForCharacterRange(uint32_t viewMode, uint32_t start, uint32_t end, CharRegion* region);
  BrmResult GetSelectionRules(uint32_t viewMode, uint32_t start, uint32_t end, SelectionRules* rules);
  // The row block holding offset at the level: its bounds and *isRow true; for any other block (or
  // none laid out there) 0, 0 and false.
  BrmResult ConditionallyGetRowBounds(uint32_t viewMode, uint32_t level, uint32_t offset, uint32_t* start,
                                      uint32_t* end, bool* isRow);
  // The deepest table level whose cell holds all of [start, end] (0 outside tables).
  BrmResult GetMaxCommonTableLevelOfRegion(uint32_t viewMode, uint32_t start, uint32_t end, uint32_t* level);
  BrmResult AreOffsetsInSameTable(DomainType story, uint32_t level, uint32_t a, uint32_t b, bool* same);
  // The x and content width of the cell at the level holding offset.
  BrmResult GetCellHorizontalLocationAndWidth(uint32_t viewMode, uint32_t offset, uint32_t level, int32_t* x,
                                              int32_t* width);
  // The cell under x of the row holding offset at the level: the first whose right boundary lies
  // right of x, else the last. A cell continuing a vertical merge is not found; with findAny the
  // row's first cell that does not continue one is found instead.
  BrmResult GetCellRangeNearPixelPos(uint32_t viewMode, uint32_t offset, int32_t x, uint32_t level, bool findAny,
                                     NearCell* out);
  // A row read at the level and fitted to the width it is laid out in.
  BrmResult ReadAdjustedRow(DomainType story, uint32_t offset, uint32_t level, int32_t width, uint32_t* start,
                            uint32_t* end, wdSmallTAP* row);
  TableWidths Widths() const;
  static BrmResult AddRectangleToRegion(const ofc_rect& rect, bool separate, bool allowSecond, CharRegion* region);
  static void PadRectanglesOut(CharRegion* region, int32_t left, int32_t right);

  BrmResult ClearCaches(bool clearGraphics);
  BrmResult Reset();
  BrmResult SerializeOut(VFile* file) const;
  // Reads the block lists and line tables of the specified view modes into fresh ones; a damaged
  // record answers 0x07370902 and keeps what the pagination held.
  BrmResult SerializeIn(VFile* file);
  // The layout kind; any kind but word wrap (0) answers 0x07370902.
  static BrmResult SerializeInLayoutKind(VFile* file, uint32_t* kind);
  static BrmResult SerializeInPaginationSettings(VFile* file, ltn_pagination_settings* settings);
  bool VerifyIntegrity() const { return true; }

  // The structures of one view mode (null before Init or for a view mode above 4).
  DLineManager* Lines(uint32_t viewMode) const { return viewMode < kNumViewModes ? lineManagers[viewMode] : nullptr; }
  DViewBlockListManager* Blocks(uint32_t viewMode) const {
    return viewMode < kNumViewModes ? blockManagers[viewMode] : nullptr;
  }
  DRenderEngine* LayoutEngine() const { return layoutEngine; }
  DRenderEngine* DrawEngine() const { return drawEngine; }

 private:
  BrmResult LocateInParagraph(uint32_t viewMode, uint32_t level, uint32_t blockEnd, uint32_t offset, bool atLineEnd,
                              int32_t x0, int32_t top, int32_t width, CaretLocation* out);
  BrmResult HitInParagraph(uint32_t viewMode, uint32_t level, uint32_t blockStart, uint32_t blockEnd,
                           uint32_t cellEnd, int32_t x, int32_t y, int32_t top, int32_t width, bool afterEnd,
                           SelectionInfo* info);
  BrmResult RegionInParagraph(uint32_t viewMode, uint32_t start, uint32_t end, uint32_t blockStart,
                              uint32_t blockEnd, int32_t blockHeight, int32_t y, int32_t x, int32_t width,
                              bool* firstRect, CharRegion* region);
  BrmResult CountTotalChars();
  BrmResult ChooseChunkSize();
  BrmResult FindFirstStory();
  BrmResult LayOutChunk(DomainType* story, uint32_t* chunkStart, bool bounded, DomainType startedWith);
  void ReportProgress(uint32_t chunkStart, uint32_t* progress);
  // The top and bottom of the level-0 block holding offset.
  BrmResult BlockSpan(uint32_t viewMode, uint32_t offset, int32_t* top, int32_t* bottom);
  BrmResult RewrapTableItem(const DataChange& change, uint32_t viewMode, uint32_t rowStart, uint32_t rowEnd,
                            ofc_rect* rect);

  void* paginationId = nullptr;
  IDataProvider* dataProvider = nullptr;
  IPlatformExtender* platformExtender = nullptr;
  DCanvasManager* canvasManager = nullptr;
  DLineManager* lineManagers[kNumViewModes] = {};
  DViewBlockListManager* blockManagers[kNumViewModes] = {};
  DRenderEngine* drawEngine = nullptr;
  DRenderEngine* layoutEngine = nullptr;
  ltn_pagination_settings settings{};
  double scale = 0.0;
  uint32_t chunkSize = kLayoutUnset;
  DRenderEngine::RenderSettings renderSettings{0, 0, 0, 0, 0, 0};
  DomainType currentDomain = kDomainNone;
  uint32_t currentOffset = kLayoutUnset;
  uint32_t stopOffset = kLayoutUnset;
  uint64_t charsDone = 0;
  uint64_t totalChars = 0;
  bool complete = false;
};

}  // namespace lettrino
