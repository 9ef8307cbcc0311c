/*
 * Creates files only their owner can reach, for a VFile that already names a path. The path is
 * read from the VFile, its folder is checked, the VFile is closed, and the file is then made with
 * direct system calls. A name already in use leads to emptying that file, after checks on the
 * opened descriptor.
 */
#include "package/workfile/PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/core/VFile.h"

namespace {

BrmResult BoundPath(VFile* file, std::string* path) {
  unsigned length = 0;
  BrmResult result = file->GetFileInfo(nullptr, nullptr, &length, nullptr);
  if (result != NO_ERROR) return result;
  std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
  result = file->GetFileInfo(text.data(), nullptr);
  if (result != NO_ERROR) return result;
  path->assign(text.data(), length);
  return NO_ERROR;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Works on the open descriptor, so the file tested is the one changed afterwards. A link count of
// 1 refuses a file that has a second name elsewhere.
bool IsOwnRegularFile(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1;
}

// Empties an existing file, never through a link and never one another user could have planted.
BrmResult EmptyExistingFile(const std::string& path) {
  // There is no O_TRUNC, since nothing may be emptied before the ownership test; O_NONBLOCK keeps
  // the open from waiting on a FIFO.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? vfileErrCantCreateFile : vfileErrFileAccesDenied;
  BrmResult result = NO_ERROR;
  if (!IsOwnRegularFile(fd)) {
    result = vfileErrFileAccesDenied;
  } else if (fchmod(fd, S_IRUSR | S_IWUSR) != 0 || ftruncate(fd, 0) != 0) {
    result = vfileErrCantCreateFile;
  }
  if (::close(fd) != 0 && result == NO_ERROR) result = vfileErrCantCreateFile;
  return result;
}

}  // namespace

bool IsPrivateFolder(const char* path) {
  struct stat st;
  // lstat doesn't follow a final link, so a symbolic link to a folder is refused.
  if (!path || lstat(path, &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

BrmResult CreatePrivateFile(VFile* file) {
  if (!file) return generalErrInvalidParameter;
  std::string path;
  BrmResult result = BoundPath(file, &path);
  if (result != NO_ERROR) return result;
  // Comes before Close, so a refused folder doesn't close the VFile.
  if (!IsPrivateFolder(FolderOf(path).c_str())) return vfileErrFileAccesDenied;
  result = file->Close();
  if (result != NO_ERROR) return result;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return errno == EEXIST ? EmptyExistingFile(path) : vfileErrCantCreateFile;
  return ::close(fd) == 0 ? NO_ERROR : vfileErrCantCreateFile;
}
