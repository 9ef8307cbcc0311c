// Reads arbitrary bytes as a CLX and a "PTChange.brm": the first twelve bytes give the text stream's
// size, the CLX's length and a change number; the CLX follows, the change file is the rest. Every
// lookup is asked of the loaded table, the change file is sought, and its changes undone and redone.
#include <cstddef>
#include <cstdint>

#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/store/DPieceTable.h"
#include "platform/core/DByteView.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using lettrino::DPieceTable;
  const DByteView input(data, size);
  if (size < 12) return 0;
  const uint32_t streamSize = input.U32(0);
  const uint32_t clxLength = input.U32(4) % 4096;
  const uint32_t change = input.U32(8) % 64;
  if (!input.Has(12, clxLength)) return 0;
  DPieceTable table;
  if (table.LoadClx(input.At(12, clxLength), clxLength, streamSize) != NO_ERROR) return 0;
  uint32_t first = 0, last = 0, value = 0, index = 0;
  table.GetPieceTableRange(&first, &last);
  for (uint32_t cp = first; cp <= last && cp < first + 300; ++cp) {
    table.CP2FC(cp, &value);
    table.FindExactPiece(cp, value, true, &index);
  }
  for (uint32_t i = 0; i < table.GetPieceCount() && i < 50; ++i) {
    uint32_t fc = 0, endFc = 0;
    if (table.GetPieceByIndex(i, nullptr, nullptr, &fc, &endFc, nullptr) != NO_ERROR) continue;
    table.FC2CP(fc, &value);
    table.FC2CP(endFc, &value, true);
  }
  auto* file = new VFile;
  unsigned written = 0;
  const size_t rest = size - 12 - clxLength;
  if (file->Init() != NO_ERROR || file->Create() != NO_ERROR || file->Open(VFile::kReadWrite) != NO_ERROR ||
      (rest && file->Write(static_cast<unsigned>(rest), input.At(12 + clxLength, rest), &written) != NO_ERROR)) {
    file->Destroy();
    delete file;
    return 0;
  }
  lettrino::DGenericChange log;
  table.SetGenericChange(&log);
  if (table.BindChangeFile(file, change) == NO_ERROR) {
    // The change's record: a few characters typed or removed where the change file's first CP says.
    log.AddText(lettrino::DGenericChange::kNoTextbox, first + change, change % 5);
    for (int i = 0; i < 4; ++i) {
      if (table.Undo() != NO_ERROR) break;
    }
    for (int i = 0; i < 4; ++i) {
      if (table.Redo() != NO_ERROR) break;
    }
    table.SerializeClx();
  }
  file->Destroy();
  return 0;
}
