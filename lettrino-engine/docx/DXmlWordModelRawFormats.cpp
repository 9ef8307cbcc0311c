// Run properties carried from one place of a story to another as they are stored: read at a
// character, and written back over a character (an edit that replaces text keeps its look).
#include <cstdlib>
#include <cstring>

#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/store/DDomainManager.h"

namespace lettrino {

// *length holds the room of grpprl on the way in and the bytes copied on the way out; properties
// that do not fit are refused rather than cut.
BrmResult DXmlWordModel::GetRawCharFormat(unsigned cp, char* grpprl, unsigned* length) {
  if (length == nullptr || (grpprl == nullptr && *length > 0)) return generalErrNULLPointer;
  if (GetDomainManager() == nullptr) return generalErrNotInitialized;
  DXmlDomainPart* part = GetDomainPart(GetDomainManager()->GetCurrentDomain());
  if (part == nullptr) return generalErrNotInitialized;
  char* copy = nullptr;
  uint32_t copied = 0;
  BrmResult rc = part->GetRawCharFormat(cp, &copy, &copied);
  if (rc == NO_ERROR && copied > *length) rc = wdmErrMemoryError;
  if (rc == NO_ERROR) {
    if (copied > 0) std::memcpy(grpprl, copy, copied);
    *length = copied;
  }
  std::free(copy);
  return rc;
}

BrmResult DXmlWordModel::SetRawCharFormat(unsigned cp, const char* grpprl, unsigned length) {
  if (grpprl == nullptr && length > 0) return generalErrNULLPointer;
  if (GetDomainManager() == nullptr) return generalErrNotInitialized;
  DXmlDomainPart* part = GetDomainPart(GetDomainManager()->GetCurrentDomain());
  if (part == nullptr) return generalErrNotInitialized;
  const BrmResult rc = part->SetRpr(cp, cp + 1, grpprl, length);
  ClearDataCaches();
  return rc;
}

}  // namespace lettrino
