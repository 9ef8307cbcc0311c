#include "lettrino-engine/store/style/StyleDefinition.h"

#include "platform/core/DByteView.h"

namespace lettrino {

bool StyleDefinition::Decode(const uint8_t* bytes, size_t size, uint16_t baseSize) {
  *this = StyleDefinition();
  const DByteView view(bytes, size);
  if (!view.Has(0, 2)) return false;
  cbStd = view.U16(0);
  if (cbStd == 0) return true;
  // The fixed part must lie inside the definition; the smallest one ends at grfstd.
  if (baseSize < 10 || size_t{cbStd} + 2 > size || cbStd < baseSize) return false;
  using namespace std_layout;
  sti = view.U16(kSti) & 0x0FFF;
  const uint16_t stkBase = view.U16(kStkBase);
  stk = stkBase & 0x000F;
  istdBase = stkBase >> 4;
  const uint16_t cupxNext = view.U16(kCupxNext);
  cupx = cupxNext & 0x000F;
  istdNext = cupxNext >> 4;
  bchUpe = view.U16(kBchUpe);
  const uint16_t grfstd = view.U16(kGrfstd);
  hidden = (grfstd & 0x0002) != 0;
  if (baseSize > 10) {
    semiHidden = (grfstd & 0x0100) != 0;
    istdLink = view.U16(kLink) & 0x0FFF;
  }
  // Only the low byte of the count counts as the number of characters.
  const size_t at = NameAt(baseSize);
  const size_t end = size_t{cbStd} + 2;
  if (at + 2 > end) return true;
  const size_t count = view.U16(at) & 0xFF;
  if (at + 2 + 2 * count > end) return true;
  nameInside = true;
  name.resize(count);
  for (size_t i = 0; i < count; ++i) name[i] = static_cast<char16_t>(view.U16(at + 2 + 2 * i));
  return true;
}

}  // namespace lettrino
