// Replacing a file on disk so that it is never seen half written, for every save of every engine:
// the new contents go into a new sibling file beside it, which then takes its place in one rename.
//   1. a symbolic link at the target is followed to the file it names, which is the one replaced;
//   2. the sibling is created exclusively (O_CREAT | O_EXCL | O_NOFOLLOW, mode 0600) under a random
//      name in the target's folder;
//   3. the caller fills it, and it is flushed to the disk;
//   4. it takes the permission bits of the file it replaces (and its owner and group where the
//      system allows), or those a new file would get under the umask when there is none;
//   5. it is renamed over the target, and the folder is flushed.
// A failure up to the rename leaves the target byte for byte as it was, with nothing beside it. A
// failure to flush the folder after the rename is returned too, though the target then already holds
// the new contents. A path over kFileReplacePathMax bytes, or a target that is a folder or another
// non-regular file, is refused (generalErrInvalidParameter, vfileErrFileAccesDenied).
#pragma once

#include <cstddef>
#include <string>

#include "platform/core/ResultCodes.h"
#include "platform/core/VFile.h"

// The longest path passed on, in bytes without the terminator.
constexpr size_t kFileReplacePathMax = 4096;

// The file a path names after following symbolic links (at most 40); a path that does not exist
// names itself. vfileErrFileAccesDenied for a loop of links, generalErrInvalidParameter when the
// path grows over kFileReplacePathMax bytes.
BrmResult file_replace_resolve(const char* path, std::string* resolved);

// Step 1 and 2 for a target: the resolved target (checked to be a regular file or absent) and a new
// sibling beside it, open read-write as fd.
BrmResult file_replace_create_sibling(const char* target, std::string* resolved, std::string* sibling, int* fd);

// Steps 3 to 5 for a filled sibling open as fd: flush, take the target's mode, rename over the
// target, flush the folder. fd stays open; a failure before the rename leaves the sibling in place
// for the caller to remove.
BrmResult file_replace_commit(int fd, const std::string& sibling, const std::string& resolved);

// Gives an open file the permission bits of target and, where the system allows, its owner and
// group; when target does not exist, the bits a new file gets under the process's umask.
BrmResult file_replace_take_mode(int fd, const std::string& target);

// Flushes the folder that holds a path, so that a rename in it survives a crash.
BrmResult file_replace_flush_folder(const std::string& path);

// The full path of the file a VFile names; one longer than kFileReplacePathMax is refused.
BrmResult file_replace_path_of(VFile* file, std::string* path);

// The steps a test can make fail.
enum file_replace_step : int {
  kReplaceStepNone = 0,
  kReplaceStepCreate = 1,
  kReplaceStepWrite = 2,
  kReplaceStepFlush = 3,
  kReplaceStepMode = 4,
  kReplaceStepRename = 5,
  kReplaceStepFolderFlush = 6,
};

// Test seam: from now on the step fails with the code, until it is set back to kReplaceStepNone.
void file_replace_fail_at(file_replace_step step, BrmResult code);
// The code injected at the step, or 0 (for callers that run the write step themselves).
BrmResult file_replace_injected(file_replace_step step);

// The replacement as the word and presentation engines make it, over a VFile: Begin makes the
// sibling and opens it as the file to fill, Commit puts it in the target's place. A replacement
// destroyed uncommitted (or whose Commit failed) removes its sibling, never the target.
class DFileReplacement {
 public:
  DFileReplacement() = default;
  DFileReplacement(const DFileReplacement&) = delete;
  DFileReplacement& operator=(const DFileReplacement&) = delete;
  ~DFileReplacement();

  BrmResult Begin(const char* target);
  // The sibling, open read-write at 0; valid between Begin and Commit.
  VFile* GetFile() { return &file; }
  BrmResult Commit();
  // Removes the sibling; the target is left as it was.
  void Abandon();
  // The file replaced (the target with its links followed).
  const std::string& GetTarget() const { return resolved; }

 private:
  VFile file;
  std::string resolved;
  std::string sibling;
  int fd = -1;
};
