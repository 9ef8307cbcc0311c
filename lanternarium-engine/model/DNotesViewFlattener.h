// The notes flow: one entry per slide, an empty note occupying its separator only.
#pragma once

#include "lanternarium-engine/model/DPowerPointFlattener.h"

namespace lanternarium {

class DNotesViewFlattener final : public DPowerPointFlattener {
 public:
  DNotesViewFlattener() : DPowerPointFlattener(2) {}
  BrmResult Initialize(IDataProvider* model) override;
  BrmResult InitializeBruteForce(IDataProvider* model) override;
  // Asks the slide for the note paragraph's bounds; a slide that cannot answer gives 0x07372AFE.
  BrmResult MapCharOffsetToParaStartOffset(uint32_t offset, uint32_t* paragraphStart) override;

 private:
  ~DNotesViewFlattener() override = default;
  IDataProvider* model = nullptr;  // not owned
};

}  // namespace lanternarium
