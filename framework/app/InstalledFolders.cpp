/*
 * Works out each installed folder when it is asked for, from an environment variable or a built-in
 * default. Nothing is cached, so a changed variable takes effect at the next call.
 */
#include "framework/app/InstalledFolders.h"

#include <QFile>

#include <cstdlib>

namespace {

QByteArray folderFromEnvironment(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  // An unset, empty or relative value gives the fallback. QByteArray copies the text, so the
  // result does not depend on getenv's storage.
  return QByteArray((value != nullptr && value[0] == '/') ? value : fallback);
}

}  // namespace

QString iconFolder() { return QFile::decodeName(folderFromEnvironment("OFFICINA_ICON_DIR", "/usr/share/icons/ofc")); }

QString iconPath(const char* name) { return iconFolder() + "/" + QString::fromUtf8(name); }

QByteArray localeFolder() { return folderFromEnvironment("OFFICINA_LOCALE_DIR", "/usr/share/locale"); }

QString documentsFallbackFolder() {
  return QFile::decodeName(folderFromEnvironment("OFFICINA_DOCUMENTS_DIR", "/home/user/MyDocs/.documents"));
}

QString overlayLocaleFolder() {
  return QFile::decodeName(folderFromEnvironment("OFFICINA_OVERLAY_DIR", "/usr/share/ofc/locale"));
}

QString workingFolderBase() { return QFile::decodeName(folderFromEnvironment("OFFICINA_WORK_DIR", "/var/tmp")); }
