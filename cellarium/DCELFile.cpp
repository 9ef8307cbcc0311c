/*
 * Serialises work on one engine instance with a mutex and turns its results into Qt signals.
 * Queries copy an answer out only when the engine call succeeded. Edits run through runChecked,
 * which compares the engine's changed word before and after and collects what to tell in an
 * Announcements record; the signals go out once its lock is released. Methods that lock call
 * others that lock again, so the mutex has to be recursive. path and newFile record which file the
 * workbook belongs to and whether that is still the temporary one of a new workbook.
 */
#include "cellarium/DCELFile.h"

#include <QFile>
#include <QFileInfo>
#include <QVector>
#include <QtDebug>

#include <algorithm>
#include <clocale>

#include "cellarium/EngineResults.h"
#include "cellarium/LocaleChoice.h"
#include "cellarium/NavModes.h"
#include "framework/app/InstalledFolders.h"
#include "framework/app/TextDomain.h"
#include "framework/bridge/EngineText.h"

// Entry points that the engine library does not export yet resolve to null at run time; the bridge
// answers them with "not implemented" instead of calling through null.
#pragma weak cel_chart_is_chart_sheet
#pragma weak cel_get_comment_marks_rects
#pragma weak cel_paste
#pragma weak cel_get_comment
#pragma weak cel_get_cell_format
#pragma weak cel_set_cell_format
#pragma weak cel_release_cell_format

namespace {

// Parameters and Arguments are deduced separately, so an argument may convert to the type the
// entry expects. A null entry, as an unresolved weak symbol is, becomes an ordinary error code.
template <typename... Parameters, typename... Arguments>
uint32_t call(cel_result (*entry)(Parameters...), Arguments... arguments) {
  return entry == nullptr ? celErrNotImplemented : entry(arguments...);
}

// One answer of the engine, asked under the lock: the entry's last parameter receives it as Answer,
// and *out gets it as Out (a word read as a flag, a count, a record) only when the call succeeded.
template <typename Answer, typename Out, typename... Parameters, typename... Arguments>
uint32_t engineAnswer(DMutex& mutex, Out* out, cel_result (*entry)(Parameters...), Arguments... arguments) {
  std::unique_lock<DMutex> locker(mutex);
  // Starts zeroed and stays local, so a failed call leaves the caller's *out as it was. With a
  // null out the question is still asked and its code returned.
  Answer value{};
  uint32_t result = call(entry, arguments..., &value);
  if (result == celOk && out != nullptr) {
    *out = static_cast<Out>(value);
  }
  return result;
}

const int kSheetTitleCapacity = 32;

// 100 percent is 144 dpi, so 75 percent gives 108. The division drops fractions: 33 percent gives
// 47.
int dpiForZoom(int zoomPercent) { return zoomPercent * 144 / 100; }

}  // namespace

// Takes ownership of the instance: the destructor releases it, so nobody else may.
DCELFile::DCELFile(cel_file* instance) : file(instance) {}

DCELFile::~DCELFile() { cel_release_file_instance(&file); }

// Queued connections look argument types up by these names. A queued cel_cell_info* carries only
// the address, so the record it points to must still exist when the slot runs.
void DCELFile::registerMetaTypes() {
  qRegisterMetaType<cel_cell_reference>("cel_cell_reference");
  qRegisterMetaType<cel_cell_info*>("cel_cell_info*");
  qRegisterMetaType<NavModes>("NavModes");
  qRegisterMetaType<int32_t>("int32_t");
  qRegisterMetaType<uint32_t>("uint32_t");
}

// Returns with the mutex held, and each handle obtained needs an unlockEngine on the same thread.
// A null return has locked nothing and needs none.
cel_file* DCELFile::lockEngine() {
  if (file == nullptr) {
    return nullptr;
  }
  mutex.lock();
  // Counted with the mutex held, so owners is above zero only while some thread has the engine
  // checked out.
  ++owners;
  return file;
}

// Gives back one checkout. A handle that is not this engine's is ignored, and so is a call while
// another thread holds the mutex.
void DCELFile::unlockEngine(cel_file** handle) {
  if (handle == nullptr || *handle != file || file == nullptr) {
    return;
  }
  // The count is read under the mutex: only a thread holding a checkout may give one back.
  if (!mutex.try_lock()) {
    return;
  }
  // Having got the mutex with owners above zero means that this very thread holds the checkout,
  // since any other holder would have kept try_lock from succeeding.
  bool held = owners > 0;
  if (held) {
    --owners;
    // Nested checkouts keep the caller's handle until the last: with two open, the first return
    // leaves owners at 1 and the handle usable, the second clears it.
    if (owners == 0) {
      *handle = nullptr;
    }
    // This unlock undoes lockEngine's lock, the one below undoes the try_lock above. Dropping
    // either would leave the mutex held for good.
    mutex.unlock();
  }
  mutex.unlock();
}

