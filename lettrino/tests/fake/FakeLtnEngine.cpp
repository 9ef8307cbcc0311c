/*
 * Stands in for the C engine interface in tests: each entry point writes its name and arguments
 * into a shared record, then answers from values the test has put into one global Engine. An entry
 * point builds a Call, appends its arguments and ends with answer (), which stores the line and
 * picks the result code. Only when that code is 0 do the entry points with results go on to fill
 * them in from theEngine. Tests script the Engine first, run the code under test, then read the
 * record back through calls () or callsOf (). Since the record, the Engine and the pagination
 * counter outlive a single test, reset () belongs between tests.
 */
#include "lettrino/tests/fake/FakeLtnEngine.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "framework/tests/support/FakeCallLine.h"

struct ltn_file {
  int id;
};
// The index is what appears in the record for a pagination handle, so a test can tell from a line
// which pagination a call was made on.
struct ltn_pagination {
  int index;
};
// Character attributes held by number. An attribute in codes makes the getters return that code
// instead of a value; one in neither map reads as 0.
struct ltn_char_format {
  std::map<uint32_t, uint32_t> values;
  std::map<uint32_t, uint32_t> codes;
};
// Same layout and rules as ltn_char_format, which lets the setValue and getValue templates below
// work on either type.
struct ltn_para_format {
  std::map<uint32_t, uint32_t> values;
  std::map<uint32_t, uint32_t> codes;
};

namespace fake {

namespace {

const uint32_t kNullPointer = 0x07370003;
const uint32_t kInvalidArgument = 0x07370004;
const uint32_t kBadRectangle = 0x07370902;
// Must match the number of initialisers in thePaginations, where each element's index equals its
// position.
const int kPaginations = 16;

// Guards the record and the lookup of scripted codes in answer (). It is not recursive, so a
// function holding it must not call calls (), clearCalls (), setCode () or eraseCode ().
std::mutex recordMutex;
std::vector<std::string> record;
Engine theEngine;
// The one file handle ever given out. It is static, so releasing it frees nothing and its address
// is the same in every test.
ltn_file theFile{1};
ltn_pagination thePaginations[kPaginations] = {{0}, {1}, {2},  {3},  {4},  {5},  {6},  {7},
                                              {8}, {9}, {10}, {11}, {12}, {13}, {14}, {15}};
// Counts paginations handed out since the last reset (); it is reduced modulo kPaginations at the
// point of use, not here.
int nextPagination = 0;

using Text = officina::test::FakeText;

// One call being recorded: the arguments are appended in order, then answer () stores the line
// and gives the code to return (0: go on).
class Call : public officina::test::FakeCallLine<Call> {
 public:
  using FakeCallLine::FakeCallLine;
  using FakeCallLine::operator<<;

  // Handles are recorded as fixed words rather than addresses, so the expected lines in a test do
  // not change from run to run. The using declaration above keeps the base class overloads visible
  // next to these.
  Call& operator<<(ltn_file* file) { return word(file == nullptr ? "null" : "file"); }
  Call& operator<<(ltn_pagination* pagination) {
    return word(pagination == nullptr ? "null" : std::to_string(pagination->index));
  }
  // Written as x, y, width, height: a rectangle at 1, 2 that is 30 wide and 40 high gives "1 2 30
  // 40".
  Call& operator<<(const ofc_rect* rect) {
    if (rect == nullptr) {
      return word("null");
    }
    return word(std::to_string(rect->x) + ' ' + std::to_string(rect->y) + ' ' + std::to_string(rect->width) + ' ' +
                std::to_string(rect->height));
  }

