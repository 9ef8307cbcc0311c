/*
 * Answers the cel_ C interface from one in-memory Engine that tests script beforehand and inspect
 * afterwards. Apart from cel_get_version, the entry points start in enter(), which records the
 * call and returns any scripted code; where the entry point has a result, a nonzero code ends it
 * before it touches other state. Past that, a call checks its arguments and then reads or changes
 * the shared Engine, so what one call stores, such as the selection, the dpi or the pixel buffer,
 * decides what later calls answer. Edits are modelled as steps of a journal position, and saving
 * remembers the position reached. Positions on the grid go through Axis, which turns pixels into
 * column or row indexes and back.
 */
#include "cellarium/tests/fake/FakeCelEngine.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <mutex>

// The handle carries no state of its own: everything lives in Engine, and the entry points do no
// more with a handle than test it for null.
struct cel_file {
  int id;
};

namespace fake {

namespace {

// Owned here: engine() creates it on first use and reset() replaces it, so a reference or pointer
// into the old engine must not be kept across a reset.
Engine* current = nullptr;
cel_file theInstance{1};

// Result codes the checks below answer with. They must stay nonzero, because 0 means success to
// callers and "go on" to the test after enter().
const uint32_t kNullPointer = 0x07370003;
const uint32_t kInvalid = 0x07370004;
const uint32_t kNoDocument = 0x07370011;
const uint32_t kMissingFile = 0x07370103;
const uint32_t kExists = 0x0737010C;
const uint32_t kPassword = 0x07371732;
const uint32_t kUnknown = 0x073700FF;
const uint32_t kNoComment = 0x07371753;
const uint32_t kSheetNameBlank = 0x0737170A;
const uint32_t kSheetNameTaken = 0x0737170B;
const uint32_t kSheetNameLong = 0x0737170D;

// The tests read the record while a view's renderer thread may add to it.
std::mutex callsMutex;

}  // namespace

// The name is recorded before the scripted code is looked up, so a call that is told to fail still
// counts as made. The lock inside Failures is taken while callsMutex is held; code that needs both
// must keep that order.
uint32_t enter(const char* name) {
  Engine& e = engine();
  std::lock_guard<std::mutex> lock(callsMutex);
  e.calls.push_back(name);
  return e.failures.codeFor(name);
}

namespace {

// Without a length, fromUtf16 reads up to the terminating zero, so the units must be terminated.
// Null becomes a null QString, which compares equal to an empty one.
QString text(const uint16_t* units) {
  return units == nullptr ? QString() : QString::fromUtf16(reinterpret_cast<const char16_t*>(units));
}

// Sizes are given for 144 dpi and the division truncates: a column of 128 at 96 dpi is 128 * 96 /
// 144 = 85, a row of 40 is 26.
int scaled(int size) { return size * engine().dpi / 144; }

// Tests the range alone; whether a document is open is a separate check that callers make
// themselves.
bool validSheet(int sheet) { return sheet >= 0 && sheet < engine().sheetCount; }

// Along one axis: the size of a shown column or row, where index starts, and the index under a
// position (hidden ones have no size and are never under a position).
struct Axis {
  // Refers to the engine's own set, so an Axis must not outlive the engine it was made from.
  const std::set<int>& hidden;
  int size;
  int last;

