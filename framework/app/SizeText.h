// A file's size as the programs show it (recent documents, document properties): whole kilobytes
// ("512kB", up to "1024kB"), above that megabytes with three significant digits ("1.46MB").
#pragma once

#include <QString>

QString sizeText(qint64 bytes);
