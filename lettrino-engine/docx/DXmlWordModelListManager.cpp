// The list manager of a .docx document: list formats over its numbering, styles and fonts parts.
#include <new>

#include "lettrino-engine/docx-parts/DXmlListManager.h"
#include "lettrino-engine/docx/DXmlWordModel.h"

namespace lettrino {

// The manager belongs to the caller (released with delete); it lives no longer than the model.
BrmResult DXmlWordModel::GetListManager(IListManager** manager) {
  if (manager == nullptr) return generalErrNULLPointer;
  *manager = nullptr;
  if (numbersPart == nullptr && stylesPart == nullptr) return generalErrNotInitialized;
  auto* created = new (std::nothrow) DXmlListManager;
  if (created == nullptr) return wdmErrMemoryError;
  created->Init(paragraphCache, numbersPart, stylesPart, fontsPart);
  *manager = created;
  return NO_ERROR;
}

}  // namespace lettrino