// Call this after releasing the lock, so that connected slots do not run while other threads wait
// for the engine. The record is passed by reference and is a local of the caller, so slots cannot
// alter bridge state through it.
void DCELFile::announce(const Announcements& a) {
  if (a.stateChanged) {
    qDebug() << "CELFile: Emitting fileChangedStateChangedSignal";
    emit fileChangedStateChangedSignal(a.state);
  }
  if (a.edited) {
    emit fileEditedSignal();
  }
  if (a.renamed) {
    emit filenameChangedSignal(path);
  }
}

uint32_t DCELFile::initLocale() {
  Locker locker(mutex);
  // A null second argument only asks for the locale in force and changes nothing.
  const char* current = std::setlocale(LC_ALL, nullptr);
  if (current == nullptr) {
    qDebug() << "Locale not set!";
    qDebug() << "DCELFile::initLocale() left with error code " << celErrNullPointer;
    return celErrNullPointer;
  }
  LocaleChoice choice = chooseLocale(QString::fromLatin1(current), overlayLocaleFolder(),
                                     [](const QString& candidate) { return QFileInfo::exists(candidate); });
  qDebug() << "DCELFile::initLocale() : loading locale file " << choice.overlayPath;
  // Both steps have to succeed: the engine's locale index first, then the string file that belongs
  // to the same choice.
  uint32_t result = cel_locale_set(file, choice.engineIndex);
  if (result == celOk) {
    result = cel_locale_load_overlay_string_file(file, engineUnits(choice.overlayPath));
  }
  if (result != celOk) {
    qDebug() << "DCELFile::initLocale() left with error code " << result;
  }
  return result;
}

// Sets path and newFile only when both the creation and the resolution succeeded, so an early
// return leaves them describing what they did before.
uint32_t DCELFile::createFile(const QString& newPath, int format, int zoomPercent) {
  Announcements a;
  {
    Locker locker(mutex);
    qDebug() << "DCELFile::Creating new file" << newPath;
    uint32_t result = cel_create_file(file, engineUnits(newPath), static_cast<uint32_t>(format), journal);
    if (result == celOk) {
      result = cel_set_dpi(file, dpiForZoom(zoomPercent));
    }
    if (result != celOk) {
      return result;
    }
    path = newPath;
    // Marks path as a temporary file: saveFileLocked refuses to save to it, and removeNewFile
    // deletes it.
    newFile = true;
    // Announced without comparing, so listeners start from "unchanged" whatever the previous
    // workbook's state was.
    a.stateChanged = true;
    a.state = 0;
    a.edited = true;
  }
  announce(a);
  return celOk;
}

// Does not touch newFile, so closeFile has to run first, as OpenFileSlot does; otherwise the
// opened file would count as a new one. On failure path stays as it was and nothing is announced,
// which lets the password question simply try again.
uint32_t DCELFile::openFile(const QString& newPath, const QString& password, int zoomPercent) {
  qDebug() << "DCELFile::Opening file" << newPath;
  Announcements a;
  {
    Locker locker(mutex);
    uint32_t result = cel_open_file(file, engineUnits(newPath), password.isEmpty() ? nullptr : engineUnits(password), journal);
    if (result == celOk) {
      result = cel_set_dpi(file, dpiForZoom(zoomPercent));
    }
    if (result != celOk) {
      return result;
    }
    path = newPath;
    a.stateChanged = true;
    a.state = 0;
    a.edited = true;
  }
  announce(a);
  return celOk;
}

// Needs the mutex held by the caller. Fills out only on a transition: previous 0 and now 1 gives
// state 1, while 1 and still 1 leaves out untouched, so a run of edits announces the change once.
uint32_t DCELFile::checkFileChanged(uint32_t previous, Announcements* out) {
  uint32_t changed = 0;
  uint32_t result = call(cel_file_is_file_changed, file, &changed);
  if (result != celOk) {
    return result;
  }
  if (changed != previous) {
    out->stateChanged = true;
    out->state = changed != 0 ? 1 : 0;
  }
  return celOk;
}

// Does the work of a plain save for callers that already hold the mutex, and leaves the emitting
// to them.
uint32_t DCELFile::saveFileLocked(Announcements* out) {
  if (file == nullptr) {
    return celErrNullPointer;
  }
  // The path of a new workbook is its temporary file, which removeNewFile will delete; a save
  // there would be lost. doSave therefore sends new workbooks to save-as.
  if (newFile) {
    qDebug() << "DCELFile: Attempting to save new file to temporary location!";
    return celErrUnknown;
  }
  uint32_t changed = 0;
  uint32_t result = call(cel_file_is_file_changed, file, &changed);
  if (result != celOk) {
    return result;
  }
  qDebug() << "DCELFile::Saving file";
  result = cel_save_file(file, journal);
  if (result == celOk) {
    // Compared with the state before the save, so that saving a clean document announces nothing.
    checkFileChanged(changed, out);
  }
  return result;
}

