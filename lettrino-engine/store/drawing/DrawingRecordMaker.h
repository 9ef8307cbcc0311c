// Which node a drawing record becomes, by its type and the depth at which it is found: drawing-group
// and drawing containers only at the top (depth 0), group containers up to depth 2, shape containers
// and blip stores up to depth 3, the leaf records the tree reads at any depth. Everything else is
// passed over by its length.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

namespace lettrino {

class DShape;

// The deepest level at which a container is read; nothing nests further.
constexpr uint32_t kDrawingDeepestContainer = 3;

// *node is a new, unbound node, or null for a record that is passed over. wdmErrMemoryError when the
// node cannot be made.
BrmResult MakeDrawingRecord(uint16_t type, uint32_t depth, DShape** node);
// Whether records of that type become containers (at a depth where they are taken).
bool IsDrawingContainerType(uint16_t type);

}  // namespace lettrino
