/*
 * Moves pages of cells out to a swap file and back. A page becomes one record: a four-byte total
 * length, then one entry per slot, which begins with its own length. Writer feeds a cell into a
 * Sink, once with no buffer to count bytes and once more to store them, and Reader takes the same
 * fields in the same order from a Source, so the two must change together. Pointers to sheets,
 * names, shared expressions and shared texts go out as indexes through the swap_links callbacks.
 * The first error sticks in the Sink or Source and turns later calls into no-ops. A swap file has
 * to be created before pages are written, and a page is read with the position and slot count it
 * was written with.
 */
#include "cellarium-engine/model/SwapFile.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include <unistd.h>

#include "cellarium-engine/biff/PoolMemory.h"
#include "cellarium-engine/os/OsFile.h"

namespace {

// An entry length counts its own four bytes, so 4 means that nothing follows and the slot is
// empty.
constexpr uint32_t kEmptySlotEntry = 4;
constexpr uint32_t kCellFixedBytes = 15;  // entry length field excluded: column, row, xf, flags, dep
// Bounds the recursion on both sides: Writer refuses to store deeper nesting and Reader refuses to
// follow it, so a damaged record cannot exhaust the stack.
constexpr int kMaxArrayNesting = 4;       // array constants inside array constants
constexpr BrmResult kDamaged = generalErrUnknownError;
constexpr uint16_t kSharedTextType = 0x8003;  // stored type of a text of the shared-string table

// One serialiser for both passes: counting the record's length and writing it into the buffer.
class Sink {
 public:
  explicit Sink(swap_write_half* half) : half_(half) {}
  uint32_t length() const { return length_; }
  BrmResult error() const { return error_; }
  bool ok() const { return error_ == NO_ERROR; }
  // Keeps the first error, since later ones are usually consequences of it.
  void Fail(BrmResult code) {
    if (error_ == NO_ERROR) error_ = code;
  }

  // Counts the bytes before looking at the buffer, so the counting and the writing pass arrive at
  // the same length. With n zero the pointer is not touched, which lets a null text through.
  void Put(const void* bytes, uint32_t n) {
    if (!ok()) return;
    length_ += n;
    if (half_ == nullptr) return;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    while (n > 0 && ok()) {
      // Pieces of at most half the buffer keep each request within what swap_file_reserve accepts,
      // however long the text is.
      uint32_t piece = n < kSwapBufferSize / 2 ? n : kSwapBufferSize / 2;
      Fail(swap_file_reserve(half_, piece));
      if (!ok()) return;
      std::memcpy(half_->buffer + half_->fill, p, piece);
      half_->fill += piece;
      p += piece;
      n -= piece;
    }
  }
  void U8(uint8_t v) { Put(&v, 1); }
  // Numbers are split into bytes by hand, low byte first, so the stored form does not depend on
  // the byte order of the machine. Source puts them together the same way.
  void U16(uint16_t v) {
    uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    Put(b, 2);
  }
  void U32(uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    Put(b, 4);
  }
  void F64(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    U32(uint32_t(bits));
    U32(uint32_t(bits >> 32));
  }

 private:
  swap_write_half* half_;  // null while counting
  uint32_t length_ = 0;
  BrmResult error_ = NO_ERROR;
};

// Counts the units before the terminating zero; a null text counts as empty.
uint32_t TextLength(const unsigned short* text) {
  uint32_t n = 0;
  if (text != nullptr) {
    while (text[n] != 0) ++n;
  }
  return n;
}

// Turns a cell into bytes. Anything it cannot express, such as a link with no index or arrays
// nested too deep, becomes an error in the sink rather than a partial entry that looks valid.
class Writer {
 public:
  Writer(const swap_links* links, Sink* sink) : links_(links), sink_(sink) {}

  void Cell(const xls_cell_t* cell) {
    sink_->U32(cell->column);
    sink_->U32(cell->row);
    sink_->U16(cell->xf);
    sink_->U8(cell->flags);  // with what dep_position holds: a link's sheet stays in the cache's table
    sink_->U32(cell->dep_position);
    Value(&cell->value, 0);
  }

