#include "cellarium-engine/calc/ExprNodeBlocks.h"

#include "cellarium-engine/biff/PoolMemory.h"
#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/os/OsMemory.h"

namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
// Small blocks of 16, 64, 256 and 1,024 KB come first; then blocks of four huge pages.
constexpr uint32_t kSmallBlocks = 4;
constexpr size_t kFirstBlockBytes = size_t{16} << 10;
constexpr size_t kLargeBlockBytes = 4 * kHugePage;

// The bytes of the nodes of the next block.
size_t NodeBytes(uint32_t made) { return made < kSmallBlocks ? kFirstBlockBytes << (2 * made) : kLargeBlockBytes; }

// The newest block, taking over the chain: its first word points at the block before.
bool NewBlock(expr_node_blocks_t* blocks) {
  if (!xls_pool_memory_plentiful(blocks->pool)) return false;
  const size_t node_bytes = NodeBytes(blocks->made);
  const bool large = node_bytes >= kHugePage;
  const size_t header = sizeof(void*) + (large ? kHugePage : 0);
  auto* block = static_cast<unsigned char*>(xls_pool_alloc(blocks->pool, header + node_bytes));
  if (block == nullptr) return false;
  *reinterpret_cast<void**>(block) = blocks->newest;
  uintptr_t first = reinterpret_cast<uintptr_t>(block + sizeof(void*));
  if (large) {
    first = (first + kHugePage - 1) & ~(kHugePage - 1);
    cel_os_advise_huge_pages(reinterpret_cast<void*>(first), node_bytes);
  }
  blocks->newest = block;
  blocks->room = reinterpret_cast<xls_expr_t*>(first);
  blocks->left = static_cast<uint32_t>(node_bytes / sizeof(xls_expr_t));
  ++blocks->made;
  return true;
}

}  // namespace

void expr_node_blocks_init(expr_node_blocks_t* blocks, const xls_pool* pool) {
  if (blocks == nullptr) return;
  *blocks = expr_node_blocks_t{};
  blocks->pool = pool;
}

xls_expr_t* expr_node_blocks_take(expr_node_blocks_t* blocks, uint32_t count) {
  if (blocks == nullptr || blocks->pool == nullptr || count == 0 || count > kFirstBlockBytes / sizeof(xls_expr_t)) {
    return nullptr;
  }
  // What is left of a block too small for the formula stays unused.
  if (blocks->left < count && !NewBlock(blocks)) return nullptr;
  xls_expr_t* nodes = blocks->room;
  blocks->room += count;
  blocks->left -= count;
  return nodes;
}

void expr_node_blocks_free(expr_node_blocks_t* blocks) {
  if (blocks == nullptr) return;
  while (blocks->newest != nullptr) {
    void* before = *static_cast<void**>(blocks->newest);
    xls_pool_free(blocks->pool, blocks->newest);
    blocks->newest = before;
  }
  blocks->room = nullptr;
  blocks->left = 0;
  blocks->made = 0;
}
