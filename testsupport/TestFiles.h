// Files the tests prepare from others.
#pragma once

#include <string>

namespace officina::test {

// Copies the file at source to copy, byte for byte; false when reading or writing fails.
bool CopyFile(const std::string& source, const std::string& copy);

}  // namespace officina::test
