/*
 * Checks the file that holds pages of cells outside memory, and then the basic calls on workbook
 * handles. A page is written from an array of slots, and its position variable is both input and
 * output: it starts as kSwapNoPosition, receives the place of the page and changes when the page
 * has to move. Pointers to sheets, names and shared formulas are turned into indexes on writing
 * and back on reading through swap_links. Cells written and cells read back each own their values,
 * so tests release both arrays.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/model/SwapFile.h"
#include "cellarium-engine/model/XlsDispatch.h"
#include "cellarium-engine/model/tests/ModelTestSupport.h"
#include "cellarium-engine/os/OsFile.h"
#include "testsupport/TestSupport.h"

namespace {

using model_test::HeapText;
using officina::test::MemStream;

// Opens a swap file over memory and closes it in the destructor body, while the stream and the
// pool still exist. Tests with links declare them before the Swap, so they outlive it too.
struct Swap {
  MemStream stream;
  xls_pool pool{};
  swap_file_t* swap = nullptr;
  explicit Swap(const swap_links* links = nullptr) {
    pool.mem = officina::test::SystemMem();
    brm_io io = stream.Io();
    // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
    // used in a constructor.
    EXPECT_EQ(NO_ERROR, swap_file_create(&pool, &io, links, &swap));
  }
  ~Swap() { swap_file_destroy(&swap); }
};

// Zeroed slots have refs 0, which marks them as empty.
std::vector<xls_cell_t> Cells(uint32_t n) { return std::vector<xls_cell_t>(n, xls_cell_t{}); }

// Skips slots without references, as they hold no value. The values are not cleared afterwards, so
// call it once for each array.
void FreeCells(std::vector<xls_cell_t>* cells) {
  for (auto& c : *cells) {
    if (c.refs) xls_free_value(&c.value);
  }
}

// The same memory stream is accepted by the Swap fixture when opened without the false argument;
// here it must be refused and the pointer left null.
TEST(SwapFile, NeedsReadWriteAndResize) {
  MemStream stream;
  xls_pool pool{};
  pool.mem = officina::test::SystemMem();
  brm_io io = stream.Io(false);
  swap_file_t* swap = nullptr;
  EXPECT_EQ(generalErrUnknownError, swap_file_create(&pool, &io, nullptr, &swap));
  EXPECT_EQ(nullptr, swap);
}

// A page starts with a 4-byte length and an empty slot takes 4 bytes, so 4 + 2000 * 4 = 8004. The
// first page lands at position 0.
TEST(SwapFile, PageOfEmptySlotsIs8004Bytes) {
  Swap s;
  auto cells = Cells(2000);
  uint32_t position = kSwapNoPosition;
  ASSERT_EQ(NO_ERROR, swap_file_write(s.swap, &position, cells.data(), 2000));
  EXPECT_EQ(0u, position);
  EXPECT_EQ(8004u, s.stream.bytes.size());
  EXPECT_EQ(8004u, s.swap->end_of_file);
}

// Three writes of one page: the first sets its size, the second is shorter and stays in place, the
// third no longer fits and goes to the end of the file.
TEST(SwapFile, SmallerPageStaysLargerPageMoves) {
  Swap s;
  auto cells = Cells(3);
  for (auto& c : cells) {
    c.refs = 1;
    xls_value_string(&c.value, HeapText("a fairly long text"));
  }
  uint32_t position = kSwapNoPosition;
  ASSERT_EQ(NO_ERROR, swap_file_write(s.swap, &position, cells.data(), 3));
  const uint32_t end = s.swap->end_of_file;
  // The old text is released before the number replaces it, since setting a value here is not
  // relied on to free the previous one.
  xls_free_value(&cells[1].value);
  xls_value_long(&cells[1].value, 7);
  ASSERT_EQ(NO_ERROR, swap_file_write(s.swap, &position, cells.data(), 3));
  EXPECT_EQ(0u, position);
  EXPECT_EQ(end, s.swap->end_of_file);
  auto back = Cells(3);
  ASSERT_EQ(NO_ERROR, swap_file_read(s.swap, position, back.data(), 3));
  EXPECT_EQ(7, back[1].value.constant.integer);
  FreeCells(&back);
  // 54 characters against the 18 of the first write, so the page outgrows even its first size and
  // not just its latest content.
  xls_value_string(&cells[1].value, HeapText("a much longer text than any text that was there before"));
  ASSERT_EQ(NO_ERROR, swap_file_write(s.swap, &position, cells.data(), 3));
  // The new position is the former end of the file, and the end moves on behind the page.
  EXPECT_EQ(end, position);
  EXPECT_GT(s.swap->end_of_file, end);
  FreeCells(&cells);
}

// Both forms come back as a text value with a null pointer, so code that uses a page read back
// must accept null as empty text. The reference count of 1 still tells such a cell from an empty
// slot.
TEST(SwapFile, EmptyAndNullStringsReadBackNull) {
  Swap s;
  auto cells = Cells(2);
  cells[0].refs = cells[1].refs = 1;
  xls_value_string(&cells[0].value, HeapText(""));
  xls_value_string(&cells[1].value, nullptr);
  uint32_t position = kSwapNoPosition;
  ASSERT_EQ(NO_ERROR, swap_file_write(s.swap, &position, cells.data(), 2));
  auto back = Cells(2);
  ASSERT_EQ(NO_ERROR, swap_file_read(s.swap, position, back.data(), 2));
  for (auto& c : back) {
    EXPECT_EQ(1, c.refs);
    EXPECT_EQ(uint32_t{XLS_VALUE_TEXT}, c.value.constant.type);
    EXPECT_EQ(nullptr, c.value.constant.text);
  }
  FreeCells(&cells);
  FreeCells(&back);
}

// Sheets, names and shared formulas travel as indexes: a page read back points at the live objects.
struct Objects {
  // Made-up addresses that serve as identities: the callbacks compare and return them but never
  // follow them.
  xls_sheet_t* sheets[2] = {reinterpret_cast<xls_sheet_t*>(0x1000), reinterpret_cast<xls_sheet_t*>(0x2000)};
  xls_expr_named_t name{};
  xls_shared_expr shared{};
  // An object that is not in the table gives kSwapNoIndex, which makes the write fail instead of
  // storing a pointer.
  static uint32_t SheetIndex(void* c, const xls_sheet_t* s) {
    auto* o = static_cast<Objects*>(c);
    return s == o->sheets[0] ? 0 : s == o->sheets[1] ? 1 : kSwapNoIndex;
  }
  // The way back: an index outside the table gives null, which a read has to treat as damage.
  static xls_sheet_t* SheetAt(void* c, uint32_t i) { return i < 2 ? static_cast<Objects*>(c)->sheets[i] : nullptr; }
  static uint32_t NameIndex(void* c, const xls_expr_named_t* n) { return n == &static_cast<Objects*>(c)->name ? 0 : kSwapNoIndex; }
  static xls_expr_named_t* NameAt(void* c, uint32_t i) { return i == 0 ? &static_cast<Objects*>(c)->name : nullptr; }
  static uint32_t SharedIndex(void* c, const xls_shared_expr* s) { return s == &static_cast<Objects*>(c)->shared ? 0 : kSwapNoIndex; }
  static xls_shared_expr* SharedAt(void* c, uint32_t i) { return i == 0 ? &static_cast<Objects*>(c)->shared : nullptr; }
  // Hands out its own address as the context, so the Objects must stay alive and in place while
  // the links are in use. The callbacks go in pairs, object to index and then index to object.
  swap_links Links() { return swap_links{this, SheetIndex, SheetAt, NameIndex, NameAt, SharedIndex, SharedAt}; }
};

// Builds a call whose 13 arguments are nodes 0 to 12, with the function itself last in node 13.
// The first argument is a name and the others are references that differ from each other, so a
// lost or swapped node shows: node 3 refers to the second sheet with the numbers 3 and 4.
xls_value_t FunctionOf13(Objects* o) {
  auto* nodes = static_cast<xls_expr_t*>(std::calloc(14, sizeof(xls_expr_t)));
  for (int i = 0; i < 13; ++i) {
    if (i == 0) {
      nodes[i].op = EXPR_OP_NAME;
      nodes[i].name = {1, &o->name};
    } else {
      nodes[i].op = EXPR_OP_CELLREF;
      nodes[i].cellref = xls_cell_ref_t{o->sheets[i % 2], i, i + 1, 1, 0};
    }
  }
  nodes[13].op = EXPR_OP_FUNC;
  nodes[13].func.number = 4;
  nodes[13].func.count = 13;
  // 13 arguments of 2 bytes each. The list is a block of its own, so the page has to carry its
  // contents and not its address.
  nodes[13].func.params = static_cast<uint16_t*>(std::malloc(26));
  for (uint16_t i = 0; i < 13; ++i) nodes[13].func.params[i] = i;
  xls_packed_expr_t packed{0, 14, {nodes}};
  xls_value_t v{};
  xls_create_expr_value(&v, &packed, nullptr);
  return v;
}

TEST(SwapFile, PointersTravelAsIndexesAndLongArgumentListsSurvive) {
  Objects o;
  swap_links links = o.Links();
  Swap s(&links);
  auto cells = Cells(1);
  cells[0].refs = 1;
  cells[0].flags = XLS_CELL_LINK_FAR;  // the link's sheet stays in the cache's table, its entry travels
  cells[0].dep_position = 7;
  cells[0].value = FunctionOf13(&o);
  uint32_t position = kSwapNoPosition;
  ASSERT_EQ(NO_ERROR, swap_file_write(s.swap, &position, cells.data(), 1));
  // No address of the process is in the file.
  for (size_t i = 0; i + 8 <= s.stream.bytes.size(); ++i) {
    // Looks at each byte offset, since a pointer could lie unaligned in the page; memcpy makes
    // such a read valid.
    uint64_t word;
    std::memcpy(&word, &s.stream.bytes[i], 8);
    EXPECT_NE(reinterpret_cast<uint64_t>(&o.name), word);
  }
  auto back = Cells(1);
  ASSERT_EQ(NO_ERROR, swap_file_read(s.swap, position, back.data(), 1));
  // The references compare sheets by address, so this passes only when the indexes were turned
  // back into the same objects.
  EXPECT_TRUE(model_test::CellEq(cells[0], back[0]));
  EXPECT_EQ(XLS_CELL_LINK_FAR, back[0].flags & XLS_CELL_LINK_BITS);
  EXPECT_EQ(7u, back[0].dep_position);
  EXPECT_EQ(13, back[0].value.formula.expr.nodes[13].func.count);
  FreeCells(&cells);
  FreeCells(&back);
}

// A deleted reference keeps its sheets and whether it was one cell, which decide the token a save writes.
TEST(SwapFile, DeletedReferencesKeepTheirSheetsAndCellFlag) {
  Objects o;
  swap_links links = o.Links();
  Swap s(&links);
  auto* nodes = static_cast<xls_expr_t*>(std::calloc(3, sizeof(xls_expr_t)));
  // Three kinds of deleted reference: one cell on a sheet, an area over two sheets, and one cell
  // without a sheet.
  expr_replace_with_ref_3d_err(&nodes[0], o.sheets[1]);
  expr_replace_with_area_3d_err(&nodes[1], o.sheets[0], o.sheets[1]);
  expr_replace_with_ref_err(&nodes[2]);
  xls_packed_expr_t packed{0, 3, {nodes}};
  auto cells = Cells(1);
  cells[0].refs = 1;
  xls_create_expr_value(&cells[0].value, &packed, nullptr);
  uint32_t position = kSwapNoPosition;
  ASSERT_EQ(NO_ERROR, swap_file_write(s.swap, &position, cells.data(), 1));
  auto back = Cells(1);
  ASSERT_EQ(NO_ERROR, swap_file_read(s.swap, position, back.data(), 1));
  const xls_packed_expr_t& read = back[0].value.formula.expr;
  // Asserted before the loop, which indexes three nodes.
  ASSERT_EQ(3, read.count);
  struct Expected {
    uint32_t op;
    xls_sheet_t* first;
    xls_sheet_t* last;
    uint8_t cell;
  };
  // The single cell on a sheet is kept as an area whose first and last sheet are the same, so the
  // cell flag alone tells it from a real area.
  const Expected expected[] = {
      {EXPR_OP_DELETED_AREA_3D, o.sheets[1], o.sheets[1], 1},
      {EXPR_OP_DELETED_AREA_3D, o.sheets[0], o.sheets[1], 0},
      {EXPR_OP_DELETED_AREA, nullptr, nullptr, 1},
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const xls_expr_t& node = read.nodes[i];
    ASSERT_EQ(expected[i].op, node.op);
    // This kind keeps its flag in a different member and has no sheets, so the sheet checks are
    // skipped.
    if (node.op == EXPR_OP_DELETED_AREA) {
      EXPECT_EQ(expected[i].cell, node.deleted.cell);
      continue;
    }
    EXPECT_EQ(expected[i].first, node.deleted3d.first);
    EXPECT_EQ(expected[i].last, node.deleted3d.last);
    EXPECT_EQ(expected[i].cell, node.deleted3d.cell);
  }
  FreeCells(&cells);
  FreeCells(&back);
}

// An array constant keeps its value and formula in a block of its own, which the page and a copy
// carry over and the release frees.
TEST(SwapFile, ArrayConstantNodesRoundTripAndCopy) {
  // Two levels: the outer node points to a block with the value 7, and the expression inside that
  // block is the single constant 3. The different numbers show which level was read.
  auto* inner = static_cast<xls_expr_t*>(std::calloc(1, sizeof(xls_expr_t)));
  inner[0].op = EXPR_OP_CONSTANT;
  xls_value_double(&inner[0].constant, 3.0);
  auto* nodes = static_cast<xls_expr_t*>(std::calloc(1, sizeof(xls_expr_t)));
  nodes[0].op = EXPR_OP_ARRAY;
  nodes[0].array = static_cast<xls_expr_array_t*>(std::calloc(1, sizeof(xls_expr_array_t)));
  xls_value_double(&nodes[0].array->value, 7.0);
  nodes[0].array->expr = xls_packed_expr_t{0, 1, {inner}};
  xls_packed_expr_t packed{0, 1, {nodes}};
  Swap s;
  auto cells = Cells(1);
  cells[0].refs = 1;
  xls_create_expr_value(&cells[0].value, &packed, nullptr);
  uint32_t position = kSwapNoPosition;
  ASSERT_EQ(NO_ERROR, swap_file_write(s.swap, &position, cells.data(), 1));
  auto back = Cells(1);
  ASSERT_EQ(NO_ERROR, swap_file_read(s.swap, position, back.data(), 1));
  xls_packed_expr_t copy{};
  // Copies what was read and not what was written, so the copy is tested on nodes that came from
  // the file.
  ASSERT_EQ(NO_ERROR, expr_copy(&copy, &back[0].value.formula.expr));
  const xls_packed_expr_t* read = &back[0].value.formula.expr;
  const xls_packed_expr_t* copied = &copy;
  for (const xls_packed_expr_t* e : {read, copied}) {
    ASSERT_EQ(1, e->count);
    ASSERT_EQ(uint32_t{EXPR_OP_ARRAY}, e->nodes[0].op);
    ASSERT_NE(nullptr, e->nodes[0].array);
    // The block must be a new one, not the address that was written. The written block still
    // exists here, because cells is freed after the loop.
    EXPECT_NE(nodes[0].array, e->nodes[0].array);
    EXPECT_EQ(7.0, e->nodes[0].array->value.constant.number);
    const xls_packed_expr_t* nested = expr_array(&e->nodes[0]);
    ASSERT_EQ(1, nested->count);
    EXPECT_EQ(3.0, nested->nodes[0].constant.constant.number);
  }
  // The copy owns its nodes and nested block, so it is released apart from back.
  expr_free(&copy, 1);
  FreeCells(&cells);
  FreeCells(&back);
}

TEST(SwapFile, UnknownObjectIsRefusedAndDamagedIndexIsCaught) {
  Objects o;
  swap_links links = o.Links();
  Swap s(&links);
  auto cells = Cells(1);
  cells[0].refs = 1;
  // The first sheet, 0x3000, is not among the Objects, so SheetIndex finds no index and the write
  // is refused. Correcting that one pointer lets the same cell be written.
  const xls_range_ref_t unknown{{reinterpret_cast<xls_sheet_t*>(0x3000), 0, 0, 0, 0}, {o.sheets[0], 1, 1, 0, 0}};
  xls_value_range(&cells[0].value, &unknown);
  uint32_t position = kSwapNoPosition;
  EXPECT_EQ(generalErrUnknownError, swap_file_write(s.swap, &position, cells.data(), 1));
  cells[0].value.range->first.sheet = o.sheets[0];
  ASSERT_EQ(NO_ERROR, swap_file_write(s.swap, &position, cells.data(), 1));
  // The range's first sheet word (after length, entry length, column, row, xf, flags, link and the
  // value's kind) names sheet 0 + base.
  constexpr size_t kSheetWord = 4 + 4 + 4 + 4 + 2 + 1 + 4 + 2;
  // The sum is 27. Checking the byte first makes sure that the damage below hits the sheet word
  // and not a neighbour after a change of the layout.
  ASSERT_EQ(kSwapSheetBase, s.stream.bytes.at(kSheetWord));
  // 77 stands for neither of the two sheets, so looking it up gives null.
  s.stream.bytes[kSheetWord] = 77;
  auto back = Cells(1);
  EXPECT_EQ(generalErrUnknownError, swap_file_read(s.swap, position, back.data(), 1));
  // A failed read leaves the slot empty, which is why back is not freed here.
  EXPECT_EQ(0, back[0].refs);
  FreeCells(&cells);
}

TEST(SwapFile, DamagedLengthsGiveResultCodes) {
  Swap s;
  auto cells = Cells(2);
  cells[0].refs = 1;
  xls_value_string(&cells[0].value, HeapText("abc"));
  uint32_t position = kSwapNoPosition;
  ASSERT_EQ(NO_ERROR, swap_file_write(s.swap, &position, cells.data(), 2));
  // Kept so that each case starts from an undamaged page and tests one wrong field.
  const auto good = s.stream.bytes;
  // The string's character count (after the fixed cell part, value kind and type) made huge.
  const size_t count_at = 4 + 4 + 15 + 2 + 2;
  // The first count doubled to bytes is 0xFFFFFFFE, just below the 32-bit limit, so adding an end
  // mark would wrap it to 0. The second asks for 2000 bytes, a plausible number but far more than
  // this page holds.
  for (uint32_t bad : {0x7FFFFFFFu, 1000u}) {
    s.stream.bytes = good;
    std::memcpy(&s.stream.bytes[count_at], &bad, 4);
    auto back = Cells(2);
    EXPECT_EQ(generalErrUnknownError, swap_file_read(s.swap, position, back.data(), 2));
  }
  s.stream.bytes = good;
  // Now the page's own length is wrong: close to the 32-bit limit, so adding a small header to it
  // can wrap.
  uint32_t huge = 0xFFFFFF00u;
  std::memcpy(&s.stream.bytes[0], &huge, 4);
  auto back = Cells(2);
  EXPECT_EQ(generalErrUnknownError, swap_file_read(s.swap, position, back.data(), 2));
  // Position 5000 lies far behind the end of this small file.
  EXPECT_EQ(generalErrUnknownError, swap_file_read(s.swap, 5000, back.data(), 2));
  FreeCells(&cells);
}

// Leaves out names that start with a dot, which drops the entries for the directory itself and its
// parent.
int CountEntries(const std::string& dir) {
  int n = 0;
  DIR* d = opendir(dir.c_str());
  while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
  closedir(d);
  return n;
}

TEST(SwapFile, HostFileIsPrivateAndUnlinked) {
  std::string dir = officina::test::MakeTempDir();
  std::vector<uint16_t> wide(dir.begin(), dir.end());
  // The pool takes the path as 16-bit units with a closing zero. The zero is added before data is
  // taken, because growing the vector could move it.
  wide.push_back(0);
  xls_pool pool{};
  pool.mem = officina::test::SystemMem();
  pool.working_directory = wide.data();
  // The id appears in hexadecimal in the file name, so 0x2a gives the 2a_swap_file used below.
  pool.document_id = 0x2a;
  cel_os_file* file = nullptr;
  brm_io io{};
  ASSERT_EQ(NO_ERROR, swap_file_open_private(&pool, &file, &io));
  struct stat st;
  // Asked through the descriptor, since the name is already gone.
  ASSERT_EQ(0, fstat(file->fd, &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
  // No links means that no other program can open the file by name, and the system gives back the
  // space when the descriptor is closed, even after a crash.
  EXPECT_EQ(0u, st.st_nlink);
  EXPECT_EQ(0, CountEntries(dir));
  swap_file_t* swap = nullptr;
  ASSERT_EQ(NO_ERROR, swap_file_create(&pool, &io, nullptr, &swap));
  auto cells = Cells(10);
  uint32_t position = kSwapNoPosition;
  // The file must still work for writing and reading after its name was removed.
  ASSERT_EQ(NO_ERROR, swap_file_write(swap, &position, cells.data(), 10));
  ASSERT_EQ(NO_ERROR, swap_file_read(swap, position, cells.data(), 10));
  // The swap file goes first and the host file under it second, as the swap file works through
  // that file.
  swap_file_destroy(&swap);
  EXPECT_EQ(nullptr, swap);
  cel_os_file_close(&file);
  // A file planted under the name beforehand is never reused.
  std::string planted = dir + "/2a_swap_file";
  // An empty file under the very name the next open will choose.
  FILE* f = fopen(planted.c_str(), "w");
  fclose(f);
  // Opening must fail instead of taking over a file that someone else may hold open, and it leaves
  // file null.
  EXPECT_NE(NO_ERROR, swap_file_open_private(&pool, &file, &io));
  EXPECT_EQ(nullptr, file);
}

TEST(WorkbookModel, CountsAndNamesOfBinaryAndNullWorkbooks) {
  xls_pool pool{};
  pool.mem = officina::test::SystemMem();
  EXPECT_EQ(0u, xls_sheet_count(nullptr));
  EXPECT_EQ(nullptr, xls_sheet_name(nullptr, 0));
  xls_file* wb = xls_file_create(&pool);
  ASSERT_NE(nullptr, wb);
  xls_sheet_t* sheet = nullptr;
  ASSERT_EQ(NO_ERROR, xls_file_add_sheet(wb, &sheet));
  // Heap text, because the sheet keeps it until the workbook is closed.
  sheet->name = HeapText("Sheet1");
  EXPECT_EQ(1u, xls_sheet_count(wb));
  EXPECT_TRUE(model_test::TextEq(sheet->name, xls_sheet_name(wb, 0)));
  EXPECT_EQ(nullptr, xls_sheet_name(wb, 1));
  // A workbook with model 0 does not keep this cache, so the made-up address is never stored and
  // reading it back gives null.
  cel_cache_wb_set(wb, reinterpret_cast<cel_wb_cache_t*>(0x10));
  EXPECT_EQ(0u, wb->model);
  EXPECT_EQ(nullptr, cel_cache_wb_get(wb));
  {
    // Within the block the workbook is the current one; leaving the block brings back null, the
    // state before it.
    current_wb_scope scope(wb);
    EXPECT_EQ(wb, g_current_wb);
  }
  EXPECT_EQ(nullptr, g_current_wb);
  // Closing also clears the caller's pointer.
  EXPECT_EQ(NO_ERROR, xls_close(&wb));
  EXPECT_EQ(nullptr, wb);
}

TEST(WorkbookModel, OpenXmlHandlesGetTheModelsAnswers) {
  // A handle without its model yet: every answer is empty.
  cel_xlx_file_t xlx{};
  // The model field tells the two kinds of handle apart, so calls that take an xls_file must look
  // at it before using any other field. The handle lives on the stack and is not closed.
  xlx.model = 1;
  xls_file* wb = reinterpret_cast<xls_file*>(&xlx);
  EXPECT_EQ(0u, xls_sheet_count(wb));
  EXPECT_EQ(nullptr, xls_sheet_name(wb, 0));
  EXPECT_EQ(generalErrNULLPointer, xls_sheet_insertnew(wb, nullptr, nullptr, nullptr));
  EXPECT_EQ(nullptr, xls_get_active_sheet(wb));
  EXPECT_EQ(generalErrNULLPointer, xls_set_active_sheet(wb, nullptr));
  EXPECT_EQ(generalErrNULLPointer, xls_save_as(wb, nullptr, true));
  auto* cache = reinterpret_cast<cel_wb_cache_t*>(0x40);
  // Unlike a workbook with model 0, this handle keeps the cache pointer and returns it unchanged.
  cel_cache_wb_set(wb, cache);
  EXPECT_EQ(cache, cel_cache_wb_get(wb));
}

}  // namespace
