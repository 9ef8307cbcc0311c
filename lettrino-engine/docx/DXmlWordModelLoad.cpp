// The load of a word package's data objects over its working files and the table stream, and their
// unload.
#include "lettrino-engine/docx-parts/DXmlFib.h"
#include "lettrino-engine/docx/DXmlWordModel.h"
#include "lettrino-engine/model/DDataMessenger.h"
#include "lettrino-engine/model/DDeleteQueue.h"
#include "package/host/IPlatformExtender.h"
#include "package/messages/DListenerManager.h"
#include "package/messages/MessageTypes.h"

namespace lettrino {

void DXmlWordModel::UnregisterListeners() {
  DListenerManager* listeners = extender != nullptr ? extender->GetListenerManager() : nullptr;
  if (!listening || listeners == nullptr) return;
  listeners->UnregisterListener(kChannelChange, messenger);
  listeners->UnregisterListener(kChannelStreamShift, messenger);
  listeners->UnregisterListener(kChannelDeletion, deleteQueue);
  listeners->UnregisterListener(kChannelStreamShift, fib);
  listening = false;
}

BrmResult DXmlWordModel::UnloadFileObjects(bool remove) {
  const BrmResult rc = DWordModelBase::UnloadFileObjects(remove);
  ClearObjectPointers();
  return rc;
}

void DXmlWordModel::ClearObjectPointers() {
  for (DDataObject*& object : objects) object = nullptr;
  mainPart = nullptr;
  footnotesPart = endnotesPart = commentsPart = nullptr;
  for (DXmlRelationshipPart*& part : relationshipParts) part = nullptr;
  textboxAnchors = footnoteReferences = endnoteReferences = nullptr;
  commentReferences = nullptr;
  textboxTexts = footnoteTexts = endnoteTexts = commentTexts = nullptr;
  fontsPart = nullptr;
  stylesPart = nullptr;
  numbersPart = nullptr;
  for (DFld*& plex : fields) plex = nullptr;
  currentField = nullptr;
  paragraphCache = nullptr;
  bookmarks = nullptr;
  editableRanges = nullptr;
  byteCache = nullptr;
  sections = nullptr;
  authors = nullptr;
  trackInsertions = trackDeletions = nullptr;
  wordState = nullptr;
}

}  // namespace lettrino
