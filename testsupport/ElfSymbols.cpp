/*
 * Walks the section headers of a 64-bit ELF image held in memory and collects the names its
 * dynamic symbol tables define. Bytes too short for a header or without the ELF magic give an
 * empty list.
 */
#include "testsupport/ElfSymbols.h"

#include <elf.h>

#include <cstring>

namespace officina::test {

std::vector<std::string> DefinedDynamicSymbols(const std::vector<uint8_t>& image) {
  std::vector<std::string> names;
  if (image.size() < sizeof(Elf64_Ehdr) || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0) return names;
  Elf64_Ehdr header;
  std::memcpy(&header, image.data(), sizeof header);
  auto section = [&](size_t index) {
    Elf64_Shdr s{};
    const size_t at = header.e_shoff + index * sizeof(Elf64_Shdr);
    // An index or a header beyond the file leaves s all zero, and type 0 (SHT_NULL) is then passed
    // over by the loop below.
    if (index < header.e_shnum && at + sizeof s <= image.size()) std::memcpy(&s, image.data() + at, sizeof s);
    return s;
  };
  for (size_t k = 0; k < header.e_shnum; ++k) {
    const Elf64_Shdr symbols = section(k);
    if (symbols.sh_type != SHT_DYNSYM || symbols.sh_offset + symbols.sh_size > image.size()) continue;
    // For a symbol table, sh_link is the index of the section with its strings.
    const Elf64_Shdr strings = section(symbols.sh_link);
    for (size_t at = symbols.sh_offset; at + sizeof(Elf64_Sym) <= symbols.sh_offset + symbols.sh_size;
         at += sizeof(Elf64_Sym)) {
      Elf64_Sym sym;
      std::memcpy(&sym, image.data() + at, sizeof sym);
      if (sym.st_shndx == SHN_UNDEF || sym.st_name == 0 || strings.sh_offset + sym.st_name >= image.size()) continue;
      names.emplace_back(reinterpret_cast<const char*>(image.data() + strings.sh_offset + sym.st_name));
    }
  }
  return names;
}

}  // namespace officina::test
