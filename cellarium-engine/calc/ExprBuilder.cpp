// Building a formula tree node by node, and packing it once the parser or the token reader is done.
#include <cstdlib>
#include <cstring>

#include "cellarium-engine/calc/ExprNodeBlocks.h"
#include "cellarium-engine/calc/ExprTree.h"

namespace {

constexpr uint32_t kMaxNodes = 0xFFFF;  // node indices and the node count are 16-bit

// Calls visit with the address of every operand index of node.
template <typename Visit>
void ForEachOperand(xls_expr_t& node, Visit visit) {
  if (expr_is_binary_op(node.op)) {
    visit(&node.binary.left);
    visit(&node.binary.right);
  } else if (expr_is_unary_op(node.op)) {
    visit(&node.unary.operand);
  } else if (node.op == EXPR_OP_FUNC && node.func.count > 0) {
    uint16_t* params = node.func.count <= EXPR_FUNC_INLINE_PARAMS ? node.func.inline_params : node.func.params;
    for (int32_t p = 0; params != nullptr && p < node.func.count; ++p) {
      visit(&params[p]);
    }
  }
}

// Lowers every operand index above removed by one. Fails, changing nothing, when an operand still
// names the removed node.
BrmResult ShiftOperandsAfterRemoval(dynamic_expr_t* dynamic, uint32_t removed) {
  bool referenced = false;
  for (uint32_t j = 0; j < dynamic->info.count && !referenced; ++j) {
    if (j != removed) {
      ForEachOperand(dynamic->nodes()[j], [&](uint16_t* index) { referenced = referenced || *index == removed; });
    }
  }
  if (referenced) {
    return generalErrUnknownError;
  }
  for (uint32_t j = 0; j < dynamic->info.count; ++j) {
    ForEachOperand(dynamic->nodes()[j], [removed](uint16_t* index) {
      if (*index > removed) {
        --*index;
      }
    });
  }
  return NO_ERROR;
}

void RemoveNode(dynamic_expr_t* dynamic, uint32_t i) {
  expr_free(&dynamic->nodes()[i]);
  const size_t later = dynamic->info.count - i - 1;
  std::memmove(static_cast<void*>(&dynamic->nodes()[i]), &dynamic->nodes()[i + 1], later * sizeof(xls_expr_t));
  --dynamic->info.count;
}

// Takes the nodes marked removed out, renumbering the operands after each.
BrmResult DropRemovedNodes(dynamic_expr_t* dynamic) {
  uint32_t i = 0;
  while (i < dynamic->info.count) {
    if (dynamic->nodes()[i].op != EXPR_OP_REMOVED) {
      ++i;
      continue;
    }
    const BrmResult rc = ShiftOperandsAfterRemoval(dynamic, i);
    if (rc != NO_ERROR) {
      return rc;
    }
    RemoveNode(dynamic, i);
  }
  return NO_ERROR;
}

}  // namespace

BrmResult expr_d_init(dynamic_expr_t* dynamic, int) {
  dynamic->info.data = nullptr;
  dynamic->info.element_size = sizeof(xls_expr_t);
  dynamic->info.capacity = 0;
  dynamic->info.count = 0;
  return NO_ERROR;
}

BrmResult expr_d_create(dynamic_expr_t* dynamic, uint32_t op, uint16_t* index) {
  xls_array_info& info = dynamic->info;
  if (info.count >= kMaxNodes) {
    return generalErrUnknownError;
  }
  // The formula reader's scratch builder keeps its room from one formula to the next, so a node
  // usually goes straight into a free slot; only growth takes the array's own path.
  if (info.data != nullptr && info.element_size == sizeof(xls_expr_t) && info.count < info.capacity) {
    ++info.count;
  } else {
    const BrmResult rc = xls_array_push(&info, &info.data, nullptr);
    if (rc != NO_ERROR) {
      return rc;
    }
  }
  xls_expr_t* node = &dynamic->nodes()[info.count - 1];
  std::memset(static_cast<void*>(node), 0, sizeof(*node));
  node->op = op;
  if (index != nullptr) {
    *index = static_cast<uint16_t>(info.count - 1);
  }
  return NO_ERROR;
}

