// Writing a packed expression as formula tokens. The tree is walked from the root without recursion
// (trees read from files may be thousands of nodes deep); each node's tokens follow its operands, with
// the token class the record kind and the parent ask for, and a parenthesis token wherever the text
// form needs one. Array constants put their items after the last token.
#include <cstdlib>

#include "cellarium-engine/biff/BiffString.h"
#include "cellarium-engine/calc/FormulaTokens.h"
#include "cellarium-engine/calc/FunctionTable.h"
#include "cellarium-engine/calc/TokenSink.h"
#include "cellarium-engine/util/Ucs2.h"

namespace {

constexpr uint8_t kPtgExp = 0x01;
constexpr uint8_t kPtgParen = 0x15;
constexpr uint8_t kPtgMissArg = 0x16;
constexpr uint8_t kPtgStr = 0x17;
constexpr uint8_t kPtgErr = 0x1C;
constexpr uint8_t kPtgBool = 0x1D;
constexpr uint8_t kPtgInt = 0x1E;
constexpr uint8_t kPtgNum = 0x1F;
// From here on the codes are base codes in the reference class; adding 32 or 64 gives the value or
// array class of the same token. kPtgRef 0x24 becomes 0x44 as a value and 0x64 as an array.
constexpr uint8_t kPtgArray = 0x20;
constexpr uint8_t kPtgFunc = 0x21;
constexpr uint8_t kPtgFuncVar = 0x22;
constexpr uint8_t kPtgName = 0x23;
constexpr uint8_t kPtgRef = 0x24;
constexpr uint8_t kPtgArea = 0x25;
constexpr uint8_t kPtgRefErr = 0x2A;
constexpr uint8_t kPtgAreaErr = 0x2B;
constexpr uint8_t kPtgRefN = 0x2C;
constexpr uint8_t kPtgAreaN = 0x2D;
constexpr uint8_t kPtgNameX = 0x39;
constexpr uint8_t kPtgRef3d = 0x3A;
constexpr uint8_t kPtgArea3d = 0x3B;
constexpr uint8_t kPtgRefErr3d = 0x3C;
constexpr uint8_t kPtgAreaErr3d = 0x3D;
// Upper limit on the argument positions of a function whose count is not fixed; StepFunction
// writes no operands beyond it, so the count byte agrees with the operands before it.
constexpr int32_t kMaxVarArgs = 126;

// These values index kClassOffset: the kind picks the row and the request the column, so
// renumbering either enum means reordering the table with it.
enum TokenKind { kKindR = 0, kKindV = 1, kKindA = 2 };
// kAskDefault is given only to the root, which has no parent to ask for a class; the last column
// of the table then decides by class mode.
enum Requested { kAskR = 0, kAskV = 1, kAskA = 2, kAskDefault = 3 };

// Offset added to a token's reference-class code, by class mode, token kind and requested class.
constexpr uint8_t kClassOffset[3][3][4] = {
    {{0, 32, 64, 32}, {32, 32, 32, 32}, {64, 32, 64, 32}},
    {{0, 32, 64, 32}, {64, 32, 64, 32}, {64, 32, 64, 64}},
    {{0, 64, 64, 0}, {64, 64, 64, 64}, {64, 64, 64, 64}},
};

// A higher level binds tighter. The left and right fields are subtracted from the level handed to
// that operand, so a 1 lets an operand of the same level stand there without parentheses.
struct Operator {
  uint8_t token;
  uint8_t level;
  uint8_t left;
  uint8_t right;
};

// The levels also settle mixed operators. In (a&b)+c the concatenation has level 2 and is handed 3
// - 1 = 2 by the addition, so it gets parentheses; in a&b+c the addition has level 3 and is handed
// 2, so it gets none. For an unlisted operator the output is left untouched and the result is
// false.
bool OperatorOf(uint32_t op, Operator* out) {
  switch (op) {
    case EXPR_OP_EQ: *out = {0x0B, 1, 1, 0}; return true;
    case EXPR_OP_GT: *out = {0x0D, 1, 1, 0}; return true;
    case EXPR_OP_LT: *out = {0x09, 1, 1, 0}; return true;
    case EXPR_OP_GE: *out = {0x0C, 1, 1, 0}; return true;
    case EXPR_OP_LE: *out = {0x0A, 1, 1, 0}; return true;
    case EXPR_OP_NE: *out = {0x0E, 1, 1, 0}; return true;
    case EXPR_OP_CONCAT: *out = {0x08, 2, 1, 0}; return true;
    case EXPR_OP_ADD: *out = {0x03, 3, 1, 0}; return true;
    case EXPR_OP_SUB: *out = {0x04, 3, 1, 0}; return true;
    case EXPR_OP_MUL: *out = {0x05, 4, 1, 0}; return true;
    case EXPR_OP_DIV: *out = {0x06, 4, 1, 0}; return true;
    case EXPR_OP_POW: *out = {0x07, 5, 0, 1}; return true;
    case EXPR_OP_PERCENT: *out = {0x14, 6, 0, 0}; return true;
    case EXPR_OP_NEGATE: *out = {0x13, 7, 0, 0}; return true;
    case EXPR_OP_PLUS: *out = {0x12, 7, 0, 0}; return true;
    case EXPR_OP_INTERSECT: *out = {0x0F, 8, 1, 0}; return true;
    case EXPR_OP_RANGE: *out = {0x11, 9, 1, 0}; return true;
    default: return false;
  }
}

// Picks the first index of kClassOffset. The mode shows most plainly at the root: a lone cell
// reference gets offset 32 in modes 0 and 1, giving 0x44, but offset 0 in mode 2, giving 0x24.
int ClassMode(uint32_t context) {
  switch (context) {
    case XLS_WRITE_CELL:
    case XLS_WRITE_SHARED:
      return 0;
    case XLS_WRITE_NAME_OR_CHART:
      return 2;
    default:
      return 1;
  }
}

// Letters other than R and A count as value results, so an unexpected letter in the function table
// still yields a valid index.
int KindOfLetter(uint32_t letter) {
  return letter == 'R' ? kKindR : (letter == 'A' ? kKindA : kKindV);
}

// Same fallback as for result letters: what is neither R nor A asks for a value. It never yields
// kAskDefault.
int AskOfLetter(uint32_t letter) {
  return letter == 'R' ? kAskR : (letter == 'A' ? kAskA : kAskV);
}

// One node being written: step counts the operands already handed on.
struct Frame {
  uint16_t node;
  // Level the parent hands down, already lowered by its left or right allowance. It is 0 for the
  // root and for function arguments, and since operator levels start at 1, neither gets
  // parentheses.
  uint8_t parent_level;
  // A Requested value, used as the last index of kClassOffset when the token is written.
  uint8_t ask;
  int32_t step;
};

// One writer serves one expression: it owns the two work buffers, fills them during a single call
// of expr_write_formula_tokens and frees them when destroyed.
class TokenWriter {
 public:
  TokenWriter(const xls_formula_links* links, uint8_t* buffer, uint32_t capacity, xls_sheet_t* sheet, int32_t row,
              int32_t column, const xls_packed_expr_t* packed, uint32_t context, int chart_flag)
      : links_(links),
        sink_(buffer, capacity),
        sheet_(sheet),
        row_(row),
        column_(column),
        packed_(packed),
        context_(context),
        mode_(ClassMode(context)),
        chart_flag_(chart_flag) {}