uint32_t DCELFile::saveFile() {
  Announcements a;
  uint32_t result;
  {
    Locker locker(mutex);
    result = saveFileLocked(&a);
  }
  announce(a);
  return result;
}

// On failure path and newFile stay, so the workbook still belongs to its former file.
uint32_t DCELFile::saveFileAs(const QString& newPath) {
  if (file == nullptr) {
    return celErrNullPointer;
  }
  Announcements a;
  uint32_t result;
  {
    Locker locker(mutex);
    qDebug() << "DCELFile:: Saving file as " << newPath;
    // The workbook's own name means a plain save: nothing is renamed, and a new workbook is
    // refused here too.
    if (newPath == path) {
      result = saveFileLocked(&a);
    } else {
      // Starting at 1 treats a failed query as "changed": if the saved workbook then reports 0,
      // the difference is still announced.
      uint32_t before = 1;
      call(cel_file_is_file_changed, file, &before);
      result = cel_save_file_as(file, engineUnits(newPath), journal);
      if (result != celOk) {
        qDebug() << "DCELFile::saveFileAs left with error code " << result;
        return result;
      }
      // Has to come before path is replaced. removeNewFile deletes whatever path names, so in the
      // other order it would delete the file just saved.
      removeNewFile();
      path = newPath;
      checkFileChanged(before, &a);
      a.renamed = true;
    }
  }
  announce(a);
  return result;
}

// Touches the disk only for a workbook that createFile made and that was never saved under another
// name; an opened file is left alone. path must still name the temporary file.
void DCELFile::removeNewFile() {
  if (newFile) {
    QFile::remove(path);
    newFile = false;
  }
}

void DCELFile::closeFile() {
  Locker locker(mutex);
  if (file == nullptr) {
    return;
  }
  // The engine lets go of the workbook before its temporary file is deleted, and path is cleared
  // last because the deletion needs it. No signal is sent.
  cel_close_file(file);
  removeNewFile();
  path.clear();
}

uint32_t DCELFile::isFileChanged(bool* changed) {
  return engineAnswer<uint32_t>(mutex, changed, cel_file_is_file_changed, file);
}

QString DCELFile::folderPath() const { return QFileInfo(path).path(); }

QString DCELFile::fileSuffix() const { return QFileInfo(path).suffix(); }

QString DCELFile::displayName() const {
  if (!newFile) {
    return QFileInfo(path).fileName();
  }
  // The temporary file's generated name would mean nothing to the user, so a new workbook is shown
  // as, for example, Book1.xls.
  return translatedText("Book") + "1." + fileSuffix();
}

// The file system is asked first: a file that is missing or not writable answers true without the
// engine. If the engine's own query fails, the workbook counts as not protected.
bool DCELFile::isWriteProtected() {
  if (!QFileInfo(path).isWritable()) {
    return true;
  }
  Locker locker(mutex);
  uint8_t flag = 0;
  return call(cel_file_is_write_protected, file, &flag) == celOk && flag != 0;
}

uint32_t DCELFile::activeSheet(int* sheet) {
  return engineAnswer<int32_t>(mutex, sheet, cel_get_active_sheet, file);
}

uint32_t DCELFile::sheetCount(int* count) {
  return engineAnswer<int32_t>(mutex, count, cel_get_sheet_count, file);
}

// The title "Sheet" is reported as 6 and yields 5 units. A reported 40 is cut to 31, the room
// before the terminator, and a reported 0 gives an empty title.
uint32_t DCELFile::sheetTitle(int sheet, QString* title) {
  Locker locker(mutex);
  uint16_t buffer[kSheetTitleCapacity] = {};
  int32_t length = 0;
  uint32_t result = call(cel_get_sheet_title, file, sheet, buffer, static_cast<uint32_t>(kSheetTitleCapacity), &length);
  if (result == celOk && title != nullptr) {
    // The engine reports the whole name's length + 1; only what fitted was copied.
    int copied = std::clamp(length - 1, 0, kSheetTitleCapacity - 1);
    *title = QString::fromUtf16(buffer, copied);
  }
  return result;
}

// Start and end are written together or not at all, and either pointer may be null.
uint32_t DCELFile::selection(cel_cell_reference* start, cel_cell_reference* end) {
  if (file == nullptr) {
    return celErrNullPointer;
  }
  Locker locker(mutex);
  cel_cell_reference first{}, last{};
  uint32_t result = call(cel_get_selection, file, &first, &last);
  if (result == celOk) {
    if (start != nullptr) *start = first;
    if (end != nullptr) *end = last;
  }
  return result;
}

