// One line of one story: characters read from the data provider, cut into runs of one format, given
// x positions, broken at a word boundary where the line is full, measured and aligned.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lettrino-engine/canvas/DCanvasManager.h"
#include "lettrino-engine/lines/RunFormats.h"
#include "lettrino-engine/model/IDataProvider.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "package/lines/TextRunArray.h"
#include "platform/core/VString.h"

namespace lettrino {

class DAppState;

constexpr uint32_t kNoLine = 0x7fff7fff;

class DRenderEngine {
 public:
  struct RenderSettings {
    uint32_t story = 7;
    uint32_t lineStart = kNoLine;
    uint32_t rangeEnd = 0;
    int32_t width = 0;
    int32_t leftOrigin = 0;
    int32_t rightMargin = 0;
  };
  struct CharInfo {
    int32_t x = 0;
    uint32_t displayFlags = 0;
    uint32_t breakClass = 0;
    uint32_t charType = 0;
    uint32_t iconId = 0;
  };
  struct TextRun {
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t packed = 0;  // bit 0 selected, bit 1 split point, bits 2-3 leader, bits 4-31 format index
    uint32_t Format() const { return packed >> 4; }
  };
  // The character format of a run (RunFormats.h).
  using CharFormat = RunFormat;
  // Where a prepared line is drawn: the canvas rectangle receiving it, the line x that lands on
  // its left edge, and the pixels of the line's top that lie above it.
  struct DrawSettings {
    DRect target{0, 0, 0, 0};
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    bool markSelection = false;
  };
  // A picture of the line by character index; its stream is released with the line.
  struct GraphicInfo {
    uint32_t index = 0;
    GraphicType graphic{0, 0, 0, 0, nullptr};
  };

  DRenderEngine() = default;
  virtual ~DRenderEngine() { FreeGraphicList(); }
  DRenderEngine(const DRenderEngine&) = delete;
  DRenderEngine& operator=(const DRenderEngine&) = delete;

  BrmResult Init(IDataProvider* provider);
  // The application state whose tracked-change display the runs follow (not owned; null: revisions
  // are not marked).
  void SetAppState(DAppState* state) { appState = state; }
  // A new binding (or a new canvas behind the same manager) holds no font yet.
  void SetCanvasManager(DCanvasManager* manager) {
    canvasManager = manager;
    appliedFont = 0x7fff;
  }
  // Prepares (or reuses) the line at the settings' start and gives where the next line starts and
  // the height of this one.
  BrmResult RenderLineOfText(const RenderSettings& settings, uint32_t* nextLineStart, int32_t* lineHeight);
  // Prepares the line, aligns it to the drawing's width, marks the selection when asked and
  // draws it.
  BrmResult RenderLineOfText(const RenderSettings& settings, const DrawSettings& draw, uint32_t* nextLineStart,
                             int32_t* lineHeight);
  void ResetMemberVars();
  BrmResult ApplyJustification(int32_t width);
  BrmResult DrawLineOffScreen(const DrawSettings& draw);

  // Selection marks on the runs of the prepared line.
  BrmResult MarkSelectedCharacters();
  void MarkCharactersAsSelected(uint32_t start, uint32_t end, bool findResult);
  void UnmarkSelectedCharacters();
  const std::vector<GraphicInfo>& Graphics() const { return graphics; }

  // What a tapped character is.
  enum TapCharType : uint32_t {
    kTapText = 0,
    kTapUnsupported = 1,
    kTapFootnote = 2,
    kTapEndnote = 3,
    kTapComment = 4,
    kTapDrawnObject = 5,
    kTapEmptyPicture = 6,
    kTapFieldResult = 7,
  };
  // Hit testing and caret geometry of the line at the settings' start, aligned to their width.
  // *offset 0x7fff7fff: the offset closest to *x is looked up (and *x set to its position);
  // otherwise *x receives the offset's position. Outs other than offset and x may be null.
  BrmResult GetPointInfo(const RenderSettings& settings, uint32_t* offset, int32_t* x, bool afterEnd,
                         int32_t* caretHeight, int32_t* caretTop, uint32_t* tapType, uint32_t* tapOffset);
  BrmResult GetClosestOffsetFromPosition(int32_t* x, bool afterEnd, uint32_t* offset, uint32_t* tapType,
                                         uint32_t* tapOffset);
  BrmResult GetTapCharType(uint32_t index, uint32_t* tapType) const;
  BrmResult GetVerticalCursorPosition(uint32_t offset, int32_t* caretHeight, int32_t* caretTop);

  // The prepared line.
  const std::vector<CharInfo>& Chars() const { return chars; }
  const std::vector<TextRun>& Runs() const { return runs; }
  const std::vector<CharFormat>& Formats() const { return formats; }
  uint32_t NextLineStart() const { return nextLineStart; }
  uint32_t TrimmedCount() const { return trimmedCount; }
  uint32_t VisibleCount() const { return visibleCount; }
  uint32_t TakenCount() const { return taken; }
  int32_t Ascent() const { return ascent; }
  int32_t Descent() const { return descent; }
  int32_t SpaceAbove() const { return spaceAbove; }
  int32_t SpaceBelow() const { return spaceBelow; }
  bool HoldsParagraphEnd() const { return holdsParagraphEnd; }
  // Lines built (not reused) since the engine was made.
  uint64_t LinesBuilt() const { return linesBuilt; }

  static bool IsChineseLeadingChar(uint16_t c);
  static bool IsChineseFollowingChar(uint16_t c);
  static bool IsJapaneseLeadingChar(uint16_t c);
  static bool IsJapaneseFollowingChar(uint16_t c);

