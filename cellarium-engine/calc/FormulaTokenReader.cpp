// Reading formula tokens into a packed expression. Tokens are read in order onto an operand stack of
// node indices; the true branch of an IF is read as a window of its own whose last node stands for
// the branch. Every byte goes through the token cursor, so damaged tokens end the read with a result
// code instead of reading past the record.
#include <cstdlib>
#include <cstring>

#include "cellarium-engine/biff/BiffString.h"
#include "cellarium-engine/calc/FormulaTokens.h"
#include "cellarium-engine/calc/FunctionTable.h"
#include "cellarium-engine/calc/TokenCursor.h"

namespace {

// For tokens that run out of bytes or operands. Tokens that read well but have no counterpart here
// give kExprErrUnsupportedFormula instead.
constexpr BrmResult kDamaged = generalErrUnknownError;
// The attribute form of a one-argument sum carries no function number, so ReadAttribute supplies
// this one.
constexpr int32_t kSumFunction = 4;
// Limits how deep the true branches of IFs may nest.
constexpr uint32_t kMaxWindows = 0x10000;

// Binary operators by token code 0x03 to 0x0E.
constexpr uint32_t kBinaryOps[] = {EXPR_OP_ADD, EXPR_OP_SUB, EXPR_OP_MUL, EXPR_OP_DIV, EXPR_OP_POW, EXPR_OP_CONCAT,
                                   EXPR_OP_LT,  EXPR_OP_LE,  EXPR_OP_EQ,  EXPR_OP_GE,  EXPR_OP_GT,  EXPR_OP_NE};

// Flags of the attribute token.
constexpr uint8_t kAttrVolatile = 0x01;
constexpr uint8_t kAttrIf = 0x02;
constexpr uint8_t kAttrChoose = 0x04;
constexpr uint8_t kAttrGoto = 0x08;
constexpr uint8_t kAttrSum = 0x10;
constexpr uint8_t kAttrSpace = 0x40;

// Item types of array constants.
constexpr uint8_t kItemNumber = 0x01;
constexpr uint8_t kItemText = 0x02;
constexpr uint8_t kItemBoolean = 0x04;
constexpr uint8_t kItemError = 0x10;
constexpr uint32_t kSmallestItem = 4;  // an empty text: type, count and flags

// Folds the class variants of an operand token onto one code: 0x44 and 0x64 both become 0x24, and
// 0x24 stays as it is. Codes below 0x20 have no class and pass unchanged.
uint8_t BaseCode(uint8_t code) {
  if (code < 0x20) {
    return code;
  }
  return (code & 0x40) != 0 ? static_cast<uint8_t>((code & 0x1F) | 0x20) : static_cast<uint8_t>(code & 0x3F);
}

// The true branch of an IF being read: where it ends, and what to restore when it does.
struct Window {
  // The cursor's end before it was narrowed to the branch; CloseWindow puts it back.
  uint32_t outer_end;
  // Operands on the stack when the branch began. Fewer at its end means the branch consumed
  // operands that were not its own.
  uint32_t depth;
  // Nodes in the builder when the branch began. The same number at its end means the branch
  // produced nothing.
  uint32_t nodes;
};

// Runs two cursors over the same bytes: cursor_ walks the tokens, extra_ the array data that
// follows them. An operand token creates a node and pushes its index; an operator or function pops
// its operands' indices first and then pushes its own node. The stack is borrowed from the caller,
// and entries below base_depth_ are not the reader's to touch.
class TokenReader {
 public:
  TokenReader(const xls_formula_links* links, xls_sheet_t* sheet, const uint8_t* tokens, uint32_t token_length,
              uint32_t available, const biff_formula* cell, dynamic_expr_t* builder, xls_array_info* stack)
      : links_(links),
        sheet_(sheet),
        cursor_(tokens, token_length),
        extra_(tokens, available),
        token_length_(token_length),
        base_row_(cell == nullptr ? 0 : cell->row),
        base_column_(cell == nullptr ? 0 : cell->column),
        builder_(builder),
        stack_(stack),
        base_depth_(stack->count) {
    // Array data starts right behind the tokens. expr_read_formula has already checked that
    // token_length does not exceed available.
    extra_.SeekForward(token_length);
  }

  ~TokenReader() {
    // Gives the caller its stack back as it was, after a failure too; the formula itself is in the
    // builder.
    stack_->count = base_depth_;
    std::free(windows_);
  }

  BrmResult expr_read_formula_tokens();
  // True when a function without a handler was met. The formula still reads, so this is no error.
  bool unsupported() const { return unsupported_; }

