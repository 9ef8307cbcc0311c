// The file information block of a Word 97-2003 document, read from the start of the "WordDocument"
// working stream and kept in memory: positions and lengths follow every move and resize of the
// table stream's structures (the notices of channel 2002), and Flush writes the block back in place,
// without the structures the engine does not keep current and marked as saved by this program.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/IFib.h"
#include "lettrino-engine/store/wdFIB.h"

namespace lettrino {

class DStream;

class DFib : public IFib {
 public:
  // Word 97-2003 and its two predecessors name themselves in the first word.
  static constexpr uint16_t kIdentWord97 = 0xA5EC;
  static constexpr uint16_t kIdentWord6 = 0xA5DC;
  static constexpr uint16_t kIdentWord95 = 0xA699;
  // Flags of the word at offset 10.
  static constexpr uint16_t kFlagComplex = 0x0004;
  static constexpr uint16_t kFlagEncrypted = 0x0100;
  static constexpr uint16_t kFlagWhichTable = 0x0200;
  // The mark this program leaves at offsets 36 and 40.
  static constexpr uint16_t kCreatorMark = 0x4E4C;
  // The story lengths among the twenty-two 32-bit values.
  enum StoryIndex : uint32_t {
    kCcpText = 3,
    kCcpFtn = 4,
    kCcpHdd = 5,
    kCcpMcr = 6,
    kCcpAtn = 7,
    kCcpEdn = 8,
    kCcpTxbx = 9,
    kCcpHdrTxbx = 10,
  };

  DFib() = default;
  ~DFib() override;
  DFib(const DFib&) = delete;
  DFib& operator=(const DFib&) = delete;

  BrmResult HandleMessage(uint32_t channel, IMessage* message) override;
  BrmResult Flush() override;
  int32_t GetMainTextCount() const override { return Story(kCcpText); }
  int32_t GetFootnoteTextCount() const override { return Story(kCcpFtn); }
  int32_t GetEndnoteTextCount() const override { return Story(kCcpEdn); }
  int32_t GetCommentTextCount() const override { return Story(kCcpAtn); }
  int32_t GetTextboxTextCount() const override { return Story(kCcpTxbx); }
  int32_t GetHeaderTextCount() const override { return Story(kCcpHdd); }
  int32_t GetHeaderTextboxTextCount() const override { return Story(kCcpHdrTxbx); }
  int32_t GetTotalTextCount() const override;
  void AdjustMainTextCount(int32_t delta) override { AdjustStory(kCcpText, delta); }
  void AdjustFootnoteTextCount(int32_t delta) override { AdjustStory(kCcpFtn, delta); }
  void AdjustEndnoteTextCount(int32_t delta) override { AdjustStory(kCcpEdn, delta); }
  void AdjustCommentTextCount(int32_t delta) override { AdjustStory(kCcpAtn, delta); }
  void AdjustTextboxTextCount(int32_t delta) override { AdjustStory(kCcpTxbx, delta); }
  void AdjustHeaderTextCount(int32_t delta) override { AdjustStory(kCcpHdd, delta); }
  void AdjustHeaderTextboxTextCount(int32_t delta) override { AdjustStory(kCcpHdrTxbx, delta); }
  uint32_t GetDataPos(uint32_t kind) const override;
  uint32_t GetDataLength(uint32_t kind) const override;
  void SetDataPos(uint32_t kind, uint32_t value) override;
  void SetDataLength(uint32_t kind, uint32_t value) override;
  bool HasSubDocuments() const override;

  // Reads the block at position of the stream. A stream too short for the 898 bytes and the further
  // pairs they announce, or story lengths below 0 or summing past 32 bits, give wdmErrUnknown.
  BrmResult Read(DStream* stream, uint32_t position);
  // Writes the block back where it was read.
  BrmResult Write();
  // Marks the block as saved by this program.
  void Finish();
  // Drops the structures the engine does not keep current.
  void RemoveUnsupportedData();
  // Unchecked for defined indexes (0-97); 0 and 0 for an extended index beyond the count.
  void get_fc_lcb(FcLcbDefined index, uint32_t* position, uint32_t* length) const;
  void get_fc_lcb(FcLcbExtended index, uint32_t* position, uint32_t* length) const;
  void ShiftOffsets(int32_t position, int32_t delta);
  void UpdateDataLengths(int32_t position, int32_t delta);
  // wdmErrUnknown unless the kind's bytes lie inside a stream of streamSize bytes (in 64 bits).
  BrmResult CheckDataRange(uint32_t kind, uint32_t streamSize) const;

  static void SwapDefined97DataToFileFormat(const wdFIB* fib, uint8_t* out);
  static void SwapPost97DataToFileFormat(const wdFIB* fib, uint8_t* out);

  // Null before Read.
  const wdFIB* GetFib() const { return fib; }
  DStream* GetStream() const { return stream; }

 private:
  int32_t Story(StoryIndex index) const { return fib ? fib->longWords[index] : 0; }
  void AdjustStory(StoryIndex index, int32_t delta);
  static bool Adjusted(uint32_t index);
  BrmResult Decode(const uint8_t* bytes);
  BrmResult ReadExtended(uint32_t count);
  BrmResult CheckStories() const;

  DStream* stream = nullptr;
  uint32_t position = 0;
  wdFIB* fib = nullptr;
};

}  // namespace lettrino
