// What recognition tells of a file.
#pragma once

#include <cstdint>

namespace lanternarium {

// Formats the presentation package model opens: a plain package, or one encrypted inside a compound file.
constexpr uint32_t kPptxFormatPackage = 1;
constexpr uint32_t kPptxFormatEncrypted = 2;

// The I/O buffer a package file is given before the zip reader is bound to it.
constexpr unsigned kPptxPackageBufferSize = 4096;

}  // namespace lanternarium