 private:
  BrmResult ReadToken(uint8_t code);
  BrmResult CloseWindow();
  BrmResult ReadAttribute(uint32_t start);
  BrmResult OpenWindow(uint32_t length);
  BrmResult ReadGoto(uint32_t start, uint16_t offset);
  BrmResult ReadBinary(uint32_t op);
  BrmResult ReadUnary(uint32_t op);
  BrmResult expr_read_func_node(uint32_t number, int32_t token_count);
  BrmResult ReadString();
  BrmResult ReadArray();
  BrmResult ReadArrayItem(xls_basic_value_t* item);
  BrmResult ReadName();
  BrmResult ReadExternName();
  BrmResult ReadShared();
  BrmResult ReadRef(bool offsets);
  BrmResult ReadArea(bool offsets);
  BrmResult ReadRef3d();
  BrmResult ReadArea3d();
  BrmResult ReadDeletedArea3d(bool cell);
  BrmResult PushDeletedReference(uint32_t skip, bool cell);

  void expr_read_cell_ref(uint16_t row_word, uint16_t column_word, bool offsets, xls_cell_ref_t* ref) const;
  BrmResult NewNode(uint32_t op, uint16_t* index);
  xls_expr_t* Node(uint16_t index) { return expr_d_from_idx(builder_, index); }
  BrmResult Push(uint16_t index);
  BrmResult Pop(uint16_t* index);
  BrmResult PushNew(uint32_t op, xls_expr_t** node);

