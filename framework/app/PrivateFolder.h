// A user's private working folder inside a shared one such as "/var/tmp", and files made in it
// under names no one else can guess or take.
#pragma once

#include <QString>

#include <cstdint>

constexpr int32_t frameworkErrUnsafeFolder = 0x0737010B;
constexpr int32_t frameworkErrCannotCreate = 0x07370102;

// base/<name>-<uid>: made with mode 0700 when missing; refused (frameworkErrUnsafeFolder) when it
// is a link, not a folder, someone else's, or open to group or others.
int32_t privateWorkingFolder(const QString& base, const QString& name, QString* folder);

// A new empty file folder/<prefix>XXXXXX<suffix> of mode 0600, made exclusively (mkstemps).
int32_t createPrivateFile(const QString& folder, const QString& prefix, const QString& suffix, QString* path);
