// The sheet view of a file instance: its set-up for the instance's buffers and resolution, the list
// of the sheets the interface numbers, and their release.
#pragma once

#include "cellarium-engine/interface/CelFile.h"

// Sets the view up: the listed sheets, the sheet view, the font manager, the zoom from the
// resolution and a canvas (the caller's, or a 32-bit one of the engine's own as large as the larger
// buffer and at least 10 x 10).
BrmResult cel_file_prepare_view(cel_file* file);
// (Re)builds the listed sheets: the worksheets and chart sheets of the workbook in order.
BrmResult cel_file_list_sheets(cel_file* file);
// Releases the view, its canvas, the caller's canvases and the listed sheets.
void cel_file_release_view(cel_file* file);