  // Frees on every way out, including a failed allocation or an error in mid-walk; a pointer that
  // is still null is harmless to free.
  ~TokenWriter() {
    std::free(frames_);
    std::free(arrays_);
  }

  BrmResult expr_write_formula_tokens(uint32_t* token_length, uint32_t* total_length);

 private:
  BrmResult Step(Frame* frame, bool* done);
  BrmResult Descend(uint16_t parent, uint16_t child, uint8_t level, uint8_t ask);
  BrmResult StepBinary(Frame* frame, const xls_expr_t& node, bool* done);
  BrmResult StepUnary(Frame* frame, const xls_expr_t& node, bool* done);
  BrmResult StepFunction(Frame* frame, const xls_expr_t& node, bool* done);
  BrmResult WriteLeaf(const Frame& frame, const xls_expr_t& node);
  BrmResult WriteConstant(const Frame& frame, const xls_expr_t& node);
  void WriteArrayToken(const Frame& frame, uint16_t index);
  void WriteRange(const Frame& frame, const xls_range_ref_t& range);
  void expr_write_ref_token(const Frame& frame, const xls_cell_ref_t& ref);
  void expr_write_cell_ref(const xls_cell_ref_t& ref);
  uint32_t RowWord(const xls_cell_ref_t& ref) const;
  uint32_t ColumnWord(const xls_cell_ref_t& ref) const;
  void WriteShortString(const unsigned short* text);
  void WriteArrayItems(const xls_basic_value_t& array);
  void WriteArrayItem(const xls_basic_value_t& item);
  void WriteError(uint32_t error);
  uint16_t EntryOf(xls_sheet_t* first, xls_sheet_t* last, bool* found) const;
  // Example: in mode 0 a reference asked for a value gives kClassOffset[0][0][1] = 32, while the
  // same reference asked for as a reference gives 0.
  uint8_t Offset(int kind, uint8_t ask) const { return kClassOffset[mode_][kind][ask]; }
  void CloseOperator(const Frame& frame, const Operator& op);

