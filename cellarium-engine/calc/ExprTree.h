// Formula trees: the node format, the operator codes, the builder, copying and freeing, the links to
// shared and array formulas, and the position arithmetic of cell references.
#pragma once

#include <cstdint>

#include "cellarium-engine/calc/CellRef.h"
#include "cellarium-engine/calc/CellValue.h"
#include "cellarium-engine/calc/PackedExpr.h"
#include "cellarium-engine/util/XlsArrayInfo.h"
#include "platform/core/ResultCodes.h"

enum xls_expr_op_t : uint32_t {
  EXPR_OP_EQ = 0,
  EXPR_OP_GT = 1,
  EXPR_OP_LT = 2,
  EXPR_OP_GE = 3,
  EXPR_OP_LE = 4,
  EXPR_OP_NE = 5,
  EXPR_OP_ADD = 6,
  EXPR_OP_SUB = 7,
  EXPR_OP_MUL = 8,
  EXPR_OP_DIV = 9,
  EXPR_OP_POW = 10,
  EXPR_OP_CONCAT = 11,
  EXPR_OP_FUNC = 12,
  EXPR_OP_NAME = 13,
  EXPR_OP_CONSTANT = 14,
  EXPR_OP_CELLREF = 15,
  EXPR_OP_NEGATE = 16,
  EXPR_OP_PLUS = 17,
  EXPR_OP_PERCENT = 18,
  EXPR_OP_ARRAY = 19,
  EXPR_OP_UNUSED = 20,
  EXPR_OP_RANGE = 21,
  EXPR_OP_INTERSECT = 22,
  EXPR_OP_REF3D_UNRESOLVED = 23,
  EXPR_OP_EXTERN_NAME = 24,
  EXPR_OP_MISSING_ARG = 25,
  EXPR_OP_SHARED = 26,
  EXPR_OP_DELETED_AREA_3D = 27,
  EXPR_OP_DELETED_AREA = 28,
  EXPR_OP_REMOVED = 29,
};

constexpr int EXPR_FUNC_INLINE_PARAMS = 12;

// A defined name of the workbook; the names table owns it, nodes only point at it.
struct xls_expr_named_t {
  xls_sheet_t* sheet;  // of a local name, null for a workbook-level one
  uint16_t options;
  unsigned short* text;
  xls_packed_expr_t expr;  // the name's formula
};

// Flag bit of xls_shared_expr.
constexpr uint8_t XLS_SHARED_IS_ARRAY = 0x01;

struct xls_shared_expr;

// An array constant with its formula. Rare, so kept out of line: every node is as small as its
// largest common payload, the constant.
struct xls_expr_array_t {
  xls_value_t value;
  xls_packed_expr_t expr;
};

struct expr_node_blocks_t;

struct xls_expr_t {
  uint32_t op;  // xls_expr_op_t
  union {
    struct {
      uint16_t left;
      uint16_t right;
    } binary;
    struct {
      uint16_t operand;
    } unary;
    struct {
      int32_t number;  // row of the function table
      int32_t count;
      union {
        uint16_t inline_params[EXPR_FUNC_INLINE_PARAMS];
        uint16_t* params;  // owned, when count is above EXPR_FUNC_INLINE_PARAMS
      };
    } func;
    struct {
      uint16_t index;  // 1-based
      xls_expr_named_t* named;
    } name;
    xls_value_t constant;  // owned
    xls_cell_ref_t cellref;
    xls_expr_array_t* array;  // owned; never null in a node of this kind
    // A cell or an area of a sheet this workbook cannot resolve (mostly one in another workbook),
    // kept as read so that a save writes the reference back unchanged.
    struct {
      uint16_t extern_sheet;
      uint16_t row;
      uint16_t column;
      uint16_t last_row;     // of an area
      uint16_t last_column;  // of an area
      uint8_t area;          // 1: an area token, 0: a cell token
    } ref3d;
    struct {
      uint16_t extern_sheet;
      uint16_t index;
      xls_expr_named_t* named;
    } extern_name;
    xls_shared_expr* shared;
    struct {
      xls_sheet_t* first;
      xls_sheet_t* last;
      uint8_t cell;  // 1: it was a reference to one cell, written back as such
    } deleted3d;
    struct {
      uint8_t cell;  // 1: it was a reference to one cell, written back as such
    } deleted;  // of EXPR_OP_DELETED_AREA
  };
};

