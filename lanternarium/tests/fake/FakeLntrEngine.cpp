/*
 * Answers the engine's C entry points from memory, so that tests can drive the program without
 * real slides. Each entry point streams its arguments into a Call, whose answer() stores the line
 * and gives a code; a code other than 0 is returned at once, before outputs or state are touched.
 * Otherwise the entry point works on one shared Engine, which tests fill through engine() and the
 * setters, and on the path of the open document, which save and save-as need. A render paints the
 * buffer attached earlier, so lntr_file_set_view_buffer has to come first.
 */
#include "lanternarium/tests/fake/FakeLntrEngine.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "framework/tests/support/FakeCallLine.h"

// Gives the handle type a body so that one object can exist and have an address. Handles are
// compared by that address; nothing here reads id.
struct lntr_engine {
  int id;
};

namespace fake {

namespace {

const uint32_t kNullPointer = 0x07370003;
const uint32_t kInvalidArgument = 0x07370004;
const uint32_t kFileNotFound = 0x07370105;
const uint32_t kFileExists = 0x07370106;

// Recursive because lntr_file_set_view_buffer holds it while answer() locks it again on the same
// thread; a plain mutex would deadlock there.
std::recursive_mutex recordMutex;
std::vector<std::string> record;
Engine theEngine;
lntr_engine theFile{1};
// The path a plain save writes to. Open, create and save-as set it once they have succeeded, so a
// refused one keeps the former path.
QString openPath;

using Text = officina::test::FakeText;

// One call being recorded: the arguments are appended in order, then answer () stores the line
// and gives the code to return (0: go on).
class Call : public officina::test::FakeCallLine<Call> {
 public:
  using FakeCallLine::FakeCallLine;
  using FakeCallLine::operator<<;

  // Writes a fixed word instead of an address, so recorded lines compare equal from run to run. A
  // handle that is not the fake's also reads "file"; isEngine tells them apart.
  Call& operator<<(lntr_file_instance file) { return word(file == nullptr ? "null" : "file"); }

  // given: the handle and the pointers the entry point needs are there.
  uint32_t answer(bool given) {
    std::lock_guard<std::recursive_mutex> lock(recordMutex);
    // Stored before the checks below, so refused and scripted calls show up in the record too.
    record.push_back(text());
    // A missing handle or pointer wins over a scripted code.
    if (!given) {
      return kNullPointer;
    }
    auto scripted = theEngine.codes.find(name());
    return scripted == theEngine.codes.end() ? 0 : scripted->second;
  }
};

// Null and foreign handles both fail here, and the entry points then answer kNullPointer.
bool isEngine(lntr_file_instance file) { return file == &theFile; }

// Sizes count UTF-16 units with the closing zero. For "Ada", needed becomes 4; a capacity of 3
// copies min(2, 3) = 2 units, giving "Ad" and the zero, and still returns 0. A caller sees the cut
// only by comparing needed with its capacity.
uint32_t giveText(const QString& text, uint16_t* buffer, int32_t capacity, int32_t* needed) {
  if (needed != nullptr) {
    *needed = text.size() + 1;
  }
  // A null buffer is a plain question for the size, so it succeeds whatever the capacity.
  if (buffer == nullptr) {
    return 0;
  }
  // Not even the closing zero would fit, and the count below would turn negative.
  if (capacity < 1) {
    return kInvalidArgument;
  }
  const int n = std::min(capacity - 1, text.size());
  std::memcpy(buffer, text.utf16(), static_cast<size_t>(n) * sizeof(uint16_t));
  buffer[n] = 0;
  return 0;
}

// The document as the fake writes it.
uint32_t writeDocument(const QString& path) {
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    return kFileNotFound;
  }
  const QByteArray text = QString("presentation %1 slides").arg(theEngine.slideCount).toUtf8();
  // QFile buffers its writes, so a full disk may show only at the flush; both the byte count and
  // the flush must succeed.
  return out.write(text) == text.size() && out.flush() ? 0 : 0x07370107;
}

}  // namespace

// Hands out the live object without taking the lock, so writes through it must not overlap with
// calls from render threads.
Engine& engine() { return theEngine; }

