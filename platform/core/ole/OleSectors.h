// Sector, FAT, directory and mini-stream access of an open compound file. Every sector number,
// FAT index and entry number from the file is checked here before use, and every chain walk is
// capped by the number of sectors in the file.
#pragma once

#include <cstdint>

#include "platform/core/ole/OleRecords.h"

namespace ole {

// Reads or writes the 512 bytes of sector s. Reading needs s inside the file; writing extends the
// file when s lies beyond its end.
BrmResult ReadSector(_olefile& f, uint32_t s, uint8_t* buffer);
BrmResult WriteSector(_olefile& f, uint32_t s, const uint8_t* buffer);
// Byte offset of sector s, or false when it lies beyond what a file can address.
bool SectorOffset(uint32_t s, uint32_t* offset);

// A sector number that a chain may continue with: END answers oleErrUnexpectedEOF, other markers
// and sectors past the end of the file oleErrCorruptFile.
BrmResult CheckChainSector(const _olefile& f, uint32_t s);
// The raw FAT entry of sector s (loading its FAT sector when needed).
BrmResult FatEntry(_olefile& f, uint32_t s, uint32_t* value);
// One checked step along a chain.
BrmResult FatStep(_olefile& f, uint32_t s, uint32_t* next);
// The sector steps further along the chain from s (checked at every step).
BrmResult FatWalk(_olefile& f, uint32_t s, uint32_t steps, uint32_t* reached);
// All sectors of a chain ending in END, capped by the file's sector count.
BrmResult CollectChain(_olefile& f, uint32_t start, std::vector<uint32_t>* chain);

// Directory entries.
BrmResult ReadEntry(_olefile& f, uint32_t entry, _oledir* dir);
BrmResult ReadEntryBytes(_olefile& f, uint32_t entry, uint8_t* sector, uint32_t* offset);

// The mini FAT and the mini stream's sectors (built when needed).
BrmResult EnsureMiniTables(_olefile& f);
void DropMiniTables(_olefile& f);
// One checked step along a mini chain.
BrmResult MiniStep(_olefile& f, uint32_t m, uint32_t* next);
// Checks mini sector m and gives the file offset of its first byte.
BrmResult MiniSectorOffset(_olefile& f, uint32_t m, uint32_t* offset);

}  // namespace ole
