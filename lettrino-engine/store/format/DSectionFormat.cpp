/*
 * Stores a page size with masks that tell which of its two dimensions were set and which are
 * indeterminate. ApplyChangedAttributes takes over differing dimensions and marks them through
 * SetAttributeChange, which also ends their indeterminate state.
 */
#include "lettrino-engine/store/format/DSectionFormat.h"

namespace lettrino {

void DSectionFormat::SetAttributeIndeterminate(unsigned attribute, bool on) {
  if (on) indeterminateMask |= AttributeToFlag(attribute);
  else indeterminateMask &= ~AttributeToFlag(attribute);
}

void DSectionFormat::SetAttributeChange(unsigned attribute, bool on) {
  SetAttributeIndeterminate(attribute, false);
  if (on) changeMask |= AttributeToFlag(attribute);
  else changeMask &= ~AttributeToFlag(attribute);
}

void DSectionFormat::Clear() {
  changeMask = 0;
  indeterminateMask = 0;
  pageWidth = 12240;
  pageHeight = 15840;
}

// Decides by value and not by the mask of other, so a cleared format applied here brings back the
// default size. A dimension that already matches keeps its marks.
void DSectionFormat::ApplyChangedAttributes(const DSectionFormat& other) {
  if (pageWidth != other.pageWidth) {
    pageWidth = other.pageWidth;
    SetAttributeChange(kPageWidth, true);
  }
  if (pageHeight != other.pageHeight) {
    pageHeight = other.pageHeight;
    SetAttributeChange(kPageHeight, true);
  }
}

BrmResult DSectionFormat::Copy(const DSectionFormat& other) {
  *this = other;
  return NO_ERROR;
}

// Requires equal masks as well as equal dimensions; a null result pointer is an error.
BrmResult DSectionFormat::IsEqual(const DSectionFormat& other, bool* equal) const {
  if (equal == nullptr) return generalErrNULLPointer;
  *equal = changeMask == other.changeMask && indeterminateMask == other.indeterminateMask &&
           pageWidth == other.pageWidth && pageHeight == other.pageHeight;
  return NO_ERROR;
}

}  // namespace lettrino