  // given: the handle and the pointers the entry point needs are there.
  uint32_t answer(bool given) {
    // Held until return, so the line is stored and the code looked up as one step with respect to
    // setCode () and eraseCode ().
    std::lock_guard<std::mutex> lock(recordMutex);
    // Stored before the pointer check, so that refused calls show up in the record too.
    record.push_back(text());
    // A missing pointer wins over a scripted code. Callers rely on this: a code of 0 from answer
    // () proves that the pointers named in given can be dereferenced.
    if (!given) {
      return kNullPointer;
    }
    // Codes are scripted by entry point name and stay in force for each later call until erased or
    // reset; they are not used up by one call.
    auto scripted = theEngine.codes.find(name());
    return scripted == theEngine.codes.end() ? 0 : scripted->second;
  }
};

// The engine's text protocol: a buffer of capacity units including the terminator, the capacity
// the whole text needs.
uint32_t giveText(const std::u16string& text, uint16_t* buffer, uint32_t capacity, uint32_t* needed) {
  // Set before the buffer is looked at, so a caller may pass a null buffer to ask for the size
  // first. For "1.0" the answer is 4: three units and the terminator.
  if (needed != nullptr) {
    *needed = static_cast<uint32_t>(text.size()) + 1;
  }
  if (buffer == nullptr) {
    return 0;
  }
  // Not even the terminator fits here, and capacity - 1 below would wrap round to a huge count.
  if (capacity == 0) {
    return kInvalidArgument;
  }
  // A text that is too long is cut and still answered with 0. With "1.0" and a capacity of 3, n is
  // 2 and the buffer holds "1." and the terminator; the caller notices the cut only by comparing
  // needed, 4, with its capacity.
  const size_t n = std::min<size_t>(capacity - 1, text.size());
  std::memcpy(buffer, text.data(), n * sizeof(uint16_t));
  buffer[n] = 0;
  return 0;
}

std::u16string units(const QString& text) { return text.toStdU16String(); }

}  // namespace

// Gives out the live object, not a copy: changes made through the reference take effect at the
// next entry point that reads the field.
Engine& engine() { return theEngine; }

// The name must be spelled exactly as the entry point passes it to Call, for example
// "ltn_file_undo". A later code for the same name replaces the earlier one.
void setCode(const std::string& name, uint32_t code) {
  std::lock_guard<std::mutex> lock(recordMutex);
  theEngine.codes[name] = code;
}

void eraseCode(const std::string& name) {
  std::lock_guard<std::mutex> lock(recordMutex);
  theEngine.codes.erase(name);
}

// Replacing the Engine drops scripted codes and hooks and puts the live counters back to their
// initial values. Formats a caller still holds are not freed, and releasing them afterwards lowers
// the new counters, so release handles before resetting.
void reset() {
  theEngine = Engine();
  nextPagination = 0;
  clearCalls();
}

// Returns a copy made under the lock, so a test can walk through it while further calls are being
// recorded.
std::vector<std::string> calls() {
  std::lock_guard<std::mutex> lock(recordMutex);
  return record;
}

void clearCalls() {
  std::lock_guard<std::mutex> lock(recordMutex);
  record.clear();
}

std::vector<std::string> callsOf(const std::string& name) {
  std::vector<std::string> found;
  for (const std::string& line : calls()) {
    // Matches the whole name only. The added space keeps "ltn_file_save_file" from also finding
    // the lines of "ltn_file_save_file_as"; the equality test covers a line that has no arguments.
    if (line == name || line.rfind(name + " ", 0) == 0) {
      found.push_back(line);
    }
  }
  return found;
}

// Lets a test get the same pointer the engine hands out, to compare handles or to call an entry
// point directly. An index outside 0 to 15 gives null.
ltn_pagination* pagination(int index) { return index >= 0 && index < kPaginations ? &thePaginations[index] : nullptr; }

ltn_file* instance() { return &theFile; }

// Gives each pixel a colour computed from its position and view, so a test can check what was
// drawn where. For a view of value 1 at x 258, y 3 the result is 0xFF020328: 258 & 0xFF is 2, y is
// 3 and 1 * 40 is 0x28. The pattern repeats every 256 pixels in both directions, so a shift of
// exactly 256 cannot be seen.
uint32_t patternPixel(ltn_view_mode view, int x, int y) {
  return 0xFF000000u | (static_cast<uint32_t>(x & 0xFF) << 16) | (static_cast<uint32_t>(y & 0xFF) << 8) |
         (static_cast<uint32_t>(view) * 40u & 0xFFu);
}

}  // namespace fake

using fake::Call;
using fake::Text;
using fake::theEngine;

