// The program's one gateway to the word engine: owns the engine instance of one document window
// and serialises every engine call of the GUI thread, the tile renderer thread and the pagination
// task under one recursive mutex (the framework's pthread-based DMutex, which the thread checker
// sees).
//
// Each operation takes the mutex for its engine calls and returns the engine's result code
// unchanged (0 success). Objects that make several engine calls in a row, or read the pagination
// fields from another thread, check the engine out with lockEngine and give it back with
// unlockEngine; the mutex is recursive, so a holder may call any operation on its own thread.
//
// Signals are emitted after the operation has released the mutex: a directly connected slot that
// reaches a view's tile cache while the bridge is held would deadlock against the renderer, which
// takes the cache before the bridge.
//
// Coordinates: the view of an edit dialog shows the document from cropTop down. Every y the bridge
// hands to the engine gets cropTop added, every rectangle it hands back has cropTop taken off.
#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>

#include "framework/tiles/DMutex.h"
#include "lettrino-engine/interface/LtnInterface.h"
#include "lettrino/ViewModePagination.h"

class DLTNFile : public QObject {
  Q_OBJECT

 public:
  // Takes ownership of the engine instance (null: a bridge without engine); the destructor
  // releases it.
  explicit DLTNFile(ltn_file* engine);
  ~DLTNFile() override;

  // Check-out protocol. lockEngine returns the instance with the mutex taken, or null and nothing
  // taken without one. unlockEngine gives one hold back: nothing for a null address, a variable
  // holding another handle, or no hold; the variable is nulled when the last hold goes.
  ltn_file* lockEngine();
  void unlockEngine(ltn_file** handle);
  int32_t holdCount() const;

  // The fields the window, the pagination task, the view and the tiles share; each accessor takes
  // the mutex, so a reader on another thread sees a consistent value, and a holder may use them.
  // The current pagination record (the window's or an edit dialog's; not owned).
  ViewModePagination* pagination() const;
  void setPagination(ViewModePagination* record);
  // 0 not paginated, 1 paginating with the caret active, 2 complete.
  int32_t paginationState() const;
  void setPaginationState(int32_t state);
  // The real height of a document shorter than the visible area; -1 when it is not short.
  int32_t shortContentHeight() const;
  void setShortContentHeight(int32_t height);
  // The document rows the view shows: from top to bottom, bottom -1 for no lower limit.
  int32_t cropTop() const;
  int32_t cropBottom() const;
  void setCrop(int32_t top, int32_t bottom);
  // An engine rectangle in the view's coordinates: moved up by the crop's top.
  QRect viewRect(const ofc_rect& rect) const;
  ltn_file_signature signature() const;

  // File names.
  QString fileName() const;
  QString folderPath() const;
  QString fileSuffix() const;
  // The file's name; for a new document the translated "Document", a full stop and the suffix.
  QString displayName() const;
  bool isNewFile() const;
  // Not writable by this user, or marked for no one to write.
  bool isReadOnly() const;
  // *changed is written only on success.
  uint32_t isFileChanged(bool* changed);

  // Documents. A new document (createFile) has no file of its own until saveFileAs: saveFile
  // refuses it with 0x073700FF and writes nothing.
  uint32_t openFile(const QString& path, const QString& password);
  uint32_t createFile(const QString& path, ltn_file_format_type format);
  uint32_t saveFile();
  uint32_t saveFileAs(const QString& path);
  // Closes the document; the instance lives on until the bridge goes.
  void Close();

  // Find and replace (DLTNFileEditing.cpp). Each step's status says whether a match was selected
  // (0); the view follows a selected match. status and replaced may be null.
  uint32_t setFindReplaceParameters(const QString& find, const QString& replace, ltn_find_replace_flags flags);
  uint32_t initializeFindReplace(ltn_find_procedure_flags flags, uint32_t start);
  uint32_t findNext(ltn_find_status* status);
  uint32_t replace(ltn_find_status* status);
  uint32_t replaceAll(ltn_find_status* status, uint32_t* replaced);
  uint32_t endFindReplace();
  // The word at the selection; *text is written only on success.
  uint32_t defaultFindString(QString* text);
  // Selects main-text offsets from..to as a drag would: the moving end is at to.
  uint32_t selectRange(uint32_t from, uint32_t to);

  // Clipboard.
  uint32_t cut(uint32_t count, const ltn_clipboard* clipboards);
  uint32_t copy(uint32_t count, const ltn_clipboard* clipboards);
  uint32_t paste(const ltn_clipboard* clipboard);

