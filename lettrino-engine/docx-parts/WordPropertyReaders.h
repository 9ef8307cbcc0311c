// Readers of the property elements of WordprocessingML: run properties (w:rPr), paragraph properties
// (w:pPr), section properties (w:sectPr) and the attributes of tracked changes (w:ins, w:del), with the
// small value parsers they share.
//
// Each reader is called right after the tokenizer delivered the start tag of its element and reads up
// to and including that element's end tag, so that the next item the caller reads is the one after it.
// Values become the codes of the binary word format in the engine's property records; every field the
// XML named is marked in a mask record of the same type (1, or the bit of a flag); fields the XML did
// not name keep what the caller put there. Element and attribute names are compared as written,
// prefix included ("w:b", "w:val"); numbers are read as decimal text whatever the process locale.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "package/xml/DXMLTokenizer.h"
#include "platform/core/ResultCodes.h"

namespace lettrino {

// Style ids to style indexes (the styles part of the package).
class IXmlStyleLookup {
 public:
  virtual ~IXmlStyleLookup() = default;
  // The istd of a styleId; 0 when the id is unknown.
  virtual uint16_t GetIndexFromId(const char* id) = 0;
};

// Font names and theme font names to font indexes (the fonts part of the package).
class IXmlFontLookup {
 public:
  virtual ~IXmlFontLookup() = default;
  virtual uint16_t GetIndexFromName(const char* name) = 0;
  // "minor..." names the minor theme font, any other name the major one.
  virtual uint16_t GetIndexFromThemeName(const char* themeName) = 0;
};

// The attributes of a w:ins or w:del element. The texts are malloc'ed copies that the holder frees
// (FreeTrackedElement).
struct TrackedElement {
  char* identifier = nullptr;
  char* author = nullptr;
  uint32_t date = 0;  // packed date-time, ParseDateTime
};

void FreeTrackedElement(TrackedElement* element);

// Mask records: every field zero (the records' own defaults are not zero).
wdSmallCHP EmptyChpMask();
wdSmallPAP EmptyPapMask();
wdSmallSEP EmptySepMask();

// Reads a w:rPr. chp must be given; mask, the lookups and the tracked elements may be null (a null
// lookup leaves w:rStyle or w:rFonts unread; null tracked elements leave w:ins / w:del unread).
// Returns the tokenizer's error, or 0x07370001 when a tracked-change text cannot be copied; the mask
// is written either way.
BrmResult ParseCharacterProperties(DXMLTokenizer* tokenizer, IXmlStyleLookup* styles, IXmlFontLookup* fonts,
                                   wdSmallCHP* chp, wdSmallCHP* mask, TrackedElement* insertion,
                                   TrackedElement* deletion);

// Reads a w:pPr. Every pointer but the tokenizer may be null: without pap the paragraph properties are
// passed over (a nested w:rPr and w:sectPr are still read into their records); without markChp the nested
// w:rPr is skipped, without sep the nested w:sectPr. The tracked elements are the paragraph mark's.
BrmResult ParseParagraphProperties(DXMLTokenizer* tokenizer, IXmlStyleLookup* styles, IXmlFontLookup* fonts,
                                   wdSmallPAP* pap, wdSmallPAP* papMask, wdSmallCHP* markChp, wdSmallCHP* markMask,
                                   wdSmallSEP* sep, wdSmallSEP* sepMask, TrackedElement* insertion,
                                   TrackedElement* deletion);

// Reads a w:sectPr: the page size of w:pgSz. sep must be given; the mask may be null.
BrmResult ParseSectionProperties(DXMLTokenizer* tokenizer, wdSmallSEP* sep, wdSmallSEP* mask);

// The w:id, w:author and w:date attributes of a w:ins or w:del item; each absent one leaves its member
// as it was. A text replaced is freed.
BrmResult ParseTrackedElement(const DXMLTokenizerItem& item, TrackedElement* element);

// --- Value parsers --------------------------------------------------------------------------------------

// An ISO 8601 date-time ("2009-03-12T10:15:00Z") packed as the binary format's date-time: bits 0-5
// minutes, 6-10 hours, 11-15 day, 16-19 month, 20-28 year - 1900. A field outside its range (year
// 1900-2411, month 1-12, day 1-31, hours 0-23, minutes 0-59) is stored as 0. Seconds and zone are
// not read. The text is not changed.
uint32_t ParseDateTime(const char* text, unsigned length);

// Upper-case hexadecimal text; empty text, and any character besides 0-9 and A-F, give 0.
uint32_t ParseHexString(const char* text, unsigned length);

// An on/off attribute value: "0", "off" and "false" are false, anything else true. An index outside
// the item's attributes is true (the element alone switches on).
bool GetXMLBooleanAttrValue(const DXMLTokenizerItem& item, unsigned attribute);

// Codes of the binary format from the value of the item's attribute; 0 for a value outside the tables
// or an index outside the attributes.
uint16_t ParseUnderlineType(const DXMLTokenizerItem& item, unsigned attribute);
uint16_t ParseHighlightColor(const DXMLTokenizerItem& item, unsigned attribute);
uint16_t ParseShadingPattern(const DXMLTokenizerItem& item, unsigned attribute);

// The same tables over a value text.
uint16_t UnderlineTypeFromText(const char* text, unsigned length);
uint16_t HighlightColorFromText(const char* text, unsigned length);
uint16_t ShadingPatternFromText(const char* text, unsigned length);
// Justification: 0 left, 1 center, 2 right, 3 both, 4 distribute; false for another value.
bool JustificationFromText(const char* text, unsigned length, uint8_t* jc);
// Tab kind: 0 left, 1 center, 2 right, 3 decimal, 4 bar, 0x80 clear; false for another value.
bool TabKindFromText(const char* text, unsigned length, uint8_t* kind);
// Tab leader: 1 dot, 2 hyphen, 3 underscore, 4 heavy, 5 middleDot, anything else 0.
uint8_t TabLeaderFromText(const char* text, unsigned length);

// The decimal number at the start of a value (0 without digits), whatever the process locale.
int32_t XmlDecimalValue(const DXMLTokenizerAttribute& attribute);

// Whether the attribute's name is exactly name.
bool XmlAttributeIs(const DXMLTokenizerAttribute& attribute, const char* name);
// Whether the attribute is there and its value, as written, is exactly text.
bool XmlAttributeValueIs(const DXMLTokenizerAttribute* attribute, const char* text);
// Whether the item is a tag of exactly that name.
bool XmlItemIs(const DXMLTokenizerItem& item, const char* name);
// The item's first attribute of exactly that name; null when there is none.
const DXMLTokenizerAttribute* FindXmlAttribute(const DXMLTokenizerItem& item, const char* name);

// The next item inside an element whose start tag was read last, for readers that consume every nested
// start tag (reading or skipping it) before asking again: an end tag is then the element's own, and
// *ended says so. Returns the tokenizer's result.
unsigned NextPropertyItem(DXMLTokenizer* tokenizer, DXMLTokenizerItem* item, bool* ended);

}  // namespace lettrino