void setCode(const std::string& name, uint32_t code) {
  std::lock_guard<std::recursive_mutex> lock(recordMutex);
  // The code answers each later call of that name until it is erased or reset. Scripting 0 has the
  // same effect as scripting nothing.
  theEngine.codes[name] = code;
}

void eraseCode(const std::string& name) {
  std::lock_guard<std::recursive_mutex> lock(recordMutex);
  theEngine.codes.erase(name);
}

void reset() {
  std::lock_guard<std::recursive_mutex> lock(recordMutex);
  // Assigned in place, so references from engine() and the handle from instance() stay valid. The
  // render hook, the attached buffers and the scripted codes go as well.
  theEngine = Engine();
  openPath.clear();
  record.clear();
}

std::vector<std::string> calls() {
  std::lock_guard<std::recursive_mutex> lock(recordMutex);
  // A copy, so the caller can walk through it while render threads go on adding lines.
  return record;
}

void clearCalls() {
  std::lock_guard<std::recursive_mutex> lock(recordMutex);
  record.clear();
}

std::vector<std::string> callsOf(const std::string& name) {
  std::vector<std::string> found;
  for (const std::string& line : calls()) {
    // The blank after the name keeps longer names out: "lntr_file_save_file" must not match a line
    // of "lntr_file_save_file_as". The bare name covers calls recorded without arguments.
    if (line == name || line.rfind(name + " ", 0) == 0) {
      found.push_back(line);
    }
  }
  return found;
}

lntr_file_instance instance() { return &theFile; }

// Steps the hue by 37 degrees a slide: slide 1 has 37, slide 10 has 370 % 360 = 10. As 37 and 360
// share no factor, hues repeat only after 360 slides.
QColor slideColour(int32_t slide) { return QColor::fromHsv((slide * 37) % 360, 200, 220); }

void setRender(std::function<uint32_t(int32_t)> render) {
  std::lock_guard<std::recursive_mutex> lock(recordMutex);
  theEngine.render = std::move(render);
}

void* attachedViewBuffer() {
  std::lock_guard<std::recursive_mutex> lock(recordMutex);
  return theEngine.viewBuffer;
}

}  // namespace fake

using fake::Call;
using fake::Text;
using fake::theEngine;
using fake::theFile;

