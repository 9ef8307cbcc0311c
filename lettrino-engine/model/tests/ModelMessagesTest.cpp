/*
 * Checks the queue that merges deletion messages and the messenger that passes notifications on to
 * a list of data objects. Deletions go in through Send, are merged with what the queue already
 * holds for the same story, and come out of PopFront in order of first arrival with a reference
 * that the test releases. On the messenger side, LoggingObject instances write to one shared
 * string, so a single comparison shows both which operations ran and in what order. Messages are
 * reference counted, while the objects in the messenger's list are plain pointers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lettrino-engine/model/ChangeNotifyMessages.h"
#include "lettrino-engine/model/DDataMessenger.h"
#include "lettrino-engine/model/DDeleteQueue.h"
#include "lettrino-engine/model/DeleteMessages.h"
#include "lettrino-engine/store/DDataObject.h"
#include "package/stream/DShiftNotifyMessage.h"
#include "package/stream/DSizeNotifyMessage.h"

namespace lettrino {
namespace {

// Queues a message the way a sender does: made with one reference, handed over, released.
template <typename Message>
BrmResult Send(DDeleteQueue* queue, Message* message) {
  // The queue has to take its own reference here, because the release below gives up the sender's
  // and the tests still read the merged message after popping it.
  BrmResult result = queue->HandleMessage(kChannelDeletion, message);
  message->Release();
  return result;
}

TEST(DeleteQueue, CoalescesDeletionsOfOneStory) {
  DDeleteQueue queue;
  // Two adjacent footnotes, the later one deleted first; then a comment.
  ASSERT_EQ(Send(&queue, new DDeleteMessage(kDomainFootnote, 20, 30)), NO_ERROR);
  ASSERT_EQ(Send(&queue, new DDeleteMessage(kDomainComment, 5, 9)), NO_ERROR);
  ASSERT_EQ(Send(&queue, new DDeleteMessage(kDomainFootnote, 12, 20)), NO_ERROR);
  ASSERT_EQ(Send(&queue, new DDeleteMessage(kDomainComment, 9, 14)), NO_ERROR);
  // The four deletions leave two entries, one per story: 20..30 with 12..20 becomes 12..30, and
  // 5..9 with 9..14 becomes 5..14.
  ASSERT_EQ(queue.GetCount(), 2u);
  IMessage* message = nullptr;
  ASSERT_EQ(queue.PopFront(nullptr, &message), NO_ERROR);
  auto* footnotes = static_cast<DDeleteMessage*>(message);
  EXPECT_EQ(footnotes->GetStory(), 1u);
  EXPECT_EQ(footnotes->GetStart(), 12u);
  EXPECT_EQ(footnotes->GetEnd(), 30u);
  message->Release();
  ASSERT_EQ(queue.PopFront(nullptr, &message), NO_ERROR);
  auto* comments = static_cast<DDeleteMessage*>(message);
  EXPECT_EQ(comments->GetStart(), 5u);
  EXPECT_EQ(comments->GetEnd(), 14u);
  message->Release();
}

TEST(DeleteQueue, CoalescesTextBoxesAndHeaders) {
  DDeleteQueue queue;
  auto* first = new DDeleteTxbxMessage(kDomainTextbox);
  first->GetIdentifiers().AddItem(4);
  ASSERT_EQ(Send(&queue, first), NO_ERROR);
  auto* second = new DDeleteTxbxMessage(kDomainTextbox);
  second->GetIdentifiers().AddItem(9);
  ASSERT_EQ(Send(&queue, second), NO_ERROR);
  // An empty identifier list adds nothing and reads nothing.
  ASSERT_EQ(Send(&queue, new DDeleteTxbxMessage(kDomainTextbox)), NO_ERROR);
  // Headers of sections 3 and then 2 (growing backwards), then 4 (forwards).
  ASSERT_EQ(Send(&queue, new DDeleteHeaderMessage(kDomainHeader, 50, 60, 3)), NO_ERROR);
  // The range grows from 50..60 to 40..60 and then to 40..70, while the first section drops from 3
  // to 2 and the section count ends at 3, for sections 2, 3 and 4.
  ASSERT_EQ(Send(&queue, new DDeleteHeaderMessage(kDomainHeader, 40, 50, 2)), NO_ERROR);
  ASSERT_EQ(Send(&queue, new DDeleteHeaderMessage(kDomainHeader, 60, 70, 4)), NO_ERROR);
  // A deletion of another class in a story already queued is refused rather than misread.
  EXPECT_EQ(Send(&queue, new DDeleteMessage(kDomainTextbox, 1, 2)), generalErrInvalidParameter);
  ASSERT_EQ(queue.GetCount(), 2u);

  IMessage* message = nullptr;
  ASSERT_EQ(queue.PopFront(nullptr, &message), NO_ERROR);
  DList<uint32_t>& ids = static_cast<DDeleteTxbxMessage*>(message)->GetIdentifiers();
  ASSERT_EQ(ids.GetCount(), 2u);
  uint32_t id = 0;
  ids.GetItem(1, &id);
  EXPECT_EQ(id, 9u);
  message->Release();
  ASSERT_EQ(queue.PopFront(nullptr, &message), NO_ERROR);
  auto* headers = static_cast<DDeleteHeaderMessage*>(message);
  EXPECT_EQ(headers->GetStart(), 40u);
  EXPECT_EQ(headers->GetEnd(), 70u);
  EXPECT_EQ(headers->GetSection(), 2u);
  EXPECT_EQ(headers->GetSectionCount(), 3u);
  message->Release();
  EXPECT_TRUE(queue.IsEmpty());
}

TEST(DeleteQueue, RefusesMessagesThatAreNoDeletions) {
  DDeleteQueue queue;
  EXPECT_EQ(Send(&queue, new DFlushNotifyMessage()), wdmErrBadDataListenerType);
  // Null goes straight to HandleMessage, since Send would call Release on it.
  EXPECT_EQ(queue.HandleMessage(kChannelDeletion, nullptr), generalErrInvalidParameter);
  EXPECT_TRUE(queue.IsEmpty());
}

// Names itself in a shared log for every operation; fails the one it is told to.
class LoggingObject : public DDataObject {
 public:
  LoggingObject(char name, std::string* log) : name(name), log(log) {}
  BrmResult Flush() override { return Note('f'); }
  BrmResult StartChange() override { return Note('s'); }
  BrmResult EndChange() override { return Note('e'); }
  BrmResult Undo() override { return Note('u'); }
  BrmResult Redo() override { return Note('r'); }
  BrmResult CheckData() override { return Note('c'); }
  BrmResult ResetChangeFile() override { return Note('z'); }
  BrmResult TruncateChangeFile() override { return Note('t'); }
  BrmResult FlushChangeFile() override { return Note('F'); }
  BrmResult UnLoad(bool remove) override { return Note(remove ? 'X' : 'x'); }
  BrmResult ShiftDataPosition(unsigned position, int delta, const IBrmShiftStream*) override {
    shifted = std::to_string(position) + "/" + std::to_string(delta);
    return Note('>');
  }
  void Verify() override { Note('v'); }
  // Appends two characters, the object's name and the operation's letter, before the result is
  // decided, so a failing call still shows in the log.
  BrmResult Note(char what) {
    *log += name;
    *log += what;
    return what == failOn ? wdmErrUnknown : NO_ERROR;
  }
  char name;
  std::string* log;
  // Zero matches none of the operation letters, so an object succeeds until a test sets this.
  char failOn = 0;
  std::string shifted;
};

TEST(DataMessenger, NotifiesEveryObjectInOrderSkippingNulls) {
  std::string log;
  LoggingObject a('A', &log);
  LoggingObject b('B', &log);
  // The null in the middle is counted in the length of 3 and must be passed over, with B still
  // reached.
  DDataObject* objects[] = {&a, nullptr, &b};
  DDataMessenger messenger;
  ASSERT_EQ(messenger.Init(objects, 3), NO_ERROR);
  struct Case {
    uint32_t type;
    BrmResult result;
    std::string log;
  };
  auto* shift = new DShiftNotifyMessage();
  shift->Set(40, -3, nullptr, 33);
  auto* size = new DSizeNotifyMessage();
  auto* flush = new DFlushNotifyMessage();
  auto* start = new DStartChangeNotifyMessage();
  auto* end = new DEndChangeNotifyMessage();
  EXPECT_EQ(messenger.HandleMessage(kChannelStreamShift, shift), NO_ERROR);
  EXPECT_EQ(a.shifted, "40/-3");
  // The size message is accepted on the same channel yet adds nothing to the log: after A>B> the
  // next letters are those of the flush.
  EXPECT_EQ(messenger.HandleMessage(kChannelStreamShift, size), NO_ERROR);
  EXPECT_EQ(messenger.HandleMessage(kChannelChange, flush), NO_ERROR);
  EXPECT_EQ(messenger.HandleMessage(kChannelChange, start), NO_ERROR);
  EXPECT_EQ(messenger.HandleMessage(kChannelChange, end), NO_ERROR);
  EXPECT_EQ(log, "A>B>AfBfAsBsAeBe");
  // The messenger leaves the caller's reference alone, so the test gives up the one it made each
  // message with.
  for (DMessage* m : std::vector<DMessage*>{shift, size, flush, start, end}) m->Release();

  auto* other = new DDeleteMessage(kDomainFootnote, 0, 1);
  EXPECT_EQ(messenger.HandleMessage(kChannelChange, other), wdmErrBadDataListenerType);
  other->Release();

  log.clear();
  EXPECT_EQ(messenger.SendUndoNotification(), NO_ERROR);
  EXPECT_EQ(messenger.SendRedoNotification(), NO_ERROR);
  EXPECT_EQ(messenger.SendCheckDataNotification(), NO_ERROR);
  EXPECT_EQ(messenger.SendResetChangeFileNotification(), NO_ERROR);
  EXPECT_EQ(messenger.SendTruncateChangeFileNotification(), NO_ERROR);
  EXPECT_EQ(messenger.SendFlushChangeFileNotification(), NO_ERROR);
  EXPECT_EQ(messenger.SendUnLoadNotification(true), NO_ERROR);
  messenger.SendVerifyNotification();
  // A comes before B for each operation, and X rather than x shows that the true given to
  // SendUnLoadNotification reached UnLoad.
  EXPECT_EQ(log, "AuBuArBrAcBcAzBzAtBtAFBFAXBXAvBv");

  // The first failure ends the walk and comes back.
  log.clear();
  a.failOn = 'u';
  EXPECT_EQ(messenger.SendUndoNotification(), wdmErrUnknown);
  EXPECT_EQ(log, "Au");
}

TEST(DataMessenger, DestroyObjectsDeletesAndClears) {
  std::string log;
  // Allocated with new because DestroyObjects deletes it; an object on the stack must not be given
  // to that call.
  DDataObject* objects[] = {new LoggingObject('A', &log), nullptr};
  DDataMessenger messenger;
  ASSERT_EQ(messenger.Init(objects, 2), NO_ERROR);
  messenger.DestroyObjects();
  // The caller's own array is cleared, so the messenger works on that array and not on a copy, and
  // the array must live as long as the messenger uses it.
  EXPECT_EQ(objects[0], nullptr);
  // With both slots null the walk visits nothing and still succeeds.
  EXPECT_EQ(messenger.SendFlushNotification(), NO_ERROR);
  EXPECT_EQ(log, "");
}

}  // namespace
}  // namespace lettrino