 private:
  // Pointer values below kSwapSheetBase are markers rather than addresses and are stored as they
  // are. Real sheets are stored as index plus kSwapSheetBase, so Reader can tell the two apart by
  // comparing with the base.
  uint32_t Sheet(const xls_sheet_t* sheet) {
    uintptr_t raw = reinterpret_cast<uintptr_t>(sheet);
    if (raw < kSwapSheetBase) return static_cast<uint32_t>(raw);
    uint32_t index = links_->sheet_index ? links_->sheet_index(links_->context, sheet) : kSwapNoIndex;
    // Catches a failed lookup as well as an index so large that adding the base would reach
    // kSwapNoIndex.
    if (index >= kSwapNoIndex - kSwapSheetBase) {
      sink_->Fail(kDamaged);
      return 0;
    }
    return index + kSwapSheetBase;
  }
  uint32_t Name(const xls_expr_named_t* name) {
    if (name == nullptr) return kSwapNoIndex;
    uint32_t index = links_->name_index ? links_->name_index(links_->context, name) : kSwapNoIndex;
    // kSwapNoIndex in the record stands for a null pointer, so a name that has no index must fail
    // here; otherwise it would come back silently as null.
    if (index == kSwapNoIndex) sink_->Fail(kDamaged);
    return index;
  }
  uint32_t Shared(const xls_shared_expr* shared) {
    if (shared == nullptr) return kSwapNoIndex;
    uint32_t index = links_->shared_index ? links_->shared_index(links_->context, shared) : kSwapNoIndex;
    if (index == kSwapNoIndex) sink_->Fail(kDamaged);
    return index;
  }
  // Writes a text of the shared-string table by its place; false for any other text.
  bool SharedText(const unsigned short* text) {
    if (text == nullptr || links_->shared_text_index == nullptr) return false;
    uint32_t index = links_->shared_text_index(links_->context, text);
    if (index == kSwapNoIndex) return false;
    sink_->U16(kSharedTextType);
    sink_->U32(index);
    return true;
  }

  void Basic(const xls_basic_value_t* b, int depth) {
    // The shared table is tried first. A text found there costs six bytes, two for the type and
    // four for the index; any other text is stored unit by unit.
    if (b->type == XLS_VALUE_TEXT && SharedText(b->text)) return;
    sink_->U16(static_cast<uint16_t>(b->type));
    switch (b->type) {
      case XLS_VALUE_INTEGER: sink_->U32(static_cast<uint32_t>(b->integer)); break;
      case XLS_VALUE_NUMBER: sink_->F64(b->number); break;
      case XLS_VALUE_TEXT: {
        // Null and empty texts both store a length of zero, and Reader turns both into null.
        uint32_t n = TextLength(b->text);
        sink_->U32(n);
        sink_->Put(b->text, n * 2);
        break;
      }
      case XLS_VALUE_ERROR: sink_->U16(static_cast<uint16_t>(b->error)); break;
      case XLS_VALUE_BOOLEAN: sink_->U16(b->boolean); break;
      case XLS_VALUE_ARRAY: {
        if (depth > kMaxArrayNesting || b->array->rows < 0) return sink_->Fail(kDamaged);
        sink_->U32(static_cast<uint32_t>(b->array->rows));
        sink_->U32(b->array->columns);
        // The product is taken in 64 bits because rows times columns can exceed 32 bits: 100000
        // rows by 50000 columns is 5000000000 elements.
        uint64_t n = uint64_t(uint32_t(b->array->rows)) * b->array->columns;
        for (uint64_t i = 0; i < n && sink_->ok(); ++i) Basic(&b->array->elements[i], depth + 1);
        break;
      }
      default: break;
    }
  }
  void CellRef(const xls_cell_ref_t* r) {
    sink_->U32(Sheet(r->sheet));
    sink_->U32(static_cast<uint32_t>(r->column));
    sink_->U32(static_cast<uint32_t>(r->row));
    sink_->U8(r->column_relative);
    sink_->U8(r->row_relative);
  }
  void Value(const xls_value_t* v, int depth) {
    sink_->U16(static_cast<uint16_t>(v->kind));
    switch (v->kind) {
      case XLS_KIND_CONSTANT: Basic(&v->constant, depth); break;
      case XLS_KIND_FORMULA:
        Expr(&v->formula.expr, depth);
        Basic(&v->formula.cached, depth);
        // A zero byte closes a formula. Reader skips it, so it has to stay for the fields after it
        // to line up.
        sink_->U8(0);
        break;
      case XLS_KIND_RANGE:
        if (v->range == nullptr) return sink_->Fail(kDamaged);
        CellRef(&v->range->first);
        CellRef(&v->range->second);
        break;
      default: break;
    }
  }
  void Expr(const xls_packed_expr_t* e, int depth) {
    // Where the nodes lay is no part of the formula: read back, they have an allocation of their own.
    sink_->U16(static_cast<uint16_t>(e->flags & ~EXPR_PACKED_NODES_NOT_OWNED));
    if (e->flags & EXPR_PACKED_UNPARSED_TEXT) {
      uint32_t n = TextLength(e->text);
      // The stored count includes the terminator written below: a text of 3 units stores 4,
      // followed by 8 bytes. Reader therefore treats a count of zero as damage.
      sink_->U32(n + 1);
      sink_->Put(e->text, n * 2);
      sink_->U16(0);
      return;
    }
    sink_->U16(e->count);
    for (uint32_t i = 0; i < e->count && sink_->ok(); ++i) Node(&e->nodes[i], depth);
  }
  // Stores the op, then the fields that belong to it. An op that reaches the default case has no
  // fields and takes just its two bytes.
  void Node(const xls_expr_t* n, int depth) {
    sink_->U16(static_cast<uint16_t>(n->op));
    if (expr_is_binary_op(n->op) || n->op == EXPR_OP_RANGE || n->op == EXPR_OP_INTERSECT) {
      sink_->U16(n->binary.left);
      sink_->U16(n->binary.right);
      return;
    }
    if (expr_is_unary_op(n->op)) return sink_->U16(n->unary.operand);
    switch (n->op) {
      case EXPR_OP_FUNC: {
        sink_->U16(static_cast<uint16_t>(n->func.number));
        sink_->U16(static_cast<uint16_t>(n->func.count));
        // Parameters lie inside the node up to EXPR_FUNC_INLINE_PARAMS and in a separate block
        // beyond that. The count alone decides which member is valid, and Func in Reader uses the
        // same limit.
        const uint16_t* params = n->func.count > EXPR_FUNC_INLINE_PARAMS ? n->func.params : n->func.inline_params;
        for (int32_t k = 0; k < n->func.count; ++k) sink_->U16(params[k]);
        break;
      }
      case EXPR_OP_NAME:
        sink_->U16(n->name.index);
        sink_->U32(Name(n->name.named));
        break;
      case EXPR_OP_CONSTANT: Value(&n->constant, depth); break;
      case EXPR_OP_CELLREF: CellRef(&n->cellref); break;
      case EXPR_OP_ARRAY:
        // The value and expression below go in at depth + 1, so stopping at kMaxArrayNesting here
        // keeps them within the limit that Basic checks.
        if (depth >= kMaxArrayNesting || n->array == nullptr) return sink_->Fail(kDamaged);
        Value(&n->array->value, depth + 1);
        Expr(&n->array->expr, depth + 1);
        break;
      case EXPR_OP_REF3D_UNRESOLVED:
        sink_->U16(n->ref3d.extern_sheet);
        sink_->U16(n->ref3d.row);
        sink_->U16(n->ref3d.column);
        sink_->U16(n->ref3d.last_row);
        sink_->U16(n->ref3d.last_column);
        sink_->U8(n->ref3d.area);
        break;
      case EXPR_OP_EXTERN_NAME:
        sink_->U16(n->extern_name.extern_sheet);
        sink_->U16(n->extern_name.index);
        sink_->U32(Name(n->extern_name.named));
        break;
      case EXPR_OP_SHARED: sink_->U32(Shared(n->shared)); break;
      case EXPR_OP_DELETED_AREA_3D:
        sink_->U32(Sheet(n->deleted3d.first));
        sink_->U32(Sheet(n->deleted3d.last));
        sink_->U8(n->deleted3d.cell);
        break;
      case EXPR_OP_DELETED_AREA: sink_->U8(n->deleted.cell); break;
      default: break;
    }
  }

