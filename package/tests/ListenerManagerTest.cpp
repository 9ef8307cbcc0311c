/*
 * Checks how DListenerManager delivers messages while its listeners change the registrations, and
 * how DMessageQueue holds references. Scripted listeners write their names to a shared log, and
 * each broadcast case compares that log after two broadcasts: the first runs the scripted change,
 * the second shows the registrations it left behind. Messages count their own deletions, so the
 * tests can tell whether a reference was kept or dropped once too often.
 */
#include "package/messages/DListenerManager.h"
#include "package/messages/DMessage.h"
#include "package/messages/DMessageQueue.h"
#include "package/messages/MessageTypes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Names itself in a shared log when called, then runs its action (which may change the manager).
class ScriptedListener : public IListener {
 public:
  // The log is borrowed and has to outlive the listener.
  ScriptedListener(std::string name, std::vector<std::string>* log) : name(std::move(name)), log(log) {}
  BrmResult HandleMessage(uint32_t channel, IMessage* message) override {
    log->push_back(name);
    lastChannel = channel;
    lastType = message->GetType();
    if (action) {
      // Runs a local copy, because clearing the member would otherwise destroy the function that
      // is about to be called.
      std::function<void()> once = action;
      // With the action gone, the second broadcast shows only the effect of the first one's
      // change.
      if (actOnce) action = nullptr;
      once();
    }
    // Anything but NO_ERROR ends the broadcast, so later listeners of the channel are not called.
    return result;
  }
  std::string name;
  std::vector<std::string>* log;
  std::function<void()> action;
  bool actOnce = true;
  BrmResult result = NO_ERROR;
  uint32_t lastChannel = 0;
  unsigned lastType = 0;
};

// Reports its deletion through an outside counter, which can still be read after the object is
// gone.
class TestMessage : public DMessage {
 public:
  explicit TestMessage(uint32_t type, int* deleted) : DMessage(type), deleted(deleted) {}
  ~TestMessage() override { ++*deleted; }
  int* deleted;
};

// One scripted change to the registrations, with the calls expected during and after it.
struct BroadcastCase {
  const char* what;
  // Listeners A, B, C registered on 2002 in that order, D on 2001; the setup may change that and
  // give A (first called) an action.
  std::function<void(DListenerManager&, std::vector<ScriptedListener*>&)> arrange;
  std::vector<std::string> first;   // called by the first broadcast
  std::vector<std::string> second;  // called by a second broadcast
  BrmResult firstResult;
};

class ListenerBroadcast : public ::testing::TestWithParam<BroadcastCase> {};

// Sends the same message twice on one channel. The test holds the only reference throughout, so
// the count must be 1 after both broadcasts and the final Release must delete the message.
TEST_P(ListenerBroadcast, CallsTheListenersOfTheChannelInOrder) {
  const BroadcastCase& c = GetParam();
  std::vector<std::string> log;
  ScriptedListener a("A", &log), b("B", &log), cc("C", &log), d("D", &log), e("E", &log);
  // The cases address listeners by index, from 0 for A to 4 for E. E starts unregistered, so it is
  // called only if a case adds it.
  std::vector<ScriptedListener*> all{&a, &b, &cc, &d, &e};
  // Declared after the listeners, so it is destroyed before the objects it points to.
  DListenerManager manager;
  ASSERT_EQ(manager.RegisterListener(kChannelStreamShift, &a), NO_ERROR);
  ASSERT_EQ(manager.RegisterListener(kChannelStreamShift, &b), NO_ERROR);
  ASSERT_EQ(manager.RegisterListener(kChannelStreamShift, &cc), NO_ERROR);
  ASSERT_EQ(manager.RegisterListener(kChannelDeletion, &d), NO_ERROR);
  // Runs after the four registrations, so a record added here comes behind A, B and C. The actions
  // capture the manager and the list by reference, which holds because both broadcasts happen in
  // this function.
  c.arrange(manager, all);
  int deleted = 0;
  TestMessage* message = new TestMessage(kMessageShiftNotify, &deleted);
  EXPECT_EQ(manager.BroadcastMessage(kChannelStreamShift, message), c.firstResult) << c.what;
  EXPECT_EQ(log, c.first) << c.what;
  log.clear();
  // Clears a scripted error, so that the second broadcast reaches every listener still registered.
  for (ScriptedListener* l : all) l->result = NO_ERROR;
  EXPECT_EQ(manager.BroadcastMessage(kChannelStreamShift, message), NO_ERROR) << c.what;
  EXPECT_EQ(log, c.second) << c.what;
  EXPECT_EQ(message->GetRefCount(), 1u) << "the manager keeps no reference";
  message->Release();
  EXPECT_EQ(deleted, 1);
}

