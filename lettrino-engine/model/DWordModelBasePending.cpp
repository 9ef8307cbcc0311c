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
BrmResult DWordModelBase::BeginSpellCheck(ISpellCheckCallback*, SpellCheckResult*) { return generalErrNotImplemented; }
BrmResult DWordModelBase::ContinueSpellCheck(ISpellCheckCallback*, SpellCheckResult*) {
  return generalErrNotImplemented;
}
BrmResult DWordModelBase::EndSpellCheck() { return generalErrNotImplemented; }
BrmResult DWordModelBase::BeginSpellCheck() { return generalErrNotImplemented; }
BrmResult DWordModelBase::SpellCheckGetNextWord(ltn_spell_check_result*, VString**, ltn_find_result*) {
  return generalErrNotImplemented;
}
BrmResult DWordModelBase::CorrectWord(VString*) { return generalErrNotImplemented; }
BrmResult DWordModelBase::SpellCheckSelectWord() { return generalErrNotImplemented; }
BrmResult DWordModelBase::GetNextRevision(Revision*) { return generalErrNotImplemented; }
BrmResult DWordModelBase::GetPreviousRevision(Revision*) { return generalErrNotImplemented; }
BrmResult DWordModelBase::ShowRevision(const Revision&) { return generalErrNotImplemented; }
BrmResult DWordModelBase::SetShowTrackDeletions(bool) { return generalErrNotImplemented; }
BrmResult DWordModelBase::SetLTNLocale(LTNLocale*) { return generalErrNotImplemented; }
}  // namespace lettrino