  const swap_links* links_;
  Sink* sink_;
};

// Serialises the page: the length field, then the slots.
void WritePage(const swap_links* links, Sink* sink, uint32_t length, const xls_cell_t* cells, uint32_t count) {
  sink->U32(length);
  for (uint32_t i = 0; i < count && sink->ok(); ++i) {
    // A slot with no references is empty; its other fields are not looked at.
    if (cells[i].refs == 0) {
      sink->U32(kEmptySlotEntry);
      continue;
    }
    // The entry length stands before the cell, so the cell is counted first and then written. An
    // integer constant takes 15 bytes of fixed fields, 2 for the kind, 2 for the type and 4 for
    // the number, 23 in all, and its entry length is 27.
    Sink measure(nullptr);
    Writer(links, &measure).Cell(&cells[i]);
    if (!measure.ok()) return sink->Fail(measure.error());
    sink->U32(4 + measure.length());
    Writer(links, sink).Cell(&cells[i]);
  }
}

// Writes out what the buffer holds and moves the file position along. After a failure both fill
// and position stay as they were.
BrmResult FlushWrite(swap_write_half* half) {
  if (half->fill == 0) return NO_ERROR;
  BrmResult error = NO_ERROR;
  unsigned written = half->io.write(half->io.context, half->buffer, half->fill, half->file_position, &error);
  // A short write that reports no error of its own is taken as a full disk.
  if (written != half->fill) return error != NO_ERROR ? error : vfileErrOutOfStorageSpace;
  half->file_position += written;
  half->fill = 0;
  return NO_ERROR;
}

// Reading side: every field first makes sure its bytes are in the buffer, and never reads past the
// record's end.
class Source {
 public:
  Source(swap_read_half* half, uint32_t record_end) : half_(half), end_(record_end) {}
  BrmResult error() const { return error_; }
  bool ok() const { return error_ == NO_ERROR; }
  void Fail(BrmResult code) {
    if (error_ == NO_ERROR) error_ = code;
  }
  // Bytes left in the record beyond the buffer position.
  uint64_t Left() const { return uint64_t(end_ - half_->file_position) + (half_->limit - half_->position); }

