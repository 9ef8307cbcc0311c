/*
 * Exercises formula trees from construction to disposal, then the arithmetic that turns relative
 * references into cell positions. Builder appends nodes to a growing array and links them by
 * index, so operands have to be added before the operator that names them. Pack turns that array
 * into a compact block whose root is its last node, and Packed frees the block at the end of the
 * scope. The tests then walk, copy, search or damage such blocks. Some blocks also point at shared
 * or named records that live outside the tree, and the tests own and free those records
 * themselves.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "cellarium-engine/calc/ExprTree.h"
#include "cellarium-engine/calc/FunctionTable.h"
#include "cellarium-engine/calc/tests/CalcTestText.h"

namespace {

using calc_test::HeapWide;
using calc_test::Narrow;

// Function numbers as the function table knows them: the packing test reads the name SUM back for
// 4, and the circular test expects 8 to be exempt where 4 is not.
constexpr int32_t kTreeSum = 4;
constexpr int32_t kTreeRow = 8;

// Builds trees node by node and packs them; frees whatever is left at the end of a test.
class Builder {
 public:
  Builder() { expr_d_init(&dynamic_, 0); }
  ~Builder() { expr_d_destroy(&dynamic_); }

  // Returns an index because the array may move when a later Add grows it. The helpers below
  // therefore look the node up again with Node just before filling it, and no node pointer should
  // be kept across an Add.
  uint16_t Add(uint32_t op) {
    uint16_t index = 0;
    EXPECT_EQ(expr_d_create(&dynamic_, op, &index), NO_ERROR);
    return index;
  }
  xls_expr_t* Node(uint16_t i) { return expr_d_from_idx(&dynamic_, i); }
  uint16_t Number(double v) {
    const uint16_t i = Add(EXPR_OP_CONSTANT);
    expr_set_ptg_num(Node(i), v);
    return i;
  }
  uint16_t Text(const char* text) {
    const uint16_t i = Add(EXPR_OP_CONSTANT);
    expr_set_ptg_string(Node(i), HeapWide(text));
    return i;
  }
  // Both operands must be indexes returned earlier: the search in the damaged-tree test ignores
  // operands that are not below their own node.
  uint16_t Binary(uint32_t op, uint16_t left, uint16_t right) {
    const uint16_t i = Add(op);
    expr_set_ptg_binary_family(Node(i), op, left, right);
    return i;
  }
  // Takes any number of parameters. Up to twelve are stored inside the node, and a longer list
  // stays on the heap and becomes the node's own.
  uint16_t Func(int32_t number, const std::vector<uint16_t>& params) {
    const uint16_t i = Add(EXPR_OP_FUNC);
    // One element more than needed, so that a call without parameters still asks malloc for a
    // non-zero size.
    uint16_t* list = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t) * (params.size() + 1)));
    if (!params.empty()) {
      std::memcpy(list, params.data(), sizeof(uint16_t) * params.size());
    }
    // The list goes in by address so that the callee can null it when it keeps the buffer. The
    // free that follows then releases a short list and does nothing for a long one.
    expr_set_func_family(Node(i), number, &list, static_cast<int32_t>(params.size()));
    std::free(list);  // null when the node took it over
    return i;
  }
  // Marks the node as removed but keeps its slot, so indexes already handed out stay valid until
  // packing closes the gaps.
  void Drop(uint16_t i) { expr_d_replace_to_unknown(&dynamic_, i); }
  // When this fails, the target stays empty and the builder's own indexes are left as they were.
  BrmResult Pack(xls_packed_expr_t* packed) { return expr_d_to_packed_expr(packed, &dynamic_); }

 private:
  dynamic_expr_t dynamic_;
};

// A packed tree that frees itself.
struct Packed {
  // Zeroed from the start, so the destructor has an empty tree to free when packing fails or never
  // runs.
  xls_packed_expr_t expr{};
  ~Packed() { expr_free(&expr, 1); }
};

TEST(ExprTree, EmptyTreeHasNoRoot) {
  Packed packed;
  EXPECT_EQ(expr_root_expr(&packed.expr), nullptr);
  EXPECT_EQ(expr_from_idx(&packed.expr, 0), nullptr);
  Builder builder;
  ASSERT_EQ(builder.Pack(&packed.expr), NO_ERROR);
  EXPECT_EQ(packed.expr.count, 0);
  EXPECT_EQ(expr_root_expr(&packed.expr), nullptr);
  // The root of an empty tree is null, so the search has to accept a null node and answer false.
  EXPECT_FALSE(xls_expr_contains_unsupported_function(&packed.expr, expr_root_expr(&packed.expr)));
}

// -(1+2) is stored as 1, 2, ADD, NEGATE. Children precede their parents, and the walk starts from
// the last node and follows indexes back.
TEST(ExprTree, BuildAndWalkPostOrder) {
  Builder builder;
  const uint16_t one = builder.Number(1);
  const uint16_t two = builder.Number(2);
  const uint16_t sum = builder.Binary(EXPR_OP_ADD, one, two);
  const uint16_t neg = builder.Add(EXPR_OP_NEGATE);
  expr_set_ptg_unary_family(builder.Node(neg), EXPR_OP_NEGATE, sum);
  Packed packed;
  ASSERT_EQ(builder.Pack(&packed.expr), NO_ERROR);
  ASSERT_EQ(packed.expr.count, 4);
  const xls_expr_t* root = expr_root_expr(&packed.expr);
  ASSERT_EQ(expr_op(root), EXPR_OP_NEGATE);
  const xls_expr_t* add = expr_unary(&packed.expr, root);
  ASSERT_EQ(expr_op(add), EXPR_OP_ADD);
  EXPECT_EQ(expr_constant(expr_binary_left(&packed.expr, add))->constant.number, 1.0);
  EXPECT_EQ(expr_constant(expr_binary_right(&packed.expr, add))->constant.number, 2.0);
  EXPECT_TRUE(xls_is_parsed_expr(&packed.expr));
}

// The builder holds SUMX 0, a 1, 99 2, b 3, MUL 4, the call 5 and NEGATE 6. Without 0 and 2 the
// rest become a 0, b 1, MUL 2, the call 3 and NEGATE 4, which is why the root's operand is 3 and
// the product's operands are 0 and 1.
TEST(ExprTree, PackingDropsRemovedNodesAndRenumbers) {
  Builder builder;
  const uint16_t dropped = builder.Text("SUMX");
  const uint16_t a = builder.Number(5);
  const uint16_t dropped2 = builder.Number(99);
  const uint16_t b = builder.Number(7);
  const uint16_t mul = builder.Binary(EXPR_OP_MUL, a, b);
  // Thirteen parameters are one too many for the node itself, so renumbering has to reach into the
  // separate list too. The first twelve name the same node, which is allowed.
  std::vector<uint16_t> many(13, a);
  many[12] = mul;
  const uint16_t call = builder.Func(kTreeSum, many);
  const uint16_t neg = builder.Add(EXPR_OP_NEGATE);
  expr_set_ptg_unary_family(builder.Node(neg), EXPR_OP_NEGATE, call);
  builder.Drop(dropped);  // frees the text it held
  builder.Drop(dropped2);
  EXPECT_EQ(builder.Node(dropped)->op, EXPR_OP_REMOVED);
  Packed packed;
  ASSERT_EQ(builder.Pack(&packed.expr), NO_ERROR);
  ASSERT_EQ(packed.expr.count, 5);
  EXPECT_EQ(packed.expr.flags, 0);
  const xls_expr_t* root = expr_root_expr(&packed.expr);
  ASSERT_EQ(expr_op(root), EXPR_OP_NEGATE);
  EXPECT_EQ(root->unary.operand, 3);
  const xls_expr_t* sum = expr_unary(&packed.expr, root);
  ASSERT_EQ(expr_func_param_count(sum), 13);
  EXPECT_EQ(Narrow(expr_func_name(sum)), "SUM");
  for (int p = 0; p < 12; ++p) {
    EXPECT_EQ(expr_constant(expr_func_param(&packed.expr, sum, p))->constant.number, 5.0);
  }
  const xls_expr_t* product = expr_func_param(&packed.expr, sum, 12);
  ASSERT_EQ(expr_op(product), EXPR_OP_MUL);
  EXPECT_EQ(product->binary.left, 0);
  EXPECT_EQ(product->binary.right, 1);
  // Index 13 is one past the last of thirteen parameters and gives null instead of reading beyond
  // the list.
  EXPECT_EQ(expr_func_param(&packed.expr, sum, 13), nullptr);
}

// ADD still names the dropped node, which has no place in the packed block. The refusal must come
// before anything is changed, so ADD keeps its operands 0 and 1.
TEST(ExprTree, PackingRefusesAnOperandThatWasDropped) {
  Builder builder;
  const uint16_t a = builder.Number(1);
  const uint16_t b = builder.Number(2);
  const uint16_t add = builder.Binary(EXPR_OP_ADD, a, b);
  builder.Drop(b);
  Packed packed;
  EXPECT_EQ(builder.Pack(&packed.expr), generalErrUnknownError);
  EXPECT_EQ(packed.expr.count, 0);
  EXPECT_EQ(builder.Node(add)->binary.left, a);  // nothing was renumbered
  EXPECT_EQ(builder.Node(add)->binary.right, b);
}

TEST(ExprTree, FunctionParametersInlineUpToTwelve) {
  // 12 is the last count that fits in the node and 13 the first that needs a list; 0 leaves the
  // call as the sole node.
  for (int count : {0, 1, 12, 13, 30}) {
    SCOPED_TRACE(count);
    Builder builder;
    std::vector<uint16_t> params;
    for (int i = 0; i < count; ++i) {
      params.push_back(builder.Number(i));
    }
    builder.Func(kTreeSum, params);
    Packed packed;
    ASSERT_EQ(builder.Pack(&packed.expr), NO_ERROR);
    Packed copy;
    ASSERT_EQ(expr_copy(&copy.expr, &packed.expr), NO_ERROR);
    for (const Packed* tree : {&packed, &copy}) {
      const xls_expr_t* call = expr_root_expr(&tree->expr);
      ASSERT_EQ(expr_func_param_count(call), count);
      for (int i = 0; i < count; ++i) {
        EXPECT_EQ(expr_constant(expr_func_param(&tree->expr, call, i))->constant.number, i);
      }
    }
    const xls_expr_t* original = expr_root_expr(&packed.expr);
    const xls_expr_t* copied = expr_root_expr(&copy.expr);
    // Up to twelve parameters there is no list pointer to compare. Above that, a list common to
    // both trees would be freed twice by the two destructors.
    if (count > 12) {
      EXPECT_NE(copied->func.params, original->func.params);  // each tree owns its list
    }
  }
}

// With 12 entries the values are copied and the caller still owns the list; with 13 the node keeps
// the buffer and nulls the caller's pointer. The same buffer can serve both calls because the
// first leaves it with the caller, and after the second expr_free on the node releases it.
TEST(ExprTree, SetFuncFamilyTakesOverOnlyALongList) {
  xls_expr_t node{};
  uint16_t* list = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t) * 13));
  for (uint16_t i = 0; i < 13; ++i) {
    list[i] = i;
  }
  expr_set_func_family(&node, kTreeSum, &list, 12);
  EXPECT_NE(list, nullptr);
  EXPECT_EQ(node.func.inline_params[11], 11);
  expr_set_func_family(&node, kTreeSum, &list, 13);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(node.func.params[12], 12);
  expr_free(&node);
  EXPECT_EQ(node.func.params, nullptr);
}

// Each kind of payload a constant can own here (text, array and range) must get new memory in the
// copy, because both trees are freed separately. With the call on top that makes four nodes.
TEST(ExprTree, CopyIsDeep) {
  Builder builder;
  const uint16_t text = builder.Text("abc");
  const uint16_t array = builder.Add(EXPR_OP_CONSTANT);
  ASSERT_EQ(expr_set_array(builder.Node(array), 2, 2), NO_ERROR);
  xls_value_t element{};
  xls_value_string(&element, HeapWide("in array"));
  xls_value_array_set(expr_constant(builder.Node(array)), 1, 1, &element);
  // The array has its own copy of the element by now: the text is still read from it further down,
  // after this free.
  xls_free_value(&element);
  const uint16_t range = builder.Add(EXPR_OP_CONSTANT);
  // Rows and columns count from zero, so this is A1:C10 with all parts absolute.
  xls_range_ref_t area{{nullptr, 0, 0, 0, 0}, {nullptr, 9, 2, 0, 0}};
  ASSERT_EQ(expr_set_area_family(builder.Node(range), &area), NO_ERROR);
  builder.Func(kTreeSum, {text, array, range});
  Packed packed;
  ASSERT_EQ(builder.Pack(&packed.expr), NO_ERROR);
  Packed copy;
  ASSERT_EQ(expr_copy(&copy.expr, &packed.expr), NO_ERROR);
  ASSERT_EQ(copy.expr.count, 4);
  EXPECT_NE(copy.expr.nodes, packed.expr.nodes);
  EXPECT_NE(copy.expr.nodes[0].constant.constant.text, packed.expr.nodes[0].constant.constant.text);
  EXPECT_EQ(Narrow(copy.expr.nodes[0].constant.constant.text), "abc");
  const xls_basic_value_t& copied_array = copy.expr.nodes[1].constant.constant;
  EXPECT_NE(copied_array.array->elements, packed.expr.nodes[1].constant.constant.array->elements);
  // Row 1, column 1 of a 2 by 2 array is element 1 * 2 + 1 = 3.
  EXPECT_EQ(Narrow(copied_array.array->elements[3].text), "in array");
  EXPECT_NE(copy.expr.nodes[2].constant.range, packed.expr.nodes[2].constant.range);
  xls_range_ref_t back{};
  Packed only_range;
  Builder range_builder;
  const uint16_t r = range_builder.Add(EXPR_OP_CONSTANT);
  ASSERT_EQ(expr_set_area_family(range_builder.Node(r), &area), NO_ERROR);
  ASSERT_EQ(range_builder.Pack(&only_range.expr), NO_ERROR);
  ASSERT_EQ(packed_expr_to_range(&only_range.expr, &back), NO_ERROR);
  EXPECT_EQ(back.second.row, 9);
  EXPECT_EQ(back.second.column, 2);
  // The conversion wants a tree that is just a range. This one contains a range, but its root is a
  // function call.
  EXPECT_EQ(packed_expr_to_range(&packed.expr, &back), generalErrNotImplemented);
}

// An unparsed formula carries its source text instead of nodes, so it has no root. Asking for its
// range gives generalErrUnknownError, unlike a parsed tree of the wrong shape, which gives
// generalErrNotImplemented. With the shared flag the copy gets a buffer of its own, and each side
// is freed separately.
TEST(ExprTree, UnparsedTextIsCopiedAndFreed) {
  xls_packed_expr_t text{};
  text.flags = EXPR_PACKED_UNPARSED_TEXT | EXPR_PACKED_TEXT_SHARED;
  text.text = HeapWide("A1+1");
  EXPECT_FALSE(xls_is_parsed_expr(&text));
  EXPECT_EQ(expr_root_expr(&text), nullptr);
  xls_packed_expr_t copy{};
  ASSERT_EQ(expr_copy(&copy, &text), NO_ERROR);
  EXPECT_EQ(copy.flags, text.flags);
  EXPECT_NE(copy.text, text.text);
  EXPECT_EQ(Narrow(copy.text), "A1+1");
  xls_range_ref_t range{};
  EXPECT_EQ(packed_expr_to_range(&text, &range), generalErrUnknownError);
  expr_free(&copy, 1);
  expr_free(&text, 1);
  EXPECT_EQ(text.text, nullptr);

  // An array formula's text is borrowed: neither the copy nor the free touch it.
  std::vector<unsigned short> owned = calc_test::Wide("{=A1:B2}");
  xls_packed_expr_t borrowed{};
  borrowed.flags = EXPR_PACKED_UNPARSED_TEXT | EXPR_PACKED_TEXT_ARRAY;
  // The vector keeps ownership of this buffer, so freeing it through either expression would
  // release it a second time when the vector goes.
  borrowed.text = owned.data();
  ASSERT_EQ(expr_copy(&copy, &borrowed), NO_ERROR);
  EXPECT_EQ(copy.text, owned.data());
  expr_free(&copy, 1);
  expr_free(&borrowed, 1);
}

// A cell of a shared or array formula: a one-node tree pointing at the shared record.
struct SharedCell {
  // The cell's node holds the address of this record, so the object must stay in place and outlive
  // the cell.
  xls_shared_expr shared{};
  xls_value_t cell{};

  explicit SharedCell(bool is_array) {
    shared.flags = is_array ? XLS_SHARED_IS_ARRAY : 0;
    Builder builder;
    const uint16_t ref = builder.Add(EXPR_OP_CELLREF);
    // Same row, one column to the left, both parts relative: the shared formula is "left neighbour
    // plus 1", three nodes in all.
    xls_cell_ref_t left{nullptr, 0, -1, 1, 1};
    expr_set_ref_family(builder.Node(ref), &left);
    const uint16_t one = builder.Number(1);
    builder.Binary(EXPR_OP_ADD, ref, one);
    EXPECT_EQ(builder.Pack(&shared.expr), NO_ERROR);
    // The link is not freed here: its node goes into the cell, and the destructor releases it from
    // there.
    xls_packed_expr_t link{};
    link.count = 1;
    link.nodes = expr_create_shared_expr(&shared);
    xls_create_expr_value(&cell, &link, nullptr);
  }
  // The cell goes first because it points at the record. Freeing it does not free the shared tree,
  // which needs a call of its own.
  ~SharedCell() {
    xls_free_value(&cell);
    expr_free(&shared.expr, 1);
  }
};

// Copying replaces the one-node link with the record's whole tree: reference, 1 and ADD, so three
// nodes. The copy no longer depends on the shared record, and the shared predicates answer false
// for it.
TEST(ExprTree, CopyOfASharedFormulaCellIsAFormulaOfItsOwn) {
  SharedCell shared(false);
  EXPECT_TRUE(expr_is_shared_formula_or_array(&shared.cell));
  EXPECT_TRUE(expr_is_shared_formula(&shared.cell));
  EXPECT_FALSE(expr_is_array(&shared.cell));
  EXPECT_EQ(expr_shared_expr_from_val(&shared.cell), &shared.shared);
  xls_value_t copy{};
  ASSERT_EQ(xls_value_copy(&copy, &shared.cell), NO_ERROR);
  ASSERT_EQ(copy.formula.expr.count, 3);
  EXPECT_EQ(expr_op(expr_root_expr(&copy.formula.expr)), EXPR_OP_ADD);
  EXPECT_FALSE(expr_is_shared_formula_or_array(&copy));
  EXPECT_EQ(expr_shared_expr_from_val(&copy), nullptr);
  xls_free_value(&copy);

  Packed broken;
  ASSERT_EQ(expr_break_shared_formula(&shared.cell.formula.expr, &broken.expr), NO_ERROR);
  EXPECT_EQ(broken.expr.count, 3);
}

// The cell is built just as in the test above; the array flag on the record is what flips the two
// narrower predicates and makes breaking apart fail.
TEST(ExprTree, ArrayFormulaCellsAreNotBrokenApart) {
  SharedCell array(true);
  EXPECT_TRUE(expr_is_shared_formula_or_array(&array.cell));
  EXPECT_FALSE(expr_is_shared_formula(&array.cell));
  EXPECT_TRUE(expr_is_array(&array.cell));
  Packed broken;
  EXPECT_EQ(expr_break_shared_formula(&array.cell.formula.expr, &broken.expr), generalErrUnknownError);
}

// A link can be expanded when it is the whole tree, but not as an operand inside a larger one. The
// text precedes the link so that a node with a payload comes before the failing one. The copy must
// come back empty, as nothing here frees it.
TEST(ExprTree, SharedReferenceInsideALargerTreeFailsTheCopy) {
  xls_shared_expr shared{};
  Builder builder;
  const uint16_t text = builder.Text("kept until the failure");
  const uint16_t link = builder.Add(EXPR_OP_SHARED);
  builder.Node(link)->shared = &shared;
  builder.Binary(EXPR_OP_CONCAT, text, link);
  Packed packed;
  ASSERT_EQ(builder.Pack(&packed.expr), NO_ERROR);
  xls_packed_expr_t copy{};
  EXPECT_EQ(expr_copy(&copy, &packed.expr), generalErrUnknownError);
  EXPECT_EQ(copy.count, 0);
  EXPECT_EQ(copy.nodes, nullptr);
}

// Each replacement starts from a node that owns a heap text, since overwriting the payload without
// freeing it would lose the last pointer to that text.
TEST(ExprTree, ReplacingPayloadsFreesTheOldOnes) {
  xls_expr_t node{};
  expr_set_ptg_string(&node, HeapWide("old"));
  expr_replace_with_area_err(&node);
  EXPECT_EQ(expr_op(&node), EXPR_OP_DELETED_AREA);
  expr_set_ptg_string(&node, HeapWide("old"));
  // A made-up address that is stored and compared, never dereferenced.
  auto* first = reinterpret_cast<xls_sheet_t*>(uintptr_t{0x1000});
  expr_replace_with_area_3d_err(&node, first, first);
  EXPECT_EQ(expr_op(&node), EXPR_OP_DELETED_AREA_3D);
  EXPECT_EQ(node.deleted3d.last, first);
  expr_set_ptg_string(&node, HeapWide("old"));
  xls_value_t value{};
  xls_value_string(&value, HeapWide("new"));
  expr_replace_with_constant(&node, &value);  // the node now owns the text
  EXPECT_EQ(Narrow(expr_constant(&node)->constant.text), "new");
  expr_free(&node);
  xls_expr_t* single = expr_create();
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->op, 0u);
  std::free(single);
}

TEST(ExprTree, UnsupportedFunctionsFollowTheTable) {
  for (int32_t number : {0, 4, 8, 26, 53, 276, 379, 380, 1000, -1}) {
    SCOPED_TRACE(number);
    Builder builder;
    const uint16_t one = builder.Number(1);
    const uint16_t call = builder.Func(number, {one});
    const uint16_t two = builder.Number(2);
    builder.Binary(EXPR_OP_ADD, call, two);
    Packed packed;
    ASSERT_EQ(builder.Pack(&packed.expr), NO_ERROR);
    const expr_func_row_t* row = expr_func_row(number);
    // The expectation is read from the table, so giving a function a handler changes both sides
    // together. A number without a row counts as unsupported, just like a row without a handler.
    const bool expected = row == nullptr || row->handler == nullptr;
    EXPECT_EQ(xls_expr_contains_unsupported_function(&packed.expr, expr_root_expr(&packed.expr)), expected);
    // The constant on the other side of the addition calls nothing.
    EXPECT_FALSE(xls_expr_contains_unsupported_function(&packed.expr, expr_from_idx(&packed.expr, two)));
  }
}

// The same call to function 380, which is unsupported, is reached in three ways. Through a shared
// link or an external name it counts against the formula; through an ordinary name it does not,
// even though expr_name_expr can reach the named tree.
TEST(ExprTree, UnsupportedFunctionSearchFollowsSharedAndExternalNamesButNotNames) {
  xls_shared_expr shared{};
  {
    Builder inner;
    const uint16_t one = inner.Number(1);
    inner.Func(380, {one});
    ASSERT_EQ(inner.Pack(&shared.expr), NO_ERROR);
  }
  xls_expr_named_t named{};
  ASSERT_EQ(expr_copy(&named.expr, &shared.expr), NO_ERROR);

  Packed via_shared;
  via_shared.expr.count = 1;
  via_shared.expr.nodes = expr_create_shared_expr(&shared);
  EXPECT_TRUE(xls_expr_contains_unsupported_function(&via_shared.expr, expr_root_expr(&via_shared.expr)));

  Builder names;
  const uint16_t name = names.Add(EXPR_OP_NAME);
  expr_set_name(names.Node(name), 1, &named);
  Packed via_name;
  ASSERT_EQ(names.Pack(&via_name.expr), NO_ERROR);
  EXPECT_FALSE(xls_expr_contains_unsupported_function(&via_name.expr, expr_root_expr(&via_name.expr)));
  EXPECT_EQ(expr_name_expr(expr_root_expr(&via_name.expr)), &named.expr);

  Builder externs;
  const uint16_t external = externs.Add(EXPR_OP_EXTERN_NAME);
  externs.Node(external)->extern_name.named = &named;
  Packed via_extern;
  ASSERT_EQ(externs.Pack(&via_extern.expr), NO_ERROR);
  EXPECT_TRUE(xls_expr_contains_unsupported_function(&via_extern.expr, expr_root_expr(&via_extern.expr)));
  EXPECT_EQ(expr_name_x_expr(expr_root_expr(&via_extern.expr)), &named.expr);

  // The trees above merely point at these two records and are freed later, at the end of the
  // scope, so each record's own tree is released here once.
  expr_free(&named.expr, 1);
  expr_free(&shared.expr, 1);
}

// The single node refers to the very tree that contains it, so following it would never end. The
// search has to give up, and it then answers true although the tree contains no function call.
TEST(ExprTree, NameThatReachesItselfEndsTheSearch) {
  xls_expr_named_t named{};
  Builder builder;
  const uint16_t self = builder.Add(EXPR_OP_EXTERN_NAME);
  builder.Node(self)->extern_name.named = &named;
  ASSERT_EQ(builder.Pack(&named.expr), NO_ERROR);
  EXPECT_TRUE(xls_expr_contains_unsupported_function(&named.expr, expr_root_expr(&named.expr)));
  expr_free(&named.expr, 1);
}

// Nodes made directly (the builder grows ten at a time, which is slow for the largest trees).
xls_packed_expr_t MakeBlock(uint32_t count) {
  xls_packed_expr_t packed{};
  packed.nodes = static_cast<xls_expr_t*>(std::calloc(count, sizeof(xls_expr_t)));
  packed.count = static_cast<uint16_t>(count);
  return packed;
}

TEST(ExprTree, DeepTreeIsSearchedWithoutRecursion) {
  // 0 + 1 + 1 + ... as one left-leaning chain of 65,535 nodes.
  Packed packed;
  packed.expr = MakeBlock(0xFFFF);
  packed.expr.nodes[0].op = EXPR_OP_MISSING_ARG;
  // Each round adds a leaf at i and an ADD at i + 1 over the previous result: ADD 2 takes 0 and 1,
  // ADD 4 takes 2 and 3. The last round has i = 65533 and puts the root at 65534, with 32,767
  // additions nested one in another.
  for (uint32_t i = 1; i + 1 < 0xFFFF; i += 2) {
    packed.expr.nodes[i].op = EXPR_OP_MISSING_ARG;
    expr_set_ptg_binary_family(&packed.expr.nodes[i + 1], EXPR_OP_ADD, static_cast<uint16_t>(i - 1 == 0 ? 0 : i - 1),
                               static_cast<uint16_t>(i));
  }
  EXPECT_FALSE(xls_expr_contains_unsupported_function(&packed.expr, expr_root_expr(&packed.expr)));
  // Node 0 is the deepest leaf, so the answer can change only if the search gets to the very
  // bottom of the chain. Its parameter count is still zero from the allocation.
  packed.expr.nodes[0].op = EXPR_OP_FUNC;
  packed.expr.nodes[0].func.number = 380;
  EXPECT_TRUE(xls_expr_contains_unsupported_function(&packed.expr, expr_root_expr(&packed.expr)));
}

TEST(ExprTree, DamagedOperandsAreNotFollowed) {
  Packed packed;
  packed.expr = MakeBlock(2);
  // An unsupported call that no operand names. The search would answer true if it strayed here, so
  // false shows that the bad operands were skipped.
  packed.expr.nodes[0].op = EXPR_OP_FUNC;
  packed.expr.nodes[0].func.number = 380;
  // Operands that point forwards, at the node itself or past the block are ignored.
  expr_set_ptg_binary_family(&packed.expr.nodes[1], EXPR_OP_ADD, 1, 40000);
  EXPECT_FALSE(xls_expr_contains_unsupported_function(&packed.expr, expr_root_expr(&packed.expr)));
  EXPECT_EQ(expr_binary_right(&packed.expr, expr_root_expr(&packed.expr)), nullptr);
  // A long parameter list that is missing is no crash.
  packed.expr.nodes[1].op = EXPR_OP_FUNC;
  packed.expr.nodes[1].func.number = 4;
  // Twenty is above the inline limit of twelve, so the parameters are looked for in the separate
  // list, which is null. Reading one gives null, and copying the tree fails.
  packed.expr.nodes[1].func.count = 20;
  packed.expr.nodes[1].func.params = nullptr;
  EXPECT_EQ(expr_func_param(&packed.expr, &packed.expr.nodes[1], 3), nullptr);
  xls_packed_expr_t copy{};
  EXPECT_EQ(expr_copy(&copy, &packed.expr), generalErrUnknownError);
  // Back to a call without parameters, so that the destructor does not meet a long list that is
  // missing.
  packed.expr.nodes[1].func.count = 0;
}

// Node counts are 16 bits wide, so 65,535 nodes is the most a tree can hold. The last one gets
// index 65534, and the next request fails without changing the count.
TEST(ExprTree, NodeCountStopsAtSixteenBits) {
  dynamic_expr_t dynamic;
  expr_d_init(&dynamic, 0);
  uint16_t index = 0;
  ASSERT_EQ(expr_d_create(&dynamic, EXPR_OP_MISSING_ARG, &index), NO_ERROR);
  EXPECT_EQ(dynamic.info.capacity, 10u);
  EXPECT_EQ(dynamic.info.element_size, sizeof(xls_expr_t));
  xls_packed_expr_t full = MakeBlock(0xFFFF);
  // Swaps in a full-size array instead of creating some 65,000 nodes one by one. The old array
  // must be freed first, and from here on the builder owns the new one, so expr_d_destroy frees it
  // and full must not be freed as well.
  std::free(dynamic.info.data);
  dynamic.info.data = full.nodes;
  dynamic.info.capacity = 0xFFFF;
  dynamic.info.count = 0xFFFE;
  ASSERT_EQ(expr_d_create(&dynamic, EXPR_OP_MISSING_ARG, &index), NO_ERROR);
  EXPECT_EQ(index, 0xFFFE);
  EXPECT_EQ(expr_d_create(&dynamic, EXPR_OP_MISSING_ARG, &index), generalErrUnknownError);
  EXPECT_EQ(dynamic.info.count, 0xFFFFu);
  expr_d_destroy(&dynamic);
  EXPECT_EQ(dynamic.info.count, 0u);
  EXPECT_EQ(dynamic.info.data, nullptr);
}

// A null list is fine when the count is 0, and a node without a separate list can be refilled
// without freeing it. Function 380 has no name and gets the ordinary answer 0.
TEST(ExprTree, IgnoreForCircular) {
  xls_expr_t node{};
  expr_set_func_family(&node, kTreeRow, nullptr, 0);
  EXPECT_EQ(expr_func_ignore_for_circular(&node), 1);
  expr_set_func_family(&node, kTreeSum, nullptr, 0);
  EXPECT_EQ(expr_func_ignore_for_circular(&node), 0);
  expr_set_func_family(&node, 380, nullptr, 0);
  EXPECT_EQ(expr_func_ignore_for_circular(&node), 0);
  EXPECT_EQ(expr_func_name(&node), nullptr);
}

// A part whose relative flag is set is an offset added to the base; otherwise it is the position
// itself and the base is ignored.
struct AbsCase {
  int32_t row;
  int32_t column;
  uint8_t row_relative;
  uint8_t column_relative;
  int32_t base_row;
  int32_t base_column;
  int32_t want_row;
  int32_t want_column;
};

// Rows wrap at 65536 and columns at 256, and the result is never negative. For -70000 from row 5
// the sum is -69995, its remainder -4459, and adding 65536 gives 61077. Two INT32_MIN values add
// up to less than 32 bits can hold, so the sum must not be formed in a plain int32_t.
TEST(ExprPositions, RelativePartsWrap) {
  const AbsCase cases[] = {
      {0, -1, 1, 1, 0, 0, 0, 255},          // one column left of column A is IV
      {-1, 0, 1, 1, 0, 0, 65535, 0},        // one row above row 1 is the last row
      {2, 3, 1, 1, 10, 20, 12, 23},         // plain offsets
      {5, 7, 0, 0, 10, 20, 5, 7},           // absolute parts are copied
      {-3, 1, 1, 0, 1, 200, 65534, 1},      // mixed
      {65535, 255, 1, 1, 1, 1, 0, 0},       // wrapping forwards
      {INT32_MAX, INT32_MIN, 1, 1, 65535, 255, (INT32_MAX % 65536 + 65535) % 65536,
       static_cast<int32_t>(((static_cast<int64_t>(INT32_MIN) + 255) % 256 + 256) % 256)},
      {-70000, -300, 1, 1, 5, 5, (-69995 % 65536 + 65536) % 65536, (-295 % 256 + 256) % 256},  // far back
      {INT32_MIN, INT32_MIN, 1, 1, INT32_MIN, INT32_MIN, 0, 0},  // both at their least: -2^32 wraps to 0
      {INT32_MIN + 1, INT32_MIN + 3, 1, 1, INT32_MIN, INT32_MIN, 1, 3},
  };
  for (const AbsCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
    const xls_cell_ref_t ref{nullptr, c.row, c.column, c.row_relative, c.column_relative};
    const cell_t base{c.base_row, c.base_column};
    cell_t cell{};
    expr_abs_pos(&cell, &ref, &base);
    EXPECT_EQ(cell.row, c.want_row);
    EXPECT_EQ(cell.column, c.want_column);
  }
}

// A packed position keeps the low 16 bits of the row and the low 8 of the column. Absolute 70000
// and 300 therefore become 4464 and 44, and the base of 5, 5 plays no part.
TEST(ExprPositions, PackedPositionsTruncate) {
  const xls_cell_ref_t ref{nullptr, -1, -1, 1, 1};
  xls_apos apos{};
  expr_abs_pos(&ref, xls_apos{0, 0}, &apos);
  EXPECT_EQ(apos.row, 65535);
  EXPECT_EQ(apos.column, 255);
  const xls_cell_ref_t absolute{nullptr, 70000, 300, 0, 0};
  expr_abs_pos(&absolute, xls_apos{5, 5}, &apos);
  EXPECT_EQ(apos.row, 70000 & 0xFFFF);
  EXPECT_EQ(apos.column, 300 & 0xFF);

  auto* own = reinterpret_cast<xls_sheet_t*>(uintptr_t{0x2000});
  auto* other = reinterpret_cast<xls_sheet_t*>(uintptr_t{0x3000});
  xls_apos_sheet out{};
  const xls_apos_sheet base{own, {10, 10}};
  const xls_cell_ref_t local{nullptr, 1, 1, 1, 1};
  // A reference without a sheet takes the sheet of the base position, while one that names a sheet
  // keeps it, as the second call shows.
  expr_aps_pos_sheet(&out, &local, &base);
  EXPECT_EQ(out.sheet, own);
  EXPECT_EQ(out.pos.row, 11);
  const xls_cell_ref_t remote{other, 1, 1, 0, 0};
  expr_aps_pos_sheet(&out, &remote, &base);
  EXPECT_EQ(out.sheet, other);
  EXPECT_EQ(out.pos.column, 1);
}

TEST(ExprPositions, RangesAreOrdered) {
  const xls_range_ref_t range{{nullptr, 5, 1, 1, 0}, {nullptr, -2, 4, 1, 0}};
  int32_t first_row, last_row, first_column, last_column;
  // The base row is the third argument, unlike in cell_t, where the row comes first. The rows are
  // 10 + 5 = 15 and 10 - 2 = 8 and come out swapped. Both columns are absolute, so the 9 has no
  // effect.
  expr_normalize_range(&range, 9, 10, &first_row, &last_row, &first_column, &last_column);
  EXPECT_EQ(first_row, 8);
  EXPECT_EQ(last_row, 15);
  EXPECT_EQ(first_column, 1);
  EXPECT_EQ(last_column, 4);

  // The corners are given as row and column pairs, (9, 8) and (2, 3). Rows and columns are ordered
  // independently of each other.
  cell_rect_t rect{9, 8, 2, 3};
  expr_ref_normalize(&rect);
  EXPECT_EQ(rect.first_row, 2);
  EXPECT_EQ(rect.last_row, 9);
  EXPECT_EQ(rect.first_column, 3);
  EXPECT_EQ(rect.last_column, 8);

  auto* current = reinterpret_cast<xls_sheet_t*>(uintptr_t{0x2000});
  auto* last = reinterpret_cast<xls_sheet_t*>(uintptr_t{0x4000});
  xls_sheet_t* first_sheet = nullptr;
  xls_sheet_t* last_sheet = nullptr;
  range.expr_range_abs_rect(current, cell_t{10, 9}, &first_sheet, &last_sheet, &rect);
  EXPECT_EQ(first_sheet, current);
  EXPECT_EQ(last_sheet, current);
  EXPECT_EQ(rect.first_row, 8);
  EXPECT_EQ(rect.last_column, 4);
  xls_range_ref_t three_d = range;
  // With a sheet on the second corner alone, the first still falls back to the current sheet, so
  // the range spans from the current sheet to this one.
  three_d.second.sheet = last;
  three_d.expr_range_abs_rect(current, cell_t{10, 9}, &first_sheet, &last_sheet, &rect);
  EXPECT_EQ(first_sheet, current);
  EXPECT_EQ(last_sheet, last);
}

}  // namespace
