#include "cellarium-engine/os/FileReplace.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "cellarium-engine/os/OsFile.h"

namespace {

constexpr int kLinkLimit = 40;
constexpr int kNameAttempts = 100;

cel_file_replace_step g_failing_step = kReplaceStepNone;
BrmResult g_failing_code = NO_ERROR;

BrmResult Injected(cel_file_replace_step step) { return step == g_failing_step ? g_failing_code : NO_ERROR; }

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The mode a new file gets under the process's umask, read without changing it.
mode_t NewFileMode() {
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

// Creates "<folder>/.~cel<random>" exclusively; retries a name someone else holds.
BrmResult CreateBeside(const std::string& target, cel_os_file** out) {
  const std::string folder = FolderOf(target);
  BrmResult rc = vfileErrFileAlreadyExists;
  for (int attempt = 0; attempt < kNameAttempts && rc == vfileErrFileAlreadyExists; ++attempt) {
    unsigned long long tag = 0;
    if (::getrandom(&tag, sizeof tag, 0) != static_cast<ssize_t>(sizeof tag)) {
      tag = (static_cast<unsigned long long>(::getpid()) << 32) ^ static_cast<unsigned long long>(attempt);
    }
    char name[32];
    std::snprintf(name, sizeof name, "/.~cel%016llx", tag);
    const std::string path = folder + name;
    if (path.size() > kPathMax) return generalErrInvalidParameter;
    rc = cel_os_file_create_exclusive(path.c_str(), out);
  }
  return rc;
}

}  // namespace

BrmResult cel_file_replace_take_mode(int fd, const std::string& target) {
  struct stat old;
  if (::stat(target.c_str(), &old) != 0) {
    if (errno != ENOENT) return cel_os_result_from_errno(errno);
    return ::fchmod(fd, NewFileMode()) == 0 ? NO_ERROR : cel_os_result_from_errno(errno);
  }
  // Only the owner and root may hand a file over; anyone else keeps it as their own.
  if (::fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM) return cel_os_result_from_errno(errno);
  return ::fchmod(fd, old.st_mode & 07777) == 0 ? NO_ERROR : cel_os_result_from_errno(errno);
}

namespace {

BrmResult Fill(cel_os_file* file, const std::string& target, cel_file_replace_writer writer, void* context) {
  brm_io io;
  brm_io_get_from_os_file(file, &io);
  BrmResult rc = Injected(kReplaceStepWrite);
  if (rc == NO_ERROR) rc = writer(context, &io);
  if (rc != NO_ERROR) return rc;
  rc = Injected(kReplaceStepFlush);
  if (rc == NO_ERROR && ::fsync(file->fd) != 0) rc = cel_os_result_from_errno(errno);
  if (rc != NO_ERROR) return rc;
  rc = Injected(kReplaceStepMode);
  return rc != NO_ERROR ? rc : cel_file_replace_take_mode(file->fd, target);
}

}  // namespace

BrmResult cel_file_replace_resolve(const char* path, std::string* resolved) {
  if (!path || !resolved) return generalErrNULLPointer;
  std::string current = path;
  if (current.empty()) return generalErrInvalidParameter;
  for (int hop = 0; hop <= kLinkLimit; ++hop) {
    if (current.size() > kPathMax) return generalErrInvalidParameter;
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *resolved = current;
      return NO_ERROR;
    }
    char link[kPathMax + 1];
    ssize_t n = ::readlink(current.c_str(), link, sizeof link);
    if (n < 0) return cel_os_result_from_errno(errno);
    if (static_cast<size_t>(n) > kPathMax || n == 0) return generalErrInvalidParameter;
    std::string next(link, static_cast<size_t>(n));
    current = next[0] == '/' ? next : FolderOf(current) + "/" + next;
  }
  return vfileErrFileAccesDenied;
}

BrmResult cel_file_replace_flush_folder(const std::string& path) {
  BrmResult rc = Injected(kReplaceStepFolderFlush);
  if (rc != NO_ERROR) return rc;
  int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return cel_os_result_from_errno(errno);
  // Some file systems cannot flush a folder; that is no failure of the replacement.
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) rc = cel_os_result_from_errno(errno);
  ::close(fd);
  return rc;
}

BrmResult cel_file_replace(const char* target, cel_file_replace_writer writer, void* context) {
  if (!target || !writer) return generalErrNULLPointer;
  std::string resolved;
  BrmResult rc = cel_file_replace_resolve(target, &resolved);
  if (rc != NO_ERROR) return rc;
  struct stat st;
  if (::stat(resolved.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return vfileErrFileAccesDenied;

  cel_os_file* file = nullptr;
  rc = Injected(kReplaceStepCreate);
  if (rc == NO_ERROR) rc = CreateBeside(resolved, &file);
  if (rc != NO_ERROR) return rc;
  rc = Fill(file, resolved, writer, context);
  if (rc == NO_ERROR) rc = Injected(kReplaceStepRename);
  if (rc == NO_ERROR && ::rename(file->path, resolved.c_str()) != 0) rc = cel_os_result_from_errno(errno);
  // Until the rename succeeded the new file is a working file, removed when it is closed.
  if (rc == NO_ERROR) file->remove_on_close = false;
  cel_os_file_close(&file);
  if (rc != NO_ERROR) return rc;
  return cel_file_replace_flush_folder(resolved);
}

void cel_file_replace_fail_at(cel_file_replace_step step, BrmResult code) {
  g_failing_step = step;
  g_failing_code = code;
}
