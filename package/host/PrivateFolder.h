// Folders that hold a user's working files (decrypted documents among them): real folders of this
// user that no one else may enter.
#pragma once

#include "platform/core/ResultCodes.h"

// A folder (not a link to one) owned by this user whose mode grants nothing to group or others.
bool IsPrivateFolder(const char* folder);

// Makes the folder with mode 0700 when it is missing and checks that it is private. 0 when it is;
// vfileErrFileNotFound when its parent is missing; vfileErrCantCreateFile when it cannot be made;
// vfileErrFileAccesDenied when it is a link, not a folder, someone else's or open to others.
BrmResult MakePrivateFolder(const char* folder);
