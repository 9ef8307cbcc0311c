// The paragraph property pages (data kind 13): 13-byte descriptors (the grpprl offset in words, then
// 12 bytes); a stored PAPX is the 2-byte istd and the grpprl, its length L (istd included) stored
// as one byte (L + 1) / 2 when L is odd, or a zero byte and L / 2 when L is even. A stored PAPX
// longer than the caller's 488-byte buffer is refused with wdmErrUnknown (longer ones belong in
// "Data" behind sprmPHugePapx).
#pragma once

#include "lettrino-engine/store/fkp/DPx.h"

namespace lettrino {

class DPapx : public DPx {
 public:
  DPapx() : DPx(13) {}
  BrmResult Load(const DataLoadParams* params, DStream* mainStream, DStream* dataStream, uint32_t kind) override;

 protected:
  bool LocateGrpprl(const uint8_t* page, uint32_t offset, uint32_t* at, uint32_t* length) const override;
  BrmResult CreateDefaultData(DStream* mainStream, DStream* tableStream) override;
};

}  // namespace lettrino