  int extentOf(int index) const { return hidden.count(index) != 0 ? 0 : size; }
  // Shown indexes before this one, times the size. With size 128 and column 1 hidden, start(3) is
  // (3 - 1) * 128 = 256. A hidden index starts where the next shown one does, because lower_bound
  // leaves the index itself out of the count.
  int start(int index) const {
    int before = static_cast<int>(std::distance(hidden.begin(), hidden.lower_bound(index)));
    return (index - before) * size;
  }
  // Takes the index as if nothing were hidden, then steps past the hidden ones. With size 128 and
  // columns 1 and 2 hidden, position 128 gives 1, then 2, then 3. The result is not capped at
  // last, so callers check it; size must not be 0.
  int at(int position) const {
    int index = position / size;
    // Relies on the set's ascending order: each step may bring the next hidden index within reach.
    for (int h : hidden) {
      if (h <= index) ++index;
    }
    return index;
  }
};

// Built anew on each call, so a change of dpi or cell size takes effect at once. The last number
// is the highest valid index, not a count: 256 columns here, 65536 rows below.
Axis columns() { return Axis{engine().hiddenColumns, scaled(engine().columnWidth), 255}; }
Axis rows() { return Axis{engine().hiddenRows, scaled(engine().rowHeight), 65535}; }

// Logs a structure edit as "name first second" and moves the journal on by one, which is what lets
// the document count as changed and offer an undo.
void record(const char* name, int first, int second) {
  engine().structureEdits.push_back(std::string(name) + " " + std::to_string(first) + " " + std::to_string(second));
  ++engine().position;
}

// Lists the shown indexes that the pixel range from..to touches, both ends included, then one
// closing entry where the last of them ends. With size 128, nothing hidden and the range 100 to
// 300, the entries are (0, 0), (128, 1), (256, 2) and (384, 3). The caller owns the array and
// gives it back through cel_release_label_info.
cel_result labelInfo(const Axis& axis, int from, int to, int32_t* count, cel_label_info** labels) {
  // The first pixel past the whole axis: 256 columns of 128 give 32768, so 32767 is the highest
  // position accepted for to.
  const int extent = axis.start(axis.last) + axis.extentOf(axis.last);
  if (from < 0 || to < from || to >= extent) return kInvalid;
  const int first = axis.at(from);
  const int last = std::min(axis.at(to), axis.last);
  std::vector<cel_label_info> found;
  for (int index = first; index <= last; ++index) {
    // Hidden indexes get no entry, so a reader sees them as a gap in the index sequence between
    // neighbouring labels.
    if (axis.extentOf(index) > 0) found.push_back(cel_label_info{axis.start(index), index});
  }
  // The closing entry lets a reader take every label's size as the distance to the next one, the
  // last label included.
  found.push_back(cel_label_info{axis.start(last) + axis.extentOf(last), last + 1});
  *labels = new cel_label_info[found.size()];
  std::copy(found.begin(), found.end(), *labels);
  *count = static_cast<int32_t>(found.size());
  // Balanced by the decrement in cel_release_label_info; a test can compare the counter with 0 to
  // find arrays never handed back.
  ++engine().liveLabelArrays;
  return 0;
}

// Both corners belong to the merge. The first match in list order wins, and the pointer goes into
// the engine's vector, so it holds only until merges changes.
const Merge* mergeAt(int column, int row) {
  for (const Merge& m : engine().merges) {
    if (column >= m.first.column && column <= m.last.column && row >= m.first.row && row <= m.last.row) {
      return &m;
    }
  }
  return nullptr;
}

// Copies text as the engine copies its texts: at most capacity - 1 units and a terminator, and
// past it garbage a careless reader would show; length gets the whole length plus 1.
void copyText(const QString& text, uint16_t* buffer, uint32_t capacity, int32_t* length) {
  // "Sheet1" into a capacity of 4 leaves "She" and a terminator, with length 7; "Hi" into 10
  // leaves two units, a terminator and seven X, with length 3. A null buffer makes the call a pure
  // query for the length.
  if (buffer != nullptr && capacity > 0) {
    uint32_t copied = std::min<uint32_t>(capacity - 1, static_cast<uint32_t>(text.size()));
    std::memcpy(buffer, text.utf16(), copied * 2);
    buffer[copied] = 0;
    for (uint32_t i = copied + 1; i < capacity; ++i) buffer[i] = 'X';
  }
  if (length != nullptr) *length = static_cast<int32_t>(text.size()) + 1;
}

// Opening for writing alone truncates a file that already exists. The result is true only when
// every byte was accepted.
bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile out(path);
  return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

}  // namespace

// Creates the engine on demand, so a test may script it without calling reset() first.
Engine& engine() {
  if (current == nullptr) {
    current = new Engine();
  }
  return *current;
}

// Scripted codes, the record of calls and all document state go with the old engine, as do arrays
// lent from its vectors.
void reset() {
  delete current;
  current = new Engine();
}

std::vector<std::string> Engine::recordedCalls() const {
  std::lock_guard<std::mutex> lock(callsMutex);
  return calls;
}

void Engine::clearCalls() {
  std::lock_guard<std::mutex> lock(callsMutex);
  calls.clear();
}

// Counts exact matches of the name, including calls that were answered with a scripted failure.
int Engine::called(const std::string& name) const {
  std::lock_guard<std::mutex> lock(callsMutex);
  return static_cast<int>(std::count(calls.begin(), calls.end(), name));
}

}  // namespace fake

using fake::engine;
using fake::enter;

