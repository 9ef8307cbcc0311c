/*
 * Edits the cells of a table row directly in its grpprl, and rebuilds the table-definition and
 * shading operands from an expanded wdSmallTAP. ApplyTableEditSprm hands an operand to one editor,
 * which locates the definition with FindTableDef and checks its cell range before writing. Cell
 * data lies in three places that must agree: itcMac + 1 boundaries, up to itcMac descriptors
 * behind them, and separate array sprms with one element per cell. The sprm editors that can
 * change the row's length run under AllOrNothing. A row without a usable definition, or an operand
 * that doesn't fit it, leaves the row unchanged and returns NO_ERROR.
 */
#include "lettrino-engine/store/sprm/TableDefEditors.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "lettrino-engine/store/sprm/GrpprlEdit.h"
#include "lettrino-engine/store/sprm/SprmDecoding.h"

namespace lettrino {

namespace {

// Ten 16-bit words, the stored form of wdTC.
constexpr unsigned kDescriptorSize = 20;
// An array sprm holds its operand length in one byte.
constexpr unsigned kMaxArrayBytes = 255;
constexpr unsigned kMaxShadeCells = 22;

const uint8_t kAutoShade[10] = {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00};
const uint8_t kAutoColour[4] = {0x00, 0x00, 0x00, 0xFF};
const uint8_t kNoShade80[2] = {0x00, 0x00};

struct CellArray {
  uint16_t opcode;
  unsigned elementLength;
  const uint8_t* defaultElement;
};
// ApplySprmTInsert and ApplySprmTDelete loop over this table to keep the elements in line with the
// cells. A per-cell array sprm missing here would keep its elements at the old cell numbers after
// either edit.
const CellArray kCellArrays[6] = {{sprmTDefTableShd80, 2, kNoShade80},        {sprmTDefTableShd, 10, kAutoShade},
                                  {sprmTCellBrcTopColor, 4, kAutoColour},    {sprmTCellBrcLeftColor, 4, kAutoColour},
                                  {sprmTCellBrcBottomColor, 4, kAutoColour}, {sprmTCellBrcRightColor, 4, kAutoColour}};

// Runs an edit and puts the grpprl back as it was when the edit fails.
template <typename Edit>
BrmResult AllOrNothing(GrpprlBuffer& row, Edit edit) {
  if (!row.Valid()) return generalErrInvalidParameter;
  const unsigned length = row.Length();
  // malloc(0) may return null, which would pass for a lack of memory, so an empty row still asks
  // for one byte.
  uint8_t* saved = static_cast<uint8_t*>(std::malloc(length ? length : 1));
  if (saved == nullptr) return wdmErrMemoryError;
  if (length) std::memcpy(saved, row.Data(), length);
  const BrmResult r = edit();
  if (r != NO_ERROR) {
    unsigned now = row.Length();
    row.Erase(0, now);
    row.Insert(0, length, saved);
  }
  std::free(saved);
  return r;
}

void SetWord(GrpprlBuffer& row, unsigned at, unsigned value) { row.Writer().Put16(at, uint16_t(value)); }
// Boundaries are signed: a stored 0xFF94 reads as -108. A row of itcMac cells has itcMac + 1 of
// them, cell i lying between boundaries i and i + 1.
int16_t Boundary(const GrpprlBuffer& row, const TableDefAt& def, unsigned i) {
  return int16_t(row.View().U16(size_t(def.boundaries + 2 * i)));
}
void SetBoundary(GrpprlBuffer& row, const TableDefAt& def, unsigned i, int value) {
  SetWord(row, def.boundaries + 2 * i, unsigned(value));
}

// The search starts at byte 2, past the row's leading istd. The offsets in def hold only until
// bytes before them are inserted or erased, and def.cb and def.itcMac keep the values they had
// when read.
bool RowDef(const GrpprlBuffer& row, TableDefAt* def) { return FindTableDef(row.Data(), row.Length(), 2, def); }

// Changes cb by delta.
void GrowCb(GrpprlBuffer& row, const TableDefAt& def, int delta) { SetWord(row, def.position + 2, def.cb + delta); }

// The array sprm, normalised so that its count byte is a whole number of elements.
struct ArrayAt {
  unsigned position = kSprmNotFound;
  unsigned have = 0;
};

// Leaves array->position at kSprmNotFound and have at 0 when the sprm is absent. Bytes after the
// last whole element are erased from the row: 25 bytes of 10-byte elements become 2 elements and a
// count byte of 20.
BrmResult FindArray(GrpprlBuffer& row, unsigned opcode, unsigned elementLength, ArrayAt* array) {
  unsigned position = 0;
  unsigned operandLength = 0;
  BrmResult r = FindSprm(opcode, row.Data(), row.Length(), true, &position, &operandLength);
  if (r != NO_ERROR || position == kSprmNotFound) return r;
  const unsigned count = row.View().U8(position + 2);
  array->position = position;
  array->have = count / elementLength;
  const unsigned extra = count - array->have * elementLength;
  if (extra) {
    r = row.Erase(position + 3 + array->have * elementLength, extra);
    row.Writer().Put8(position + 2, uint8_t(array->have * elementLength));
  }
  return r;
}

// Writes the element into slots from up to but not including to, and does nothing when from >= to.
// The bytes must already be part of the row, as this copies over them without growing it.
void FillElements(GrpprlBuffer& row, unsigned first, unsigned from, unsigned to, unsigned elementLength,
                  const uint8_t* element) {
  for (unsigned i = from; i < to; ++i) std::memcpy(row.Data() + first + i * elementLength, element, elementLength);
}

// The first two operand bytes as a cell range inside the row; false when it is not one.
bool CellRange(const DByteView& operand, unsigned offset, const TableDefAt& def, unsigned* first, unsigned* lim) {
  if (!operand.Has(offset, 2)) return false;
  *first = operand.U8(offset);
  *lim = operand.U8(offset + 1);
  // The range is half-open: bytes 2 and 5 mean cells 2, 3 and 4. An empty or reversed range, or
  // one past the last cell, is refused.
  return *first < *lim && *lim <= def.itcMac;
}

}  // namespace

// Takes the first sprmTDefTable at or after start and turns its operand into offsets within the
// grpprl. From position come the opcode in two bytes, cb in two, itcMac in one, then the
// boundaries. A sprm that runs past the end before a definition is met also gives false.
bool FindTableDef(const uint8_t* grpprl, unsigned length, unsigned start, TableDefAt* def) {
  unsigned position = 0;
  unsigned operandLength = 0;
  SprmWalker walker(grpprl, length, start);
  SprmAt at;
  position = kSprmNotFound;
  while (walker.Next(&at)) {
    if (at.opcode != sprmTDefTable) continue;
    position = at.position;
    operandLength = at.operandLength;
    break;
  }
  if (position == kSprmNotFound) return false;
  const DByteView view(grpprl, length);
  def->position = position;
  def->cb = view.U16(size_t(position + 2));
  def->itcMac = view.U8(position + 4);
  // The operand has to hold cb, itcMac and all the boundaries; for 3 cells that is 3 + 2 * 4 = 11
  // bytes. Descriptors may be fewer than the cells, or absent.
  if (def->itcMac > kMaxTableCells || operandLength < 3 + 2 * (def->itcMac + 1)) return false;
  def->boundaries = position + 5;
  def->descriptors = def->boundaries + 2 * (def->itcMac + 1);
  // Whole descriptors that fit in the operand's real length: with 3 cells and 51 bytes, (51 - 3 -
  // 8) / 20 = 2. The smaller of this and the count derived from cb is used, so present never
  // reaches past the operand.
  const unsigned room = (operandLength - 3 - 2 * (def->itcMac + 1)) / kDescriptorSize;
  def->present = std::min(GetTableDefDescriptorCount(def->cb, def->itcMac), room);
  return true;
}

// A missing definition is not an error here: the caller must compare boundariesPosition with
// kSprmNotFound. Otherwise it is the grpprl offset of the first of itcMac + 1 boundary words.
BrmResult ParseGrrprlToTableDefCellWidths(const uint8_t* grpprl, unsigned length, unsigned* itcMac,
                                          unsigned* boundariesPosition) {
  if (itcMac == nullptr || boundariesPosition == nullptr) return generalErrNULLPointer;
  TableDefAt def;
  if (!FindTableDef(grpprl, length, 2, &def)) {
    *itcMac = 0;
    *boundariesPosition = kSprmNotFound;
    return NO_ERROR;
  }
  *itcMac = def.itcMac;
  *boundariesPosition = def.boundaries;
  return NO_ERROR;
}

// Adds the descriptors the definition lacks, so that an edit can write to each cell's descriptor,
// and returns the offset of the one for itcFirst. With 4 cells and 2 descriptors present, 40 bytes
// go in behind the second and cb grows by 40. It doesn't check itcFirst against itcMac, so callers
// must do that first.
BrmResult PrepareForTableDefDescriptorEdit(GrpprlBuffer& row, unsigned itcFirst, unsigned* itcMac,
                                           unsigned* position) {
  *position = kSprmNotFound;
  *itcMac = 0;
  TableDefAt def;
  if (!RowDef(row, &def)) return NO_ERROR;
  *itcMac = def.itcMac;
  if (def.present < def.itcMac) {
    const unsigned missing = def.itcMac - def.present;
    const unsigned newCb = def.cb + kDescriptorSize * missing;
    if (newCb > 0xFFFF) return generalErrInvalidParameter;
    const BrmResult r = row.Insert(def.descriptors + kDescriptorSize * def.present, kDescriptorSize * missing);
    if (r != NO_ERROR) return r;
    // The insertion lies behind cb, the boundaries and the existing descriptors, so the offsets in
    // def are still good here and below.
    GrowCb(row, def, int(kDescriptorSize * missing));
  }
  *position = def.descriptors + kDescriptorSize * itcFirst;
  return NO_ERROR;
}

// Sets the elements of cells itcFirst to itcLim - 1 in one array sprm, first appending the sprm or
// lengthening it to itcMac elements. The one-byte count limits the row: at most 25 cells for
// 10-byte elements and 63 for 4-byte ones. newElement must not point into row, whose bytes move
// when the array grows. A failure can leave a partly built sprm, so callers wrap this in
// AllOrNothing.
BrmResult ApplyCellProperty(GrpprlBuffer& row, unsigned itcMac, unsigned itcFirst, unsigned itcLim, unsigned opcode,
                            unsigned elementLength, const uint8_t* defaultElement, const uint8_t* newElement) {
  if (elementLength == 0 || itcMac * elementLength > kMaxArrayBytes) return generalErrInvalidParameter;
  ArrayAt array;
  BrmResult r = FindArray(row, opcode, elementLength, &array);
  if (r != NO_ERROR) return r;
  if (array.position == kSprmNotFound) {
    // Taken before the append, the old length is where the new sprm starts.
    array.position = row.Length();
    const uint8_t head[3] = {uint8_t(opcode), uint8_t(opcode >> 8), uint8_t(itcMac * elementLength)};
    r = row.Append(head, 3);
    if (r == NO_ERROR) r = row.Insert(row.Length(), itcMac * elementLength);
    if (r != NO_ERROR) return r;
  } else if (array.have < itcMac) {
    r = row.Insert(array.position + 3 + array.have * elementLength, (itcMac - array.have) * elementLength);
    if (r != NO_ERROR) return r;
    row.Writer().Put8(array.position + 2, uint8_t(itcMac * elementLength));
  }
  const unsigned first = array.position + 3;
  const unsigned have = std::min(array.have, itcMac);
  // Cells the array didn't cover get the default unless they are in the range. With 2 old
  // elements, 5 cells and range 3 to 4, the three fills write the default to cell 2, the new
  // element to cell 3 and the default to cell 4. Cells 0 and 1 keep their values.
  FillElements(row, first, have, std::min(itcFirst, itcMac), elementLength, defaultElement);
  FillElements(row, first, std::min(itcFirst, itcMac), std::min(itcLim, itcMac), elementLength, newElement);
  FillElements(row, first, std::max(itcLim, have), itcMac, elementLength, defaultElement);
  return NO_ERROR;
}

// Opens ctc default elements before element itcInsert. An absent array, or one that ends at or
// before itcInsert, has no elements to shift and stays as it is.
BrmResult InsertCellProperty(GrpprlBuffer& row, unsigned opcode, const uint8_t* defaultElement,
                             unsigned elementLength, unsigned itcInsert, unsigned ctc) {
  if (elementLength == 0) return generalErrInvalidParameter;
  ArrayAt array;
  BrmResult r = FindArray(row, opcode, elementLength, &array);
  if (r != NO_ERROR || array.position == kSprmNotFound || itcInsert >= array.have) return r;
  // A shading array that would grow beyond this limit is left unchanged and doesn't fail the whole
  // cell insertion, unlike the byte limit below.
  if (opcode == sprmTDefTableShd && array.have + ctc > kMaxShadeCells) return NO_ERROR;
  if ((array.have + ctc) * elementLength > kMaxArrayBytes) return generalErrInvalidParameter;
  const unsigned at = array.position + 3 + itcInsert * elementLength;
  r = row.Insert(at, ctc * elementLength);
  if (r != NO_ERROR) return r;
  FillElements(row, at, 0, ctc, elementLength, defaultElement);
  row.Writer().Put8(array.position + 2, uint8_t((array.have + ctc) * elementLength));
  return NO_ERROR;
}

// Removes what the array holds of the ctc elements from itcFirst on. With 3 elements, itcFirst 2
// and ctc 4, one element goes. The sprm itself stays even when its count drops to 0.
BrmResult DeleteCellProperty(GrpprlBuffer& row, unsigned opcode, unsigned elementLength, unsigned itcFirst,
                             unsigned ctc) {
  if (elementLength == 0) return generalErrInvalidParameter;
  ArrayAt array;
  BrmResult r = FindArray(row, opcode, elementLength, &array);
  if (r != NO_ERROR || array.position == kSprmNotFound || itcFirst >= array.have) return r;
  const unsigned removed = std::min(array.have - itcFirst, ctc);
  r = row.Erase(array.position + 3 + itcFirst * elementLength, removed * elementLength);
  if (r != NO_ERROR) return r;
  row.Writer().Put8(array.position + 2, uint8_t((array.have - removed) * elementLength));
  return NO_ERROR;
}

// Inserts ctc cells of width dxaCol before cell itcInsert; itcInsert equal to itcMac adds them at
// the right edge. With boundaries 0, 100, 200, inserting 2 cells of 50 at 1 gives 0, 100, 150,
// 200, 300.
BrmResult ApplySprmTInsert(const DByteView& operand, GrpprlBuffer& row) {
  return AllOrNothing(row, [&]() -> BrmResult {
    TableDefAt def;
    if (!RowDef(row, &def) || !operand.Has(0, 4)) return NO_ERROR;
    const unsigned itcInsert = operand.U8(0);
    const unsigned ctc = operand.U8(1);
    const int dxaCol = operand.U16(size_t(2));
    if (ctc == 0 || itcInsert > def.itcMac) return NO_ERROR;
    if (def.itcMac + ctc > kMaxTableCells) return generalErrInvalidParameter;
    // Behind the last present descriptor there is none to move, so the new cells get none either
    // and only boundaries are added. Two cells then grow cb by 4 bytes instead of 44.
    const bool descriptors = itcInsert < def.present;
    const unsigned growth = 2 * ctc + (descriptors ? kDescriptorSize * ctc : 0);
    if (def.cb + growth > 0xFFFF) return generalErrInvalidParameter;
    const int x = Boundary(row, def, itcInsert);
    const int shift = int(ctc) * dxaCol;
    // Descriptors first: they lie behind the boundaries.
    BrmResult r = NO_ERROR;
    if (descriptors) r = row.Insert(def.descriptors + kDescriptorSize * itcInsert, kDescriptorSize * ctc);
    if (r == NO_ERROR) r = row.Insert(def.boundaries + 2 * (itcInsert + 1), 2 * ctc);
    if (r != NO_ERROR) return r;
    // The boundary at itcInsert stays as the left edge of the new cells. The gap opened behind it
    // is filled first, then the old boundaries, now ctc places further on, move right by the total
    // new width.
    for (unsigned k = 1; k <= ctc; ++k) SetBoundary(row, def, itcInsert + k, x + int(k) * dxaCol);
    for (unsigned i = itcInsert + ctc + 1; i <= def.itcMac + ctc; ++i)
      SetBoundary(row, def, i, Boundary(row, def, i) + shift);
    GrowCb(row, def, int(growth));
    row.Writer().Put8(def.position + 4, uint8_t(def.itcMac + ctc));
    // The arrays come last because one placed ahead of the definition would shift it and make the
    // offsets in def stale.
    for (const CellArray& a : kCellArrays) {
      r = InsertCellProperty(row, a.opcode, a.defaultElement, a.elementLength, itcInsert, ctc);
      if (r != NO_ERROR) return r;
    }
    return NO_ERROR;
  });
}

// Removes the cells of the range and closes the gap. With boundaries 0, 100, 250, 400, deleting
// cell 1 moves the last one by 100 - 250 = -150 and drops the 250, leaving 0, 100, 250.
BrmResult ApplySprmTDelete(const DByteView& operand, GrpprlBuffer& row) {
  return AllOrNothing(row, [&]() -> BrmResult {
    TableDefAt def;
    unsigned first = 0, lim = 0;
    if (!RowDef(row, &def) || !CellRange(operand, 0, def, &first, &lim)) return NO_ERROR;
    const unsigned ctc = lim - first;
    const int shift = Boundary(row, def, first) - Boundary(row, def, lim);
    // Uses the old numbering, so it has to run before the boundary words are erased.
    for (unsigned i = lim + 1; i <= def.itcMac; ++i) SetBoundary(row, def, i, Boundary(row, def, i) + shift);
    unsigned removedDescriptors = 0;
    BrmResult r = NO_ERROR;
    if (first < def.present) {
      // Only descriptors that exist can go: with 2 present and cells 1 to 2 deleted, one is
      // removed. They are erased before the boundaries, which lie in front of them.
      removedDescriptors = std::min(def.present, lim) - first;
      r = row.Erase(def.descriptors + kDescriptorSize * first, kDescriptorSize * removedDescriptors);
    }
    if (r == NO_ERROR) r = row.Erase(def.boundaries + 2 * (first + 1), 2 * ctc);
    if (r != NO_ERROR) return r;
    GrowCb(row, def, -int(2 * ctc + kDescriptorSize * removedDescriptors));
    row.Writer().Put8(def.position + 4, uint8_t(def.itcMac - ctc));
    for (const CellArray& a : kCellArrays) {
      r = DeleteCellProperty(row, a.opcode, a.elementLength, first, ctc);
      if (r != NO_ERROR) return r;
    }
    return NO_ERROR;
  });
}

// Gives each cell of the range the width dxaCol and moves the cells to its right along. With
// boundaries 0, 100, 200, 300, a width of 150 for cells 0 and 1 gives 0, 150, 300, 400. It needs
// no rollback, as it only overwrites words in place.
BrmResult ApplySprmTDxaCol(const DByteView& operand, GrpprlBuffer& row) {
  TableDefAt def;
  unsigned first = 0, lim = 0;
  if (!RowDef(row, &def) || !operand.Has(0, 4) || !CellRange(operand, 0, def, &first, &lim)) return NO_ERROR;
  const int dxaCol = operand.U16(size_t(2));
  const int base = Boundary(row, def, first);
  // Must be computed before the loop below overwrites boundary lim.
  const int change = base + int(lim - first) * dxaCol - Boundary(row, def, lim);
  for (unsigned i = first + 1; i <= lim; ++i) SetBoundary(row, def, i, base + int(i - first) * dxaCol);
  for (unsigned i = lim + 1; i <= def.itcMac; ++i) SetBoundary(row, def, i, Boundary(row, def, i) + change);
  return NO_ERROR;
}

namespace {

// Runs an edit over descriptors first..lim-1 after making every descriptor present.
template <typename Edit>
BrmResult EditDescriptors(GrpprlBuffer& row, const DByteView& operand, unsigned rangeOffset, Edit edit) {
  // rangeOffset says where the two range bytes lie in the operand. The edit receives the cell
  // number and the offset of its descriptor; it must not change the row's length, since the
  // offsets are all derived from one position.
  return AllOrNothing(row, [&]() -> BrmResult {
    TableDefAt def;
    unsigned first = 0, lim = 0;
    if (!RowDef(row, &def) || !CellRange(operand, rangeOffset, def, &first, &lim)) return NO_ERROR;
    unsigned itcMac = 0, position = 0;
    const BrmResult r = PrepareForTableDefDescriptorEdit(row, first, &itcMac, &position);
    if (r != NO_ERROR || position == kSprmNotFound) return r;
    for (unsigned i = first; i < lim; ++i) edit(i, position + kDescriptorSize * (i - first));
    return NO_ERROR;
  });
}

uint16_t Rgf(const GrpprlBuffer& row, unsigned at) { return row.View().U16(size_t(at)); }

}  // namespace

// Marks the first cell of the range kTcFirstMerged and the others kTcMerged, replacing both old
// bits. For range 2 to 5, cell 2 gets 1 and cells 3 and 4 get 2.
BrmResult ApplySprmTMerge(const DByteView& operand, GrpprlBuffer& row) {
  unsigned firstCell = operand.U8(0);
  return EditDescriptors(row, operand, 0, [&](unsigned i, unsigned at) {
    const unsigned bits = i == firstCell ? kTcFirstMerged : kTcMerged;
    SetWord(row, at, (Rgf(row, at) & ~3u) | bits);
  });
}

BrmResult ApplySprmTSplit(const DByteView& operand, GrpprlBuffer& row) {
  TableDefAt def;
  unsigned first = 0, lim = 0;
  if (!RowDef(row, &def) || !CellRange(operand, 0, def, &first, &lim)) return NO_ERROR;
  // A cell without a descriptor has no merge bits to clear, so none are added and the row keeps
  // its length.
  for (unsigned i = first; i < std::min(lim, def.present); ++i) {
    const unsigned at = def.descriptors + kDescriptorSize * i;
    SetWord(row, at, Rgf(row, at) & ~3u);
  }
  return NO_ERROR;
}

// Changes one cell, named by operand byte 1. Kind 0 clears both vertical merge bits, 1 sets
// kTcVertMerge alone and 3 sets it with kTcVertRestart; other kinds change nothing.
BrmResult ApplySprmTVertMerge(const DByteView& operand, GrpprlBuffer& row) {
  if (!operand.Has(1, 2)) return NO_ERROR;
  const unsigned kind = operand.U8(2);
  if (kind != 0 && kind != 1 && kind != 3) return NO_ERROR;
  // Cell 255 wraps the end to 0, which CellRange refuses as a reversed range.
  const uint8_t range[2] = {operand.U8(1), uint8_t(operand.U8(1) + 1)};
  return EditDescriptors(row, DByteView(range, 2), 0, [&](unsigned, unsigned at) {
    unsigned rgf = Rgf(row, at) & ~0x0060u;
    if (kind == 1) rgf |= kTcVertMerge;
    if (kind == 3) rgf |= kTcVertMerge | kTcVertRestart;
    SetWord(row, at, rgf);
  });
}

BrmResult ApplySprmTCellWidth(const DByteView& operand, GrpprlBuffer& row) {
  if (!operand.Has(1, 5)) return NO_ERROR;
  const unsigned fts = operand.U8(3) & 7;
  const unsigned width = operand.U16(size_t(4));
  return EditDescriptors(row, operand, 1, [&](unsigned, unsigned at) {
    // The three unit bits land in bits 9 to 11, the kTcWidthUnit mask: a unit of 3 becomes 0x0600.
    // The width goes into the next word, wWidth.
    SetWord(row, at, (Rgf(row, at) & ~unsigned(kTcWidthUnit)) | (fts << 9));
    SetWord(row, at + 2, width);
  });
}

// Sets the borders chosen by the mask for each cell of the range. Both forms store width, type and
// space in the descriptor. The short form also stores its colour index there, while the long form
// puts its four colour bytes into one array sprm per side.
BrmResult ApplySprmTSetBrc(const DByteView& operand, GrpprlBuffer& row, bool newForm) {
  const unsigned brcLength = newForm ? 8 : 4;
  if (!operand.Has(1, 3 + brcLength)) return NO_ERROR;
  const unsigned mask = operand.U8(3);
  const size_t brc = 4;
  // The long form starts with the four colour bytes, so width, type and space follow at 4, 5 and
  // 6. The short form has them at 0, 1 and 3, around the colour index.
  const uint8_t width = newForm ? operand.U8(brc + 4) : operand.U8(brc);
  const uint8_t type = newForm ? operand.U8(brc + 5) : operand.U8(brc + 1);
  const uint8_t space = newForm ? operand.U8(brc + 6) : operand.U8(brc + 3);
  const uint8_t ico = operand.U8(brc + 2);
  // EditDescriptors has its own rollback, but this outer one is needed to undo the descriptor
  // changes as well when a colour array fails.
  return AllOrNothing(row, [&]() -> BrmResult {
    BrmResult r = EditDescriptors(row, operand, 1, [&](unsigned, unsigned at) {
      for (unsigned side = 0; side < 4; ++side) {
        if (!(mask & (1u << side))) continue;
        DByteWriter w = row.Writer();
        // Borders follow rgf and wWidth in the order top, left, bottom, right. A mask of 0x05
        // picks the top at offset 4 and the bottom at offset 12.
        const unsigned border = at + 4 + 4 * side;
        w.Put8(border, width);
        w.Put8(border + 1, type);
        if (!newForm) w.Put8(border + 2, ico);
        w.Put8(border + 3, space);
      }
    });
    if (r != NO_ERROR || !newForm) return r;
    TableDefAt def;
    unsigned first = 0, lim = 0;
    if (!RowDef(row, &def) || !CellRange(operand, 1, def, &first, &lim)) return NO_ERROR;
    const uint8_t* colour = operand.At(brc, 4);
    static const uint16_t kColourArrays[4] = {sprmTCellBrcTopColor, sprmTCellBrcLeftColor, sprmTCellBrcBottomColor,
                                              sprmTCellBrcRightColor};
    for (unsigned side = 0; side < 4 && r == NO_ERROR; ++side) {
      if (mask & (1u << side))
        r = ApplyCellProperty(row, def.itcMac, first, lim, kColourArrays[side], 4, kAutoColour, colour);
    }
    return r;
  });
}

namespace {
// Shared by both shading forms, which differ in range offset, element size and target array. The
// element follows directly after the two range bytes; an operand too short for it changes nothing.
BrmResult SetShading(const DByteView& operand, unsigned rangeOffset, GrpprlBuffer& row, unsigned opcode,
                     unsigned elementLength, const uint8_t* defaultElement) {
  const uint8_t* element = operand.At(rangeOffset + 2, elementLength);
  if (element == nullptr) return NO_ERROR;
  return AllOrNothing(row, [&]() -> BrmResult {
    TableDefAt def;
    unsigned first = 0, lim = 0;
    if (!RowDef(row, &def) || !CellRange(operand, rangeOffset, def, &first, &lim)) return NO_ERROR;
    return ApplyCellProperty(row, def.itcMac, first, lim, opcode, elementLength, defaultElement, element);
  });
}
}  // namespace

BrmResult ApplySprmTSetShd(const DByteView& operand, GrpprlBuffer& row) {
  return SetShading(operand, 1, row, sprmTDefTableShd, 10, kAutoShade);
}

BrmResult ApplySprmTSetShd80(const DByteView& operand, GrpprlBuffer& row) {
  return SetShading(operand, 0, row, sprmTDefTableShd80, 2, kNoShade80);
}

// Lists the same opcodes as ApplyTableEditSprm, and the two must change together: that function
// returns NO_ERROR for an unknown opcode, so its result doesn't tell whether an edit took place.
bool IsTableEditSprm(unsigned opcode) {
  switch (opcode) {
    case sprmTInsert:
    case sprmTDelete:
    case sprmTDxaCol:
    case sprmTMerge:
    case sprmTSplit:
    case sprmTSetShd80:
    case sprmTSetBrc80:
    case sprmTVertMerge:
    case sprmTSetShd:
    case sprmTSetBrc:
    case sprmTCellWidth: return true;
    default: return false;
  }
}

BrmResult ApplyTableEditSprm(unsigned opcode, const DByteView& operand, GrpprlBuffer& row) {
  switch (opcode) {
    case sprmTInsert: return ApplySprmTInsert(operand, row);
    case sprmTDelete: return ApplySprmTDelete(operand, row);
    case sprmTDxaCol: return ApplySprmTDxaCol(operand, row);
    case sprmTMerge: return ApplySprmTMerge(operand, row);
    case sprmTSplit: return ApplySprmTSplit(operand, row);
    case sprmTSetShd80: return ApplySprmTSetShd80(operand, row);
    case sprmTSetBrc80: return ApplySprmTSetBrc(operand, row, false);
    case sprmTVertMerge: return ApplySprmTVertMerge(operand, row);
    case sprmTSetShd: return ApplySprmTSetShd(operand, row);
    case sprmTSetBrc: return ApplySprmTSetBrc(operand, row, true);
    case sprmTCellWidth: return ApplySprmTCellWidth(operand, row);
    default: return NO_ERROR;
  }
}

namespace {
// Replaces the operand of a sprm found from byte 0 when the grpprl stays within the row limit.
BrmResult RegenerateSprm(GrpprlBuffer& grpprl, unsigned opcode, const uint8_t* operand, unsigned length,
                         unsigned limit) {
  unsigned position = 0, oldLength = 0;
  const BrmResult r = FindSprm(opcode, grpprl.Data(), grpprl.Length(), false, &position, &oldLength);
  if (r != NO_ERROR || position == kSprmNotFound) return r;
  const unsigned long long result = (unsigned long long)grpprl.Length() - oldLength + length;
  // When the result would be too long the old operand stays, and the caller gets NO_ERROR just as
  // it does when the sprm is absent. Only a sprm already in the grpprl is replaced; none is added.
  if (result > limit || !grpprl.Fits(result)) return NO_ERROR;
  return ReplaceSprm(opcode, operand, length, grpprl.Data(), grpprl.LengthPointer(), grpprl.Capacity(), false);
}

// Limits the count to 0..kMaxTableCells, which keeps the loops inside the tap's arrays and the
// fixed operand buffers below.
unsigned CellCount(const wdSmallTAP* tap) {
  return unsigned(std::min<int>(std::max<int>(tap->itcMac, 0), kMaxTableCells));
}
}  // namespace

// Builds a full definition with a descriptor for each cell: 2 bytes of cb, 1 of itcMac, 2 *
// (itcMac + 1) of boundaries and 20 per descriptor, so 22 * itcMac + 5 in all. Two cells take 49
// bytes, with the descriptors starting at 9.
BrmResult RegenerateTableDef(const wdSmallTAP* tap, GrpprlBuffer& grpprl, unsigned limit) {
  if (tap == nullptr) return generalErrNULLPointer;
  const unsigned itcMac = CellCount(tap);
  const unsigned length = 22 * itcMac + 5;
  uint8_t operand[22 * kMaxTableCells + 5];
  DByteWriter w(operand, length);
  // The stored cb is one less than the whole operand, its own two bytes included: 48 for two
  // cells.
  w.Put16(0, uint16_t(length - 1));
  w.Put8(2, uint8_t(itcMac));
  for (unsigned i = 0; i <= itcMac; ++i) w.Put16(3 + 2 * i, uint16_t(tap->rgdxaCenter[i]));
  const unsigned descriptors = 3 + 2 * (itcMac + 1);
  for (unsigned i = 0; i < itcMac; ++i)
    for (unsigned k = 0; k < 10; ++k) w.Put16(descriptors + kDescriptorSize * i + 2 * k, tap->rgtc[i].words[k]);
  return RegenerateSprm(grpprl, sprmTDefTable, operand, length, limit);
}

// Writes a count byte and then one shading word per cell; three cells give 7 bytes with a count of
// 6. At 64 cells the count is 128, which still fits its byte.
BrmResult RegenerateTableShadeDef(const wdSmallTAP* tap, GrpprlBuffer& grpprl, unsigned limit) {
  if (tap == nullptr) return generalErrNULLPointer;
  const unsigned itcMac = CellCount(tap);
  const unsigned length = 2 * itcMac + 1;
  uint8_t operand[2 * kMaxTableCells + 1];
  DByteWriter w(operand, length);
  w.Put8(0, uint8_t(2 * itcMac));
  for (unsigned i = 0; i < itcMac; ++i) w.Put16(1 + 2 * i, tap->rgshd80[i]);
  return RegenerateSprm(grpprl, sprmTDefTableShd80, operand, length, limit);
}

}  // namespace lettrino