  const xls_formula_links* links_;
  xls_sheet_t* sheet_;
  TokenCursor cursor_;
  TokenCursor extra_;
  uint32_t token_length_;
  // Relative references are stored as distances from this cell. Without a cell both bases are 0,
  // and the distance equals the position.
  int32_t base_row_;
  int32_t base_column_;
  dynamic_expr_t* builder_;
  xls_array_info* stack_;
  uint32_t base_depth_;
  Window* windows_ = nullptr;
  uint32_t window_count_ = 0;
  uint32_t window_capacity_ = 0;
  bool unsupported_ = false;
};

BrmResult TokenReader::expr_read_formula_tokens() {
  for (;;) {
    // The end may be that of a narrowed window. Closing it widens the end and the loop goes on;
    // when nested branches end at the same byte, each pass closes one of them.
    if (cursor_.AtEnd()) {
      if (window_count_ == 0) {
        return NO_ERROR;
      }
      const BrmResult rc = CloseWindow();
      if (rc != NO_ERROR) {
        return rc;
      }
      continue;
    }
    uint8_t code = 0;
    cursor_.ReadU8(&code);
    if (code > 0x7F) {
      return NO_ERROR;  // the rest is no token
    }
    const BrmResult rc = ReadToken(BaseCode(code));
    if (rc != NO_ERROR) {
      return rc;
    }
  }
}

BrmResult TokenReader::ReadToken(uint8_t code) {
  // The twelve codes index the table directly: 0x03 is entry 0 and 0x0E is entry 11.
  if (code >= 0x03 && code <= 0x0E) {
    return ReadBinary(kBinaryOps[code - 0x03]);
  }
  xls_expr_t* node = nullptr;
  switch (code) {
    case 0x01:
      return ReadShared();
    case 0x0F:
      return ReadBinary(EXPR_OP_INTERSECT);
    case 0x11:
      return ReadBinary(EXPR_OP_RANGE);
    case 0x12:
      return ReadUnary(EXPR_OP_PLUS);
    case 0x13:
      return ReadUnary(EXPR_OP_NEGATE);
    case 0x14:
      return ReadUnary(EXPR_OP_PERCENT);
    case 0x15:
      return NO_ERROR;  // parentheses only matter for display
    case 0x16:
      return PushNew(EXPR_OP_MISSING_ARG, &node);
    case 0x17:
      return ReadString();
    case 0x19:
      // The code byte has been read already, so one is subtracted to get the token's own position,
      // from which ReadGoto measures.
      return ReadAttribute(cursor_.Position() - 1);
    case 0x1C: {
      uint8_t error = 0;
      if (!cursor_.ReadU8(&error)) {
        return kDamaged;
      }
      // The byte was there to read, so an unknown error code makes the formula unsupported, not
      // damaged.
      if (!xls_value_is_std_error(error)) {
        return kExprErrUnsupportedFormula;
      }
      const BrmResult rc = PushNew(EXPR_OP_CONSTANT, &node);
      if (rc == NO_ERROR) {
        expr_set_ptg_error(node, static_cast<biff_error_t>(error));
      }
      return rc;
    }
    case 0x1D: {
      uint8_t boolean = 0;
      if (!cursor_.ReadU8(&boolean)) {
        return kDamaged;
      }
      const BrmResult rc = PushNew(EXPR_OP_CONSTANT, &node);
      if (rc == NO_ERROR) {
        xls_value_bool(&node->constant, boolean);
      }
      return rc;
    }
    case 0x1E: {
      uint16_t integer = 0;
      if (!cursor_.ReadU16(&integer)) {
        return kDamaged;
      }
      const BrmResult rc = PushNew(EXPR_OP_CONSTANT, &node);
      if (rc == NO_ERROR) {
        expr_set_ptg_int(node, integer);
      }
      return rc;
    }
    case 0x1F: {
      double number = 0;
      if (!cursor_.ReadDouble(&number)) {
        return kDamaged;
      }
      const BrmResult rc = PushNew(EXPR_OP_CONSTANT, &node);
      if (rc == NO_ERROR) {
        expr_set_ptg_num(node, number);
      }
      return rc;
    }
    case 0x20:
      return ReadArray();
    case 0x21: {
      uint16_t number = 0;
      // This token carries no argument count; -1 makes the function table supply it.
      return cursor_.ReadU16(&number) ? expr_read_func_node(number, -1) : kDamaged;
    }
    case 0x22: {
      uint8_t count = 0;
      uint16_t number = 0;
      if (!cursor_.ReadU8(&count) || !cursor_.ReadU16(&number)) {
        return kDamaged;
      }
      // The low seven bits hold the argument count, so 0x83 means three arguments.
      return expr_read_func_node(number, count & 0x7F);
    }
    case 0x23:
      return ReadName();
    case 0x24:
      return ReadRef(false);
    case 0x25:
      return ReadArea(false);
    case 0x29:
      return cursor_.Skip(2) ? NO_ERROR : kDamaged;  // its sub-expression follows as ordinary tokens
    case 0x2A:
      // Four bytes are the row and column words of a cell; an area has twice as many.
      return PushDeletedReference(4, true);
    case 0x2B:
      return PushDeletedReference(8, false);
    case 0x2C:
      // These variants store the relative parts as signed distances already, which is what true
      // tells the reader.
      return ReadRef(true);
    case 0x2D:
      return ReadArea(true);
    case 0x39:
      return ReadExternName();
    case 0x3A:
      return ReadRef3d();
    case 0x3B:
      return ReadArea3d();
    case 0x3C:
      return ReadDeletedArea3d(true);
    case 0x3D:
      return ReadDeletedArea3d(false);
    default:
      return kExprErrUnsupportedFormula;
  }
}

BrmResult TokenReader::NewNode(uint32_t op, uint16_t* index) {
  const BrmResult rc = expr_d_create(builder_, op, index);
  // Failures other than lack of memory are reported as damaged tokens.
  return rc == generalErrMemoryError ? rc : (rc == NO_ERROR ? NO_ERROR : kDamaged);
}

// The operand stack holds 16-bit indices (expr_read_formula checks its element size); pushes within
// its room and every pop work on it directly.
BrmResult TokenReader::Push(uint16_t index) {
  if (stack_->data != nullptr && stack_->count < stack_->capacity) {
    static_cast<uint16_t*>(stack_->data)[stack_->count++] = index;
    return NO_ERROR;
  }
  // Reached when the array has no storage yet or is full, leaving the growing to xls_array_push.
  return xls_array_push(stack_, &stack_->data, &index);
}

BrmResult TokenReader::Pop(uint16_t* index) {
  // Stops at the depth the reader started from, so damaged tokens cannot consume entries the
  // caller had on the stack.
  if (stack_->count <= base_depth_ || stack_->data == nullptr) {
    return kDamaged;
  }
  *index = static_cast<const uint16_t*>(stack_->data)[--stack_->count];
  return NO_ERROR;
}

// Creates a node and makes it the top operand. The pointer is null on failure, so callers test the
// result before filling the node, and they finish filling it before creating another.
BrmResult TokenReader::PushNew(uint32_t op, xls_expr_t** node) {
  uint16_t index = 0;
  BrmResult rc = NewNode(op, &index);
  if (rc == NO_ERROR) {
    rc = Push(index);
  }
  *node = rc == NO_ERROR ? Node(index) : nullptr;
  return rc;
}

// A reference whose cells were deleted: #REF! when computed, written back as the same token, which
// other programs show as #REF! where they would drop an error constant standing in its place.
BrmResult TokenReader::PushDeletedReference(uint32_t skip, bool cell) {
  // The skipped bytes are the old coordinates, which are not kept.
  if (!cursor_.Skip(skip)) {
    return kDamaged;
  }
  xls_expr_t* node = nullptr;
  const BrmResult rc = PushNew(EXPR_OP_DELETED_AREA, &node);
  if (rc == NO_ERROR) {
    node->deleted.cell = cell ? 1 : 0;
  }
  return rc;
}

// The right operand was pushed last and so comes off first: for 5-2 the first Pop gives 2 and the
// second 5. Both must be popped before the new node is pushed on top.
BrmResult TokenReader::ReadBinary(uint32_t op) {
  uint16_t left = 0;
  uint16_t right = 0;
  BrmResult rc = Pop(&right);
  if (rc == NO_ERROR) {
    rc = Pop(&left);
  }
  xls_expr_t* node = nullptr;
  if (rc == NO_ERROR) {
    rc = PushNew(op, &node);
  }
  if (rc == NO_ERROR) {
    expr_set_ptg_binary_family(node, op, left, right);
  }
  return rc;
}

BrmResult TokenReader::ReadUnary(uint32_t op) {
  uint16_t operand = 0;
  BrmResult rc = Pop(&operand);
  xls_expr_t* node = nullptr;
  if (rc == NO_ERROR) {
    rc = PushNew(op, &node);
  }
  if (rc == NO_ERROR) {
    expr_set_ptg_unary_family(node, op, operand);
  }
  return rc;
}

// Turns the top operands into one function node. The count comes from the token only when the
// token has one and the table does not mark the function as having fixed arguments; otherwise the
// table's count is used.
BrmResult TokenReader::expr_read_func_node(uint32_t number, int32_t token_count) {
  const expr_func_row_t* row = expr_func_row(static_cast<int32_t>(number));
  if (number == EXPR_FUNC_EXTENSION_NUMBER || row == nullptr) {
    return kExprErrUnsupportedFormula;
  }
  int32_t count = token_count;
  if ((row->flags & EXPR_FUNC_FIXED_ARGS) != 0 || token_count < 0) {
    count = row->count;
  }
  // The table has no usable count for this function and none was taken from the token, so the
  // number of operands is unknown.
  if (count < 0) {
    return kExprErrUnsupportedFormula;
  }
  // Checked ahead of the loop below, so its Pops cannot run short and their results need no test.
  // The subtraction does not wrap, because the stack never falls below base_depth_.
  if (static_cast<uint32_t>(count) > stack_->count - base_depth_) {
    return kDamaged;
  }
  uint16_t* params = nullptr;
  if (count > 0) {
    params = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t) * static_cast<size_t>(count)));
    if (params == nullptr) {
      return generalErrMemoryError;
    }
  }
  // The last argument is on top of the stack, so the list is filled from its end to keep the
  // written order.
  for (int32_t i = count - 1; i >= 0; --i) {
    Pop(&params[i]);
  }
  xls_expr_t* node = nullptr;
  const BrmResult rc = PushNew(EXPR_OP_FUNC, &node);
  if (rc == NO_ERROR) {
    expr_set_func_family(node, static_cast<int32_t>(number), &params, count);
    // The node is built all the same; only the flag reports that the function cannot be computed.
    if (row->handler == nullptr) {
      unsupported_ = true;
    }
  }
  std::free(params);  // null when the node took the list over
  return rc;
}

