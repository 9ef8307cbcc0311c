/*
 * Runs the engine's document, slide, editing and rendering calls one at a time for the threads
 * that share an engine instance. An operation passes a lambda to locked, or to lockedRedraw when
 * the views must repaint after success, and the engine's code comes back as the result. Path, new
 * flag, format and signature are cached apart from the engine and replaced only after it reports
 * success, within the same hold. Callers needing several engine calls in a row pair lockEngine
 * with unlockEngine, which count their holds.
 */
#include "lanternarium/DLNTRFile.h"

#include <QFileInfo>
#include <QImage>
#include <QMetaType>
#include <QtDebug>

#include <mutex>
#include <vector>

#include "framework/app/TextDomain.h"
#include "framework/bridge/EngineText.h"
#include "lanternarium/LntrResults.h"

DLNTRFile::DLNTRFile(lntr_file_instance engine) : mEngine(engine) {
  // slideChanged may be queued to the GUI thread: its argument type must be known by this name.
  qRegisterMetaType<int32_t>("int32_t");
}

// Waits until another thread's engine call has ended before releasing the instance. The guard ends
// with the body, before the member mutex itself is destroyed.
DLNTRFile::~DLNTRFile() {
  std::lock_guard<DMutex> hold(mMutex);
  if (mEngine != nullptr) {
    lntr_release_file_instance(&mEngine);
  }
}

// The mutex stays taken on return, so each non-null result needs one unlockEngine on the same
// thread. A null result took nothing and needs none.
lntr_file_instance DLNTRFile::lockEngine() {
  if (mEngine == nullptr) {
    return nullptr;
  }
  mMutex.lock();
  ++mHoldCount;
  return mEngine;
}

void DLNTRFile::unlockEngine(lntr_file_instance* handle) {
  if (handle == nullptr || *handle == nullptr || *handle != mEngine) {
    return;
  }
  // Takes a second level of the recursive mutex to read the count. A thread without a hold waits
  // here until the holder has finished, then normally finds a count of 0 and leaves.
  std::lock_guard<DMutex> hold(mMutex);
  if (mHoldCount == 0) {
    return;
  }
  --mHoldCount;
  if (mHoldCount == 0) {
    *handle = nullptr;
  }
  // Gives back the level taken by lockEngine; the guard's own level goes at the end of the scope.
  // After two lockEngine calls, the first unlockEngine leaves the count at 1 and the handle set,
  // and the second frees the mutex for other threads.
  mMutex.unlock();
}

// Counts holds taken with lockEngine, not those inside locked. Called from another thread, it
// waits until the engine is free.
int32_t DLNTRFile::holdCount() const {
  std::lock_guard<DMutex> hold(mMutex);
  return mHoldCount;
}

// The mutex is recursive, so a thread that has the engine checked out can still call the
// operations built on this.
uint32_t DLNTRFile::locked(const Call& call) {
  std::lock_guard<DMutex> hold(mMutex);
  if (mEngine == nullptr) {
    return lntrErrNullPointer;
  }
  return call(mEngine);
}

// The signal is emitted here and not in the lambda, because locked has dropped its guard by the
// time it returns.
uint32_t DLNTRFile::lockedRedraw(const Call& call) {
  const uint32_t result = locked(call);
  if (result == lntrOk) {
    emit redrawNeeded();
  }
  return result;
}

uint32_t DLNTRFile::openFile(const QString& path, const QString& password) {
  qDebug() << "DLNTRFile - Opening file " << path;
  const uint32_t result = locked([&](lntr_file_instance engine) {
    lntr_file_format_type format = LNTR_FORMAT_UNKNOWN;
    // A local copy goes to the engine by address, so a failed open leaves the cached facts
    // untouched and the facts mutex is not held during the call.
    lntr_file_signature signature = this->signature();
    const uint32_t code = lntr_file_open_file(engine, engineUnits(path), engineUnits(password), &signature, &format);
    if (code == lntrOk) {
      // Stored inside the lambda, so no other engine call can come between the new document and
      // its facts.
      setFacts(path, false, format, signature);
    }
    return code;
  });
  if (result != lntrOk) {
    qDebug() << "DLNTRFile::openFile() left with error code " << result;
  }
  return result;
}

uint32_t DLNTRFile::newFile(const QString& path, lntr_file_format_type format) {
  qDebug() << "DLNTRFile - New file " << path;
  const uint32_t result = locked([&](lntr_file_instance engine) {
    lntr_file_signature signature = this->signature();
    const uint32_t code = lntr_file_create_file(engine, engineUnits(path), format, &signature);
    if (code == lntrOk) {
      setFacts(path, true, format, signature);
    }
    return code;
  });
  if (result != lntrOk) {
    qDebug() << "DLNTRFile::newFile() left with error code " << result;
  }
  return result;
}

