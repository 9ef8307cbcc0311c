// Pictures of a story part: what a w:pict, w:object or w:drawing element holds (one picture, one
// text box, or something else), the picture's size in twips and the package path of its picture
// part. The story scan and the picture lookups read the element through the same reader.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "lettrino-engine/docx-parts/DXmlRelationshipPart.h"
#include "lettrino-engine/docx-parts/WordPropertyReaders.h"
#include "lettrino-engine/docx-parts/XmlPartItems.h"
#include "lettrino-engine/docx-story/AlternativeContents.h"
#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/docx/WordPackageNames.h"
#include "lettrino-engine/model/ModelRecords.h"

namespace lettrino {

namespace domain_part_pictures {

// Reads one graphic element from the tokenizer and reduces it to a character code, a size and a
// package path. GetGraphic positions the tokenizer by cp; ParsePictObjectDrawing then picks the
// usable branch of an mc:AlternateContent, if there is one, and ParseGraphicElement walks the
// element and counts the pictures and text boxes in it. The code is 1 for exactly one picture, 8
// for exactly one text box and 15 for the rest. These methods share the tokenizer and read
// forward, so each must stop at the end tag its caller expects. Paths are allocated with malloc
// and pass to the caller.
constexpr int64_t kEmuPerTwip = 635;

// Gives a null-terminated copy that the caller releases with free, or null when memory runs out.
// The length may be 0, in which case the text is not touched.
char* CopyRange(const char* text, uint32_t length) {
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy == nullptr) return nullptr;
  if (length > 0) std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

// The text without the spaces around it.
std::string Trimmed(const char* text) {
  // Strips spaces alone; tabs and line breaks stay and make a later name or number comparison
  // fail.
  std::string s(text);
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// A decimal number "[-]digits[.digits]" times the multiplier, rounded to the nearest whole number;
// false for anything else and for results beyond 32 bits.
bool ScaleDecimal(const char* text, size_t length, int64_t multiplier, int32_t* out) {
  size_t i = 0;
  const bool negative = length > 0 && text[0] == '-';
  // A leading plus is accepted as well. A sign or a point without a digit is refused by the digits
  // check after the loop.
  if (negative || (length > 0 && text[0] == '+')) ++i;
  int64_t whole = 0, fraction = 0, scale = 1;
  bool digits = false, point = false;
  for (; i < length; ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return false;
    digits = true;
    if (!point) {
      whole = whole * 10 + (c - '0');
      // Stopping here keeps the product with the multiplier within 64 bits.
      if (whole > INT32_MAX) return false;
    } else if (scale < 1000000) {
      fraction = fraction * 10 + (c - '0');
      scale *= 10;
    }
  }
  if (!digits) return false;
  // Adding half the scale rounds the fraction: "0.33" times 20 gives (660 + 50) / 100 = 7. The
  // sign is applied afterwards, so "-0.33" gives -7.
  const int64_t value = whole * multiplier + (fraction * multiplier + scale / 2) / scale;
  if (value > INT32_MAX) return false;
  *out = static_cast<int32_t>(negative ? -value : value);
  return true;
}

// Reads a value made of digits alone. A sign, a space or a unit counts as no value, and present
// tells that apart from a real 0.
int64_t AttributeNumber(const DXMLTokenizerAttribute* attribute, bool* present) {
  *present = attribute != nullptr && attribute->valueLength > 0 && attribute->valueLength < 20;
  if (!*present) return 0;
  int64_t value = 0;
  for (uint32_t i = 0; i < attribute->valueLength; ++i) {
    const char c = attribute->value[i];
    if (c < '0' || c > '9') {
      *present = false;
      return 0;
    }
    value = value * 10 + (c - '0');
  }
  return value;
}

int32_t ClampedTwips(int64_t emu) {
  // There are 914400 EMU and 1440 twips to the inch, hence 635 to the twip. The division drops the
  // remainder; a result too large for the field is held at its maximum.
  const int64_t twips = emu / kEmuPerTwip;
  return twips > INT32_MAX ? INT32_MAX : static_cast<int32_t>(twips);
}

// Frees strings made by ParseProperty and empties the vector, so it can run after a failed parse
// too.
void FreeTexts(DVector<char*>* texts) {
  for (unsigned i = 0; i < texts->GetCount(); ++i) std::free((*texts)[i]);
  texts->Reset();
}

}  // namespace domain_part_pictures

using namespace domain_part_pictures;

// The picture part a relationship id names, as an entry name of the package; null for a
// relationship the part does not hold, an external target or a target above the package root.
BrmResult DXmlDomainPart::ResolvePicturePath(const DXMLTokenizerAttribute* id, char** path) const {
  // Without an id or a relationship part there is no path, which is not an error. The path is then
  // left as the caller set it, so it must be null beforehand.
  if (id == nullptr || relationships == nullptr) return NO_ERROR;
  char* idText = CopyXmlAttributeText(id->value, id->valueLength);
  if (idText == nullptr) return kNoMemory;
  char* target = nullptr;
  // An external target leaves target null and so ends in the return below, with success and no
  // path.
  BrmResult result = relationships->IsExternal(idText) ? NO_ERROR : relationships->GetRelationshipPath(idText, &target, false);
  std::free(idText);
  if (result != NO_ERROR || target == nullptr) return result;
  try {
    std::string name;
    if (ResolvePartName(relationships->GetBasePath(), target, &name)) {
      *path = CopyRange(name.data(), static_cast<uint32_t>(name.size()));
      if (*path == nullptr) result = kNoMemory;
    }
  } catch (const std::bad_alloc&) {
    result = kNoMemory;
  }
  std::free(target);
  return result;
}

// Moves the tokenizer to the first w:pict, w:object or w:drawing directly inside the branch taken.
// If found, it stands just after that start tag, with the element's content still to read. If not,
// graphic holds the end tag that closed the content.
BrmResult DXmlDomainPart::EnterAlternateContent(const DXMLTokenizerItem& content, DXMLTokenizerItem* graphic,
                                                bool* found) {
  *found = false;
  const int32_t depth = content.depth;
  bool taken = false;
  for (;;) {
    BrmResult result = ReadItem(graphic);
    if (result != NO_ERROR) return result;
    if (graphic->type == xmlItemEndTag && graphic->depth <= depth) return NO_ERROR;
    if (graphic->type != xmlItemStartTag) continue;
    const bool branch = graphic->depth == depth + 1 &&
                        (XmlItemIs(*graphic, "mc:Choice") || XmlItemIs(*graphic, "mc:Fallback"));
    // The first readable mc:Choice or the mc:Fallback is entered, and just one of them. If a
    // Choice can't be read and the Fallback holds a w:pict, the Choice is skipped and that w:pict
    // is found.
    if (branch && !taken && (XmlItemIs(*graphic, "mc:Fallback") || AlternativeContents::Readable(*graphic))) {
      taken = true;
      continue;
    }
    if (!branch && taken &&
        (XmlItemIs(*graphic, "w:pict") || XmlItemIs(*graphic, "w:object") || XmlItemIs(*graphic, "w:drawing"))) {
      *found = true;
      return NO_ERROR;
    }
    // Skips the element with its content: branches not taken, and other elements inside the branch
    // taken. A picture nested deeper in one of those is therefore not found.
    unsigned skippedStart = 0, skippedEnd = 0;
    result = tokenizer.SkipElement(&skippedStart, &skippedEnd);
    if (result != NO_ERROR) return result;
  }
}

BrmResult DXmlDomainPart::ParsePictObjectDrawing(const DXMLTokenizerItem& item, uint16_t* value, GraphicType* graphic,
                                                 char** path, DXMLTokenizerItem* last) {
  if (item.type != xmlItemStartTag || !XmlItemIs(item, "mc:AlternateContent"))
    return ParseGraphicElement(item, value, graphic, path, last);
  // The alternative read: its first picture element, the rest of the content read past.
  DXMLTokenizerItem next;
  bool found = false;
  BrmResult result = EnterAlternateContent(item, &next, &found);
  // The same object is passed as item and as last, so on return next holds the end tag of the
  // graphic, from which the loop below reads on.
  if (result == NO_ERROR && found) result = ParseGraphicElement(next, value, graphic, path, &next);
  // The item is no graphic element, so this call reads nothing and just sets the outputs to their
  // defaults.
  if (result == NO_ERROR && !found) result = ParseGraphicElement(item, value, graphic, path, nullptr);
  while (result == NO_ERROR && found && !(next.type == xmlItemEndTag && next.depth <= item.depth))
    result = ReadItem(&next);
  // Reading the rest may fail after a path was stored, so it is released here. A caller that
  // passes path must therefore have set it to null or to a string that may be freed.
  if (result != NO_ERROR && path != nullptr) {
    std::free(*path);
    *path = nullptr;
  }
  if (last != nullptr && result == NO_ERROR) *last = next;
  return result;
}

// Reads to the end tag of the element and classifies what it holds. For an item that isn't the
// start tag of a graphic, the outputs get their defaults, and last and the tokenizer stay
// untouched.
BrmResult DXmlDomainPart::ParseGraphicElement(const DXMLTokenizerItem& item, uint16_t* value, GraphicType* graphic,
                                              char** path, DXMLTokenizerItem* last) {
  if (path != nullptr) *path = nullptr;
  if (graphic != nullptr) graphic->kind = graphic->width = graphic->height = 0;
  uint16_t character = 15;
  if (value != nullptr) *value = character;
  if (item.type != xmlItemStartTag ||
      !(XmlItemIs(item, "w:pict") || XmlItemIs(item, "w:object") || XmlItemIs(item, "w:drawing")))
    return NO_ERROR;
  // Name and depth are copied up front, because item may be the same object as last, which is
  // overwritten at the end.
  const std::string element(item.text);
  const int32_t depth = item.depth;
  int32_t nesting = 0;
  uint32_t count = 0;
  char* style = nullptr;
  BrmResult result = NO_ERROR;
  DXMLTokenizerItem next;
  for (;;) {
    result = ReadItem(&next);
    if (result != NO_ERROR) break;
    if (next.type == xmlItemStartTag && element == next.text) {
      // Counts elements of the same name inside this one, so that their end tags don't end the
      // loop early.
      ++nesting;
      continue;
    }
    if (next.type == xmlItemEndTag) {
      // A well-formed element ends at its own end tag; a stray end tag above it ends it too.
      const bool own = element == next.text;
      if ((own && nesting == 0) || next.depth < depth || (!own && next.depth <= depth)) break;
      if (own) --nesting;
      continue;
    }
    if (graphic != nullptr && next.type == xmlItemStartTag && XmlItemIs(next, "v:shape")) {
      // The style of the latest v:shape replaces the one before, so v:imagedata takes its size
      // from the shape opened last. A shape without a style clears it.
      std::free(style);
      style = nullptr;
      const DXMLTokenizerAttribute* css = FindXmlAttribute(next, "style");
      if (css != nullptr) {
        style = CopyXmlAttributeText(css->value, css->valueLength);
        if (style == nullptr) {
          result = kNoMemory;
          break;
        }
      }
    } else if (next.type == xmlItemEmptyElementTag && XmlItemIs(next, "v:imagedata")) {
      // Further pictures are only counted. That is enough to turn the result into 15 at the end,
      // and it keeps the path of the first from being overwritten and leaked.
      if (++count != 1) continue;
      character = 1;
      if (graphic != nullptr && style != nullptr) {
        DVector<char*> names, values;
        result = ParseProperty(style, static_cast<uint32_t>(std::strlen(style)), &names, &values);
        for (unsigned i = 0; result == NO_ERROR && i < names.GetCount() && i < values.GetCount(); ++i) {
          const std::string name = Trimmed(names[i]);
          if (name == "width") result = ConvertToTWIP(Trimmed(values[i]).c_str(), &graphic->width);
          else if (name == "height") result = ConvertToTWIP(Trimmed(values[i]).c_str(), &graphic->height);
        }
        FreeTexts(&names);
        FreeTexts(&values);
        if (result != NO_ERROR) break;
        graphic->kind = 8;
      }
      if (path != nullptr) result = ResolvePicturePath(FindXmlAttribute(next, "r:id"), path);
    } else if (next.type == xmlItemStartTag && (XmlItemIs(next, "v:textbox") || XmlItemIs(next, "wps:txbx"))) {
      if (count == 0) character = 8;
      unsigned skippedStart = 0, skippedEnd = 0;
      // Skipping the content keeps pictures inside the text box out of the count; a box with a
      // picture in it still counts as one text box.
      result = tokenizer.SkipElement(&skippedStart, &skippedEnd);
      ++count;
    } else if ((next.type == xmlItemStartTag || next.type == xmlItemEmptyElementTag) && XmlItemIs(next, "a:blip")) {
      if (++count != 1) continue;
      character = 1;
      if (path != nullptr) result = ResolvePicturePath(FindXmlAttribute(next, "r:embed"), path);
    } else if (graphic != nullptr && next.type == xmlItemEmptyElementTag && XmlItemIs(next, "a:ext")) {
      bool hasWidth = false, hasHeight = false;
      const int64_t cx = AttributeNumber(FindXmlAttribute(next, "cx"), &hasWidth);
      const int64_t cy = AttributeNumber(FindXmlAttribute(next, "cy"), &hasHeight);
      // DrawingML also uses a:ext for extension entries, which have no cx and cy; requiring both
      // passes over those. For cx 914400 and cy 457200 the size is 1440 by 720 twips.
      if (hasWidth && hasHeight) {
        graphic->width = ClampedTwips(cx);
        graphic->height = ClampedTwips(cy);
        graphic->kind = 8;
      }
    }
    if (result != NO_ERROR) break;
  }
  std::free(style);
  // Nothing found, more than one thing found and a failed read end alike: code 15, no path and no
  // size. Two pictures, for example, leave count at 2.
  if (result != NO_ERROR || count != 1) {
    character = 15;
    if (path != nullptr) {
      std::free(*path);
      *path = nullptr;
    }
    if (graphic != nullptr) graphic->kind = graphic->width = graphic->height = 0;
  }
  if (value != nullptr) *value = character;
  if (last != nullptr && result == NO_ERROR) *last = next;
  return result;
}

// Gives the size, and the path if asked for, of the graphic at cp. Outputs are cleared before
// reading, so they are defined on failure too; a path returned is the caller's to free.
BrmResult DXmlDomainPart::GetGraphic(uint32_t cp, GraphicType* graphic, char** path) {
  if (graphic == nullptr) return generalErrInvalidParameter;
  *graphic = GraphicType{};
  if (path != nullptr) *path = nullptr;
  DXMLTokenizerItem item;
  const BrmResult result = ReadItemAt(cp, &item);
  if (result != NO_ERROR) return result;
  return ParsePictObjectDrawing(item, nullptr, graphic, path);
}

// Each declaration "name:value" of the text gives one name and one value at the same position; the
// separators are dropped and spaces kept. A declaration without a colon gives neither.
BrmResult DXmlDomainPart::ParseProperty(const char* text, uint32_t length, DVector<char*>* names,
                                        DVector<char*>* values) {
  if ((text == nullptr && length != 0) || names == nullptr || values == nullptr) return generalErrInvalidParameter;
  uint32_t start = 0;
  // Runs one step past the text so that its end closes the last declaration like a semicolon.
  // "width:10pt;height:20pt" gives two pairs, and a trailing semicolon adds just an empty
  // declaration, which is passed over.
  for (uint32_t i = 0; i <= length; ++i) {
    if (i < length && text[i] != ';') continue;
    const char* declaration = text + start;
    const uint32_t size = i - start;
    start = i + 1;
    // The first colon splits the declaration, so a value may contain colons itself.
    const void* colon = size > 0 ? std::memchr(declaration, ':', size) : nullptr;
    if (colon == nullptr) continue;
    const auto nameLength = static_cast<uint32_t>(static_cast<const char*>(colon) - declaration);
    char* name = CopyRange(declaration, nameLength);
    char* value = CopyRange(declaration + nameLength + 1, size - nameLength - 1);
    if (name == nullptr || value == nullptr || names->AddItem(name) != NO_ERROR) {
      std::free(name);
      std::free(value);
      return kNoMemory;
    }
    // The name already belongs to names here, so only the value is freed. After this failure names
    // is one longer than values; the caller still has to free both lists.
    if (values->AddItem(value) != NO_ERROR) {
      std::free(value);
      return kNoMemory;
    }
  }
  return NO_ERROR;
}

// Knows points and inches: "12.5pt" gives 250 and "1in" gives 1440. Another unit, a space before
// the unit or a malformed number gives 0 with success, so a size that can't be read doesn't stop
// the parse.
BrmResult DXmlDomainPart::ConvertToTWIP(const char* text, int32_t* twips) {
  if (twips == nullptr) return generalErrInvalidParameter;
  *twips = 0;
  const size_t length = text != nullptr ? std::strlen(text) : 0;
  // The shortest usable text is one digit and a two-letter unit; the check also keeps the unit
  // pointer inside the text.
  if (length < 3) return NO_ERROR;
  const char* unit = text + length - 2;
  int64_t multiplier = 0;
  if (std::strcmp(unit, "pt") == 0) multiplier = 20;
  else if (std::strcmp(unit, "in") == 0) multiplier = 1440;
  int32_t value = 0;
  if (multiplier != 0 && ScaleDecimal(text, length - 2, multiplier, &value)) *twips = value;
  return NO_ERROR;
}

}  // namespace lettrino