extern "C" {

lntr_result lntr_get_file_instance(const uint16_t* fontFolder, const uint16_t* workingFolder,
                                   lntr_file_instance* out) {
  if (uint32_t code = (Call("lntr_get_file_instance") << Text{fontFolder} << Text{workingFolder}).answer(out != nullptr)) {
    return code;
  }
  // Each request gets the same handle but counts separately, so a balanced run of requests and
  // releases ends at 0.
  ++theEngine.instances;
  *out = &theFile;
  return 0;
}

void lntr_release_file_instance(lntr_file_instance* instance) {
  (Call("lntr_release_file_instance") << (instance != nullptr ? *instance : nullptr)).answer(true);
  // Nulling the caller's variable makes a second release through it harmless to the count.
  if (instance != nullptr && fake::isEngine(*instance)) {
    --theEngine.instances;
    *instance = nullptr;
  }
}

lntr_result lntr_get_version(uint16_t* version, int32_t versionCapacity, int32_t* versionNeeded, uint16_t* build,
                             int32_t buildCapacity, int32_t* buildNeeded) {
  if (uint32_t code = (Call("lntr_get_version") << versionCapacity << buildCapacity).answer(true)) return code;
  uint32_t code = fake::giveText("2.4.0.138", version, versionCapacity, versionNeeded);
  // The build text is given only once the version text was accepted. Null buffers for both ask for
  // the two sizes in one call: 10 and 4.
  return code != 0 ? code : fake::giveText("138", build, buildCapacity, buildNeeded);
}

// Only recorded: the remembered path and the instance count stay as they are.
void lntr_close_file(lntr_file_instance file) { (Call("lntr_close_file") << file).answer(true); }

lntr_result lntr_file_open_file(lntr_file_instance file, const uint16_t* path, const uint16_t* password,
                                lntr_file_signature* signature, lntr_file_format_type* format) {
  if (uint32_t code = (Call("lntr_file_open_file") << file << Text{path} << Text{password})
                          .answer(fake::isEngine(file) && path != nullptr)) {
    return code;
  }
  const QString name = QString::fromUtf16(path);
  // A folder is refused as well as a missing path.
  if (!QFileInfo(name).isFile()) {
    return fake::kFileNotFound;
  }
  fake::openPath = name;
  if (signature != nullptr) *signature = theEngine.signature;
  if (format != nullptr) *format = theEngine.openedFormat;
  return 0;
}

lntr_result lntr_file_create_file(lntr_file_instance file, const uint16_t* path, lntr_file_format_type format,
                                  lntr_file_signature* signature) {
  if (uint32_t code = (Call("lntr_file_create_file") << file << Text{path} << format)
                          .answer(fake::isEngine(file) && path != nullptr && signature != nullptr)) {
    return code;
  }
  const QString name = QString::fromUtf16(path);
  if (QFileInfo::exists(name)) {
    return fake::kFileExists;
  }
  if (uint32_t code = fake::writeDocument(name)) return code;
  fake::openPath = name;
  *signature = theEngine.signature;
  return 0;
}

lntr_result lntr_file_save_file(lntr_file_instance file, lntr_file_signature* signature) {
  if (uint32_t code = (Call("lntr_file_save_file") << file).answer(fake::isEngine(file))) return code;
  if (uint32_t code = fake::writeDocument(fake::openPath)) return code;
  // Cleared only after the write succeeded, so a failed save leaves the document marked as
  // changed.
  theEngine.fileChanged = false;
  if (signature != nullptr) *signature = theEngine.signature;
  return 0;
}

lntr_result lntr_file_save_file_as(lntr_file_instance file, const uint16_t* path, bool deleteOld,
                                   lntr_file_signature* signature) {
  if (uint32_t code = (Call("lntr_file_save_file_as") << file << Text{path} << deleteOld)
                          .answer(fake::isEngine(file) && path != nullptr)) {
    return code;
  }
  const QString name = QString::fromUtf16(path);
  if (QFileInfo::exists(name)) {
    return fake::kFileExists;
  }
  if (uint32_t code = fake::writeDocument(name)) return code;
  // openPath must still hold the old path here, and the new file is already written, so a failed
  // write never costs the old document.
  if (deleteOld) QFile::remove(fake::openPath);
  fake::openPath = name;
  theEngine.fileChanged = false;
  if (signature != nullptr) *signature = theEngine.signature;
  return 0;
}

lntr_result lntr_file_is_file_changed(lntr_file_instance file, bool* changed) {
  if (uint32_t code = (Call("lntr_file_is_file_changed") << file).answer(fake::isEngine(file) && changed != nullptr)) {
    return code;
  }
  *changed = theEngine.fileChanged;
  return 0;
}

lntr_result lntr_get_document_author(lntr_file_instance file, uint16_t* buffer, int32_t capacity, int32_t* needed) {
  // The buffer is recorded as null or not, which tells a question for the size from the fetch that
  // follows.
  if (uint32_t code = (Call("lntr_get_document_author") << file << buffer << capacity).answer(fake::isEngine(file))) {
    return code;
  }
  return fake::giveText(theEngine.author, buffer, capacity, needed);
}

lntr_result lntr_get_document_description(lntr_file_instance file, uint16_t* buffer, int32_t capacity,
                                          int32_t* needed) {
  if (uint32_t code =
          (Call("lntr_get_document_description") << file << buffer << capacity).answer(fake::isEngine(file))) {
    return code;
  }
  return fake::giveText(theEngine.description, buffer, capacity, needed);
}

lntr_result lntr_get_document_creation_date(lntr_file_instance file, long* date) {
  if (uint32_t code = (Call("lntr_get_document_creation_date") << file).answer(fake::isEngine(file) && date)) {
    return code;
  }
  *date = theEngine.created;
  return 0;
}

lntr_result lntr_get_document_last_saved_date(lntr_file_instance file, long* date) {
  if (uint32_t code = (Call("lntr_get_document_last_saved_date") << file).answer(fake::isEngine(file) && date)) {
    return code;
  }
  *date = theEngine.lastSaved;
  return 0;
}

lntr_result lntr_get_slide_count(lntr_file_instance file, int32_t* count) {
  if (uint32_t code = (Call("lntr_get_slide_count") << file).answer(fake::isEngine(file) && count != nullptr)) {
    return code;
  }
  *count = theEngine.slideCount;
  return 0;
}

lntr_result lntr_get_slide_title(lntr_file_instance file, int32_t slide, uint16_t* buffer, int32_t capacity,
                                 int32_t* needed) {
  if (uint32_t code =
          (Call("lntr_get_slide_title") << file << slide << buffer << capacity).answer(fake::isEngine(file))) {
    return code;
  }
  // Slides count from 0: with 10 slides, 9 is the last one accepted.
  if (slide < 0 || slide >= theEngine.slideCount) {
    return fake::kInvalidArgument;
  }
  auto title = theEngine.titles.find(slide);
  // A slide without an entry has an empty title, which is a success with needed set to 1, not an
  // error.
  return fake::giveText(title == theEngine.titles.end() ? QString() : title->second, buffer, capacity, needed);
}

lntr_result lntr_file_set_view_buffer(lntr_file_instance file, lntr_view_mode mode, ofc_pixel_format format,
                                      void* buffer, int32_t width, int32_t height) {
  // Held over the whole call so that the recorded line and the change of buffer are one step for
  // the render threads.
  std::lock_guard<std::recursive_mutex> lock(fake::recordMutex);
  if (uint32_t code = (Call("lntr_file_set_view_buffer") << file << mode << format << buffer << width << height)
                          .answer(fake::isEngine(file))) {
    return code;
  }
  if (mode == LNTR_VIEW_OUTLINE) {
    theEngine.outlineBuffer = buffer;
    return 0;
  }
  // Only the address is kept. The caller owns the memory and must keep it alive while it is
  // attached or a render is using it.
  theEngine.viewBuffer = buffer;
  theEngine.viewWidth = width;
  theEngine.viewHeight = height;
  return 0;
}

lntr_result lntr_file_render_slide(lntr_file_instance file, int32_t slide) {
  if (uint32_t code = (Call("lntr_file_render_slide") << file << slide).answer(fake::isEngine(file))) return code;
  std::function<uint32_t(int32_t)> render;
  void* buffer = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  {
    // Copies the hook and the buffer's details, then lets go of the lock. The hook may wait for
    // the test, and the test could not call calls() or setCode() meanwhile if the lock were still
    // held.
    std::lock_guard<std::recursive_mutex> lock(fake::recordMutex);
    render = theEngine.render;
    buffer = theEngine.viewBuffer;
    width = theEngine.viewWidth;
    height = theEngine.viewHeight;
  }
  if (render) {
    if (uint32_t code = render(slide)) return code;
  }
  if (buffer == nullptr) {
    return fake::kInvalidArgument;
  }
  const uint32_t pixel = fake::slideColour(slide).rgba();
  // Fills width times height pixels of 32 bits, with no padding between rows. The casts come
  // before the multiplication so that it is not done in 32-bit signed numbers.
  std::fill_n(static_cast<uint32_t*>(buffer), static_cast<size_t>(width) * static_cast<size_t>(height), pixel);
  return 0;
}

lntr_result lntr_set_highlight_color(lntr_file_instance file, const ofc_rgb_value* colour) {
  // The channels of a null colour cannot be read, so the pointer itself is recorded and the call
  // refused.
  if (colour == nullptr) return (Call("lntr_set_highlight_color") << file << colour).answer(false);
  return (Call("lntr_set_highlight_color") << file << colour->red << colour->green << colour->blue)
      .answer(fake::isEngine(file));
}

lntr_result lntr_file_insert_slide(lntr_file_instance file, int32_t index) {
  if (uint32_t code = (Call("lntr_file_insert_slide") << file << index).answer(fake::isEngine(file))) return code;
  // Only the count changes: the index is not checked and titles keep their slide numbers, so a
  // test that expects shifted titles sets them itself.
  ++theEngine.slideCount;
  return 0;
}

lntr_result lntr_file_duplicate_slide(lntr_file_instance file, int32_t index) {
  if (uint32_t code = (Call("lntr_file_duplicate_slide") << file << index).answer(fake::isEngine(file))) return code;
  ++theEngine.slideCount;
  return 0;
}

lntr_result lntr_file_delete_slide(lntr_file_instance file, int32_t index) {
  if (uint32_t code = (Call("lntr_file_delete_slide") << file << index).answer(fake::isEngine(file))) return code;
  --theEngine.slideCount;
  return 0;
}

lntr_result lntr_file_undo(lntr_file_instance file) { return (Call("lntr_file_undo") << file).answer(fake::isEngine(file)); }

lntr_result lntr_file_redo(lntr_file_instance file) { return (Call("lntr_file_redo") << file).answer(fake::isEngine(file)); }

lntr_result lntr_file_enter_control_character(lntr_file_instance file, lntr_control_char character, bool shift) {
  return (Call("lntr_file_enter_control_character") << file << character << shift).answer(fake::isEngine(file));
}

lntr_result lntr_file_get_selection(lntr_file_instance file, lntr_view_mode* mode, int32_t* slide, uint32_t* first,
                                    uint32_t* end) {
  if (uint32_t code = (Call("lntr_file_get_selection") << file).answer(fake::isEngine(file))) return code;
  if (mode != nullptr) *mode = theEngine.selectionMode;
  if (slide != nullptr) *slide = theEngine.selectionSlide;
  if (first != nullptr) *first = theEngine.selectionStart;
  if (end != nullptr) *end = theEngine.selectionEnd;
  return 0;
}

lntr_result lntr_file_set_selection(lntr_file_instance file, lntr_view_mode mode, uint32_t first, uint32_t end) {
  // Only recorded; lntr_file_get_selection goes on giving the selection the test put into the
  // engine.
  return (Call("lntr_file_set_selection") << file << mode << first << end).answer(fake::isEngine(file));
}

lntr_result lntr_file_set_slide_order(lntr_file_instance file, const uint32_t* order) {
  Call call("lntr_file_set_slide_order");
  call << file;
  if (order != nullptr) {
    // The array carries no length, so the caller must supply slideCount entries. With three slides
    // and the order 2, 0, 1 the line ends in "file 2 0 1".
    for (int32_t i = 0; i < theEngine.slideCount; ++i) call << order[i];
  }
  if (uint32_t code = call.answer(fake::isEngine(file) && order != nullptr)) return code;
  theEngine.slideOrder.assign(order, order + theEngine.slideCount);
  return 0;
}

lntr_result lntr_file_initialize_slide_find_replace(lntr_file_instance file, int32_t startSlide,
                                                    lntr_find_procedure_flags flags) {
  // No search takes place: the start slide, texts and flags are just recorded, and the hits come
  // from findAnswers alone.
  return (Call("lntr_file_initialize_slide_find_replace") << file << startSlide << flags).answer(fake::isEngine(file));
}

lntr_result lntr_file_initialize_outline_find_replace(lntr_file_instance file, int32_t startSlide,
                                                      lntr_find_procedure_flags flags) {
  return (Call("lntr_file_initialize_outline_find_replace") << file << startSlide << flags)
      .answer(fake::isEngine(file));
}

lntr_result lntr_file_set_find_replace_parameters(lntr_file_instance file, const uint16_t* search,
                                                  const uint16_t* replacement, lntr_find_replace_flags flags) {
  return (Call("lntr_file_set_find_replace_parameters") << file << fake::Text{search} << fake::Text{replacement}
                                                        << flags)
      .answer(fake::isEngine(file));
}

lntr_result lntr_file_find_next(lntr_file_instance file, lntr_find_status* status, lntr_find_result* result) {
  if (uint32_t code = (Call("lntr_file_find_next") << file).answer(fake::isEngine(file) && status != nullptr)) {
    return code;
  }
  std::lock_guard<std::recursive_mutex> lock(fake::recordMutex);
  *status = LNTR_FIND_NOT_FOUND;
  // Each call that gets here takes one answer off the front, even if the caller passed no result.
  // A scripted code returns earlier and uses none up. Once the list is empty, the caller's result
  // stays untouched.
  if (!theEngine.findAnswers.empty()) {
    *status = theEngine.findAnswers.front().first;
    if (result != nullptr) *result = theEngine.findAnswers.front().second;
    theEngine.findAnswers.erase(theEngine.findAnswers.begin());
  }
  return 0;
}

lntr_result lntr_file_end_find_replace(lntr_file_instance file) {
  return (Call("lntr_file_end_find_replace") << file).answer(fake::isEngine(file));
}

}  // extern "C"
