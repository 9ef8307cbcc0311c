// DCanvasCore: the current font, its metrics, text anchors and spacing, and
// runs of characters measured and drawn one character at a time through the
// concrete canvas.
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/canvas/DCanvasCore.h"
#include "platform/core/VString.h"
#include "platform/fonts/IBrmFont.h"

namespace {

constexpr unsigned kIndexUnset = 0x7FFF7FFF;
constexpr unsigned short kSpace = 0x0020;

// The characters of [start, start + count) that lie inside a string of length
// units.
unsigned CharsInRange(unsigned length, unsigned start, unsigned count) {
  if (start >= length) return 0;
  return count < length - start ? count : length - start;
}

// A measured width rounded up; negative sums are 0 and huge ones stop at the
// top of the range.
unsigned CeilToUnsigned(float sum) {
  if (!(sum > 0.0f)) return 0;
  const double up = std::ceil(static_cast<double>(sum));
  return up >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<unsigned>(up);
}

}  // namespace

float DCanvasCore::DeviceStep(float spacing) const {
  return static_cast<float>(state->scaling.numerator) * spacing /
         static_cast<float>(state->scaling.denominator);
}

BrmResult DCanvasCore::ReleaseFont() {
  if (currentFont != nullptr) currentFont->ReleaseFont();
  currentFont = nullptr;
  return NO_ERROR;
}

BrmResult DCanvasCore::SetFont(const DFontSpec& spec, bool* exact) {
  DFontSpec twips = spec;
  twips.size = static_cast<int32_t>(static_cast<uint32_t>(spec.size) * 20u);
  return SetFontInTwips(twips, exact);
}

BrmResult DCanvasCore::SetFontInTwips(const DFontSpec& spec, bool* exact) {
  if (fontManager == nullptr) return NO_ERROR;
  if (state == nullptr) return generalErrInvalidParameter;
  // The request may be the state's own font: keep its values before the state
  // changes.
  const DFontSpec request = spec;
  unsigned index = kIndexUnset;
  BrmResult result = fontManager->MapFont(request, &index, exact);
  if (result == fontErrFontMapFailed || index == kIndexUnset) {
    index = 0;
    result = NO_ERROR;
  }
  if (result != NO_ERROR) return result;
  result = ReleaseFont();
  if (result == NO_ERROR) result = fontManager->LoadFontFamily(index, &currentFont);
  if (result == NO_ERROR && currentFont == nullptr) result = fontErrInitError;
  if (result == NO_ERROR) {
    state->font.kind = request.kind;
    state->font.size = request.size;
    const int64_t scaled =
        static_cast<int64_t>(request.size) * state->scaling.numerator / state->scaling.denominator;
    const int64_t size = scaled < 0 ? 0 : scaled;
    result = currentFont->SetSizeInTwips(static_cast<int>(
        size > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : size));
  }
  if (result == NO_ERROR) {
    state->font.bold = request.bold;
    result = currentFont->SetBold(request.bold);
  }
  if (result == NO_ERROR) {
    state->font.italic = request.italic;
    result = currentFont->SetItalics(request.italic);
  }
  if (result == NO_ERROR) {
    state->font.horizontalScale = request.horizontalScale;
    result = currentFont->SetHorizontalScaleFactor(request.horizontalScale);
  }
  state->ClearFontName();
  if (result != NO_ERROR) return result;
  result = currentFont->GetName(&state->font.name);
  if (result == NO_ERROR) result = currentFont->GetAscent(&fontAscent);
  if (result == NO_ERROR) result = currentFont->GetAdvanceVert(&fontLineHeight);
  return result;
}

BrmResult DCanvasCore::GetCurrentFontProperties(DFontSpec* spec, unsigned short* ascent,
                                                unsigned short* descent, unsigned short* lineHeight,
                                                bool* scalable) {
  BrmResult result = GetCurrentFontPropertiesInTwips(spec, ascent, descent, lineHeight, scalable);
  if (result == NO_ERROR && spec != nullptr) spec->size = (spec->size + 10) / 20;
  return result;
}

