// Hands arbitrary bytes to the numbering part as the part's working file, then resolves every level
// of every numbering instance. Every input must give a result code in bounded time, never a crash or
// a read outside the part.
#include <cstddef>
#include <cstdint>

#include "lettrino-engine/docx-parts/DXmlNumbersPart.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "package/xmlpart/XmlDataLoadParams.h"
#include "platform/core/VFile.h"
#include "platform/core/VFileStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VFile file;
  VFileStream stream;
  unsigned written = 0;
  if (file.Init() != NO_ERROR || file.Create() != NO_ERROR || file.Open(VFile::kReadWrite) != NO_ERROR) return 0;
  if ((size == 0 || file.Write(static_cast<unsigned>(size), data, &written) == NO_ERROR) &&
      stream.InitWritable(&file, false) == NO_ERROR) {
    lettrino::DataLoadParams load;
    lettrino::XmlDataLoadParams params;
    params.dataLoadParams = &load;
    params.partStream = &stream;
    lettrino::DXmlNumbersPart numbers;
    numbers.Load(&params, nullptr, nullptr);
    const std::vector<lettrino::DXmlNumbersPart::LfoMap> instances = numbers.GetInstances();
    for (const auto& instance : instances) {
      for (unsigned level = 0; level < lettrino::DXmlNumbersPart::kLevels; ++level) {
        const uint16_t* text = nullptr;
        uint16_t length = 0;
        lettrino::wdLVLF lvlf;
        uint8_t overridden = 0;
        numbers.GetNumberDefinition(instance.numId, level, &text, &length, &lvlf, &overridden);
      }
    }
  }
  file.Destroy();
  return 0;
}