BrmResult TokenReader::ReadString() {
  // Measures the string within the bytes left before taking it, so a count that runs past the
  // tokens gives 0 or fails in Take.
  const uint32_t size = xls_STRING_len(cursor_.Rest(), cursor_.Left(), true);
  const uint8_t* span = nullptr;
  if (size == 0 || !cursor_.Take(size, &span)) {
    return kDamaged;
  }
  uint16_t* text = nullptr;
  const BrmResult read = xls_STRING_dup(nullptr, span, size, true, &text);
  if (read != NO_ERROR) {
    return read == generalErrMemoryError ? read : kDamaged;
  }
  xls_expr_t* node = nullptr;
  const BrmResult rc = PushNew(EXPR_OP_CONSTANT, &node);
  if (rc != NO_ERROR) {
    // The node takes the text only in expr_set_ptg_string, so until then it is freed here.
    std::free(text);
    return rc;
  }
  expr_set_ptg_string(node, text);
  return NO_ERROR;
}

// The token itself holds only seven bytes that are skipped; size and items come from extra_.
// Several arrays in one formula are read from there one after the other, in the order of their
// tokens.
BrmResult TokenReader::ReadArray() {
  uint8_t last_column = 0;
  uint16_t last_row = 0;
  if (!cursor_.Skip(7) || !extra_.ReadU8(&last_column) || !extra_.ReadU16(&last_row)) {
    return kDamaged;
  }
  // Both sizes are stored less one, so zero bytes mean a single item and the largest array has 256
  // columns and 65536 rows.
  const uint32_t columns = last_column + 1u;
  const uint32_t rows = last_row + 1u;
  const uint64_t items = static_cast<uint64_t>(rows) * columns;
  // A last column of 1 and a last row of 2 make 6 items, which need at least 24 bytes.
  if (items * kSmallestItem > extra_.Left()) {
    return kDamaged;  // checked before anything is allocated for it
  }
  xls_expr_t* node = nullptr;
  BrmResult rc = PushNew(EXPR_OP_CONSTANT, &node);
  if (rc != NO_ERROR) {
    return rc;
  }
  rc = expr_set_array(node, static_cast<int32_t>(rows), static_cast<uint16_t>(columns));
  // Stops at the first bad item, and does not start when the array could not be set up. A partly
  // filled array stays in the builder, which expr_read_formula clears on failure.
  for (uint64_t i = 0; rc == NO_ERROR && i < items; ++i) {
    rc = ReadArrayItem(&node->constant.constant.array->elements[i]);
  }
  return rc;
}