  // Makes n unread bytes available in one run in the buffer. Callers ask for at most half the
  // buffer, so after the move below there is room for them.
  bool Ensure(uint32_t n) {
    if (!ok()) return false;
    if (half_->limit - half_->position >= n) return true;
    if (Left() < n) {
      Fail(kDamaged);
      return false;
    }
    // The unread tail moves to the front first, so a field split across two reads ends up
    // contiguous.
    uint32_t keep = half_->limit - half_->position;
    std::memmove(half_->buffer, half_->buffer + half_->position, keep);
    half_->position = 0;
    half_->limit = keep;
    uint32_t want = kSwapBufferSize - keep;
    uint32_t record_left = end_ - half_->file_position;
    if (want > record_left) want = record_left;
    // read_ahead caps a single read and is then cleared; later refills are limited by the buffer
    // and the record alone.
    if (half_->read_ahead != 0 && want > half_->read_ahead) want = half_->read_ahead;
    half_->read_ahead = 0;
    BrmResult error = NO_ERROR;
    unsigned got = half_->io.read(half_->io.context, half_->buffer + keep, want, half_->file_position, &error);
    if (got > want) got = 0;
    // A short read at the end of the file is no error yet, because the bytes that did arrive may
    // be enough; the check against n below decides.
    if (got != want && error != NO_ERROR && error != vfileErrEOF) {
      Fail(error);
      return false;
    }
    half_->limit += got;
    half_->file_position += got;
    if (half_->limit < n) {
      Fail(kDamaged);
      return false;
    }
    return true;
  }
  void Get(void* out, uint32_t n) {
    uint8_t* p = static_cast<uint8_t*>(out);
    while (n > 0 && ok()) {
      uint32_t piece = n < kSwapBufferSize / 2 ? n : kSwapBufferSize / 2;
      if (!Ensure(piece)) return;
      std::memcpy(p, half_->buffer + half_->position, piece);
      half_->position += piece;
      p += piece;
      n -= piece;
    }
  }
  // After an error the number readers return zero, so callers may read several fields in a row and
  // check once at the end.
  uint8_t U8() {
    uint8_t b = 0;
    Get(&b, 1);
    return ok() ? b : 0;
  }
  uint16_t U16() {
    uint8_t b[2] = {0, 0};
    Get(b, 2);
    return ok() ? uint16_t(b[0] | (b[1] << 8)) : 0;
  }
  uint32_t U32() {
    uint8_t b[4] = {0, 0, 0, 0};
    Get(b, 4);
    return ok() ? (b[0] | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24)) : 0;
  }
  double F64() {
    // The low half is read in a statement of its own because the order of two calls inside one
    // expression is not fixed.
    uint64_t low = U32();
    uint64_t bits = (uint64_t(U32()) << 32) | low;
    double d = 0;
    std::memcpy(&d, &bits, 8);
    return d;
  }

 private:
  swap_read_half* half_;
  uint32_t end_;
  BrmResult error_ = NO_ERROR;
};

// Rebuilds a cell from the record. Memory is attached to the cell as soon as it can be, so that
// after a failure FreeSlots can reach what was already read.
class Reader {
 public:
  Reader(const swap_links* links, Source* source) : links_(links), src_(source) {}

  void Cell(xls_cell_t* cell) {
    cell->column = src_->U32();
    cell->row = src_->U32();
    cell->xf = src_->U16();
    cell->flags = src_->U8();
    cell->dep_position = src_->U32();
    Value(&cell->value, 0);
  }

 private:
  xls_sheet_t* Sheet(uint32_t stored) {
    if (!src_->ok()) return nullptr;
    if (stored < kSwapSheetBase) return reinterpret_cast<xls_sheet_t*>(uintptr_t{stored});
    xls_sheet_t* sheet = links_->sheet_at ? links_->sheet_at(links_->context, stored - kSwapSheetBase) : nullptr;
    if (sheet == nullptr) src_->Fail(kDamaged);
    return sheet;
  }
  xls_expr_named_t* Name(uint32_t stored) {
    if (!src_->ok() || stored == kSwapNoIndex) return nullptr;
    // A stored index that resolves to nothing is damage, unlike kSwapNoIndex, which is a genuine
    // null.
    xls_expr_named_t* name = links_->name_at ? links_->name_at(links_->context, stored) : nullptr;
    if (name == nullptr) src_->Fail(kDamaged);
    return name;
  }
  xls_shared_expr* Shared(uint32_t stored) {
    if (!src_->ok() || stored == kSwapNoIndex) return nullptr;
    xls_shared_expr* shared = links_->shared_at ? links_->shared_at(links_->context, stored) : nullptr;
    if (shared == nullptr) src_->Fail(kDamaged);
    return shared;
  }

