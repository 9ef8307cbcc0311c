// The selection of the word-package model: the selection set replaced as given (a package keeps no
// waiting character format at the caret yet, so nothing is dropped when the caret moves).
#include "lettrino-engine/docx/DXmlWordModel.h"

namespace lettrino {

BrmResult DXmlWordModel::SetSelectionInternal(unsigned count, const DSelection* selections, bool userChange) {
  return ReplaceSelectionSet(count, selections, userChange);
}

}  // namespace lettrino
