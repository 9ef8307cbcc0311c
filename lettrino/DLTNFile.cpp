/*
 * Keeps one engine document together with its path, signature, new-document flag and the view
 * fields that several threads share. Open, create and save run their engine call under the
 * recursive mutex, update the path or flag there, and announce a changed name after the lock's
 * scope has ended. The path doubles as the mark of an open document: Close empties it first and
 * calls the engine afterwards. lockEngine and unlockEngine stretch the same mutex over several
 * calls and count the holds.
 */
#include "lettrino/DLTNFile.h"

#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include "framework/app/TextDomain.h"
#include "framework/bridge/EngineText.h"
#include "lettrino/EngineEntries.h"
#include "lettrino/LtnResults.h"

DLTNFile::DLTNFile(ltn_file* engine) : mEngine(engine) {}

// The entry is a function pointer that can be null, in which case there is nothing to call.
DLTNFile::~DLTNFile() {
  if (ltn_release_file_instance != nullptr) {
    ltn_release_file_instance(&mEngine);
  }
}

ltn_file* DLTNFile::lockEngine() {
  if (mEngine == nullptr) {
    return nullptr;
  }
  // The hook runs before the mutex is taken, so it can wait for another thread that needs the
  // bridge.
  if (mCheckoutHook) {
    mCheckoutHook();
  }
  mMutex.lock();
  ++mHoldCount;
  return mEngine;
}

// With two holds the first call lowers the count to 1 and leaves the handle usable; the second
// reaches 0 and nulls it. Getting the mutex here means no other thread has it, so a count above 0
// belongs to the calling thread.
void DLTNFile::unlockEngine(ltn_file** handle) {
  if (handle == nullptr || mEngine == nullptr || *handle != mEngine) {
    return;
  }
  // The count is read under the mutex: a thread without a hold finds it taken and gives nothing
  // back; a holder takes it again (recursive) and gives back its own hold.
  if (!mMutex.try_lock()) {
    return;
  }
  const bool held = mHoldCount > 0;
  if (held) {
    --mHoldCount;
    if (mHoldCount == 0) {
      *handle = nullptr;
    }
    // Gives back the level lockEngine took; the unlock after it gives back the level try_lock
    // added. Without a hold only the latter may be released.
    mMutex.unlock();
  }
  mMutex.unlock();
}

// Waits while another thread has the bridge checked out, so a thread without a hold reads 0 and a
// holder reads its own count.
int32_t DLTNFile::holdCount() const {
  Locker locker(mMutex);
  return mHoldCount;
}

ViewModePagination* DLTNFile::pagination() const {
  Locker locker(mMutex);
  return mPagination;
}

void DLTNFile::setPagination(ViewModePagination* record) {
  Locker locker(mMutex);
  mPagination = record;
}

int32_t DLTNFile::paginationState() const {
  Locker locker(mMutex);
  return mPaginationState;
}

void DLTNFile::setPaginationState(int32_t state) {
  Locker locker(mMutex);
  mPaginationState = state;
}

int32_t DLTNFile::shortContentHeight() const {
  Locker locker(mMutex);
  return mShortContentHeight;
}

void DLTNFile::setShortContentHeight(int32_t height) {
  Locker locker(mMutex);
  mShortContentHeight = height;
}

int32_t DLTNFile::cropTop() const {
  Locker locker(mMutex);
  return mCropTop;
}

int32_t DLTNFile::cropBottom() const {
  Locker locker(mMutex);
  return mCropBottom;
}

// Both limits change under one lock. A reader that needs them as a pair must keep the bridge
// checked out across cropTop and cropBottom.
void DLTNFile::setCrop(int32_t top, int32_t bottom) {
  Locker locker(mMutex);
  mCropTop = top;
  mCropBottom = bottom;
}

QRect DLTNFile::viewRect(const ofc_rect& rect) const {
  Locker locker(mMutex);
  return toViewRect(rect);
}

ltn_file_signature DLTNFile::signature() const {
  Locker locker(mMutex);
  return mSignature;
}

void DLTNFile::setCheckoutHook(std::function<void()> hook) {
  Locker locker(mMutex);
  mCheckoutHook = std::move(hook);
}

QString DLTNFile::fileName() const {
  Locker locker(mMutex);
  return mFilePath;
}

QString DLTNFile::folderPath() const { return QFileInfo(fileName()).path(); }

QString DLTNFile::fileSuffix() const { return QFileInfo(fileName()).suffix(); }