  const xls_formula_links* links_;
  TokenSink sink_;
  xls_sheet_t* sheet_;
  // Row and column of the cell that relative references are counted from; RowWord and ColumnWord
  // add them to the stored offsets, except in a shared formula.
  int32_t row_;
  int32_t column_;
  const xls_packed_expr_t* packed_;
  uint32_t context_;
  int mode_;
  int chart_flag_;
  Frame* frames_ = nullptr;
  uint32_t depth_ = 0;
  uint16_t* arrays_ = nullptr;  // array constants in token order, for the extra data
  uint32_t array_count_ = 0;
};

// Runs the walk, then appends the array items. An empty expression succeeds and leaves both
// lengths as the caller set them. An error from a step also leaves them alone, whereas running out
// of buffer sets both and still returns an error.
BrmResult TokenWriter::expr_write_formula_tokens(uint32_t* token_length, uint32_t* total_length) {
  const uint32_t count = packed_->count;
  if (count == 0) {
    return NO_ERROR;
  }
  // One frame per node is enough, since each descent goes to a smaller index. The block is never
  // resized, so the Frame pointer a step holds stays valid while Descend pushes a child.
  frames_ = static_cast<Frame*>(std::malloc(sizeof(Frame) * count));
  arrays_ = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t) * count));
  if (frames_ == nullptr || arrays_ == nullptr) {
    return generalErrMemoryError;
  }
  // The root is the last node, because operands are stored before the nodes that use them.
  frames_[depth_++] = Frame{static_cast<uint16_t>(count - 1), 0, kAskDefault, 0};
  // Each round advances the top frame by one step. A step either pushes a child, writes something
  // and stays, or finishes its node and sets done. It never pushes and sets done together, so the
  // pop below removes the frame that was just stepped.
  while (depth_ > 0 && !sink_.Overflowed()) {
    bool done = false;
    const BrmResult rc = Step(&frames_[depth_ - 1], &done);
    if (rc != NO_ERROR) {
      return rc;
    }
    if (done) {
      --depth_;
    }
  }
  *token_length = sink_.Position();
  // The token length is taken before this loop, so it leaves out the array items, while the total
  // includes them. The items follow in the order of their array tokens, which is how a reader
  // pairs the two.
  for (uint32_t i = 0; i < array_count_ && !sink_.Overflowed(); ++i) {
    WriteArrayItems(packed_->nodes[arrays_[i]].constant.constant);
  }
  *total_length = sink_.Position();
  return sink_.Overflowed() ? generalErrUnknownError : NO_ERROR;
}

