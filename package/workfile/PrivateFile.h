// Creating files that only their owner can reach.
#pragma once

#include "platform/core/ResultCodes.h"

class VFile;

// Creates (or empties) the file the VFile is bound to, leaving the VFile closed. The file's folder must
// belong to the process's user and grant nothing to group and others (else vfileErrFileAccesDenied). A
// new file is created exclusively with mode 0600; an existing one is emptied only when it is a regular
// file of the same user (reached without following a symbolic link) and is then set to mode 0600; any
// other existing entry gives vfileErrFileAccesDenied.
BrmResult CreatePrivateFile(VFile* file);

// True when the folder at path is a folder of the process's user that grants nothing to others.
bool IsPrivateFolder(const char* path);
