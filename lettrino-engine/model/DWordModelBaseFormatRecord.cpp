// The undo record of a format change, shared by both document models.
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/store/DDomainManager.h"

namespace lettrino {

// A textbox id exists just for a change in the textbox story. With another story current, or no
// domain manager, the result is NO_ERROR with kNoTextbox, so the caller treats both cases alike.
BrmResult DWordModelBase::FormatTextboxId(unsigned documentCp, int* id) {
  *id = DGenericChange::kNoTextbox;
  DDomainManager* domains = GetDomainManager();
  if (domains == nullptr || domains->GetCurrentDomain() != kDomainTextbox) return NO_ERROR;
  uint32_t storyCp = 0;
  domains->DocumentCP2DomainCP(documentCp, &storyCp, true);
  return GetTextboxIDByOffset(kDomainTextbox, storyCp, id);
}

BrmResult DWordModelBase::OpenFormatRecord(unsigned start, unsigned end) {
  DGenericChange* log = GetChangeLog();
  if (log == nullptr) return generalErrNotInitialized;
  int textboxId = DGenericChange::kNoTextbox;
  BrmResult rc = FormatTextboxId(start, &textboxId);
  // A change that is open but has no start yet takes this range directly. In every other state
  // LinkChange comes first, and its failure keeps the range out of the log.
  if (rc == NO_ERROR && !(log->IsInChange() && !log->HasStart())) rc = LinkChange(kChangeFormat);
  if (rc == NO_ERROR) log->FormatText(textboxId, start, end);
  return rc;
}

}  // namespace lettrino
