// Model-based: several stream buffers over one table stream take random insertions, removals and
// flushes; after every flush of all of them each pair of the file information block equals a model
// of the structures' positions and lengths. Shift notices reach the other buffers as the model's
// data messenger passes them on.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "lettrino-engine/store/DDataObject.h"
#include "lettrino-engine/store/DFib.h"
#include "lettrino-engine/store/DStream.h"
#include "package/messages/DListenerManager.h"
#include "package/messages/MessageTypes.h"
#include "package/stream/DStreamBuffer.h"
#include "package/stream/DStreamNotifyMessage.h"
#include "platform/core/DByteView.h"

namespace lettrino {
namespace {

// A structure of the table stream: a buffer over its bytes, moved when bytes before it move.
class Window : public DDataObject {
 public:
  BrmResult Flush() override { return buffer.Flush(); }
  BrmResult ShiftDataPosition(unsigned position, int delta, const IBrmShiftStream* stream) override {
    return stream == stream_ ? buffer.UpdateLocation(position, delta) : NO_ERROR;
  }
  DStreamBuffer buffer;
  const IBrmShiftStream* stream_ = nullptr;
  uint32_t kind = 0;
};

class Forwarder : public IListener {
 public:
  BrmResult HandleMessage(uint32_t channel, IMessage* message) override {
    (void)channel;
    if (message->GetType() != kMessageShiftNotify) return NO_ERROR;
    auto* notice = static_cast<DStreamNotifyMessage*>(message);
    for (Window* w : windows) {
      BrmResult result = w->ShiftDataPosition(notice->GetOrigin(), notice->GetChange(), notice->GetStream());
      if (result != NO_ERROR) return result;
    }
    return NO_ERROR;
  }
  std::vector<Window*> windows;
};

DStream* NewStream(const std::vector<uint8_t>& bytes) {
  auto* stream = new DStream;
  VFile* file = stream->GetFile();
  EXPECT_EQ(file->Init(), NO_ERROR);
  EXPECT_EQ(file->Create(), NO_ERROR);
  EXPECT_EQ(file->Open(VFile::kReadWrite), NO_ERROR);
  unsigned written = 0;
  if (!bytes.empty()) EXPECT_EQ(file->Write(static_cast<unsigned>(bytes.size()), bytes.data(), &written), NO_ERROR);
  return stream;
}

struct Structure {
  uint32_t pair;  // a defined pair, or 93 + e for extended pair e
  int64_t pos;
  int64_t len;
};

struct ModelCase {
  uint32_t seed;
  uint32_t bufferSize;
};

class FibNoticeModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(FibNoticeModel, PairsFollowEveryInsertionAndRemoval) {
  std::mt19937 random(GetParam().seed);
  // The table stream: structures laid out one after another from 100, with gaps.
  const uint32_t kinds[] = {1, 2, 3, 6, 11, 12, 13, 15, 22, 31, 33, 40, 73, 91};
  std::vector<Structure> model;
  int64_t at = 100;
  for (uint32_t kind : kinds) {
    const int64_t len = 20 + random() % 300;
    model.push_back({kind, at, len});
    at += len + random() % 40;
  }
  model.push_back({93 + 5, at, 64});  // an extended pair holding a structure too
  at += 64;
  std::vector<uint8_t> table(static_cast<size_t>(at) + 50);
  for (uint8_t& b : table) b = static_cast<uint8_t>(random());

  std::vector<uint8_t> word(898 + 8 * 27, 0);
  DByteWriter w(word.data(), word.size());
  w.Put16(0, DFib::kIdentWord97);
  w.Put16(152, 120);
  for (const Structure& s : model) {
    const size_t offset = s.pair < 93 ? 154 + 8 * s.pair : 898 + 8 * (s.pair - 93);
    w.Put32(offset, static_cast<uint32_t>(s.pos));
    w.Put32(offset + 4, static_cast<uint32_t>(s.len));
  }
  // Exempt pairs sit among the structures and never move.
  const uint32_t exemptAt = 500;
  for (uint32_t pair : {77u, 78u, 79u}) w.Put32(154 + 8 * pair, exemptAt);
  w.Put32(898 + 8 * 26, exemptAt);
  w.Put32(898 + 8 * 26 + 4, 10);

