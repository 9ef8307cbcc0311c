// The nodes of the formulas a workbook reads from its file, carved from large blocks the workbook
// owns instead of one allocation per formula: filling fresh memory costs a fault for every 4 KB, and a
// large sheet holds hundreds of thousands of formulas. The first blocks are small, so that a small
// workbook keeps its size; later ones start on a huge-page boundary with the huge-page advice.
// A formula whose nodes lie in a block carries EXPR_PACKED_NODES_IN_BLOCK: freeing or replacing it
// frees its payloads and leaves its nodes to the block, which goes when the workbook closes.
// Blocks are made only while the memory callbacks report plenty available; while memory is short each
// formula keeps a block of its own, so that paging its cell out gives its nodes back at once.
#pragma once

#include <cstdint>

#include "cellarium-engine/io/XlsPool.h"

struct xls_expr_t;

struct expr_node_blocks_t {
  const xls_pool* pool;  // the memory callbacks the blocks come from; null: no blocks
  void* newest;          // the newest block; each begins with the address of the one before
  xls_expr_t* room;      // the first free node of the newest block
  uint32_t left;         // free nodes from room on
  uint32_t made;         // blocks made so far
};

// Blocks of the pool's memory callbacks, none made yet.
void expr_node_blocks_init(expr_node_blocks_t* blocks, const xls_pool* pool);
// Room for count nodes, or null when there is none to be had (memory short, or count too large for
// a block): the caller then allocates the nodes on their own.
xls_expr_t* expr_node_blocks_take(expr_node_blocks_t* blocks, uint32_t count);
// Frees every block. Every formula whose nodes lie in them must have been freed before.
void expr_node_blocks_free(expr_node_blocks_t* blocks);
