// What a shared library exports, read from its file as `nm -D --defined-only` shows it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace officina::test {

// The names a shared library defines in its dynamic symbol table, read from the ELF file's bytes.
std::vector<std::string> DefinedDynamicSymbols(const std::vector<uint8_t>& image);

}  // namespace officina::test