void expr_d_replace_to_unknown(dynamic_expr_t* dynamic, uint32_t i) {
  xls_expr_t* node = expr_d_from_idx(dynamic, i);
  if (node == nullptr) {
    return;
  }
  expr_free(node);
  std::memset(static_cast<void*>(node), 0, sizeof(*node));
  node->op = EXPR_OP_REMOVED;
}

void expr_d_destroy(dynamic_expr_t* dynamic) {
  if (dynamic == nullptr) {
    return;
  }
  for (uint32_t i = 0; i < dynamic->info.count; ++i) {
    expr_free(&dynamic->nodes()[i]);
  }
  std::free(dynamic->info.data);
  dynamic->info.data = nullptr;
  dynamic->info.capacity = 0;
  dynamic->info.count = 0;
}

BrmResult expr_d_to_packed_expr(xls_packed_expr_t* packed, dynamic_expr_t* dynamic) {
  if (packed == nullptr || dynamic == nullptr) {
    return generalErrNULLPointer;
  }
  const BrmResult rc = DropRemovedNodes(dynamic);
  if (rc != NO_ERROR) {
    return rc;
  }
  std::memset(static_cast<void*>(packed), 0, sizeof(*packed));
  if (dynamic->info.count == 0) {
    expr_d_destroy(dynamic);
    return NO_ERROR;
  }
  // Giving back the spare capacity may fail; the larger block is just as good then.
  void* exact = std::realloc(dynamic->info.data, sizeof(xls_expr_t) * dynamic->info.count);
  packed->nodes = static_cast<xls_expr_t*>(exact != nullptr ? exact : dynamic->info.data);
  packed->count = static_cast<uint16_t>(dynamic->info.count);
  dynamic->info.data = nullptr;
  dynamic->info.capacity = 0;
  dynamic->info.count = 0;
  return NO_ERROR;
}

void expr_d_clear(dynamic_expr_t* scratch) {
  for (uint32_t i = 0; i < scratch->info.count; ++i) {
    expr_free(&scratch->nodes()[i]);
  }
  scratch->info.count = 0;
}

BrmResult expr_d_begin_scratch(dynamic_expr_t* scratch) {
  if (scratch->info.data != nullptr) {
    expr_d_clear(scratch);
    return NO_ERROR;
  }
  expr_d_init(scratch, 0);
  scratch->info.data = std::malloc(sizeof(xls_expr_t) * kExprScratchNodes);
  if (scratch->info.data == nullptr) {
    return generalErrMemoryError;
  }
  scratch->info.capacity = kExprScratchNodes;
  return NO_ERROR;
}

BrmResult expr_d_hand_out(xls_packed_expr_t* packed, dynamic_expr_t* scratch, expr_node_blocks_t* blocks) {
  const BrmResult rc = DropRemovedNodes(scratch);
  if (rc != NO_ERROR) {
    return rc;
  }
  std::memset(static_cast<void*>(packed), 0, sizeof(*packed));
  const uint32_t count = scratch->info.count;
  if (count == 0) {
    return NO_ERROR;
  }
  if (count >= kExprScratchNodes) {
    return expr_d_to_packed_expr(packed, scratch);
  }
  auto* nodes = expr_node_blocks_take(blocks, count);
  if (nodes != nullptr) {
    packed->flags = EXPR_PACKED_NODES_IN_BLOCK;
  } else {
    nodes = static_cast<xls_expr_t*>(std::malloc(sizeof(xls_expr_t) * count));
  }
  if (nodes == nullptr) {
    return generalErrMemoryError;
  }
  std::memcpy(static_cast<void*>(nodes), scratch->info.data, sizeof(xls_expr_t) * count);
  scratch->info.count = 0;  // the copy owns the payloads now
  packed->nodes = nodes;
  packed->count = static_cast<uint16_t>(count);
  return NO_ERROR;
}