  unsigned short* SharedText(uint32_t stored) {
    if (!src_->ok()) return nullptr;
    unsigned short* text = links_->shared_text_at ? links_->shared_text_at(links_->context, stored) : nullptr;
    if (text == nullptr) src_->Fail(kDamaged);
    return text;
  }

  // Text of n units; each unit must be in the record, so a damaged count cannot ask for more memory
  // than the record holds.
  unsigned short* Text(uint32_t n, bool terminated) {
    if (!src_->ok() || uint64_t(n) * 2 > src_->Left()) {
      src_->Fail(kDamaged);
      return nullptr;
    }
    // One unit more than stored leaves room for the terminator added below.
    auto* text = static_cast<unsigned short*>(std::malloc((size_t(n) + 1) * 2));
    if (text == nullptr) {
      src_->Fail(generalErrMemoryError);
      return nullptr;
    }
    src_->Get(text, n * 2);
    // When the stored units include a terminator, the last one is overwritten rather than
    // followed: a count of 4 ends with text[3] set to zero.
    if (terminated && n > 0) --n;
    text[n] = 0;
    if (!src_->ok()) {
      std::free(text);
      return nullptr;
    }
    return text;
  }

  void Basic(xls_basic_value_t* b, int depth) {
    std::memset(b, 0, sizeof(*b));
    uint16_t type = src_->U16();
    if (!src_->ok()) return;
    switch (type) {
      case XLS_VALUE_INTEGER: b->integer = static_cast<int32_t>(src_->U32()); break;
      case XLS_VALUE_NUMBER: b->number = src_->F64(); break;
      case XLS_VALUE_TEXT: {
        uint32_t n = src_->U32();
        b->text = n == 0 ? nullptr : Text(n, false);
        break;
      }
      case XLS_VALUE_ERROR: b->error = static_cast<biff_error_t>(src_->U16()); break;
      case XLS_VALUE_BOOLEAN: b->boolean = static_cast<uint8_t>(src_->U16()); break;
      // Returns without reaching the last line of this method, which after a failed element would
      // mark the array empty and lose its block.
      case XLS_VALUE_ARRAY: return Array(b, depth);
      case kSharedTextType:
        b->text = SharedText(src_->U32());
        // The special type exists in the record alone; in memory the value is an ordinary text.
        type = XLS_VALUE_TEXT;
        break;
      default: type = XLS_VALUE_EMPTY; break;
    }
    // The type goes in last, so a value whose read failed is marked empty.
    b->type = src_->ok() ? type : XLS_VALUE_EMPTY;
  }
  void Array(xls_basic_value_t* b, int depth) {
    uint32_t rows = src_->U32();
    uint32_t columns = src_->U32();
    uint64_t n = uint64_t(rows) * columns;
    // Every element takes at least its two type bytes.
    if (!src_->ok() || depth > kMaxArrayNesting || rows > INT32_MAX || columns > 0xFFFF || n * 2 > src_->Left()) {
      return src_->Fail(kDamaged);
    }
    const BrmResult made = xls_basic_value_array(b, static_cast<int32_t>(rows), static_cast<uint16_t>(columns));
    if (made != NO_ERROR) return src_->Fail(made);
    for (uint64_t i = 0; i < n && src_->ok(); ++i) Basic(&b->array->elements[i], depth + 1);
  }
  void CellRef(xls_cell_ref_t* r) {
    r->sheet = Sheet(src_->U32());
    r->column = static_cast<int32_t>(src_->U32());
    r->row = static_cast<int32_t>(src_->U32());
    r->column_relative = src_->U8();
    r->row_relative = src_->U8();
  }
  void Value(xls_value_t* v, int depth) {
    std::memset(v, 0, sizeof(*v));
    uint16_t kind = src_->U16();
    if (!src_->ok()) return;
    switch (kind) {
      case XLS_KIND_CONSTANT: Basic(&v->constant, depth); break;
      case XLS_KIND_FORMULA:
        // The kind is set before the contents are read, so a formula that breaks off halfway is
        // still released as a formula.
        v->kind = XLS_KIND_FORMULA;
        Expr(&v->formula.expr, depth);
        Basic(&v->formula.cached, depth);
        src_->U8();
        break;
      case XLS_KIND_RANGE: {
        // Zeroed memory leaves the second reference null if reading stops in the first.
        auto* range = static_cast<xls_range_ref_t*>(std::calloc(1, sizeof(xls_range_ref_t)));
        if (range == nullptr) return src_->Fail(generalErrMemoryError);
        v->kind = XLS_KIND_RANGE;
        v->range = range;
        CellRef(&range->first);
        CellRef(&range->second);
        break;
      }
      default: v->kind = kind; break;
    }
  }
  void Expr(xls_packed_expr_t* e, int depth) {
    e->flags = static_cast<uint16_t>(src_->U16() & ~EXPR_PACKED_NODES_NOT_OWNED);
    if (!src_->ok()) return;
    if (e->flags & EXPR_PACKED_UNPARSED_TEXT) {
      e->flags &= static_cast<uint16_t>(~EXPR_PACKED_TEXT_ARRAY);  // the copy read back is owned
      uint32_t n = src_->U32();
      if (n == 0) return src_->Fail(kDamaged);
      e->text = Text(n, true);
      // Without its text the expression must not keep the text flag, or it would claim a text that
      // is null.
      if (e->text == nullptr) e->flags = 0;
      return;
    }
    uint16_t count = src_->U16();
    // Every node takes at least its two op bytes.
    if (!src_->ok() || uint64_t(count) * 2 > src_->Left()) return src_->Fail(kDamaged);
    if (count == 0) return;
    auto* nodes = static_cast<xls_expr_t*>(std::calloc(count, sizeof(xls_expr_t)));
    if (nodes == nullptr) return src_->Fail(generalErrMemoryError);
    // Nodes and count are attached before the nodes are read, so a failure leaves them reachable
    // from the cell; nodes not yet read stay zeroed.
    e->nodes = nodes;
    e->count = count;
    for (uint32_t i = 0; i < count && src_->ok(); ++i) Node(&nodes[i], i, depth);
  }
  // An operand must come before the node that uses it.
  uint16_t Operand(uint32_t self) {
    uint16_t index = src_->U16();
    // This rules out cycles and indexes beyond the node list: node 2 may use nodes 0 and 1, and
    // node 0 can have no operands.
    if (src_->ok() && index >= self) src_->Fail(kDamaged);
    return index;
  }
  void Node(xls_expr_t* n, uint32_t self, int depth) {
    uint16_t op = src_->U16();
    if (!src_->ok()) return;
    // The node stays unused until its fields are complete. Ops that own memory set the op earlier,
    // so that the memory is released after a failure.
    n->op = EXPR_OP_UNUSED;
    if (expr_is_binary_op(op) || op == EXPR_OP_RANGE || op == EXPR_OP_INTERSECT) {
      n->binary.left = Operand(self);
      n->binary.right = Operand(self);
    } else if (expr_is_unary_op(op)) {
      n->unary.operand = Operand(self);
    } else {
      switch (op) {
        case EXPR_OP_FUNC: return Func(n, self);
        case EXPR_OP_NAME:
          n->name.index = src_->U16();
          n->name.named = Name(src_->U32());
          break;
        case EXPR_OP_CONSTANT:
          n->op = EXPR_OP_CONSTANT;  // owns what Value reads even on failure
          Value(&n->constant, depth);
          return;
        case EXPR_OP_CELLREF: CellRef(&n->cellref); break;
        case EXPR_OP_ARRAY:
          if (depth >= kMaxArrayNesting) return src_->Fail(kDamaged);
          n->array = static_cast<xls_expr_array_t*>(std::calloc(1, sizeof(xls_expr_array_t)));
          if (n->array == nullptr) return src_->Fail(generalErrMemoryError);
          n->op = EXPR_OP_ARRAY;  // owns the block and what is read into it even on failure
          Value(&n->array->value, depth + 1);
          Expr(&n->array->expr, depth + 1);
          return;
        case EXPR_OP_REF3D_UNRESOLVED:
          n->ref3d.extern_sheet = src_->U16();
          n->ref3d.row = src_->U16();
          n->ref3d.column = src_->U16();
          n->ref3d.last_row = src_->U16();
          n->ref3d.last_column = src_->U16();
          n->ref3d.area = src_->U8();
          break;
        case EXPR_OP_EXTERN_NAME:
          n->extern_name.extern_sheet = src_->U16();
          n->extern_name.index = src_->U16();
          n->extern_name.named = Name(src_->U32());
          break;
        case EXPR_OP_SHARED: n->shared = Shared(src_->U32()); break;
        case EXPR_OP_DELETED_AREA_3D:
          n->deleted3d.first = Sheet(src_->U32());
          n->deleted3d.last = Sheet(src_->U32());
          n->deleted3d.cell = src_->U8();
          break;
        case EXPR_OP_DELETED_AREA: n->deleted.cell = src_->U8(); break;
        default:
          // Ops up to EXPR_OP_REMOVED without a case above carry no fields and are accepted;
          // higher numbers are damage.
          if (op > EXPR_OP_REMOVED) return src_->Fail(kDamaged);
          break;
      }
    }
    if (src_->ok()) n->op = op;
  }
  void Func(xls_expr_t* n, uint32_t self) {
    int32_t number = src_->U16();
    uint16_t count = src_->U16();
    // Checked before the allocation: each parameter takes two bytes, so the count cannot exceed
    // what the record still holds.
    if (!src_->ok() || uint64_t(count) * 2 > src_->Left()) return src_->Fail(kDamaged);
    uint16_t* params = n->func.inline_params;
    if (count > EXPR_FUNC_INLINE_PARAMS) {
      params = static_cast<uint16_t*>(std::malloc(size_t(count) * 2));
      if (params == nullptr) return src_->Fail(generalErrMemoryError);
      n->func.params = params;
    }
    // From here the node owns its parameter block, so op and count are set before the parameters
    // are read.
    n->op = EXPR_OP_FUNC;
    n->func.number = number;
    n->func.count = count;
    for (uint32_t k = 0; k < count && src_->ok(); ++k) params[k] = Operand(self);
  }