BrmResult TokenReader::ReadArrayItem(xls_basic_value_t* item) {
  uint8_t type = 0;
  if (!extra_.ReadU8(&type)) {
    return kDamaged;
  }
  switch (type) {
    case kItemNumber:
      item->type = XLS_VALUE_NUMBER;
      return extra_.ReadDouble(&item->number) ? NO_ERROR : kDamaged;
    case kItemText: {
      uint16_t count = 0;
      uint8_t flags = 0;
      if (!extra_.ReadU16(&count) || !extra_.ReadU8(&flags)) {
        return kDamaged;
      }
      unsigned short* text = nullptr;
      bool no_memory = false;
      // Bit 0 of the flags selects 16-bit characters over single bytes. The separate memory flag
      // keeps a failed allocation from being reported as damage.
      if (!extra_.ReadUnits(count, (flags & 0x01) != 0, &text, &no_memory)) {
        return no_memory ? generalErrMemoryError : kDamaged;
      }
      // An empty text is stored as a null pointer, so code that uses the item must accept null.
      if (count == 0) {
        std::free(text);
        text = nullptr;
      }
      item->type = XLS_VALUE_TEXT;
      item->text = text;
      return NO_ERROR;
    }
    case kItemBoolean: {
      uint8_t boolean = 0;
      // With the seven skipped bytes the value fills eight, as much as a number does, which leaves
      // the cursor on the next item's type.
      if (!extra_.ReadU8(&boolean) || !extra_.Skip(7)) {
        return kDamaged;
      }
      item->type = XLS_VALUE_BOOLEAN;
      item->boolean = boolean != 0 ? 1 : 0;
      return NO_ERROR;
    }
    case kItemError: {
      uint8_t error = 0;
      if (!extra_.ReadU8(&error) || !extra_.Skip(7)) {
        return kDamaged;
      }
      if (!xls_value_is_std_error(error)) {
        return kExprErrUnsupportedFormula;
      }
      item->type = XLS_VALUE_ERROR;
      item->error = static_cast<biff_error_t>(error);
      return NO_ERROR;
    }
    default:
      // The size of an unknown item is unknown too, so nothing after it could be found.
      return kDamaged;
  }
}

BrmResult TokenReader::ReadName() {
  uint16_t index = 0;
  if (!cursor_.ReadU16(&index) || !cursor_.Skip(2)) {
    return kDamaged;
  }
  // The lookup happens while reading, so the workbook's names must be in place before its formulas
  // are read.
  xls_expr_named_t* named = xls_links_named(links_, index);
  if (named == nullptr) {
    return kExprErrUnsupportedFormula;
  }
  xls_expr_t* node = nullptr;
  const BrmResult rc = PushNew(EXPR_OP_NAME, &node);
  if (rc == NO_ERROR) {
    expr_set_name(node, index, named);
  }
  return rc;
}

BrmResult TokenReader::ReadExternName() {
  uint16_t entry = 0;
  uint16_t index = 0;
  if (!cursor_.ReadU16(&entry) || !cursor_.ReadU16(&index) || !cursor_.Skip(2)) {
    return kDamaged;
  }
  xls_sheet_t* first = nullptr;
  xls_sheet_t* last = nullptr;
  const BrmResult found = xls_links_readref(links_, entry, &first, &last);
  // A name of another workbook is kept as read, without a definition here, as a cell of one is.
  xls_expr_named_t* named = nullptr;
  if (found != kBiffErrExternalWorkbook) {
    // Within this workbook only a workbook-level entry is accepted, which shows as the marker for
    // both sheets. An entry naming real sheets, or another failed lookup, is unsupported.
    if (found != NO_ERROR || first != XLS_SHEET_WORKBOOK || last != XLS_SHEET_WORKBOOK) {
      return kExprErrUnsupportedFormula;
    }
    named = xls_links_named(links_, index);
    if (named == nullptr) {
      return kExprErrUnsupportedFormula;
    }
  }
  xls_expr_t* node = nullptr;
  const BrmResult rc = PushNew(EXPR_OP_EXTERN_NAME, &node);
  if (rc == NO_ERROR) {
    node->extern_name.extern_sheet = entry;
    node->extern_name.index = index;
    // Stays null for a name of another workbook, so users of the node must test it.
    node->extern_name.named = named;
  }
  return rc;
}

BrmResult TokenReader::ReadShared() {
  uint16_t row = 0;
  uint16_t column = 0;
  if (!cursor_.ReadU16(&row) || !cursor_.ReadU16(&column)) {
    return kDamaged;
  }
  // The anchor keeps the column in eight bits; without this test column 0x100 would turn into
  // column 0 and find the wrong formula.
  if (column > 0xFF) {
    return kExprErrUnsupportedFormula;
  }
  const xls_apos_sheet anchor{sheet_, {row, static_cast<uint8_t>(column)}};
  // The anchor's formula must already be known to the links when a cell that refers to it is read.
  xls_shared_expr* shared = xls_links_shared(links_, &anchor);
  if (shared == nullptr) {
    return kExprErrUnsupportedFormula;
  }
  xls_expr_t* node = nullptr;
  const BrmResult rc = PushNew(EXPR_OP_SHARED, &node);
  if (rc == NO_ERROR) {
    node->shared = shared;
  }
  return rc;
}

