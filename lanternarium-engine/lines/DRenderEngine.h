// The line engine of the outline and notes views: lays out the line that starts at a flat offset (its
// runs of one font each, every character's x, where the line ends, its ascent and descent) and holds
// it until another line is asked for. Layout lives in LineLayout.cpp, the paragraph's indents and icons
// in LineParagraph.cpp, reading the model in LineText.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "lanternarium-engine/canvas/DCanvasManager.h"
#include "lanternarium-engine/lines/TextRuns.h"
#include "lanternarium-engine/model/DPowerPointFlattener.h"
#include "lanternarium-engine/model/IDataProvider.h"
#include "platform/core/Point.h"
#include "platform/core/Rect.h"
#include "platform/core/ResultCodes.h"
#include "platform/core/VString.h"

namespace lanternarium {

class ISlide;

class DRenderEngine {
 public:
  static constexpr uint32_t kNone = 0x7FFF7FFF;
  static constexpr uint32_t kChunk = 100;
  static constexpr uint32_t kSearchChunk = 1024;

  struct RenderSettings {
    DPowerPointFlattener* flattener = nullptr;
    uint32_t start = 0;
    uint32_t limit = kNone;
    int32_t width = 0;
    int32_t leftMargin = 0;
    int32_t rightMargin = 0;
    uint8_t displayNoteIcons = 0;
  };

  struct CharFormat {
    uint16_t size = 0;
    uint32_t style = 0;  // bit 0 bold, bit 1 italic
    uint32_t charSet = IBrmFontManager::kCharSetLatin;
    bool operator==(const CharFormat& o) const { return size == o.size && style == o.style && charSet == o.charSet; }
  };

  struct ParaFormat {
    int32_t level = 0;
    uint32_t column = kNone;
    uint8_t bulleted = 0;
    uint8_t title = 0;
    uint8_t hasNote = 0;
  };

  enum DCharType : uint32_t {
    kOrdinary = 0,
    kParagraphEnd = 1,
    kLineBreak = 2,
    kTab = 3,
    kSpace = 4,
    kNonBreakingHyphen = 6,
    kEmDash = 7,
    kEnDash = 8,
    kNonBreakingSpace = 9,
  };
  static constexpr uint32_t kLineEnding = 1;
  static constexpr uint32_t kSeparator = 2;

  struct CharEntry {
    int32_t x = 0;
    uint32_t flags = 0;
    uint32_t type = kOrdinary;
  };

  enum TapCharType : uint32_t { kTapNone = 0, kTapSlideIcon = 1, kTapNoteIcon = 2 };

  struct DrawSettings {
    DRect* onscreenRect = nullptr;
    int32_t onscreenX = 0;
    int32_t onscreenY = 0;
    DRect* offscreenRect = nullptr;
    int32_t offscreenX = 0;
    int32_t offscreenY = 0;
    uint8_t markSelection = 0;
  };

  DRenderEngine() = default;
  DRenderEngine(const DRenderEngine&) = delete;
  DRenderEngine& operator=(const DRenderEngine&) = delete;
  virtual ~DRenderEngine() = default;

  BrmResult Init(IDataProvider* model, DCanvasManager* canvas);
  void ResetMemberVars();
  BrmResult PreRenderLine(const RenderSettings& settings);

