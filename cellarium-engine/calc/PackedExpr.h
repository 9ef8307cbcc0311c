// A parsed formula as the engine keeps it: one block of fixed-size nodes in post-order, the root last.
// Formulas of Office Open XML workbooks may instead be kept as their unparsed text.
#pragma once

#include <cstdint>

struct xls_expr_t;

// Flag bits of xls_packed_expr_t.
constexpr uint16_t EXPR_PACKED_UNPARSED_TEXT = 0x0001;
constexpr uint16_t EXPR_PACKED_TEXT_SHARED = 0x0002;  // only with unparsed text
constexpr uint16_t EXPR_PACKED_TEXT_ARRAY = 0x0004;   // only with unparsed text; the text is not owned
// Only with nodes: they lie in a block of the workbook's (ExprNodeBlocks.h), which frees them.
constexpr uint16_t EXPR_PACKED_NODES_IN_BLOCK = 0x0008;
// Only with nodes: the one node is the cell_node of the shared or array formula it names, which owns
// it and outlives the cells pointing at it; freeing the formula leaves the node alone.
constexpr uint16_t EXPR_PACKED_GROUP_NODE = 0x0010;
// Where the nodes are not the formula's own.
constexpr uint16_t EXPR_PACKED_NODES_NOT_OWNED = EXPR_PACKED_NODES_IN_BLOCK | EXPR_PACKED_GROUP_NODE;

struct xls_packed_expr_t {
  uint16_t flags;
  uint16_t count;
  union {
    xls_expr_t* nodes;     // owned unless in a block or a group's; count nodes, operands always before the node that uses them
    unsigned short* text;  // with EXPR_PACKED_UNPARSED_TEXT
  };
};
