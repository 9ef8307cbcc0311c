// The kind-86 pages: one page whose single run always spans the whole text (descriptor 0xFE, the
// stored bytes 02 01 01 at 508). Several pages found at load are folded into the first.
#pragma once

#include "lettrino-engine/store/fkp/DPx.h"

namespace lettrino {

class DLvcx : public DPx {
 public:
  DLvcx() : DPx(1) {}
  BrmResult Load(const DataLoadParams* params, DStream* mainStream, DStream* tableStream, uint32_t kind) override;
  // The single run ends at end.
  BrmResult AppendText(uint32_t end);
  BrmResult RemoveLastChar(uint32_t position);

 protected:
  bool LocateGrpprl(const uint8_t* page, uint32_t offset, uint32_t* at, uint32_t* length) const override;
  BrmResult CreateDefaultData(DStream* mainStream, DStream* tableStream) override;

 private:
  BrmResult Fold();
  BrmResult WriteSingleRun(uint32_t end);
};

}  // namespace lettrino
