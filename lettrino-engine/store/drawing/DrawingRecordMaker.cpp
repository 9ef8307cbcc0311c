/*
 * Decides whether a record becomes a node and makes the node of the matching class. The depth
 * check comes first, so a record in the wrong place costs no allocation. The depth limits also
 * bound how far reading a container can recurse. The three switches over the record type must
 * agree, because other code casts a node to its class by type alone.
 */
#include "lettrino-engine/store/drawing/DrawingRecordMaker.h"

#include <new>

#include "lettrino-engine/store/drawing/DBSEShape.h"
#include "lettrino-engine/store/drawing/DBstoreContainer.h"
#include "lettrino-engine/store/drawing/DChildAnchorShape.h"
#include "lettrino-engine/store/drawing/DDgContainer.h"
#include "lettrino-engine/store/drawing/DDggContainer.h"
#include "lettrino-engine/store/drawing/DOPTShape.h"
#include "lettrino-engine/store/drawing/DSpContainer.h"
#include "lettrino-engine/store/drawing/DSpShape.h"
#include "lettrino-engine/store/drawing/DSpgrContainer.h"

namespace lettrino {

namespace {

// The deepest level of a group container.
constexpr uint32_t kDrawingDeepestGroup = 2;

// Whether a record of that type found at that depth becomes a node.
bool IsDrawingRecordTaken(uint16_t type, uint32_t depth) {
  switch (type) {
    case escher::kDggContainer: case escher::kDggContainerOther: case escher::kDgContainer:
      return depth == 0;
    case escher::kSpgrContainer:
      // One level less than shape containers, so that a group's shapes still fit: a group at depth
      // 2 has its shapes at depth 3. A group found at depth 3 is passed over with all it holds.
      return depth <= kDrawingDeepestGroup;
    case escher::kSpContainer: case escher::kBstoreContainer:
      return depth <= kDrawingDeepestContainer;
    // Leaves hold no child nodes, so they need no depth limit.
    case escher::kFBSE: case escher::kFSP: case escher::kFOPT: case escher::kClientTextbox:
    case escher::kChildAnchor:
      return true;
    default:
      return false;
  }
}

DShape* NewDrawingRecord(uint16_t type) {
  switch (type) {
    case escher::kDggContainer: case escher::kDggContainerOther: return new (std::nothrow) DDggContainer;
    case escher::kDgContainer: return new (std::nothrow) DDgContainer;
    case escher::kSpgrContainer: return new (std::nothrow) DSpgrContainer;
    case escher::kSpContainer: return new (std::nothrow) DSpContainer;
    case escher::kBstoreContainer: return new (std::nothrow) DBstoreContainer;
    case escher::kFBSE: return new (std::nothrow) DBSEShape;
    case escher::kFSP: return new (std::nothrow) DSpShape;
    case escher::kFOPT: return new (std::nothrow) DOPTShape;
    case escher::kChildAnchor: return new (std::nothrow) DChildAnchorShape;
    // Client text boxes end up here: only their presence is asked for, so the plain record is
    // enough.
    default: return new (std::nothrow) DShape;
  }
}

}  // namespace

// Must name the same types for which NewDrawingRecord makes a container; DescribeDrawingTree casts
// to DContainer on its word.
bool IsDrawingContainerType(uint16_t type) {
  switch (type) {
    case escher::kDggContainer: case escher::kDggContainerOther: case escher::kDgContainer:
    case escher::kSpgrContainer: case escher::kSpContainer: case escher::kBstoreContainer:
      return true;
    default:
      return false;
  }
}

BrmResult MakeDrawingRecord(uint16_t type, uint32_t depth, DShape** node) {
  if (node == nullptr) return generalErrNULLPointer;
  *node = nullptr;
  if (!IsDrawingRecordTaken(type, depth)) return NO_ERROR;
  *node = NewDrawingRecord(type);
  // A null node with success means passed over, with wdmErrMemoryError out of memory. The caller
  // owns a node it gets.
  return *node != nullptr ? NO_ERROR : wdmErrMemoryError;
}

}  // namespace lettrino