// A formula holds many nodes: none is larger than an operator code beside a constant.
static_assert(sizeof(xls_expr_t) == 8 + sizeof(xls_value_t), "xls_expr_t grew past its constant");

// A shared formula or array formula that several cells point at; the workbook store owns it.
struct xls_shared_expr {
  uint8_t flags;
  xls_packed_expr_t expr;
  xls_apos array_anchor;
  xls_apos shared_anchor;
  // The one node naming this formula that the cells read from a binary file point at, instead of a
  // node each: a large sheet holds hundreds of thousands of such cells (see expr_read_formula).
  xls_expr_t cell_node;
};

// The builder: an array block of nodes grown ten at a time.
struct dynamic_expr_t {
  xls_array_info info;  // info.data holds the nodes

  xls_expr_t* nodes() const { return static_cast<xls_expr_t*>(info.data); }
};

bool expr_is_binary_op(uint32_t op);
bool expr_is_unary_op(uint32_t op);

// Accessors.
uint32_t expr_op(const xls_expr_t* node);
const xls_expr_t* expr_from_idx(const xls_packed_expr_t* packed, uint32_t i);
xls_expr_t* expr_from_idx(xls_packed_expr_t* packed, uint32_t i);
const xls_expr_t* expr_root_expr(const xls_packed_expr_t* packed);
xls_expr_t* expr_root_expr(xls_packed_expr_t* packed);
const xls_expr_t* expr_binary_left(const xls_packed_expr_t* packed, const xls_expr_t* node);
const xls_expr_t* expr_binary_right(const xls_packed_expr_t* packed, const xls_expr_t* node);
const xls_expr_t* expr_unary(const xls_packed_expr_t* packed, const xls_expr_t* node);
int32_t expr_func_param_count(const xls_expr_t* node);
const xls_expr_t* expr_func_param(const xls_packed_expr_t* packed, const xls_expr_t* node, int32_t n);
const unsigned short* expr_func_name(const xls_expr_t* node);
const xls_value_t* expr_constant(const xls_expr_t* node);
xls_value_t* expr_constant(xls_expr_t* node);
const xls_cell_ref_t* expr_cellref(const xls_expr_t* node);
xls_cell_ref_t* expr_cellref(xls_expr_t* node);
const xls_packed_expr_t* expr_array(const xls_expr_t* node);
const xls_packed_expr_t* expr_name_expr(const xls_expr_t* node);
const xls_packed_expr_t* expr_name_x_expr(const xls_expr_t* node);
const xls_packed_expr_t* expr_shared_expr(const xls_expr_t* node);
xls_expr_t* expr_d_from_idx(dynamic_expr_t* dynamic, uint32_t i);
bool xls_is_parsed_expr(const xls_packed_expr_t* packed);

// Node setters: each overwrites the operator and operand area; the caller has freed the old payload.
void expr_set_ptg_binary_family(xls_expr_t* node, uint32_t op, uint16_t left, uint16_t right);
void expr_set_ptg_unary_family(xls_expr_t* node, uint32_t op, uint16_t operand);
// With more than twelve parameters the node takes over *list and sets it to null.
void expr_set_func_family(xls_expr_t* node, int32_t number, uint16_t** list, int32_t count);
void expr_set_name(xls_expr_t* node, uint16_t index, xls_expr_named_t* named);
void expr_set_ref_family(xls_expr_t* node, const xls_cell_ref_t* ref);
void expr_set_ptg_int(xls_expr_t* node, long integer);
void expr_set_ptg_num(xls_expr_t* node, double number);
void expr_set_ptg_string(xls_expr_t* node, unsigned short* text);  // takes ownership
void expr_set_ptg_error(xls_expr_t* node, biff_error_t error);
BrmResult expr_set_array(xls_expr_t* node, int32_t rows, uint16_t columns);
BrmResult expr_set_area_family(xls_expr_t* node, const xls_range_ref_t* range);
void expr_replace_with_constant(xls_expr_t* node, const xls_value_t* value);
void expr_replace_with_area_err(xls_expr_t* node);
// A deleted reference to one cell: #REF! when computed, written back as a deleted cell reference.
void expr_replace_with_ref_err(xls_expr_t* node);
void expr_replace_with_area_3d_err(xls_expr_t* node, xls_sheet_t* first, xls_sheet_t* last);
// The same for a cell of the given sheet: it is written back as a deleted cell reference.
void expr_replace_with_ref_3d_err(xls_expr_t* node, xls_sheet_t* sheet);

