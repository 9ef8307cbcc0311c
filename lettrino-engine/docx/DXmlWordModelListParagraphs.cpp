// List paragraphs under text edits: a paragraph's list data in the paragraph-level cache is built again
// from its properties after an edit that can change it, so that its number and those after it follow
// at once; a new paragraph made with the return key in a list keeps the format of the list's number;
// text typed up to the end of a list paragraph redraws the paragraph from its start.
#include <cstdlib>
#include <cstring>
#include <new>

#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/LvcEntry.h"

namespace lettrino {

BrmResult DXmlWordModel::RegenerateLvcEntry(uint32_t cp, bool afterShift, bool* changed) {
  if (changed != nullptr) *changed = false;
  if (GetDomainManager() == nullptr) return generalErrNotInitialized;
  DXmlDomainPart* part = GetDomainPart(GetDomainManager()->GetCurrentDomain());
  if (part == nullptr) return generalErrNotInitialized;
  ClearDataCaches();
  const BrmResult rc = part->RegenerateListEntry(cp, afterShift, changed);
  ClearDataCaches();
  return rc;
}

void DXmlWordModel::CheckAutoNumberFormatInsertion(uint32_t cp, uint32_t count, DDataChangeMessage* message) {
  if (message == nullptr || paragraphCache == nullptr ||
      (message->GetFlags() & DDataChangeMessage::kExtendToParagraphStart) != 0)
    return;
  uint32_t end = 0;
  LvcEntry entry;
  if (paragraphCache->GetRangeByOffset(cp, nullptr, &end, &entry) != NO_ERROR) return;
  if (entry.InList() && cp + count >= end - 1) SetRedrawRangeUpParagraphExtension(true);
}

// The run properties of the paragraph mark of a list paragraph format its number: a new paragraph
// split off it keeps them (without tracked-property children). The caller frees the copy with delete[].
BrmResult DXmlWordModel::CheckPreserveAutoNumberFormatRule(const DSelection* selection, bool* applies, char** data,
                                                           unsigned* length) {
  if (selection == nullptr || applies == nullptr || data == nullptr || length == nullptr) return generalErrNULLPointer;
  *applies = false;
  *data = nullptr;
  *length = 0;
  if (paragraphCache == nullptr || GetDomainManager() == nullptr) return generalErrNotInitialized;
  DXmlDomainPart* part = GetDomainPart(GetDomainManager()->GetCurrentDomain());
  if (part == nullptr) return generalErrNotInitialized;
  uint32_t end = 0;
  LvcEntry entry;
  BrmResult rc = paragraphCache->GetRangeByOffset(selection->Ordered().start, nullptr, &end, &entry);
  if (rc != NO_ERROR || !entry.InList() || end == 0) return rc;
  char* copy = nullptr;
  uint32_t copied = 0;
  rc = part->GetRpr(end - 1, &copy, &copied, 0, false, true);
  char* kept = rc == NO_ERROR && copied > 0 ? new (std::nothrow) char[copied] : nullptr;
  if (rc == NO_ERROR && copied > 0 && kept == nullptr) rc = wdmErrMemoryError;
  if (kept != nullptr) std::memcpy(kept, copy, copied);
  std::free(copy);
  if (rc != NO_ERROR) return rc;
  *applies = true;
  *data = kept;
  *length = copied;
  return NO_ERROR;
}

BrmResult DXmlWordModel::ApplyPreserveAutoNumberFormatRule(unsigned position, char* data, unsigned length) {
  if (data == nullptr && length > 0) return generalErrNULLPointer;
  if (GetDomainManager() == nullptr || GetChangeLog() == nullptr) return generalErrNotInitialized;
  DXmlDomainPart* part = GetDomainPart(GetDomainManager()->GetCurrentDomain());
  if (part == nullptr) return generalErrNotInitialized;
  int textboxId = DGenericChange::kNoTextbox;
  BrmResult rc = FormatTextboxId(position, &textboxId);
  if (rc == NO_ERROR) rc = LinkChange(kChangeFormat);
  if (rc != NO_ERROR) return rc;
  GetChangeLog()->FormatText(textboxId, position, position + 1);
  rc = part->SetRpr(position, position + 1, data, length);
  ClearDataCaches();
  return rc;
}

}  // namespace lettrino
