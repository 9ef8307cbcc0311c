// A sheet's comments part into the sheet's comment list of the cached model.
#pragma once

#include "cellarium-engine/util/XlsArray.h"
#include "cellarium-engine/xlsx/XlxPackage.h"

// Appends a cel_comment_t for every comment of the part that names a cell within the engine's 256
// columns and 65,536 rows, and a cel_far_comment_t to far (when given) for every one beyond them; a
// part the package lacks has none.
BrmResult cel_xlx_read_comments(cel_zfile_ident_t* package, const char* part, xls_array* comments, xls_array* far);
