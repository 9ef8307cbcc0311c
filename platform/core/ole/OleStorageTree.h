// The children of a storage: its directory entry's sibling tree, collected in pre-order.
#pragma once

#include "platform/core/ole/OleRecords.h"

namespace ole {

// Collects the storage's children when they are not known yet. The tree is walked without
// recursion and with a visited set, so a crafted tree with a cycle is a corrupt file.
BrmResult EnsureChildren(_olefile& f, _olestorage& storage);
void DropChildren(_olestorage& storage);

}  // namespace ole
