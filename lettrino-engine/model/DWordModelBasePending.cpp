// The operations of later stages of the word model: until they are built they answer
// generalErrNotImplemented.
#include "lettrino-engine/model/DWordModelBase.h"

namespace lettrino {

BrmResult DWordModelBase::GetRevision(DomainType, unsigned, Revision*) { return generalErrNotImplemented; }
BrmResult DWordModelBase::GetCurrentRevision(Revision*) { return generalErrNotImplemented; }
BrmResult DWordModelBase::HasTrackedChange(bool*) { return generalErrNotImplemented; }
BrmResult DWordModelBase::GetDomainAndCharRangeOfRevision(const Revision&, DomainType*, unsigned*, unsigned*) {
  return generalErrNotImplemented;
}
BrmResult DWordModelBase::GetNextRevision(Revision*) { return generalErrNotImplemented; }
BrmResult DWordModelBase::GetPreviousRevision(Revision*) { return generalErrNotImplemented; }
BrmResult DWordModelBase::ShowRevision(const Revision&) { return generalErrNotImplemented; }
BrmResult DWordModelBase::SetShowTrackDeletions(bool) { return generalErrNotImplemented; }
BrmResult DWordModelBase::SetLTNLocale(LTNLocale*) { return generalErrNotImplemented; }
}  // namespace lettrino
