// What the find entry points keep in a file instance: the running search and the list cel_find
// collects, both freed when the document closes.
#pragma once

#include "cellarium-engine/interface/CelFile.h"

// Frees both texts of the running search and the list and its text, and resets both records (the
// highlight colour stays).
void cel_find_release(cel_file* file);
