// The operations of later stages of the word model: until they are built they answer
// generalErrNotImplemented.
#include "lettrino-engine/model/DWordModelBase.h"

namespace lettrino {

BrmResult DWordModelBase::SetLTNLocale(LTNLocale*) { return generalErrNotImplemented; }
}  // namespace lettrino
