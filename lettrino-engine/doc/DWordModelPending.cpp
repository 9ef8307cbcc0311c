// The operations of later stages of the binary model: until they are built they answer
// generalErrNotImplemented.
#include "lettrino-engine/doc/DWordModel.h"
namespace lettrino {

BrmResult DWordModel::GetGraphic(DomainType, unsigned, bool, GraphicType*) { return generalErrNotImplemented; }
}  // namespace lettrino