uint32_t DCELFile::cellAtLocation(int sheet, int x, int y, cel_cell_reference* cell) {
  if (file == nullptr) {
    return celErrNullPointer;
  }
  return engineAnswer<cel_cell_reference>(mutex, cell, cel_get_cell_reference_at_location, file, sheet, x, y);
}

// Each output is optional, and on failure none is written, so callers may preset fallback values.
uint32_t DCELFile::cellBounds(int sheet, const cel_cell_reference* cell, int* x, int* y, int* width, int* height) {
  if (file == nullptr) {
    return celErrNullPointer;
  }
  Locker locker(mutex);
  int32_t bounds[4] = {};
  uint32_t result =
      call(cel_get_cell_bounds_from_reference, file, sheet, cell, &bounds[0], &bounds[1], &bounds[2], &bounds[3]);
  if (result == celOk) {
    if (x != nullptr) *x = bounds[0];
    if (y != nullptr) *y = bounds[1];
    if (width != nullptr) *width = bounds[2];
    if (height != nullptr) *height = bounds[3];
  }
  return result;
}

// Shares its engine entry with sheetUsedLast: the entry has one output for the used area and one
// for the sheet's limit, and null goes in for the one not wanted. The pair arrives as column, then
// row.
uint32_t DCELFile::sheetMaximum(int sheet, cel_cell_reference* maximum) {
  Locker locker(mutex);
  int32_t last[2] = {};
  uint32_t result = call(cel_get_sheet_dimensions, file, sheet, static_cast<int32_t*>(nullptr), last);
  if (result == celOk && maximum != nullptr) {
    *maximum = cel_cell_reference{last[0], last[1]};
  }
  return result;
}

uint32_t DCELFile::sheetUsedLast(int sheet, cel_cell_reference* last) {
  Locker locker(mutex);
  int32_t used[2] = {};
  uint32_t result = call(cel_get_sheet_dimensions, file, sheet, used, static_cast<int32_t*>(nullptr));
  if (result == celOk && last != nullptr) {
    *last = cel_cell_reference{used[0], used[1]};
  }
  return result;
}

// Adds size to origin to get the far edges: a cell at x 100 that is 64 wide ends at 164.
uint32_t DCELFile::cellEnd(int sheet, const cel_cell_reference& cell, int* right, int* bottom) {
  int x = 0, y = 0, width = 0, height = 0;
  uint32_t result = cellBounds(sheet, &cell, &x, &y, &width, &height);
  if (result == celOk) {
    if (right != nullptr) *right = x + width;
    if (bottom != nullptr) *bottom = y + height;
  }
  return result;
}

// The far corner of the sheet's last cell serves as the width and height of the whole content. The
// lock spans both questions, so no other thread's edit can fall between them.
uint32_t DCELFile::contentExtent(int sheet, int* width, int* height) {
  Locker locker(mutex);
  cel_cell_reference last{};
  uint32_t result = sheetMaximum(sheet, &last);
  return result != celOk ? result : cellEnd(sheet, last, width, height);
}

uint32_t DCELFile::frozenPaneInfo(int sheet, cel_frozen_pane_rect* rect) {
  return engineAnswer<cel_frozen_pane_rect>(mutex, rect, cel_frozen_pane_info, file, sheet);
}

uint32_t DCELFile::savedSheetViewOffset(int sheet, cel_cell_reference* cell) {
  Locker locker(mutex);
  // The saved offsets are kept by the workbook's own sheet index, which counts unlisted sheets too.
  int32_t index = 0;
  uint32_t result = call(cel_get_workbook_sheet_index, file, sheet, &index);
  cel_cell_reference found{};
  // Asked only when the index was translated; otherwise the untranslated 0 would fetch another
  // sheet's offset.
  if (result == celOk) result = call(cel_get_saved_sheet_view_offset, file, index, &found);
  if (result == celOk && cell != nullptr) {
    *cell = found;
  }
  return result;
}

// Translates the index just as savedSheetViewOffset does; the two must agree, or an offset would
// come back for the wrong sheet.
uint32_t DCELFile::setSavedSheetViewOffset(int sheet, const cel_cell_reference& cell) {
  Locker locker(mutex);
  int32_t index = 0;
  uint32_t result = call(cel_get_workbook_sheet_index, file, sheet, &index);
  if (result == celOk) result = call(cel_set_saved_sheet_view_offset, file, index, &cell);
  return result;
}

uint32_t DCELFile::isSheetChartSheet(int sheet, bool* chart) {
  Locker locker(mutex);
  int32_t word = 0;
  // An engine without chart entry points has no chart sheets.
  uint32_t result = cel_chart_is_chart_sheet == nullptr ? celOk : cel_chart_is_chart_sheet(file, sheet, &word);
  if (result == celOk && chart != nullptr) {
    *chart = word != 0;
  }
  return result;
}