 private:
  BrmResult PreRenderLine(const RenderSettings& settings);
  BrmResult LoadAdditionalText(uint32_t* offset);
  BrmResult ParseLine(uint32_t* count);
  BrmResult StoreParaFormat(int32_t* reducedWidth, int32_t* startX);
  BrmResult StoreCharFormat(uint32_t offset, uint32_t characterSet, uint32_t* formatEnd, uint32_t* index);
  BrmResult MarkRevision(uint32_t offset, CharFormat* format);
  BrmResult ApplyFontInfo(uint32_t index);
  // The list number of a paragraph's first line: its text, place and reserved width.
  BrmResult StoreAutoNumberInfo(uint32_t offset);
  BrmResult DrawAutoNumber(const DrawSettings& draw);
  BrmResult ParseGraphicChar(uint32_t offset, uint32_t index, bool drawnObject, int32_t* width);
  BrmResult ParseShapeChar(uint32_t offset, uint32_t index, uint32_t* type, int32_t* width);
  BrmResult ParseIconChar(uint32_t index, uint32_t icon, int32_t* width);
  BrmResult ParseReferenceChar(uint32_t offset, uint32_t type, int32_t* width);
  BrmResult GetReferenceString(uint32_t offset, uint32_t type, VString* out);
  const GraphicInfo* GraphicAt(uint32_t index) const;
  void FreeGraphicList();
  // Drawing a prepared line.
  BrmResult DrawBreakLine(const DrawSettings& draw, int32_t extraHeight);
  BrmResult DrawRun(const DrawSettings& draw, size_t run, uint32_t first);
  BrmResult DrawHighlight(const DrawSettings& draw, int32_t x1, int32_t x2, const DRGBValue& colour, bool selected);
  BrmResult DrawLineFormatting(const CharFormat& format, int32_t shift, int32_t x1, int32_t x2, int32_t top,
                               int32_t runAscent, bool sharedSuperscript, uint32_t first, uint32_t count, bool selected);
  BrmResult DrawWordsOnlyUnderline(int32_t shift, int32_t y, uint32_t first, uint32_t count);
  BrmResult DrawTabLeader(const DrawSettings& draw, size_t run, int32_t x1, int32_t x2, int32_t top, int32_t runAscent);
  BrmResult GetAppliedFontHeightComponents(uint32_t icon, int32_t* up, int32_t* down, int32_t* raise, int32_t* drop);
  bool IsSharedUnderlinedSuperscript(size_t run) const;
  bool IsEndMark(uint32_t index) const;
  void SplitTextRunByOffset(uint32_t offset, bool markSplit);
  void CombineTextRuns();
  BrmResult GetTabStop(int32_t x, int32_t* stop, uint32_t* alignment, uint32_t* leader) const;
  void RepositionCharsAroundTab(uint32_t alignment, uint32_t tabIndex, uint32_t last, int32_t stop, int32_t* pen);
  void GetWordBounds(uint32_t index, uint32_t limit, uint32_t* start, uint32_t* end, bool* white) const;
  BrmResult BreakLine(uint32_t* count);
  void CalculateNumVisibleFormatChars();
  BrmResult CalcLineHeight();
  void MarkEndOfLine();
  void TrimLine();
  void ApplySpacedOutJustification(int32_t free);
  void StartRun(uint32_t offset, uint32_t format);
  void IsolateRun(uint32_t offset);
  void TrimTextRuns(uint32_t n);
  void SplitTextRunByCharCount(uint32_t n, bool markSplit = false);
  uint32_t RunLengths() const;
  bool IsStandAlone(uint32_t i) const;
  int32_t RightIndent() const;
  int32_t LeftIndent() const;
  int32_t FirstIndent() const;
  int32_t Twips(int64_t twips) const;
  const ResolutionMetrics& M() const { return canvasManager->Metrics(); }

  IDataProvider* provider = nullptr;
  DAppState* appState = nullptr;
  DCanvasManager* canvasManager = nullptr;
  RenderSettings line;
  uint32_t lineStart = kNoLine;
  uint32_t nextLineStart = kNoLine;
  uint64_t linesBuilt = 0;
  int32_t spaceAbove = 0, ascent = 0, descent = 0, spaceBelow = 0;
  VString text;
  std::vector<uint32_t> charSets;
  std::vector<uint32_t> offsets;  // document offset of every loaded character
  uint32_t taken = 0;
  std::vector<CharInfo> chars;
  std::vector<TextRun> runs;
  std::vector<CharFormat> formats;
  wdSmallPAP pap;
  uint32_t loadedEnd = 0;
  uint32_t displayFlags = 0;
  bool justified = false, beginsParagraph = false, holdsParagraphEnd = false, firstLine = false;
  bool startsWithBreak = false;
  bool full = false;  // the line ended before a character that did not fit, or before a break
  uint32_t visibleCount = 0, trimmedCount = 0;
  uint32_t appliedFont = 0x7fff;
  std::vector<GraphicInfo> graphics;
  std::map<uint32_t, std::u16string> references;  // reference texts by character index
  struct ListNumber {
    bool shown = false;
    VString text;
    uint32_t alignment = 0;  // 0 left, 1 centred, 2 right
    uint32_t follow = 0;     // 0 to the next tab stop, 1 a gap, 2 nothing
    int8_t style = 0;
    int32_t x = 0;
    int32_t reserved = 0;
    uint32_t format = 0;  // index into formats
  } number;
};

}  // namespace lettrino
