// Test support: a file information block that only knows its seven story lengths.
#pragma once

#include <array>

#include "lettrino-engine/store/DomainType.h"
#include "lettrino-engine/store/IFib.h"

namespace lettrino::test {

// Keeps the story lengths in one array indexed by DomainType. The getters, the adjusters and the
// total all work on that array, so a change made through one is seen by the rest at once.
class FakeFib : public IFib {
 public:
  // Lengths of main text, footnotes, headers, comments, endnotes, text boxes, header text boxes.
  explicit FakeFib(std::array<int32_t, 7> lengths = {}) : lengths(lengths) {}

  // Messages are accepted and ignored, so the lengths change only through the adjusters or by
  // direct writes to the array.
  BrmResult HandleMessage(uint32_t, IMessage*) override { return NO_ERROR; }
  BrmResult Flush() override { return NO_ERROR; }
  int32_t GetMainTextCount() const override { return lengths[kDomainMain]; }
  int32_t GetFootnoteTextCount() const override { return lengths[kDomainFootnote]; }
  int32_t GetEndnoteTextCount() const override { return lengths[kDomainEndnote]; }
  int32_t GetCommentTextCount() const override { return lengths[kDomainComment]; }
  int32_t GetTextboxTextCount() const override { return lengths[kDomainTextbox]; }
  int32_t GetHeaderTextCount() const override { return lengths[kDomainHeader]; }
  int32_t GetHeaderTextboxTextCount() const override { return lengths[kDomainHeaderTextbox]; }
  // Adds in unsigned arithmetic, so a sum past the 32-bit range wraps instead of being undefined
  // signed overflow.
  int32_t GetTotalTextCount() const override {
    uint32_t total = 0;
    for (int32_t length : lengths) total += static_cast<uint32_t>(length);
    return static_cast<int32_t>(total);
  }
  void AdjustMainTextCount(int32_t delta) override { Adjust(kDomainMain, delta); }
  void AdjustFootnoteTextCount(int32_t delta) override { Adjust(kDomainFootnote, delta); }
  void AdjustEndnoteTextCount(int32_t delta) override { Adjust(kDomainEndnote, delta); }
  void AdjustCommentTextCount(int32_t delta) override { Adjust(kDomainComment, delta); }
  void AdjustTextboxTextCount(int32_t delta) override { Adjust(kDomainTextbox, delta); }
  void AdjustHeaderTextCount(int32_t delta) override { Adjust(kDomainHeader, delta); }
  void AdjustHeaderTextboxTextCount(int32_t delta) override { Adjust(kDomainHeaderTextbox, delta); }
  // Data positions and lengths read as 0 even after the setters below were called, because those
  // discard their arguments.
  uint32_t GetDataPos(uint32_t) const override { return 0; }
  uint32_t GetDataLength(uint32_t) const override { return 0; }
  void SetDataPos(uint32_t, uint32_t) override {}
  void SetDataLength(uint32_t, uint32_t) override {}
  // Lengths {10, 3, 0, 0, 0, 0, 0} total 13, which differs from the main 10, so the answer is
  // true; with main text alone it is false.
  bool HasSubDocuments() const override { return GetTotalTextCount() != lengths[kDomainMain]; }

  std::array<int32_t, 7> lengths;

 private:
  // A negative delta works through unsigned wraparound: 5 with -2 becomes 5 + 4294967294, which
  // wraps to 3. Nothing stops the length at zero, and story must be below 7 because the index is
  // not checked.
  void Adjust(DomainType story, int32_t delta) {
    lengths[story] = static_cast<int32_t>(static_cast<uint32_t>(lengths[story]) + static_cast<uint32_t>(delta));
  }
};

}  // namespace lettrino::test