extern "C" {

// Each successful call hands out the same handle and raises the count of instances; on a scripted
// failure out is left untouched.
cel_result cel_get_file_instance(const uint16_t* font_folder, const uint16_t* working_folder, cel_file** out) {
  if (uint32_t code = enter("cel_get_file_instance")) return code;
  engine().fontFolder = fake::text(font_folder);
  engine().workingFolder = fake::text(working_folder);
  ++engine().instances;
  *out = &fake::theInstance;
  return 0;
}

// There is no result to carry a scripted code, so enter() serves the record alone here. Clearing
// the caller's pointer keeps a second release through it from lowering the count again.
void cel_release_file_instance(cel_file** file) {
  enter("cel_release_file_instance");
  if (file != nullptr && *file != nullptr) {
    --engine().instances;
    *file = nullptr;
  }
}

cel_result cel_locale_set(cel_file* file, int32_t locale_type) {
  if (uint32_t code = enter("cel_locale_set")) return code;
  if (file == nullptr) return fake::kNullPointer;
  engine().localeIndex = locale_type;
  return 0;
}

cel_result cel_locale_load_overlay_string_file(cel_file* file, const uint16_t* path) {
  if (uint32_t code = enter("cel_locale_load_overlay_string_file")) return code;
  engine().overlayPath = fake::text(path);
  return 0;
}

// Skips enter(), so it neither shows up in the record of calls nor can be scripted to fail. It
// reports an empty text, for which a capacity of 1 holds the terminator.
cel_result cel_get_version(uint16_t* version, uint32_t version_capacity, uint32_t* version_needed, uint16_t*,
                           uint32_t, uint32_t*) {
  if (version_needed != nullptr) *version_needed = 1;
  if (version != nullptr && version_capacity > 0) version[0] = 0;
  return 0;
}

// The order of the checks decides which code a caller sees: null arguments first, then a document
// already open, a missing file, and last a wrong password. A refused open leaves path, position
// and active sheet as they were.
cel_result cel_open_file(cel_file* file, const uint16_t* path, const uint16_t* password, uint32_t* signature) {
  if (uint32_t code = enter("cel_open_file")) return code;
  fake::Engine& e = engine();
  if (file == nullptr || path == nullptr) return fake::kNullPointer;
  if (e.open) return fake::kUnknown;
  // Noted before the file and password checks, so a test can see what was passed even when the
  // open fails. The flag is needed because text() makes null and an empty password compare equal.
  e.passwordWasNull = password == nullptr;
  e.passwordGiven = fake::text(password);
  if (!QFileInfo::exists(fake::text(path))) return fake::kMissingFile;
  // With no password set on the engine, whatever the caller passes is accepted.
  if (!e.password.isEmpty() && e.passwordGiven != e.password) return fake::kPassword;
  e.open = true;
  e.path = fake::text(path);
  // Making both equal is what leaves a freshly opened document unchanged.
  e.position = e.savedPosition = 0;
  e.activeSheet = 0;
  signature[0] = 7;
  signature[1] = 11;
  return 0;
}

// Accepts formats 0 and 1 and refuses a path that exists. The file is written at once, so a later
// cel_open_file on the same path finds it.
cel_result cel_create_file(cel_file* file, const uint16_t* path, uint32_t format, uint32_t* signature) {
  if (uint32_t code = enter("cel_create_file")) return code;
  fake::Engine& e = engine();
  if (file == nullptr || path == nullptr || signature == nullptr) return fake::kNullPointer;
  if (format > 1) return fake::kInvalid;
  if (QFileInfo::exists(fake::text(path))) return fake::kExists;
  fake::writeFile(fake::text(path), "new workbook");
  e.open = true;
  e.path = fake::text(path);
  e.position = e.savedPosition = 0;
  return 0;
}

// Drops the open flag and nothing else: path, contents and positions stay readable for a test
// until a later call or reset() replaces them.
void cel_close_file(cel_file*) {
  enter("cel_close_file");
  engine().open = false;
}

// Write protection is tested last, after the handle and the open document.
cel_result cel_save_file(cel_file* file, uint32_t*) {
  if (uint32_t code = enter("cel_save_file")) return code;
  fake::Engine& e = engine();
  if (file == nullptr) return fake::kNullPointer;
  if (!e.open) return fake::kNoDocument;
  if (e.writeProtected) return 0x07371736;
  // The text carries the journal position, so a test can tell from the file which state was saved:
  // after three edits it reads "saved at 3".
  fake::writeFile(e.path, "saved at " + QByteArray::number(e.position));
  e.savedPosition = e.position;
  return 0;
}

// Refuses an existing target, so a caller that means to overwrite has to remove the file first.
cel_result cel_save_file_as(cel_file* file, const uint16_t* path, uint32_t*) {
  if (uint32_t code = enter("cel_save_file_as")) return code;
  fake::Engine& e = engine();
  if (file == nullptr || path == nullptr) return fake::kNullPointer;
  if (!e.open) return fake::kNoDocument;
  if (QFileInfo::exists(fake::text(path))) return fake::kExists;
  fake::writeFile(fake::text(path), "saved at " + QByteArray::number(e.position));
  // Later calls of cel_save_file write to the new path, not to the one the document was opened
  // from.
  e.path = fake::text(path);
  e.savedPosition = e.position;
  return 0;
}

// Changes the pixel size of every column and row from the next call on; pixel positions worked out
// earlier no longer fit.
cel_result cel_set_dpi(cel_file* file, int32_t dpi) {
  if (uint32_t code = enter("cel_set_dpi")) return code;
  if (file == nullptr) return fake::kNullPointer;
  if (dpi <= 0) return fake::kInvalid;
  engine().dpi = dpi;
  return 0;
}

// Keeps the pointer without copying or owning the pixels, so the caller must keep them alive for
// as long as it renders. They have to hold width * height units of 32 bits.
cel_result cel_set_offscreen_buffer(cel_file* file, int32_t, void* pixels, int32_t width, int32_t height) {
  if (uint32_t code = enter("cel_set_offscreen_buffer")) return code;
  if (file == nullptr || pixels == nullptr || !engine().open) return fake::kNullPointer;
  engine().buffer = pixels;
  engine().bufferWidth = width;
  engine().bufferHeight = height;
  return 0;
}

// Paints the whole buffer in the one scripted colour and notes sheet and offset, which is how a
// test learns what was asked for. cel_set_offscreen_buffer must have been called before.
cel_result cel_render_sheet(cel_file* file, int32_t sheet, int32_t x, int32_t y) {
  if (uint32_t code = enter("cel_render_sheet")) return code;
  fake::Engine& e = engine();
  if (file == nullptr) return fake::kNullPointer;
  if (!fake::validSheet(sheet)) return fake::kInvalid;
  auto* pixels = static_cast<uint32_t*>(e.buffer);
  // Widening before the multiplication keeps the pixel count from overflowing an int. The lines
  // are taken to follow one another without padding.
  std::fill(pixels, pixels + static_cast<size_t>(e.bufferWidth) * e.bufferHeight, e.fill);
  e.renderedSheet = sheet;
  e.renderedX = x;
  e.renderedY = y;
  return 0;
}

// Compares positions, not contents: save at 2, edit to 3, undo to 2, and the document is unchanged
// again.
cel_result cel_file_is_file_changed(cel_file* file, uint32_t* changed) {
  if (uint32_t code = enter("cel_file_is_file_changed")) return code;
  if (file == nullptr || changed == nullptr || !engine().open) return fake::kNullPointer;
  *changed = engine().changed() ? 1 : 0;
  return 0;
}

cel_result cel_file_is_write_protected(cel_file* file, uint8_t* write_protected) {
  if (uint32_t code = enter("cel_file_is_write_protected")) return code;
  if (!engine().open) return fake::kNoDocument;
  if (write_protected != nullptr) *write_protected = engine().writeProtected ? 1 : 0;
  return 0;
}

cel_result cel_locked_by_unsupported_feature(cel_file* file, int32_t* locked) {
  if (uint32_t code = enter("cel_locked_by_unsupported_feature")) return code;
  if (file == nullptr || locked == nullptr || !engine().open) return fake::kNullPointer;
  *locked = engine().locked ? 1 : 0;
  return 0;
}

// Lends the engine's own array. The caller must not free it, and it holds only until the vector
// changes or the engine is reset.
cel_result cel_list_of_unsupported_formulas(cel_file* file, int32_t* count, cel_cell_info** cells) {
  if (uint32_t code = enter("cel_list_of_unsupported_formulas")) return code;
  if (count != nullptr) *count = static_cast<int32_t>(engine().unsupported.size());
  if (cells != nullptr) *cells = engine().unsupported.data();
  return 0;
}

cel_result cel_get_sheet_count(cel_file* file, int32_t* count) {
  if (uint32_t code = enter("cel_get_sheet_count")) return code;
  // A closed document answers the same code as a null argument here, whereas cel_get_active_sheet
  // tells the two apart.
  if (file == nullptr || count == nullptr || !engine().open) return fake::kNullPointer;
  *count = engine().sheetCount;
  return 0;
}

cel_result cel_get_active_sheet(cel_file* file, int32_t* sheet) {
  if (uint32_t code = enter("cel_get_active_sheet")) return code;
  if (file == nullptr || sheet == nullptr) return fake::kNullPointer;
  if (!engine().open) return fake::kNoDocument;
  *sheet = engine().activeSheet;
  return 0;
}

cel_result cel_set_active_sheet(cel_file* file, int32_t sheet) {
  if (uint32_t code = enter("cel_set_active_sheet")) return code;
  if (file == nullptr) return fake::kNullPointer;
  if (!fake::validSheet(sheet)) return fake::kInvalid;
  engine().activeSheet = sheet;
  return 0;
}

// A sheet without a title is no failure: the call answers 0 with an empty text and length 1. The
// range is tested against titles rather than sheetCount, since a test can set the two separately.
cel_result cel_get_sheet_title(cel_file* file, int32_t sheet, uint16_t* buffer, uint32_t capacity, int32_t* length) {
  if (uint32_t code = enter("cel_get_sheet_title")) return code;
  if (!engine().open) return fake::kNoDocument;
  QString title = sheet >= 0 && sheet < static_cast<int>(engine().titles.size()) ? engine().titles[sheet] : QString();
  fake::copyText(title, buffer, capacity, length);
  return 0;
}

cel_result cel_chart_is_chart_sheet(cel_file* file, int32_t sheet, int32_t* chart) {
  if (uint32_t code = enter("cel_chart_is_chart_sheet")) return code;
  if (!engine().open) return fake::kNoDocument;
  *chart = engine().chartSheets.count(sheet) != 0 ? 1 : 0;
  return 0;
}

// One selection serves the whole engine; it does not change with the active sheet. Either corner
// may be null when the caller wants just the other.
cel_result cel_get_selection(cel_file* file, cel_cell_reference* start, cel_cell_reference* end) {
  if (uint32_t code = enter("cel_get_selection")) return code;
  if (!engine().open) return fake::kNoDocument;
  if (start != nullptr) *start = engine().selectionStart;
  if (end != nullptr) *end = engine().selectionEnd;
  return 0;
}

cel_result cel_select_area(cel_file* file, const cel_cell_reference* start, const cel_cell_reference* end) {
  if (uint32_t code = enter("cel_select_area")) return code;
  if (!engine().open) return fake::kNoDocument;
  // Stored as given, without putting the corners in order. cel_clear_cells walks from start to
  // end, so start should be the top left.
  engine().selectionStart = *start;
  engine().selectionEnd = *end;
  return 0;
}

// The position is in pixels at the current dpi, and a point inside a merge answers the merge's
// first cell. With cells of 128 by 40 and a merge from (1, 1) to (2, 3), the point (300, 100)
// falls on (2, 2) and answers (1, 1).
cel_result cel_get_cell_reference_at_location(cel_file* file, int32_t sheet, int32_t x, int32_t y,
                                              cel_cell_reference* cell) {
  if (uint32_t code = enter("cel_get_cell_reference_at_location")) return code;
  if (file == nullptr || cell == nullptr) return fake::kNullPointer;
  if (!engine().open) return fake::kNoDocument;
  int column = fake::columns().at(x);
  int row = fake::rows().at(y);
  // The upper limits are tested on the indexes because at() does not cap them: with columns of 128
  // and none hidden, x = 32768 gives column 256 and is refused.
  if (!fake::validSheet(sheet) || x < 0 || y < 0 || column > 255 || row > 65535) return fake::kInvalid;
  if (const fake::Merge* m = fake::mergeAt(column, row)) {
    column = m->first.column;
    row = m->first.row;
  }
  *cell = cel_cell_reference{column, row};
  return 0;
}

// Any cell of a merge answers the bounds of the whole merge. With cells of 128 by 40, a merge from
// (1, 1) to (2, 3) gives x 128, y 40, width 256 and height 120.
cel_result cel_get_cell_bounds_from_reference(cel_file* file, int32_t sheet, const cel_cell_reference* cell,
                                              int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  if (uint32_t code = enter("cel_get_cell_bounds_from_reference")) return code;
  if (file == nullptr) return fake::kNullPointer;
  if (!engine().open) return fake::kNoDocument;
  if (!fake::validSheet(sheet)) return fake::kInvalid;
  cel_cell_reference first = *cell, last = *cell;
  if (const fake::Merge* m = fake::mergeAt(cell->column, cell->row)) {
    first = m->first;
    last = m->last;
  }
  fake::Axis across = fake::columns(), down = fake::rows();
  if (x != nullptr) *x = across.start(first.column);
  if (y != nullptr) *y = down.start(first.row);
  // Taken from start to end rather than as a count times the size, so hidden columns inside a
  // merge add no width.
  if (width != nullptr) *width = across.start(last.column) + across.extentOf(last.column) - across.start(first.column);
  if (height != nullptr) *height = down.start(last.row) + down.extentOf(last.row) - down.start(first.row);
  return 0;
}

cel_result cel_get_sheet_dimensions(cel_file* file, int32_t sheet, int32_t* used, int32_t* maximum) {
  if (uint32_t code = enter("cel_get_sheet_dimensions")) return code;
  if (file == nullptr || !engine().open) return fake::kNullPointer;
  if (!fake::validSheet(sheet)) return fake::kInvalid;
  // Both arrays receive the last column and then the last row as indexes starting at 0, not as
  // counts.
  if (used != nullptr) {
    used[0] = engine().usedLast.column;
    used[1] = engine().usedLast.row;
  }
  if (maximum != nullptr) {
    maximum[0] = 255;
    maximum[1] = 65535;
  }
  return 0;
}

cel_result cel_frozen_pane_info(cel_file* file, int32_t sheet, cel_frozen_pane_rect* rect) {
  if (uint32_t code = enter("cel_frozen_pane_info")) return code;
  if (!engine().open) return fake::kNoDocument;
  *rect = engine().frozen;
  return 0;
}

// A sheet with no saved offset answers the first cell rather than an error. The number is the
// workbook's own sheet index, so it is not checked against sheetCount.
cel_result cel_get_saved_sheet_view_offset(cel_file* file, int32_t sheet, cel_cell_reference* offset) {
  if (uint32_t code = enter("cel_get_saved_sheet_view_offset")) return code;
  auto saved = engine().savedOffsets.find(sheet);
  *offset = saved == engine().savedOffsets.end() ? cel_cell_reference{0, 0} : saved->second;
  return 0;
}

cel_result cel_set_saved_sheet_view_offset(cel_file* file, int32_t sheet, const cel_cell_reference* offset) {
  if (uint32_t code = enter("cel_set_saved_sheet_view_offset")) return code;
  engine().savedOffsets[sheet] = *offset;
  return 0;
}

// Translates a listed sheet number into the workbook's own, the key that the saved view offsets
// use.
cel_result cel_get_workbook_sheet_index(cel_file* file, int32_t sheet, int32_t* index) {
  if (uint32_t code = enter("cel_get_workbook_sheet_index")) return code;
  if (file == nullptr || index == nullptr) return fake::kNullPointer;
  if (!engine().open) return fake::kNoDocument;
  if (!fake::validSheet(sheet)) return fake::kInvalid;
  int workbook = 0;
  // Walks the workbook until enough listed sheets have passed. With workbook sheet 1 unlisted,
  // listed sheet 1 is reached at workbook sheet 2. The loop's increment still runs after that hit
  // and leaves 3, hence the minus 1 below.
  for (int listed = -1; listed < sheet; ++workbook) {
    if (engine().unlistedSheets.count(workbook) == 0) ++listed;
  }
  *index = workbook - 1;
  return 0;
}

// Lends the engine's array as cel_list_of_unsupported_formulas does; the marks are the same
// whichever sheet is asked for.
cel_result cel_get_comment_marks_rects(cel_file* file, int32_t sheet, cel_cell_info** marks, int32_t* count) {
  if (uint32_t code = enter("cel_get_comment_marks_rects")) return code;
  *marks = engine().commentMarks.data();
  *count = static_cast<int32_t>(engine().commentMarks.size());
  return 0;
}

cel_result cel_set_cell_contents(cel_file* file, const uint16_t* text, int32_t length, int32_t* error_span) {
  // The one scripted failure that also fills an output: the error span set by the test tells the
  // caller where in the text the fault lies.
  if (uint32_t code = enter("cel_set_cell_contents")) {
    if (error_span != nullptr) {
      error_span[0] = engine().errorSpan[0];
      error_span[1] = engine().errorSpan[1];
    }
    return code;
  }
  if (file == nullptr || text == nullptr) return fake::kNullPointer;
  if (length < 0) return fake::kInvalid;
  fake::Engine& e = engine();
  e.contentLengths.push_back(length);
  // The text goes to the selection's start cell, however large the selection is. It is read by
  // length and needs no terminator; a length of 0 stores an empty text instead of removing the
  // entry.
  e.contents[{e.selectionStart.column, e.selectionStart.row}] =
      QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
  if (error_span != nullptr) error_span[0] = error_span[1] = 0;
  ++e.position;
  return 0;
}

// capacity works both ways: it comes in as the buffer's size in units and goes out as the text's
// length, without the terminator that copyText counts. "hello" with a capacity of 4 leaves "hel"
// and a terminator, and capacity becomes 5.
cel_result cel_get_cell_contents(cel_file* file, uint16_t* buffer, uint16_t* capacity) {
  if (uint32_t code = enter("cel_get_cell_contents")) return code;
  fake::Engine& e = engine();
  if (file == nullptr || capacity == nullptr || !e.open) return fake::kNullPointer;
  auto found = e.contents.find({e.selectionStart.column, e.selectionStart.row});
  QString text = found == e.contents.end() ? QString() : found->second;
  if (buffer != nullptr && *capacity > 0) {
    int copied = std::min<int>(*capacity - 1, text.size());
    std::memcpy(buffer, text.utf16(), static_cast<size_t>(copied) * 2);
    buffer[copied] = 0;
  }
  *capacity = static_cast<uint16_t>(text.size());
  return 0;
}

// Clears the selected rectangle, both corners included, as one journal step, whether or not the
// cells held anything.
cel_result cel_clear_cells(cel_file* file) {
  if (uint32_t code = enter("cel_clear_cells")) return code;
  fake::Engine& e = engine();
  for (int column = e.selectionStart.column; column <= e.selectionEnd.column; ++column) {
    for (int row = e.selectionStart.row; row <= e.selectionEnd.row; ++row) {
      e.contents.erase({column, row});
    }
  }
  ++e.position;
  return 0;
}

cel_result cel_more_to_undo(cel_file* file, int32_t* more) {
  if (uint32_t code = enter("cel_more_to_undo")) return code;
  *more = engine().position > 0 ? 1 : 0;
  return 0;
}

cel_result cel_more_to_redo(cel_file* file, int32_t* more) {
  if (uint32_t code = enter("cel_more_to_redo")) return code;
  *more = engine().redoable > 0 ? 1 : 0;
  return 0;
}

// Kinds 0 to 8 are impossible while a chart sheet is active, and kind 2 also when
// formattingPossible is off. Kind 9 and above are possible in either case.
cel_result cel_file_is_edit_type_possible(cel_file* file, uint32_t kind, uint8_t* possible) {
  if (uint32_t code = enter("cel_file_is_edit_type_possible")) return code;
  fake::Engine& e = engine();
  bool chart = e.chartSheets.count(e.activeSheet) != 0;
  *possible = (kind == 2 && !e.formattingPossible) || (kind <= 8 && chart) ? 0 : 1;
  return 0;
}

// Moves one step from the journal position over to the redo count. Cell contents and structure
// stay as they are; a test reads the effect from the counters.
cel_result cel_undo(cel_file* file) {
  if (uint32_t code = enter("cel_undo")) return code;
  --engine().position;
  ++engine().redoable;
  return 0;
}

cel_result cel_redo(cel_file* file) {
  if (uint32_t code = enter("cel_redo")) return code;
  ++engine().position;
  --engine().redoable;
  return 0;
}

// Only targets of kind 1 get a file; others are passed over without an error.
cel_result cel_copy(cel_file* file, int32_t count, const cel_copy_target* targets) {
  if (uint32_t code = enter("cel_copy")) return code;
  for (int32_t i = 0; i < count; ++i) {
    if (targets[i].kind == 1) {
      // Raw UTF-16 units in the machine's byte order, with no byte order mark or terminator: the
      // default text of four units makes 8 bytes.
      QByteArray bytes(reinterpret_cast<const char*>(engine().copiedText.utf16()), engine().copiedText.size() * 2);
      fake::writeFile(fake::text(targets[i].path), bytes);
    }
  }
  return 0;
}

cel_result cel_cut(cel_file* file, int32_t count, const cel_copy_target* targets) {
  if (uint32_t code = enter("cel_cut")) return code;
  for (int32_t i = 0; i < count; ++i) {
    if (targets[i].kind == 1) {
      QByteArray bytes(reinterpret_cast<const char*>(engine().copiedText.utf16()), engine().copiedText.size() * 2);
      fake::writeFile(fake::text(targets[i].path), bytes);
    }
  }
  // This step is what sets a cut apart from a copy here; the selected cells keep their contents.
  ++engine().position;
  return 0;
}

cel_result cel_paste(cel_file* file, const int32_t* mode) {
  if (uint32_t code = enter("cel_paste")) return code;
  if (mode == nullptr) return fake::kNullPointer;
  ++engine().position;
  return 0;
}

// from and to are pixel positions across the sheet, not column numbers.
cel_result cel_get_column_label_info(cel_file* file, int32_t sheet, int32_t from, int32_t to, int32_t* count,
                                     cel_label_info** labels) {
  if (uint32_t code = enter("cel_get_column_label_info")) return code;
  if (file == nullptr || count == nullptr || labels == nullptr || !engine().open) return fake::kNullPointer;
  if (!fake::validSheet(sheet)) return fake::kInvalid;
  return fake::labelInfo(fake::columns(), from, to, count, labels);
}

cel_result cel_get_row_label_info(cel_file* file, int32_t sheet, int32_t from, int32_t to, int32_t* count,
                                  cel_label_info** labels) {
  if (uint32_t code = enter("cel_get_row_label_info")) return code;
  if (file == nullptr || count == nullptr || labels == nullptr || !engine().open) return fake::kNullPointer;
  if (!fake::validSheet(sheet)) return fake::kInvalid;
  return fake::labelInfo(fake::rows(), from, to, count, labels);
}

// count is tested against 0 but not needed to free the array, since delete[] matches the new[] in
// labelInfo. The caller's pointer is cleared, so releasing it twice answers kNullPointer and
// leaves the counter right.
cel_result cel_release_label_info(int32_t count, cel_label_info** labels) {
  if (uint32_t code = enter("cel_release_label_info")) return code;
  if (labels == nullptr || *labels == nullptr || count == 0) return fake::kNullPointer;
  delete[] *labels;
  *labels = nullptr;
  --engine().liveLabelArrays;
  return 0;
}

namespace {

// Shared by the four hide and unhide calls; hidden points at the engine's set for the axis in
// question. Both ends are checked before the set is touched, so a refused call changes nothing.
cel_result hideRange(const char* name, std::set<int>* hidden, int last, int a, int b, bool hide) {
  if (uint32_t code = enter(name)) return code;
  if (a < 0 || b < 0 || a > last || b > last) return fake::kInvalid;
  // The ends may come in either order, but the record keeps them as given: 5 and 3 hide rows 3, 4
  // and 5 and log "cel_hide_rows 5 3".
  for (int index = std::min(a, b); index <= std::max(a, b); ++index) {
    if (hide) {
      hidden->insert(index);
    } else {
      hidden->erase(index);
    }
  }
  fake::record(name, a, b);
  return 0;
}

// Checks and logs an insertion, deletion or autofit without shifting contents, merges or hidden
// indexes. A test looks at structureEdits for the effect.
cel_result structureEdit(const char* name, int last, int first, int count) {
  if (uint32_t code = enter(name)) return code;
  if (first < 0 || first > last || count < 1) return fake::kInvalid;
  fake::record(name, first, count);
  return 0;
}

}  // namespace

// The wrappers hand the entry point's own name down, since enter() and the log both use it, along
// with the last valid index of the axis.
cel_result cel_hide_rows(cel_file*, int32_t a, int32_t b) {
  return hideRange("cel_hide_rows", &engine().hiddenRows, 65535, a, b, true);
}
cel_result cel_unhide_rows(cel_file*, int32_t a, int32_t b) {
  return hideRange("cel_unhide_rows", &engine().hiddenRows, 65535, a, b, false);
}
cel_result cel_hide_columns(cel_file*, int32_t a, int32_t b) {
  return hideRange("cel_hide_columns", &engine().hiddenColumns, 255, a, b, true);
}
cel_result cel_unhide_columns(cel_file*, int32_t a, int32_t b) {
  return hideRange("cel_unhide_columns", &engine().hiddenColumns, 255, a, b, false);
}
cel_result cel_insert_rows(cel_file*, int32_t row, int32_t count) {
  return structureEdit("cel_insert_rows", 65535, row, count);
}
cel_result cel_insert_cols(cel_file*, int32_t column, int32_t count) {
  return structureEdit("cel_insert_cols", 255, column, count);
}
cel_result cel_delete_rows(cel_file*, int32_t row, int32_t count) {
  return structureEdit("cel_delete_rows", 65535, row, count);
}
cel_result cel_delete_cols(cel_file*, int32_t column, int32_t count) {
  return structureEdit("cel_delete_cols", 255, column, count);
}
// Logged with a count of 1, so column 3 reads "cel_autofit_column 3 1".
cel_result cel_autofit_column(cel_file*, int32_t column) { return structureEdit("cel_autofit_column", 255, column, 1); }

cel_result cel_insert_sheet(cel_file* file, uint32_t position) {
  if (uint32_t code = enter("cel_insert_sheet")) return code;
  fake::Engine& e = engine();
  if (file == nullptr || !e.open) return fake::kNullPointer;
  // A position past the end appends. The log below keeps the number asked for: with two sheets,
  // position 9 inserts at 2 and logs "cel_insert_sheet 9 0".
  const size_t at = std::min<size_t>(position, e.titles.size());
  QString name;
  // Takes the lowest free number: beside Sheet1 and Sheet3 the new sheet becomes Sheet2.
  for (int n = 1; name.isEmpty(); ++n) {
    QString candidate = "Sheet" + QString::number(n);
    if (std::find(e.titles.begin(), e.titles.end(), candidate) == e.titles.end()) name = candidate;
  }
  e.titles.insert(e.titles.begin() + static_cast<std::ptrdiff_t>(at), name);
  // The titles decide the count after an insertion or deletion, so a test that sets sheetCount
  // should set titles to match.
  e.sheetCount = static_cast<int>(e.titles.size());
  fake::record("cel_insert_sheet", static_cast<int>(position), 0);
  return 0;
}

// When just one sheet is left, the call succeeds without logging an edit or moving the journal, so
// the document does not become changed by it.
cel_result cel_delete_sheet(cel_file* file, int32_t sheet) {
  if (uint32_t code = enter("cel_delete_sheet")) return code;
  fake::Engine& e = engine();
  if (file == nullptr || !e.open) return fake::kNullPointer;
  if (!fake::validSheet(sheet)) return fake::kInvalid;
  // The last sheet stays, and that is no failure.
  if (e.sheetCount == 1) return 0;
  e.titles.erase(e.titles.begin() + sheet);
  e.sheetCount = static_cast<int>(e.titles.size());
  // Keeps the active sheet valid: with three sheets and the last one active, deleting it makes
  // sheet 1 active.
  if (e.activeSheet >= e.sheetCount) e.activeSheet = e.sheetCount - 1;
  fake::record("cel_delete_sheet", sheet, 0);
  return 0;
}

// The checks run from blank to too long to taken, and the first that applies gives the code. The
// name is read by length, so it needs no terminator.
cel_result cel_rename_sheet(cel_file* file, int32_t sheet, const uint16_t* name, int32_t length) {
  if (uint32_t code = enter("cel_rename_sheet")) return code;
  fake::Engine& e = engine();
  if (file == nullptr || !e.open) return fake::kNullPointer;
  if (!fake::validSheet(sheet) || length < 0) return fake::kInvalid;
  QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(name), length);
  // Trimming serves the test for blankness alone; the name is stored with its spaces.
  if (text.trimmed().isEmpty()) return fake::kSheetNameBlank;
  if (text.size() > 31) return fake::kSheetNameLong;
  for (int other = 0; other < e.sheetCount; ++other) {
    // Leaving out the sheet itself allows a rename that changes only upper and lower case, such as
    // Sheet1 to SHEET1.
    if (other != sheet && e.titles[other].compare(text, Qt::CaseInsensitive) == 0) return fake::kSheetNameTaken;
  }
  e.titles[sheet] = text;
  fake::record("cel_rename_sheet", sheet, length);
  return 0;
}

