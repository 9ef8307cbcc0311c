// Deletions of dependent story text of the binary model: the queue's deletions run through the
// shared propagation, each opening its own linked change.
#include "lettrino-engine/doc/DWordModel.h"

namespace lettrino {

BrmResult DWordModel::ForceChangeState(unsigned documentStart, unsigned documentEnd) {
  return CheckChangeState(documentStart, documentEnd, nullptr, true);
}

BrmResult DWordModel::PropogateEdits() { return PropagateDeletions(deleteQueue); }

BrmResult DWordModel::ClearPropogatedEdits() { return DropDeletions(deleteQueue); }

}  // namespace lettrino
