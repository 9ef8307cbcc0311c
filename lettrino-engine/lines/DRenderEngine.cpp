/*
 * Builds one laid-out line of text at a time. RenderLineOfText returns a kept line or has
 * PreRenderLine build it: ParseLine loads and measures characters, BreakLine moves a full line's
 * end back to a word boundary, and then the visible count, the heights and the trimmed runs follow
 * in that order. The arrays text, offsets, charSets and chars share one index per character, while
 * runs hold document offsets. ApplyJustification works on a finished line and changes its
 * positions in place. Init must supply a provider, and a canvas manager must be set, before a line
 * can be built.
 */
#include "lettrino-engine/lines/DRenderEngine.h"

#include "lettrino-engine/host/DAppState.h"
#include "lettrino-engine/model/DTrackChangeOptions.h"
#include "lettrino-engine/store/format/Revision.h"
#include "lettrino-engine/store/strings/DSttbfffn.h"

#include <algorithm>
#include <cstdlib>

namespace lettrino {

namespace {

constexpr uint32_t kChunk = 100;
// Bits of CharInfo::breakClass, filled from GetCharType and tested one by one, so a character may
// carry several of them.
constexpr uint32_t kClassEndMark = 1;
constexpr uint32_t kClassWhite = 2;
constexpr uint32_t kClassBreak = 4;

bool IsBreakType(uint32_t type) { return type == IDataProvider::kCharPageBreak || type == IDataProvider::kCharColumnBreak; }

}  // namespace

BrmResult DRenderEngine::Init(IDataProvider* dataProvider) {
  if (dataProvider == nullptr) return wpViewErrInvalidParam;
  provider = dataProvider;
  runs.reserve(5);
  formats.reserve(5);
  return NO_ERROR;
}

// lineStart at kNoLine marks an engine that is already empty, so the reset returns at once.
// Anything added to the state of a line has to be cleared here, or it leaks into the next line.
void DRenderEngine::ResetMemberVars() {
  if (lineStart == kNoLine) return;
  lineStart = kNoLine;
  nextLineStart = kNoLine;
  line = RenderSettings{};
  text.Clear();
  charSets.clear();
  offsets.clear();
  chars.clear();
  taken = 0;
  full = false;
  runs.clear();
  formats.clear();
  pap = wdSmallPAP{};
  loadedEnd = 0;
  displayFlags = 0;
  justified = beginsParagraph = holdsParagraphEnd = firstLine = startsWithBreak = false;
  visibleCount = trimmedCount = 0;
  spaceAbove = ascent = descent = spaceBelow = 0;
  // 0x7fff stands for "no font set". Since formats was just emptied, an old index could match a
  // new entry and ApplyFontInfo would wrongly skip setting its font.
  appliedFont = 0x7fff;
  FreeGraphicList();
  references.clear();
  number.shown = false;
  number.text.Clear();
}

BrmResult DRenderEngine::RenderLineOfText(const RenderSettings& settings, uint32_t* next, int32_t* height) {
  if (settings.lineStart == kNoLine || provider == nullptr || canvasManager == nullptr) return wpViewErrInvalidParam;
  BrmResult result = NO_ERROR;
  // Only the story and the start decide whether the kept line is used again. Another width or
  // margin with the same start does not rebuild it.
  if (settings.story != line.story || settings.lineStart != lineStart) result = PreRenderLine(settings);
  if (next != nullptr) *next = nextLineStart;
  if (height != nullptr) *height = spaceAbove + ascent + descent + spaceBelow;
  return result;
}

// The steps depend on each other: the visible count needs the length BreakLine settles, the height
// needs the visible count, and the height walks the runs by character index, so the runs are
// trimmed only after it. nextLineStart begins at the line's own start, so a failed parse reports
// no progress.
BrmResult DRenderEngine::PreRenderLine(const RenderSettings& settings) {
  lineStart = 0;  // lets the reset run even when nothing was prepared
  ResetMemberVars();
  line = settings;
  lineStart = settings.lineStart;
  nextLineStart = settings.lineStart;
  loadedEnd = settings.lineStart;
  ++linesBuilt;
  uint32_t count = 0;
  BrmResult result = ParseLine(&count);
  if (result == NO_ERROR) result = BreakLine(&count);
  if (result == NO_ERROR) {
    CalculateNumVisibleFormatChars();
    result = CalcLineHeight();
  }
  if (result == NO_ERROR) MarkEndOfLine();
  return result;
}

// Reads the next chunk of displayable text: at most 100 characters, never across the end of a
// displayable range or the range end.
BrmResult DRenderEngine::LoadAdditionalText(uint32_t* offset) {
  // The output offset is written only when characters were added. Reaching the range end is no
  // error: ParseLine notices it because chars has not grown.
  uint32_t at = loadedEnd;
  while (at < line.rangeEnd) {
    uint32_t start = 0, end = 0, kind = 0;
    bool displayable = false;
    BrmResult result = provider->GetDisplayableRange(static_cast<DomainType>(line.story), at, &start, &end, &displayable, &kind);
    if (result != NO_ERROR) return result;
    if (end <= at) end = at + 1;  // a provider that does not move on cannot hold the parser
    if (!displayable) {
      // Hidden text may run on past the range (into the next paragraph or cell): the line stops
      // at the range's end all the same.
      at = std::min(end, line.rangeEnd);
      continue;
    }
    // From offset 250, with a displayable range ending at 1000 and a line range ending at 300, the
    // chunk ends at min(1000, 300, 350) = 300.
    const uint32_t chunkEnd = std::min({end, line.rangeEnd, at + kChunk});
    VString chunk;
    result = provider->GetText(static_cast<DomainType>(line.story), at, chunkEnd - at, &chunk);
    if (result == NO_ERROR) result = chunk.Convert(VString::kEncodingUTF16LE);
    if (result != NO_ERROR) return result;
    // The provider may hand back fewer characters than asked for. loadedEnd then advances only by
    // what arrived, and the next call goes on from there.
    const uint32_t got = std::min(chunk.GetNumChars(), chunkEnd - at);
    if (got == 0) return NO_ERROR;
    for (uint32_t i = 0; i < got; ++i) {
      result = text.Concat(chunk.GetUCharAt(i), VString::kEncodingUTF16LE);
      if (result != NO_ERROR) return result;
      // Skipped hidden text makes offsets jump, so an index cannot be turned into a document
      // offset by adding it to the line's start.
      offsets.push_back(at + i);
      CharInfo info;
      info.displayFlags = kind;
      chars.push_back(info);
    }
    loadedEnd = at + got;
    *offset = at;
    return NO_ERROR;
  }
  // Even when just hidden text was left, the position moves past it, and ParseLine uses it to
  // place the run of an empty line.
  loadedEnd = at;
  return NO_ERROR;
}

// Damaged indents may be far out of range: summed in 64 bits, negative ones count as 0.
int32_t DRenderEngine::Twips(int64_t twips) const {
  // With 15 twips to a pixel, 720 twips give 48 pixels and -300 give 0. The upper cap lets two
  // such values be added without overflowing 32 bits.
  const int64_t pixels = std::max<int64_t>(0, twips) / std::max(1, M().twipsPerPixel);
  return static_cast<int32_t>(std::min<int64_t>(pixels, 0x3FFFFFFF));
}

// A line narrower than an inch gets no indent. Otherwise the indent takes at most half of what
// remains beside that inch: a width of 600 with 96 pixels to the inch caps it at (600 - 96) / 2 =
// 252.
int32_t DRenderEngine::RightIndent() const {
  const int32_t inch = M().oneInch;
  if (line.width < inch) return 0;
  return std::min(Twips(pap.dxaRight) + line.rightMargin, (line.width - inch) / 2);
}

// Left and first-line indents leave an inch of text between them and the right indent. A hanging
// indent of a line that shows a list number leaves room for the number's box and a gap.
int32_t DRenderEngine::LeftIndent() const {
  if (line.width < M().oneInch) return 0;
  int32_t indent = Twips(pap.dxaLeft) + line.leftOrigin;
  // The result changes once number.shown and number.x are set, so ParseLine stores both before it
  // asks for the tab stop after the number.
  if (number.shown && pap.dxaLeft1 < 0) indent = std::max(indent, number.x + number.reserved + M().gapWidth);
  return std::max(0, std::min(indent, line.width - RightIndent() - M().oneInch));
}

// A negative dxaLeft1 makes a hanging indent: 720 and -360 twips at 15 to a pixel put the first
// line at 24 pixels and the following ones at 48. The sum is clamped like the left indent.
int32_t DRenderEngine::FirstIndent() const {
  if (line.width < M().oneInch) return 0;
  const int32_t indent = Twips(static_cast<int64_t>(pap.dxaLeft) + pap.dxaLeft1) + line.leftOrigin;
  return std::max(0, std::min(indent, line.width - RightIndent() - M().oneInch));
}

// Reads chars[0].charType, so ParseLine has to store the type of the first character before this
// call.
BrmResult DRenderEngine::StoreParaFormat(int32_t* reducedWidth, int32_t* startX) {
  if (reducedWidth == nullptr || startX == nullptr) return wpViewErrInvalidParam;
  uint32_t start = 0, end = 0;
  BrmResult result = provider->GetParagraphFormat(static_cast<DomainType>(line.story), line.lineStart, &start, &end, &pap);
  if (result != NO_ERROR) return result;
  // The count comes from the document and bounds the loop over rgtbd and rgdxaTab in GetTabStop,
  // so it is forced into the arrays' range.
  pap.itbdMac = std::max<int16_t>(0, std::min<int16_t>(pap.itbdMac, kMaxTabStops));
  beginsParagraph = start >= line.lineStart;
  const bool breakFirst = !chars.empty() && IsBreakType(chars[0].charType);
  firstLine = beginsParagraph && !breakFirst;
  // A page or column break that opens a paragraph takes a line of its own, and the line after it
  // counts as the first line. With a break at offset 500, the line at 500 has firstLine false and
  // the line at 501 has it true, while beginsParagraph is true just for the former.
  if (!beginsParagraph && start + 1 == line.lineStart) {
    IDataProvider::DCharType type = IDataProvider::kCharOrdinary;
    unsigned bits = 0;
    result = provider->GetCharType(static_cast<DomainType>(line.story), start, &type, &bits);
    if (result != NO_ERROR) return result;
    firstLine = IsBreakType(type);
  }
  *startX = firstLine ? FirstIndent() : LeftIndent();
  *reducedWidth = line.width - RightIndent();
  return NO_ERROR;
}

BrmResult DRenderEngine::GetTabStop(int32_t x, int32_t* stop, uint32_t* alignment, uint32_t* leader) const {
  *stop = kNoLine;
  *alignment = 0;
  *leader = 0;
  // On a first line that starts left of the left indent, the indent itself acts as a tab stop,
  // ahead of the paragraph's own stops. This lines up the text after a hanging list number with
  // the lines below.
  const int32_t left = LeftIndent();
  if (firstLine && x < left) {
    *stop = left;
    return NO_ERROR;
  }
  const int32_t rightEdge = line.width - RightIndent();
  for (int i = 0; i < pap.itbdMac; ++i) {
    const uint32_t descriptor = pap.rgtbd[i];
    // The low three bits hold the alignment, which RepositionCharsAroundTab reads as 1 centred, 2
    // right and 3 decimal; the next three bits hold the leader.
    const uint32_t kind = descriptor & 7;
    int32_t position = pap.rgdxaTab[i] / std::max(1, M().twipsPerPixel) + line.leftOrigin;
    // A right tab beyond the right indent is pulled back to it, so that its text still ends inside
    // the line.
    if (kind == 2 && position >= rightEdge) position = rightEdge;
    // The first stop beyond x is taken, so it is the nearest one only while the positions ascend.
    // A stop exactly at x does not count, or a tab could have no width.
    if (position <= x || kind == 4) continue;
    uint32_t fill = (descriptor >> 3) & 7;
    // ParseLine keeps two bits of the leader, and 4 would be cut to 0 there, so 4 and 5 are mapped
    // to values that fit.
    if (fill == 4) fill = 3;
    if (fill == 5) fill = 1;
    *stop = position;
    *alignment = kind;
    *leader = fill;
    return NO_ERROR;
  }
  // Without a matching stop the default grid applies, counted from leftOrigin. With an interval of
  // 48 and an origin of 0, x = 100 leaves a rest of 4 and goes to 144, and x = 96 goes to 144 as
  // well. A negative remainder is raised by one interval, so x = -10 goes to 0.
  const int32_t interval = std::max(1, M().defaultTabInterval);
  int32_t from = x - line.leftOrigin;
  int32_t rest = from % interval;
  if (rest < 0) rest += interval;
  *stop = x + interval - rest;
  return NO_ERROR;
}

// Moves the characters after a right, centred or decimal tab so that they end at, centre on or put
// their decimal point at the stop; never before the tab itself.
void DRenderEngine::RepositionCharsAroundTab(uint32_t alignment, uint32_t tabIndex, uint32_t last, int32_t stop,
                                             int32_t* pen) {
  // ParseLine calls this after each visible character that follows an aligned tab, so the text is
  // aligned afresh as it grows.
  if (last <= tabIndex) return;
  int32_t shift = 0;
  const int32_t first = chars[tabIndex + 1].x;
  if (alignment == 2) {
    shift = stop - *pen;
  } else if (alignment == 1) {
    // With the stop at 200 and text from 200 to 240, the shift is -40 + 20 = -20, and the text
    // then spans 180 to 220.
    shift = (stop - *pen) + (*pen - first) / 2;
  } else if (alignment == 3) {
    // Until a point turns up the text is treated as at a right tab; afterwards the first point
    // stays on the stop and further digits run on to the right of it.
    shift = stop - *pen;
    for (uint32_t i = tabIndex + 1; i <= last; ++i) {
      if (text.GetUCharAt(i) == '.') {
        shift = stop - chars[i].x;
        break;
      }
    }
  }
  // The space the tab opened is all that can be used up. Once the text reaches the tab's own x, it
  // can only grow to the right.
  shift = std::max(shift, chars[tabIndex].x - first);
  if (shift == 0) return;
  for (uint32_t i = tabIndex + 1; i <= last; ++i) chars[i].x += shift;
  *pen += shift;
}

// Opens an empty run at the offset; ParseLine extends its end as characters are accepted. The
// format sits above the low four bits of packed, which leaves those free for flags such as the tab
// leader.
void DRenderEngine::StartRun(uint32_t offset, uint32_t format) {
  if (format == kNoLine) format = runs.empty() ? 0 : runs.back().Format();
  // A run that never received a character is replaced, so two empty runs do not follow each other.
  if (!runs.empty() && runs.back().start == runs.back().end) {
    runs.back() = TextRun{offset, offset, format << 4};
    return;
  }
  runs.push_back(TextRun{offset, offset, format << 4});
}

BrmResult DRenderEngine::StoreCharFormat(uint32_t offset, uint32_t characterSet, uint32_t* formatEnd, uint32_t* index) {
  wdSmallCHP chp;
  uint32_t start = 0, end = 0;
  BrmResult result = provider->GetCharacterFormat(static_cast<DomainType>(line.story), offset, &start, &end, &chp);
  if (result != NO_ERROR) return result;
  *formatEnd = std::max(end, offset + 1);
  CharFormat format;
  result = MapCharFormat(chp, &format);
  if (result != NO_ERROR) return result;
  format.characterSet = characterSet;
  // The revision's colour and decoration go in before the comparison below, so that marked text is
  // compared with its final look.
  result = MarkRevision(offset, &format);
  if (result != NO_ERROR) return result;
  // The list number's format is its own: drawing may narrow it.
  const bool numberLast = number.shown && number.format + 1 == formats.size();
  // Only the latest entry is compared, so the table may hold equal formats further back. An index
  // stays valid for the whole line because entries are only appended.
  if (!formats.empty() && !numberLast && formats.back() == format) {
    *index = static_cast<uint32_t>(formats.size() - 1);
    return NO_ERROR;
  }
  formats.push_back(format);
  *index = static_cast<uint32_t>(formats.size() - 1);
  return NO_ERROR;
}

// While the application shows tracked changes, an inserted or deleted character takes its revision's
// colour and its kind's decoration (display type 0 marks nothing).
BrmResult DRenderEngine::MarkRevision(uint32_t offset, CharFormat* format) {
  if (appState == nullptr || !appState->showTrackChanges) return NO_ERROR;
  Revision revision;
  BrmResult result = provider->GetRevision(static_cast<DomainType>(line.story), offset, &revision);
  DTrackChangeOptions options;
  if (result == NO_ERROR) result = appState->GetTrackChangeOptions(&options);
  if (result != NO_ERROR) return result;
  const uint32_t type = revision.kind == Revision::kDeletion    ? options.GetDeletionType()
                        : revision.kind == Revision::kInsertion ? options.GetInsertionType()
                                                                : 0;
  if (type == 0) return NO_ERROR;
  result = options.GetRevisionColor(revision.authorIndex, revision.kind, &format->textColour);
  return result == NO_ERROR ? SetTrackFormatting(type, format) : result;
}

// The font is set again only when the format changes.
BrmResult DRenderEngine::ApplyFontInfo(uint32_t index) {
  if (index >= formats.size()) return wpViewErrInvalidParam;
  if (appliedFont == index) return NO_ERROR;
  const CharFormat& format = formats[index];
  // The document's font of the run; a font the document does not name is the serif default.
  wdSmallFFN font;
  IBrmFontManager::FontKind kind = IBrmFontManager::kFontKindSerif;
  // The built-in font has no entry to ask the provider for. The error code merely fills result
  // here; each branch below overwrites it, so a failed font lookup leads to the default font and
  // not to a failed line.
  BrmResult result = format.fontIndex == kBuiltInSansFont ? generalErrNotImplemented
                                                          : provider->GetFont(format.fontIndex, &font);
  VString name;
  if (format.fontIndex == kBuiltInSansFont) {
    result = name.Copy("Arial", VString::kEncodingUTF8);
    kind = IBrmFontManager::kFontKindSansSerif;
  } else if (result == NO_ERROR && font.name.GetNumChars() > 0) {
    result = name.Copy(font.name);
    kind = FontKindOfFamily(font.ff);
  } else {
    result = name.Copy("Times New Roman", VString::kEncodingUTF8);
  }
  if (result != NO_ERROR) return result;
  const bool raised = (format.flags & (kRunSuperscript | kRunSubscript)) != 0;
  // Raised and lowered text is set at two thirds of its size, so 24 becomes 16. Multiplying first
  // keeps the integer division from losing more than the final fraction.
  const uint32_t size = raised ? format.size * 2u / 3u : format.size;
  result = canvasManager->SetFontInfo(name, kind,
                                      static_cast<IBrmFontManager::CharacterSet>(format.characterSet), size,
                                      format.flags & 0xF0F, format.scale);
  // After a failure the canvas font is unknown, so the next call has to set it again even for the
  // same index.
  appliedFont = result == NO_ERROR ? index : 0x7fff;
  return result;
}

// Takes characters while they fit, with pen as the x of the next one. The loop ends at the range
// end, after a closing mark, or before a character that belongs to the next line; count then
// excludes that character, but chars[count] still holds the x where the line ends.
BrmResult DRenderEngine::ParseLine(uint32_t* count) {
  const auto story = static_cast<DomainType>(line.story);
  IBrmFontManager* fonts = canvasManager->GetFontManager();
  uint32_t i = 0, offset = line.lineStart, formatEnd = line.lineStart, format = kNoLine;
  uint32_t previousSet = 0, tabIndex = kNoLine, tabAlignment = 0;
  int32_t pen = 0, reducedWidth = line.width, tabStop = 0;
  bool endedBefore = false, isolateNext = false;
  BrmResult result = NO_ERROR;
  for (;;) {
    if (i >= chars.size()) {
      result = LoadAdditionalText(&offset);
      if (result != NO_ERROR || i >= chars.size()) break;
    }
    offset = offsets[i];
    IDataProvider::DCharType type = IDataProvider::kCharOrdinary;
    unsigned breakClass = 0;
    result = provider->GetCharType(story, offset, &type, &breakClass);
    if (result != NO_ERROR) break;
    if (type == IDataProvider::kCharNothing) type = IDataProvider::kCharOrdinary;
    CharInfo& info = chars[i];
    info.charType = type;
    info.breakClass = breakClass;
    if (i == 0) {
      result = StoreParaFormat(&reducedWidth, &pen);
      if (result == NO_ERROR && firstLine && pap.ilfo > 0) result = StoreAutoNumberInfo(offset);
      if (result != NO_ERROR) break;
      if (number.shown) {
        // Must be stored before GetTabStop runs, because a hanging LeftIndent is worked out from
        // it.
        number.x = pen;
        pen += number.reserved;
        if (number.follow == 1) {
          pen += M().gapWidth;
        } else if (number.follow == 0) {
          uint32_t alignment = 0, leader = 0;
          int32_t stop = 0;
          result = GetTabStop(pen, &stop, &alignment, &leader);
          if (result != NO_ERROR) break;
          if (stop != static_cast<int32_t>(kNoLine)) pen = std::max(pen, stop);
        }
        format = kNoLine;  // the number's font is on the canvas now
        formatEnd = offset;
      }
    }
    const uint16_t unit = text.GetUCharAt(i);
    const uint32_t set = fonts != nullptr ? static_cast<uint32_t>(fonts->GetCharacterSet(unit)) : 1u;
    charSets.push_back(set);
    bool newFormat = false;
    // Properties are fetched again at the end of their range, for each symbol, and where the
    // character set changes, since the set is passed along when the font is chosen.
    if (offset >= formatEnd || type == IDataProvider::kCharSymbol || set != previousSet) {
      uint32_t stored = 0;
      result = StoreCharFormat(offset, set, &formatEnd, &stored);
      if (result == NO_ERROR) result = ApplyFontInfo(stored);
      if (result != NO_ERROR) break;
      newFormat = stored != format;
      format = stored;
    }
    previousSet = set;
    // A jump in the offsets also opens a run. Each run therefore covers an unbroken stretch of the
    // document, and end - start equals its number of characters, which the later index arithmetic
    // relies on.
    if (runs.empty() || newFormat || isolateNext || runs.back().end != offset) StartRun(offset, format);
    isolateNext = false;

    int32_t width = 0;
    // A character that is not visible may pass the right edge without ending the line. endAfter
    // keeps the character and closes the line behind it; isolate gives it a run to itself.
    bool visible = true, endAfter = false, isolate = false;
    uint32_t leaderBits = 0;
    switch (static_cast<uint32_t>(type)) {
      case IDataProvider::kCharSpace:
        visible = false;
        result = canvasManager->GetCharWidth(&text, i, &width);
        break;
      case IDataProvider::kCharParagraphEnd:
      case IDataProvider::kCharLineBreak:
      case IDataProvider::kCharCellEnd:
        visible = false;
        isolate = endAfter = true;
        width = M().gapWidth;
        if (type != IDataProvider::kCharLineBreak) holdsParagraphEnd = true;
        break;
      case IDataProvider::kCharTab:
      case 7: {
        isolate = true;
        uint32_t alignment = 0, leader = 0;
        result = GetTabStop(pen, &tabStop, &alignment, &leader);
        // The tab always reaches up to its stop, even for right, centred and decimal ones; the
        // text behind it is then moved back over this width. With the pen at 100 and a right stop
        // at 300, the width is 200, and a following 40 pixels end up at 260 to 300.
        width = tabStop == static_cast<int32_t>(kNoLine) ? 0 : std::max(0, tabStop - pen);
        info.charType = IDataProvider::kCharTab;
        tabIndex = i;
        tabAlignment = alignment;
        leaderBits = (leader & 3) << 2;
        break;
      }
      case IDataProvider::kCharPageBreak:
      case IDataProvider::kCharColumnBreak:
        visible = false;
        // A break found first fills a line of its own. Found later, it ends the line in front of
        // it and becomes the first character of the next one.
        if (i == 0) {
          pen = 0;
          width = line.width;
          startsWithBreak = endAfter = isolate = true;
        } else {
          width = reducedWidth - pen;
          endedBefore = true;
        }
        break;
      case IDataProvider::kCharZeroWidth:
        isolate = true;
        break;
      case IDataProvider::kCharNonBreakingHyphen:
        // The text itself is changed, so that measuring by index sees a plain hyphen.
        result = text.SetUCharAt(i, '-');
        if (result == NO_ERROR) result = canvasManager->GetCharWidth(&text, i, &width);
        break;
      case IDataProvider::kCharPicture:
        isolate = true;
        result = ParseGraphicChar(offset, i, false, &width);
        break;
      case IDataProvider::kCharDrawnObject: {
        isolate = true;
        uint32_t kind = type;
        result = ParseShapeChar(offset, i, &kind, &width);
        info.charType = kind;
        break;
      }
      case IDataProvider::kCharFootnoteReference:
      case IDataProvider::kCharEndnoteReference:
      case IDataProvider::kCharCommentReference:
        isolate = true;
        result = ParseReferenceChar(offset, type, &width);
        break;
      case IDataProvider::kCharSymbol: {
        VString symbol;
        unsigned font = 0;
        result = provider->GetSymbolInfo(story, offset, &symbol, &font);
        if (result == NO_ERROR) result = symbol.Convert(VString::kEncodingUTF16LE);
        // A symbol that is not exactly one UTF-16 unit leaves the stored character as it is,
        // because replacing it would shift the shared index.
        if (result == NO_ERROR && symbol.GetNumChars() == 1) result = text.SetUCharAt(i, symbol.GetUCharAt(0));
        if (result == NO_ERROR) result = canvasManager->GetCharWidth(&text, i, &width);
        info.charType = IDataProvider::kCharOrdinary;
        break;
      }
      default:
        if (type > IDataProvider::kCharCommentReference) {
          isolate = true;
          result = ParseIconChar(i, DResourceManager::kIconUnsupportedFeature, &width);
        } else {
          result = canvasManager->GetCharWidth(&text, i, &width);
        }
        break;
    }
    if (result != NO_ERROR) break;
    if (endedBefore) {
      info.x = pen;
      break;
    }
    // An isolated character opens a fresh run unless the current one is still empty, and
    // isolateNext makes its successor open another.
    if (isolate && runs.back().start != runs.back().end) StartRun(offset, format);
    runs.back().packed |= leaderBits;
    info.x = pen;
    pen += width;
    if (visible && tabIndex != kNoLine && tabIndex < i && tabAlignment != 0)
      RepositionCharsAroundTab(tabAlignment, tabIndex, i, tabStop, &pen);
    // The first character is exempt, so a line takes at least one character however narrow it is;
    // otherwise the next line would start at the same offset again.
    if (i > 0 && visible && pen > reducedWidth) {
      endedBefore = true;
      pen = info.x;
      break;
    }
    // An oversized first character leaves the pen at or beyond the right edge, so that a following
    // visible character with any width no longer fits.
    if (i == 0 && !endAfter && pen > reducedWidth) {
      info.x = std::min(info.x, reducedWidth);
      pen = reducedWidth + width;
    }
    ++i;
    runs.back().end = offset + 1;
    isolateNext = isolate;
    if (endAfter) break;
  }
  if (i == 0 && !endedBefore) pen = line.leftOrigin;
  if (runs.empty()) {
    // Nothing displayable: the empty line still moves past the hidden text it skipped.
    if (formats.empty()) formats.push_back(CharFormat{});
    StartRun(chars.empty() ? std::max(offset, loadedEnd) : offset, 0);
  }
  if (!endedBefore) {
    // The entry after the last character records where the line ends. A line that stopped before a
    // character needs none, as that character's own entry already has this x.
    chars.resize(i + 1);
    chars[i] = CharInfo{pen, 0, 0, IDataProvider::kCharOrdinary, 0};
  }
  full = endedBefore;
  *count = i;
  return result;
}

bool DRenderEngine::IsStandAlone(uint32_t i) const {
  const CharInfo& c = chars[i];
  return c.charType == IDataProvider::kCharPicture || (c.breakClass & kClassBreak) != 0 || c.iconId != 0;
}

// Finds the half-open range around index that must stay together, never looking at or past limit.
// BreakLine uses just its start.
void DRenderEngine::GetWordBounds(uint32_t index, uint32_t limit, uint32_t* start, uint32_t* end, bool* white) const {
  *white = (chars[index].breakClass & kClassWhite) != 0;
  const uint32_t set = index < charSets.size() ? charSets[index] : 1;
  // In these character sets a line may break between almost any two characters. For A, B and a
  // closing bracket at index 2, the bracket may not start a line, so start moves to 1 and B goes
  // along with it.
  if (!*white && set >= 2 && set <= 4) {
    const bool japanese = set == 4;
    auto leading = [&](uint32_t i) {
      const uint16_t c = text.GetUCharAt(i);
      return japanese ? IsJapaneseLeadingChar(c) : IsChineseLeadingChar(c);
    };
    auto following = [&](uint32_t i) {
      if (i >= text.GetNumChars()) return false;
      const uint16_t c = text.GetUCharAt(i);
      return japanese ? IsJapaneseFollowingChar(c) : IsChineseFollowingChar(c);
    };
    uint32_t i = index;
    while (i + 1 < limit && (leading(i) || following(i + 1))) ++i;
    *end = i + 1;
    // A line may end between i - 1 and i when i - 1 may end a line and i may start one.
    i = index;
    while (i > 0 && (leading(i - 1) || following(i))) --i;
    *start = i;
    return;
  }
  if (IsStandAlone(index)) {
    *start = index;
    *end = index + 1;
    return;
  }
  // Elsewhere a word is a stretch of characters that are all white or all not white, and it ends
  // at a stand-alone character such as a picture.
  auto sameKind = [&](uint32_t i) {
    return !IsStandAlone(i) && ((chars[i].breakClass & kClassWhite) != 0) == *white;
  };
  uint32_t e = index + 1;
  while (e < limit && sameKind(e)) ++e;
  uint32_t s = index;
  while (s > 0 && sameKind(s - 1)) --s;
  *start = s;
  *end = e;
}

uint32_t DRenderEngine::RunLengths() const { return CountTextRunCharacters(runs); }

// The leading :: selects the free function; without it the name would find this member.
void DRenderEngine::TrimTextRuns(uint32_t n) { ::TrimTextRuns(&runs, n); }

void DRenderEngine::SplitTextRunByCharCount(uint32_t n, bool markSplit) { ::SplitTextRunByCharCount(&runs, n, markSplit); }

// Only a line that ran full (or met a break) moves its end back to a word boundary: a line that
// ended with its range keeps every character it took.
BrmResult DRenderEngine::BreakLine(uint32_t* count) {
  if (count == nullptr) return wpViewErrInvalidParam;
  uint32_t n = *count;
  if (full && n > 0 && n < chars.size()) {
    const CharInfo& last = chars[n - 1];
    // A line whose last character is white or a break already ends at a boundary and needs no
    // search.
    if ((last.breakClass & kClassWhite) == 0 && !IsBreakType(last.charType)) {
      uint32_t start = 0, end = 0;
      bool white = false;
      GetWordBounds(n, n + 1, &start, &end, &white);
      // In "the quick" with "c" at index 7 not fitting, start is 4: the line keeps "the " and
      // "quick" moves down. A start of 0 means one word fills the whole line, which is then cut at
      // n.
      if (start != 0 && start < n) {
        n = start;
        // A tab in front of the word that moves down goes with it, since it would have nothing
        // left to align; n > 1 keeps one character on the line.
        if (chars[n - 1].charType == IDataProvider::kCharTab && n > 1) --n;
      }
    }
    if (chars[n - 1].charType == IDataProvider::kCharTab && (chars[n].breakClass & kClassWhite) == 0 && n > 1) --n;
  }
  if (n != *count) TrimTextRuns(n);
  // Characters loaded or given back beyond the line are not part of it: the entry after the last
  // kept one is the closing entry.
  chars.resize(n + 1);
  *count = n;
  taken = n;
  // Read after trimming, so it is the document offset behind the last kept character, and before
  // the empty run is dropped, whose offset marks where the next line goes on.
  if (!runs.empty()) nextLineStart = runs.back().end;
  // The only run stays even if empty, because an empty line still takes its height from that run's
  // format.
  if (runs.size() > 1 && runs.back().start == runs.back().end) runs.pop_back();
  return NO_ERROR;
}

// Counts back over trailing spaces and end marks: "ab", two spaces and a closing character with
// kClassEndMark give 2 of the 5 taken.
void DRenderEngine::CalculateNumVisibleFormatChars() {
  uint32_t n = taken;
  while (n > 0 && (chars[n - 1].charType == IDataProvider::kCharSpace || (chars[n - 1].breakClass & kClassEndMark) != 0)) --n;
  visibleCount = n;
}

BrmResult DRenderEngine::CalcLineHeight() {
  ascent = descent = 0;
  uint32_t index = 0;
  for (const TextRun& run : runs) {
    const uint32_t length = run.end - run.start;
    // Looking at the first character is enough: ParseLine isolates breaks, pictures and icons, so
    // they do not share a run with text.
    const CharInfo* first = index < chars.size() ? &chars[index] : nullptr;
    index += length;
    int32_t up = 0, down = 0;
    if (first != nullptr && length > 0 && IsBreakType(first->charType)) {
      // Subtracting keeps the sum exact for odd heights: 17 splits into 8 below and 9 above.
      down = M().singleLineHeight / 2;
      up = M().singleLineHeight - down;
    } else if (first != nullptr && length > 0 && (first->charType == IDataProvider::kCharPicture || first->iconId != 0)) {
      int w = 0, h = 0;
      const GraphicInfo* picture = GraphicAt(index - length);
      BrmResult result = NO_ERROR;
      if (first->iconId != 0)
        result = canvasManager->GetIconDimensions(static_cast<DResourceManager::IconID>(first->iconId), &w, &h);
      else if (picture != nullptr)
        result = canvasManager->GetGraphicDimensions(&picture->graphic, line.width, &w, &h);
      if (result != NO_ERROR) return result;
      // A picture stands on the baseline, so its whole height counts as ascent.
      up = h;
    } else {
      // size() - 1 would wrap around for an empty table; ParseLine makes sure that at least one
      // format exists.
      const uint32_t format = std::min<uint32_t>(run.Format(), static_cast<uint32_t>(formats.size() - 1));
      BrmResult result = ApplyFontInfo(format);
      int height = 0, below = 0;
      if (result == NO_ERROR) result = canvasManager->GetFontHeight(&height, &below);
      if (result != NO_ERROR) return result;
      up = height - below;
      down = below;
      const int32_t ownAscent = up;
      // For a font 20 high with 4 below the baseline, a subscript raises the descent from 4 to 12
      // and a superscript raises the ascent from 16 to 24.
      if (formats[format].flags & kRunSubscript) down += up / 2;
      else if (formats[format].flags & kRunSuperscript) up += up / 2;
      // Runs that start behind the visible text do not make room for an underline.
      if (index - length < visibleCount)
        UpdateMaxDescenderForUnderline(formats[format].flags, ownAscent, M().lineThickness, &down);
    }
    ascent = std::max(ascent, up);
    descent = std::max(descent, down);
  }
  if (number.shown) {
    int height = 0, below = 0;
    BrmResult result = ApplyFontInfo(number.format);
    if (result == NO_ERROR) result = canvasManager->GetFontHeight(&height, &below);
    if (result != NO_ERROR) return result;
    ascent = std::max(ascent, height - below);
    descent = std::max(descent, below);
  }
  const int32_t tpp = std::max(1, M().twipsPerPixel);
  spaceAbove = spaceBelow = 0;
  if (pap.fMultLinespace == 0) {
    // Here dyaLine is a height in twips, and k converts pixels to twips. With a single line height
    // of 16, k is 15; a 20 pixel line counts as 300 twips, so a dyaLine of 480 adds 180 twips, or
    // 12 pixels at 15 each. Text taller than dyaLine is not squeezed.
    const int32_t k = std::max(1, 240 / std::max(1, M().singleLineHeight));
    spaceAbove = std::max(0, (std::abs(static_cast<int32_t>(pap.dyaLine)) - (ascent + descent) * k) / tpp);
  }
  if (firstLine) spaceAbove += static_cast<int32_t>(std::min<uint32_t>(pap.dyaBefore, 0x7fffff)) / tpp;
  if (beginsParagraph && pap.fPageBreakBefore) spaceAbove += M().singleLineHeight;
  // Here 240 means single spacing: 360 on a 20 pixel line gives 120 * 20 / 240 = 10 pixels, before
  // the divisor. Smaller values do not tighten the line.
  if (pap.fMultLinespace != 0 && pap.dyaLine > 240)
    spaceBelow = ((pap.dyaLine - 240) * (ascent + descent) / 240) / std::max(1, M().spacingDivisor);
  if (holdsParagraphEnd) spaceBelow += static_cast<int32_t>(std::min<uint32_t>(pap.dyaAfter, 0x7fffff)) / tpp;
  return NO_ERROR;
}

void DRenderEngine::MarkEndOfLine() {
  // The split puts trailing spaces and end marks in runs apart from the visible text, before the
  // overhang is cut.
  SplitTextRunByCharCount(visibleCount);
  if (taken > 0) TrimLine();
}

// Characters that end beyond the right edge (trailing spaces hanging out of a full line) leave the
// runs; at least one character stays.
void DRenderEngine::TrimLine() {
  const int32_t limit = startsWithBreak ? line.width : line.width - RightIndent();
  uint32_t kept = RunLengths();
  uint32_t dropped = 0;
  // chars[kept].x is where the last kept character ends. With the limit at 500 and three spaces
  // starting at 495, 500 and 505, the last two are dropped. Only the runs shrink: nextLineStart is
  // already settled, so dropped characters still belong to this line.
  while (kept > 1 && kept < chars.size() && chars[kept].x > limit) {
    --kept;
    ++dropped;
  }
  if (dropped == 0) return;
  TrimTextRuns(kept);
  trimmedCount += dropped;
}

BrmResult DRenderEngine::ApplyJustification(int32_t width) {
  if (justified) return NO_ERROR;
  // Positions are moved in place, so a second pass would shift the line twice; the flag holds
  // until ResetMemberVars clears it.
  justified = true;
  if (pap.jc == 0 || taken == 0 || startsWithBreak || visibleCount >= chars.size()) return NO_ERROR;
  // Measured from the end of the visible text, so trailing spaces do not count. With 600 pixels,
  // no right indent and text ending at 480, 120 are free: centring moves the line by 60, right
  // alignment by 120.
  const int32_t free = width - RightIndent() - chars[visibleCount].x;
  if (pap.jc == 1 || pap.jc == 2) {
    const int32_t shift = pap.jc == 1 ? free / 2 : free;
    for (CharInfo& c : chars) c.x += shift;
  } else if (pap.jc == 3 || pap.jc == 4) {
    ApplySpacedOutJustification(free);
  }
  // The shift may have pushed further trailing spaces over the edge.
  TrimLine();
  return NO_ERROR;
}

// Hands the spare pixels to the gaps between words (justified) or characters (distributed) after
// the last tab; a line without gaps or without spare pixels stays as it is.
void DRenderEngine::ApplySpacedOutJustification(int32_t free) {
  // A justified line that ends its paragraph or cell is not stretched, but one that ends in a line
  // break is; distributed text is stretched in both cases.
  if (free < 1 || (pap.jc == 3 && holdsParagraphEnd)) return;
  std::vector<uint32_t> gaps;
  bool seenWord = false;
  for (uint32_t i = 0; i < visibleCount; ++i) {
    const bool white = (chars[i].breakClass & kClassWhite) != 0;
    // Stretching text in front of a tab would pull it away from its stop, so the search starts
    // over behind each tab.
    if (chars[i].charType == IDataProvider::kCharTab) {
      gaps.clear();
      seenWord = false;
      continue;
    }
    if (white) continue;
    if (pap.jc == 4) {
      if (seenWord) gaps.push_back(i);
    } else if (seenWord && i > 0 && (chars[i - 1].breakClass & kClassWhite) != 0) {
      gaps.push_back(i);
    }
    seenWord = true;
  }
  const int32_t n = static_cast<int32_t>(gaps.size());
  if (n == 0) return;
  const int32_t each = free / n;
  int32_t remainder = free % n;
  // Leftover pixels are spread over the gaps instead of piling up at one end. With 10 free pixels
  // and 4 gaps, each is 2, the remainder 2 and step 2, so the groups move by 2, 5, 7 and 10: the
  // last one always moves by exactly the free width.
  const int32_t step = remainder > 0 ? std::max(1, n / remainder) : 0;
  int32_t accumulated = 0;
  for (int32_t g = 0; g < n; ++g) {
    accumulated += each;
    if (remainder > 0 && (g + 1) % step == 0) {
      ++accumulated;
      --remainder;
    }
    // The last group includes the closing entry, so the recorded end of the line moves along with
    // the text.
    const uint32_t to = g + 1 < n ? gaps[g + 1] : static_cast<uint32_t>(chars.size());
    for (uint32_t i = gaps[g]; i < to; ++i) chars[i].x += accumulated;
  }
  // Characters on the two sides of a widened gap have moved by different amounts, so no run may
  // span it.
  for (auto it = gaps.rbegin(); it != gaps.rend(); ++it) SplitTextRunByCharCount(*it);
}

}  // namespace lettrino