// Reads a comment in pieces: length reports the whole text plus 1, while the buffer gets up to
// capacity units from offset on, without a terminator. For a text of 10 units, capacity 4 at
// offset 8 copies 2 units.
cel_result cel_get_comment(cel_file* file, int32_t sheet, const cel_cell_reference* cell, uint16_t* buffer,
                           uint32_t capacity, uint32_t offset, int32_t* length) {
  if (uint32_t code = enter("cel_get_comment")) return code;
  if (file == nullptr || cell == nullptr || !engine().open) return fake::kNullPointer;
  if (!fake::validSheet(sheet)) return fake::kInvalid;
  auto found = engine().comments.find({cell->column, cell->row});
  if (found == engine().comments.end()) {
    // A cell without a comment still reports the length of an empty text, next to its own result
    // code.
    if (length != nullptr) *length = 1;
    return fake::kNoComment;
  }
  const QString& text = found->second;
  if (length != nullptr) *length = static_cast<int32_t>(text.size()) + 1;
  if (buffer != nullptr) {
    // An offset at the very end is refused too, so a caller reading in pieces must stop by the
    // length and not wait for an empty piece.
    if (offset >= static_cast<uint32_t>(text.size())) return fake::kInvalid;
    uint32_t copied = std::min<uint32_t>(capacity, static_cast<uint32_t>(text.size()) - offset);
    std::memcpy(buffer, text.utf16() + offset, copied * 2);
  }
  return 0;
}

