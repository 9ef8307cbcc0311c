/*
 * Works out how wide a box a list number gets: a bullet takes the width of a W, style -1 its own
 * text, and other styles a sample number plus the literal characters of the level's text.
 * Measuring a sample gives items 1 and 12 of one list the same box.
 */
#include "lettrino-engine/lines/ListNumberWidth.h"

namespace lettrino {

namespace listnumberwidth {

BrmResult WidthOf(DCanvasManager* canvas, const char* utf8, int* width) {
  VString text;
  const BrmResult result = text.Copy(utf8, VString::kEncodingUTF8);
  if (result != NO_ERROR) return result;
  return canvas->GetStringWidth(&text, width);
}

// A sample as wide as the widest numbers of a style.
const char* SampleOf(int8_t style) {
  switch (style) {
    case 1: return "XVIII";
    case 2: return "xviii";
    case 3: return "WI";
    case 4: return "wi";
    case 5: return "24th";
    default: return "99";
  }
}

}  // namespace listnumberwidth

BrmResult ReservedNumberWidth(DCanvasManager* canvas, int8_t style, VString* levelTemplate, VString* numberText,
                              int* reserved, int* measured) {
  if (canvas == nullptr || reserved == nullptr || measured == nullptr) return wpViewErrInvalidParam;
  *reserved = 0;
  *measured = 0;
  if (style == 23) return listnumberwidth::WidthOf(canvas, "W", reserved);
  if (style == -1) {
    if (numberText == nullptr) return wpViewErrInvalidParam;
    BrmResult result = canvas->GetStringWidth(numberText, measured);
    if (result == NO_ERROR) *reserved = *measured;
    return result;
  }
  int sum = 0;
  if (levelTemplate != nullptr) {
    for (unsigned i = 0; i < levelTemplate->GetNumChars(); ++i) {
      // Level placeholders, spaces and controls add nothing. For a placeholder followed by a full
      // stop this sums the stop, and the sample below adds the number, "99" for a style without
      // its own sample.
      if (levelTemplate->GetUCharAt(i) <= 0x20) continue;
      int one = 0;
      const BrmResult result = canvas->GetCharWidth(levelTemplate, i, &one);
      if (result != NO_ERROR) return result;
      sum += one;
    }
  }
  int sample = 0;
  const BrmResult result = listnumberwidth::WidthOf(canvas, listnumberwidth::SampleOf(style), &sample);
  if (result != NO_ERROR) return result;
  *reserved = sum + sample;
  return NO_ERROR;
}

}  // namespace lettrino