// In the column word bit 15 marks a relative row, bit 14 a relative column, and the low byte is
// the column. Absolute parts are kept as positions, relative ones as distances. For a cell at row
// 4, column 2, the words 6 and 0xC003 with offsets false give row 2, column 1.
void TokenReader::expr_read_cell_ref(uint16_t row_word, uint16_t column_word, bool offsets, xls_cell_ref_t* ref) const {
  // Null stands for no sheet given. The readers of sheet references set the sheet after this call,
  // since it would be overwritten here.
  ref->sheet = nullptr;
  ref->row_relative = (column_word & 0x8000) != 0 ? 1 : 0;
  ref->column_relative = (column_word & 0x4000) != 0 ? 1 : 0;
  const uint8_t column = static_cast<uint8_t>(column_word & 0xFF);
  if (ref->row_relative == 0) {
    ref->row = row_word;
  } else {
    // With offsets the word is a signed distance: 0xFFFF means one row up, and a column byte of
    // 0xFE two columns to the left. Otherwise the word is a position and the base is subtracted.
    ref->row = offsets ? static_cast<int16_t>(row_word) : row_word - base_row_;
  }
  if (ref->column_relative == 0) {
    ref->column = column;
  } else {
    ref->column = offsets ? static_cast<int8_t>(column) : column - base_column_;
  }
}

BrmResult TokenReader::ReadRef(bool offsets) {
  uint16_t row = 0;
  uint16_t column = 0;
  if (!cursor_.ReadU16(&row) || !cursor_.ReadU16(&column)) {
    return kDamaged;
  }
  xls_cell_ref_t ref;
  expr_read_cell_ref(row, column, offsets, &ref);
  xls_expr_t* node = nullptr;
  const BrmResult rc = PushNew(EXPR_OP_CELLREF, &node);
  if (rc == NO_ERROR) {
    expr_set_ref_family(node, &ref);
  }
  return rc;
}

BrmResult TokenReader::ReadArea(bool offsets) {
  uint16_t words[4] = {};
  for (uint16_t& word : words) {
    if (!cursor_.ReadU16(&word)) {
      return kDamaged;
    }
  }
  xls_range_ref_t range;
  // The words come as both rows, then both columns, so each corner pairs words two apart.
  expr_read_cell_ref(words[0], words[2], offsets, &range.first);
  expr_read_cell_ref(words[1], words[3], offsets, &range.second);
  xls_expr_t* node = nullptr;
  BrmResult rc = PushNew(EXPR_OP_CONSTANT, &node);
  if (rc == NO_ERROR) {
    rc = expr_set_area_family(node, &range);
  }
  return rc;
}

BrmResult TokenReader::ReadRef3d() {
  uint16_t entry = 0;
  uint16_t row = 0;
  uint16_t column = 0;
  if (!cursor_.ReadU16(&entry) || !cursor_.ReadU16(&row) || !cursor_.ReadU16(&column)) {
    return kDamaged;
  }
  xls_sheet_t* first = nullptr;
  xls_sheet_t* last = nullptr;
  xls_expr_t* node = nullptr;
  // Whatever the reason the entry did not resolve, the raw words are kept, flags included, so the
  // reference is not lost.
  if (xls_links_readref(links_, entry, &first, &last) != NO_ERROR) {
    const BrmResult rc = PushNew(EXPR_OP_REF3D_UNRESOLVED, &node);
    if (rc == NO_ERROR) {
      node->ref3d.extern_sheet = entry;
      node->ref3d.row = row;
      node->ref3d.column = column;
    }
    return rc;
  }
  xls_range_ref_t range;
  expr_read_cell_ref(row, column, false, &range.first);
  range.first.sheet = first;
  // One sheet gives a plain cell reference. Different sheets give an area whose two corners are
  // the same cell, one on the first sheet and one on the last.
  if (first == last) {
    const BrmResult rc = PushNew(EXPR_OP_CELLREF, &node);
    if (rc == NO_ERROR) {
      expr_set_ref_family(node, &range.first);
    }
    return rc;
  }
  range.second = range.first;
  range.second.sheet = last;
  BrmResult rc = PushNew(EXPR_OP_CONSTANT, &node);
  if (rc == NO_ERROR) {
    rc = expr_set_area_family(node, &range);
  }
  return rc;
}