  // Undo and redo; the flags are meaningful only after a result of 0.
  uint32_t canUndo(bool* possible);
  uint32_t canRedo(bool* possible);
  uint32_t undo();
  uint32_t redo();

  // Formats. The handles handed out are the caller's to release.
  uint32_t increaseIndent();
  uint32_t decreaseIndent();
  uint32_t setParagraphFormat(ltn_para_format* format);
  uint32_t setCharacterFormat(ltn_char_format* format);
  uint32_t paragraphFormat(ltn_para_format** format);
  uint32_t characterFormat(ltn_char_format** format);
  uint32_t fontCount(uint32_t* count);
  // *name is written only on success.
  uint32_t fontName(uint32_t index, QString* name);

  // Text entry and the caret.
  uint32_t enterText(const QString& text);
  uint32_t enterControlCharacter(ltn_control_char character, bool flag);
  uint32_t moveInsertionPoint(ltn_pagination* pagination, ltn_move_direction_type direction,
                              ltn_navigation_flags flags);

  // Selection and caret geometry; rectangles in view coordinates unless said otherwise.
  uint32_t getSelection(ltn_view_mode* view, uint32_t* start, uint32_t* end, int32_t* textbox);
  // As the engine answers: at most three rectangles, in document coordinates.
  uint32_t locateCharacterRange(ltn_pagination* pagination, ltn_view_mode view, uint32_t start, uint32_t end,
                                ofc_rect* rects, uint32_t* count);
  // Appends the range's rectangles on the current pagination; nothing without one.
  uint32_t getSelectionRectangles(ltn_view_mode view, uint32_t start, uint32_t end, QList<QRect>* rects);
  uint32_t selectionRectangles(QList<QRect>* rects);
  // The caret; a width of -1 means no caret is shown (none yet, or a range is selected).
  uint32_t cursorRect(QRect* rect, ltn_view_mode* view);
  // Asks the view to scroll to the character's line (scrollTo); without lock the caller already
  // holds the bridge. 0x073700FF when the character has no place.
  uint32_t scrollToCharacter(ltn_pagination* pagination, ltn_view_mode view, uint32_t offset, bool lock);

  // Pointer events on the current pagination, in view coordinates; nothing without one.
  uint32_t mouseDown(ltn_view_mode view, int32_t x, int32_t y, int clickCount);
  uint32_t mouseMove(int32_t x, int32_t y);
  uint32_t mouseUp(int32_t x, int32_t y);
  // The record belongs to the engine and stays valid until the next such call.
  uint32_t clickInfo(ltn_view_mode view, int32_t x, int32_t y, ltn_click_info** info);
  uint32_t characterOffsetAtPoint(ltn_pagination* pagination, ltn_view_mode view, int32_t x, int32_t y,
                                  uint32_t* offset);

  // Test seam: called by lockEngine before it takes the mutex. Set it before other threads use the
  // bridge: lockEngine reads it without the mutex.
  void setCheckoutHook(std::function<void()> hook);

 signals:
  // The selection or caret moved: true after find, replace and caret movement (the view follows
  // the moving end), false after edits.
  void selectionChanged(bool followMovingEnd = false);
  void filenameChangedSignal(QString path);
  void scrollTo(int x, int y);

 private:
  using Locker = std::unique_lock<DMutex>;

  uint32_t saveFileLocked();
  // A find step under the mutex, then the view follows a selected match.
  uint32_t findStep(const std::function<uint32_t(ltn_find_status*)>& step, ltn_find_status* status);
  // An edit under the mutex, then selectionChanged (follow) on success.
  uint32_t selectionEdit(const std::function<uint32_t()>& edit, bool follow);
  // A move or up of the pointer on the current pagination.
  using DragEntry = ltn_result (*)(ltn_pagination*, int32_t, int32_t, bool*);
  uint32_t dragStep(DragEntry step, int32_t x, int32_t y);
  uint32_t selectionRectanglesLocked(ltn_view_mode view, uint32_t start, uint32_t end, QList<QRect>* rects);
  // The current pagination's engine handle; mutex held.
  ltn_pagination* currentHandle() const;
  int32_t toEngineY(int32_t viewY) const;
  QRect toViewRect(const ofc_rect& rect) const;

  bool mNewFile = false;
  ltn_file* mEngine;
  mutable DMutex mMutex{DMutex::Recursive};
  int32_t mHoldCount = 0;
  ltn_file_signature mSignature{0, 0};
  QString mFilePath;
  ViewModePagination* mPagination = nullptr;
  int32_t mPaginationState = 0;
  int32_t mShortContentHeight = -1;
  int32_t mCropTop = 0;
  int32_t mCropBottom = -1;
  std::function<void()> mCheckoutHook;
};
