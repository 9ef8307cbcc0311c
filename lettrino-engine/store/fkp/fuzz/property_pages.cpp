// Reads arbitrary bytes as property pages with their bin table: the first two bytes give the bin
// table's length, the bin table follows, and the rest is "WordDocument" from byte 1024 on (the first
// 1024 bytes hold the file information block). The same bytes are loaded as character, paragraph
// and kind-86 pages; every entry's page is switched to and every run read, and the grpprl of every
// position from the first bin-table position on is looked up.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lettrino-engine/store/fkp/DChpx.h"
#include "lettrino-engine/store/fkp/DLvcx.h"
#include "lettrino-engine/store/fkp/DPapx.h"
#include "lettrino-engine/store/tests/support/MemoryDocument.h"
#include "platform/core/DByteView.h"

namespace {

std::string PrivateFolder() {
  static std::string folder;
  if (folder.empty()) {
    char name[] = "/tmp/fuzz_pages_XXXXXX";
    if (mkdtemp(name) != nullptr) folder = name;
  }
  return folder;
}

void ReadAll(lettrino::DPx* pages) {
  uint8_t grpprl[lettrino::DPx::kGrpprlBufferSize];
  uint32_t first = 0, last = 0;
  for (uint32_t i = 0; i < pages->GetBteCount() && i < 64; ++i) {
    uint32_t start = 0, end = 0, page = 0;
    if (pages->GetBteByIndex(i, &start, &end, &page) != NO_ERROR) return;
    if (i == 0) first = start;
    last = end;
    if (pages->SwitchFkpsByPage(page) != NO_ERROR) continue;
    for (uint32_t r = 0; r <= pages->GetFkpEntryCount(); ++r) {
      uint32_t s = 0, e = 0, offset = 0, length = 0;
      pages->GetFkpEntryByIndex(r, &s, &e, &offset, &length, grpprl);
    }
  }
  for (uint32_t fc = first; fc <= last && fc - first < 2048; ++fc) {
    uint32_t index = 0, length = 0;
    pages->GetGrpprlByOffset(fc, &index, &length, grpprl);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const DByteView input(data, size);
  if (size < 2) return 0;
  const uint32_t binLength = input.U16(0);
  if (!input.Has(2, binLength)) return 0;
  const std::vector<uint8_t> table(data + 2, data + 2 + binLength);
  std::vector<uint8_t> word(1024, 0);
  word.insert(word.end(), data + 2 + binLength, data + size);
  for (uint32_t kind : {12u, 13u, 86u}) {
    lettrino::test::MemoryDocument doc(PrivateFolder());
    if (doc.Build(word, table, {{kind, {0, binLength}}}, 1024, 1024 + 64) != NO_ERROR) continue;
    lettrino::DChpx characters;
    lettrino::DPapx paragraphs;
    lettrino::DLvcx levels;
    lettrino::DPx* pages = kind == 12 ? static_cast<lettrino::DPx*>(&characters)
                           : kind == 13 ? static_cast<lettrino::DPx*>(&paragraphs)
                                        : &levels;
    if (pages->Load(doc.Params(), doc.WordStream(), nullptr, kind) != NO_ERROR) continue;
    ReadAll(pages);
    if (kind == 86) levels.AppendText(1024 + 80);
    pages->Flush();
  }
  return 0;
}
