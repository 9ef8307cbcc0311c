// The sprm encoding: how an opcode splits into its fields and how long its operand is, and how a
// grpprl is walked. Every operand length is checked against the end of the grpprl before the operand
// is read; a sprm that runs past the end is a decoding failure.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/DByteView.h"
#include "platform/core/ResultCodes.h"

namespace lettrino {

// A sprm whose operand runs past the end of its grpprl.
constexpr BrmResult sprmErrOperandPastEnd = wdmErrFilePositionError;
// A merge met a paragraph grpprl kept in the data stream.
constexpr BrmResult wdmErrCantMergeHugePapx = 0x0737031E;
// Position reported for an absent sprm.
constexpr unsigned kSprmNotFound = 0x7FFF;

// Groups of the sgc field.
enum SprmGroup : unsigned { kSgcPara = 1, kSgcChar = 2, kSgcPic = 3, kSgcSection = 4, kSgcTable = 5 };

// Opcodes the engine names.
enum SprmOpcode : uint16_t {
  sprmPIstd = 0x4600,
  sprmPIstdPermute = 0xC601,
  sprmPIlvl = 0x260A,
  sprmPIlfo = 0x460B,
  sprmPChgTabsPapx = 0xC60D,
  sprmPChgTabs = 0xC615,
  sprmPDyaLine = 0x6412,
  sprmPFInTable = 0x2416,
  sprmPFTtp = 0x2417,
  sprmPHugePapx = 0x6646,
  sprmPItap = 0x6649,
  sprmPFInnerTableCell = 0x244B,
  sprmPFInnerTtp = 0x244C,
  sprmPTableProps = 0x646B,
  sprmCIstd = 0x4A30,
  sprmCPicLocation = 0x6A03,
  sprmTDefTable10 = 0xD606,
  sprmTDefTable = 0xD608,
  sprmTDefTableShd80 = 0xD609,
};

struct SprmFields {
  unsigned ispmd = 0;
  unsigned fSpec = 0;
  unsigned sgc = 0;
  unsigned spra = 0;
  unsigned size = 0;  // fixed operand size, 0 for a variable one
};

// Splits an opcode. Always returns 0.
BrmResult GetSprmValues(unsigned sprm, unsigned* ispmd, unsigned* fSpec, unsigned* sgc, unsigned* spra,
                        unsigned* size);
SprmFields DecodeSprm(unsigned sprm);

// The operand length of the sprm whose operand starts at operand (the view holds the bytes from
// there to the end of the grpprl): size when size is not 0, else the variable length. Fails with
// sprmErrOperandPastEnd when the operand (or the bytes that give its length) pass the view's end.
BrmResult GetSprmLength(unsigned sprm, const DByteView& operand, unsigned size, unsigned* length);
// The sprmPChgTabs operand length without its first byte.
BrmResult GetSprmPChgTabsLen(const DByteView& operand, unsigned* length);
// Adds the operand length to position when it can be found.
BrmResult SkipSprm(unsigned sprm, const DByteView& operand, unsigned size, unsigned* position);
// The number of cell descriptors a table-definition operand holds.
unsigned GetTableDefDescriptorCount(unsigned cb, unsigned itcMac);

// One sprm of a grpprl: its opcode, where it starts and its operand's length.
struct SprmAt {
  unsigned opcode = 0;
  unsigned position = 0;
  unsigned operandLength = 0;
  unsigned End() const { return position + 2 + operandLength; }
};

// Walks the sprms of a grpprl from a position while at least 2 bytes remain.
class SprmWalker {
 public:
  SprmWalker(const uint8_t* grpprl, unsigned length, unsigned start = 0)
      : mView(grpprl, length), mPosition(start) {}
  // The next whole sprm: false at the end (fewer than 2 bytes left) or at a sprm that runs past the
  // end of the grpprl, which Result() then reports.
  bool Next(SprmAt* sprm);
  BrmResult Result() const { return mResult; }
  // Where the walk stands: the end of the last whole sprm.
  unsigned Position() const { return mPosition; }

 private:
  DByteView mView;
  unsigned mPosition;
  BrmResult mResult = NO_ERROR;
};

// The first occurrence of an opcode; position kSprmNotFound when absent.
BrmResult FindSprm(unsigned sprm, const uint8_t* grpprl, unsigned length, bool fSkipIstd, unsigned* position,
                   unsigned* operandLength);
// sprmPIstd of a paragraph grpprl; an absent sprm yields position 2.
BrmResult FindParaStyleSprm(const uint8_t* grpprl, unsigned length, unsigned* position);
// The sprmCIstd whose operand equals istd; 0 when none.
BrmResult FindCharStyleSprm(const uint8_t* grpprl, unsigned length, unsigned istd, unsigned* position);

}  // namespace lettrino
