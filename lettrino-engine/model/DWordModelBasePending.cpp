// The operations of later stages of the word model: until they are built they answer
// generalErrNotImplemented.
#include "lettrino-engine/model/DWordModelBase.h"

namespace lettrino {

BrmResult DWordModelBase::GetSectionProperties(DomainType, unsigned, unsigned*, unsigned*, wdSmallSEP*) {
  return generalErrNotImplemented;
}
BrmResult DWordModelBase::IsMatchingListAbove(const IListFormat*, IListManager*, unsigned short*) {
  return generalErrNotImplemented;
}
BrmResult DWordModelBase::GetRevision(DomainType, unsigned, Revision*) { return generalErrNotImplemented; }
BrmResult DWordModelBase::GetCurrentRevision(Revision*) { return generalErrNotImplemented; }
BrmResult DWordModelBase::HasTrackedChange(bool*) { return generalErrNotImplemented; }
BrmResult DWordModelBase::GetDomainAndCharRangeOfRevision(const Revision&, DomainType*, unsigned*, unsigned*) {
  return generalErrNotImplemented;
}
BrmResult DWordModelBase::GetSectionFormat(DomainType, DSectionFormat*) { return generalErrNotImplemented; }
BrmResult DWordModelBase::GetAutoNumberFormat(IListFormat**, bool*, bool*) { return generalErrNotImplemented; }
BrmResult DWordModelBase::SetAutoNumberFormat(IListFormat*, IListManager*, bool) { return generalErrNotImplemented; }
BrmResult DWordModelBase::GetNextRevision(Revision*) { return generalErrNotImplemented; }
BrmResult DWordModelBase::GetPreviousRevision(Revision*) { return generalErrNotImplemented; }
BrmResult DWordModelBase::ShowRevision(const Revision&) { return generalErrNotImplemented; }
BrmResult DWordModelBase::SetShowTrackDeletions(bool) { return generalErrNotImplemented; }
BrmResult DWordModelBase::SetLTNLocale(LTNLocale*) { return generalErrNotImplemented; }
}  // namespace lettrino