// Operands come before the node that uses them, which also keeps the walk from going round in circles.
BrmResult TokenWriter::Descend(uint16_t parent, uint16_t child, uint8_t level, uint8_t ask) {
  // The range check comes before the order check so that an index outside the packed nodes gets
  // its own error code.
  if (child >= packed_->count) {
    return generalErrNULLPointer;
  }
  if (child >= parent || depth_ >= packed_->count) {
    return generalErrUnknownError;
  }
  frames_[depth_++] = Frame{child, level, ask, 0};
  return NO_ERROR;
}

BrmResult TokenWriter::Step(Frame* frame, bool* done) {
  const xls_expr_t& node = packed_->nodes[frame->node];
  if (expr_is_binary_op(node.op)) {
    return StepBinary(frame, node, done);
  }
  if (expr_is_unary_op(node.op)) {
    return StepUnary(frame, node, done);
  }
  if (node.op == EXPR_OP_FUNC) {
    return StepFunction(frame, node, done);
  }
  *done = true;
  return WriteLeaf(*frame, node);
}

// Operator tokens carry no class, so no offset is added. The parenthesis token follows the
// operator because it encloses the operand just completed. For a-(b-c) the inner subtraction has
// level 3 and is handed 3, so it is enclosed; for (a-b)-c it is handed 2 and is not.
void TokenWriter::CloseOperator(const Frame& frame, const Operator& op) {
  sink_.PutU8(op.token);
  if (frame.parent_level >= op.level) {
    sink_.PutU8(kPtgParen);
  }
}

// Called three times for each node: left operand, right operand, then the operator itself, which
// gives postfix order. The step is advanced before the descent, so the frame resumes at the right
// place once the child is popped.
BrmResult TokenWriter::StepBinary(Frame* frame, const xls_expr_t& node, bool* done) {
  Operator op{};
  OperatorOf(node.op, &op);
  // A request for an array is passed on to both operands; any other request, including the root's
  // default, turns into a request for values.
  const uint8_t ask = frame->ask == kAskA ? kAskA : kAskV;
  const uint16_t parent = frame->node;
  switch (frame->step++) {
    case 0:
      return Descend(parent, node.binary.left, static_cast<uint8_t>(op.level - op.left), ask);
    case 1:
      return Descend(parent, node.binary.right, static_cast<uint8_t>(op.level - op.right), ask);
    default:
      CloseOperator(*frame, op);
      *done = true;
      return NO_ERROR;
  }
}

// The operand is handed the full level, so a unary operator inside another of the same level is
// enclosed: in -(-a) the inner one has level 7 and is handed 7.
BrmResult TokenWriter::StepUnary(Frame* frame, const xls_expr_t& node, bool* done) {
  Operator op{};
  OperatorOf(node.op, &op);
  if (frame->step++ == 0) {
    return Descend(frame->node, node.unary.operand, op.level, kAskV);
  }
  CloseOperator(*frame, op);
  *done = true;
  return NO_ERROR;
}

