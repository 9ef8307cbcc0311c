// The sheets deleted since the package's parts were read or last saved. Formulas those parts carry
// as read (conditional formats, validations, tables' columns) may name them: the save parses such a
// formula with each deleted sheet in a stand-in's place and deletes the stand-ins in the order the
// sheets went, as the cells' formulas saw it.
#pragma once

#include <cstdint>

#include "cellarium-engine/xlsx-model/SheetCache.h"

struct xls_file;

// One deletion: the name the parts call the sheet by (empty for a sheet new since) and the sheets in
// order just before it, itself among them by its stand-in. A sheet deleted later stands in these
// lists by its own stand-in, never by a handle that a new sheet could be given again.
struct cel_deleted_sheet_t {
  uint16_t read_name[kSheetNameMax + 1];
  xls_sheet_t** sheets;  // owned (std::malloc), sheet_count + 1 slots; the last one is the stand-in's place
  uint32_t sheet_count;
};

// The handle that takes the deleted sheet's place; never dereferenced, unlike any sheet's.
xls_sheet_t* cel_deleted_sheet_stand_in(const cel_deleted_sheet_t* deleted);

// Remembers the deletion of sheet (read_name may be null) from the sheets in order; every earlier
// deletion's list takes its stand-in in the sheet's place. Called before anything of the deletion
// changes: a failure leaves the list as it was.
BrmResult cel_wb_remember_deleted_sheet(xls_file* wb, xls_sheet_t* sheet, const uint16_t* read_name,
                                        xls_sheet_t* const* sheets, uint32_t count);
// The deletions in the order made (none for a workbook without a model).
uint32_t cel_wb_deleted_sheet_count(xls_file* wb);
const cel_deleted_sheet_t* cel_wb_deleted_sheet(xls_file* wb, uint32_t index);
// Forgets every deletion (the parts now name the sheets as they are).
void cel_wb_forget_deleted_sheets(xls_file* wb);
