// Hands arbitrary bytes to the styles part as the part's working file, then resolves every style's
// chain and follow style and asks for every offered style. Every input must give a result code in
// bounded time, never a crash or a read outside the part.
#include <cstddef>
#include <cstdint>

#include "lettrino-engine/docx-parts/DXmlStylesPart.h"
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
    lettrino::DXmlStylesPart styles;
    styles.Load(&params, nullptr);
    for (unsigned istd = 0; istd < styles.GetStyleCount(); ++istd) {
      lettrino::wdSmallPAP pap;
      lettrino::wdSmallCHP chp;
      styles.ApplyStyle(istd, &pap, &chp);
      unsigned follow = 0;
      styles.GetFollowStyle(static_cast<unsigned short>(istd), &follow);
    }
    for (unsigned index = 0; index < styles.GetNumStyles(); ++index) {
      std::string id;
      styles.GetStyleIdFromSortedIndex(index, &id);
      styles.GetIndexFromId(id.c_str());
    }
  }
  file.Destroy();
  return 0;
}
