// The kind-86 pages: one page whose single run always spans the whole text (descriptor 0xFE, the
// stored bytes 02 01 01 at 508). Several pages found at load are folded into the first.
#pragma once

#include "lettrino-engine/store/fkp/DPx.h"

namespace lettrino {

class DLvcx : public DPx {
 public:
  DLvcx() : DPx(1) {}
  BrmResult Load(const DataLoadParams* params, DStream* mainStream, DStream* tableStream, uint32_t kind) override;
  // The single run ends at end (or at position).
  BrmResult AddText(uint32_t, uint32_t, uint32_t) override { return NO_ERROR; }
  BrmResult AppendText(uint32_t start, uint32_t end) override;
  BrmResult RemoveLastChar(uint32_t position) override;
  // The run follows the text by itself: nothing is logged or replayed.
  BrmResult CheckData() override { return NO_ERROR; }
  BrmResult StartChange() override { return NO_ERROR; }
  BrmResult EndChange() override { return NO_ERROR; }
  BrmResult Undo() override { return NO_ERROR; }
  BrmResult Redo() override { return NO_ERROR; }

 protected:
  bool LocateGrpprl(const uint8_t* page, uint32_t offset, uint32_t* at, uint32_t* length) const override;
  BrmResult CreateDefaultData(DStream* mainStream, DStream* tableStream) override;
  uint32_t StoredSize(uint32_t length) const override { return length + 1; }
  void WriteStored(uint8_t*, uint32_t, uint32_t, const uint8_t*) const override {}
  uint32_t GrpprlAreaEnd() const override { return kPageSize - 1; }
  bool HasRoomForRun(uint32_t, bool, uint32_t) const override { return false; }

 private:
  BrmResult Fold();
  BrmResult WriteSingleRun(uint32_t end);
};

}  // namespace lettrino
