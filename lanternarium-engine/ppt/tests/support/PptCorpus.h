// The presentations of the shared corpus as the corpus tests walk them: the .ppt files of its
// slideshow folder, and one opened through the file model with its working document stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lanternarium-engine/ppt/DPowerPointFile.h"
#include "package/tests/FakeExtender.h"
#include "platform/core/VFile.h"

namespace lanternarium::test {

// The .ppt files of <corpus>/slideshow in name order, as full paths.
std::vector<std::string> CorpusPresentations(const std::string& corpus);

// A presentation opened by the file model; stream and size are its working document stream's.
struct OpenedPresentation {
  ~OpenedPresentation() { model.CloseFile(); }
  // The model's result code.
  BrmResult Open(const std::string& path);
  officina::test::FakeExtender extender;
  VFile file;
  DPowerPointFile model;
  VFile* stream = nullptr;
  uint32_t size = 0;
};

}  // namespace lanternarium::test