// Keeps the lock over both calls, so the sheet examined is still the active one.
uint32_t DCELFile::isChartSheet(bool* chart) {
  Locker locker(mutex);
  int sheet = 0;
  uint32_t result = activeSheet(&sheet);
  return result != celOk ? result : isSheetChartSheet(sheet, chart);
}

uint32_t DCELFile::commentMarkRects(cel_cell_info** marks, int* count) {
  // Held from the active-sheet query on, so the marks belong to the sheet that was active when
  // they were read.
  Locker locker(mutex);
  int sheet = 0;
  uint32_t result = activeSheet(&sheet);
  if (result != celOk) {
    return result;
  }
  cel_cell_info* found = nullptr;
  int32_t number = 0;
  // An engine without comment entry points has no comments to mark.
  if (cel_get_comment_marks_rects != nullptr) {
    result = cel_get_comment_marks_rects(file, sheet, &found, &number);
  }
  if (result == celOk) {
    if (marks != nullptr) *marks = found;
    if (count != nullptr) *count = number;
  }
  return result;
}

uint32_t DCELFile::isLockedByUnsupportedFeature(bool* locked) {
  return engineAnswer<int32_t>(mutex, locked, cel_locked_by_unsupported_feature, file);
}

uint32_t DCELFile::unsupportedFormulas(int* count, cel_cell_info** cells) {
  Locker locker(mutex);
  int32_t number = 0;
  cel_cell_info* found = nullptr;
  uint32_t result = call(cel_list_of_unsupported_formulas, file, &number, &found);
  if (result == celOk) {
    if (count != nullptr) *count = number;
    if (cells != nullptr) *cells = found;
  }
  return result;
}

// Copying does not count as an edit: unlike cut it bypasses runEdit, so neither the change state
// nor an edit is announced.
uint32_t DCELFile::copy(int count, const cel_copy_target* targets) {
  Locker locker(mutex);
  return call(cel_copy, file, count, targets);
}

// The bridge keeps nothing of a search itself; the starting cell, texts and options all live in
// the engine until endFindReplace.
uint32_t DCELFile::initializeFindReplace(int sheet, int row, int column, int scope, int limit) {
  if (file == nullptr) {
    return celErrNullPointer;
  }
  Locker locker(mutex);
  return call(cel_find_initialize_find_replace, file, static_cast<int32_t>(sheet), static_cast<int32_t>(row),
              static_cast<int32_t>(column), static_cast<uint32_t>(scope), static_cast<uint32_t>(limit));
}

uint32_t DCELFile::setFindReplaceParameters(const QString& find, const QString& replace, int options) {
  if (file == nullptr) {
    return celErrNullPointer;
  }
  Locker locker(mutex);
  return call(cel_find_set_find_replace_parameters, file, engineUnits(find), engineUnits(replace),
              static_cast<uint32_t>(options));
}

// *status goes in as well as out, so the caller must set it before calling. A failure leaves it
// alone and sends no signal.
uint32_t DCELFile::findNext(int* status, cel_cell_info* cell) {
  if (file == nullptr || status == nullptr || cell == nullptr) {
    return celErrNullPointer;
  }
  uint32_t result = celOk;
  {
    Locker locker(mutex);
    // A step with nothing left to scan leaves the state as the caller preset it.
    int32_t state = *status;
    result = call(cel_find_find_next, file, &state, cell);
    if (result != celOk) {
      return result;
    }
    *status = state;
  }
  // Status 0 means that cell holds a hit; any other value sends null in its place. Sent after the
  // block above has released the lock, with false because nothing was replaced.
  emit findReplaceSelectionChangedSignal(*status == 0 ? cell : nullptr, false);
  return celOk;
}

uint32_t DCELFile::replace(int* status, cel_cell_info* cell) {
  if (file == nullptr || status == nullptr || cell == nullptr) {
    return celErrNullPointer;
  }
  // A replacement is an edit: the change state and the widgets showing cells hear of it.
  int32_t state = *status;
  // state is a local copy, so a failed replacement leaves the caller's status alone. runEdit sends
  // its own signals before the selection signal below.
  uint32_t result = runEdit("replace", [&] { return call(cel_find_replace, file, &state, cell); });
  if (result != celOk) {
    return result;
  }
  *status = state;
  emit findReplaceSelectionChangedSignal(*status == 0 ? cell : nullptr, true);
  return celOk;
}

uint32_t DCELFile::replaceAll(int* status, int* count) {
  if (file == nullptr || status == nullptr || count == nullptr) {
    return celErrNullPointer;
  }
  int32_t state = *status;
  uint32_t replaced = 0;
  uint32_t result = runEdit("replaceAll", [&] { return call(cel_find_do_replace_all, file, &state, &replaced); });
  if (result != celOk) {
    return result;
  }
  *status = state;
  *count = static_cast<int>(replaced);
  // Many cells may have changed, so no single one is named; true tells listeners that contents
  // were replaced.
  emit findReplaceSelectionChangedSignal(nullptr, true);
  return celOk;
}

