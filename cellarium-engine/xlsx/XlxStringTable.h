// The shared-string table a save writes: built before the parts, read by the shared-strings writer
// and by the worksheet writer for the index of each text cell.
#pragma once

#include "cellarium-engine/xlsx/XlxPackageWriter.h"

// The model's shared strings keep their indexes, then the texts earlier saves appended (saved, a
// package's saved_strings; may be null), then the new texts of the cells in the order met.
BrmResult cel_xlx_build_string_table(cel_xlx_writer_t* writer, xls_file* wb, const xls_array* saved);
// Once the package is written: saved becomes a copy of every text after the model's own.
BrmResult cel_xlx_keep_appended_strings(cel_xlx_writer_t* writer, xls_file* wb, xls_array* saved);
uint32_t cel_xlx_string_total_uses(cel_xlx_writer_t* writer);
void cel_xlx_release_string_table(cel_xlx_writer_t* writer);