using V = std::vector<std::string>;
using L = std::vector<ScriptedListener*>;

INSTANTIATE_TEST_SUITE_P(
    Cases, ListenerBroadcast,
    ::testing::Values(
        BroadcastCase{"registration order, other channel not called", [](DListenerManager&, L&) {}, V{"A", "B", "C"},
                      V{"A", "B", "C"}, NO_ERROR},
        BroadcastCase{"an error stops the broadcast and is returned",
                      [](DListenerManager&, L& l) { l[1]->result = wdmErrBadDataListenerType; }, V{"A", "B"},
                      V{"A", "B", "C"}, wdmErrBadDataListenerType},
        BroadcastCase{"a listener registered on a lower channel during the broadcast",
                      [](DListenerManager& m, L& l) {
                        // Channel 1000 sorts below the one being broadcast. Even if the new record
                        // moves the others along, A must not be called twice.
                        l[0]->action = [&m, &l] { m.RegisterListener(1000, l[4]); };
                      },
                      V{"A", "B", "C"}, V{"A", "B", "C"}, NO_ERROR},
        BroadcastCase{"a listener unregistered from a lower channel during the broadcast",
                      [](DListenerManager& m, L& l) {
                        // The opposite shift: a record removed below the current channel must not
                        // make the broadcast skip C.
                        l[1]->action = [&m, &l] { m.UnregisterListener(kChannelDeletion, l[3]); };
                      },
                      V{"A", "B", "C"}, V{"A", "B", "C"}, NO_ERROR},
        BroadcastCase{"a listener registered on the same channel waits for the next broadcast",
                      [](DListenerManager& m, L& l) {
                        l[0]->action = [&m, &l] { m.RegisterListener(kChannelStreamShift, l[4]); };
                      },
                      V{"A", "B", "C"}, V{"A", "B", "C", "E"}, NO_ERROR},
        BroadcastCase{"a listener unregistering itself does not make the next one miss the message",
                      [](DListenerManager& m, L& l) {
                        // A removes its own record while being called; B, next in line, must still
                        // get the message.
                        l[0]->action = [&m, &l] { m.UnregisterListener(kChannelStreamShift, l[0]); };
                      },
                      V{"A", "B", "C"}, V{"B", "C"}, NO_ERROR},
        BroadcastCase{"a listener unregistering a later one of its channel: that one is not called",
                      [](DListenerManager& m, L& l) {
                        l[0]->action = [&m, &l] { m.UnregisterListener(kChannelStreamShift, l[1]); };
                      },
                      V{"A", "C"}, V{"A", "C"}, NO_ERROR},
        BroadcastCase{"a listener unregistering an earlier one of its channel",
                      [](DListenerManager& m, L& l) {
                        l[1]->action = [&m, &l] { m.UnregisterListener(kChannelStreamShift, l[0]); };
                      },
                      V{"A", "B", "C"}, V{"B", "C"}, NO_ERROR},
        BroadcastCase{"a listener unregistering itself and registering again is called once",
                      [](DListenerManager& m, L& l) {
                        // The new record goes to the end and waits for the next broadcast: the
                        // first run logs A, B, C rather than A, B, C, B, and the second logs A, C,
                        // B.
                        l[1]->action = [&m, &l] {
                          m.UnregisterListener(kChannelStreamShift, l[1]);
                          m.RegisterListener(kChannelStreamShift, l[1]);
                        };
                      },
                      V{"A", "B", "C"}, V{"A", "C", "B"}, NO_ERROR},
        BroadcastCase{"a listener registered twice is called twice; removing one record keeps the other",
                      [](DListenerManager& m, L& l) {
                        // This gives the records A, B, C, A. Unregistering A removes the earliest
                        // one, so the second broadcast logs B, C, A, and the later record is still
                        // called in the first.
                        m.RegisterListener(kChannelStreamShift, l[0]);
                        l[1]->action = [&m, &l] { m.UnregisterListener(kChannelStreamShift, l[0]); };
                      },
                      V{"A", "B", "C", "A"}, V{"B", "C", "A"}, NO_ERROR},
        BroadcastCase{"every listener of the channel unregisters itself",
                      [](DListenerManager& m, L& l) {
                        // The index is captured by value, since the actions run after the loop has
                        // ended. The second broadcast then finds no listener and still returns
                        // NO_ERROR.
                        for (int i = 0; i < 3; ++i)
                          l[i]->action = [&m, &l, i] { m.UnregisterListener(kChannelStreamShift, l[i]); };
                      },
                      V{"A", "B", "C"}, V{}, NO_ERROR}));