  DStream* wordStream = NewStream(word);
  DStream* tableStream = NewStream(table);
  DFib fib;
  ASSERT_EQ(fib.Read(wordStream, 0), NO_ERROR);
  DListenerManager listeners;
  Forwarder forwarder;
  ASSERT_EQ(listeners.RegisterListener(kChannelStreamShift, &fib), NO_ERROR);
  ASSERT_EQ(listeners.RegisterListener(kChannelStreamShift, &forwarder), NO_ERROR);
  std::vector<std::unique_ptr<Window>> windows;
  for (const Structure& s : model) {
    if (s.pair >= 93) continue;
    windows.push_back(std::make_unique<Window>());
    Window& window = *windows.back();
    window.kind = s.pair;
    window.stream_ = tableStream;
    ASSERT_EQ(window.buffer.Load(tableStream, &listeners, s.pair, static_cast<uint32_t>(s.pos),
                                 static_cast<uint32_t>(s.len), GetParam().bufferSize, 90),
              NO_ERROR);
    forwarder.windows.push_back(&window);
  }

  // A buffer over the "WordDocument" stream behind the block: notices about the table stream leave
  // it where it is.
  Window wordWindow;
  wordWindow.stream_ = wordStream;
  ASSERT_EQ(wordWindow.buffer.Load(wordStream, &listeners, 77, 100, 20, 512, 90), NO_ERROR);
  forwarder.windows.push_back(&wordWindow);

  auto check = [&](int step) {
    SCOPED_TRACE(step);
    for (const Structure& s : model) {
      uint32_t fc = 0, lcb = 0;
      if (s.pair < 93) fib.get_fc_lcb(static_cast<IFib::FcLcbDefined>(s.pair), &fc, &lcb);
      else fib.get_fc_lcb(static_cast<IFib::FcLcbExtended>(s.pair - 93), &fc, &lcb);
      EXPECT_EQ(fc, s.pos) << s.pair;
      EXPECT_EQ(lcb, s.len) << s.pair;
    }
    for (uint32_t pair : {77u, 78u, 79u}) EXPECT_EQ(fib.GetDataPos(pair), exemptAt);
    uint32_t fc = 0, lcb = 0;
    fib.get_fc_lcb(static_cast<IFib::FcLcbExtended>(26), &fc, &lcb);
    EXPECT_EQ(fc, exemptAt);
    EXPECT_EQ(lcb, 10u);
    EXPECT_EQ(wordWindow.buffer.GetOrigin(), 100u);
  };

  std::vector<int64_t> pending(model.size(), 0);
  for (int step = 0; step < 300; ++step) {
    const size_t index = random() % windows.size();
    Window& window = *windows[index];
    Structure& s = model[index];
    const int64_t len = s.len + pending[index];
    const uint32_t op = random() % 5;
    if (op < 2) {
      const uint32_t n = 1 + random() % 200;
      const uint32_t offset = random() % static_cast<uint32_t>(len + 1);
      std::vector<uint8_t> bytes(n, static_cast<uint8_t>(step));
      ASSERT_EQ(window.buffer.SetPosition(0, offset), NO_ERROR);
      ASSERT_EQ(window.buffer.InsertData(n, bytes.data()), NO_ERROR);
      pending[index] += n;
    } else if (op < 4 && len > 1) {
      // A structure never becomes empty: an empty one is not found by its position.
      const uint32_t n = 1 + random() % static_cast<uint32_t>(len - 1);
      const uint32_t offset = random() % static_cast<uint32_t>(len - n + 1);
      ASSERT_EQ(window.buffer.SetPosition(0, offset), NO_ERROR);
      ASSERT_EQ(window.buffer.RemoveData(n), NO_ERROR);
      pending[index] -= n;
    } else {
      for (auto& each : windows) ASSERT_EQ(each->buffer.Flush(), NO_ERROR);
      int64_t moved = 0;
      for (size_t i = 0; i < model.size(); ++i) {
        model[i].pos += moved;
        model[i].len += pending[i];
        moved += pending[i];
        pending[i] = 0;
      }
      check(step);
      if (HasFailure()) break;
    }
  }
  windows.clear();
  forwarder.windows.clear();
  listeners.UnregisterListener(kChannelStreamShift, &forwarder);
  listeners.UnregisterListener(kChannelStreamShift, &fib);
  wordStream->GetFile()->Destroy();
  tableStream->GetFile()->Destroy();
  wordStream->ReleaseStream();
  tableStream->ReleaseStream();
}

INSTANTIATE_TEST_SUITE_P(Buffers, FibNoticeModel,
                         ::testing::Values(ModelCase{1, 512}, ModelCase{2, 512}, ModelCase{3, 4096},
                                           ModelCase{4, 40960}, ModelCase{5, 1024}));

}  // namespace
}  // namespace lettrino
