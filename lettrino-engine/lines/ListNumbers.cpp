// The list number in front of a list paragraph's first line: prepared while the line is parsed,
// drawn in the box its style reserves, narrowed (then made smaller) when it does not fit.
#include <algorithm>
#include <cwctype>

#include "lettrino-engine/lines/DRenderEngine.h"
#include "lettrino-engine/lines/ListNumberWidth.h"
#include "lettrino-engine/store/strings/DSttbfffn.h"

namespace lettrino {

// Prepares the number of the paragraph at offset: text, format, font and reserved width. shown is
// cleared first and set as the last step, so a failure at any point leaves the number hidden. The
// order matters, because the width is measured in the font that ApplyFontInfo has set, after a
// possible change of bullet.
BrmResult DRenderEngine::StoreAutoNumberInfo(uint32_t offset) {
  const auto story = static_cast<DomainType>(line.story);
  number.shown = false;
  number.text.Clear();
  number.reserved = 0;
  unsigned alignment = 0, follow = 0;
  signed char style = 0;
  VString levelTemplate;
  BrmResult result = provider->GetAutoNumber(story, offset, &number.text, &alignment, &follow, &style, &levelTemplate);
  if (result != NO_ERROR) return result;
  result = number.text.Convert(VString::kEncodingUTF16LE);
  if (result == NO_ERROR) result = levelTemplate.Convert(VString::kEncodingUTF16LE);
  wdSmallCHP chp;
  if (result == NO_ERROR) result = provider->GetAutoNumberCharacterFormat(story, offset, pap.ilfo, pap.ilvl, &chp);
  CharFormat format;
  if (result == NO_ERROR) result = MapCharFormat(chp, &format);
  if (result != NO_ERROR) return result;
  // DrawAutoNumber centres for 1 and aligns right for 2; larger values count as 2.
  number.alignment = std::min(alignment, 2u);
  number.follow = std::min(follow, 2u);
  number.style = static_cast<int8_t>(style);
  IBrmFontManager* fonts = canvasManager->GetFontManager();
  const uint16_t first = number.text.GetNumChars() > 0 ? number.text.GetUCharAt(0) : ' ';
  format.characterSet = fonts != nullptr ? static_cast<uint32_t>(fonts->GetCharacterSet(first)) : 1u;
  format.scale = 1.0f;
  formats.push_back(format);
  // Kept as an index, which stays valid while formats grows.
  number.format = static_cast<uint32_t>(formats.size() - 1);
  result = ApplyFontInfo(number.format);
  if (result != NO_ERROR) return result;
  // A bullet of a decorative font the device lacks becomes a plain bullet in the built-in font.
  wdSmallFFN font;
  if (provider->GetFont(format.fontIndex, &font) == NO_ERROR) {
    bool converted = false;
    result = canvasManager->ConvertBulletCharacter(&number.text, font.name, &converted);
    if (result == NO_ERROR && converted) {
      result = number.text.Convert(VString::kEncodingUTF16LE);
      formats[number.format].fontIndex = kBuiltInSansFont;
      // The entry changed in place while its index stayed the same, so appliedFont is reset to
      // have the font applied again.
      appliedFont = 0x7fff;
      if (result == NO_ERROR) result = ApplyFontInfo(number.format);
    }
    if (result != NO_ERROR) return result;
  }
  int measured = 0;
  result = ReservedNumberWidth(canvasManager, number.style, &levelTemplate, &number.text, &number.reserved, &measured);
  if (result != NO_ERROR) {
    number.reserved = 0;
    return result;
  }
  number.shown = true;
  return NO_ERROR;
}

// The number keeps the scale and size it was narrowed to for the rest of the line.
BrmResult DRenderEngine::DrawAutoNumber(const DrawSettings& draw) {
  CharFormat& format = formats[number.format];
  appliedFont = 0x7fff;
  BrmResult result = ApplyFontInfo(number.format);
  if (result != NO_ERROR) return result;
  // Capitals are applied to this copy, leaving number.text as it was prepared.
  VString shown;
  result = shown.Copy(number.text);
  if (result == NO_ERROR) result = shown.Convert(VString::kEncodingUTF16LE);
  if (result != NO_ERROR) return result;
  // Style -1 reserved its own text's width, so it skips the measuring and narrowing.
  int measured = number.reserved;
  if (number.style != -1) {
    if (format.flags & kRunCaps)
      for (uint32_t k = 0; result == NO_ERROR && k < shown.GetNumChars(); ++k)
        result = shown.SetUCharAt(k, static_cast<uint16_t>(std::towupper(shown.GetUCharAt(k))));
    if (result == NO_ERROR) result = canvasManager->GetStringWidth(&shown, &measured);
    // Narrowing goes first: scale drops in steps of 0.1 from 1.0 to about 0.5, then the size drops
    // a point at a time. The loop ends when the text fits or the size reaches the minimum, so a
    // number already at the minimum size is not narrowed at all.
    while (result == NO_ERROR && measured > number.reserved && format.size > canvasManager->minimumFontSize) {
      if (format.scale > 0.5f)
        format.scale -= 0.1f;
      else
        format.size = static_cast<uint16_t>(format.size - 1);
      appliedFont = 0x7fff;
      result = ApplyFontInfo(number.format);
      if (result == NO_ERROR) result = canvasManager->GetStringWidth(&shown, &measured);
    }
    if (result != NO_ERROR) return result;
  }
  const int32_t boxStart = number.x, boxEnd = number.x + number.reserved;
  int32_t textStart = boxStart;
  // With 30 reserved and 12 measured, centring starts the text 15 - 6 = 9 into the box and right
  // alignment 30 - 12 = 18 into it.
  if (number.alignment == 1) textStart = boxStart + number.reserved / 2 - measured / 2;
  if (number.alignment == 2) textStart = boxEnd - measured;
  // Right-aligned text that is still wider than the box would start before it, so highlight and
  // line formatting are held to the box.
  const int32_t from = number.alignment == 2 ? std::max(boxStart, textStart) : boxStart;
  int height = 0, below = 0;
  result = canvasManager->GetFontHeight(&height, &below);
  if (result != NO_ERROR) return result;
  const int32_t up = height - below;
  const int32_t raise = (format.flags & kRunSuperscript) ? up / 2 : 0;
  const int32_t drop = (format.flags & kRunSubscript) ? up / 2 : 0;
  // Target, space above and line ascent add up to the baseline; subtracting the number's own
  // ascent gives the top of its characters. With a line ascent of 21 and an own ascent of 11 that
  // is 10 down, or 5 for a superscript.
  const int32_t top = draw.target.y + spaceAbove + ascent + drop - up - raise - draw.yOffset;
  result = DrawHighlight(draw, from, boxEnd, format.backgroundColour, false);
  if (result == NO_ERROR) result = canvasManager->SetTextColor(format.textColour);
  if (result == NO_ERROR)
    result = canvasManager->DrawChars(&shown, 0, shown.GetNumChars(), draw.target.x + textStart - draw.xOffset, top);
  if (result == NO_ERROR)
    result = DrawLineFormatting(format, draw.target.x - draw.xOffset, from, boxEnd, top, up, false, 0, 0, false);
  return result;
}

}  // namespace lettrino