BrmResult DCanvasCore::GetCurrentFontPropertiesInTwips(DFontSpec* spec, unsigned short* ascent,
                                                       unsigned short* descent,
                                                       unsigned short* lineHeight, bool* scalable) {
  if (state == nullptr) return generalErrInvalidParameter;
  if (spec != nullptr && spec->name != nullptr) {
    VString* name = spec->name;
    name->Clear();
    BrmResult result = NO_ERROR;
    if (state->font.name != nullptr) {
      result = name->Copy(*state->font.name);
    } else if (currentFont != nullptr) {
      VString* fontName = nullptr;
      result = currentFont->GetName(&fontName);
      if (result == NO_ERROR && fontName != nullptr) result = name->Copy(*fontName);
      delete fontName;
    }
    if (result == NO_ERROR && name->GetNumBytes() == 0)
      result = name->SetString("", 0, VString::kEncodingWindows1252);
    if (result != NO_ERROR) return result;
  }
  if (spec != nullptr) {
    spec->kind = state->font.kind;
    spec->size = state->font.size;
    spec->bold = state->font.bold;
    spec->italic = state->font.italic;
    spec->horizontalScale = state->font.horizontalScale;
  }
  const bool metricsAsked =
      scalable != nullptr || ascent != nullptr || descent != nullptr || lineHeight != nullptr;
  if (!metricsAsked) return NO_ERROR;
  // Metrics come from a font; before one is set there is nothing to measure.
  if (currentFont == nullptr) return fontErrNoActiveFont;
  BrmResult result = NO_ERROR;
  if (scalable != nullptr) result = currentFont->GetIsScalable(scalable);
  if (result == NO_ERROR && ascent != nullptr) result = currentFont->GetAscent(ascent);
  if (result == NO_ERROR && descent != nullptr) result = currentFont->GetDescent(descent);
  if (result == NO_ERROR && lineHeight != nullptr) result = currentFont->GetAdvanceVert(lineHeight);
  return result;
}

BrmResult DCanvasCore::SetTextAnchorPoint(CanvasTextAnchorPoint anchor) {
  if (state == nullptr) return generalErrInvalidParameter;
  state->textAnchor = anchor;
  return NO_ERROR;
}

BrmResult DCanvasCore::GetTextAnchorPoint(CanvasTextAnchorPoint* anchor) {
  if (anchor == nullptr || state == nullptr) return generalErrInvalidParameter;
  *anchor = state->textAnchor;
  return NO_ERROR;
}

BrmResult DCanvasCore::SetCharSpacing(float spacing) {
  if (state == nullptr) return generalErrInvalidParameter;
  state->charSpacing = spacing;
  return NO_ERROR;
}

BrmResult DCanvasCore::SetWordSpacing(float spacing) {
  if (state == nullptr) return generalErrInvalidParameter;
  state->wordSpacing = spacing;
  return NO_ERROR;
}

BrmResult DCanvasCore::AdjustPoint(DPoint* point) {
  if (point == nullptr || state == nullptr) return generalErrInvalidParameter;
  const int ascent = fontAscent, lineHeight = fontLineHeight;
  switch (state->textAnchor) {
    case kTextAnchorTop:
      point->y += ascent;
      break;
    case kTextAnchorMiddle:
      point->y += ascent - lineHeight / 2;
      break;
    case kTextAnchorBottom:
      point->y += ascent - lineHeight;
      break;
    default:
      break;
  }
  return NO_ERROR;
}

