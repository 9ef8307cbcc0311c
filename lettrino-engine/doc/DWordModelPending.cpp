// The operations of later stages of the binary model: until they are built they answer
// generalErrNotImplemented.
#include "lettrino-engine/doc/DWordModel.h"
namespace lettrino {

// Until pictures are read none can be shown: the layout draws an empty picture where a floating one
// is anchored.
BrmResult DWordModel::GetGraphic(DomainType, unsigned, bool, GraphicType* graphic) {
  if (graphic == nullptr) return generalErrInvalidParameter;
  *graphic = GraphicType{};
  return NO_ERROR;
}
}  // namespace lettrino
