// What a file instance keeps about its open document beside the workbook: the document properties
// read at open and the list of cells with unsupported formulas last handed out.
#pragma once

#include "cellarium-engine/interface/CelFile.h"

// Reads the document properties of the open workbook; a workbook without them, or whose properties
// cannot be read, has empty ones. Only an allocation failure is an error.
BrmResult cel_file_read_properties(cel_file* file);
// Frees the properties and the unsupported-cell list.
void cel_file_release_document_state(cel_file* file);
