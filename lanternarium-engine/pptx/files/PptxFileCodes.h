// Result codes of the package's working files that the platform's code-to-name table leaves unnamed.
#pragma once

#include "platform/core/ResultCodes.h"

namespace lanternarium {

// No entry holds the stream or part asked for, or no stream could be made.
constexpr BrmResult kPptxErrPartNotHeld = 0x07372C1F;
// The part is free or already checked out.
constexpr BrmResult kPptxErrPartBusy = 0x07372C20;
// A table index beyond the table.
constexpr BrmResult kPptxErrBadTableIndex = 0x07372C21;
// The part already has a change file.
constexpr BrmResult kPptxErrChangeFileExists = 0x07372C29;
// The part has no change file.
constexpr BrmResult kPptxErrNoChangeFile = 0x07372C2A;
// A part stream asked to work while it has no inner stream (before Init, after Close or a failed re-binding).
constexpr BrmResult kPptxErrStreamClosed = generalErrNotInitialized;

}  // namespace lanternarium
