// The paragraph property reader (w:pPr) and the section property reader (w:sectPr).
#include <algorithm>
#include <cstring>

#include "lettrino-engine/docx-parts/WordPropertyReaders.h"
#include "lettrino-engine/store/sprm/ApplySprm.h"

namespace lettrino {

namespace word_paragraph_properties {

// Limits a value to the 16-bit range instead of letting it wrap: 40000 becomes 32767.
int16_t Clamp16(int32_t value) { return static_cast<int16_t>(std::min(std::max(value, -32768), 32767)); }

// w:numPr: list level and list instance.
unsigned ReadNumbering(DXMLTokenizer* tokenizer, wdSmallPAP* pap, wdSmallPAP* mask) {
  for (;;) {
    DXMLTokenizerItem item{};
    bool ended = false;
    unsigned rc = NextPropertyItem(tokenizer, &item, &ended);
    if (rc != xmlTokenizerOK || ended) return rc;
    if (item.type != xmlItemStartTag && item.type != xmlItemEmptyElementTag) continue;
    const DXMLTokenizerAttribute* val = FindXmlAttribute(item, "w:val");
    if (val != nullptr && XmlItemIs(item, "w:ilvl")) {
      pap->ilvl = static_cast<uint8_t>(XmlDecimalValue(*val));
      mask->ilvl = 1;
    } else if (val != nullptr && XmlItemIs(item, "w:numId")) {
      pap->ilfo = static_cast<uint16_t>(XmlDecimalValue(*val));
      mask->ilfo = 1;
    }
    // The rest of a non-empty child is consumed here, so that the loop goes on with the next child
    // of the list element.
    if (item.type == xmlItemStartTag) rc = tokenizer->SkipElement(nullptr, nullptr);
    if (rc != xmlTokenizerOK) return rc;
  }
}

// One w:tab: kept when it has a position and the list has room.
void ApplyTab(const DXMLTokenizerItem& item, wdSmallPAP* pap, wdSmallPAP* mask) {
  // The attributes may come in any order, so they are collected first and the stop is inserted
  // after the loop. Without w:val or w:leader the kind or leader stays 0.
  uint8_t kind = 0, leader = 0;
  bool positioned = false;
  int32_t position = 0;
  for (unsigned i = 0; i < item.attributeCount; ++i) {
    const DXMLTokenizerAttribute& a = item.attributes[i];
    if (XmlAttributeIs(a, "w:val")) {
      TabKindFromText(a.value, a.valueLength, &kind);
    } else if (XmlAttributeIs(a, "w:pos")) {
      position = XmlDecimalValue(a);
      positioned = true;
    } else if (XmlAttributeIs(a, "w:leader")) {
      leader = TabLeaderFromText(a.value, a.valueLength);
    }
  }
  // A stop without a position has no place in the list, and once kMaxTabStops are held further
  // ones are dropped without an error.
  if (!positioned || pap->itbdMac >= kMaxTabStops) return;
  // Kind and leader share one byte, with the leader from bit 3 upwards: kind 1 with leader 2 gives
  // 1 | 16 = 17.
  InsertTabStop(Clamp16(position), static_cast<uint8_t>(kind | leader << 3), pap);
  // One mark covers the whole list of stops, not the single stop.
  mask->itbdMac = 1;
}

// Reads the children of a w:tabs up to its end, adding each w:tab to the stops pap already holds.
// Other elements are consumed and ignored.
unsigned ReadTabs(DXMLTokenizer* tokenizer, wdSmallPAP* pap, wdSmallPAP* mask) {
  for (;;) {
    DXMLTokenizerItem item{};
    bool ended = false;
    unsigned rc = NextPropertyItem(tokenizer, &item, &ended);
    if (rc != xmlTokenizerOK || ended) return rc;
    if (item.type != xmlItemStartTag && item.type != xmlItemEmptyElementTag) continue;
    if (XmlItemIs(item, "w:tab")) ApplyTab(item, pap, mask);
    if (item.type == xmlItemStartTag) rc = tokenizer->SkipElement(nullptr, nullptr);
    if (rc != xmlTokenizerOK) return rc;
  }
}

// w:ind: a hanging indent wins over a first-line indent in either order.
void ApplyIndents(const DXMLTokenizerItem& item, wdSmallPAP* pap, wdSmallPAP* mask) {
  // Remembers that w:hanging was seen. A w:firstLine before it is overwritten, and one after it is
  // ignored.
  bool hanging = false;
  for (unsigned i = 0; i < item.attributeCount; ++i) {
    const DXMLTokenizerAttribute& a = item.attributes[i];
    if (XmlAttributeIs(a, "w:left")) {
      pap->dxaLeft = XmlDecimalValue(a);
      mask->dxaLeft = 1;
    } else if (XmlAttributeIs(a, "w:right")) {
      pap->dxaRight = XmlDecimalValue(a);
      mask->dxaRight = 1;
    } else if (XmlAttributeIs(a, "w:hanging")) {
      // Hanging and first-line indents share one field and differ by sign: a hanging indent of 360
      // is stored as -360, a first-line indent of 360 as 360.
      pap->dxaLeft1 = -XmlDecimalValue(a);
      mask->dxaLeft1 = 1;
      hanging = true;
    } else if (XmlAttributeIs(a, "w:firstLine") && !hanging) {
      pap->dxaLeft1 = XmlDecimalValue(a);
      mask->dxaLeft1 = 1;
    }
  }
}

// w:spacing: the rule is applied once every attribute is read.
void ApplySpacing(const DXMLTokenizerItem& item, wdSmallPAP* pap, wdSmallPAP* mask) {
  // The line value is stored differently under different rules, and w:lineRule may follow w:line,
  // so both are only remembered in the loop.
  const DXMLTokenizerAttribute* line = nullptr;
  const DXMLTokenizerAttribute* rule = nullptr;
  for (unsigned i = 0; i < item.attributeCount; ++i) {
    const DXMLTokenizerAttribute& a = item.attributes[i];
    if (XmlAttributeIs(a, "w:line")) {
      line = &a;
    } else if (XmlAttributeIs(a, "w:lineRule")) {
      rule = &a;
    } else if (XmlAttributeIs(a, "w:before")) {
      pap->dyaBefore = static_cast<uint32_t>(XmlDecimalValue(a));
      mask->dyaBefore = 1;
    } else if (XmlAttributeIs(a, "w:after")) {
      pap->dyaAfter = static_cast<uint32_t>(XmlDecimalValue(a));
      mask->dyaAfter = 1;
    }
  }
  const bool exact = rule != nullptr && XmlAttributeValueIs(rule, "exact");
  if (rule != nullptr) {
    // Only "exact" and "atLeast" give an absolute height; any other rule text counts as a
    // multiple. Without a rule the flag and its mark stay as they were.
    pap->fMultLinespace = exact || XmlAttributeValueIs(rule, "atLeast") ? 0 : 1;
    mask->fMultLinespace = 1;
  }
  if (line != nullptr) {
    const int16_t value = Clamp16(XmlDecimalValue(*line));
    // An exact height is stored negative, so 240 becomes -240, while "atLeast" and multiples keep
    // 240. The lower limit of -32767 matters because negating -32768 would not fit in 16 bits.
    pap->dyaLine = exact ? static_cast<int16_t>(-std::max<int16_t>(value, -32767)) : value;
    mask->dyaLine = 1;
  }
}

// One empty element of a w:pPr.
void ApplyParagraphElement(const DXMLTokenizerItem& item, IXmlStyleLookup* styles, wdSmallPAP* pap, wdSmallPAP* mask) {
  const DXMLTokenizerAttribute* val = FindXmlAttribute(item, "w:val");
  if (XmlItemIs(item, "w:pStyle")) {
    if (styles == nullptr || val == nullptr) return;
    pap->istd = static_cast<int16_t>(styles->GetIndexFromId(val->value));
    mask->istd = 1;
  } else if (XmlItemIs(item, "w:ind")) {
    ApplyIndents(item, pap, mask);
  } else if (XmlItemIs(item, "w:jc")) {
    if (val != nullptr) JustificationFromText(val->value, val->valueLength, &pap->jc);
    mask->jc = 1;
  } else if (XmlItemIs(item, "w:spacing")) {
    ApplySpacing(item, pap, mask);
  } else if (XmlItemIs(item, "w:pageBreakBefore")) {
    // The element without w:val means on. Otherwise the pointer difference gives the attribute's
    // index, which the boolean reader expects.
    pap->fPageBreakBefore =
        val == nullptr || GetXMLBooleanAttrValue(item, static_cast<unsigned>(val - item.attributes));
    mask->fPageBreakBefore = 1;
  }
}

// A start tag inside a w:pPr: the nested run and section properties, the list and the tab stops; the
// rest is skipped.
unsigned ReadParagraphChild(DXMLTokenizer* tokenizer, const DXMLTokenizerItem& item, IXmlStyleLookup* styles,
                            IXmlFontLookup* fonts, wdSmallPAP* pap, wdSmallPAP* papMask, wdSmallCHP* markChp,
                            wdSmallCHP* markMask, wdSmallSEP* sep, wdSmallSEP* sepMask, TrackedElement* insertion,
                            TrackedElement* deletion) {
  // Each path must consume the child through its end tag, since the caller goes straight on to the
  // next item. A nested w:rPr or w:sectPr without a record to fill falls through to the last
  // lines, matches no paragraph property and is skipped.
  if (XmlItemIs(item, "w:rPr") && markChp != nullptr) {
    return ParseCharacterProperties(tokenizer, styles, fonts, markChp, markMask, insertion, deletion);
  }
  if (XmlItemIs(item, "w:sectPr") && sep != nullptr) return ParseSectionProperties(tokenizer, sep, sepMask);
  if (pap != nullptr && XmlItemIs(item, "w:numPr")) return ReadNumbering(tokenizer, pap, papMask);
  if (pap != nullptr && XmlItemIs(item, "w:tabs")) return ReadTabs(tokenizer, pap, papMask);
  // A property written with an end tag is the same property; its content is passed over.
  if (pap != nullptr) ApplyParagraphElement(item, styles, pap, papMask);
  return tokenizer->SkipElement(nullptr, nullptr);
}

}  // namespace word_paragraph_properties

using namespace word_paragraph_properties;

// A cleared mask for a caller that passes none. These fields are zeroed explicitly, since anything
// but 0 would read as already given.
wdSmallPAP EmptyPapMask() {
  wdSmallPAP mask;
  mask.dyaLine = 0;
  mask.fMultLinespace = 0;
  return mask;
}

// The section counterpart, with the page size fields cleared for the same reason.
wdSmallSEP EmptySepMask() {
  wdSmallSEP mask;
  mask.xaPage = 0;
  mask.yaPage = 0;
  return mask;
}

// Reads a w:pPr up to its end and sends nested records to their own readers. Every output is
// optional: with a null pap the paragraph's own properties are passed over, but the paragraph
// mark's run properties and the section can still be read. Only the tokenizer is required.
BrmResult ParseParagraphProperties(DXMLTokenizer* tokenizer, IXmlStyleLookup* styles, IXmlFontLookup* fonts,
                                   wdSmallPAP* pap, wdSmallPAP* papMask, wdSmallCHP* markChp, wdSmallCHP* markMask,
                                   wdSmallSEP* sep, wdSmallSEP* sepMask, TrackedElement* insertion,
                                   TrackedElement* deletion) {
  if (tokenizer == nullptr) return generalErrInvalidParameter;
  // Work goes on in a local copy, so the helpers can set marks without testing for a null mask.
  // Marks the caller already had are kept.
  wdSmallPAP marks = papMask != nullptr ? *papMask : EmptyPapMask();
  BrmResult rc = NO_ERROR;
  for (;;) {
    DXMLTokenizerItem item{};
    bool ended = false;
    rc = NextPropertyItem(tokenizer, &item, &ended);
    if (rc != NO_ERROR || ended) break;
    if (item.type == xmlItemStartTag) {
      rc = ReadParagraphChild(tokenizer, item, styles, fonts, pap, &marks, markChp, markMask, sep, sepMask, insertion,
                              deletion);
      if (rc != NO_ERROR) break;
    } else if (item.type == xmlItemEmptyElementTag && pap != nullptr) {
      // An empty element needs no skipping. An empty w:tabs or w:numPr also arrives here and
      // changes nothing.
      ApplyParagraphElement(item, styles, pap, &marks);
    }
  }
  // Written back on failure as well, so the mask covers what was stored in pap before the error.
  if (papMask != nullptr) *papMask = marks;
  return rc;
}

// Takes only the page size from a w:sectPr and consumes everything else. Width and height are
// marked separately, so a w:pgSz with just one of them leaves the other value and its mark alone.
BrmResult ParseSectionProperties(DXMLTokenizer* tokenizer, wdSmallSEP* sep, wdSmallSEP* mask) {
  if (tokenizer == nullptr || sep == nullptr) return generalErrInvalidParameter;
  wdSmallSEP marks = mask != nullptr ? *mask : EmptySepMask();
  BrmResult rc = NO_ERROR;
  for (;;) {
    DXMLTokenizerItem item{};
    bool ended = false;
    rc = NextPropertyItem(tokenizer, &item, &ended);
    if (rc != NO_ERROR || ended) break;
    if (item.type != xmlItemStartTag && item.type != xmlItemEmptyElementTag) continue;
    if (XmlItemIs(item, "w:pgSz")) {
      if (const DXMLTokenizerAttribute* width = FindXmlAttribute(item, "w:w")) {
        // Stored unconverted, in the twentieths of a point the attribute uses: 8.5 inches is 8.5 *
        // 1440 = 12240.
        sep->xaPage = static_cast<int16_t>(XmlDecimalValue(*width));
        marks.xaPage = 1;
      }
      if (const DXMLTokenizerAttribute* height = FindXmlAttribute(item, "w:h")) {
        sep->yaPage = static_cast<int16_t>(XmlDecimalValue(*height));
        marks.yaPage = 1;
      }
    }
    // Runs for w:pgSz too when it was written with an end tag, after its attributes have been
    // read.
    if (item.type == xmlItemStartTag) rc = tokenizer->SkipElement(nullptr, nullptr);
    if (rc != NO_ERROR) break;
  }
  if (mask != nullptr) *mask = marks;
  return rc;
}

}  // namespace lettrino