uint32_t DCELFile::endFindReplace() {
  if (file == nullptr) {
    return celErrNullPointer;
  }
  Locker locker(mutex);
  return call(cel_find_end_find_replace, file);
}

// Asks twice: first without a buffer for the length, then for the text. One lock covers both, so
// the comment cannot be changed through another thread's bridge call in between.
uint32_t DCELFile::comment(const cel_cell_reference* cell, QString* text) {
  if (file == nullptr || cell == nullptr) {
    return celErrNullPointer;
  }
  Locker locker(mutex);
  int32_t sheet = 0;
  uint32_t result = call(cel_get_active_sheet, file, &sheet);
  int32_t length = 0;
  if (result == celOk) {
    result = call(cel_get_comment, file, sheet, cell, static_cast<uint16_t*>(nullptr), 0u, 0u, &length);
  }
  if (result != celOk) {
    return result;
  }
  // The length counts the terminator; a text the engine reports as empty has nothing to copy.
  if (length <= 1) {
    if (text != nullptr) text->clear();
    return celOk;
  }
  // "Hello" is reported as 6, so 7 units are allocated, and a second answer of 6 yields 5 units of
  // text. A second answer of 0 is clamped to an empty text.
  QVector<uint16_t> buffer(length + 1, 0);
  int32_t copiedLength = 0;
  result = call(cel_get_comment, file, sheet, cell, buffer.data(), static_cast<uint32_t>(length + 1), 0u,
                &copiedLength);
  if (result == celOk && text != nullptr) {
    // Only what the first answer promised was allocated; a longer second answer is cut to it.
    int units = std::clamp(std::min(copiedLength, length) - 1, 0, length);
    *text = QString::fromUtf16(buffer.constData(), units);
  }
  return result;
}

// Also asks twice, but here the length leaves the terminator out, unlike in comment(): a reported
// 5 asks for 6 units and copies 5. At 65535 the capacity stays 65535 and 65534 units are kept.
uint32_t DCELFile::cellContents(QString* text) {
  Locker locker(mutex);
  uint16_t length = 0;
  uint32_t result = call(cel_get_cell_contents, file, static_cast<uint16_t*>(nullptr), &length);
  if (result != celOk) {
    return result;
  }
  // The capacity counts the terminator in 16 bits: the longest text loses its last unit.
  const uint16_t capacityGiven = static_cast<uint16_t>(std::min<int>(length + 1, 0xFFFF));
  QVector<uint16_t> buffer(capacityGiven, 0);
  // A separate variable, because the engine overwrites it with its answer; capacityGiven keeps the
  // true buffer size for the bound below.
  uint16_t capacity = capacityGiven;
  result = call(cel_get_cell_contents, file, buffer.data(), &capacity);
  if (result == celOk && text != nullptr) {
    // Only what fitted before the terminator was copied, whatever length comes back.
    int copied = std::min<int>(capacity, capacityGiven - 1);
    *text = QString::fromUtf16(buffer.constData(), copied);
  }
  return result;
}

uint32_t DCELFile::moreToUndo(bool* more) {
  return engineAnswer<int32_t>(mutex, more, cel_more_to_undo, file);
}

uint32_t DCELFile::moreToRedo(bool* more) {
  return engineAnswer<int32_t>(mutex, more, cel_more_to_redo, file);
}

uint32_t DCELFile::isEditTypePossible(int kind, bool* possible) {
  return engineAnswer<uint8_t>(mutex, possible, cel_file_is_edit_type_possible, file, static_cast<uint32_t>(kind));
}

// The caller gives the format back through releaseCellFormat once done with it.
uint32_t DCELFile::cellFormat(cel_cell_format** format) {
  Locker locker(mutex);
  return call(cel_get_cell_format, file, format);
}

// A null pointer or an empty one counts as already released, so cleanup code can call this without
// testing first.
uint32_t DCELFile::releaseCellFormat(cel_cell_format** format) {
  if (format == nullptr || *format == nullptr) {
    return celOk;
  }
  return call(cel_release_cell_format, format);
}

// Reads the old sheet under the same lock as the switch, so the signal's pair fits together. It is
// sent even when sheet was already the active one.
uint32_t DCELFile::setActiveSheet(int sheet) {
  int32_t previous = 0;
  {
    Locker locker(mutex);
    uint32_t result = call(cel_get_active_sheet, file, &previous);
    if (result == celOk) {
      result = call(cel_set_active_sheet, file, sheet);
    }
    if (result != celOk) {
      return result;
    }
  }
  emit sheetChangedSignal(previous, sheet);
  return celOk;
}

