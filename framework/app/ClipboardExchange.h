// The programs' text exchange file between their engine and the system clipboard: the engines
// write and read plain text there as UTF-16 in little-endian order without a byte-order mark.
#pragma once

#include <QString>

// Puts the exchange file's text on the system clipboard; false (clipboard unchanged) when the
// file cannot be read.
bool exchangeFileToClipboard(const QString& path);

// The exchange file's text; empty when the file cannot be read.
QString readExchangeFile(const QString& path);

// Replaces the exchange file's contents with text; false when it cannot be written whole.
bool writeExchangeFile(const QString& path, const QString& text);
