/*
 * Builds the new contents in a sibling file and moves it over the target. DFileReplacement drives
 * the free functions: Begin resolves links, creates the sibling and opens it a second time as a
 * VFile, and Commit closes that VFile and runs flush, mode, rename and folder flush in this order.
 * The descriptor doubles as the mark that a sibling is pending, so Abandon can run at any point
 * and more than once. Before each step a process-wide pair of variables is asked for an injected
 * failure.
 */
#include "package/filereplace/FileReplace.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "package/filereplace/ErrnoResult.h"

namespace {

constexpr int kLinkLimit = 40;
constexpr int kNameAttempts = 100;

file_replace_step g_failing_step = kReplaceStepNone;
BrmResult g_failing_code = NO_ERROR;

// "a.doc" gives ".", "/a.doc" gives "/" and "/x/a.doc" gives "/x".
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The mode a new file gets under the process's umask, read without changing it.
mode_t NewFileMode() {
  // Used when no Umask line can be read: the strictest choice, giving mode 0600. A line with 0022
  // gives 0644.
  mode_t mask = 077;
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[128];
    while (std::fgets(line, sizeof line, status)) {
      unsigned value = 0;
      if (std::sscanf(line, "Umask: %o", &value) == 1) {
        mask = static_cast<mode_t>(value & 0777);
        break;
      }
    }
    std::fclose(status);
  }
  return 0666 & ~mask;
}

// Creates "<folder>/.~brm<random>" exclusively; retries a name someone else holds.
BrmResult CreateBeside(const std::string& target, std::string* sibling, int* fd) {
  const std::string folder = FolderOf(target);
  BrmResult rc = vfileErrFileAlreadyExists;
  // Only a name that is already taken leads to another attempt; after 100 of them the caller gets
  // vfileErrFileAlreadyExists.
  for (int attempt = 0; attempt < kNameAttempts && rc == vfileErrFileAlreadyExists; ++attempt) {
    unsigned long long tag = 0;
    if (::getrandom(&tag, sizeof tag, 0) != static_cast<ssize_t>(sizeof tag)) {
      // The attempt number changes the name on each retry, so the loop does not try one taken name
      // over and over.
      tag = (static_cast<unsigned long long>(::getpid()) << 32) ^ static_cast<unsigned long long>(attempt);
    }
    // Large enough for the 6 fixed characters, 16 hex digits and the terminator, 23 bytes in all.
    char name[32];
    std::snprintf(name, sizeof name, "/.~brm%016llx", tag);
    *sibling = folder + name;
    if (sibling->size() > kFileReplacePathMax) return generalErrInvalidParameter;
    *fd = ::open(sibling->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    rc = *fd >= 0 ? NO_ERROR : file_result_from_errno(errno);
  }
  return rc;
}

}  // namespace

BrmResult file_replace_injected(file_replace_step step) {
  return step == g_failing_step ? g_failing_code : NO_ERROR;
}

void file_replace_fail_at(file_replace_step step, BrmResult code) {
  g_failing_step = step;
  g_failing_code = code;
}

BrmResult file_replace_resolve(const char* path, std::string* resolved) {
  if (!path || !resolved) return generalErrNULLPointer;
  std::string current = path;
  if (current.empty()) return generalErrInvalidParameter;
  // Forty links may be followed, and one more pass looks at the file the last of them names.
  for (int hop = 0; hop <= kLinkLimit; ++hop) {
    if (current.size() > kFileReplacePathMax) return generalErrInvalidParameter;
    struct stat st;
    // Any lstat failure counts as "not a link", which lets a file that does not exist yet resolve
    // to itself.
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *resolved = current;
      return NO_ERROR;
    }
    // One byte more than the limit, because readlink cuts a long link without an error: a result
    // of 4097 bytes shows that it was too long. It writes no terminator either, so the string is
    // built from the count.
    char link[kFileReplacePathMax + 1];
    ssize_t n = ::readlink(current.c_str(), link, sizeof link);
    if (n < 0) return file_result_from_errno(errno);
    if (static_cast<size_t>(n) > kFileReplacePathMax || n == 0) return generalErrInvalidParameter;
    std::string next(link, static_cast<size_t>(n));
    // A relative link is read from the folder of the link itself: "/a/cur" pointing to "v2/doc"
    // leads to "/a/v2/doc".
    current = next[0] == '/' ? next : FolderOf(current) + "/" + next;
  }
  return vfileErrFileAccesDenied;
}

BrmResult file_replace_take_mode(int fd, const std::string& target) {
  struct stat old;
  if (::stat(target.c_str(), &old) != 0) {
    if (errno != ENOENT) return file_result_from_errno(errno);
    return ::fchmod(fd, NewFileMode()) == 0 ? NO_ERROR : file_result_from_errno(errno);
  }
  // Only the owner and root may hand a file over; anyone else keeps it as their own.
  if (::fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM) return file_result_from_errno(errno);
  // Must follow the change of owner, which can clear the set-user-ID and set-group-ID bits.
  return ::fchmod(fd, old.st_mode & 07777) == 0 ? NO_ERROR : file_result_from_errno(errno);
}

