// Overwriting a secret held in a QString before its memory goes back to the allocator.
#pragma once

class QString;

// Zeroes the text's units and empties it. When others still share the text, only this copy's
// units can be reached: the zeroing then works on a private copy, and the shared one stays
// theirs to wipe.
void overwriteSecret(QString* text);
