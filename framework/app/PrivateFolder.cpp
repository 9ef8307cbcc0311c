/*
 * Makes a folder and files that belong to one user inside a shared place. The output strings are
 * set only on success.
 */
#include "framework/app/PrivateFolder.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/app/FrameworkResults.h"

int32_t privateWorkingFolder(const QString& base, const QString& name, QString* folder) {
  if (folder == nullptr) {
    return frameworkErrInvalidParameter;
  }
  QString candidate = QString("%1/%2-%3").arg(base, name).arg(getuid());
  QByteArray encoded = QFile::encodeName(candidate);
  // EEXIST is accepted because an earlier run may have made the folder; the checks below then
  // decide whether it is usable.
  if (mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) {
    return frameworkErrCannotCreate;
  }
  struct stat info;
  // lstat looks at the link itself where stat would follow it. Mode 0750 fails the 077 test, 0700
  // passes.
  if (lstat(encoded.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
      (info.st_mode & 077) != 0) {
    return frameworkErrUnsafeFolder;
  }
  *folder = candidate;
  return frameworkOk;
}

int32_t createPrivateFile(const QString& folder, const QString& prefix, const QString& suffix, QString* path) {
  if (path == nullptr) {
    return frameworkErrInvalidParameter;
  }
  QByteArray name = QFile::encodeName(folder + "/" + prefix + "XXXXXX" + suffix);
  // mkstemps replaces the XXXXXX inside name, and needs the suffix length in encoded bytes, not
  // characters.
  int fd = mkstemps(name.data(), static_cast<int>(QFile::encodeName(suffix).size()));
  if (fd < 0) {
    return frameworkErrCannotCreate;
  }
  close(fd);
  *path = QFile::decodeName(name);
  return frameworkOk;
}
