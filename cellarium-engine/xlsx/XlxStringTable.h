// The shared-string table a save writes: built before the parts, read by the shared-strings writer
// and by the worksheet writer for the index of each text cell.
#pragma once

#include "cellarium-engine/xlsx/XlxPackageWriter.h"

BrmResult cel_xlx_build_string_table(cel_xlx_writer_t* writer, xls_file* wb);
uint32_t cel_xlx_string_total_uses(cel_xlx_writer_t* writer);
void cel_xlx_release_string_table(cel_xlx_writer_t* writer);
