/*
 * Resolves a 16-bit prm to the grpprl it stands for and splits a grpprl by sprm group.
 * GetGrpprlFromPrm picks the way by the lowest bit: set, the prm holds an index into the entries
 * ClxModifiers has listed; clear, it holds a table code and an operand that make one 3-byte sprm.
 * The two Extract routines share one walk and differ in the groups they keep and in their limit.
 */
#include "lettrino-engine/store/sprm/FastSaveGrpprl.h"

#include <algorithm>
#include <iterator>

#include "lettrino-engine/store/sprm/SprmDecoding.h"
#include "platform/core/DByteView.h"

namespace lettrino {

namespace fast_save_grpprl {

struct IsprmEntry {
  uint8_t isprm;
  uint16_t sprm;
};

// The sprms a simple prm can name, by isprm.
constexpr IsprmEntry kIsprms[] = {
    {0x04, 0x2602}, {0x05, 0x2403}, {0x06, 0x2404}, {0x07, 0x2405}, {0x08, 0x2406}, {0x09, 0x2407},
    {0x0A, 0x2408}, {0x0B, 0x2409}, {0x0C, 0x260A}, {0x0E, 0x240C}, {0x18, 0x2416}, {0x19, 0x2417},
    {0x1D, 0x261B}, {0x25, 0x2423}, {0x2C, 0x242A}, {0x32, 0x2430}, {0x33, 0x2431}, {0x35, 0x2433},
    {0x36, 0x2434}, {0x37, 0x2435}, {0x38, 0x2436}, {0x39, 0x2437}, {0x3A, 0x2438}, {0x3D, 0x243B},
    {0x42, 0x0801}, {0x43, 0x0802}, {0x47, 0x0806}, {0x4B, 0x080A}, {0x4D, 0x2A0C}, {0x4E, 0x0858},
    {0x4F, 0x2859}, {0x53, 0x2A33}, {0x55, 0x0835}, {0x56, 0x0836}, {0x57, 0x0837}, {0x58, 0x0838},
    {0x59, 0x0839}, {0x5A, 0x083A}, {0x5B, 0x083B}, {0x5C, 0x083C}, {0x5E, 0x2A3E}, {0x62, 0x2A42},
    {0x64, 0x2A44}, {0x66, 0x2A46}, {0x68, 0x2A48}, {0x73, 0x2A53}, {0x74, 0x0854}, {0x75, 0x0855},
    {0x76, 0x0856}, {0x77, 0x2E00}, {0x78, 0x2640},
};

constexpr uint8_t kModifierEntry = 1;
constexpr uint8_t kPieceTableEntry = 2;
// Compared with the bytes kept so far plus the next operand, leaving out the next opcode: 250 kept
// and a 3-byte operand pass and give 255 bytes in all.
constexpr unsigned kCharacterOperandLimit = 253;

// Copies the sprms of grpprl whose group keep() accepts; more() says whether the next one still fits.
template <typename Keep, typename Fits>
void ExtractSprms(const std::vector<uint8_t>& grpprl, std::vector<uint8_t>* out, Keep keep, Fits fits) {
  // out must be another vector than grpprl, which would otherwise be emptied here before the walk.
  out->clear();
  SprmWalker walker(grpprl.data(), static_cast<unsigned>(grpprl.size()));
  SprmAt at;
  while (walker.Next(&at)) {
    if (!keep(DecodeSprm(at.opcode).sgc)) continue;
    // The first sprm that does not fit ends the copy; later, shorter ones are not tried.
    if (!fits(*out, at)) return;
    const auto first = grpprl.begin() + at.position;
    out->insert(out->end(), first, first + 2 + at.operandLength);
  }
}

}  // namespace fast_save_grpprl

using namespace fast_save_grpprl;

uint16_t FastSaveSprmOfIsprm(unsigned isprm) {
  const auto* found = std::find_if(std::begin(kIsprms), std::end(kIsprms),
                                   [isprm](const IsprmEntry& e) { return e.isprm == isprm; });
  return found != std::end(kIsprms) ? found->sprm : 0;
}

// The object keeps a reference to modifiers, so the vector has to outlive it and stay unchanged.
// An entry is a type byte, a 16-bit length and the grpprl: 01 03 00 35 08 01 02 lists offset 3
// with length 3, then stops at the type 2 in byte 6.
ClxModifiers::ClxModifiers(const std::vector<uint8_t>& modifiers) : bytes(modifiers) {
  const DByteView view(modifiers.data(), modifiers.size());
  for (size_t at = 0;;) {
    const uint8_t* type = view.At(at, 1);
    if (type == nullptr || *type == kPieceTableEntry) return;
    uint32_t length = 0;
    if (*type != kModifierEntry || !view.U16(at + 1, &length) || !view.Has(at + 3, length)) {
      // Entries listed before this one can still be found; only an index past them gets this
      // error.
      past = wdmErrUnknowCLXType;
      return;
    }
    entries.emplace_back(at + 3, length);
    at += 3 + size_t{length};
  }
}

BrmResult ClxModifiers::Find(unsigned index, std::vector<uint8_t>* grpprl) const {
  if (grpprl == nullptr) return generalErrInvalidParameter;
  grpprl->clear();
  if (index >= entries.size()) return past;
  const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(entries[index].first);
  grpprl->assign(first, first + static_cast<std::ptrdiff_t>(entries[index].second));
  return NO_ERROR;
}

BrmResult FindGrpprlInClx(const std::vector<uint8_t>& modifiers, unsigned index, std::vector<uint8_t>* grpprl) {
  return ClxModifiers(modifiers).Find(index, grpprl);
}

void FindGrpprlInRgsprm(unsigned isprm, uint8_t operand, std::vector<uint8_t>* grpprl) {
  grpprl->clear();
  const uint16_t sprm = FastSaveSprmOfIsprm(isprm);
  if (sprm == 0) return;
  *grpprl = {static_cast<uint8_t>(sprm & 0xFF), static_cast<uint8_t>(sprm >> 8), operand};
}

BrmResult GetGrpprlFromPrm(uint16_t prm, const std::vector<uint8_t>& modifiers, std::vector<uint8_t>* grpprl) {
  return GetGrpprlFromPrm(prm, ClxModifiers(modifiers), grpprl);
}

BrmResult GetGrpprlFromPrm(uint16_t prm, const ClxModifiers& modifiers, std::vector<uint8_t>* grpprl) {
  if (grpprl == nullptr) return generalErrInvalidParameter;
  grpprl->clear();
  if (prm == 0) return NO_ERROR;
  // 0x0007 is odd and names entry 3.
  if ((prm & 1) != 0) return modifiers.Find((prm >> 1) & 0x7FFF, grpprl);
  // 0x01AA is even: bits 1 to 7 give isprm 0x55, the high byte gives operand 1, and the result is
  // 35 08 01.
  FindGrpprlInRgsprm((prm >> 1) & 0x7F, static_cast<uint8_t>(prm >> 8), grpprl);
  return NO_ERROR;
}

void ExtractPapxGrpprlFromFastSaveGrpprl(const std::vector<uint8_t>& grpprl, std::vector<uint8_t>* out) {
  ExtractSprms(
      grpprl, out, [](unsigned sgc) { return sgc == kSgcPara || sgc == kSgcTable; },
      [&grpprl](const std::vector<uint8_t>& kept, const SprmAt& at) {
        return kept.size() + 2 + at.operandLength <= grpprl.size();
      });
}

void ExtractChpxGrpprlFromFastSaveGrpprl(const std::vector<uint8_t>& grpprl, std::vector<uint8_t>* out) {
  ExtractSprms(
      grpprl, out, [](unsigned sgc) { return sgc == kSgcChar || sgc == kSgcPic; },
      [](const std::vector<uint8_t>& kept, const SprmAt& at) {
        return kept.size() + at.operandLength <= kCharacterOperandLimit;
      });
}

}  // namespace lettrino