// Handles one argument position per call and writes the function token once all positions are
// done. A function missing from the table is written in the variable form with value arguments and
// a value result.
BrmResult TokenWriter::StepFunction(Frame* frame, const xls_expr_t& node, bool* done) {
  const expr_func_row_t* row = expr_func_row(node.func.number);
  const bool fixed = row != nullptr && (row->flags & EXPR_FUNC_FIXED_ARGS) != 0 && row->count >= 0;
  const int32_t given = node.func.count < 0 ? 0 : node.func.count;
  // A fixed function always gets exactly the count in its table row: with 3 in the row and 2
  // given, the third position becomes a missing-argument token. Its token holds no count, so a
  // different number of operands would upset everything after it.
  const int32_t positions = fixed ? row->count : (given < kMaxVarArgs ? given : kMaxVarArgs);
  const int32_t p = frame->step;
  if (p < positions) {
    ++frame->step;
    // Returns without setting done, so the same frame is stepped again for the next position.
    if (p >= given) {
      sink_.PutU8(kPtgMissArg);
      return NO_ERROR;
    }
    const char* letters = row == nullptr ? nullptr : row->arg_classes;
    uint8_t ask = kAskV;
    if (letters != nullptr && letters[0] != '\0') {
      int32_t i = 0;
      // The last letter stands for all later positions: with "RV", position 0 asks for a reference
      // and positions 1, 2 and 3 ask for values.
      while (i < p && letters[i + 1] != '\0') {
        ++i;
      }
      ask = static_cast<uint8_t>(AskOfLetter(static_cast<unsigned char>(letters[i])));
    }
    // The count given in the node, not the number of positions written, tells where the indices
    // are kept: inline up to the limit, otherwise in a separate block that may be null.
    const uint16_t* params = given <= EXPR_FUNC_INLINE_PARAMS ? node.func.inline_params : node.func.params;
    if (params == nullptr) {
      return generalErrNULLPointer;
    }
    return Descend(frame->node, params[p], 0, ask);
  }
  const int kind = KindOfLetter(row == nullptr ? 'V' : row->result_class);
  const uint8_t offset = Offset(kind, frame->ask);
  // Only the variable form is followed by a count byte, and it holds the positions actually
  // written, not the count given in the node.
  const bool variable = row == nullptr || (row->flags & EXPR_FUNC_VAR_ARGS) != 0 || !fixed;
  if (variable) {
    sink_.PutU8(kPtgFuncVar + offset);
    sink_.PutU8(static_cast<uint32_t>(positions));
  } else {
    sink_.PutU8(kPtgFunc + offset);
  }
  sink_.PutU16(static_cast<uint32_t>(node.func.number));
  *done = true;
  return NO_ERROR;
}

BrmResult TokenWriter::WriteLeaf(const Frame& frame, const xls_expr_t& node) {
  bool found = false;
  switch (node.op) {
    case EXPR_OP_NAME:
      sink_.PutU8(kPtgName + Offset(kKindR, frame.ask));
      sink_.PutU16(node.name.index);
      sink_.PutZeros(2);
      return NO_ERROR;
    case EXPR_OP_CONSTANT:
      return WriteConstant(frame, node);
    case EXPR_OP_CELLREF:
      expr_write_ref_token(frame, node.cellref);
      return NO_ERROR;
    case EXPR_OP_REF3D_UNRESOLVED:
      // The stored words go out as they are, without RowWord or ColumnWord. For an area both rows
      // come before both columns, the same order WriteRange uses.
      sink_.PutU8((node.ref3d.area != 0 ? kPtgArea3d : kPtgRef3d) + Offset(kKindR, frame.ask));
      sink_.PutU16(node.ref3d.extern_sheet);
      sink_.PutU16(node.ref3d.row);
      if (node.ref3d.area != 0) sink_.PutU16(node.ref3d.last_row);
      sink_.PutU16(node.ref3d.column);
      if (node.ref3d.area != 0) sink_.PutU16(node.ref3d.last_column);
      return NO_ERROR;
    case EXPR_OP_EXTERN_NAME:
      sink_.PutU8(kPtgNameX + Offset(kKindR, frame.ask));
      sink_.PutU16(node.extern_name.extern_sheet);
      sink_.PutU16(node.extern_name.index);
      sink_.PutZeros(2);
      return NO_ERROR;
    case EXPR_OP_MISSING_ARG:
      sink_.PutU8(kPtgMissArg);
      return NO_ERROR;
    case EXPR_OP_SHARED: {
      if (node.shared == nullptr) {
        return generalErrNULLPointer;
      }
      // The token holds only the position of the anchor cell; the flag tells which of the two
      // anchors applies.
      const bool array = (node.shared->flags & XLS_SHARED_IS_ARRAY) != 0;
      const xls_apos& anchor = array ? node.shared->array_anchor : node.shared->shared_anchor;
      sink_.PutU8(kPtgExp);
      sink_.PutU16(anchor.row);
      sink_.PutU16(anchor.column);
      return NO_ERROR;
    }
    case EXPR_OP_DELETED_AREA_3D: {
      // With either sheet pointer null no lookup is made and found stays false, which leads to the
      // error token below.
      const uint16_t entry = node.deleted3d.first == nullptr || node.deleted3d.last == nullptr
                                 ? 0
                                 : EntryOf(node.deleted3d.first, node.deleted3d.last, &found);
      if (!found) {
        WriteError(BIFF_ERR_REF);  // an operand has to stay in its place
        return NO_ERROR;
      }
      if (node.deleted3d.cell != 0) {
        sink_.PutU8(kPtgRefErr3d + Offset(kKindR, frame.ask));
        sink_.PutU16(entry);
        // Zeros fill the place of one row and one column word, or of two each for an area, so the
        // token is as long as its live counterpart.
        sink_.PutZeros(4);
        return NO_ERROR;
      }
      sink_.PutU8(kPtgAreaErr3d + Offset(kKindR, frame.ask));
      sink_.PutU16(entry);
      sink_.PutZeros(8);
      return NO_ERROR;
    }
    case EXPR_OP_DELETED_AREA:
      sink_.PutU8((node.deleted.cell != 0 ? kPtgRefErr : kPtgAreaErr) + Offset(kKindR, frame.ask));
      sink_.PutZeros(node.deleted.cell != 0 ? 4 : 8);
      return NO_ERROR;
    default:
      return generalErrUnknownError;  // no token stands for it
  }
}