  const swap_links* links_;
  Source* src_;
};

// Releases the values of occupied slots and leaves all slots empty. It relies on refs being zero
// in slots that were never filled.
void FreeSlots(xls_cell_t* cells, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (cells[i].refs != 0) xls_free_value(&cells[i].value);
    std::memset(&cells[i], 0, sizeof(cells[i]));
  }
}

// Reads a length field directly from the file, leaving the buffer of the read half alone. The
// output is set on success only.
BrmResult ReadLength(brm_io* io, uint32_t position, uint32_t* length) {
  uint8_t b[4];
  BrmResult error = NO_ERROR;
  unsigned got = io->read(io->context, b, 4, position, &error);
  if (got != 4) return error != NO_ERROR ? error : vfileErrEOF;
  *length = b[0] | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
  return NO_ERROR;
}

// With no callbacks, texts are stored in full, and a cell that links to a real sheet, a name or a
// shared expression fails to serialise.
const swap_links kNoLinks = {};

}  // namespace

// Creates the file behind a swap and fills io to reach it. The name is removed right after
// creation: on POSIX systems the open file lives on without it and its space is returned when it
// is closed. With the name gone there is nothing to remove on closing, hence the cleared flag.
BrmResult swap_file_open_private(const xls_pool* pool, cel_os_file** file, brm_io* io) {
  if (pool == nullptr || file == nullptr || io == nullptr) return generalErrNULLPointer;
  *file = nullptr;
  static const uint16_t kSuffix[] = {'s', 'w', 'a', 'p', '_', 'f', 'i', 'l', 'e', 0};
  cel_temp_file_namer namer = pool->name_temp_file;
  // The pool may bring its own way of naming temporary files; the one of the OS layer is the
  // fallback.
  if (namer == nullptr) namer = cel_os_name_temp_file;
  char path[4096];
  BrmResult rc = namer(pool->working_directory, pool->document_id, kSuffix, path, sizeof(path));
  if (rc != NO_ERROR) return rc;
  rc = cel_os_file_create_exclusive(path, file);
  if (rc != NO_ERROR) return rc;
  ::unlink(path);
  (*file)->remove_on_close = false;
  brm_io_get_from_os_file(*file, io);
  return NO_ERROR;
}

