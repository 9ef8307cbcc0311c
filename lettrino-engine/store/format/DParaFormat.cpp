/*
 * Keeps paragraph attributes as plain values beside a change mask and an indeterminate mask.
 * SetAttributeChange ties the masks together, and ApplyChangedAttributes uses it to record each
 * attribute whose value it replaces. Line spacing is one attribute spread over three fields, which
 * have to be compared and replaced together.
 */
#include "lettrino-engine/store/format/DParaFormat.h"

namespace lettrino {

// The flags leave the enum order after kListLevel: kList is 0x0400 and kStyleIndex 0x0200, so
// shifting 1 by the attribute would mark the style when the list was meant. Values of 13 and above
// give 0 and touch no flag.
uint32_t DParaFormat::AttributeToFlag(unsigned attribute) {
  static const uint32_t kFlags[13] = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040,
                                      0x0080, 0x0100, 0x0400, 0x0800, 0x0200, 0x1000};
  return attribute < 13 ? kFlags[attribute] : 0;
}

void DParaFormat::SetAttributeIndeterminate(unsigned attribute, bool on) {
  if (on) indeterminateMask |= AttributeToFlag(attribute);
  else indeterminateMask &= ~AttributeToFlag(attribute);
}

void DParaFormat::SetAttributeChange(unsigned attribute, bool on) {
  // Whether the change is set or withdrawn, the attribute no longer counts as indeterminate.
  SetAttributeIndeterminate(attribute, false);
  if (on) changeMask |= AttributeToFlag(attribute);
  else changeMask &= ~AttributeToFlag(attribute);
}

void DParaFormat::Clear() {
  changeMask = 0;
  indeterminateMask = 0;
  alignment = leftIndent = rightIndent = firstLineIndent = hangingIndent = spaceBefore = spaceAfter = 0;
  // With both flags at 0 this value is neither an exact nor an at-least spacing.
  lineSpacing = 240;
  lineSpacingExactly = 0;
  lineSpacingAtLeast = 0;
  listLevel = 0;
  list = 0;
  styleIndex = kNoStyle;
  istd = kNoStyle;
}

namespace {
template <typename T>
void TakeParaIfDifferent(DParaFormat* self, T* mine, T theirs, unsigned attribute) {
  if (*mine == theirs) return;
  *mine = theirs;
  self->SetAttributeChange(attribute, true);
}
}  // namespace

// Compares values without asking which ones other has marked, so a cleared format applied here
// resets alignment, indents and spacing. Its style fields are the exception, because they hold
// kNoStyle.
void DParaFormat::ApplyChangedAttributes(const DParaFormat& other) {
  TakeParaIfDifferent(this, &alignment, other.alignment, kAlignment);
  TakeParaIfDifferent(this, &leftIndent, other.leftIndent, kLeftIndent);
  TakeParaIfDifferent(this, &rightIndent, other.rightIndent, kRightIndent);
  TakeParaIfDifferent(this, &firstLineIndent, other.firstLineIndent, kFirstLineIndent);
  TakeParaIfDifferent(this, &hangingIndent, other.hangingIndent, kHangingIndent);
  TakeParaIfDifferent(this, &spaceBefore, other.spaceBefore, kSpaceBefore);
  TakeParaIfDifferent(this, &spaceAfter, other.spaceAfter, kSpaceAfter);
  // The same number means something else under another flag, so 240 exactly and 240 at least must
  // count as different.
  if (lineSpacing != other.lineSpacing || lineSpacingExactly != other.lineSpacingExactly ||
      lineSpacingAtLeast != other.lineSpacingAtLeast) {
    lineSpacing = other.lineSpacing;
    lineSpacingExactly = other.lineSpacingExactly;
    lineSpacingAtLeast = other.lineSpacingAtLeast;
    SetAttributeChange(kLineSpacing, true);
  }
  TakeParaIfDifferent(this, &listLevel, other.listLevel, kListLevel);
  TakeParaIfDifferent(this, &list, other.list, kList);
  // kNoStyle says that other knows no style, so the current value and its flag stay. The two style
  // fields are tested separately, as one may be known without the other.
  if (other.styleIndex != kNoStyle) TakeParaIfDifferent(this, &styleIndex, other.styleIndex, kStyleIndex);
  if (other.istd != kNoStyle) TakeParaIfDifferent(this, &istd, other.istd, kIstd);
}

// Plain assignment is enough because the fields are all numbers; the masks are copied with them.
BrmResult DParaFormat::Copy(const DParaFormat& other) {
  *this = other;
  return NO_ERROR;
}

BrmResult DParaFormat::IsEqual(const DParaFormat& other, bool* equal) const {
  if (equal == nullptr) return generalErrNULLPointer;
  *equal = changeMask == other.changeMask && indeterminateMask == other.indeterminateMask &&
           alignment == other.alignment && leftIndent == other.leftIndent && rightIndent == other.rightIndent &&
           firstLineIndent == other.firstLineIndent && hangingIndent == other.hangingIndent &&
           spaceBefore == other.spaceBefore && spaceAfter == other.spaceAfter && lineSpacing == other.lineSpacing &&
           lineSpacingExactly == other.lineSpacingExactly && lineSpacingAtLeast == other.lineSpacingAtLeast &&
           listLevel == other.listLevel && list == other.list && styleIndex == other.styleIndex &&
           istd == other.istd;
  return NO_ERROR;
}

// Keeps the two flags from being set together: (360, true, true) stores exactly 1 and at-least 0.
// The change mask is not touched, so a caller that wants the change recorded marks kLineSpacing
// itself.
void DParaFormat::SetLineSpacing(uint32_t value, bool exactly, bool atLeast) {
  lineSpacing = value;
  lineSpacingExactly = exactly ? 1 : 0;
  lineSpacingAtLeast = (!exactly && atLeast) ? 1 : 0;
}

// Each output may be null when the caller does not need it.
void DParaFormat::GetLineSpacing(uint32_t* value, bool* exactly, bool* atLeast) const {
  if (value) *value = lineSpacing;
  if (exactly) *exactly = lineSpacingExactly != 0;
  if (atLeast) *atLeast = lineSpacingAtLeast != 0;
}

}  // namespace lettrino