// The caller must hold the engine mutex and have checked that the engine exists, as mEngine is
// used directly. Both callers get this from locked.
uint32_t DLNTRFile::saveFileLocked() {
  if (isNewFile()) {
    qDebug() << "DLNTRFile: Attempting to save new file to temporary location!";
    return lntrErrUnknown;
  }
  qDebug() << "DLNTRFile::Saving file";
  lntr_file_signature signature = this->signature();
  const uint32_t code = lntr_file_save_file(mEngine, &signature);
  if (code == lntrOk) {
    // Only the signature changes on a plain save, so path, format and new flag are left alone.
    std::lock_guard<DMutex> facts(mFactsMutex);
    mSignature = signature;
  }
  return code;
}

uint32_t DLNTRFile::saveFile() {
  return locked([this](lntr_file_instance) { return saveFileLocked(); });
}

uint32_t DLNTRFile::saveFileAs(const QString& path) {
  const uint32_t result = locked([&](lntr_file_instance engine) {
    // Compares the path strings exactly; another spelling of the same file counts as a different
    // path. For a new document its own path is refused by saveFileLocked.
    if (path == fileName()) {
      return saveFileLocked();
    }
    lntr_file_signature signature = this->signature();
    // isNewFile is evaluated before the call, so the facts mutex is free again when the engine
    // runs.
    const uint32_t code = lntr_file_save_file_as(engine, engineUnits(path), isNewFile(), &signature);
    if (code == lntrOk) {
      // From here the document is no longer new, so saveFile accepts it. The format stays the one
      // it had.
      setFacts(path, false, format(), signature);
    }
    return code;
  });
  if (result != lntrOk) {
    qDebug() << "DLNTRFile::saveFileAs left with error code " << result;
  }
  return result;
}

void DLNTRFile::closeFile() {
  std::lock_guard<DMutex> hold(mMutex);
  if (mEngine != nullptr) {
    lntr_close_file(mEngine);
  }
  // Taken after the engine mutex, in the fixed order. Clearing the path is enough to make
  // hasFileName false.
  std::lock_guard<DMutex> facts(mFactsMutex);
  mPath.clear();
}

void DLNTRFile::setFacts(const QString& path, bool newFile, lntr_file_format_type format,
                         const lntr_file_signature& signature) {
  std::lock_guard<DMutex> facts(mFactsMutex);
  mPath = path;
  mNewFile = newFile;
  mFormat = format;
  mSignature = signature;
}

uint32_t DLNTRFile::isFileChanged(bool* changed) {
  // The null test runs inside the lambda, so a bridge without engine still answers
  // lntrErrNullPointer.
  return locked([changed](lntr_file_instance engine) {
    if (changed == nullptr) {
      return lntrOk;
    }
    bool answer = false;
    const uint32_t code = lntr_file_is_file_changed(engine, &answer);
    if (code == lntrOk) {
      *changed = answer;
    }
    return code;
  });
}

QString DLNTRFile::fileName() const {
  std::lock_guard<DMutex> hold(mFactsMutex);
  return mPath;
}

bool DLNTRFile::hasFileName() const { return !fileName().isEmpty(); }

QString DLNTRFile::folderPath() const { return QFileInfo(fileName()).path(); }

// Gives the part after the last dot: "talk.final.pptx" yields "pptx".
QString DLNTRFile::suffix() const { return QFileInfo(fileName()).suffix(); }

bool DLNTRFile::isNewFile() const {
  std::lock_guard<DMutex> hold(mFactsMutex);
  return mNewFile;
}

lntr_file_format_type DLNTRFile::format() const {
  std::lock_guard<DMutex> hold(mFactsMutex);
  return mFormat;
}

lntr_file_signature DLNTRFile::signature() const {
  std::lock_guard<DMutex> hold(mFactsMutex);
  return mSignature;
}

bool DLNTRFile::isReadOnly() const {
  const QFileInfo info(fileName());
  // A file marked for no one to write is read-only also for a user whose rights would let them.
  const QFile::Permissions anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
  // A file with mode 0444 opened by root passes isWritable but has no write bit, so the second
  // test makes it read-only. A path that does not exist also counts as read-only.
  return !info.isWritable() || (info.permissions() & anyWrite) == 0;
}

