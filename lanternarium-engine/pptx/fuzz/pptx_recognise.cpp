// Recognises arbitrary bytes as a presentation package: the directory index, "_rels/.rels" and
// "[Content_Types].xml" read from any zip. A refusal must be a result code, and the main part's name is
// handed over (and freed) whatever the result.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lanternarium-engine/pptx/model/PptxRecognise.h"
#include "package/zip/Unzip.h"
#include "package/zip/ZipIO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BrmZip::zlib_memory_opaque_data_s memory{};
  memory.data = static_cast<unsigned char*>(std::malloc(size + 1));
  if (memory.data == nullptr) return 0;
  std::memcpy(memory.data, data, size);
  memory.size = memory.capacity = size;
  memory.limit = size;
  BrmZip::zlib_filefunc_def_s table{};
  BrmZip::fill_memory_filefunc(&table, &memory);
  BrmZip::unzFile zip = BrmZip::unzOpen2("memory:", &table);
  if (zip != nullptr) {
    BrmZip::unzEnableOptimizedFileLookup(zip);
    char* name = nullptr;
    const BrmResult result = lanternarium::RecognizePowerPointXMLAsZipFile(zip, &name);
    // Recognised means a main part was named.
    if (result == NO_ERROR && name == nullptr) __builtin_trap();
    std::free(name);
    BrmZip::unzClose(zip);
  }
  std::free(memory.data);
  return 0;
}
