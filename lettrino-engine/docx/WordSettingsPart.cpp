/*
 * Reads a package's settings entry into a WordSettings in one forward pass over its XML items.
 * ParseSettingsPart sets the defaults and hands the entry's tokenizer to ReadSettings, which picks
 * out the elements it knows. For footnote and endnote properties it lends the same tokenizer to
 * ParseFootOrEndNoteSettings, which consumes items through the end tag, so the outer loop resumes
 * right behind it. Results are written as they are met, so those read before an error stay set.
 */
#include "lettrino-engine/docx/WordSettingsPart.h"

#include <cstring>

#include "lettrino-engine/docx-parts/WordPropertyReaders.h"
#include "lettrino-engine/docx-parts/XmlPartItems.h"
#include "lettrino-engine/docx/WordPackageXml.h"
#include "lettrino-engine/host/DResourceManager.h"
#include "lettrino-engine/host/IPlatformExtender.h"
#include "platform/core/ZipErrors.h"

namespace lettrino {

namespace word_settings_part {

constexpr int32_t kLargestStart = 32767;

struct FormatName {
  const char* text;
  NoteNumberFormat format;
};

constexpr FormatName kFormatNames[] = {
    {"decimal", kNoteNumberDecimal},         {"upperRoman", kNoteNumberUpperRoman},
    {"lowerRoman", kNoteNumberLowerRoman},   {"upperLetter", kNoteNumberUpperLetter},
    {"lowerLetter", kNoteNumberLowerLetter}, {"ordinal", kNoteNumberOrdinal},
};

// A setting element reads the same written empty or with an end tag.
bool IsSettingTag(const DXMLTokenizerItem& item, const char* name) {
  return (item.type == xmlItemEmptyElementTag || item.type == xmlItemStartTag) && XmlItemIs(item, name);
}

void ReadNumberFormat(const DXMLTokenizerItem& item, int16_t* format) {
  const DXMLTokenizerAttribute* value = FindXmlAttribute(item, "w:val");
  // The first matching text wins: "lowerRoman" stores 2. Without a match the loop runs out and
  // *format keeps what the caller put there.
  for (const FormatName& name : kFormatNames) {
    if (XmlAttributeValueIs(value, name.text)) {
      *format = name.format;
      return;
    }
  }
}

void ReadStartNumber(const DXMLTokenizerItem& item, int16_t* start) {
  const DXMLTokenizerAttribute* value = FindXmlAttribute(item, "w:val");
  if (value == nullptr) return;
  // Clamping comes before the cast so that the number fits int16_t: -5 becomes 0 and 40000 becomes
  // 32767.
  const int32_t number = XmlDecimalValue(*value);
  *start = static_cast<int16_t>(number < 0 ? 0 : number > kLargestStart ? kLargestStart : number);
}

// On unless w:val says off; another attribute before it does not hide it.
bool ReadOnOff(const DXMLTokenizerItem& item) {
  // Searches by index because GetXMLBooleanAttrValue takes the attribute's position, not its name.
  for (uint32_t i = 0; i < item.attributeCount; ++i) {
    if (XmlAttributeIs(item.attributes[i], "w:val")) return GetXMLBooleanAttrValue(item, i);
  }
  return true;
}

// The button pressed is received but not looked at; only the result of showing the message reaches
// the caller.
BrmResult ShowWriteProtection(IPlatformExtender* extender) {
  DResourceManager* resources = extender != nullptr ? extender->GetResourceManager() : nullptr;
  if (resources == nullptr) return NO_ERROR;
  DResourceManager::ButtonID button{};
  return resources->DisplayMessage(DResourceManager::kMessagePasswordToModify, &button);
}

// Elements not named here are not skipped: the loop goes on into their children, so a setting is
// recognised at whatever depth it stands.
BrmResult ReadSettings(DXMLTokenizer* tokenizer, IPlatformExtender* extender, WordSettings* settings) {
  for (;;) {
    DXMLTokenizerItem item{};
    bool end = false;
    BrmResult rc = NextXmlItem(tokenizer, &item, &end);
    if (rc != NO_ERROR || end) return rc;
    // Only a start tag is handed on. An empty w:footnotePr has no end tag of its own, so reading
    // on from it would take in the settings that follow.
    if (IsXmlTag(item, xmlItemStartTag, "w:footnotePr")) {
      rc = ParseFootOrEndNoteSettings(tokenizer, &settings->notes.footnoteFormat, &settings->notes.footnoteStart);
    } else if (IsXmlTag(item, xmlItemStartTag, "w:endnotePr")) {
      rc = ParseFootOrEndNoteSettings(tokenizer, &settings->notes.endnoteFormat, &settings->notes.endnoteStart);
    } else if (IsXmlTag(item, xmlItemStartTag, "w:rsids")) {
      // Skipping the element whole keeps its children out of this loop; the range it reports is
      // not used.
      unsigned from = 0, to = 0;
      rc = XmlTokenizerResult(tokenizer->SkipElement(&from, &to));
    } else if (IsSettingTag(item, "w:trackRevisions")) {
      settings->trackRevisions = ReadOnOff(item);
    } else if (IsSettingTag(item, "w:writeProtection") && !settings->writeProtection) {
      // Set before the message, so the flag stands even if showing it fails, and a second
      // w:writeProtection shows nothing.
      settings->writeProtection = true;
      rc = ShowWriteProtection(extender);
    }
    if (rc != NO_ERROR) return rc;
  }
}

}  // namespace word_settings_part

using namespace word_settings_part;

BrmResult ParseFootOrEndNoteSettings(DXMLTokenizer* tokenizer, int16_t* format, int16_t* start) {
  if (tokenizer == nullptr || format == nullptr || start == nullptr) return generalErrNULLPointer;
  for (;;) {
    DXMLTokenizerItem item{};
    bool end = false;
    const BrmResult rc = NextXmlItem(tokenizer, &item, &end);
    if (rc != NO_ERROR || end) return rc;
    if (IsXmlTag(item, xmlItemEndTag, "w:footnotePr") || IsXmlTag(item, xmlItemEndTag, "w:endnotePr")) return NO_ERROR;
    if (IsSettingTag(item, "w:numFmt")) ReadNumberFormat(item, format);
    if (IsSettingTag(item, "w:numStart")) ReadStartNumber(item, start);
  }
}

BrmResult ParseSettingsPart(BrmZip::unzFile zip, const char* entry, IPlatformExtender* extender,
                            WordSettings* settings) {
  if (settings == nullptr) return generalErrNULLPointer;
  *settings = WordSettings{};
  if (entry == nullptr || entry[0] == '\0') return NO_ERROR;
  const BrmResult rc = ReadZipEntryXml(zip, entry, [extender, settings](DXMLTokenizer* tokenizer) {
    return ReadSettings(tokenizer, extender, settings);
  });
  return rc == zipErrEndOfListOfFile ? NO_ERROR : rc;
}

}  // namespace lettrino
