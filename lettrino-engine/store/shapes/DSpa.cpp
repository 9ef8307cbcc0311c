/*
 * Keeps text-box stories from being orphaned when their anchors go. DeleteAt reads the anchor,
 * asks the shape manager whether a story hangs on its shape id, broadcasts the story's deletion if
 * so, and removes the point last. It relies on Load for the listeners and on SetShapeManager for
 * the classification.
 */
#include "lettrino-engine/store/shapes/DSpa.h"

#include <new>

#include "lettrino-engine/model/DeleteMessages.h"
#include "lettrino-engine/model/IDataProvider.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/DomainType.h"
#include "lettrino-engine/store/shapes/DShapeMgr.h"
#include "lettrino-engine/store/shapes/ShapeRecords.h"
#include "package/messages/DListenerManager.h"
#include "package/messages/MessageTypes.h"

namespace lettrino {

BrmResult DSpa::Load(const DataLoadParams* params, uint32_t kind) {
  const BrmResult result = DPointPlex::Load(params, kind);
  if (result == NO_ERROR) listeners = params->listenerManager;
  return result;
}

// A text box, a group holding one, or any other shape whose id a text-box story carries (a picture
// frame given text): the story would be left without an anchor.
BrmResult DSpa::HoldsTextboxStory(uint32_t story, int32_t spid, bool* holds) const {
  *holds = false;
  // Without a manager no shape can be classified, so anchors are deleted without an announcement.
  if (shapes == nullptr) return NO_ERROR;
  IDataProvider::DShapeType type = IDataProvider::kShapeOther;
  const BrmResult result = shapes->GetShapeTypeById(spid, &type);
  if (result != NO_ERROR) return result;
  *holds = type == IDataProvider::kShapeGroupWithTextbox || type == IDataProvider::kShapeTextbox;
  if (*holds) return NO_ERROR;
  return shapes->GetTextboxStoryByID(static_cast<DomainType>(story), spid, holds, nullptr);
}

BrmResult DSpa::DeleteAt(uint32_t index) {
  if (index >= GetCount()) return wdmErrEntryIndexOutOfRange;
  wdSPA anchor;
  BrmResult result = GetPointByIndex(index, nullptr, &anchor);
  if (result != NO_ERROR) return result;
  // The plex's kind tells which set it serves; the message names the text-box story, not the one
  // holding the anchor.
  const uint32_t story = GetDataKind() == DShapeMgr::kHeaderAnchorKind ? kDomainHeaderTextbox : kDomainTextbox;
  bool holdsText = false;
  result = HoldsTextboxStory(story, anchor.spid, &holdsText);
  if (result != NO_ERROR) return result;
  if (holdsText) {
    auto* message = new (std::nothrow) DDeleteTxbxMessage(story);
    if (message == nullptr) return wdmErrMemoryError;
    result = message->GetIdentifiers().AddItem(static_cast<uint32_t>(anchor.spid));
    if (result == NO_ERROR && listeners != nullptr) result = listeners->BroadcastMessage(kChannelDeletion, message);
    // Released on success and on failure alike, before the result is looked at.
    message->Release();
    if (result != NO_ERROR) return result;
  }
  // Reached only once the announcement went through, so a failure leaves the anchor in place.
  return DPointPlex::DeleteAt(index);
}

}  // namespace lettrino
