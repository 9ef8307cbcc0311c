// Replacing a file on disk so that it is never seen half written: the new contents go into a new
// file beside it, which then takes its place in one rename. Every save and every move across file
// systems goes through here.
#pragma once

#include <string>

#include "cellarium-engine/io/BrmIo.h"

// Writes the new contents from offset 0 into the stream it is given.
typedef BrmResult (*cel_file_replace_writer)(void* context, brm_io* out);

// Replaces the file at target (UTF-8) with what the writer writes:
//   1. a symbolic link is followed to the file it names, which is the one replaced;
//   2. a new file is created beside it exclusively (O_CREAT | O_EXCL | O_NOFOLLOW, mode 0600);
//   3. the writer fills it, and it is flushed to the disk;
//   4. it takes the permission bits of the file it replaces (and its owner and group where the
//      system allows), or those a new file would get under the umask when there is none;
//   5. it is renamed over the target, and the folder is flushed.
// A failure in steps 1 to 5 up to the rename returns its code and leaves the target byte for byte
// as it was, with nothing beside it. A failure to flush the folder after the rename is returned too,
// though the target then already holds the new contents. A path over 4,096 bytes, or a target that
// is a folder or another non-regular file, is refused (generalErrInvalidParameter,
// vfileErrFileAccesDenied).
BrmResult cel_file_replace(const char* target, cel_file_replace_writer writer, void* context);

// The file a path names after following symbolic links (at most 40); a path that does not exist
// names itself. vfileErrFileAccesDenied for a loop of links, generalErrInvalidParameter when the
// path grows over 4,096 bytes.
BrmResult cel_file_replace_resolve(const char* path, std::string* resolved);

// Gives an open file the permission bits of target and, where the system allows, its owner and
// group; when target does not exist, the bits a new file gets under the process's umask.
BrmResult cel_file_replace_take_mode(int fd, const std::string& target);

// Flushes the folder that holds a path, so that a rename in it survives a crash.
BrmResult cel_file_replace_flush_folder(const std::string& path);

// The steps a test can make fail.
enum cel_file_replace_step : int {
  kReplaceStepNone = 0,
  kReplaceStepCreate = 1,
  kReplaceStepWrite = 2,
  kReplaceStepFlush = 3,
  kReplaceStepMode = 4,
  kReplaceStepRename = 5,
  kReplaceStepFolderFlush = 6,
};

// Test seam: from now on the step fails with the code, until it is set back to kReplaceStepNone.
void cel_file_replace_fail_at(cel_file_replace_step step, BrmResult code);
