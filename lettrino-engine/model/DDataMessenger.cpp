/*
 * Passes each notification to an array of data objects in order, stopping at the first one that
 * reports an error. The Send methods differ only in the call they hand to Notify, and
 * HandleMessage turns incoming messages into some of those same calls. Init has to supply the
 * array first; until then there is nothing to walk.
 */
#include "lettrino-engine/model/DDataMessenger.h"

#include "lettrino-engine/store/DDataObject.h"
#include "package/messages/MessageTypes.h"
#include "package/stream/DShiftNotifyMessage.h"

namespace lettrino {

// The array is kept by pointer, so it must outlive its use here. A null array forces the count to
// 0, which keeps the loops from indexing it.
BrmResult DDataMessenger::Init(DDataObject** newObjects, uint32_t newCount) {
  objects = newObjects;
  count = newObjects != nullptr ? newCount : 0;
  return NO_ERROR;
}

// In array order, the count read again before each step; the first failure ends the walk.
template <typename Call>
BrmResult DDataMessenger::Notify(Call call) {
  for (uint32_t i = 0; i < count; ++i) {
    // Empty slots are allowed, and DestroyObjects leaves them behind.
    if (objects[i] == nullptr) continue;
    BrmResult result = call(objects[i]);
    if (result != NO_ERROR) return result;
  }
  return NO_ERROR;
}

BrmResult DDataMessenger::SendCheckDataNotification() {
  return Notify([](DDataObject* o) { return o->CheckData(); });
}
BrmResult DDataMessenger::SendFlushNotification() {
  return Notify([](DDataObject* o) { return o->Flush(); });
}
BrmResult DDataMessenger::SendStartChangeNotification() {
  return Notify([](DDataObject* o) { return o->StartChange(); });
}
BrmResult DDataMessenger::SendEndChangeNotification() {
  return Notify([](DDataObject* o) { return o->EndChange(); });
}
BrmResult DDataMessenger::SendUndoNotification() {
  return Notify([](DDataObject* o) { return o->Undo(); });
}
BrmResult DDataMessenger::SendRedoNotification() {
  return Notify([](DDataObject* o) { return o->Redo(); });
}
BrmResult DDataMessenger::SendFlushChangeFileNotification() {
  return Notify([](DDataObject* o) { return o->FlushChangeFile(); });
}
BrmResult DDataMessenger::SendResetChangeFileNotification() {
  return Notify([](DDataObject* o) { return o->ResetChangeFile(); });
}
BrmResult DDataMessenger::SendTruncateChangeFileNotification() {
  return Notify([](DDataObject* o) { return o->TruncateChangeFile(); });
}
BrmResult DDataMessenger::SendUnLoadNotification(bool remove) {
  return Notify([remove](DDataObject* o) { return o->UnLoad(remove); });
}
BrmResult DDataMessenger::SendShiftNotification(unsigned position, int delta, const IBrmShiftStream* stream) {
  return Notify([=](DDataObject* o) { return o->ShiftDataPosition(position, delta, stream); });
}

void DDataMessenger::SendVerifyNotification() {
  // The callback reports success whatever Verify does, so the walk reaches every object.
  Notify([](DDataObject* o) {
    o->Verify();
    return NO_ERROR;
  });
}

// Deletes the objects but not the array. The count stays, and the cleared slots make later
// notifications skip them and a second call harmless.
void DDataMessenger::DestroyObjects() {
  for (uint32_t i = 0; i < count; ++i) {
    delete objects[i];
    objects[i] = nullptr;
  }
}

BrmResult DDataMessenger::HandleMessage(uint32_t channel, IMessage* message) {
  (void)channel;
  if (message == nullptr) return generalErrInvalidParameter;
  switch (message->GetType()) {
    case kMessageShiftNotify: {
      // The cast relies on the type value alone, so only a DShiftNotifyMessage may carry this
      // type.
      auto* shift = static_cast<DShiftNotifyMessage*>(message);
      return SendShiftNotification(shift->GetOrigin(), shift->GetChange(), shift->GetStream());
    }
    // Accepted without telling the objects, whereas an unlisted type is an error.
    case kMessageSizeNotify:
      return NO_ERROR;
    case kMessageFlushNotify:
      return SendFlushNotification();
    case kMessageStartChangeNotify:
      return SendStartChangeNotification();
    case kMessageEndChangeNotify:
      return SendEndChangeNotification();
    default:
      return wdmErrBadDataListenerType;
  }
}

}  // namespace lettrino
