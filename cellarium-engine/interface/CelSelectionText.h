// The selection as text for the system clipboard, written to a file of the caller's.
#pragma once

#include <cstdint>
#include <string>

#include "cellarium-engine/interface/CelFile.h"

// The displayed texts of the selection's rectangle on the active sheet, cut at the used area: cells
// of a row separated by TAB, every row ended by LF. Empty cells contribute nothing.
BrmResult cel_selection_text(cel_file* file, std::u16string* text);

// Writes the selection's text, UTF-16 in the platform's byte order without a byte-order mark, to the
// file at path (UTF-16). Whatever is at the path is replaced: it is unlinked (a link itself, never
// its target) and the file created anew, exclusively, without following links, with mode 0600.
BrmResult cel_write_selection_text(cel_file* file, const uint16_t* path);

// Reads a text file that another program's clipboard text was written to, UTF-16 in the platform's
// byte order as the copy writes it, into text. Only a regular file is read, never through a link at
// the path; one of an odd number of bytes gives generalErrUnknownError, one larger than the largest
// text a paste takes generalErrMemoryError.
BrmResult cel_read_text_file(const uint16_t* path, std::u16string* text);
