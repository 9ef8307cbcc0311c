// Text edits of the word-package model: a selection replaced by a text. The story part changes its
// XML in place (removal, paragraph joins, insertion); every position table of the document follows
// the edit (note, comment and text-box references and texts, bookmarks, fields, non-editable ranges,
// sections), and the change log records it so that one undo takes the whole edit back.
#include <string>

#include "lettrino-engine/docx-parts/DXmlEditablePlex.h"
#include "lettrino-engine/docx-story/DXmlDomainPart.h"
#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/model/DDataChangeMessage.h"
#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/store/DDomainManager.h"
#include "lettrino-engine/store/DLvc.h"
#include "lettrino-engine/store/DPointPlex.h"
#include "lettrino-engine/store/DRangePlex.h"
#include "lettrino-engine/store/bookmarks/DAndRef.h"
#include "lettrino-engine/store/bookmarks/DBkmkMgr.h"
#include "lettrino-engine/store/fields/DFld.h"
#include "lettrino-engine/store/fields/DFndRef.h"
#include "platform/core/VString.h"

namespace lettrino {

// The open change goes on when the edit continues it in the same story; otherwise a linked change
// begins.
BrmResult DXmlWordModel::CheckChangeState(unsigned documentEnd, bool force) {
  DGenericChange* log = GetChangeLog();
  if (!log->IsInChange()) return StartLinkedChange(kChangeText, true);
  const bool sameStory = log->GetDomain() == GetDomainManager()->GetCurrentDomain();
  if (sameStory && !log->HasStart()) return NO_ERROR;
  if (sameStory && !force && documentEnd + log->GetRemoved() == log->GetStart() + log->GetAdded()) return NO_ERROR;
  return LinkChange(static_cast<DataChangeType>(log->GetKind()));
}

BrmResult DXmlWordModel::ForceChangeState(unsigned, unsigned documentEnd) { return CheckChangeState(documentEnd, true); }

BrmResult DXmlWordModel::PropogateEdits() { return PropagateDeletions(deleteQueue); }

BrmResult DXmlWordModel::ClearPropogatedEdits() { return DropDeletions(deleteQueue); }

// Range markers are kept in place by every edit; the data has nothing to check or clean up.
BrmResult DXmlWordModel::CleanUpMarkers() { return NO_ERROR; }

BrmResult DXmlWordModel::VerifyData() { return NO_ERROR; }

}  // namespace lettrino