  BrmResult GetText(uint32_t offset, uint32_t count, VString* out);
  BrmResult GetParagraphFormat(uint32_t offset, uint32_t* paragraphStart, uint32_t* paragraphEnd, ParaFormat* format);
  BrmResult GetDisplayableRange(uint32_t offset, uint16_t* slide, uint16_t* block, uint32_t* start, uint32_t* end);
  static void GetCharType(uint16_t code, DCharType* type, uint32_t* breakClass);
  // The type and break class of the character at a flat offset of the current flattener's flow (a
  // block's end position is its paragraph end). When the text cannot be read: ordinary, class 0 and
  // the error. Pass a code as uint16_t to reach the table above, an offset as uint32_t to reach this.
  BrmResult GetCharType(uint32_t offset, DCharType* type, uint32_t* breakClass);
  BrmResult GetTabStopPosition(int32_t x, int32_t width, int32_t* out) const;
  BrmResult GetLeftIndent(int32_t width, int32_t* out) const;
  BrmResult GetFirstLineIndent(int32_t width, int32_t* out) const;
  BrmResult GetRightIndent(int32_t width, int32_t* out) const;
  BrmResult GetWidthOfSpaceAfterAutoNumber(int32_t* out) const;
  BrmResult ApplyFontInfo(const CharFormat& format);
  // Gives the character at offset, at or after the last run's end, a run of its own (followed by a
  // fresh empty run) and sets height to the icon's height plus one height unit.
  BrmResult ParseIconChar(uint32_t offset, DOrlaResourceManager::IconID icon, int32_t* height);
  // Ascent and descent of the current font; with an icon (iconId != kNoIcon) the descent is at least
  // one unit and the ascent reaches the icon's height above it. The extensions are 0.
  static constexpr uint32_t kNoIcon = 0xFFFFFFFF;
  BrmResult GetAppliedFontHeightComponents(uint32_t iconId, uint32_t style, int32_t* fontAscent,
                                           int32_t* fontDescent, int32_t* above, int32_t* below);
  // The height of 10-point bold sans-serif text, a title line's text.
  BrmResult GetLineHeightForSlideTitle(int32_t* out);
  // The height of 10-point text with the slide icon's frame: 4 units above, at least 5 below.
  BrmResult GetSlideIconHeight(int32_t* out);

  // LineDrawing.cpp: the held line (laid out again only when another is asked for) drawn off screen
  // and copied to the screen, with the model's selection highlighted.
  BrmResult RenderLineOfText(const RenderSettings& settings, uint32_t* nextStart, int32_t* height, DrawSettings* draw);
  BrmResult MarkSelectedCharacters();
  BrmResult DrawLineOnScreen(const DrawSettings& draw);
  BrmResult DrawLineOffScreen(const DRect& rect, int32_t xOffset, int32_t yOffset);
  BrmResult DrawSlideAndNoteIcons(const DPoint& at, int32_t width, int32_t iconAscent);
  BrmResult DrawSelection(const DRect& rect, int32_t xOffset, int32_t yOffset, int32_t x0, int32_t x1);
  BrmResult CopyLineToScreen(const DRect& from, int32_t fromX, int32_t fromY, const DRect& to, int32_t toX, int32_t toY);

  // LineHitTesting.cpp: caret places and taps.
  BrmResult GetPointInfo(const RenderSettings& settings, uint32_t* offset, int32_t* x, bool allowAfterLineEnd,
                         int32_t* caretHeight, int32_t* caretTop, TapCharType* tap, uint32_t* tapOffset);
  BrmResult IsLineBreakable(const RenderSettings& settings, bool* breakable, uint32_t* wordEnd);
  BrmResult MapLineCharIndexToDomainCharOffset(uint32_t index, uint32_t* offset) const;
  BrmResult GetVerticalCursorPosition(uint32_t offset, int32_t* height, int32_t* top);
  BrmResult GetClosestOffsetFromPosition(int32_t* x, bool allowAfterLineEnd, uint32_t* offset, TapCharType* tap,
                                         uint32_t* tapOffset);
  BrmResult GetTapCharType(uint32_t index, TapCharType* tap) const;
  void GetWordBounds(uint32_t index, uint32_t limit, uint32_t* start, uint32_t* end, bool* separator) const;

  // The held line.
  bool HoldsLine(uint32_t start, const DPowerPointFlattener* flattener) const {
    return lineStart != kNone && lineStart == start && flattener == this->flattener;
  }
  uint32_t LineStart() const { return lineStart; }
  uint32_t LineEnd() const { return lineEnd; }
  int32_t LineAscent() const { return ascent; }
  int32_t LineDescent() const { return descent; }
  int32_t LineHeight() const { return ascent + descent; }
  uint32_t VisibleCount() const { return visibleCount; }
  uint32_t TrimmedCount() const { return trimmedCount; }
  const std::vector<TextRun>& Runs() const { return runs; }
  const std::vector<CharFormat>& Formats() const { return formats; }
  const std::vector<CharEntry>& Characters() const { return characters; }
  const ParaFormat& Paragraph() const { return paragraph; }
  bool FirstLineOfParagraph() const { return firstLine != 0; }
  bool EndsParagraph() const { return endsParagraph != 0; }
  const VString& NumberText() const { return numberText; }
  int32_t NumberX() const { return numberX; }
  int32_t NumberWidth() const { return numberWidth; }
  int32_t SlideIconX() const { return slideIconX; }
  int32_t SlideIconWidth() const { return slideIconWidth; }
  const VString& SlideNumberText() const { return slideNumberText; }
  const VString& ColumnText() const { return columnText; }
  int32_t ColumnX() const { return columnX; }
  int32_t NoteIconX() const { return noteIconX; }
  int32_t TextWidth() const { return availableWidth; }