void TokenWriter::WriteError(uint32_t error) {
  sink_.PutU8(kPtgErr);
  // A code that is not a standard error is replaced by the value error.
  sink_.PutU8(xls_value_is_std_error(error) ? error : BIFF_ERR_VALUE);
}

BrmResult TokenWriter::WriteConstant(const Frame& frame, const xls_expr_t& node) {
  const xls_value_t& value = node.constant;
  if (value.kind == XLS_KIND_RANGE) {
    if (value.range == nullptr) {
      return generalErrNULLPointer;
    }
    WriteRange(frame, *value.range);
    return NO_ERROR;
  }
  if (value.kind != XLS_KIND_CONSTANT) {
    return generalErrUnknownError;
  }
  const xls_basic_value_t& basic = value.constant;
  switch (basic.type) {
    case XLS_VALUE_INTEGER:
      // The short integer token holds an unsigned 16-bit number: 65535 fits, while 65536 and -1
      // are written as doubles.
      if (basic.integer >= 0 && basic.integer <= 0xFFFF) {
        sink_.PutU8(kPtgInt);
        sink_.PutU16(static_cast<uint32_t>(basic.integer));
      } else {
        sink_.PutU8(kPtgNum);
        sink_.PutDouble(basic.integer);
      }
      return NO_ERROR;
    case XLS_VALUE_NUMBER:
      sink_.PutU8(kPtgNum);
      sink_.PutDouble(basic.number);
      return NO_ERROR;
    case XLS_VALUE_TEXT:
      sink_.PutU8(kPtgStr);
      WriteShortString(basic.text);
      return NO_ERROR;
    case XLS_VALUE_ERROR:
      WriteError(basic.error);
      return NO_ERROR;
    case XLS_VALUE_BOOLEAN:
      sink_.PutU8(kPtgBool);
      sink_.PutU8(basic.boolean != 0 ? 1 : 0);
      return NO_ERROR;
    case XLS_VALUE_ARRAY:
      WriteArrayToken(frame, frame.node);
      return NO_ERROR;
    default:
      sink_.PutU8(kPtgMissArg);  // nothing at all would leave its parent an operand short
      return NO_ERROR;
  }
}