BrmResult TokenReader::ReadArea3d() {
  uint16_t entry = 0;
  uint16_t words[4] = {};
  if (!cursor_.ReadU16(&entry)) {
    return kDamaged;
  }
  for (uint16_t& word : words) {
    if (!cursor_.ReadU16(&word)) {
      return kDamaged;
    }
  }
  xls_sheet_t* first = nullptr;
  xls_sheet_t* last = nullptr;
  xls_expr_t* node = nullptr;
  if (xls_links_readref(links_, entry, &first, &last) != NO_ERROR) {
    // An area of another workbook: kept as read, as a cell of one is.
    const BrmResult rc = PushNew(EXPR_OP_REF3D_UNRESOLVED, &node);
    if (rc == NO_ERROR) {
      node->ref3d.extern_sheet = entry;
      node->ref3d.row = words[0];
      node->ref3d.last_row = words[1];
      node->ref3d.column = words[2];
      node->ref3d.last_column = words[3];
      node->ref3d.area = 1;
    }
    return rc;
  }
  BrmResult rc = PushNew(EXPR_OP_CONSTANT, &node);
  if (rc != NO_ERROR) {
    return rc;
  }
  xls_range_ref_t range;
  expr_read_cell_ref(words[0], words[2], false, &range.first);
  expr_read_cell_ref(words[1], words[3], false, &range.second);
  // Set only now, because expr_read_cell_ref clears the sheet of each corner.
  range.first.sheet = first;
  range.second.sheet = last;
  return expr_set_area_family(node, &range);
}

BrmResult TokenReader::ReadDeletedArea3d(bool cell) {
  uint16_t entry = 0;
  if (!cursor_.ReadU16(&entry) || !cursor_.Skip(cell ? 4 : 8)) {
    return kDamaged;
  }
  xls_sheet_t* first = nullptr;
  xls_sheet_t* last = nullptr;
  // An entry that does not resolve is no error here: the reference is dead anyway, and the node
  // just has no sheets.
  if (xls_links_readref(links_, entry, &first, &last) != NO_ERROR) {
    first = nullptr;
    last = nullptr;
  }
  xls_expr_t* node = nullptr;
  const BrmResult rc = PushNew(EXPR_OP_DELETED_AREA_3D, &node);
  if (rc == NO_ERROR) {
    node->deleted3d.first = first;
    node->deleted3d.last = last;
    node->deleted3d.cell = cell ? 1 : 0;
  }
  return rc;
}

// Reads the flags and a 16-bit word whose meaning depends on them. The flags are compared as a
// whole byte, so a combination of two of them is unsupported.
BrmResult TokenReader::ReadAttribute(uint32_t start) {
  uint8_t flags = 0;
  uint16_t data = 0;
  if (!cursor_.ReadU8(&flags) || !cursor_.ReadU16(&data)) {
    return kDamaged;
  }
  switch (flags) {
    case kAttrVolatile:
    case kAttrSpace:
      return NO_ERROR;
    case kAttrIf:
      return OpenWindow(data);
    case kAttrChoose:
      // The jump table holds one more 16-bit entry than the word says: for 3 it takes 8 bytes. The
      // choices behind it are read as ordinary tokens.
      return cursor_.Skip((data + 1u) * 2u) ? NO_ERROR : kDamaged;
    case kAttrGoto:
      return ReadGoto(start, data);
    case kAttrSum: {
      uint16_t operand = 0;
      BrmResult rc = Pop(&operand);
      xls_expr_t* node = nullptr;
      if (rc == NO_ERROR) {
        rc = PushNew(EXPR_OP_FUNC, &node);
      }
      if (rc == NO_ERROR) {
        uint16_t* params = &operand;
        expr_set_func_family(node, kSumFunction, &params, 1);
      }
      return rc;
    }
    default:
      return kExprErrUnsupportedFormula;
  }
}

// The true branch and its goto are read as a window; the branch's value is its last node.
BrmResult TokenReader::OpenWindow(uint32_t length) {
  // An empty branch still has to leave one operand for the IF, so an empty text constant stands in
  // for it.
  if (length == 0) {
    xls_expr_t* node = nullptr;
    const BrmResult rc = PushNew(EXPR_OP_CONSTANT, &node);
    if (rc == NO_ERROR) {
      expr_set_ptg_string(node, nullptr);
    }
    return rc;
  }
  if (length > cursor_.Left()) {
    return kDamaged;
  }
  // Grows by eight windows at a time. A failed realloc leaves the old block in windows_, which the
  // destructor frees.
  if (window_count_ == window_capacity_) {
    if (window_capacity_ >= kMaxWindows) {
      return kDamaged;
    }
    const uint32_t capacity = window_capacity_ + 8;
    auto* grown = static_cast<Window*>(std::realloc(windows_, sizeof(Window) * capacity));
    if (grown == nullptr) {
      return generalErrMemoryError;
    }
    windows_ = grown;
    window_capacity_ = capacity;
  }
  // The state is saved before the end is narrowed, since cursor_.End() must still be the outer
  // one.
  windows_[window_count_++] = Window{cursor_.End(), stack_->count, builder_->info.count};
  // At position 10 a branch of 7 bytes ends the cursor at 17, where the main loop finds the end
  // and closes the window.
  cursor_.NarrowEnd(cursor_.Position() + length);
  return NO_ERROR;
}

