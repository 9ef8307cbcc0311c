#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cellarium-engine/calc/ExprNodeBlocks.h"
#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/calc/tests/CalcTestText.h"
#include "cellarium-engine/io/tests/BudgetMem.h"

namespace {

using calc_test::HeapWide;

constexpr uint64_t kMB = uint64_t{1} << 20;
constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

// Blocks over counting memory callbacks that report the given memory available, and a scratch
// builder as a reader keeps one.
struct Blocks {
  officina::test::BudgetMem mem;
  xls_pool pool{};
  expr_node_blocks_t blocks{};
  dynamic_expr_t scratch{};

  explicit Blocks(uint64_t available) {
    mem.available = available;
    pool.mem = mem.Mem();
    expr_node_blocks_init(&blocks, &pool);
    expr_d_init(&scratch, 0);
  }
  ~Blocks() {
    expr_d_destroy(&scratch);
    expr_node_blocks_free(&blocks);
  }

  // ="text"&n, handed out.
  xls_packed_expr_t Formula(double n) {
    EXPECT_EQ(NO_ERROR, expr_d_begin_scratch(&scratch));
    uint16_t text = 0, number = 0, concat = 0;
    EXPECT_EQ(NO_ERROR, expr_d_create(&scratch, EXPR_OP_CONSTANT, &text));
    expr_set_ptg_string(expr_d_from_idx(&scratch, text), HeapWide("text"));
    EXPECT_EQ(NO_ERROR, expr_d_create(&scratch, EXPR_OP_CONSTANT, &number));
    expr_set_ptg_num(expr_d_from_idx(&scratch, number), n);
    EXPECT_EQ(NO_ERROR, expr_d_create(&scratch, EXPR_OP_CONCAT, &concat));
    expr_set_ptg_binary_family(expr_d_from_idx(&scratch, concat), EXPR_OP_CONCAT, text, number);
    xls_packed_expr_t packed{};
    EXPECT_EQ(NO_ERROR, expr_d_hand_out(&packed, &scratch, &blocks));
    return packed;
  }
};

bool InBlock(const xls_packed_expr_t& packed) { return (packed.flags & EXPR_PACKED_NODES_IN_BLOCK) != 0; }

// Freeing a formula in a block frees its payloads (the texts) and leaves its nodes, which the blocks
// free; a copy has nodes of its own. Short of memory, every formula has its own allocation.
TEST(ExprNodeBlocks, FormulasLieInBlocksOnlyWhileMemoryIsPlentiful) {
  struct Case {
    const char* what;
    uint64_t available;
    bool in_blocks;
  };
  const Case cases[] = {
      {"plentiful memory", 1024 * kMB, true},
      {"short of memory", 256 * kMB, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Blocks b(c.available);
    std::vector<xls_packed_expr_t> formulas;
    for (int i = 0; i < 1000; ++i) formulas.push_back(b.Formula(i));
    for (const xls_packed_expr_t& f : formulas) {
      EXPECT_EQ(3, f.count);
      EXPECT_EQ(c.in_blocks, InBlock(f));
      EXPECT_TRUE(xls_is_parsed_expr(&f));
    }
    if (c.in_blocks) {
      EXPECT_EQ(formulas[0].nodes + 3, formulas[1].nodes);  // carved one after the other
      EXPECT_GT(b.mem.live, 0u);
    } else {
      EXPECT_EQ(0u, b.mem.live);
    }
    xls_packed_expr_t copy{};
    ASSERT_EQ(NO_ERROR, expr_copy(&copy, &formulas[7]));
    EXPECT_FALSE(InBlock(copy));
    ASSERT_EQ(3, copy.count);
    EXPECT_NE(copy.nodes[0].constant.constant.text, formulas[7].nodes[0].constant.constant.text);
    for (xls_packed_expr_t& f : formulas) expr_free(&f, 1);
    expr_free(&copy, 1);
    expr_node_blocks_free(&b.blocks);
    EXPECT_EQ(0u, b.mem.live);
  }
}

// After a few small blocks, blocks start on a huge-page boundary; a formula too large for the first
// block has an allocation of its own; freeing leaves nothing allocated.
TEST(ExprNodeBlocks, LaterBlocksStartOnHugePageBoundaries) {
  Blocks b(1024 * kMB);
  std::vector<xls_expr_t*> firsts;
  uint32_t made = 0;
  while (b.blocks.made < 6) {
    xls_expr_t* node = expr_node_blocks_take(&b.blocks, 1);
    ASSERT_NE(nullptr, node);
    if (b.blocks.made != made) firsts.push_back(node);
    made = b.blocks.made;
  }
  ASSERT_EQ(6u, firsts.size());
  for (size_t k = 4; k < firsts.size(); ++k) EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(firsts[k]) % kHugePage) << k;
  EXPECT_EQ(nullptr, expr_node_blocks_take(&b.blocks, 0));
  EXPECT_EQ(nullptr, expr_node_blocks_take(&b.blocks, 100000));
  expr_node_blocks_free(&b.blocks);
  EXPECT_EQ(0u, b.mem.live);
  EXPECT_EQ(nullptr, expr_node_blocks_take(nullptr, 1));
}

}  // namespace