void TokenWriter::WriteArrayToken(const Frame& frame, uint16_t index) {
  const xls_basic_value_t& array = packed_->nodes[index].constant.constant;
  sink_.PutU8(kPtgArray + Offset(kKindA, frame.ask));
  // Dimensions are stored less one, so 2 columns by 3 rows go out as 1 and 2. WriteArrayItems
  // repeats them ahead of the items.
  sink_.PutU8(static_cast<uint32_t>(array.array->columns - 1));
  sink_.PutU16(static_cast<uint32_t>(array.array->rows - 1));
  sink_.PutZeros(4);
  arrays_[array_count_++] = index;
}

void TokenWriter::WriteArrayItems(const xls_basic_value_t& array) {
  sink_.PutU8(static_cast<uint32_t>(array.array->columns - 1));
  sink_.PutU16(static_cast<uint32_t>(array.array->rows - 1));
  // Widened to 64 bits before multiplying so that a large array cannot wrap the count. Without
  // rows or elements only the dimensions are written.
  const uint64_t items = array.array->rows <= 0 || array.array->elements == nullptr
                             ? 0
                             : static_cast<uint64_t>(array.array->rows) * array.array->columns;
  for (uint64_t i = 0; i < items && !sink_.Overflowed(); ++i) {
    WriteArrayItem(array.array->elements[i]);
  }
}

void TokenWriter::WriteArrayItem(const xls_basic_value_t& item) {
  switch (item.type) {
    case XLS_VALUE_INTEGER:
    case XLS_VALUE_NUMBER:
      sink_.PutU8(0x01);
      sink_.PutDouble(item.type == XLS_VALUE_INTEGER ? item.integer : item.number);
      return;
    case XLS_VALUE_ERROR:
    case XLS_VALUE_BOOLEAN:
      sink_.PutU8(item.type == XLS_VALUE_ERROR ? 0x10 : 0x04);
      sink_.PutU8(item.type == XLS_VALUE_ERROR ? (item.error & 0xFF) : (item.boolean != 0 ? 1 : 0));
      // Pads the value to eight bytes, the size of the double in a number item.
      sink_.PutZeros(7);
      return;
    default: {
      // Texts; an empty item is written as an empty text, the nearest the items can come to it.
      const unsigned short* text = item.type == XLS_VALUE_TEXT ? item.text : nullptr;
      uint32_t length = text == nullptr ? 0 : ucs2_len(text);
      // The length field is two bytes wide, so a longer text is cut to 65535 units and the loop
      // below writes just as many.
      length = length > 0xFFFF ? 0xFFFF : length;
      sink_.PutU8(0x02);
      sink_.PutU16(length);
      sink_.PutU8(0x01);
      for (uint32_t i = 0; i < length; ++i) {
        sink_.PutU16(text[i]);
      }
      return;
    }
  }
}

// A null text is written as a string of length 0, so the token still has its operand data.
void TokenWriter::WriteShortString(const unsigned short* text) {
  const uint32_t length = text == nullptr ? 0 : ucs2_len(text);
  sink_.PutWith([&](uint8_t* at, uint32_t room) { return xls_STRING_write(at, room, true, text, length); });
}

// Returns 0 when the lookup fails, and found tells that apart from a real entry 0.
uint16_t TokenWriter::EntryOf(xls_sheet_t* first, xls_sheet_t* last, bool* found) const {
  uint16_t entry = 0;
  *found = xls_links_refindex(links_, first, last, &entry) == NO_ERROR;
  return *found ? entry : 0;
}

// A relative row is stored as an offset. Outside a shared formula the base row is added: base 4
// with offset -1 gives 3. In a shared formula the offset itself is kept, and -1 becomes 0xFFFF.
uint32_t TokenWriter::RowWord(const xls_cell_ref_t& ref) const {
  const bool absolute = ref.row_relative != 0 && context_ != XLS_WRITE_SHARED;
  return static_cast<uint32_t>(absolute ? row_ + ref.row : ref.row) & 0xFFFF;
}

