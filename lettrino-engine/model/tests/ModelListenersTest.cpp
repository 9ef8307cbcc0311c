// The word models' listeners: registered on their channels in order, unregistered exactly, and a
// second registration replaces the first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lettrino-engine/model/ModelListeners.h"
#include "package/messages/DListenerManager.h"
#include "package/messages/DMessage.h"
#include "package/messages/IListener.h"
#include "package/messages/MessageTypes.h"

namespace lettrino {
namespace {

// Writes its name and the channel of every message it hears into the shared journal.
class Journal : public IListener {
 public:
  Journal(std::vector<std::string>* heard, const char* name) : heard(heard), name(name) {}
  BrmResult HandleMessage(uint32_t channel, IMessage*) override {
    heard->push_back(name + std::string(":") + std::to_string(channel));
    return NO_ERROR;
  }

 private:
  std::vector<std::string>* heard;
  const char* name;
};

class Note : public DMessage {
 public:
  Note() : DMessage(1) {}
  ~Note() override = default;
};

struct ListenerBench {
  std::vector<std::string> heard;
  Journal fib{&heard, "fib"}, queue{&heard, "queue"}, messenger{&heard, "messenger"};
  Journal mainStream{&heard, "main"}, tableStream{&heard, "table"};
  DListenerManager manager;
  // Everything heard on the three channels, in order.
  std::vector<std::string> Hear() {
    heard.clear();
    for (uint32_t channel : {kChannelDeletion, kChannelStreamShift, kChannelChange}) {
      Note note;
      manager.BroadcastMessage(channel, &note);
    }
    return heard;
  }
};

TEST(ModelListeners, RegisterInTheirOrderAndUnregisterExactly) {
  ListenerBench b;
  ModelListeners listeners;
  ASSERT_EQ(listeners.Register(&b.manager, &b.fib, &b.queue, &b.messenger, {&b.mainStream, nullptr, &b.tableStream}),
            NO_ERROR);
  EXPECT_TRUE(listeners.IsListening());
  EXPECT_EQ(b.Hear(), (std::vector<std::string>{"queue:2001", "fib:2002", "messenger:2002", "main:2002", "table:2002",
                                                "messenger:2003"}));
  // Registering again replaces the first registration.
  ASSERT_EQ(listeners.Register(&b.manager, &b.fib, &b.queue, &b.messenger, {}), NO_ERROR);
  EXPECT_EQ(b.Hear(), (std::vector<std::string>{"queue:2001", "fib:2002", "messenger:2002", "messenger:2003"}));
  listeners.Unregister(&b.manager);
  EXPECT_FALSE(listeners.IsListening());
  EXPECT_TRUE(b.Hear().empty());
}

TEST(ModelListeners, WithoutAManagerNothingIsRegistered) {
  ListenerBench b;
  ModelListeners listeners;
  EXPECT_EQ(listeners.Register(nullptr, &b.fib, &b.queue, &b.messenger, {}), generalErrNotInitialized);
  EXPECT_FALSE(listeners.IsListening());
  ASSERT_EQ(listeners.Register(&b.manager, &b.fib, &b.queue, &b.messenger, {}), NO_ERROR);
  // A manager gone with its extender: the registrations are only forgotten.
  listeners.Unregister(nullptr);
  EXPECT_FALSE(listeners.IsListening());
}

}  // namespace
}  // namespace lettrino
