// Reads arbitrary bytes as a style sheet: the table stream is the input and the sheet spans all of
// it. The sheet is loaded, every slot's UPXs, base chain and following style are asked for, the style
// list is read whole, and each default style is written (with undo and redo through the change file)
// into it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lettrino-engine/store/style/DStsh.h"
#include "lettrino-engine/store/tests/support/MemoryDocument.h"
#include "platform/core/VString.h"

namespace {

std::string PrivateFolder() {
  static std::string folder;
  if (folder.empty()) {
    char name[] = "/tmp/fuzz_stsh_XXXXXX";
    if (mkdtemp(name) != nullptr) folder = name;
  }
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using lettrino::DStsh;
  lettrino::test::MemoryDocument doc(PrivateFolder());
  const std::vector<uint8_t> table(data, data + size);
  if (doc.Build({}, table, {{1, {0, static_cast<uint32_t>(size)}}}) != NO_ERROR) return 0;
  DStsh stsh;
  if (stsh.Load(doc.Params()) != NO_ERROR) return 0;
  uint32_t count = 0;
  stsh.GetStyleCount(&count);
  uint8_t papx[DStsh::kUpxBufferSize], chpx[DStsh::kUpxBufferSize], tapx[DStsh::kUpxBufferSize];
  std::vector<uint16_t> chain;
  for (uint32_t istd = 0; istd < count && istd < 4096; ++istd) {
    uint16_t a = 0, b = 0, c = 0;
    const auto slot = static_cast<uint16_t>(istd);
    stsh.GetUpx(slot, &a, papx, &b, chpx, &c, tapx);
    stsh.GetBaseStyle(slot, &a);
    stsh.GetFollowStyle(slot, &a);
    stsh.GetBaseChain(slot, &chain);
  }
  for (uint32_t i = 0; i < stsh.GetStyleListSize(); ++i) {
    VString name;
    ltn_style_type type{};
    stsh.GetStyleInformation(i, &name, &type);
    (void)stsh.DoesStyleExists(i);
  }
  for (uint16_t sti = 0; sti <= 3; ++sti) {
    uint32_t index = 0;
    if (stsh.GetStyleIndexFromSti(sti, &index)) stsh.AddStyle(index);
  }
  stsh.Flush();
  stsh.UnLoad(true);
  return 0;
}