// Cut short and padded by copyText, so a caller has to compare length with its capacity to notice
// a text that did not fit.
cel_result cel_get_document_author(cel_file* file, uint16_t* buffer, uint32_t capacity, int32_t* length) {
  if (uint32_t code = enter("cel_get_document_author")) return code;
  if (file == nullptr || !engine().open) return fake::kNoDocument;
  fake::copyText(engine().author, buffer, capacity, length);
  return 0;
}

cel_result cel_get_document_description(cel_file* file, uint16_t* buffer, uint32_t capacity, int32_t* length) {
  if (uint32_t code = enter("cel_get_document_description")) return code;
  if (file == nullptr || !engine().open) return fake::kNoDocument;
  fake::copyText(engine().description, buffer, capacity, length);
  return 0;
}

cel_result cel_get_document_creation_date(cel_file* file, uint32_t* date) {
  if (uint32_t code = enter("cel_get_document_creation_date")) return code;
  if (file == nullptr || date == nullptr || !engine().open) return fake::kNoDocument;
  *date = engine().created;
  return 0;
}

cel_result cel_get_document_last_saved_date(cel_file* file, uint32_t* date) {
  if (uint32_t code = enter("cel_get_document_last_saved_date")) return code;
  if (file == nullptr || date == nullptr || !engine().open) return fake::kNoDocument;
  *date = engine().lastSaved;
  return 0;
}

