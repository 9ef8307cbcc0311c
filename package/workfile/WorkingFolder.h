// The file-system steps behind an engine's working folder.
#pragma once

#include <ctime>

#include "platform/core/ResultCodes.h"

// Working files untouched for longer than this are stale (an entry exactly this old stays).
constexpr time_t kStaleWorkingFileSeconds = 14 * 24 * 60 * 60;

// True when the path can be examined, and for every failure other than "no such entry" and "not a
// folder".
bool FileExists(const char* path);

// Makes the folder with mode 0700 (with its missing parents first when asked); a folder that exists
// already is fine. Any other failure gives 0x07372501.
BrmResult CreateDirectory(const char* path, bool withParents);

// Removes the regular files of the folder whose extension is "brm" or "doc" (exactly) modified more
// than 14 days before now. The folder is worked through its own descriptor (no change of the
// process's current folder): a link in its place, or a folder of someone else, is left alone, and so
// are links and folders in it. Reports nothing.
void RemoveStaleWorkingFiles(const char* folder, time_t now);