// Makes room for n bytes by flushing when they would fill the buffer. Reaching the size exactly
// also flushes: with the buffer half full, a request for the other half writes it out first.
BrmResult swap_file_reserve(swap_write_half* half, uint32_t n) {
  if (n > kSwapBufferSize) return generalErrInvalidParameter;
  if (half->fill + n < kSwapBufferSize) return NO_ERROR;
  return FlushWrite(half);
}

// Sets up an empty swap over an open file and truncates that file. The pool pointer is kept for
// the later release, so the pool must outlive the swap.
BrmResult swap_file_create(const xls_pool* pool, const brm_io* io, const swap_links* links, swap_file_t** out) {
  if (pool == nullptr || io == nullptr || out == nullptr) return generalErrNULLPointer;
  *out = nullptr;
  if (io->read == nullptr || io->write == nullptr || io->change_size == nullptr) return generalErrUnknownError;
  auto* swap = static_cast<swap_file_t*>(xls_pool_alloc(pool, sizeof(swap_file_t)));
  if (swap == nullptr) return generalErrMemoryError;
  std::memset(swap, 0, sizeof(*swap));
  // Both halves use the same file through copies of io, but keep their own buffer state and
  // position.
  swap->read.io = *io;
  swap->write.io = *io;
  swap->links = links != nullptr ? *links : kNoLinks;
  swap->pool = pool;
  BrmResult rc = io->change_size(io->context, 0);
  if (rc != NO_ERROR) {
    xls_pool_free(pool, swap);
    return rc;
  }
  *out = swap;
  return NO_ERROR;
}