BrmResult file_replace_flush_folder(const std::string& path) {
  BrmResult rc = file_replace_injected(kReplaceStepFolderFlush);
  if (rc != NO_ERROR) return rc;
  int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return file_result_from_errno(errno);
  // Some file systems cannot flush a folder; that is no failure of the replacement.
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) rc = file_result_from_errno(errno);
  ::close(fd);
  return rc;
}

BrmResult file_replace_create_sibling(const char* target, std::string* resolved, std::string* sibling, int* fd) {
  if (!target || !resolved || !sibling || !fd) return generalErrNULLPointer;
  *fd = -1;
  BrmResult rc = file_replace_resolve(target, resolved);
  if (rc != NO_ERROR) return rc;
  struct stat st;
  if (::stat(resolved->c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return vfileErrFileAccesDenied;
  // Asked before the file is made, so an injected failure leaves nothing to remove.
  rc = file_replace_injected(kReplaceStepCreate);
  return rc != NO_ERROR ? rc : CreateBeside(*resolved, sibling, fd);
}

BrmResult file_replace_commit(int fd, const std::string& sibling, const std::string& resolved) {
  BrmResult rc = file_replace_injected(kReplaceStepFlush);
  // The contents must be on the disk before the rename, or a crash could leave the target's name
  // on a file with missing data.
  if (rc == NO_ERROR && ::fsync(fd) != 0) rc = file_result_from_errno(errno);
  if (rc == NO_ERROR) rc = file_replace_injected(kReplaceStepMode);
  // Done while the file still has its temporary name, so the target is not seen with the sibling's
  // 0600 mode.
  if (rc == NO_ERROR) rc = file_replace_take_mode(fd, resolved);
  if (rc == NO_ERROR) rc = file_replace_injected(kReplaceStepRename);
  if (rc == NO_ERROR && ::rename(sibling.c_str(), resolved.c_str()) != 0) rc = file_result_from_errno(errno);
  if (rc != NO_ERROR) return rc;
  return file_replace_flush_folder(resolved);
}

BrmResult file_replace_path_of(VFile* file, std::string* path) {
  if (!file || !path) return generalErrNULLPointer;
  unsigned length = 0;
  // Asks only for the length, so a path too long for the fixed buffer is refused before it is
  // copied.
  BrmResult rc = file->GetFileInfo(nullptr, nullptr, &length, nullptr);
  if (rc != NO_ERROR) return rc;
  if (length == 0 || length > kFileReplacePathMax) return generalErrInvalidParameter;
  char full[kFileReplacePathMax + 1];
  rc = file->GetFileInfo(full, nullptr);
  if (rc == NO_ERROR) *path = full;
  return rc;
}

DFileReplacement::~DFileReplacement() { Abandon(); }

void DFileReplacement::Abandon() {
  file.Close();
  if (fd >= 0) {
    ::unlink(sibling.c_str());
    ::close(fd);
  }
  fd = -1;
}

BrmResult DFileReplacement::Begin(const char* target) {
  // A second Begin on the same object drops the sibling of the first.
  Abandon();
  BrmResult rc = file_replace_create_sibling(target, &resolved, &sibling, &fd);
  if (rc != NO_ERROR) return rc;
  rc = file.Init(sibling.c_str());
  if (rc == NO_ERROR) rc = file.Open(VFile::kReadWrite);
  // The file object must have opened the sibling just made, not whatever took its name since.
  VFile made;
  bool same = false;
  // This path leads to the file the descriptor has open, whatever the sibling's name refers to by
  // now.
  const std::string madePath = "/proc/self/fd/" + std::to_string(fd);
  if (rc == NO_ERROR) rc = made.Init(madePath.c_str());
  if (rc == NO_ERROR) rc = file.IsFileLocationEqual(&made, &same);
  if (rc == NO_ERROR && !same) rc = vfileErrFileAccesDenied;
  if (rc == NO_ERROR) rc = file_replace_injected(kReplaceStepWrite);
  if (rc != NO_ERROR) Abandon();
  return rc;
}

BrmResult DFileReplacement::Commit() {
  if (fd < 0) return generalErrNotInitialized;
  // A failed close stops the commit, and the sibling is removed instead of taking the target's
  // place.
  BrmResult rc = file.Close();
  if (rc == NO_ERROR) rc = file_replace_commit(fd, sibling, resolved);
  // After the rename the sibling's name is gone: removing it again touches nothing.
  Abandon();
  return rc;
}
