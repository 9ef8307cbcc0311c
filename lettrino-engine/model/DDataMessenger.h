// Fans the model's notifications out to every stored structure of a document, in one fixed order
// in which the save state comes last, so that the others still see the number of the change being
// ended, undone or redone. It listens on channels 2002 (stream shifts) and 2003 (changes).
#pragma once

#include <cstdint>

#include "package/messages/IListener.h"
#include "platform/core/ResultCodes.h"

class IBrmShiftStream;

namespace lettrino {

class DDataObject;

class DDataMessenger : public IListener {
 public:
  DDataMessenger() = default;
  ~DDataMessenger() override = default;
  DDataMessenger(const DDataMessenger&) = delete;
  DDataMessenger& operator=(const DDataMessenger&) = delete;

  // The array is not owned; null entries are skipped.
  BrmResult Init(DDataObject** objects, uint32_t count);

  BrmResult SendCheckDataNotification();
  BrmResult SendFlushNotification();
  BrmResult SendStartChangeNotification();
  BrmResult SendEndChangeNotification();
  BrmResult SendUndoNotification();
  BrmResult SendRedoNotification();
  BrmResult SendFlushChangeFileNotification();
  BrmResult SendResetChangeFileNotification();
  BrmResult SendTruncateChangeFileNotification();
  BrmResult SendUnLoadNotification(bool remove);
  BrmResult SendShiftNotification(unsigned position, int delta, const IBrmShiftStream* stream);
  void SendVerifyNotification();
  // Deletes every object and clears its entry.
  void DestroyObjects();

  BrmResult HandleMessage(uint32_t channel, IMessage* message) override;

 private:
  template <typename Call>
  BrmResult Notify(Call call);

  DDataObject** objects = nullptr;
  uint32_t count = 0;
};

}  // namespace lettrino