// A new document at /tmp/a.docx shows as "Document.docx" where the translation keeps the word; its
// real base name is not shown.
QString DLTNFile::displayName() const {
  if (isNewFile()) {
    return translatedText("Document") + QStringLiteral(".") + fileSuffix();
  }
  return QFileInfo(fileName()).fileName();
}

bool DLTNFile::isNewFile() const {
  Locker locker(mMutex);
  return mNewFile;
}

bool DLTNFile::isReadOnly() const {
  const QFileInfo info(fileName());
  // A file marked for no one to write is read-only also for a user whose rights would let them.
  const QFile::Permissions anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
  return !info.isWritable() || (info.permissions() & anyWrite) == 0;
}

uint32_t DLTNFile::isFileChanged(bool* changed) {
  Locker locker(mMutex);
  bool flag = false;
  uint32_t result = engineCall(ltn_file_is_file_changed, mEngine, &flag);
  if (result == ltnOk && changed != nullptr) {
    *changed = flag;
  }
  return result;
}

// The path changes only on success, so after a failure fileName still gives the previous one and
// no signal goes out. An empty password is passed as null.
uint32_t DLTNFile::openFile(const QString& path, const QString& password) {
  uint32_t result = ltnErrUnknown;
  {
    Locker locker(mMutex);
    result = engineCall(ltn_file_open_file, mEngine, engineUnits(path),
                        password.isEmpty() ? nullptr : engineUnits(password), &mSignature, nullptr);
    if (result == ltnOk) {
      mFilePath = path;
    }
    qDebug() << "DLTNFile::openFile() exit with err: " << result;
  }
  if (result == ltnOk) {
    emit filenameChangedSignal(path);
  }
  return result;
}

// Unlike openFile, this announces the path whatever the result, while mFilePath takes it only on
// success.
uint32_t DLTNFile::createFile(const QString& path, ltn_file_format_type format) {
  uint32_t result = ltnErrUnknown;
  {
    Locker locker(mMutex);
    qDebug() << "DLTNFile::Creating new file" << path;
    result = engineCall(ltn_file_create_file, mEngine, engineUnits(path), format, &mSignature);
    if (result == ltnOk) {
      mFilePath = path;
    }
    // Even a failed create leaves a new document behind for the window to deal with.
    mNewFile = true;
  }
  emit filenameChangedSignal(path);
  return result;
}

// The caller holds the mutex. A separate method lets saveFileAs fall back to a plain save inside
// its own lock.
uint32_t DLTNFile::saveFileLocked() {
  if (mEngine == nullptr) {
    return ltnErrNullPointer;
  }
  if (mNewFile) {
    qDebug() << "DLTNFile: Attempting to save new file to temporary location!";
    return ltnErrUnknown;
  }
  qDebug() << "DLTNFile::Saving file";
  return engineCall(ltn_file_save_file, mEngine, &mSignature);
}

uint32_t DLTNFile::saveFile() {
  Locker locker(mMutex);
  return saveFileLocked();
}

uint32_t DLTNFile::saveFileAs(const QString& path) {
  uint32_t result = ltnErrUnknown;
  {
    Locker locker(mMutex);
    if (mEngine == nullptr) {
      return ltnErrNullPointer;
    }
    // Exactly the current path is a save; one differing in letter case names another file.
    if (path == mFilePath) {
      return saveFileLocked();
    }
    // The engine is told whether the document is new, so mNewFile may be cleared only after the
    // call. A failed attempt leaves flag and path as they were and emits nothing.
    result =
        engineCall(ltn_file_save_file_as, mEngine, engineUnits(path), mNewFile, LTN_FORMAT_NOT_RECOGNIZED, &mSignature);
    if (result != ltnOk) {
      qDebug() << "DLTNFile::saveFileAs() left with error code " << result;
      return result;
    }
    mNewFile = false;
    mFilePath = path;
  }
  emit filenameChangedSignal(path);
  return result;
}

// An empty path skips the engine call, so a second Close only resets the view fields. Between
// giving back the hold and taking the lock another thread may get in, but it already finds the
// path empty.
void DLTNFile::Close() {
  if (mEngine != nullptr && !fileName().isEmpty()) {
    // From here on the tile renderer, which tests the path under the mutex, draws nothing.
    ltn_file* hold = lockEngine();
    mFilePath.clear();
    unlockEngine(&hold);
    Locker locker(mMutex);
    qDebug() << "DLTNFile::Close() - Closing File";
    engineCall(ltn_file_close_file, mEngine);
  }
  Locker locker(mMutex);
  mPaginationState = 0;
  mShortContentHeight = -1;
}
