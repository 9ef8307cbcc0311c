#include "lettrino-engine/docx/WordThemePart.h"

#include <cstdlib>

#include "lettrino-engine/docx-parts/WordPropertyReaders.h"
#include "lettrino-engine/docx-parts/XmlPartItems.h"
#include "lettrino-engine/docx/WordPackageXml.h"
#include "platform/core/ZipErrors.h"

namespace lettrino {

namespace word_theme_part {

// The elements that lead to the font scheme, outermost first; the fonts are read at the innermost.
constexpr const char* kPath[] = {"a:theme", "a:themeElements", "a:fontScheme"};
constexpr int kPathLength = 3;

BrmResult SkipElement(DXMLTokenizer* tokenizer) {
  unsigned from = 0, to = 0;
  return XmlTokenizerResult(tokenizer->SkipElement(&from, &to));
}

// The latin typeface as a new text: null for none or an empty one.
BrmResult CopyTypeface(const DXMLTokenizerItem& item, char** name) {
  const DXMLTokenizerAttribute* typeface = FindXmlAttribute(item, "typeface");
  if (typeface == nullptr || typeface->valueLength == 0) return NO_ERROR;
  char* copy = CopyXmlAttributeText(typeface->value, typeface->valueLength);
  if (copy == nullptr) return wdmErrMemoryError;
  std::free(*name);  // a second a:latin replaces the first
  *name = copy;
  return NO_ERROR;
}

BrmResult ReadFontScheme(const DXMLTokenizerItem& item, DXMLTokenizer* tokenizer, char** majorFont,
                         char** minorFont) {
  if (XmlItemIs(item, "a:majorFont")) return ParseThemeFont(tokenizer, "a:majorFont", majorFont);
  if (XmlItemIs(item, "a:minorFont")) return ParseThemeFont(tokenizer, "a:minorFont", minorFont);
  return SkipElement(tokenizer);
}

// Walks down a:theme, a:themeElements and a:fontScheme, skipping every other element on the way, and
// ends with the end tag of a:theme.
BrmResult ReadTheme(DXMLTokenizer* tokenizer, char** majorFont, char** minorFont) {
  int level = 0;  // how many elements of the path are open
  for (;;) {
    DXMLTokenizerItem item{};
    bool end = false;
    BrmResult rc = NextXmlItem(tokenizer, &item, &end);
    if (rc != NO_ERROR || end) return rc;
    if (item.type == xmlItemEndTag) {
      if (level > 0 && XmlItemIs(item, kPath[level - 1])) --level;
      if (level == 0 && XmlItemIs(item, kPath[0])) return NO_ERROR;
      continue;
    }
    if (item.type != xmlItemStartTag) continue;
    if (level == kPathLength) {
      rc = ReadFontScheme(item, tokenizer, majorFont, minorFont);
    } else if (XmlItemIs(item, kPath[level])) {
      ++level;
    } else {
      rc = SkipElement(tokenizer);
    }
    if (rc != NO_ERROR) return rc;
  }
}

}  // namespace word_theme_part

using namespace word_theme_part;

BrmResult ParseThemeFont(DXMLTokenizer* tokenizer, const char* element, char** name) {
  if (tokenizer == nullptr || element == nullptr || name == nullptr) return generalErrNULLPointer;
  std::free(*name);
  *name = nullptr;
  for (;;) {
    DXMLTokenizerItem item{};
    bool end = false;
    BrmResult rc = NextXmlItem(tokenizer, &item, &end);
    if (rc != NO_ERROR || end) return rc;
    if (IsXmlTag(item, xmlItemEndTag, element)) return NO_ERROR;
    const bool latin = XmlItemIs(item, "a:latin");
    if (latin && (item.type == xmlItemEmptyElementTag || item.type == xmlItemStartTag)) rc = CopyTypeface(item, name);
    if (rc == NO_ERROR && item.type == xmlItemStartTag) rc = SkipElement(tokenizer);
    if (rc != NO_ERROR) return rc;
  }
}

BrmResult ParseThemePart(BrmZip::unzFile zip, const char* entry, char** majorFont, char** minorFont) {
  if (majorFont == nullptr || minorFont == nullptr) return generalErrNULLPointer;
  *majorFont = nullptr;
  *minorFont = nullptr;
  if (entry == nullptr || entry[0] == '\0') return NO_ERROR;
  const BrmResult rc = ReadZipEntryXml(zip, entry, [majorFont, minorFont](DXMLTokenizer* tokenizer) {
    return ReadTheme(tokenizer, majorFont, minorFont);
  });
  return rc == zipErrEndOfListOfFile ? NO_ERROR : rc;
}

}  // namespace lettrino