QString DLNTRFile::displayName() const {
  if (!isNewFile()) {
    return QFileInfo(fileName()).fileName();
  }
  // An untranslated new document whose reserved path ends in .pptx shows as "Presentation1.pptx".
  return translatedText("Presentation") + "1." + suffix();
}

uint32_t DLNTRFile::renderSlideToBuffer(QImage& image, int32_t slide) {
  qDebug() << "DLNTRFile::renderSlideToBuffer " << slide;
  // The engine is given width and height but no row length, so rows must be packed: an image 100
  // pixels wide needs exactly 400 bytes a row.
  if (image.isNull() || image.depth() != 32 || image.bytesPerLine() != image.width() * 4) {
    return lntrErrInvalidParameter;
  }
  return locked([&](lntr_file_instance engine) {
    // Checked under the same hold: a slide deleted since the task was queued is not asked for.
    int32_t count = 0;
    uint32_t code = lntr_get_slide_count(engine, &count);
    if (code != lntrOk) {
      return code;
    }
    if (slide < 0 || slide >= count) {
      return lntrErrInvalidParameter;
    }
    // The non-const bits() first detaches a shared QImage, so the drawing goes into this image and
    // not into pixels another copy still uses.
    code = lntr_file_set_view_buffer(engine, LNTR_VIEW_SLIDE, 0, image.bits(), image.width(), image.height());
    if (code != lntrOk) {
      return code;
    }
    code = lntr_file_render_slide(engine, slide);
    // Detached on every path: the engine must not keep an image that is about to go.
    const uint32_t detached = lntr_file_set_view_buffer(engine, LNTR_VIEW_SLIDE, 0, nullptr, 0, 0);
    // A render error wins over the detach result; a failed detach is reported only when the render
    // succeeded.
    return code != lntrOk ? code : detached;
  });
}

uint32_t DLNTRFile::setHighlightColor(const QColor& colour) {
  // Only red, green and blue are passed on; the alpha of the colour is dropped.
  const ofc_rgb_value rgb{static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
                          static_cast<uint8_t>(colour.blue())};
  return locked([&rgb](lntr_file_instance engine) { return lntr_set_highlight_color(engine, &rgb); });
}

uint32_t DLNTRFile::slideCount(int32_t* count) {
  return locked([count](lntr_file_instance engine) { return lntr_get_slide_count(engine, count); });
}

uint32_t DLNTRFile::slideTitle(int32_t slide, QString* title) {
  return locked([&](lntr_file_instance engine) {
    // Whatever calls the helper makes to measure and fetch the text run under one hold, so the
    // title cannot change between them through this bridge.
    return readMeasuredEngineText(
        [engine, slide](uint16_t* buffer, uint32_t capacity, uint32_t* needed) {
          int32_t length = 0;
          const uint32_t code = lntr_get_slide_title(engine, slide, buffer, static_cast<int32_t>(capacity), &length);
          if (code == lntrOk && needed != nullptr) {
            *needed = length < 0 ? 0 : static_cast<uint32_t>(length);
          }
          return code;
        },
        title);
  });
}

uint32_t DLNTRFile::insertSlide(int32_t index) {
  return lockedRedraw([index](lntr_file_instance engine) { return lntr_file_insert_slide(engine, index); });
}

uint32_t DLNTRFile::duplicateSlide(int32_t index) {
  return lockedRedraw([index](lntr_file_instance engine) { return lntr_file_duplicate_slide(engine, index); });
}

uint32_t DLNTRFile::deleteSlide(int32_t index) {
  return lockedRedraw([index](lntr_file_instance engine) { return lntr_file_delete_slide(engine, index); });
}

uint32_t DLNTRFile::undo() {
  return lockedRedraw([](lntr_file_instance engine) { return lntr_file_undo(engine); });
}

uint32_t DLNTRFile::redo() {
  return lockedRedraw([](lntr_file_instance engine) { return lntr_file_redo(engine); });
}

uint32_t DLNTRFile::enterControlCharacter(lntr_control_char character, bool shift) {
  return lockedRedraw([=](lntr_file_instance engine) {
    return lntr_file_enter_control_character(engine, character, shift);
  });
}

// Only reads, so it uses locked and causes no repaint, unlike setSelection.
uint32_t DLNTRFile::getSelection(lntr_view_mode* mode, int32_t* slide, uint32_t* start, uint32_t* end) {
  return locked([=](lntr_file_instance engine) { return lntr_file_get_selection(engine, mode, slide, start, end); });
}

uint32_t DLNTRFile::setSelection(lntr_view_mode mode, uint32_t start, uint32_t end) {
  return lockedRedraw([=](lntr_file_instance engine) { return lntr_file_set_selection(engine, mode, start, end); });
}
