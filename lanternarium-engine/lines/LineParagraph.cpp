// The paragraph setup at a line's first character: indents by outline level, the bullet or automatic
// number, the slide icon with its number, the column number and the note icon's place.
#include <algorithm>
#include <string>

#include "lanternarium-engine/lines/DRenderEngine.h"
#include "lanternarium-engine/lines/SlideRef.h"

namespace lanternarium {

namespace {

// Fits in one byte, so the bullet can be copied as Windows-1252 and then converted like a number.
constexpr uint16_t kMiddleDot = 0xB7;

}  // namespace

// An icon that can't be measured counts as 0 wide, so the indents can still be worked out.
int32_t DRenderEngine::NoteIconWidth() const {
  int width = 0, height = 0;
  if (canvas == nullptr || canvas->GetIconDimensions(DOrlaResourceManager::kIconNote, &width, &height) != NO_ERROR) {
    return 0;
  }
  return width;
}

// Caps an indent so that one on each side still leaves an inch for text: with width 300 and an
// inch of 100 each may take up to 100. If the test width is under an inch the indent is dropped
// altogether.
int32_t DRenderEngine::FitIndent(int32_t indent, int32_t width, int32_t test) const {
  const int32_t inch = canvas->Metrics().pixelsPerInch;
  if (test < inch) return 0;
  return std::min(indent, (width - inch) / 2);
}

BrmResult DRenderEngine::GetWidthOfSpaceAfterAutoNumber(int32_t* out) const {
  if (out == nullptr || canvas == nullptr) return ssViewErrInvalidParam;
  *out = numberText.GetNumChars() > 0 ? canvas->Metrics().thirdOfW : 0;
  return NO_ERROR;
}

// The indent of continuing lines. In a bulleted paragraph they hang under the text after the
// number, so numberX and numberWidth must be set before the call.
BrmResult DRenderEngine::GetLeftIndent(int32_t width, int32_t* out) const {
  if (out == nullptr || canvas == nullptr) return ssViewErrInvalidParam;
  const int32_t gap = canvas->Metrics().thirdOfW;
  int32_t indent = leftMargin + slideIconWidth + (slideIconWidth != 0 ? gap : 0);
  if (paragraph.bulleted != 0) indent = std::max(indent, numberX + numberWidth + gap);
  *out = FitIndent(indent, width, width);
  return NO_ERROR;
}

BrmResult DRenderEngine::GetFirstLineIndent(int32_t width, int32_t* out) const {
  if (out == nullptr || canvas == nullptr) return ssViewErrInvalidParam;
  const CanvasMetrics& m = canvas->Metrics();
  int32_t indent = leftMargin + slideIconWidth + (slideIconWidth != 0 ? m.thirdOfW : 0);
  if (paragraph.bulleted != 0 && paragraph.level > 0) {
    int32_t space = 0;
    GetWidthOfSpaceAfterAutoNumber(&space);
    // Level 1 adds nothing and each further level adds a quarter inch plus the space after the
    // number. With a space of 3 and a half inch of 50, level 3 adds 2 * (3 + 25) = 56.
    indent += (paragraph.level - 1) * (space + m.pixelsPerHalfInch / 2);
  }
  *out = FitIndent(indent, width, width - NoteIconWidth() - m.thirdOfW);
  return NO_ERROR;
}

// Keeps at least the note icon and a gap free on the right, even where the margin is smaller.
// Below an inch of width exactly that much is returned.
BrmResult DRenderEngine::GetRightIndent(int32_t width, int32_t* out) const {
  if (out == nullptr || canvas == nullptr) return ssViewErrInvalidParam;
  const CanvasMetrics& m = canvas->Metrics();
  const int32_t least = NoteIconWidth() + m.thirdOfW;
  const int32_t indent = std::max(rightMargin, least);
  *out = width < m.pixelsPerInch ? least : std::min(indent, (width - m.pixelsPerInch) / 2);
  return NO_ERROR;
}

BrmResult DRenderEngine::GetTabStopPosition(int32_t x, int32_t width, int32_t* out) const {
  if (out == nullptr || canvas == nullptr) return ssViewErrInvalidParam;
  // On a first line a tab standing left of the continuing lines' indent jumps to that indent, so
  // the text after it lines up with the lines below.
  if (firstLine != 0) {
    int32_t left = 0;
    GetLeftIndent(width, &left);
    if (x < left) {
      *out = left;
      return NO_ERROR;
    }
  }
  // Stops lie every half inch from x 0, and a tab already on a stop moves on to the next: with 50,
  // both 60 and 50 go to 100. The lower bound of 1 avoids a division by zero.
  const int32_t t = std::max(1, canvas->Metrics().pixelsPerHalfInch);
  *out = x + t - x % t;
  return NO_ERROR;
}

// Applies the format and leaves it applied. After an error the width may hold a partial sum.
BrmResult DRenderEngine::WidthOf(VString* string, const CharFormat& format, int32_t* width) {
  *width = 0;
  BrmResult result = ApplyFontInfo(format);
  for (uint32_t i = 0; result == NO_ERROR && i < string->GetNumChars(); ++i) {
    int w = 0;
    result = canvas->GetCharWidth(string, i, &w);
    *width += w;
  }
  return result;
}

// Stores the bullet or number and its width. The calls are chained on the result, and SlideRef
// gives the slide back on each way out.
BrmResult DRenderEngine::StoreAutoNumberInfo(uint32_t offset) {
  uint16_t slideIndex = 0, block = 0;
  uint32_t start = 0, end = 0;
  BrmResult result = GetDisplayableRange(offset, &slideIndex, &block, &start, &end);
  SlideRef slide;
  if (result == NO_ERROR) result = SlideOf(slideIndex, &slide.slide);
  uint32_t type = 0;
  if (result == NO_ERROR) result = slide.slide->GetTextBlockType(block, &type);
  bool bullet = false;
  VString number;
  if (result == NO_ERROR) result = slide.slide->GetTextBlockAutoNumber(block, type, offset - start, &number, &bullet);
  if (result != NO_ERROR) return result;
  numberFormat = CharFormat{10, 0, IBrmFontManager::kCharSetLatin};
  if (bullet) {
    const char dot[2] = {static_cast<char>(kMiddleDot), 0};
    result = numberText.Copy(dot, VString::kEncodingWindows1252);
    numberFormat.style = 1;
  } else {
    result = numberText.Copy(number);
  }
  // Converted before measuring, so that the width is that of the text in the line's encoding.
  if (result == NO_ERROR) result = numberText.Convert(encoding);
  if (result == NO_ERROR) result = WidthOf(&numberText, numberFormat, &numberWidth);
  return result;
}

BrmResult DRenderEngine::StoreSlideIconInfo(uint32_t offset) {
  uint16_t slideIndex = 0, block = 0;
  uint32_t column = 0;
  BrmResult result = flattener->MapCharOffsetToSlideId(offset, &slideIndex, &block, &column);
  if (result != NO_ERROR) return result;
  slideIconX = leftMargin;
  slideNumberFormat = CharFormat{10, 0, IBrmFontManager::kCharSetLatin};
  const std::string digits = std::to_string(slideIndex + 1);
  slideNumberWidth = 0;
  // A number that can't be prepared is no error here: its width becomes 0 and the icon is laid out
  // without it.
  if (slideNumberText.Copy(digits.c_str(), VString::kEncodingWindows1252) != NO_ERROR ||
      slideNumberText.Convert(encoding) != NO_ERROR ||
      WidthOf(&slideNumberText, slideNumberFormat, &slideNumberWidth) != NO_ERROR) {
    slideNumberWidth = 0;
  }
  // Nine units plus the number, but no less than 18: with a unit of 1 and a digit 6 wide, 15 is
  // raised to 18.
  slideIconWidth = std::max(9 * canvas->Metrics().minimumHeightUnit + slideNumberWidth, 18);
  return NO_ERROR;
}

BrmResult DRenderEngine::StoreColumnIconInfo(uint32_t column) {
  const std::string label = "[" + std::to_string(column) + "]";
  columnFormat = CharFormat{6, 0, IBrmFontManager::kCharSetLatin};
  BrmResult result = columnText.Copy(label.c_str(), VString::kEncodingWindows1252);
  if (result == NO_ERROR) result = columnText.Convert(encoding);
  if (result == NO_ERROR) result = WidthOf(&columnText, columnFormat, &columnWidth);
  if (result != NO_ERROR) return result;
  // Aligns the label's right edge with the icon's, so StoreSlideIconInfo has to run first.
  columnX = slideIconX + slideIconWidth - columnWidth;
  return NO_ERROR;
}

// Prepares the line at its first character: sets the starting x and narrows the width by the right
// indent. Notes lines get only the indents.
BrmResult DRenderEngine::StoreParaFormat(uint32_t offset, int32_t* width, int32_t* x) {
  int32_t indent = 0;
  if (NotesView()) {
    GetLeftIndent(*width, x);
    GetRightIndent(*width, &indent);
    *width -= indent;
    return NO_ERROR;
  }
  uint32_t paragraphStart = 0;
  BrmResult result = GetParagraphFormat(offset, &paragraphStart, nullptr, &paragraph);
  if (result != NO_ERROR) return result;
  // Tells a paragraph's first line from its continuing ones.
  firstLine = lineStart == paragraphStart ? 1 : 0;
  if (paragraph.bulleted != 0) result = StoreAutoNumberInfo(offset);
  // The icon's width enters both left indents below, so it is stored before them.
  if (result == NO_ERROR) result = StoreSlideIconInfo(offset);
  if (result == NO_ERROR && paragraph.column != kNone) result = StoreColumnIconInfo(paragraph.column);
  if (result != NO_ERROR) return result;
  // Worked out for continuing lines as well, because numberX comes from it and GetLeftIndent reads
  // numberX for the hanging indent.
  GetFirstLineIndent(*width, x);
  if (paragraph.bulleted != 0) numberX = *x;
  if (firstLine == 0) GetLeftIndent(*width, x);
  GetRightIndent(*width, &indent);
  const int32_t full = *width;
  *width -= indent;
  // Puts the note icon one gap into the space reserved on the right: a width of 300, a gap of 3
  // and an indent of 15 give 288.
  if (paragraph.hasNote != 0) noteIconX = full + canvas->Metrics().thirdOfW - indent;
  return NO_ERROR;
}

}  // namespace lanternarium
