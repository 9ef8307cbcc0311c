// The outline flow: each slide's title (or an empty placeholder) and then its body blocks.
#pragma once

#include "lanternarium-engine/model/DPowerPointFlattener.h"

namespace lanternarium {

class ISlide;

class DOutlineViewFlattener final : public DPowerPointFlattener {
 public:
  DOutlineViewFlattener() : DPowerPointFlattener(1) {}
  BrmResult Initialize(IDataProvider* model) override;
  BrmResult InitializeBruteForce(IDataProvider* model) override;
  // Paragraph starts are not kept for the outline: 0x07372AFE.
  BrmResult MapCharOffsetToParaStartOffset(uint32_t offset, uint32_t* paragraphStart) override;

 private:
  ~DOutlineViewFlattener() override = default;
  BrmResult AddSlide(ISlide* slide, uint32_t id, uint16_t index);
};

}  // namespace lanternarium
