/*
 * Builds up formatting by copying properties layer over layer into one record. For each property a
 * mask record, not the source's value, decides whether the source replaces what lies beneath, so
 * an explicit zero can still override an inherited value. ConstructFinalCharFormat starts from the
 * defaults, lets the styles part apply styles on top and finishes with the character function; the
 * paragraph function works the same way on its own records and also replays tab stop changes.
 * Nothing is kept between calls: the caller's target record carries the whole state.
 */
#include "lettrino-engine/docx-parts/WordPropertyCascade.h"

#include "lettrino-engine/docx-parts/DXmlStylesPart.h"
#include "lettrino-engine/store/sprm/ApplySprm.h"

namespace lettrino {

namespace {

// Toggles outside these two sets keep the target's value even when the mask marks them.
constexpr uint16_t kCascadeToggles = kChpBold | kChpItalic | kChpRMarkDel | kChpOutline | kChpSmallCaps | kChpCaps |
                                     kChpVanish | kChpStrike | kChpShadow;
constexpr uint16_t kCascadeToggles2 = kChpEmboss | kChpImprint | kChpDStrike;
constexpr uint16_t kCascadeIssBits = 0x7;
constexpr uint16_t kCascadeEmptyFillShading = 33;
constexpr uint8_t kCascadeTabRemoval = 0x80;
constexpr short kCascadeNoStyle = 0x7FFF;

template <typename T>
void CascadeIfUsed(T* target, const T& source, const T& used) {
  if (used != 0) *target = source;
}

// Takes the bits set in used from source and the others from target: target 0101, source 0010 and
// used 0011 give 0110.
uint16_t CascadeBits(uint16_t target, uint16_t source, uint16_t used) {
  return static_cast<uint16_t>((target & ~used) | (source & used));
}

}  // namespace

void ApplyUsedCharacterProperties(wdSmallCHP* target, const wdSmallCHP& source, const wdSmallCHP& used) {
  if (target == nullptr) return;
  CascadeIfUsed(&target->istd, source.istd, used.istd);
  target->flags = CascadeBits(target->flags, source.flags, used.flags & kCascadeToggles);
  target->flags2 = CascadeBits(target->flags2, source.flags2, used.flags2 & kCascadeToggles2);
  CascadeIfUsed(&target->ftcAscii, source.ftcAscii, used.ftcAscii);
  CascadeIfUsed(&target->ftcFE, source.ftcFE, used.ftcFE);
  CascadeIfUsed(&target->ftcOther, source.ftcOther, used.ftcOther);
  CascadeIfUsed(&target->hps, source.hps, used.hps);
  // The three low bits form one value, so a mark on one of them copies all three: with only bit 0
  // marked, laying 2 over 1 gives 2, where a bit-by-bit merge would give 0. The higher bits stay.
  if ((used.issIco & kCascadeIssBits) != 0) target->issIco = CascadeBits(target->issIco, source.issIco, kCascadeIssBits);
  CascadeIfUsed(&target->cv, source.cv, used.cv);
  CascadeIfUsed(&target->icoHighlight, source.icoHighlight, used.icoHighlight);
  CascadeIfUsed(&target->ipat, source.ipat, used.ipat);
  CascadeIfUsed(&target->cvFore, source.cvFore, used.cvFore);
  if (used.cvBack != 0) {
    target->cvBack = source.cvBack;
    if (source.cvBack == 0) target->shd80 = kCascadeEmptyFillShading;
  }
  CascadeIfUsed(&target->kul, source.kul, used.kul);
}

void ApplyUsedParagraphProperties(wdSmallPAP* target, const wdSmallPAP& source, const wdSmallPAP& used) {
  if (target == nullptr) return;
  CascadeIfUsed(&target->istd, source.istd, used.istd);
  CascadeIfUsed(&target->jc, source.jc, used.jc);
  CascadeIfUsed(&target->fPageBreakBefore, source.fPageBreakBefore, used.fPageBreakBefore);
  CascadeIfUsed(&target->ilvl, source.ilvl, used.ilvl);
  CascadeIfUsed(&target->ilfo, source.ilfo, used.ilfo);
  CascadeIfUsed(&target->dxaRight, source.dxaRight, used.dxaRight);
  CascadeIfUsed(&target->dxaLeft, source.dxaLeft, used.dxaLeft);
  CascadeIfUsed(&target->dxaLeft1, source.dxaLeft1, used.dxaLeft1);
  CascadeIfUsed(&target->dyaLine, source.dyaLine, used.dyaLine);
  CascadeIfUsed(&target->fMultLinespace, source.fMultLinespace, used.fMultLinespace);
  CascadeIfUsed(&target->dyaBefore, source.dyaBefore, used.dyaBefore);
  CascadeIfUsed(&target->dyaAfter, source.dyaAfter, used.dyaAfter);
  if (used.itbdMac == 0) return;
  // Limits the count to 0..kMaxTabStops before it bounds the reads of both arrays.
  const int count = source.itbdMac < 0 ? 0 : (source.itbdMac > kMaxTabStops ? kMaxTabStops : source.itbdMac);
  for (int i = 0; i < count; ++i) {
    if ((source.rgtbd[i] & kCascadeTabRemoval) != 0) {
      RemoveTabStop(source.rgdxaTab[i], target);
    } else {
      InsertTabStop(source.rgdxaTab[i], source.rgtbd[i], target);
    }
  }
}

BrmResult ConstructFinalCharFormat(DXmlStylesPart* styles, short paragraphStyle, const wdSmallCHP& direct,
                                   const wdSmallCHP& used, wdSmallCHP* out) {
  if (styles == nullptr || out == nullptr) return generalErrInvalidParameter;
  *out = styles->GetDefaultCharacterProperties();
  BrmResult result = NO_ERROR;
  if (paragraphStyle == kCascadeNoStyle) {
    const unsigned fallback = styles->GetDefaultParagraphStyle();
    // The same 0x7FFF from the styles part means there is no default paragraph style; the run then
    // keeps the document defaults and result stays NO_ERROR.
    if (fallback != static_cast<unsigned>(kCascadeNoStyle)) result = styles->ApplyStyle(fallback, nullptr, out);
  } else {
    result = styles->ApplyStyle(static_cast<uint16_t>(paragraphStyle), nullptr, out);
  }
  if (used.istd != 0) result = styles->ApplyStyle(direct.istd, nullptr, out);
  if (result == NO_ERROR) ApplyUsedCharacterProperties(out, direct, used);
  return result;
}

}  // namespace lettrino