// Row comes before column here, the reverse of cel_cell_reference. Each start is kept for the
// test, and the searching flag it raises is what findStep requires.
cel_result cel_find_initialize_find_replace(cel_file* file, int32_t sheet, int32_t row, int32_t column, uint32_t flags,
                                            uint32_t) {
  if (uint32_t code = enter("cel_find_initialize_find_replace")) return code;
  if (file == nullptr) return fake::kNullPointer;
  if (!fake::validSheet(sheet) || row < 0 || row > 65535 || column < 0 || column > 255) return fake::kInvalid;
  engine().findStarts.push_back(fake::Engine::FindStart{sheet, row, column, flags});
  engine().searching = true;
  return 0;
}

// May come before or after the search is begun, but a step needs both: findStep refuses while the
// search text is empty.
cel_result cel_find_set_find_replace_parameters(cel_file* file, const uint16_t* search, const uint16_t* replace,
                                                uint32_t options) {
  if (uint32_t code = enter("cel_find_set_find_replace_parameters")) return code;
  if (file == nullptr) return fake::kNullPointer;
  engine().findText = fake::text(search);
  engine().replaceText = fake::text(replace);
  engine().findOptions = options;
  return 0;
}

// The search text and any matches not yet reported stay, so a search begun again continues with
// the rest of the queue.
cel_result cel_find_end_find_replace(cel_file* file) {
  if (uint32_t code = enter("cel_find_end_find_replace")) return code;
  if (file == nullptr) return fake::kNullPointer;
  engine().searching = false;
  return 0;
}

