// The theme part: colour scheme, font scheme and the offsets of the format scheme's style lists.
#include <cstring>

#include "lanternarium-engine/pptx/drawingml/DXmlThemePart.h"
#include "lanternarium-engine/pptx/drawingml/DrawingXml.h"
#include "lanternarium-engine/pptx/parts/PartXmlReading.h"

namespace lanternarium {
namespace {

// Reads a theme's colours, fonts and style lists in one walk of the part and answers later
// questions from what that walk kept. Parse finds the root element and hands it to ParseElements,
// which sends each scheme to its own reader; all of them move the same tokenizer. Colours and
// fonts are kept as values, the style lists only as offsets. ProcessLineRef returns to such an
// offset and reads the list again, so it has an effect only after Parse and must not run in the
// middle of another walk.
constexpr const char* kSchemeSlots[DXmlThemePart::kSchemeColorCount] = {
    "a:dk1",     "a:lt1",     "a:dk2",     "a:lt2",     "a:accent1", "a:accent2",
    "a:accent3", "a:accent4", "a:accent5", "a:accent6", "a:hlink",   "a:folHlink",
};

// The result indexes colors as well as kSchemeSlots, so a change in the order of the names must be
// carried into kIndexSlots. Names compare whole and by case; an unknown one gives -1.
int SchemeSlot(const char* name) {
  for (unsigned k = 0; k < DXmlThemePart::kSchemeColorCount; ++k)
    if (std::strcmp(kSchemeSlots[k], name) == 0) return static_cast<int>(k);
  return -1;
}

// Slot of each scheme index 0 to 17 in the colour array, -1 for none.
constexpr int kIndexSlots[18] = {-1, 4, 5, 6, 7, 8, 9, 1, 3, 11, 10, 0, 2, 1, 3, -1, 0, 2};

}  // namespace

BrmResult DXmlThemePart::Load(XmlDataLoadParams* params, DXmlFontTable* fonts, DXmlPicTable* pictures) {
  return DXmlCommonPart::Load(params, fonts, pictures);
}

// Indices 12 and 17 both read slot 2, a:dk2. Indices 0 and 15 have no slot and get the grey
// 0xCCCCCC, as does everything from 18 up; the range test comes first so that the table is not
// read past its end.
uint32_t DXmlThemePart::GetSchemeColor(uint32_t index) const {
  if (index >= sizeof kIndexSlots / sizeof kIndexSlots[0] || kIndexSlots[index] < 0) return 0xCCCCCC;
  return colors[kIndexSlots[index]];
}

BrmResult DXmlThemePart::Parse() {
  BrmResult result = PositionTokenizer(0);
  if (result != NO_ERROR) return result;
  DXMLTokenizerItem item{};
  for (;;) {
    // Input that runs out before a root element was seen is not a theme; an error of the tokenizer
    // itself takes precedence.
    if (!NextItem(&tokenizer, &item, &result)) return result != NO_ERROR ? result : ssdmErrFileNotRecognized;
    if (IsStartTag(item, "a:theme")) break;
    // An override root holds the schemes directly, with no a:themeElements between.
    if (IsStartTag(item, "a:themeOverride")) return ParseElements(&item, "a:themeOverride");
  }
  for (;;) {
    result = NextInElement(&tokenizer, &item);
    if (result != NO_ERROR) return result;
    if (IsEndTag(item, "a:theme")) return NO_ERROR;
    if (IsStartTag(item, "a:themeElements")) break;
    result = SkipContent(&item);
    if (result != NO_ERROR) return result;
  }
  result = ParseElements(&item, "a:themeElements");
  if (result != NO_ERROR) return result;
  // Only the first a:themeElements is read. The remainder is still walked to the closing a:theme,
  // so an error there also fails Parse.
  for (;;) {
    result = NextInElement(&tokenizer, &item);
    if (result != NO_ERROR) return result;
    if (IsEndTag(item, "a:theme")) return NO_ERROR;
    result = SkipContent(&item);
    if (result != NO_ERROR) return result;
  }
}

BrmResult DXmlThemePart::ParseElements(DXMLTokenizerItem* item, const char* end) {
  for (;;) {
    BrmResult result = NextInElement(&tokenizer, item);
    if (result != NO_ERROR) return result;
    if (IsEndTag(*item, end)) return NO_ERROR;
    if (IsStartTag(*item, "a:clrScheme"))
      result = ParseColorScheme(item);
    else if (IsStartTag(*item, "a:fontScheme"))
      result = ParseFontScheme(item);
    else if (IsStartTag(*item, "a:fmtScheme"))
      result = ParseFormatScheme(item);
    else
      result = SkipContent(item);
    if (result != NO_ERROR) return result;
  }
}

BrmResult DXmlThemePart::ParseColorScheme(DXMLTokenizerItem* item) {
  // Slots the scheme leaves out, or whose colour is not a direct one, stay 0, which is black.
  std::memset(colors, 0, sizeof colors);
  for (;;) {
    BrmResult result = NextInElement(&tokenizer, item);
    if (result != NO_ERROR) return result;
    if (IsEndTag(*item, "a:clrScheme")) return NO_ERROR;
    if (item->type != xmlItemStartTag) continue;
    const int slot = SchemeSlot(item->text);
    // An unknown start tag is not skipped with its content: the loop goes on to its children.
    if (slot < 0) continue;
    result = ParseColorDataToInt(item, colors[slot]);
    if (result != NO_ERROR) return result;
  }
}

BrmResult DXmlThemePart::ParseFontScheme(DXMLTokenizerItem* item) {
  // The font that an a:latin belongs to; null outside a:majorFont and a:minorFont, where an
  // a:latin is skipped.
  uint32_t* target = nullptr;
  for (;;) {
    BrmResult result = NextInElement(&tokenizer, item);
    if (result != NO_ERROR) return result;
    if (IsEndTag(*item, "a:fontScheme")) return NO_ERROR;
    if (IsStartTag(*item, "a:majorFont")) {
      target = &majorFont;
    } else if (IsStartTag(*item, "a:minorFont")) {
      target = &minorFont;
    } else if (IsEndTag(*item, "a:majorFont") || IsEndTag(*item, "a:minorFont")) {
      target = nullptr;
    } else if (target != nullptr && IsTag(*item, "a:latin")) {
      result = ParseFont(item, target);
      if (result == NO_ERROR) result = SkipContent(item);
    } else {
      result = SkipContent(item);
    }
    if (result != NO_ERROR) return result;
  }
}

BrmResult DXmlThemePart::ParseFormatScheme(DXMLTokenizerItem* item) {
  for (;;) {
    BrmResult result = NextInElement(&tokenizer, item);
    if (result != NO_ERROR) return result;
    if (IsEndTag(*item, "a:fmtScheme")) return NO_ERROR;
    // Just the position of the list's start tag is kept, and a repeated list replaces the earlier
    // offset.
    if (IsStartTag(*item, "a:bgFillStyleLst"))
      backgroundFillStyles = item->startOffset;
    else if (IsStartTag(*item, "a:effectStyleLst"))
      effectStyles = item->startOffset;
    else if (IsStartTag(*item, "a:fillStyleLst"))
      fillStyles = item->startOffset;
    else if (IsStartTag(*item, "a:lnStyleLst"))
      lineStyles = item->startOffset;
    result = SkipContent(item);
    if (result != NO_ERROR) return result;
  }
}

// Applies the index-th a:ln of the line style list to render. Indices count from 1: for 2, the
// first a:ln is skipped, the second parsed and the third skipped. An index past the last line
// leaves render as it was and still gives NO_ERROR.
BrmResult DXmlThemePart::ProcessLineRef(uint32_t index, ShapeRenderData* render) {
  // This test precedes the null check, so a reference that draws nothing may come with a null
  // render.
  if (lineStyles == kUnset || index == 0) return NO_ERROR;
  if (render == nullptr) return ssdmErrNULLPointer;
  BrmResult result = PositionTokenizer(lineStyles);
  if (result != NO_ERROR) return result;
  DXMLTokenizerItem item{};
  result = NextInElement(&tokenizer, &item);
  if (result != NO_ERROR) return result;
  result = CheckTokenizer(&item, xmlItemStartTag);
  if (result != NO_ERROR) return result;
  if (!IsStartTag(item, "a:lnStyleLst")) return NO_ERROR;
  uint32_t counted = 0;
  for (;;) {
    result = NextInElement(&tokenizer, &item);
    if (result != NO_ERROR) return result;
    if (IsEndTag(item, "a:lnStyleLst")) return NO_ERROR;
    // The counter moves only on a:ln, because && stops at the first false operand; other elements
    // do not shift the numbering.
    if (IsTag(item, "a:ln") && ++counted == index)
      result = ParseLine(&item, render);
    else
      result = SkipContent(&item);
    if (result != NO_ERROR) return result;
  }
}

}  // namespace lanternarium