TEST(ListenerManager, RegistrationChecksItsArguments) {
  std::vector<std::string> log;
  ScriptedListener a("A", &log);
  DListenerManager manager;
  EXPECT_EQ(manager.RegisterListener(kChannelStreamShift, nullptr), generalErrInvalidParameter);
  EXPECT_FALSE(manager.IsListenerRegistered(kChannelStreamShift));
  ASSERT_EQ(manager.RegisterListener(kChannelStreamShift, &a), NO_ERROR);
  EXPECT_TRUE(manager.IsListenerRegistered(kChannelStreamShift));
  EXPECT_FALSE(manager.IsListenerRegistered(kChannelDeletion));
  // Unregistering needs the same pair of channel and listener as registering. A known listener on
  // the wrong channel is an error, and so is a second removal.
  EXPECT_EQ(manager.UnregisterListener(kChannelDeletion, &a), generalErrInvalidParameter);
  EXPECT_EQ(manager.UnregisterListener(kChannelStreamShift, nullptr), generalErrInvalidParameter);
  EXPECT_EQ(manager.UnregisterListener(kChannelStreamShift, &a), NO_ERROR);
  EXPECT_EQ(manager.UnregisterListener(kChannelStreamShift, &a), generalErrInvalidParameter);
  EXPECT_FALSE(manager.IsListenerRegistered(kChannelStreamShift));
  int deleted = 0;
  TestMessage* message = new TestMessage(kMessageSizeNotify, &deleted);
  EXPECT_EQ(manager.BroadcastMessage(kChannelStreamShift, message), NO_ERROR);
  message->Release();
  EXPECT_EQ(deleted, 1);
  // Only the first member decides the order. The records in the second check differ in the other
  // two members and still compare equal.
  EXPECT_EQ(DListenerFindCompare({1, nullptr, 0}, {2, nullptr, 0}), -1);
  EXPECT_EQ(DListenerFindCompare({2, nullptr, 0}, {2, &a, 5}), 0);
  EXPECT_EQ(DListenerFindCompare({3, nullptr, 0}, {2, nullptr, 0}), 1);
}

// The queue takes one reference for each message it receives. PopFront passes that reference to
// the caller, who has to release it; Clear and the destructor release those of messages still
// queued.
TEST(MessageQueue, KeepsMessagesInArrivalOrderWithOneReferenceEach) {
  DMessageQueue queue;
  uint32_t channel = 0;
  IMessage* popped = nullptr;
  EXPECT_TRUE(queue.IsEmpty());
  EXPECT_EQ(queue.PopFront(&channel, &popped), generalErrIndexOutOfRange);
  // A null message pointer is reported as such even though the queue is empty as well.
  EXPECT_EQ(queue.PopFront(&channel, nullptr), generalErrInvalidParameter);
  int deleted = 0;
  TestMessage* first = new TestMessage(kMessageDataChange, &deleted);
  TestMessage* second = new TestMessage(kMessageCursorChange, &deleted);
  DListenerManager manager;
  // The queue is itself a listener, so a broadcast can fill it.
  ASSERT_EQ(manager.RegisterListener(kChannelDataChange, &queue), NO_ERROR);
  ASSERT_EQ(manager.BroadcastMessage(kChannelDataChange, first), NO_ERROR);
  ASSERT_EQ(queue.HandleMessage(kChannelSelection, second), NO_ERROR);
  // One reference belongs to the test and one to the queue; the manager adds none.
  EXPECT_EQ(first->GetRefCount(), 2u);
  ASSERT_EQ(queue.PopFront(&channel, &popped), NO_ERROR);
  EXPECT_EQ(popped, first);
  EXPECT_EQ(channel, static_cast<uint32_t>(kChannelDataChange));
  popped->Release();
  EXPECT_EQ(first->GetRefCount(), 1u) << "the count is back to what it was before queueing";
  // The channel is optional, so null is accepted here, unlike for the message.
  ASSERT_EQ(queue.PopFront(nullptr, &popped), NO_ERROR);
  EXPECT_EQ(popped, second);
  popped->Release();
  EXPECT_TRUE(queue.IsEmpty());
  // Clear and destruction release what is left.
  ASSERT_EQ(queue.HandleMessage(kChannelSelection, second), NO_ERROR);
  ASSERT_EQ(queue.HandleMessage(kChannelSelection, first), NO_ERROR);
  queue.Clear();
  EXPECT_TRUE(queue.IsEmpty());
  {
    DMessageQueue other;
    ASSERT_EQ(other.HandleMessage(kChannelSelection, first), NO_ERROR);
  }
  EXPECT_EQ(first->GetRefCount(), 1u);
  first->Release();
  second->Release();
  // Both messages are gone after the test's own releases, so Clear left no reference on second
  // either.
  EXPECT_EQ(deleted, 2);
}

}  // namespace