// The selection is read back after the call, so listeners get what the engine really selected, not
// the corners asked for. With notify false the selection changes silently.
uint32_t DCELFile::selectArea(const cel_cell_reference* start, const cel_cell_reference* end, bool notify) {
  if (file == nullptr) {
    return celErrNullPointer;
  }
  cel_cell_reference first{}, last{};
  {
    Locker locker(mutex);
    uint32_t result = call(cel_select_area, file, start, end);
    if (result == celOk) {
      result = call(cel_get_selection, file, &first, &last);
    }
    if (result != celOk) {
      return result;
    }
  }
  if (notify) {
    emit selectionChangedSignal(first, last);
  }
  return celOk;
}

// Finds the cell step places away by geometry: it goes to the cell one short of the target, then
// probes one pixel beyond its edge. From column 10 with step 5 it measures column 14, and the
// probe normally lands in 15. A neighbour without any width is passed over, because the probe hits
// the next one that has some.
uint32_t DCELFile::adjacentCell(int sheet, int* row, int* column, bool horizontal, int step) {
  int* position = horizontal ? column : row;
  // The last column and row counted from 0. Clamping to them keeps a large step near the border on
  // the grid.
  int limit = horizontal ? 255 : 65535;
  int tentative = step > 0 ? *position + step - 1 : *position + step + 1;
  *position = std::clamp(tentative, 0, limit);

  cel_cell_reference cell{*column, *row};
  int x = 0, y = 0, width = 0, height = 0;
  // Without bounds the clamped position stands and the call still reports success; the same holds
  // when the probe below finds no cell.
  if (cellBounds(sheet, &cell, &x, &y, &width, &height) != celOk) {
    return celOk;
  }
  // The probe moves along one axis only; the other coordinate stays at the measured cell's own
  // origin.
  int probeX = horizontal ? (step > 0 ? x + width + 1 : x - 1) : x;
  int probeY = horizontal ? y : (step > 0 ? y + height + 1 : y - 1);
  cel_cell_reference found{};
  if (cellAtLocation(sheet, probeX, probeY, &found) == celOk) {
    *position = horizontal ? found.column : found.row;
  }
  return celOk;
}

uint32_t DCELFile::runEdit(const char* name, const std::function<uint32_t()>& edit) {
  return runChecked(name, edit, true);
}

// The frame around each edit: read the changed word, run edit, read the word again, then emit
// without the lock. edit runs with the mutex held, so it should call engine entries directly and
// emit nothing itself.
uint32_t DCELFile::runChecked(const char* name, const std::function<uint32_t()>& edit, bool edited) {
  if (file == nullptr) {
    return celErrNullPointer;
  }
  Announcements a;
  {
    Locker locker(mutex);
    uint32_t before = 0;
    uint32_t result = call(cel_file_is_file_changed, file, &before);
    // The edit is not even tried when the state before it is unknown, since the comparison
    // afterwards would have no basis.
    if (result == celOk) {
      result = edit();
    }
    if (result == celOk) {
      result = checkFileChanged(before, &a);
    }
    if (result != celOk) {
      qDebug() << "DCELFile::" << name << " left with error code " << result;
      locker.unlock();
      announce(a);
      return result;
    }
    // Reached only after full success. Sheet edits pass false here, because runSheetEdit sends
    // sheetChangedSignal instead.
    a.edited = edited;
  }
  announce(a);
  return celOk;
}

uint32_t DCELFile::setCellContents(const QString& text, int* errorSpan) {
  // The whole text goes in: its length is never cut to 16 bits.
  return runEdit("setCellContents", [&] {
    int32_t span[2] = {errorSpan != nullptr ? errorSpan[0] : 0, errorSpan != nullptr ? errorSpan[1] : 0};
    uint32_t result = call(cel_set_cell_contents, file, engineUnits(text), static_cast<int32_t>(text.size()), span);
    // Copied back whatever the result, so the values of a refused entry reach the caller too.
    // errorSpan is either null or two ints that the caller has set.
    if (errorSpan != nullptr) {
      errorSpan[0] = span[0];
      errorSpan[1] = span[1];
    }
    return result;
  });
}

uint32_t DCELFile::paste(const int* source) {
  return runEdit("paste", [&] { return call(cel_paste, file, static_cast<const int32_t*>(source)); });
}

// The comparison works in both directions: an undo that takes the changed word from 1 to 0
// announces the workbook as unchanged again.
uint32_t DCELFile::undo() {
  return runEdit("undo", [&] { return call(cel_undo, file); });
}

uint32_t DCELFile::redo() {
  return runEdit("redo", [&] { return call(cel_redo, file); });
}

