// The character property pages (data kind 12): one descriptor byte per run, the grpprl offset in
// words; a stored CHPX is a length byte and that many grpprl bytes at an even offset.
#pragma once

#include "lettrino-engine/store/fkp/DPx.h"

namespace lettrino {

class DChpx : public DPx {
 public:
  DChpx() : DPx(1) {}
  BrmResult Load(const DataLoadParams* params, DStream* mainStream, DStream* dataStream, uint32_t kind) override;

 protected:
  bool LocateGrpprl(const uint8_t* page, uint32_t offset, uint32_t* at, uint32_t* length) const override;
  BrmResult CreateDefaultData(DStream* mainStream, DStream* tableStream) override;
};

// A CHPX at offset of a page image: a length byte and the grpprl, inside the page's first 511 bytes.
bool LocateChpx(const uint8_t* page, uint32_t offset, uint32_t* at, uint32_t* length);

}  // namespace lettrino