 private:
  // LineLayout.cpp
  BrmResult Parse(int32_t* width, uint32_t* fitted, bool* overflowed);
  BrmResult LoadMoreText(uint32_t offset, bool* loaded);
  BrmResult StartRun(uint32_t offset);
  BrmResult IsolateCharacter(uint32_t offset);
  BrmResult StoreCharFormat(uint32_t offset, uint32_t charSet);
  void Break(uint32_t* fitted, bool overflowed);
  uint32_t CountVisible(uint32_t fitted) const;
  BrmResult CalcLineHeight();
  BrmResult HeightOf(const CharFormat& format, int32_t* itemAscent, int32_t* itemDescent);
  BrmResult MarkEnd(uint32_t fitted, int32_t width);
  uint32_t CharSeparatorAt(uint32_t index) const;

  // LineParagraph.cpp
  BrmResult StoreParaFormat(uint32_t offset, int32_t* width, int32_t* x);
  BrmResult StoreAutoNumberInfo(uint32_t offset);
  BrmResult StoreSlideIconInfo(uint32_t offset);
  BrmResult StoreColumnIconInfo(uint32_t column);
  BrmResult WidthOf(VString* text, const CharFormat& format, int32_t* width);
  int32_t NoteIconWidth() const;
  int32_t FitIndent(int32_t indent, int32_t width, int32_t test) const;

  // Keeps the held line when it starts at the settings' start in the same view kind, else lays it out.
  BrmResult EnsureLine(const RenderSettings& settings);
  uint32_t LineIndexOfOffset(uint32_t offset) const;
  // The slide icon's pseudo-run: its number's font, raised to fit the note icon when the slide has a note.
  BrmResult SlideIconAscent(int32_t* iconAscent, int32_t* iconDescent);

  // LineText.cpp
  BrmResult SlideOf(uint16_t slideIndex, ISlide** slide);
  BrmResult FindParagraphStart(uint32_t offset, uint32_t blockStart, uint32_t* start);
  BrmResult FindParagraphEnd(uint32_t offset, uint32_t blockEnd, uint32_t* end);
  bool NotesView() const;

  IDataProvider* model = nullptr;
  DCanvasManager* canvas = nullptr;
  int32_t leftMargin = 0;
  int32_t rightMargin = 0;
  VString text;
  std::u16string codes;  // the loaded text as UTF-16, one unit per line character
  uint32_t lineStart = kNone;
  uint32_t limit = kNone;
  uint32_t lineEnd = kNone;
  int32_t ascent = 0;
  int32_t descent = 0;
  std::vector<CharEntry> characters;
  std::vector<TextRun> runs;
  VString::EncodeType encoding = VString::kEncodingUTF8;
  DPowerPointFlattener* flattener = nullptr;
  ParaFormat paragraph;
  std::vector<CharFormat> formats;
  uint32_t formatReach = kNone;
  uint8_t firstLine = 0;
  uint8_t endsParagraph = 0;
  uint32_t visibleCount = 0;
  uint32_t trimmedCount = 0;
  int32_t availableWidth = 0;
  int32_t fullWidth = 0;  // the settings' width, which the indents are fitted to
  VString numberText;
  int32_t numberWidth = 0;
  CharFormat numberFormat;
  int32_t numberX = 0;
  VString slideNumberText;
  int32_t slideIconWidth = 0;
  int32_t slideNumberWidth = 0;
  CharFormat slideNumberFormat;
  int32_t slideIconX = 0;
  VString columnText;
  int32_t columnWidth = 0;
  CharFormat columnFormat;
  int32_t columnX = 0;
  int32_t noteIconX = 0;
  uint8_t displayNoteIcons = 0;
  bool complete = false;
};

}  // namespace lanternarium