// Builder.
BrmResult expr_d_init(dynamic_expr_t* dynamic, int n);
BrmResult expr_d_create(dynamic_expr_t* dynamic, uint32_t op, uint16_t* index);
void expr_d_replace_to_unknown(dynamic_expr_t* dynamic, uint32_t i);
void expr_d_destroy(dynamic_expr_t* dynamic);
BrmResult expr_d_to_packed_expr(xls_packed_expr_t* packed, dynamic_expr_t* dynamic);

// A scratch builder kept from one formula to the next (a reader's or the parser's caller's), so that
// building a formula allocates its exactly sized copy and nothing else. Its first use makes room for
// kExprScratchNodes nodes.
constexpr uint32_t kExprScratchNodes = 300;
// Frees the nodes built so far, keeping the room; makes the room on first use (generalErrMemoryError).
BrmResult expr_d_begin_scratch(dynamic_expr_t* scratch);
// Frees the nodes built so far, keeping the room.
void expr_d_clear(dynamic_expr_t* scratch);
// Packs the nodes into an exactly sized copy and leaves the builder empty with its room; a formula of
// kExprScratchNodes nodes or more takes the builder's block instead, which starts afresh. The copy
// lies in blocks when they have room (blocks may be null), or has an allocation of its own.
BrmResult expr_d_hand_out(xls_packed_expr_t* packed, dynamic_expr_t* scratch, expr_node_blocks_t* blocks);
xls_expr_t* expr_create();
xls_expr_t* expr_create_shared_expr(xls_shared_expr* shared);

// Lifetime.
void expr_free(xls_packed_expr_t* packed, int free_nodes);
void expr_free(xls_expr_t* node);
BrmResult expr_copy(xls_packed_expr_t* dst, const xls_packed_expr_t* src);
BrmResult expr_break_shared_formula(const xls_packed_expr_t* src, xls_packed_expr_t* dst);
BrmResult packed_expr_to_range(const xls_packed_expr_t* packed, xls_range_ref_t* range);

// Formula cell values.
bool expr_is_shared_formula_or_array(const xls_value_t* value);
bool expr_is_shared_formula(const xls_value_t* value);
bool expr_is_array(const xls_value_t* value);
xls_shared_expr* expr_shared_expr_from_val(const xls_value_t* value);
// A formula value whose one node refers to a shared or array formula, with a result (its texts
// moved in; null for none).
BrmResult expr_refer_to_shared(xls_value_t* value, xls_shared_expr* shared, const xls_basic_value_t* cached);

// Function checks.
bool xls_expr_contains_unsupported_function(const xls_packed_expr_t* packed, const xls_expr_t* node);
// Whether the formula, or a name, shared formula or array it uses, refers into another workbook: such a
// formula keeps the result its writer stored at every recalculation.
bool xls_expr_refers_to_other_workbook(const xls_packed_expr_t* formula);
// Whether the formula, or what it uses, calls a function without an evaluator, refers into another
// workbook or to a sheet the workbook does not hold: opening keeps such a formula's stored result.
bool xls_expr_keeps_stored_result(const xls_packed_expr_t* formula);
// The same once the workbook itself has changed under the formula: only functions without an
// evaluator and references into other workbooks keep the stored result; a reference to a sheet the
// workbook deleted gives #REF!.
bool xls_expr_keeps_result_after_edit(const xls_packed_expr_t* formula);
uint8_t expr_func_ignore_for_circular(const xls_expr_t* node);

// Positions. Relative parts wrap at 256 columns and 65,536 rows.
void expr_abs_pos(cell_t* cell, const xls_cell_ref_t* ref, const cell_t* base);
void expr_abs_pos(const xls_cell_ref_t* ref, xls_apos base, xls_apos* apos);
void expr_aps_pos_sheet(xls_apos_sheet* out, const xls_cell_ref_t* ref, const xls_apos_sheet* base);
void expr_normalize_range(const xls_range_ref_t* range, int32_t base_column, int32_t base_row, int32_t* first_row,
                          int32_t* last_row, int32_t* first_column, int32_t* last_column);
void expr_ref_normalize(cell_rect_t* rect);
