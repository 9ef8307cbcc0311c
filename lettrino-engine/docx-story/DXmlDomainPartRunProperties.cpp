// Writing run properties in place: the w:rPr of a run or of a paragraph mark takes the attributes a
// character format marks; a marked character style first drops the run's direct formatting.
#include <cstdlib>
#include <cstring>

#include "lettrino-engine/docx-parts/DXmlFontsPart.h"
#include "lettrino-engine/docx-parts/DXmlStylesPart.h"
#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/docx-story/WordPropertyMarkup.h"
#include "lettrino-engine/store/format/DCharFormat.h"
#include "package/stream/DStreamBuffer.h"
#include "package/xml/DXMLGenerator.h"

namespace lettrino {

namespace run_properties {

// The attributes still to write, one bit each; the two vertical positions share bit 6.
struct RunPending {
  uint32_t bits = 0;
  explicit RunPending(const DCharFormat& format) {
    // Superscript and subscript are written as one w:vertAlign, so a mark on either sets the
    // superscript bit. Attributes numbered above kFontName are not collected and so are not
    // written by this code.
    for (unsigned a = 0; a <= DCharFormat::kFontName; ++a)
      if (format.GetAttributeChange(a)) bits |= 1u << (a == DCharFormat::kSubscript ? DCharFormat::kSuperscript : a);
  }
  bool Has(unsigned a) const { return (bits & (1u << a)) != 0; }
  // Clearing the bit on the first match means a second child of the same name is copied unchanged,
  // and NewRunChildren does not add the property again.
  bool Take(unsigned a) {
    const bool had = Has(a);
    bits &= ~(1u << a);
    return had;
  }
};

// The order here is also the order in which NewRunChildren writes missing on/off elements.
const struct OnOff {
  unsigned attribute;
  const char* name;
} kOnOff[] = {{DCharFormat::kBold, "w:b"},           {DCharFormat::kItalic, "w:i"},
              {DCharFormat::kStrike, "w:strike"},    {DCharFormat::kDoubleStrike, "w:dstrike"},
              {DCharFormat::kSmallCaps, "w:smallCaps"}, {DCharFormat::kAllCaps, "w:caps"}};

// The default case answers for kAllCaps, so an entry added to kOnOff needs its own case here or it
// would take the value of allCaps.
uint8_t OnOffValue(const DCharFormat& format, unsigned attribute) {
  switch (attribute) {
    case DCharFormat::kBold: return format.bold;
    case DCharFormat::kItalic: return format.italic;
    case DCharFormat::kStrike: return format.strike;
    case DCharFormat::kDoubleStrike: return format.doubleStrike;
    case DCharFormat::kSmallCaps: return format.smallCaps;
    default: return format.allCaps;
  }
}

const OnOff* OnOffNamed(const std::string& name) {
  for (const OnOff& entry : kOnOff)
    if (name == entry.name) return &entry;
  return nullptr;
}

// A font name: w:ascii and w:hAnsi take it, and theme fonts that would win over them go.
unsigned SetFont(DXMLGenerator* tag, const std::string& name) {
  unsigned answer = SetAttributeValue(tag, "w:ascii", name);
  if (answer == 0) answer = SetAttributeValue(tag, "w:hAnsi", name);
  // 12 is the character count of each theme attribute name and has to change with it. Other
  // attributes of the element, such as w:eastAsia, stay as they are.
  if (answer == 0) answer = tag->DeleteAttribute("w:asciiTheme", 12);
  if (answer == 0) answer = tag->DeleteAttribute("w:hAnsiTheme", 12);
  return answer;
}

// Changes the child when it carries a marked attribute; *changed tells whether it did.
unsigned EditRunChild(const std::string& name, const DCharFormat& format, const DXmlFontsPart* fonts, RunPending* pending,
                      DXMLGenerator* tag, bool* changed) {
  *changed = false;
  if (const OnOff* entry = OnOffNamed(name)) {
    // An unmarked attribute leaves *changed false, so UpdateRpr copies the child's original bytes.
    if (!pending->Take(entry->attribute)) return 0;
    *changed = true;
    // Off is written as an explicit "false" rather than by removing the element, since an absent
    // element would let the style's value show through.
    return SetAttributeValue(tag, "w:val", OnOffValue(format, entry->attribute) != 0 ? "true" : "false");
  }
  // The name is tested before Take here and below, so a bit is cleared only when the child that
  // carries it is present.
  if (name == "w:vertAlign" && pending->Take(DCharFormat::kSuperscript)) {
    *changed = true;
    return SetAttributeValue(tag, "w:val", VerticalPositionText(format.verticalPosition));
  }
  if (name == "w:u" && pending->Take(DCharFormat::kUnderline)) {
    // With no text for the underline value the existing child stays as it was; its mark is already
    // taken, so no second w:u is added.
    const char* value = UnderlineValueText(format.underline);
    *changed = value != nullptr;
    return value != nullptr ? SetAttributeValue(tag, "w:val", value) : 0;
  }
  if (name == "w:color" && pending->Take(DCharFormat::kColour)) {
    *changed = true;
    return SetAttributeValue(tag, "w:val", ColourValueText(format.colour));
  }
  if (name == "w:sz" && pending->Take(DCharFormat::kSize)) {
    *changed = true;
    // The size goes out unconverted, and w:sz counts half-points: a size of 24 gives "24", which
    // is 12 points.
    return SetAttributeValue(tag, "w:val", std::to_string(format.size));
  }
  if (name == "w:shd" && pending->Take(DCharFormat::kBackground)) {
    *changed = true;
    // Only the fill changes; a pattern or pattern colour on the same w:shd is kept.
    return SetAttributeValue(tag, "w:fill", ColourValueText(format.GetSimpleTextBackground()));
  }
  // Either mark can name the font, and both are taken together, so one w:rFonts answers for both.
  // An empty font name leaves the child unchanged.
  if (name == "w:rFonts" && (pending->Has(DCharFormat::kFontName) || pending->Has(DCharFormat::kFontIndex))) {
    const std::string font = MarkedFontName(format, fonts);
    pending->Take(DCharFormat::kFontName);
    pending->Take(DCharFormat::kFontIndex);
    *changed = !font.empty();
    return font.empty() ? 0 : SetFont(tag, font);
  }
  return 0;
}

// The new children for the attributes no existing child carried, in their fixed order.
std::string NewRunChildren(const DCharFormat& format, const DXmlFontsPart* fonts, const RunPending& pending) {
  // Only marks that no child took are left by now. With bold and size marked and only w:b present,
  // this returns just the w:sz element, and with nothing left an empty string.
  std::string out;
  for (const OnOff& entry : kOnOff)
    if (pending.Has(entry.attribute))
      out += std::string("<") + entry.name +
             (OnOffValue(format, entry.attribute) != 0 ? " w:val=\"true\"/>" : " w:val=\"false\"/>");
  if (pending.Has(DCharFormat::kSuperscript))
    out += std::string("<w:vertAlign w:val=\"") + VerticalPositionText(format.verticalPosition) + "\"/>";
  if (pending.Has(DCharFormat::kUnderline)) {
    const char* value = UnderlineValueText(format.underline);
    out += value != nullptr ? std::string("<w:u w:val=\"") + value + "\"/>" : std::string("<w:u/>");
  }
  if (pending.Has(DCharFormat::kColour)) out += "<w:color w:val=\"" + ColourValueText(format.colour) + "\"/>";
  if (pending.Has(DCharFormat::kSize)) out += "<w:sz w:val=\"" + std::to_string(format.size) + "\"/>";
  if (pending.Has(DCharFormat::kFontName) || pending.Has(DCharFormat::kFontIndex)) {
    const std::string font = MarkedFontName(format, fonts);
    if (!font.empty()) out += "<w:rFonts w:ascii=\"" + font + "\" w:hAnsi=\"" + font + "\"/>";
  }
  if (pending.Has(DCharFormat::kBackground))
    out += "<w:shd w:fill=\"" + ColourValueText(format.GetSimpleTextBackground()) + "\"/>";
  return out;
}

}  // namespace run_properties

using namespace run_properties;

BrmResult DXmlDomainPart::ApplyCharacterStyleToRpr(uint32_t offset, const DCharFormat* format) {
  if (format == nullptr) return wdmErrMemoryError;
  // Without a style mark the part's bytes are not touched.
  if (!format->GetAttributeChange(DCharFormat::kStyle)) return NO_ERROR;
  return ApplyStyleToProperties(offset, "w:rPr", "w:rStyle", {"w:rPrChange"}, [&](std::string* id) {
    return styles != nullptr ? styles->GetStyleIdFromSortedIndex(static_cast<unsigned>(format->styleIndex), id)
                             : NO_ERROR;
  });
}

BrmResult DXmlDomainPart::UpdateRpr(uint32_t offset, const DCharFormat* format, bool hasElement) {
  if (format == nullptr) return wdmErrMemoryError;
  static const char kNewElement[] = "<w:rPr></w:rPr>";
  // Equal start and end offsets make this a pure insertion, and sizeof less one leaves out the
  // terminating zero, giving 15 bytes.
  BrmResult result = hasElement ? NO_ERROR : ReplacePartBytes(offset, offset, kNewElement, sizeof(kNewElement) - 1);
  if (result == NO_ERROR) result = ApplyCharacterStyleToRpr(offset, format);
  std::vector<PropertyChild> children;
  uint32_t start = 0, end = 0;
  bool found = false;
  // Read only after the insertion and the style change, because both can move bytes and the
  // children's offsets must match the part as it now stands.
  if (result == NO_ERROR) result = ReadPropertyChildren(offset, "w:rPr", &children, &start, &end, &found);
  if (result != NO_ERROR || !found) return result;
  RunPending pending(*format);
  pending.Take(DCharFormat::kStyle);
  char* buffer = nullptr;
  uint32_t length = 0;
  std::vector<const PropertyChild*> last;  // a tracked property change stays the last child
  for (const PropertyChild& child : children) {
    if (result != NO_ERROR) break;
    if (child.name == "w:rPrChange") {
      // The pointers stay good because the children vector is not altered after it is read.
      last.push_back(&child);
      continue;
    }
    DXMLGenerator tag;
    bool changed = false;
    // The part itself is not modified during this loop: child offsets refer to its current bytes,
    // and the result gathers in buffer.
    result = LoadPropertyChild(child, &tag);
    if (result == NO_ERROR) result = GeneratorResultCode(EditRunChild(child.name, *format, fonts, &pending, &tag, &changed));
    if (result != NO_ERROR) break;
    // Properties this code does not know pass through byte for byte.
    result = changed ? AppendEditedChild(child, tag, &buffer, &length)
                     : CopyPartBytes(child.start, child.end, &buffer, &length);
  }
  // New elements follow the existing children and precede any w:rPrChange.
  if (result == NO_ERROR) result = AppendXmlText(&buffer, &length, NewRunChildren(*format, fonts, pending));
  for (const PropertyChild* child : last)
    if (result == NO_ERROR) result = CopyPartBytes(child->start, child->end, &buffer, &length);
  // All children are replaced in one step, so an error while building them leaves the old ones in
  // place, though an inserted w:rPr or an applied style remains.
  if (result == NO_ERROR) result = ReplacePartBytes(start, end, buffer, length);
  // The loop breaks instead of returning on errors so that this is reached; freeing a null buffer
  // is harmless.
  free(buffer);
  return result;
}

}  // namespace lettrino
