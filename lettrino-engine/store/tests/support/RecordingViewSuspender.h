// Test support: a view whose suspended state is a few known bytes. It records the offsets it was
// asked to write at and read from, and what it read; a failure to hand back on reading can be set.
#pragma once

#include <cstdint>
#include <vector>

#include "lettrino-engine/model/IViewSuspender.h"
#include "platform/core/VFile.h"

namespace lettrino::test {

class RecordingViewSuspender : public IViewSuspender {
 public:
  static constexpr uint32_t kWords[] = {0x56494557, 7, 0xFFFFFFFF};

  BrmResult SerializeOut(VFile* file, uint32_t offset) const override {
    writtenAt.push_back(offset);
    BrmResult result = file->Seek(offset);
    for (uint32_t word : kWords)
      if (result == NO_ERROR) result = file->WriteUInt32(word);
    return result;
  }
  BrmResult SerializeIn(VFile* file, uint32_t offset) override {
    readAt.push_back(offset);
    if (readFailure != NO_ERROR) return readFailure;
    BrmResult result = file->Seek(offset);
    for (uint32_t i = 0; result == NO_ERROR && i < sizeof kWords / sizeof kWords[0]; ++i) {
      uint32_t word = 0;
      result = file->ReadUInt32(&word);
      if (result == NO_ERROR) read.push_back(word);
    }
    return result;
  }
  // True when what was read is what a suspension writes.
  bool ReadBackWhole() const { return read == std::vector<uint32_t>(std::begin(kWords), std::end(kWords)); }

  mutable std::vector<uint32_t> writtenAt;
  std::vector<uint32_t> readAt;
  std::vector<uint32_t> read;
  BrmResult readFailure = NO_ERROR;
};

}  // namespace lettrino::test