uint32_t TokenWriter::ColumnWord(const xls_cell_ref_t& ref) const {
  const bool absolute = ref.column_relative != 0 && context_ != XLS_WRITE_SHARED;
  const uint32_t column = static_cast<uint32_t>(absolute ? column_ + ref.column : ref.column) & 0xFF;
  // The low byte is the column and the two top bits mark the relative parts, bit 14 for the column
  // and bit 15 for the row. Column 2 with both parts relative gives 0xC002. The bits are set even
  // when the offset was resolved above.
  return column | (ref.column_relative != 0 ? 0x4000 : 0) | (ref.row_relative != 0 ? 0x8000 : 0);
}

void TokenWriter::expr_write_cell_ref(const xls_cell_ref_t& ref) {
  sink_.PutU16(RowWord(ref));
  sink_.PutU16(ColumnWord(ref));
}

void TokenWriter::expr_write_ref_token(const Frame& frame, const xls_cell_ref_t& ref) {
  const uint8_t offset = Offset(kKindR, frame.ask);
  // A reference with a sheet uses the 3D token in every context; only one without a sheet switches
  // to the offset form in a shared formula.
  if (ref.sheet != nullptr) {
    bool found = false;
    sink_.PutU8(kPtgRef3d + offset);
    sink_.PutU16(EntryOf(ref.sheet, ref.sheet, &found));
  } else {
    sink_.PutU8((context_ == XLS_WRITE_SHARED ? kPtgRefN : kPtgRef) + offset);
  }
  expr_write_cell_ref(ref);
}

void TokenWriter::WriteRange(const Frame& frame, const xls_range_ref_t& range) {
  const uint8_t offset = Offset(kKindR, frame.ask);
  const xls_cell_ref_t& a = range.first;
  const xls_cell_ref_t& b = range.second;
  if (a.sheet != nullptr || b.sheet != nullptr) {
    // A first corner without a sheet takes the sheet of the formula, and a second corner without
    // one takes the sheet of the first.
    xls_sheet_t* first = a.sheet != nullptr ? a.sheet : sheet_;
    xls_sheet_t* last = b.sheet != nullptr ? b.sheet : first;
    bool found = false;
    const uint16_t entry = EntryOf(first, last, &found);
    // With chart_flag_ equal to 1 a range of a single cell keeps its area form.
    if (chart_flag_ != 1 && a.column == b.column && a.row == b.row && a.row_relative == b.row_relative) {
      sink_.PutU8(kPtgRef3d + offset);
      sink_.PutU16(entry);
      expr_write_cell_ref(a);
      return;
    }
    sink_.PutU8(kPtgArea3d + offset);
    sink_.PutU16(entry);
  } else if (context_ == XLS_WRITE_SHARED) {
    sink_.PutU8(kPtgAreaN);
  } else {
    sink_.PutU8(kPtgArea + offset);
  }
  sink_.PutU16(RowWord(a));
  sink_.PutU16(RowWord(b));
  sink_.PutU16(ColumnWord(a));
  sink_.PutU16(ColumnWord(b));
}

}  // namespace

BrmResult expr_write_formula(const xls_formula_links* file, uint8_t* buffer, uint32_t capacity,
                             uint32_t* token_length, uint32_t* total_length, xls_sheet_t* sheet, int32_t row,
                             int32_t column, const xls_packed_expr_t* packed, uint32_t context, int chart_flag) {
  // These pointers are checked before the lengths are cleared, since clearing writes through two
  // of them. Once past this point, a rejected expression reports both lengths as 0.
  if (buffer == nullptr || token_length == nullptr || total_length == nullptr || packed == nullptr) {
    return generalErrNULLPointer;
  }
  *token_length = 0;
  *total_length = 0;
  if (!xls_is_parsed_expr(packed)) {
    return generalErrUnknownError;
  }
  if (packed->count > 0 && packed->nodes == nullptr) {
    return generalErrNULLPointer;
  }
  TokenWriter writer(file, buffer, capacity, sheet, row, column, packed, context, chart_flag);
  return writer.expr_write_formula_tokens(token_length, total_length);
}
