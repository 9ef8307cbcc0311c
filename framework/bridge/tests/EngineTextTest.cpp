// The helpers the programs share around their engine bridges: the two-pass text reads, the
// check-out guard and the information boxes' black text.
#include <gtest/gtest.h>

#include <QString>

#include <cstring>
#include <vector>

#include "framework/app/BlackRichText.h"
#include "framework/bridge/EngineCheckout.h"
#include "framework/bridge/EngineText.h"

namespace {

// A word-engine getter over a fixed text: answers the capacity needed, copies what fits and
// terminates it; records each call's capacity and whether it had a buffer and a needed place.
struct MeasuredText {
  QString text;
  // The answers of the two passes: firstResult when called without a buffer, secondResult when
  // called with one.
  uint32_t firstResult = 0;
  uint32_t secondResult = 0;
  // When not zero, it is reported in place of the true need, the text's length plus one.
  uint32_t neededOverride = 0;
  struct Call {
    bool buffer;
    uint32_t capacity;
    bool needed;
  };
  std::vector<Call> calls;

  uint32_t operator()(uint16_t* buffer, uint32_t capacity, uint32_t* needed) {
    calls.push_back({buffer != nullptr, capacity, needed != nullptr});
    // Filled in before any failure is returned, so a reader has to go by the result and not by
    // this number.
    if (needed != nullptr) *needed = neededOverride != 0 ? neededOverride : static_cast<uint32_t>(text.size()) + 1;
    if (buffer == nullptr) return firstResult;
    if (secondResult != 0) return secondResult;
    // One unit is kept for the terminator. The capacity must be at least 1, since 0 - 1 would wrap
    // round to the largest value and let the whole text through.
    uint32_t n = std::min<uint32_t>(capacity - 1, static_cast<uint32_t>(text.size()));
    std::memcpy(buffer, text.utf16(), n * 2);
    buffer[n] = 0;
    return 0;
  }
};

TEST(MeasuredEngineText, ReadsLengthThenText) {
  struct Case {
    const char* name;
    QString text;
    uint32_t firstResult;
    uint32_t secondResult;
    uint32_t neededOverride;
    uint32_t result;
    QString expected;  // what the output holds afterwards, from "unchanged"
    size_t calls;
  };
  // In the row of the grown text the first pass reports 4 units for "abcdef"; the second then
  // copies 3 characters and the terminator, giving "abc". 0x20000000 units lie above the reader's
  // limit, so it gives up after one call.
  const Case cases[] = {
      {"a name", "Liberation Serif", 0, 0, 0, 0, "Liberation Serif", 2},
      {"an empty text (capacity 1)", "", 0, 0, 0, 0, "", 2},
      {"a getter answering capacity 0", "", 0, 0, 0, 0, "", 2},
      {"the length fails", "x", 0x07370004, 0, 0, 0x07370004, "unchanged", 1},
      {"the text fails", "x", 0, 0x07370011, 0, 0x07370011, "unchanged", 2},
      {"a text grown between the passes is cut", "abcdef", 0, 0, 4, 0, "abc", 2},
      {"a capacity beyond reason is a memory error", "x", 0, 0, 0x20000000, 0x07370001, "unchanged", 1},
  };
  for (const Case& c : cases) {
    MeasuredText getter{c.text, c.firstResult, c.secondResult, c.neededOverride, {}};
    QString out = "unchanged";
    // Passed by reference because std::function stores a copy of its callable; the calls would
    // otherwise be recorded in that copy and the list here would stay empty.
    uint32_t result = readMeasuredEngineText(std::ref(getter), &out);
    EXPECT_EQ(c.result, result) << c.name;
    EXPECT_EQ(c.expected, out) << c.name;
    // Stops the test on a wrong count, as the lines below index into the list.
    ASSERT_EQ(c.calls, getter.calls.size()) << c.name;
    EXPECT_FALSE(getter.calls[0].buffer) << c.name;
    EXPECT_TRUE(getter.calls[0].needed) << c.name;
    if (c.calls == 2) {
      EXPECT_TRUE(getter.calls[1].buffer) << c.name;
      EXPECT_FALSE(getter.calls[1].needed) << c.name;
      EXPECT_GE(getter.calls[1].capacity, 1u) << c.name;
    }
  }
}

TEST(WholeEngineText, AsksTheLengthThenReadsAsFarAsCopied) {
  const QString text = "Sheet1";
  // Here the capacity leaves out the terminator and comes back as the full length. The first pass
  // has capacity 0, so it writes just the terminator into its single unit and answers 6; the
  // second reads with 6.
  auto get = [&](uint16_t* buffer, uint16_t* capacity) {
    uint16_t n = std::min<uint16_t>(*capacity, static_cast<uint16_t>(text.size()));
    std::memcpy(buffer, text.utf16(), n * 2);
    buffer[n] = 0;
    *capacity = static_cast<uint16_t>(text.size());
    return 0u;
  };
  QString out;
  EXPECT_EQ(0u, readWholeEngineText(get, &out));
  EXPECT_EQ(text, out);
  // With capacity 3 the getter copies "She" but answers 6, so the reader has to cut the length
  // back to 3.
  EXPECT_EQ(0u, readEngineText(3, get, &out));
  EXPECT_EQ("She", out);
}

// A bridge with the check-out protocol and a count of the holds.
struct CountingBridge {
  int engineObject = 0;
  int* engine = &engineObject;
  int holds = 0;
  // A null engine takes no hold, so there is nothing to give back afterwards.
  int* lockEngine() {
    if (engine == nullptr) return nullptr;
    ++holds;
    return engine;
  }
  void unlockEngine(int** handle) {
    // A foreign handle, or one with no hold open, changes nothing. The caller's handle is cleared
    // when the last hold goes; with two open, the first release leaves it set.
    if (handle == nullptr || *handle != engine || holds == 0) return;
    if (--holds == 0) *handle = nullptr;
  }
};

TEST(EngineCheckoutGuard, GivesTheHoldBackOnLeaving) {
  CountingBridge bridge;
  {
    EngineCheckout checkout(&bridge);
    EXPECT_TRUE(checkout.held());
    EXPECT_EQ(&bridge.engineObject, checkout.engine());
    EXPECT_EQ(1, bridge.holds);
  }
  // The guard's destructor ran at the end of the block and released the hold.
  EXPECT_EQ(0, bridge.holds);

  CountingBridge empty;
  empty.engine = nullptr;
  EngineCheckout none(&empty);
  EXPECT_FALSE(none.held());
  // The bridge type is spelled out because it cannot be deduced from nullptr.
  EngineCheckout<CountingBridge> noBridge(nullptr);
  EXPECT_FALSE(noBridge.held());
}

TEST(BlackRichTextBox, BlackAndEscaped) {
  // The quotes are escaped as well as the angle brackets and the ampersand, and the ampersands of
  // the new entities are not escaped again.
  EXPECT_EQ("<font color=\"black\">a &lt;b&gt; &amp; &quot;c&quot;</font>", blackRichText("a <b> & \"c\""));
}

}  // namespace
