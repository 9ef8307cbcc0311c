// Table rows edited in their grpprls: the table-editing sprms applied to the row definition sprm
// and the per-cell property arrays as bytes, and the definition sprms rewritten from an edited row
// record. Every editor works on a row grpprl that begins with its 2-byte istd, in a buffer of known
// capacity; an edit that fails (a result past the capacity, an array past 255 bytes) leaves the
// grpprl as it was. A row without a definition, or cell indexes outside it, are left unchanged.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/sprm/GrpprlBuffer.h"
#include "lettrino-engine/store/sprm/SprmRecords.h"
#include "platform/core/DByteView.h"
#include "platform/core/ResultCodes.h"

namespace lettrino {

// Opcodes of the table-editing sprms and of the per-cell arrays.
enum TableSprm : uint16_t {
  sprmTInsert = 0x7621,
  sprmTDelete = 0x5622,
  sprmTDxaCol = 0x7623,
  sprmTMerge = 0x5624,
  sprmTSplit = 0x5625,
  sprmTSetShd80 = 0x7627,
  sprmTSetBrc80 = 0xD620,
  sprmTVertMerge = 0xD62B,
  sprmTSetShd = 0xD62D,
  sprmTSetBrc = 0xD62F,
  sprmTCellWidth = 0xD635,
  sprmTDefTableShd = 0xD612,
  sprmTCellBrcTopColor = 0xD61A,
  sprmTCellBrcLeftColor = 0xD61B,
  sprmTCellBrcBottomColor = 0xD61C,
  sprmTCellBrcRightColor = 0xD61D,
};

// Where a row grpprl's definition sprm lies and what it holds.
struct TableDefAt {
  unsigned position = 0;     // of the opcode
  unsigned cb = 0;
  unsigned itcMac = 0;
  unsigned boundaries = 0;   // offset of rgdxaCenter in the grpprl
  unsigned descriptors = 0;  // offset of the first descriptor
  unsigned present = 0;      // descriptors the operand holds
};

// Finds and checks the definition sprm from byte start: false when absent, cut short or over 64 cells.
bool FindTableDef(const uint8_t* grpprl, unsigned length, unsigned start, TableDefAt* def);

// itcMac and the position of rgdxaCenter; 0 and 0x7FFF without a definition.
BrmResult ParseGrrprlToTableDefCellWidths(const uint8_t* grpprl, unsigned length, unsigned* itcMac,
                                          unsigned* boundariesPosition);
// Makes all itcMac descriptors present and yields the position of descriptor itcFirst (0x7FFF
// without a definition).
BrmResult PrepareForTableDefDescriptorEdit(GrpprlBuffer& row, unsigned itcFirst, unsigned* itcMac,
                                           unsigned* position);

// Per-cell arrays: opcode, a count byte and one element per cell.
BrmResult ApplyCellProperty(GrpprlBuffer& row, unsigned itcMac, unsigned itcFirst, unsigned itcLim, unsigned opcode,
                            unsigned elementLength, const uint8_t* defaultElement, const uint8_t* newElement);
BrmResult InsertCellProperty(GrpprlBuffer& row, unsigned opcode, const uint8_t* defaultElement,
                             unsigned elementLength, unsigned itcInsert, unsigned ctc);
BrmResult DeleteCellProperty(GrpprlBuffer& row, unsigned opcode, unsigned elementLength, unsigned itcFirst,
                             unsigned ctc);

// The editors; operand holds exactly the sprm's operand.
BrmResult ApplySprmTInsert(const DByteView& operand, GrpprlBuffer& row);
BrmResult ApplySprmTDelete(const DByteView& operand, GrpprlBuffer& row);
BrmResult ApplySprmTDxaCol(const DByteView& operand, GrpprlBuffer& row);
BrmResult ApplySprmTMerge(const DByteView& operand, GrpprlBuffer& row);
BrmResult ApplySprmTSplit(const DByteView& operand, GrpprlBuffer& row);
BrmResult ApplySprmTVertMerge(const DByteView& operand, GrpprlBuffer& row);
BrmResult ApplySprmTCellWidth(const DByteView& operand, GrpprlBuffer& row);
// newForm: the 0xD62F operand with an 8-byte border and a colour; else the 0xD620 one.
BrmResult ApplySprmTSetBrc(const DByteView& operand, GrpprlBuffer& row, bool newForm);
BrmResult ApplySprmTSetShd(const DByteView& operand, GrpprlBuffer& row);
BrmResult ApplySprmTSetShd80(const DByteView& operand, GrpprlBuffer& row);

// Applies the table-editing sprm of that opcode; false when the opcode is not one.
bool IsTableEditSprm(unsigned opcode);
BrmResult ApplyTableEditSprm(unsigned opcode, const DByteView& operand, GrpprlBuffer& row);

// What a row grpprl kept in a property page may hold.
constexpr unsigned kRowDefinitionLimit = 488;

// Rewrite the 0xD608 and 0xD609 sprms of a row grpprl without istd from a row record, when present
// and the result stays within limit bytes (and the capacity). A grpprl bound for the data stream may
// pass the page's limit.
BrmResult RegenerateTableDef(const wdSmallTAP* tap, GrpprlBuffer& grpprl, unsigned limit = kRowDefinitionLimit);
BrmResult RegenerateTableShadeDef(const wdSmallTAP* tap, GrpprlBuffer& grpprl,
                                  unsigned limit = kRowDefinitionLimit);

}  // namespace lettrino
