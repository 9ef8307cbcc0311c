// Changing the FAT of a compound file: taking free sectors into chains (growing the FAT and the
// DIFAT when they are full), freeing chains, and the header fields that follow them.
#pragma once

#include "platform/core/ole/OleRecords.h"

namespace ole {

// Takes n free sectors, lowest first, as a chain appended to the chain that holds `chain` (or as
// a new chain when chain is kEndOfChain); first receives the first new sector, taken (optional)
// all of them in chain order. The file is extended to hold them.
BrmResult AllocateSectors(_olefile& f, uint32_t chain, uint32_t n, uint32_t* first,
                          std::vector<uint32_t>* taken = nullptr);
// Makes the file long enough to hold sector s.
BrmResult ExtendToSector(_olefile& f, uint32_t s);
// Sets the FAT entry of sector s in memory; FlushFat writes the changed FAT sectors.
BrmResult SetFatEntry(_olefile& f, uint32_t s, uint32_t value);
BrmResult FlushFat(_olefile& f);
// Marks every sector of the chain from start free (stopping at its end or at a marker).
BrmResult FreeChain(_olefile& f, uint32_t start);
// Rewrites the header fields that describe the FAT, the DIFAT and the mini FAT.
BrmResult WriteHeaderTables(_olefile& f);

}  // namespace ole