// The edit has to fill previous and shown itself. They are used only on success, and
// sheetChangedSignal follows any change-state signal from runChecked.
uint32_t DCELFile::runSheetEdit(const char* name,
                                const std::function<uint32_t(int32_t* previous, int32_t* shown)>& edit) {
  int32_t previous = 0;
  int32_t shown = 0;
  uint32_t result = runChecked(name, [&] { return edit(&previous, &shown); }, false);
  if (result == celOk) {
    emit sheetChangedSignal(previous, shown);
  }
  return result;
}

uint32_t DCELFile::insertSheet(int position) {
  return runSheetEdit("insertSheet", [&](int32_t* previous, int32_t* shown) {
    // Read before the insertion, which may shift the sheet numbers.
    uint32_t result = call(cel_get_active_sheet, file, previous);
    if (result == celOk) {
      result = call(cel_insert_sheet, file, static_cast<uint32_t>(position));
    }
    int32_t count = 0;
    if (result == celOk) {
      // Counted after the insertion: with three sheets before, the count is 4, and a position of
      // 10 is clamped to 3, the appended sheet.
      result = call(cel_get_sheet_count, file, &count);
    }
    if (result == celOk) {
      // The new sheet is the one announced, so it is made the one shown: a position past the end
      // appended the sheet.
      *shown = std::clamp(position, 0, count - 1);
      result = call(cel_set_active_sheet, file, *shown);
    }
    return result;
  });
}

uint32_t DCELFile::deleteSheet(int sheet) {
  return runSheetEdit("deleteSheet", [&](int32_t* previous, int32_t* shown) {
    // The active sheet is read only after the deletion, as the engine settles which one is shown
    // next. The old number may by then name a different sheet, so both signal values are the new
    // one, and listeners must not take equal numbers to mean that nothing changed.
    uint32_t result = call(cel_delete_sheet, file, static_cast<int32_t>(sheet));
    if (result == celOk) {
      result = call(cel_get_active_sheet, file, shown);
    }
    *previous = *shown;
    return result;
  });
}

// The shown sheet stays the same, so the signal carries its number twice; it is sent all the same,
// to let listeners read the titles again.
uint32_t DCELFile::renameSheet(int sheet, const QString& name) {
  return runSheetEdit("renameSheet", [&](int32_t* previous, int32_t* shown) {
    uint32_t result = call(cel_get_active_sheet, file, shown);
    if (result == celOk) {
      result = call(cel_rename_sheet, file, static_cast<int32_t>(sheet), engineUnits(name), static_cast<int32_t>(name.size()));
    }
    *previous = *shown;
    return result;
  });
}

// Takes no sheet number, as with the row and column edits below: the engine applies it from its
// own current state.
uint32_t DCELFile::insertRows(int row, int count) {
  return runEdit("insertRows", [&] { return call(cel_insert_rows, file, row, count); });
}

uint32_t DCELFile::deleteRows(int row, int count) {
  return runEdit("deleteRows", [&] { return call(cel_delete_rows, file, row, count); });
}

// The hide and unhide calls take a first and a last index, whereas insert and delete take a start
// and a count; mixing them up compiles without complaint.
uint32_t DCELFile::hideRows(int first, int last) {
  return runEdit("hideRows", [&] { return call(cel_hide_rows, file, first, last); });
}

uint32_t DCELFile::unhideRows(int first, int last) {
  return runEdit("unhideRows", [&] { return call(cel_unhide_rows, file, first, last); });
}

uint32_t DCELFile::insertColumns(int column, int count) {
  return runEdit("insertColumns", [&] { return call(cel_insert_cols, file, column, count); });
}

uint32_t DCELFile::deleteColumns(int column, int count) {
  return runEdit("deleteColumns", [&] { return call(cel_delete_cols, file, column, count); });
}

uint32_t DCELFile::hideColumns(int first, int last) {
  return runEdit("hideColumns", [&] { return call(cel_hide_columns, file, first, last); });
}

uint32_t DCELFile::unhideColumns(int first, int last) {
  return runEdit("unhideColumns", [&] { return call(cel_unhide_columns, file, first, last); });
}

// A fitted width counts as an edit, so it can turn a clean workbook into a changed one.
uint32_t DCELFile::autofitColumn(int column) {
  return runEdit("autofitColumn", [&] { return call(cel_autofit_column, file, column); });
}

uint32_t DCELFile::clearCells() {
  return runEdit("clearCells", [&] { return call(cel_clear_cells, file); });
}

// Takes the same targets as copy, but changes the workbook and so goes through runEdit.
uint32_t DCELFile::cut(int count, const cel_copy_target* targets) {
  return runEdit("cut", [&] { return call(cel_cut, file, count, targets); });
}

// The format is not released here, whether the call succeeds or fails; that stays with the caller.
uint32_t DCELFile::setCellFormat(cel_cell_format* format) {
  return runEdit("setCellFormat", [&] { return call(cel_set_cell_format, file, format); });
}
