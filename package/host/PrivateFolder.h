// Folders that hold a user's working files (decrypted documents among them): real folders of this
// user that no one else may enter.
#pragma once

#include "package/workfile/PrivateFile.h"
#include "platform/core/ResultCodes.h"

// Makes the folder with mode 0700 when it is missing and checks that it is private. 0 when it is;
// vfileErrFileNotFound when its parent is missing; vfileErrCantCreateFile when it cannot be made;
// vfileErrFileAccesDenied when it is a link, not a folder, someone else's or open to others
// (IsPrivateFolder).
BrmResult MakePrivateFolder(const char* folder);
