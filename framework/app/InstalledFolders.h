// The installed folders the programs read, each overridable by an environment variable holding an
// absolute folder (tests and run-programs.sh point them into the build tree):
//   icons                 "/usr/share/icons/ofc"            OFFICINA_ICON_DIR
//   message catalogues    "/usr/share/locale"               OFFICINA_LOCALE_DIR
//   documents (fallback)  "/home/user/MyDocs/.documents"    OFFICINA_DOCUMENTS_DIR
//   engine locale files   "/usr/share/ofc/locale"           OFFICINA_OVERLAY_DIR
//   working files         "/var/tmp"                        OFFICINA_WORK_DIR
#pragma once

#include <QByteArray>
#include <QString>

QString iconFolder();
// iconFolder() followed by "/" and name.
QString iconPath(const char* name);
// In the file system's encoding, as gettext takes it.
QByteArray localeFolder();
QString documentsFallbackFolder();
// The engines' locale overlay files (cel_en_GB.xml and the like).
QString overlayLocaleFolder();
// The shared folder in which each user's private working folder is made.
QString workingFolderBase();
