/*
 * Keeps one field's kind together with the address or the bookmark target that goes with it. Each
 * getter answers only for its own kind, so the matching setter has to come first. Both bookmark
 * kinds share one target, and changing the kind leaves the older address or target in place until
 * Clear, Copy or another setter replaces it.
 */
#include "lettrino-engine/store/fields/DFieldInfo.h"

namespace lettrino {

void DFieldInfo::Clear() {
  type = kNone;
  for (uint32_t& position : positions) position = 0;
  flag = 0;
  address.Clear();
  target = 0;
}

BrmResult DFieldInfo::SetExternalHyperlinkData(const VString& newAddress) {
  BrmResult result = address.Copy(newAddress);
  if (result == NO_ERROR) type = kExternalHyperlink;
  return result;
}

BrmResult DFieldInfo::GetExternalHyperlinkData(VString* out) const {
  if (out == nullptr) return generalErrInvalidParameter;
  return type == kExternalHyperlink ? out->Copy(address) : NO_ERROR;
}

void DFieldInfo::SetInternalHyperlinkData(int32_t bookmark) {
  type = kInternalHyperlink;
  target = bookmark;
}

void DFieldInfo::GetInternalHyperlinkData(int32_t* bookmark) const {
  if (bookmark != nullptr && type == kInternalHyperlink) *bookmark = target;
}

void DFieldInfo::SetPageRefData(int32_t bookmark) {
  type = kPageReference;
  target = bookmark;
}

void DFieldInfo::GetPageRefData(int32_t* bookmark) const {
  if (bookmark != nullptr && type == kPageReference) *bookmark = target;
}

BrmResult DFieldInfo::Copy(const DFieldInfo& other) {
  if (&other == this) return NO_ERROR;
  // The address goes first because it is the only step that can fail; on failure the kind,
  // positions, flag and target keep their old values.
  BrmResult result = address.Copy(other.address);
  if (result != NO_ERROR) return result;
  type = other.type;
  for (int i = 0; i < 4; ++i) positions[i] = other.positions[i];
  flag = other.flag;
  target = other.target;
  return NO_ERROR;
}

}  // namespace lettrino