namespace {

// Reports the scripted matches one per call. A queue of A, an entry of sheet -1 and B answers
// state 0 with A, state 2, state 0 with B, and then state 2 for good.
cel_result findStep(int32_t* state, cel_cell_info* info) {
  fake::Engine& e = engine();
  if (!e.searching || e.findText.isEmpty()) return fake::kNullPointer;
  const bool passDone = e.findMatches.empty() || e.findMatches.front().sheet < 0;
  if (!e.findMatches.empty()) {
    // On state 2 info is left as it was, so callers must look at the state before using the cell.
    if (!passDone) *info = e.findMatches.front();
    e.findMatches.pop_front();
  }
  *state = passDone ? 2 : 0;
  return 0;
}

}  // namespace

cel_result cel_find_find_next(cel_file* file, int32_t* state, cel_cell_info* info) {
  if (uint32_t code = enter("cel_find_find_next")) return code;
  if (file == nullptr) return fake::kNullPointer;
  return findStep(state, info);
}

cel_result cel_find_replace(cel_file* file, int32_t* state, cel_cell_info* info) {
  if (uint32_t code = enter("cel_find_replace")) return code;
  if (file == nullptr) return fake::kNullPointer;
  // Counted before the step is taken, so the journal moves whatever findStep then reports.
  ++engine().position;
  return findStep(state, info);
}

cel_result cel_find_do_replace_all(cel_file* file, int32_t* state, uint32_t* count) {
  if (uint32_t code = enter("cel_find_do_replace_all")) return code;
  if (file == nullptr) return fake::kNullPointer;
  if (!engine().searching || engine().findText.isEmpty()) return fake::kNullPointer;
  // However many replacements are reported, they make one journal step: 5 move the position by 1,
  // and 0 leave the document as it was.
  engine().position += engine().replaceAllCount != 0 ? 1 : 0;
  *state = 2;
  *count = engine().replaceAllCount;
  return 0;
}

}  // extern "C"
