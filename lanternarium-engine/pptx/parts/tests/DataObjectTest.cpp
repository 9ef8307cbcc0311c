// The data object over its stream buffer: the buffer's size clamped at load, no notice sent on any
// channel, and random journalled edits in random changes undone and redone through reloads of the part
// object, abandoned lines of changes included.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lanternarium-engine/pptx/parts/DXmlChangeTracker.h"
#include "lanternarium-engine/pptx/parts/tests/PartFixture.h"
#include "package/messages/DListenerManager.h"

namespace {

using lanternarium::DXmlStream;
using lanternarium::parts_test::Lines;
using lanternarium::parts_test::NotingPart;
using lanternarium::parts_test::PartBench;
using lanternarium::parts_test::PartBytes;
using lanternarium::parts_test::ReadChangeFiles;

constexpr const char* kBufferSlide = "ppt/slides/slide1.xml";

struct CountingListener final : IListener {
  int heard = 0;
  BrmResult HandleMessage(uint32_t, IMessage*) override {
    ++heard;
    return NO_ERROR;
  }
};

}  // namespace

TEST(PartBuffer, LoadClampsTheBufferSize) {
  PartBench bench;
  DXmlStream* stream = bench.CheckOut(kBufferSlide);
  const struct {
    uint32_t asked;
    uint32_t given;
  } cases[] = {{100, 512}, {0x7FFF7FFF, 40960}, {50000, 40960}, {40960, 40960}, {512, 512}, {4096, 4096}};
  for (const auto& c : cases) {
    DStreamBuffer buffer;
    ASSERT_EQ(buffer.Load(stream, nullptr, 0x7FFF7FFF, 0, 100, c.asked, 150), NO_ERROR);
    EXPECT_EQ(buffer.GetBufferSize(), c.given) << c.asked;
    EXPECT_EQ(buffer.GetRefillAmount(), c.given) << c.asked;  // fill percent 150 taken as 100
  }
}

TEST(PartBuffer, ALoadedPartSendsNoNotice) {
  PartBench bench;
  DXmlStream* stream = bench.CheckOut(kBufferSlide);
  DListenerManager manager;
  CountingListener listener;
  for (uint32_t channel : {0u, 2001u, 2002u, 2200u, 0x7FFF7FFFu})
    ASSERT_EQ(manager.RegisterListener(channel, &listener), NO_ERROR);
  PartBench::Loaded loaded = bench.Params(stream, kBufferSlide);
  loaded.data.listenerManager = &manager;
  loaded.xml.dataLoadParams = &loaded.data;
  NotingPart part;
  ASSERT_EQ(part.Load(&loaded.xml), NO_ERROR);
  bench.Change(&part);
  // Larger than the window: the stream's bytes move.
  const std::string big(50000, 'q');
  ASSERT_EQ(part.GetStreamBuffer()->SetPosition(0, 10), NO_ERROR);
  ASSERT_EQ(part.InsertAndTrack(big.data(), static_cast<uint32_t>(big.size())), NO_ERROR);
  ASSERT_EQ(part.GetStreamBuffer()->SetPosition(0, 5), NO_ERROR);
  ASSERT_EQ(part.RemoveAndTrack(45000), NO_ERROR);
  bench.End(&part);
  ASSERT_EQ(part.Undo(nullptr), NO_ERROR);
  ASSERT_EQ(part.Flush(), NO_ERROR);
  EXPECT_EQ(listener.heard, 0);
}