// The range is cut to the string, so a count beyond its end measures only what
// is there.
BrmResult DCanvasCore::GetTextCharsBounds(VString* text, unsigned int start, unsigned int count,
                                          unsigned int* width) {
  if (text == nullptr || width == nullptr || state == nullptr) return generalErrInvalidParameter;
  *width = 0;
  BrmResult result = text->Convert(VString::kEncodingUTF16LE);
  if (result != NO_ERROR) return result;
  const unsigned chars = CharsInRange(text->GetNumChars(), start, count);
  const float charStep = DeviceStep(state->charSpacing);
  const float wordStep = DeviceStep(state->wordSpacing);
  float sum = 0.0f;
  for (unsigned i = 0; i < chars; ++i) {
    const unsigned short c = text->GetUCharAt(start + i);
    unsigned advance = 0;
    result = GetUCharPixWidth(c, &advance);
    if (result != NO_ERROR) {
      *width = CeilToUnsigned(sum);
      return result;
    }
    sum += static_cast<float>(advance) + charStep;
    if (c == kSpace) sum += wordStep;
  }
  *width = CeilToUnsigned(sum);
  return NO_ERROR;
}

BrmResult DCanvasCore::GetCharsInWidth(VString* text, unsigned int start, unsigned int maxWidth,
                                       unsigned int* fitting) {
  if (text == nullptr || fitting == nullptr || state == nullptr) return generalErrInvalidParameter;
  *fitting = 0;
  const unsigned length = text->GetNumChars();
  BrmResult result = text->Convert(VString::kEncodingUTF16LE);
  if (result != NO_ERROR || maxWidth == 0) return result;
  const float charStep = DeviceStep(state->charSpacing);
  const float wordStep = DeviceStep(state->wordSpacing);
  float sum = 0.0f;
  for (unsigned i = start; i < length; ++i) {
    const unsigned short c = text->GetUCharAt(i);
    unsigned advance = 0;
    result = GetUCharPixWidth(c, &advance);
    if (result != NO_ERROR) return result;
    sum += static_cast<float>(advance) + charStep;
    if (c == kSpace) sum += wordStep;
    if (sum < static_cast<float>(maxWidth)) ++*fitting;
  }
  return NO_ERROR;
}

BrmResult DCanvasCore::DrawCharsAt(VString* text, unsigned int start, unsigned int count,
                                   DPoint* at) {
  if (text == nullptr || at == nullptr || state == nullptr) return generalErrInvalidParameter;
  DPoint point = *at;
  BrmResult result = ScalePoint(&point);
  if (result != NO_ERROR) return result;
  AdjustPoint(&point);
  DRect area = canvasRect;
  if (ClipRect(&area, &state->clip) == 0) return NO_ERROR;
  const int64_t top = static_cast<int64_t>(point.y) - fontAscent;
  const int64_t areaBottom = static_cast<int64_t>(area.y) + area.height;
  if (top >= areaBottom || area.y >= top + fontLineHeight) return NO_ERROR;
  result = text->Convert(VString::kEncodingUTF16LE);
  if (result != NO_ERROR) return result;
  // Past the string's end there is nothing to draw: a count beyond it must not
  // spin on nothing.
  const unsigned chars = CharsInRange(text->GetNumChars(), start, count);
  if (chars == 0) return NO_ERROR;
  const int64_t lastColumn = static_cast<int64_t>(area.x) + area.width - 1;
  if (point.x >= lastColumn) return NO_ERROR;
  const float charStep = DeviceStep(state->charSpacing);
  const float wordStep = DeviceStep(state->wordSpacing);
  float pen = static_cast<float>(point.x);
  for (unsigned i = 0; i < chars; ++i) {
    const unsigned short c = text->GetUCharAt(start + i);
    DPoint origin = point;
    result = DrawUCharAt(c, &origin);
    unsigned advance = 0;
    if (result == NO_ERROR) result = GetUCharPixWidth(c, &advance);
    if (result != NO_ERROR) return result;
    pen += static_cast<float>(advance) + charStep;
    if (c == kSpace) pen += wordStep;
    if (i + 1 == chars) return NO_ERROR;
    const double next = std::ceil(static_cast<double>(pen));
    if (next >= static_cast<double>(lastColumn)) return NO_ERROR;
    point.x = next < std::numeric_limits<int>::min() ? std::numeric_limits<int>::min()
                                                     : static_cast<int>(next);
  }
  return NO_ERROR;
}