// Empties the file and frees the swap, then clears the caller's pointer, so a second call does
// nothing. Closing the file is left to the caller.
void swap_file_destroy(swap_file_t** swap) {
  if (swap == nullptr || *swap == nullptr) return;
  swap_file_t* s = *swap;
  s->write.io.change_size(s->write.io.context, 0);
  xls_pool_free(s->pool, s);
  *swap = nullptr;
}

// Stores a page and reports its place through position, which holds kSwapNoPosition for a new page
// or the place of the earlier record. Cells are not changed or released.
BrmResult swap_file_write(swap_file_t* swap, uint32_t* position, const xls_cell_t* cells, uint32_t count) {
  if (swap == nullptr || position == nullptr || (cells == nullptr && count > 0)) return generalErrNULLPointer;
  Sink measure(nullptr);
  // The counting pass runs before the file is touched, so a page that cannot be serialised leaves
  // an earlier record intact. Zero serves as the length here because the field takes four bytes
  // whatever it holds.
  WritePage(&swap->links, &measure, 0, cells, count);
  if (!measure.ok()) return measure.error();
  const uint32_t length = measure.length();
  uint32_t place = swap->end_of_file;
  bool append = true;
  if (*position != kSwapNoPosition) {
    uint32_t old_length = 0;
    BrmResult rc = ReadLength(&swap->read.io, *position, &old_length);
    if (rc != NO_ERROR) return rc;
    // A record with enough room is reused, a larger page goes to the end. With an old length of
    // 120, a page of 80 bytes stays in place and keeps 120 as its length, so a later page of 110
    // fits there too; one of 130 is appended.
    if (old_length >= length) {
      place = *position;
      append = false;
    }
  }
  // Positions are 32 bits wide, so the record must end within that range.
  if (append && uint64_t(place) + length > UINT32_MAX) return generalErrUnknownError;
  swap_write_half* half = &swap->write;
  half->file_position = place;
  // Drops whatever a failed earlier write left in the buffer.
  half->fill = 0;
  Sink sink(half);
  // A record rewritten in place keeps its old, larger length so that it can be rewritten there again.
  uint32_t stored_length = length;
  if (!append) ReadLength(&swap->read.io, place, &stored_length);
  WritePage(&swap->links, &sink, stored_length, cells, count);
  if (!sink.ok()) return sink.error();
  BrmResult rc = FlushWrite(half);
  if (rc != NO_ERROR) return rc;
  // The end moves only after the whole record is written, so a failed append is overwritten by the
  // next one.
  if (append) swap->end_of_file = place + length;
  *position = place;
  return NO_ERROR;
}

// Fills count slots from the record at position. The slots are overwritten without being released,
// so they must not own values on entry. On failure all of them come back empty.
BrmResult swap_file_read(swap_file_t* swap, uint32_t position, xls_cell_t* cells, uint32_t count) {
  if (swap == nullptr || (cells == nullptr && count > 0)) return generalErrNULLPointer;
  if (position == kSwapNoPosition || position >= swap->end_of_file) return generalErrUnknownError;
  swap_read_half* half = &swap->read;
  // The buffer may hold bytes of another record or an older version of this one, so reading starts
  // with it empty, just past the length field.
  half->limit = 0;
  half->position = 0;
  half->read_ahead = 0;
  half->file_position = position + 4;
  uint32_t length = 0;
  BrmResult rc = ReadLength(&half->io, position, &length);
  if (rc != NO_ERROR) return rc;
  // The length must cover its own field and end within the written part of the file, which also
  // keeps position + length from overflowing.
  if (length < 4 || length > swap->end_of_file - position) return generalErrUnknownError;
  half->read_ahead = length - 4;
  Source source(half, position + length);
  Reader reader(&swap->links, &source);
  std::memset(cells, 0, sizeof(xls_cell_t) * count);
  for (uint32_t i = 0; i < count && source.ok(); ++i) {
    uint32_t entry = source.U32();
    // An empty slot stores 4 and has no bytes after it, so the next entry follows at once; the
    // slot stays zeroed.
    if (!source.ok() || entry < 5) continue;
    if (entry - 4 > source.Left()) {
      source.Fail(kDamaged);
      break;
    }
    // The reference count is not stored, so a cell comes back with one. It is set before the cell
    // is read so that FreeSlots also releases a cell that broke off halfway.
    cells[i].refs = 1;
    reader.Cell(&cells[i]);
  }
  if (!source.ok()) {
    FreeSlots(cells, count);
    return source.error();
  }
  return NO_ERROR;
}