BrmResult TokenReader::CloseWindow() {
  const Window window = windows_[--window_count_];
  if (builder_->info.count <= window.nodes || stack_->count < window.depth) {
    return kDamaged;  // the branch built nothing, or used operands from before it
  }
  // Drops whatever the branch left on the stack and pushes its last node alone, so a finished
  // branch counts as exactly one operand.
  stack_->count = window.depth;
  const BrmResult rc = Push(static_cast<uint16_t>(builder_->info.count - 1));
  if (rc != NO_ERROR) {
    return rc;
  }
  // Reading goes on with the tokens after the branch, up to the end that held before it.
  return cursor_.WidenEnd(window.outer_end) ? NO_ERROR : kDamaged;
}

// A goto that leaves the true branch being read ends that branch; every other one is passed over, as
// the branches and the function token it would skip are all part of the expression.
BrmResult TokenReader::ReadGoto(uint32_t start, uint16_t offset) {
  // The offset counts from the byte after the token's code. For a goto at 20 with offset 10 the
  // target is 31; the token itself ends at 24, so an offset below 3 would point back into it and
  // is refused.
  const uint32_t target = start + 1u + offset;
  if (target < cursor_.Position() || target > token_length_) {
    return kDamaged;
  }
  if (window_count_ > 0 && target >= cursor_.End()) {
    // Moves only to the end of the branch, not to the target, so the main loop closes the window
    // and then reads the tokens the goto would skip.
    cursor_.SeekForward(cursor_.End());
  }
  return NO_ERROR;
}

// A cell of a shared or array formula reads as one node naming it; the cells of one formula point at
// its own node rather than each taking a node: the formula outlives its cells in the sheet that owns
// both, and a cell whose formula changes gets a tree of its own (expr_break_shared_formula).
bool PointAtGroupNode(dynamic_expr_t* scratch, xls_packed_expr_t* packed) {
  // Only a formula that consists of the shared node alone qualifies; with more nodes it keeps a
  // tree of its own.
  if (scratch->info.count != 1 || scratch->nodes()[0].op != EXPR_OP_SHARED || scratch->nodes()[0].shared == nullptr) {
    return false;
  }
  xls_shared_expr* shared = scratch->nodes()[0].shared;
  // Each cell of the group writes the same values again, so it does not matter which one is read
  // first.
  shared->cell_node.op = EXPR_OP_SHARED;
  shared->cell_node.shared = shared;
  // Marks the node as belonging to the shared formula and not to this packed expression.
  packed->flags = EXPR_PACKED_GROUP_NODE;
  packed->count = 1;
  packed->nodes = &shared->cell_node;
  // Nothing was handed out of the scratch builder and packed does not point into it, so it can be
  // emptied at once.
  expr_d_clear(scratch);
  return true;
}

}  // namespace

BrmResult expr_read_formula(const xls_formula_links* file, xls_sheet_t* sheet, const uint8_t* tokens,
                            uint32_t token_length, uint32_t available, const biff_formula* cell,
                            dynamic_expr_t* scratch, expr_node_blocks_t* blocks, xls_packed_expr_t* packed,
                            xls_array_info* stack, int* unsupported) {
  // Null tokens are accepted only when there are no bytes at all.
  if (scratch == nullptr || packed == nullptr || stack == nullptr || unsupported == nullptr ||
      (tokens == nullptr && available > 0)) {
    return generalErrNULLPointer;
  }
  std::memset(static_cast<void*>(packed), 0, sizeof(*packed));
  *unsupported = 0;
  // The reader starts its second cursor at token_length, so that position must lie within the
  // available bytes.
  if (token_length > available) {
    return kDamaged;
  }
  // A fresh, zeroed stack is set up here and can then be kept from one formula to the next.
  if (stack->element_size == 0 && stack->count == 0) {
    stack->element_size = sizeof(uint16_t);
  }
  // Push and Pop treat the storage as 16-bit values directly, so another element size would
  // corrupt the stack.
  if (stack->element_size != sizeof(uint16_t)) {
    return generalErrInvalidParameter;
  }
  BrmResult rc = expr_d_begin_scratch(scratch);
  if (rc != NO_ERROR) {
    return rc;
  }
  TokenReader reader(file, sheet, tokens, token_length, available, cell, scratch, stack);
  rc = reader.expr_read_formula_tokens();
  // The group test comes first: it empties the scratch builder itself, and then there is nothing
  // to hand out.
  if (rc == NO_ERROR && !PointAtGroupNode(scratch, packed)) {
    rc = expr_d_hand_out(packed, scratch, blocks);
  }
  // After a failure the caller finds an empty scratch builder and a zeroed packed expression,
  // never a partly read one.
  if (rc != NO_ERROR) {
    expr_d_clear(scratch);
    std::memset(static_cast<void*>(packed), 0, sizeof(*packed));
    return rc;
  }
  *unsupported = reader.unsupported() ? 1 : 0;
  return NO_ERROR;
}