namespace fakeformats {

template <typename Format, typename Value>
ltn_result setValue(const char* name, Format* format, uint32_t attribute, Value value) {
  // The value is widened to int64_t so that bool and unsigned values are recorded through one
  // overload, and large unsigned values stay positive. A null format leaves here, before it is
  // dereferenced below.
  if (uint32_t code = (Call(name) << format << attribute << static_cast<int64_t>(value)).answer(format != nullptr)) {
    return code;
  }
  // A value set is no longer mixed.
  format->codes.erase(attribute);
  // Changes this format object only; theEngine.charValues and paraValues stay as they were, so a
  // format fetched later does not show the new value.
  format->values[attribute] = static_cast<uint32_t>(value);
  return 0;
}

template <typename Format, typename Value>
ltn_result getValue(const char* name, Format* format, uint32_t attribute, Value* value) {
  // Both pointers are checked here, and the wrappers that read into a local variable depend on it:
  // they pass null on when their own output pointer is null.
  if (uint32_t code = (Call(name) << format << attribute).answer(format != nullptr && value != nullptr)) return code;
  // Looked up before the value, so an attribute present in both maps is refused and *value is left
  // untouched.
  auto refused = format->codes.find(attribute);
  if (refused != format->codes.end()) return refused->second;
  auto found = format->values.find(attribute);
  *value = static_cast<Value>(found == format->values.end() ? 0 : found->second);
  return 0;
}

// Red goes into bits 16 to 23, green into 8 to 15 and blue into 0 to 7: red 0x12, green 0x34, blue
// 0x56 become 0x123456. Tests that script a colour in charValues must use this layout.
uint32_t packed(ofc_rgb_value c) { return (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue; }

// Reverses packed (). The casts keep the low eight bits of each shifted value, so 0x123456 >> 8 is
// 0x1234 and gives green 0x34; bits 24 to 31 are ignored.
ofc_rgb_value unpacked(uint32_t v) {
  return ofc_rgb_value{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

}  // namespace fakeformats

using fakeformats::getValue;
using fakeformats::packed;
using fakeformats::setValue;
using fakeformats::unpacked;

extern "C" {

// ---- Instance ----------------------------------------------------------------------------------

ltn_result ltn_get_file_instance(const uint16_t* font_folder, const uint16_t* base_working_folder, ltn_file** out) {
  if (uint32_t code =
          (Call("ltn_get_file_instance") << Text{font_folder} << Text{base_working_folder}).answer(out != nullptr)) {
    // On a scripted failure the caller gets a null handle instead of whatever the variable held
    // before.
    if (out != nullptr) *out = nullptr;
    return code;
  }
  // Counts successful gets, lowered again by the release, so a test can check that the two
  // balance.
  ++theEngine.instances;
  *out = fake::instance();
  return 0;
}

void ltn_release_file_instance(ltn_file** file) {
  (Call("ltn_release_file_instance") << (file != nullptr ? *file : nullptr)).answer(true);
  // The caller's handle is cleared after the count is lowered, so a second release through the
  // same variable is recorded but not counted.
  if (file != nullptr && *file != nullptr) {
    --theEngine.instances;
    *file = nullptr;
  }
}

ltn_result ltn_get_version(uint16_t* version, uint32_t version_capacity, uint32_t* version_needed, uint16_t* build,
                           uint32_t build_capacity, uint32_t* build_needed) {
  // Only the capacities are recorded, not the buffers. A null buffer is accepted, as giveText ()
  // then just reports the size needed: 4 for the version and 2 for the build.
  if (uint32_t code = (Call("ltn_get_version") << version_capacity << build_capacity).answer(true)) return code;
  uint32_t result = fake::giveText(u"1.0", version, version_capacity, version_needed);
  // The build text is written only if the version text succeeded; otherwise build and build_needed
  // are left alone.
  return result != 0 ? result : fake::giveText(u"1", build, build_capacity, build_needed);
}

// Keeps one callback of each of the two handled types, the latest registration replacing the
// earlier. Other types are recorded and answered with 0 but not stored.
ltn_result ltn_file_register_callback(ltn_file* file, ltn_callback_type type, ltn_callback function, void* user_data) {
  if (uint32_t code = (Call("ltn_file_register_callback") << file << type << reinterpret_cast<void*>(function)
                                                         << user_data)
                          .answer(file != nullptr && function != nullptr)) {
    return code;
  }
  if (type == LTN_CALLBACK_CURSOR_CHANGE) {
    // The generic pointer is cast back to its real signature before it is stored, as calling a
    // function through another type is undefined. A test fires the event by calling the stored
    // pointer with the stored user_data.
    fake::theEngine.cursorChange = reinterpret_cast<ltn_cursor_change_callback>(function);
    fake::theEngine.cursorChangeData = user_data;
  } else if (type == LTN_CALLBACK_INVALIDATE_RECT) {
    fake::theEngine.invalidateRect = reinterpret_cast<ltn_invalidate_rect_callback>(function);
    fake::theEngine.invalidateRectData = user_data;
  }
  return 0;
}

// ---- Files -------------------------------------------------------------------------------------

ltn_result ltn_file_open_file(ltn_file* file, const uint16_t* path, const uint16_t* password,
                              ltn_file_signature* signature, ltn_file_format_type* format) {
  // The path is recorded but the file system is never touched, so a failed open has to be scripted
  // with setCode ().
  if (uint32_t code = (Call("ltn_file_open_file") << file << Text{path} << Text{password} << signature << format)
                          .answer(file != nullptr && path != nullptr)) {
    return code;
  }
  // Signature and format are optional outputs. The format is the same whatever the path's
  // extension.
  if (signature != nullptr) *signature = theEngine.signature;
  if (format != nullptr) *format = LTN_FORMAT_WORD_97;
  return 0;
}

ltn_result ltn_file_create_file(ltn_file* file, const uint16_t* path, ltn_file_format_type format,
                                ltn_file_signature* signature) {
  if (uint32_t code = (Call("ltn_file_create_file") << file << Text{path} << format << signature)
                          .answer(file != nullptr && path != nullptr)) {
    return code;
  }
  if (signature != nullptr) *signature = theEngine.signature;
  return 0;
}

// A null file is accepted and recorded as "null", unlike in the other file calls, which answer
// kNullPointer.
ltn_result ltn_file_close_file(ltn_file* file) { return (Call("ltn_file_close_file") << file).answer(true); }

ltn_result ltn_file_save_file(ltn_file* file, ltn_file_signature* signature) {
  if (uint32_t code = (Call("ltn_file_save_file") << file << signature).answer(file != nullptr)) return code;
  if (signature != nullptr) *signature = theEngine.signature;
  return 0;
}

ltn_result ltn_file_save_file_as(ltn_file* file, const uint16_t* path, bool is_new_file, ltn_file_format_type format,
                                 ltn_file_signature* signature) {
  if (uint32_t code = (Call("ltn_file_save_file_as") << file << Text{path} << is_new_file << format << signature)
                          .answer(file != nullptr && path != nullptr)) {
    return code;
  }
  if (signature != nullptr) *signature = theEngine.signature;
  return 0;
}

// Reports the scripted flag only: editing calls do not set it and saving does not clear it.
ltn_result ltn_file_is_file_changed(ltn_file* file, bool* changed) {
  if (uint32_t code =
          (Call("ltn_file_is_file_changed") << file << changed).answer(file != nullptr && changed != nullptr)) {
    return code;
  }
  *changed = theEngine.fileChanged;
  return 0;
}

// One scripted answer serves all edit types; the type asked about is found in the record.
ltn_result ltn_file_is_edit_type_possible(ltn_file* file, ltn_conditional_edit_type type, bool* possible) {
  if (uint32_t code = (Call("ltn_file_is_edit_type_possible") << file << type << possible)
                          .answer(file != nullptr && possible != nullptr)) {
    return code;
  }
  *possible = theEngine.editPossible;
  return 0;
}

// ---- Document properties -----------------------------------------------------------------------

ltn_result ltn_file_get_document_author(ltn_file* file, uint16_t* buffer, uint32_t capacity, uint32_t* needed) {
  if (uint32_t code = (Call("ltn_file_get_document_author") << file << buffer << capacity).answer(file != nullptr)) {
    return code;
  }
  return fake::giveText(u"Author", buffer, capacity, needed);
}

ltn_result ltn_file_get_document_description(ltn_file* file, uint16_t* buffer, uint32_t capacity, uint32_t* needed) {
  if (uint32_t code =
          (Call("ltn_file_get_document_description") << file << buffer << capacity).answer(file != nullptr)) {
    return code;
  }
  return fake::giveText(u"Description", buffer, capacity, needed);
}

ltn_result ltn_file_get_document_creation_date(ltn_file* file, int32_t* time) {
  if (uint32_t code =
          (Call("ltn_file_get_document_creation_date") << file).answer(file != nullptr && time != nullptr)) {
    return code;
  }
  *time = 0;
  return 0;
}

ltn_result ltn_file_get_document_last_saved_date(ltn_file* file, int32_t* time) {
  if (uint32_t code =
          (Call("ltn_file_get_document_last_saved_date") << file).answer(file != nullptr && time != nullptr)) {
    return code;
  }
  *time = 0;
  return 0;
}

// ---- Pagination and rendering ------------------------------------------------------------------

ltn_result ltn_file_initialize_word_wrap_pagination(ltn_file* file, const ltn_pagination_settings* settings,
                                                    int32_t chunk, ltn_pagination** out) {
  Call call("ltn_file_initialize_word_wrap_pagination");
  call << file;
  // The settings are spelled out in the order width, view mode mask, height, dpi, followed by the
  // chunk. With null settings these words are missing from the line and the call is refused.
  if (settings != nullptr) call << settings->width << settings->viewModeMask << settings->height << settings->dpi;
  // The counter below moves on only after this check, so a failed call uses up no pagination: the
  // next successful one gets the index this one would have had. After index 15 the handles start
  // again at 0.
  if (uint32_t code = (call << chunk).answer(file != nullptr && settings != nullptr && out != nullptr)) return code;
  *out = fake::pagination(fake::nextPagination++ % fake::kPaginations);
  return 0;
}

ltn_result ltn_release_pagination(ltn_pagination** pagination) {
  // The handle is recorded before it is cleared below. Clearing happens even when a code is
  // scripted, and the code is still returned.
  uint32_t code = (Call("ltn_release_pagination") << (pagination != nullptr ? *pagination : nullptr)).answer(true);
  if (pagination != nullptr) *pagination = nullptr;
  return code;
}

ltn_result ltn_pagination_process_chunk(ltn_pagination* pagination, uint32_t* progress) {
  if (uint32_t code = (Call("ltn_pagination_process_chunk") << pagination).answer(pagination != nullptr)) return code;
  // Written before the chunk hook runs. The hook receives the same pointer, which may be null, and
  // can put its own progress there; its return value becomes the result of the call.
  if (progress != nullptr) *progress = theEngine.progress;
  return theEngine.chunk ? theEngine.chunk(pagination, progress) : 0;
}

ltn_result ltn_pagination_get_view_height(ltn_pagination* pagination, ltn_view_mode view, int32_t* height) {
  if (uint32_t code = (Call("ltn_pagination_get_view_height") << pagination << view)
                          .answer(pagination != nullptr && height != nullptr)) {
    return code;
  }
  *height = theEngine.viewHeight;
  return 0;
}

// Paints the test pattern into part of a buffer that is width pixels wide, with x and y as the
// position of the buffer's top left corner in the view. The clip rectangle is in buffer
// coordinates, and pixels outside it are not touched.
ltn_result ltn_pagination_render(ltn_pagination* pagination, ltn_view_mode view, int32_t x, int32_t y, void* buffer,
                                 int32_t width, int32_t height, const ofc_rect* rect) {
  if (uint32_t code = (Call("ltn_pagination_render") << pagination << view << x << y << width << height << rect)
                          .answer(pagination != nullptr && buffer != nullptr)) {
    return code;
  }
  // Without a rectangle the whole buffer is painted.
  ofc_rect clip = rect != nullptr ? *rect : ofc_rect{0, 0, width, height};
  // The clip must lie fully inside the buffer, otherwise nothing is written. In a buffer 100 wide,
  // a clip at x 90 may be 10 wide but not 11. An empty clip passes and paints nothing.
  if (width <= 0 || height <= 0 || clip.x < 0 || clip.y < 0 || clip.width < 0 || clip.height < 0 ||
      clip.x + clip.width > width || clip.y + clip.height > height) {
    return fake::kBadRectangle;
  }
  auto* pixels = static_cast<uint32_t*>(buffer);
  for (int row = clip.y; row < clip.y + clip.height; ++row) {
    for (int col = clip.x; col < clip.x + clip.width; ++col) {
      // Rows are width apart with no padding. With x 10, width 100, row 2 and col 5, element 205
      // gets the colour for view position 15, y + 2. As the colour depends on the view position, a
      // partial repaint gives the same pixels as a full one.
      pixels[static_cast<size_t>(row) * width + col] = fake::patternPixel(view, x + col, y + row);
    }
  }
  return 0;
}

ltn_result ltn_pagination_get_cursor_location(ltn_pagination* pagination, ltn_view_mode* view, ofc_rect* rect) {
  if (uint32_t code = (Call("ltn_pagination_get_cursor_location") << pagination).answer(pagination != nullptr)) {
    return code;
  }
  // Either output may be null when the caller wants just the other.
  if (view != nullptr) *view = theEngine.cursorView;
  if (rect != nullptr) *rect = theEngine.cursor;
  return 0;
}

ltn_result ltn_pagination_get_character_offset_at_point(ltn_pagination* pagination, ltn_view_mode view, int32_t x,
                                                        int32_t y, uint32_t* offset) {
  if (uint32_t code = (Call("ltn_pagination_get_character_offset_at_point") << pagination << view << x << y)
                          .answer(pagination != nullptr && offset != nullptr)) {
    return code;
  }
  *offset = theEngine.offsetAtPoint;
  return 0;
}

// Writes at most three rectangles, so rects needs room for three whenever the test may script that
// many. *count is purely an output: its incoming value is not read as a capacity.
ltn_result ltn_pagination_locate_character_range(ltn_pagination* pagination, ltn_view_mode view, uint32_t start,
                                                 uint32_t end, ofc_rect* rects, uint32_t* count) {
  if (uint32_t code = (Call("ltn_pagination_locate_character_range") << pagination << view << start << end)
                          .answer(pagination != nullptr && rects != nullptr && count != nullptr)) {
    return code;
  }
  *count = static_cast<uint32_t>(std::min<size_t>(3, theEngine.rangeRects.size()));
  std::copy_n(theEngine.rangeRects.begin(), *count, rects);
  return 0;
}

ltn_result ltn_pagination_get_click_info(ltn_pagination* pagination, ltn_view_mode view, int32_t x, int32_t y,
                                         ltn_click_info** info) {
  if (uint32_t code = (Call("ltn_pagination_get_click_info") << pagination << view << x << y)
                          .answer(pagination != nullptr && info != nullptr)) {
    return code;
  }
  // For an external link the target carries the address of the text inside theEngine.linkText. It
  // is set anew at each call because changing linkText can move its storage, so the pointer is
  // good only until the text changes.
  if (theEngine.click.kind == LTN_CLICK_EXTERNAL_HYPERLINK) {
    theEngine.click.target = reinterpret_cast<uintptr_t>(theEngine.linkText.c_str());
  }
  *info = &theEngine.click;
  return 0;
}

// ---- Selection and editing ---------------------------------------------------------------------

ltn_result ltn_pagination_mouse_down(ltn_pagination* pagination, ltn_view_mode view, ltn_mouse_flags flags, int32_t x,
                                     int32_t y, bool* changed) {
  // Mouse down and mouse move report a change, mouse up reports none. These are fixed answers: the
  // selection in theEngine does not follow the mouse.
  if (uint32_t code = (Call("ltn_pagination_mouse_down") << pagination << view << flags << x << y)
                          .answer(pagination != nullptr && changed != nullptr)) {
    return code;
  }
  *changed = true;
  return 0;
}

ltn_result ltn_pagination_mouse_move(ltn_pagination* pagination, int32_t x, int32_t y, bool* changed) {
  if (uint32_t code = (Call("ltn_pagination_mouse_move") << pagination << x << y)
                          .answer(pagination != nullptr && changed != nullptr)) {
    return code;
  }
  *changed = true;
  return 0;
}

ltn_result ltn_pagination_mouse_up(ltn_pagination* pagination, int32_t x, int32_t y, bool* changed) {
  if (uint32_t code = (Call("ltn_pagination_mouse_up") << pagination << x << y)
                          .answer(pagination != nullptr && changed != nullptr)) {
    return code;
  }
  *changed = false;
  return 0;
}

ltn_result ltn_pagination_move_insertion_point(ltn_pagination* pagination, ltn_move_direction_type direction,
                                               ltn_navigation_flags flags) {
  return (Call("ltn_pagination_move_insertion_point") << pagination << direction << flags)
      .answer(pagination != nullptr);
}

ltn_result ltn_file_get_selection(ltn_file* file, ltn_view_mode* view, uint32_t* start, uint32_t* end,
                                  int32_t* textbox_id) {
  if (uint32_t code = (Call("ltn_file_get_selection") << file).answer(file != nullptr)) return code;
  // Each output is optional, and the values are those the test scripted. The text box id is 0 in
  // all cases.
  if (view != nullptr) *view = theEngine.selectionView;
  if (start != nullptr) *start = theEngine.selectionStart;
  if (end != nullptr) *end = theEngine.selectionEnd;
  if (textbox_id != nullptr) *textbox_id = 0;
  return 0;
}

ltn_result ltn_file_set_highlight_color(ltn_file* file, const ofc_rgb_value* color) {
  Call call("ltn_file_set_highlight_color");
  call << file;
  // A null colour adds no words to the line, and the call is then refused.
  if (color != nullptr) call << color->red << color->green << color->blue;
  return call.answer(file != nullptr && color != nullptr);
}

ltn_result ltn_file_enter_text(ltn_file* file, const uint16_t* text) {
  // The text goes into the record and nowhere else; no document content is kept.
  return (Call("ltn_file_enter_text") << file << Text{text}).answer(file != nullptr && text != nullptr);
}

ltn_result ltn_file_enter_control_character(ltn_file* file, ltn_control_char character, bool flag) {
  return (Call("ltn_file_enter_control_character") << file << character << flag).answer(file != nullptr);
}

ltn_result ltn_file_undo(ltn_file* file) { return (Call("ltn_file_undo") << file).answer(file != nullptr); }

ltn_result ltn_file_redo(ltn_file* file) { return (Call("ltn_file_redo") << file).answer(file != nullptr); }

namespace {

// Writes the copied text, when a test gave one, into the plain-text entry of the exchange list.
void writeCopiedText(uint32_t count, const ltn_clipboard* clipboards) {
  if (theEngine.copiedText.isEmpty()) return;
  for (uint32_t i = 0; i < count; ++i) {
    // Entries of other formats are passed over, and one whose file cannot be opened is skipped
    // without failing the cut or copy.
    if (clipboards[i].format != 0 || clipboards[i].path == nullptr) continue;
    QFile exchange(QString::fromUtf16(clipboards[i].path));
    if (!exchange.open(QIODevice::WriteOnly | QIODevice::Truncate)) continue;
    // Raw UTF-16 in the machine's byte order, with neither a byte order mark nor a terminator.
    // Each unit takes two bytes, so "abc" writes 6.
    exchange.write(reinterpret_cast<const char*>(theEngine.copiedText.utf16()), theEngine.copiedText.size() * 2);
  }
}

}  // namespace

ltn_result ltn_file_cut(ltn_file* file, uint32_t count, const ltn_clipboard* clipboards) {
  if (uint32_t code =
          (Call("ltn_file_cut") << file << count << clipboards).answer(file != nullptr && clipboards != nullptr)) {
    return code;
  }
  // Reached only after a code of 0, so a scripted failure leaves the exchange files untouched.
  writeCopiedText(count, clipboards);
  return 0;
}

ltn_result ltn_file_copy(ltn_file* file, uint32_t count, const ltn_clipboard* clipboards) {
  if (uint32_t code =
          (Call("ltn_file_copy") << file << count << clipboards).answer(file != nullptr && clipboards != nullptr)) {
    return code;
  }
  writeCopiedText(count, clipboards);
  return 0;
}

ltn_result ltn_file_paste(ltn_file* file, const ltn_clipboard* clipboard) {
  Call call("ltn_file_paste");
  call << file;
  // Only format and path are recorded; the exchange file is not read.
  if (clipboard != nullptr) call << clipboard->format << Text{clipboard->path};
  return call.answer(file != nullptr && clipboard != nullptr);
}

ltn_result ltn_file_increase_indent(ltn_file* file) {
  return (Call("ltn_file_increase_indent") << file).answer(file != nullptr);
}

ltn_result ltn_file_decrease_indent(ltn_file* file) {
  return (Call("ltn_file_decrease_indent") << file).answer(file != nullptr);
}

// ---- Find and replace --------------------------------------------------------------------------

ltn_result ltn_file_initialize_find_replace(ltn_file* file, ltn_find_procedure_flags flags, uint32_t start) {
  return (Call("ltn_file_initialize_find_replace") << file << flags << start).answer(file != nullptr);
}

ltn_result ltn_file_set_find_replace_parameters(ltn_file* file, const uint16_t* find, const uint16_t* replace,
                                                ltn_find_replace_flags flags) {
  // A null replacement is allowed, which suits a plain search; a null find text is refused.
  return (Call("ltn_file_set_find_replace_parameters") << file << Text{find} << Text{replace} << flags)
      .answer(file != nullptr && find != nullptr);
}

ltn_result ltn_file_find_next(ltn_file* file, ltn_find_status* status) {
  if (uint32_t code = (Call("ltn_file_find_next") << file).answer(file != nullptr && status != nullptr)) return code;
  // The hook runs before the status is read, so it can change findStatus and let successive calls
  // report different results.
  if (theEngine.findStep) theEngine.findStep();
  *status = theEngine.findStatus;
  return 0;
}

ltn_result ltn_file_replace(ltn_file* file, ltn_find_status* status) {
  if (uint32_t code = (Call("ltn_file_replace") << file).answer(file != nullptr && status != nullptr)) return code;
  if (theEngine.findStep) theEngine.findStep();
  *status = theEngine.findStatus;
  return 0;
}

ltn_result ltn_file_do_replace_all(ltn_file* file, ltn_find_status* status, uint32_t* replaced) {
  if (uint32_t code = (Call("ltn_file_do_replace_all") << file)
                          .answer(file != nullptr && status != nullptr && replaced != nullptr)) {
    return code;
  }
  // The same hook as for a single find step, run once for the whole replacement; it may set both
  // findStatus and replaced.
  if (theEngine.findStep) theEngine.findStep();
  *status = theEngine.findStatus;
  *replaced = theEngine.replaced;
  return 0;
}

ltn_result ltn_file_end_find_replace(ltn_file* file) {
  return (Call("ltn_file_end_find_replace") << file).answer(file != nullptr);
}

ltn_result ltn_file_get_default_find_string(ltn_file* file, uint16_t* buffer, uint32_t capacity, uint32_t* needed) {
  if (uint32_t code =
          (Call("ltn_file_get_default_find_string") << file << buffer << capacity).answer(file != nullptr)) {
    return code;
  }
  // The temporary string lives until the end of this statement, long enough for giveText () to
  // copy from it.
  return fake::giveText(fake::units(theEngine.defaultFindString), buffer, capacity, needed);
}

// ---- Character formats -------------------------------------------------------------------------

ltn_result ltn_file_get_character_format(ltn_file* file, ltn_char_format** out) {
  if (uint32_t code = (Call("ltn_file_get_character_format") << file).answer(file != nullptr && out != nullptr)) {
    if (out != nullptr) *out = nullptr;
    return code;
  }
  *out = new ltn_char_format{theEngine.charValues, theEngine.charCodes};
  ++theEngine.liveCharFormats;
  return 0;
}

// Records that a format was applied but does not copy it into theEngine, so the next get still
// returns the scripted values.
ltn_result ltn_file_set_character_format(ltn_file* file, ltn_char_format* format) {
  return (Call("ltn_file_set_character_format") << file << format).answer(file != nullptr && format != nullptr);
}

ltn_result ltn_release_character_format(ltn_char_format** format) {
  (Call("ltn_release_character_format") << (format != nullptr ? *format : nullptr)).answer(true);
  // Clearing the caller's pointer makes a repeated release harmless to both the memory and the
  // counter. The code from answer () is not used, so this call cannot be made to fail by script.
  if (format != nullptr && *format != nullptr) {
    delete *format;
    *format = nullptr;
    --theEngine.liveCharFormats;
  }
  return 0;
}

ltn_result ltn_char_format_set_boolean_value(ltn_char_format* format, ltn_char_format_attribute attribute, bool value) {
  return setValue("ltn_char_format_set_boolean_value", format, attribute, value);
}

ltn_result ltn_char_format_get_boolean_value(ltn_char_format* format, ltn_char_format_attribute attribute,
                                             bool* value) {
  uint32_t v = 0;
  // Reads into a 32-bit local, as getValue () stores numbers. Passing null on when value is null
  // makes getValue () refuse the call, so the write below happens only with a valid pointer.
  uint32_t code = getValue("ltn_char_format_get_boolean_value", format, attribute, value != nullptr ? &v : nullptr);
  // Any nonzero number counts as true, so a scripted 2 reads as true.
  if (code == 0) *value = v != 0;
  return code;
}

ltn_result ltn_char_format_set_uint_value(ltn_char_format* format, ltn_char_format_attribute attribute,
                                          uint32_t value) {
  return setValue("ltn_char_format_set_uint_value", format, attribute, value);
}

ltn_result ltn_char_format_get_uint_value(ltn_char_format* format, ltn_char_format_attribute attribute,
                                          uint32_t* value) {
  return getValue("ltn_char_format_get_uint_value", format, attribute, value);
}

ltn_result ltn_char_format_set_rgb_value(ltn_char_format* format, ltn_char_format_attribute attribute,
                                         ofc_rgb_value value) {
  // The colour is recorded in its packed form: the line shows one number, not three components.
  return setValue("ltn_char_format_set_rgb_value", format, attribute, packed(value));
}

ltn_result ltn_char_format_get_rgb_value(ltn_char_format* format, ltn_char_format_attribute attribute,
                                         ofc_rgb_value* value) {
  uint32_t v = 0;
  uint32_t code = getValue("ltn_char_format_get_rgb_value", format, attribute, value != nullptr ? &v : nullptr);
  // A colour that was never set comes back as 0 and unpacks to black.
  if (code == 0) *value = unpacked(v);
  return code;
}

// ---- Paragraph formats -------------------------------------------------------------------------

ltn_result ltn_file_get_paragraph_format(ltn_file* file, ltn_para_format** out) {
  if (uint32_t code = (Call("ltn_file_get_paragraph_format") << file).answer(file != nullptr && out != nullptr)) {
    if (out != nullptr) *out = nullptr;
    return code;
  }
  *out = new ltn_para_format{theEngine.paraValues, theEngine.paraCodes};
  ++theEngine.liveParaFormats;
  return 0;
}

ltn_result ltn_file_set_paragraph_format(ltn_file* file, ltn_para_format* format) {
  return (Call("ltn_file_set_paragraph_format") << file << format).answer(file != nullptr && format != nullptr);
}

ltn_result ltn_release_paragraph_format(ltn_para_format** format) {
  (Call("ltn_release_paragraph_format") << (format != nullptr ? *format : nullptr)).answer(true);
  if (format != nullptr && *format != nullptr) {
    delete *format;
    *format = nullptr;
    --theEngine.liveParaFormats;
  }
  return 0;
}

ltn_result ltn_para_format_set_uint_value(ltn_para_format* format, ltn_para_format_attribute attribute,
                                          uint32_t value) {
  return setValue("ltn_para_format_set_uint_value", format, attribute, value);
}

ltn_result ltn_para_format_get_uint_value(ltn_para_format* format, ltn_para_format_attribute attribute,
                                          uint32_t* value) {
  return getValue("ltn_para_format_get_uint_value", format, attribute, value);
}

// ---- Fonts -------------------------------------------------------------------------------------

ltn_result ltn_file_get_num_fonts(ltn_file* file, uint32_t* count) {
  if (uint32_t code = (Call("ltn_file_get_num_fonts") << file).answer(file != nullptr && count != nullptr)) return code;
  *count = static_cast<uint32_t>(theEngine.fonts.size());
  return 0;
}

ltn_result ltn_file_get_font_name(ltn_file* file, uint32_t index, uint16_t* buffer, uint32_t capacity,
                                  uint32_t* needed) {
  if (uint32_t code = (Call("ltn_file_get_font_name") << file << index << buffer << capacity).answer(file != nullptr)) {
    return code;
  }
  // Checked after the call is recorded and any scripted code returned. With two fonts, indexes 0
  // and 1 are valid and 2 is refused; an empty list refuses every index.
  if (index >= theEngine.fonts.size()) {
    return fake::kInvalidArgument;
  }
  return fake::giveText(fake::units(theEngine.fonts[index]), buffer, capacity, needed);
}

}  // extern "C"
