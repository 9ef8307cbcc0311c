// The file information of a word-processing package: the text count of each story, and where the
// data of each of the 26 data kinds of the package model lies in the table-stream working file. Both
// are kept in a 236-byte header at the start of that stream so that a resumed document finds them.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/IFib.h"

class IBrmShiftStream;

namespace lettrino {

class DXmlFib : public IFib {
 public:
  static constexpr uint32_t kFirstKind = 96;
  static constexpr uint32_t kLastKind = 121;
  static constexpr uint32_t kKindCount = kLastKind - kFirstKind + 1;
  static constexpr uint32_t kStoryCount = 7;
  static constexpr unsigned kHeaderSize = 236;
  // A new table stream: the header and one byte per kind.
  static constexpr unsigned kNewStreamSize = kHeaderSize + kKindCount;

  DXmlFib() = default;
  ~DXmlFib() override = default;
  DXmlFib(const DXmlFib&) = delete;
  DXmlFib& operator=(const DXmlFib&) = delete;

  // Binds the table stream (not owned) and reads its header; a stream shorter than the header is new
  // and gets the initial layout. A header naming data outside the stream gives 0x073700FF.
  BrmResult Load(IBrmShiftStream* stream);

  // Shift notices move every other kind's data at or behind the moved kind's; size notices change the
  // kind's length.
  BrmResult HandleMessage(uint32_t channel, IMessage* message) override;
  BrmResult Flush() override;
  int32_t GetMainTextCount() const override { return static_cast<int32_t>(counts[0]); }
  int32_t GetFootnoteTextCount() const override { return static_cast<int32_t>(counts[1]); }
  int32_t GetEndnoteTextCount() const override { return static_cast<int32_t>(counts[2]); }
  int32_t GetCommentTextCount() const override { return static_cast<int32_t>(counts[3]); }
  int32_t GetTextboxTextCount() const override { return static_cast<int32_t>(counts[4]); }
  int32_t GetHeaderTextCount() const override { return static_cast<int32_t>(counts[5]); }
  int32_t GetHeaderTextboxTextCount() const override { return static_cast<int32_t>(counts[6]); }
  int32_t GetTotalTextCount() const override;
  void AdjustMainTextCount(int32_t delta) override { Adjust(0, delta); }
  void AdjustFootnoteTextCount(int32_t delta) override { Adjust(1, delta); }
  void AdjustEndnoteTextCount(int32_t delta) override { Adjust(2, delta); }
  void AdjustCommentTextCount(int32_t delta) override { Adjust(3, delta); }
  void AdjustTextboxTextCount(int32_t delta) override { Adjust(4, delta); }
  void AdjustHeaderTextCount(int32_t delta) override { Adjust(5, delta); }
  void AdjustHeaderTextboxTextCount(int32_t delta) override { Adjust(6, delta); }
  // Kinds outside 96-121 read 0 and ignore writes.
  uint32_t GetDataPos(uint32_t kind) const override;
  uint32_t GetDataLength(uint32_t kind) const override;
  void SetDataPos(uint32_t kind, uint32_t value) override;
  void SetDataLength(uint32_t kind, uint32_t value) override;
  bool HasSubDocuments() const override { return GetMainTextCount() < GetTotalTextCount(); }

 private:
  static bool ValidKind(uint32_t kind) { return kind >= kFirstKind && kind <= kLastKind; }
  void Adjust(unsigned story, int32_t delta) { counts[story] = static_cast<uint32_t>(counts[story] + delta); }
  void Layout(char* header) const;
  void Fill(const char* header);
  void SetInitialLayout();

  uint32_t positions[kKindCount] = {};
  uint32_t lengths[kKindCount] = {};
  uint32_t counts[kStoryCount] = {};
  IBrmShiftStream* stream = nullptr;
};

}  // namespace lettrino
