#include "lettrino-engine/docx-parts/WordPropertyCascade.h"

#include "lettrino-engine/docx-parts/DXmlStylesPart.h"
#include "lettrino-engine/store/sprm/ApplySprm.h"

namespace lettrino {

namespace {

constexpr uint16_t kCascadeToggles = kChpBold | kChpItalic | kChpRMarkDel | kChpOutline | kChpSmallCaps | kChpCaps |
                                     kChpVanish | kChpStrike | kChpShadow;
constexpr uint16_t kCascadeToggles2 = kChpEmboss | kChpImprint | kChpDStrike;
constexpr uint16_t kIssBits = 0x7;
constexpr uint16_t kShadingWordOfEmptyFill = 33;
constexpr uint8_t kTabRemoval = 0x80;
constexpr short kNoStyle = 0x7FFF;

template <typename T>
void CopyIfUsed(T* target, const T& source, const T& used) {
  if (used != 0) *target = source;
}

uint16_t MergeBits(uint16_t target, uint16_t source, uint16_t used) {
  return static_cast<uint16_t>((target & ~used) | (source & used));
}

}  // namespace

wdSmallCHP EmptyCharacterMask() {
  wdSmallCHP mask;
  mask.hps = 0;
  mask.istd = 0;
  return mask;
}

wdSmallPAP EmptyParagraphMask() {
  wdSmallPAP mask;
  mask.dyaLine = 0;
  mask.fMultLinespace = 0;
  return mask;
}

void ApplyUsedCharacterProperties(wdSmallCHP* target, const wdSmallCHP& source, const wdSmallCHP& used) {
  if (target == nullptr) return;
  CopyIfUsed(&target->istd, source.istd, used.istd);
  target->flags = MergeBits(target->flags, source.flags, used.flags & kCascadeToggles);
  target->flags2 = MergeBits(target->flags2, source.flags2, used.flags2 & kCascadeToggles2);
  CopyIfUsed(&target->ftcAscii, source.ftcAscii, used.ftcAscii);
  CopyIfUsed(&target->ftcFE, source.ftcFE, used.ftcFE);
  CopyIfUsed(&target->ftcOther, source.ftcOther, used.ftcOther);
  CopyIfUsed(&target->hps, source.hps, used.hps);
  if ((used.issIco & kIssBits) != 0) target->issIco = MergeBits(target->issIco, source.issIco, kIssBits);
  CopyIfUsed(&target->cv, source.cv, used.cv);
  CopyIfUsed(&target->icoHighlight, source.icoHighlight, used.icoHighlight);
  CopyIfUsed(&target->ipat, source.ipat, used.ipat);
  CopyIfUsed(&target->cvFore, source.cvFore, used.cvFore);
  if (used.cvBack != 0) {
    target->cvBack = source.cvBack;
    if (source.cvBack == 0) target->shd80 = kShadingWordOfEmptyFill;
  }
  CopyIfUsed(&target->kul, source.kul, used.kul);
}

void ApplyUsedParagraphProperties(wdSmallPAP* target, const wdSmallPAP& source, const wdSmallPAP& used) {
  if (target == nullptr) return;
  CopyIfUsed(&target->istd, source.istd, used.istd);
  CopyIfUsed(&target->jc, source.jc, used.jc);
  CopyIfUsed(&target->fPageBreakBefore, source.fPageBreakBefore, used.fPageBreakBefore);
  CopyIfUsed(&target->ilvl, source.ilvl, used.ilvl);
  CopyIfUsed(&target->ilfo, source.ilfo, used.ilfo);
  CopyIfUsed(&target->dxaRight, source.dxaRight, used.dxaRight);
  CopyIfUsed(&target->dxaLeft, source.dxaLeft, used.dxaLeft);
  CopyIfUsed(&target->dxaLeft1, source.dxaLeft1, used.dxaLeft1);
  CopyIfUsed(&target->dyaLine, source.dyaLine, used.dyaLine);
  CopyIfUsed(&target->fMultLinespace, source.fMultLinespace, used.fMultLinespace);
  CopyIfUsed(&target->dyaBefore, source.dyaBefore, used.dyaBefore);
  CopyIfUsed(&target->dyaAfter, source.dyaAfter, used.dyaAfter);
  if (used.itbdMac == 0) return;
  const int count = source.itbdMac < 0 ? 0 : (source.itbdMac > kMaxTabStops ? kMaxTabStops : source.itbdMac);
  for (int i = 0; i < count; ++i) {
    if ((source.rgtbd[i] & kTabRemoval) != 0) {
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
  if (paragraphStyle == kNoStyle) {
    const unsigned fallback = styles->GetDefaultParagraphStyle();
    if (fallback != static_cast<unsigned>(kNoStyle)) result = styles->ApplyStyle(fallback, nullptr, out);
  } else {
    result = styles->ApplyStyle(static_cast<uint16_t>(paragraphStyle), nullptr, out);
  }
  if (used.istd != 0) result = styles->ApplyStyle(direct.istd, nullptr, out);
  if (result == NO_ERROR) ApplyUsedCharacterProperties(out, direct, used);
  return result;
}

}  // namespace lettrino
