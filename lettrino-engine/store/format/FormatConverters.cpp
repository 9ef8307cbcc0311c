/*
 * Turns property records into formats in two modes. Filling clears the format and writes the
 * values of one record; merging compares a further record with what the format holds and marks
 * differences as indeterminate. For characters and paragraphs, both modes read the record through
 * the same LookOf function, so that a record merged into a format filled from it shows no false
 * difference. A selection is therefore converted by one fill followed by merges, and the change
 * masks stay empty throughout.
 */
#include "lettrino-engine/store/format/FormatConverters.h"

#include <algorithm>
#include <cstdlib>

#include "lettrino-engine/store/format/WdColors.h"

namespace lettrino {

namespace {

// The character values a record stands for, as a filled format shows them.
struct ChpLook {
  uint32_t colour;
  uint32_t highlight;
  uint32_t background;
  uint32_t foreground;
  uint16_t pattern;
  int8_t verticalPosition;
};

// Full colour values win over palette indexes, which serve only when the full value is 0. Parts
// that are absent get the defaults of DCharFormat::Clear, so a record without shading looks like a
// cleared format.
ChpLook LookOf(const wdSmallCHP& chp) {
  ChpLook look{};
  look.colour = chp.cv;
  if (chp.cv == 0 && chp.Ico() != 0) look.colour = WdColorIdx2RGB(chp.Ico());
  // Bit 0x20 says that a highlight is present and the low five bits are its index: 0x27 gives
  // index 7, while 0x07 gives no highlight.
  look.highlight = (chp.icoHighlight & 0x20) ? WdColorIdx2RGB(chp.icoHighlight & 0x1F) : DCharFormat::kNoColour;
  // shd80 packs the foreground index in bits 0 to 4, the background index in bits 5 to 9 and the
  // pattern above them. 0x0461 gives foreground 1, background 3 and pattern 1.
  const unsigned backIco = (chp.shd80 >> 5) & 0x1F;
  const unsigned foreIco = chp.shd80 & 0x1F;
  look.background = chp.cvBack != 0 ? chp.cvBack : backIco != 0 ? WdColorIdx2RGB(backIco) : DCharFormat::kNoColour;
  look.foreground = chp.cvFore != 0 ? chp.cvFore : foreIco != 0 ? WdColorIdx2RGB(foreIco) : 0;
  look.pattern = chp.ipat != 0 ? chp.ipat : chp.shd80 >= 1024 ? uint16_t(chp.shd80 >> 10) : uint16_t(0);
  look.verticalPosition = chp.Iss() == 1 ? 1 : chp.Iss() == 2 ? 2 : 0;
  return look;
}

// Links an attribute to its format field and its record bit, so that filling and merging walk the
// same table and a new on/off attribute needs one more row.
struct ChpBit {
  unsigned attribute;
  uint8_t DCharFormat::*field;
  bool second;  // in flags2
  uint16_t bit;
};

const ChpBit kChpBits[] = {
    {DCharFormat::kBold, &DCharFormat::bold, false, kChpBold},
    {DCharFormat::kItalic, &DCharFormat::italic, false, kChpItalic},
    {DCharFormat::kStrike, &DCharFormat::strike, false, kChpStrike},
    {DCharFormat::kDoubleStrike, &DCharFormat::doubleStrike, true, kChpDStrike},
    {DCharFormat::kSmallCaps, &DCharFormat::smallCaps, false, kChpSmallCaps},
    {DCharFormat::kAllCaps, &DCharFormat::allCaps, false, kChpCaps},
};

// Reduces the bit to 0 or 1, because MergeChar compares the result directly with the format field.
uint8_t BitOf(const wdSmallCHP& chp, const ChpBit& b) {
  return ((b.second ? chp.flags2 : chp.flags) & b.bit) ? 1 : 0;
}

void FillChar(const wdSmallCHP& chp, DCharFormat* format, IStyleInfoProvider* styles) {
  format->Clear();
  format->fontIndex = chp.ftcAscii;
  format->size = chp.hps;
  for (const ChpBit& b : kChpBits) format->*b.field = BitOf(chp, b);
  const ChpLook look = LookOf(chp);
  format->verticalPosition = look.verticalPosition;
  format->underline = uint8_t(chp.kul);
  format->colour = look.colour;
  format->highlight = look.highlight;
  format->shadeBackground = look.background;
  format->shadeForeground = look.foreground;
  format->shadePattern = look.pattern;
  // Without a provider the style stays at the kNoStyle left by Clear, as it does when the istd
  // names no style.
  if (styles) {
    unsigned index = 0;
    format->styleIndex = styles->GetStyleIndexFromIstd(chp.istd, &index) ? int32_t(index) : DCharFormat::kNoStyle;
  }
}

// Expects a format already filled from an earlier record. Marks are only added, so an attribute
// that differed once stays indeterminate whatever later records hold.
void MergeChar(const wdSmallCHP& chp, DCharFormat* format, IStyleInfoProvider* styles) {
  if (format->fontIndex != chp.ftcAscii) format->SetAttributeIndeterminate(DCharFormat::kFontIndex, true);
  if (format->size != chp.hps) format->SetAttributeIndeterminate(DCharFormat::kSize, true);
  for (const ChpBit& b : kChpBits) {
    if (format->*b.field == BitOf(chp, b)) continue;
    format->SetAttributeIndeterminate(b.attribute, true);
    // A mixed attribute reads as off. With bold 1 and then 0, the field drops to 0 and is marked;
    // a third record with 0 matches the field, but the mark remains.
    format->*b.field = 0;
  }
  const ChpLook look = LookOf(chp);
  if (format->verticalPosition != look.verticalPosition) {
    format->SetAttributeIndeterminate(DCharFormat::kSuperscript, true);
    format->SetAttributeIndeterminate(DCharFormat::kSubscript, true);
    format->verticalPosition = 0;
  }
  if (format->underline != chp.kul) format->SetAttributeIndeterminate(DCharFormat::kUnderline, true);
  if (format->colour != look.colour) format->SetAttributeIndeterminate(DCharFormat::kColour, true);
  if (format->highlight != look.highlight || format->shadeBackground != look.background ||
      format->shadeForeground != look.foreground || format->shadePattern != look.pattern)
    format->SetAttributeIndeterminate(DCharFormat::kBackground, true);
  // A mixed style is shown by kNoStyle and not by a mark. Testing for it first keeps the sentinel
  // from reaching the provider as an index, and keeps a mixed style mixed.
  if (styles && format->styleIndex != DCharFormat::kNoStyle &&
      chp.istd != styles->GetIstdFromStyleIndex(unsigned(format->styleIndex)))
    format->styleIndex = DCharFormat::kNoStyle;
}

// The paragraph values a record stands for.
struct PapLook {
  int32_t left, first, hanging;
  uint32_t spacing;
  uint8_t exactly, atLeast, level;
  uint16_t list;
};

// Splits signed record values into the separate fields of the format.
PapLook LookOf(const wdSmallPAP& pap) {
  PapLook look{};
  const int32_t f = pap.dxaLeft1;
  // A negative first-line value pulls the left edge back and becomes the hanging indent: 720 with
  // -360 gives left 360, first 0, hanging 360. With +360 the left stays 720 and the first-line
  // indent is 360.
  look.left = f > 0 ? pap.dxaLeft : pap.dxaLeft + f;
  look.first = std::max(f, 0);
  look.hanging = f < 0 ? -f : 0;
  look.spacing = uint32_t(std::abs(int(pap.dyaLine)));
  // Without the multiple flag the sign picks the rule: -240 is exactly 240 and 240 is at least
  // 240. With the flag, neither applies.
  look.exactly = pap.fMultLinespace == 0 && pap.dyaLine < 0;
  look.atLeast = pap.fMultLinespace == 0 && pap.dyaLine >= 0;
  // The level counts only when the paragraph is in a list, and is stored plus one so that 0 can
  // mean none; ilvl 0 becomes 1.
  if (pap.ilfo != 0) {
    look.level = uint8_t(pap.ilvl + 1);
    look.list = pap.ilfo;
  }
  return look;
}

void FillPara(const wdSmallPAP& pap, DParaFormat* format, IStyleInfoProvider* styles) {
  format->Clear();
  const PapLook look = LookOf(pap);
  format->alignment = pap.jc;
  format->rightIndent = pap.dxaRight;
  format->leftIndent = look.left;
  format->firstLineIndent = look.first;
  format->hangingIndent = look.hanging;
  format->spaceBefore = int32_t(pap.dyaBefore);
  format->spaceAfter = int32_t(pap.dyaAfter);
  format->lineSpacing = look.spacing;
  format->lineSpacingExactly = look.exactly;
  format->lineSpacingAtLeast = look.atLeast;
  format->listLevel = look.level;
  format->list = look.list;
  if (styles) {
    unsigned index = 0;
    format->styleIndex =
        styles->GetStyleIndexFromIstd(uint16_t(pap.istd), &index) ? int32_t(index) : DParaFormat::kNoStyle;
    // Kept even when the provider finds no style index for it.
    format->istd = pap.istd;
  }
}

// Apart from the style fields, the format keeps the values of the first record and only gains
// marks.
void MergePara(const wdSmallPAP& pap, DParaFormat* format, IStyleInfoProvider* styles) {
  const PapLook look = LookOf(pap);
  auto mark = [format](bool differs, unsigned attribute) {
    if (differs) format->SetAttributeIndeterminate(attribute, true);
  };
  mark(format->alignment != pap.jc, DParaFormat::kAlignment);
  mark(format->rightIndent != pap.dxaRight, DParaFormat::kRightIndent);
  mark(format->leftIndent != look.left, DParaFormat::kLeftIndent);
  // Both indents come from one signed value, so a difference in either makes the pair
  // indeterminate.
  if (format->firstLineIndent != look.first || format->hangingIndent != look.hanging) {
    format->SetAttributeIndeterminate(DParaFormat::kFirstLineIndent, true);
    format->SetAttributeIndeterminate(DParaFormat::kHangingIndent, true);
  }
  mark(format->spaceBefore != int32_t(pap.dyaBefore), DParaFormat::kSpaceBefore);
  mark(format->spaceAfter != int32_t(pap.dyaAfter), DParaFormat::kSpaceAfter);
  mark(format->lineSpacing != look.spacing || format->lineSpacingExactly != look.exactly ||
           format->lineSpacingAtLeast != look.atLeast,
       DParaFormat::kLineSpacing);
  mark(format->listLevel != look.level, DParaFormat::kListLevel);
  mark(format->list != look.list, DParaFormat::kList);
  if (styles == nullptr) return;
  if (format->styleIndex != DParaFormat::kNoStyle &&
      unsigned(uint16_t(pap.istd)) != styles->GetIstdFromStyleIndex(unsigned(format->styleIndex)))
    format->styleIndex = DParaFormat::kNoStyle;
  // As with styleIndex, the sentinel stands for records that disagree.
  if (format->istd != pap.istd) format->istd = DParaFormat::kNoStyle;
}

}  // namespace

// Merging is valid only after a call with merge false has filled the format. Null arguments are
// refused before anything is written.
BrmResult ConvertChpToCharFormat(const wdSmallCHP* chp, DCharFormat* format, bool merge,
                                 IStyleInfoProvider* styleProvider) {
  if (chp == nullptr || format == nullptr) return generalErrNULLPointer;
  if (merge) MergeChar(*chp, format, styleProvider);
  else FillChar(*chp, format, styleProvider);
  return NO_ERROR;
}

BrmResult ConvertPapToParaFormat(const wdSmallPAP* pap, DParaFormat* format, bool merge,
                                 IStyleInfoProvider* styleProvider) {
  if (pap == nullptr || format == nullptr) return generalErrNULLPointer;
  if (merge) MergePara(*pap, format, styleProvider);
  else FillPara(*pap, format, styleProvider);
  return NO_ERROR;
}

// Merging leaves the first record's page size in place and marks the dimensions that differ.
BrmResult ConvertSepToSectionFormat(const wdSmallSEP* sep, DSectionFormat* format, bool merge) {
  if (sep == nullptr || format == nullptr) return generalErrNULLPointer;
  if (!merge) {
    format->Clear();
    format->pageWidth = sep->xaPage;
    format->pageHeight = sep->yaPage;
    return NO_ERROR;
  }
  if (format->pageWidth != sep->xaPage) format->SetAttributeIndeterminate(DSectionFormat::kPageWidth, true);
  if (format->pageHeight != sep->yaPage) format->SetAttributeIndeterminate(DSectionFormat::kPageHeight, true);
  return NO_ERROR;
}

}  // namespace lettrino
