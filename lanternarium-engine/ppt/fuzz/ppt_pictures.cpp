// Takes arbitrary bytes as a presentation's blip store and "Pictures" stream: the first two bytes
// say where the input splits, the first part is a Document container's body walked for its FBSEs,
// the second the "Pictures" stream. Every picture of the list is read to its end: every input must
// give result codes, never a crash, a hang or a read beyond the stream.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lanternarium-engine/ppt/DPowerPointPictures.h"
#include "package/tests/CompoundFile.h"
#include "package/tests/FakeExtender.h"
#include "platform/core/IBrmStream.h"
#include "platform/core/VFile.h"
#include "platform/core/ole/OleCompoundFile.h"
#include "testsupport/ScratchFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 65536) return 0;
  static const std::string folder = officina::test::MakeScratchFolder("ppt_pictures");
  if (folder.empty()) abort();
  const size_t split = 2 + (data[0] | (data[1] << 8)) % (size - 1);
  const uint32_t bodyLength = static_cast<uint32_t>(split - 2);
  std::vector<uint8_t> document = {0x0F, 0x00, 0xE8, 0x03, uint8_t(bodyLength), uint8_t(bodyLength >> 8), 0, 0};
  document.insert(document.end(), data + 2, data + split);
  const std::vector<uint8_t> pictures(data + split, data + size);
  const std::string documentPath = folder + "/document.bin";
  FILE* out = fopen(documentPath.c_str(), "wb");
  if (out == nullptr || fwrite(document.data(), 1, document.size(), out) != document.size()) abort();
  fclose(out);
  const std::string compound = folder + "/pictures.ppt";
  if (!officina::test::BuildCompoundFile(compound, {{"Pictures", pictures}})) abort();
  VFile documentFile, compoundFile;
  DHandleStruct* storage = nullptr;
  DHandleStruct* stream = nullptr;
  if (documentFile.Init(documentPath.c_str()) != NO_ERROR || documentFile.Open(VFile::kReadWrite) != NO_ERROR ||
      compoundFile.Init(compound.c_str()) != NO_ERROR || OleOpenDocFile(&compoundFile, 0, &storage) != NO_ERROR ||
      OleOpenStream(storage, 0, "Pictures", &stream) != NO_ERROR)
    abort();
  officina::test::FakeExtender extender(folder, false);
  lanternarium::DPowerPointPictures list;
  list.Bind(&documentFile, static_cast<uint32_t>(document.size()), stream, &extender);
  list.ScanForPicRefs(0, 0xFFFFFFFFu);
  for (uint32_t k = 0; k <= list.GetCount(); ++k) {
    uint16_t kind = 0;
    IBrmStream* picture = nullptr;
    if (list.GetPictureInfo(k, &kind, &picture) != NO_ERROR) continue;
    uint8_t chunk[512];
    unsigned got = 0, total = 0;
    while (picture->Read(sizeof chunk, chunk, &got) == NO_ERROR && got > 0 && total < (1u << 24)) total += got;
    picture->ReleaseStream();
    list.AddReferences(k, 1);
  }
  unsigned grown = 0;
  if (documentFile.GetFileSize(&grown) != NO_ERROR || grown != document.size()) abort();
  OleCloseStream(stream);
  OleCloseStorage(storage);
  documentFile.Close();
  return 0;
}