// Random edits in random changes; the part object is destroyed and loaded again between changes and
// between undos; some changes leave the part alone; after some undos the journal starts another line.
TEST(PartDataObject, RandomChangesUndoToTheOriginalAndRedoToTheEdit) {
  for (const unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    const auto below = [&](uint32_t n) { return n == 0 ? 0u : static_cast<uint32_t>(random() % n); };
    PartBench bench;
    DXmlStream* stream = bench.CheckOut(kBufferSlide);
    auto part = std::make_unique<NotingPart>();
    ASSERT_EQ(bench.Load(part.get(), stream, kBufferSlide), NO_ERROR);
    // The owner flushes what the part object holds before letting it go.
    const auto reload = [&] {
      ASSERT_EQ(part->Flush(), NO_ERROR);
      part = std::make_unique<NotingPart>();
      ASSERT_EQ(bench.Load(part.get(), stream, kBufferSlide), NO_ERROR);
    };
    std::vector<std::string> states{PartBytes(part.get(), stream)};  // states[k]: after change k
    uint32_t nextGuid = 5000;
    for (int round = 0; round < 14; ++round) {
      if (below(3) == 0) reload();
      if (round == 8) {
        // Back two changes, then another line: the journal's later GUIDs are new ones.
        for (int k = 0; k < 2; ++k) {
          ASSERT_EQ(part->Undo(nullptr), NO_ERROR);
          bench.journal.active -= 1;
          states.pop_back();
          if (below(2) == 0) reload();
        }
        bench.journal.highest = bench.journal.active;
        for (uint32_t id = bench.journal.active + 1; id < 40; ++id) bench.journal.guids[id] = nextGuid++;
        if (below(2) == 0) ASSERT_EQ(part->TruncateChangeFile(), NO_ERROR);
        reload();
      }
      bench.Change(part.get());
      std::string model = states.back();
      const uint32_t edits = below(4) == 0 ? 0 : 1 + below(6);
      for (uint32_t e = 0; e < edits; ++e) {
        const uint32_t at = below(static_cast<uint32_t>(model.size()) + 1);
        ASSERT_EQ(part->GetStreamBuffer()->SetPosition(0, at), NO_ERROR);
        if (below(2) == 0 || model.size() < 10) {
          std::string bytes;
          const uint32_t n = below(5) == 0 ? 1 + below(3000) : 1 + below(12);
          for (uint32_t k = 0; k < n; ++k) bytes += static_cast<char>(' ' + below(90));
          if (below(3) == 0) {
            // Typing: one byte at a time.
            for (uint32_t k = 0; k < bytes.size(); ++k) ASSERT_EQ(part->InsertAndTrack(&bytes[k], 1), NO_ERROR);
          } else {
            ASSERT_EQ(part->InsertAndTrack(bytes.data(), n), NO_ERROR);
          }
          model.insert(at, bytes);
        } else {
          const uint32_t n = 1 + below(std::min<uint32_t>(static_cast<uint32_t>(model.size()) - at, 2600));
          if (at == model.size()) continue;
          ASSERT_EQ(part->RemoveAndTrack(n), NO_ERROR);
          model.erase(at, n);
        }
      }
      bench.End(part.get());
      states.push_back(model);
      ASSERT_EQ(PartBytes(part.get(), stream), model);
    }
    const uint32_t changes = static_cast<uint32_t>(states.size()) - 1;
    // The diffs of the records the part holds for the current line of changes.
    const std::string reading = ReadChangeFiles({bench.ChangeFilePath(stream)});
    std::istringstream lines(reading);
    std::vector<std::string> chain = Lines(reading, "chain");
    ASSERT_EQ(chain.size(), 1u);
    int64_t undoSum = 0;
    size_t undoCalls = 0;
    for (uint32_t k = changes; k > 0; --k) {
      if (below(3) == 0) reload();
      part->shifts.clear();
      ASSERT_EQ(part->Undo(nullptr), NO_ERROR);
      bench.journal.active -= 1;
      for (const auto& shift : part->shifts) undoSum += shift.second;
      undoCalls += part->shifts.size();
      ASSERT_EQ(PartBytes(part.get(), stream), states[k - 1]) << "undo of change " << k;
    }
    EXPECT_EQ(undoSum, static_cast<int64_t>(states[0].size()) - static_cast<int64_t>(states[changes].size()));
    int64_t redoSum = 0;
    size_t redoCalls = 0;
    for (uint32_t k = 1; k <= changes; ++k) {
      if (below(3) == 0) reload();
      part->shifts.clear();
      bench.journal.active += 1;
      ASSERT_EQ(part->Redo(nullptr), NO_ERROR);
      for (const auto& shift : part->shifts) redoSum += shift.second;
      redoCalls += part->shifts.size();
      ASSERT_EQ(PartBytes(part.get(), stream), states[k]) << "redo of change " << k;
    }
    EXPECT_EQ(redoSum, -undoSum);
    // One call per diff of the records on the chain.
    size_t diffs = 0;
    std::istringstream fields(chain[0]);
    std::string word;
    fields >> word;
    std::vector<std::string> onChain;
    for (std::string offset; fields >> offset;) onChain.push_back("record " + offset + " ");
    bool counting = false;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("record ", 0) == 0) {
        counting = false;
        for (const std::string& head : onChain) counting = counting || line.rfind(head, 0) == 0;
      } else if (counting && line.rfind("diff ", 0) == 0) {
        ++diffs;
      }
    }
    EXPECT_EQ(undoCalls, diffs);
    EXPECT_EQ(redoCalls, diffs);
  }
}
