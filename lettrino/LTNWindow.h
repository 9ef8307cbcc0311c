// The word-processing program's document window: one document, laid out by the engine and shown in
// the tiled document view.
//
// The window owns the engine bridge of its document and the view's prototype tile. Opening a
// document closes what the window held, opens the file through the bridge (asking for a password
// when the file is protected) and starts laying it out in the background: the view shows the
// first part while the rest is laid out, and grows in tile rows as the layout proceeds. A failed
// open tells the user the word engine's message and returns the code, upon which the framework
// deletes the window; a failed layout tells the user and closes the window.
//
// Layout runs on a thread of its own, one task at a time (LTNWindowPagination.cpp). Up to three zoom
// levels stay laid out (ZoomSlot). The slot bookkeeping is read and written with the bridge
// checked out, by the task and the GUI thread alike; the task touches no widget: what it has for
// the view goes through queued signals. The engine's callbacks
// (LTNWindowCallbacks.cpp) arrive inside engine calls, with the bridge held, on whatever thread
// made the call: their widget work goes through queued signals as well, so the view's tile cache is
// never taken under the bridge.
#pragma once

#include <QRect>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

#include "framework/app/IDocumentWindow.h"
#include "lettrino-engine/interface/LtnInterface.h"
#include "lettrino/GoToDialog.h"
#include "lettrino/ILTNWindow.h"
#include "lettrino/PaneKeyTarget.h"
#include "lettrino/PaginationTask.h"
#include "lettrino/ViewModePagination.h"
#include "lettrino/ZoomSlot.h"

class DLTNFile;
class DLTNScrollViewPane;
class DLTNTile;
class DZoomSlider;
class FullScreenBackButton;
class LTNFindReplaceToolbar;
class LTNToolBar;
class QAction;
class QTimer;
class PasswordDialog;
class QCloseEvent;
class QProgressBar;
class WindowQuestions;

class LTNWindow : public IDocumentWindow, public ILTNWindow, public PaneKeyTarget {
  Q_OBJECT

 public:
  static constexpr int kZoomSlots = 3;

  explicit LTNWindow(QWidget* parent);
  ~LTNWindow() override;

  int32_t Init() override;

  DLTNFile* documentFile() const { return file.get(); }
  DLTNScrollViewPane* viewPane() const { return view; }
  // The folder of this user's working files.
  QString workingFolder() const { return privateFolder; }
  // The width the document is laid out to: the view's width without its vertical scroll bar,
  // doubled at zoom 200.
  int32_t contentWidth() const override;
  // The view's height, scroll bars included.
  int32_t visibleHeight() const override;
  // Takes ownership; the window asks its user through it from now on.
  void setQuestions(std::unique_ptr<WindowQuestions> questions);

  ViewModePagination* currentPagination() override;
  ViewModePagination* paginationAt(ltn_view_mode view) override;
  int32_t currentZoom() const override;
  void warnNotFullyLoaded() override;
  // Runs the note's edit dialog modally when the document is laid out and the view mode has a
  // pagination, then draws the window's view again (LTNWindowCommands.cpp).
  void openEditDialog(ltn_view_mode view, uint32_t start, uint32_t end) override;
  // The view's keys; the clipboard goes through the engine's exchange files (LTNWindowClipboard.cpp).
  ltn_pagination* keyPagination() override;
  uint32_t copySelection() override;
  uint32_t cutSelection() override;
  uint32_t pasteClipboard() override;
  bool isFullScreen() const override;
  void requestZoom(int32_t zoom) override;
  void InvalidateRectCallback(ltn_pagination* pagination, ltn_view_mode view, const ofc_rect* rect) override;
  void CursorChangeCallback(bool shown) override;

  // Takes a zoom slot for the zoom and lays it out when it needs it.
  void initPagination(int32_t zoom);
  // Starts the layout task when a slot needs layout and none runs.
  void schedulePagination();
  // Asks a running layout to stop and waits for it.
  void stopPagination();
  bool paginationRunning() const;
  // Until no layout runs and what it posted has been handled (tests, probes).
  void waitForPagination();
  // The caret as the engine has it now; the bridge's code.
  int32_t refreshCursor();
  void showCursor();
  void hideCursor();
  bool isCaretShown() const { return caretShown; }

  // Copies of the bookkeeping, for tests.
  ZoomSlot zoomSlot(int index) const;
  int32_t currentSlotIndex() const;
  int32_t requestedSlotIndex() const;
  bool isFirstPaginationDone() const { return firstPaginationDone; }
  QProgressBar* paginationProgressBar() const { return progressBar; }
  LTNToolBar* toolbar() const { return toolBar; }
  LTNFindReplaceToolbar* findToolbar() const { return findBar; }
  FullScreenBackButton* fullScreenBackButton() const { return backButton; }
  // The menu's items in order: Formatting, Properties, Go to, Help, About.
  QAction* menuAction(int index) const { return menuActions[index]; }
  static constexpr int kMenuItems = 5;
  // The exchange files of the clipboard: the engine's own format, and UTF-16 text.
  QString engineClipboardFile() const { return engineClipboardPath; }
  QString textClipboardFile() const { return textClipboardPath; }
  // Where the view shows the back button in full screen: a press there brings it back.
  void showFullScreenBackButton() override;
  DZoomSlider* zoomControl() const { return zoomSlider; }

 signals:
  void paginationProgress(int percent);
  void paginationChunkSignal(int height);
  void paginationCompleteSignal(int height);
  void editHeightChangeSignal(int height);
  void paginationErrorSignal(int code);
  void updateToolbarSignal();
  // To the GUI thread: a completed layout (switched: a requested level became current), an area
  // to draw again, the caret placed or taken away. Connected queued.
  void paginationFinishedSignal(bool switched, int zoom, uint offset);
  void areaChangedSignal(QRect area);
  void caretShownSignal(QRect caret);
  void caretHiddenSignal();

 public slots:
  int32_t OpenFileSlot(QString filename) override;
  int32_t NewFileSlot() override;
  void CloseFileSlot() override;
  void tryPasswordSlot(const QString& password, int32_t* result);
  void filenameChangedSlot(QString path);
  void zoomLevelChanged(int zoom);
  void viewResizedSlot();
  void showPaginationProgressState(int percent);
  void paginationError(int code);
  // Shows the zoom slider over the view, or takes it away.
  void zoomActionSlot();
  void saveActionSlot();
  // Ctrl+O and Ctrl+N of the view: with unsaved changes the user is asked first (save, discard or
  // cancel); the request goes to the framework only when the document may go.
  void OpenFileCommandSlot();
  void NewFileCommandSlot();
  void saveAsActionSlot();
  void sendActionSlot();
  void formatActionSlot();
  void filePropertiesActionSlot();
  void gotoActionSlot();
  void gotoLocationSlot(GoToDialog::GoToLocation location);
  void helpActionSlot();
  void aboutActionSlot();
  void findActionSlot();
  void onCloseFindToolbar();
  // A replace-all sequence of the find bar ended: the layout's height and the caret measured again.
  void documentReplacedSlot();
  void editActionSlot();
  void fullscreenActionSlot();
  void onFullScreenBackButtonFinished();
  void updateToolbar();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  uint32_t createEngineFile();
  // The exchange files of the clipboard in the working folder; the first failing code.
  uint32_t createClipboardFiles();
  void createMenus();
  void buildViews();
  // Toolbar, find bar and back button (LTNWindowCommands.cpp).
  void buildBars(QWidget* central);
  // The bridge when the first layout is complete; otherwise the not-loaded notice and null.
  DLTNFile* laidOutFile();
  uint32_t copyExchangeFileToClipboard();
  // The password question of an open: its outcome, 0x0737000A when the user cancels.
  uint32_t askPassword(const QString& path);
  // Saving (LTNWindowSaving.cpp). *written: the document was written (not cancelled, not failed).
  uint32_t doSave(bool* written);
  uint32_t saveAs(bool* written);
  // Whether the document may go: asks about unsaved changes (also when the change check fails).
  bool mayLetDocumentGo();
  void runDocumentCommand(const char* name, void (IDocumentWindow::*request)());
  // What the save-as chooser proposes: a free numbered "Document" name for a new document.
  QString saveAsProposal() const;

  // A document is open: show it and start its layout; a failure is told and returns the code.
  uint32_t documentOpened(uint32_t result, const char* road);

  // Pagination (LTNWindowPagination.cpp).
  // The zoom the program starts at: the stored "ZoomLevel", 100 unless it is 0, 100 or 200.
  static int32_t startZoom();
  void resetSlots();
  // The current slot; null without one. The bridge is held by the caller.
  ZoomSlot* currentZoomSlot();
  const ZoomSlot* currentZoomSlot() const;
  int32_t slotOfZoom(int32_t zoom) const;
  // The task's body: the current slot if it needs layout, then a requested one.
  void PaginateDoc();
  // Lays one slot out; *another: a requested slot waits for the same task.
  uint32_t paginateSlot(bool* another);
  // Announces the height in tile rows during the first layout; the bridge (engine) is held.
  uint32_t ConditionallyUpdateHeight(ZoomSlot* slot, ltn_file* engine);
  // Releases every pagination of the slot; the bridge is held by the caller.
  void releaseSlot(ZoomSlot* slot);
  void releaseAllSlots();
  // The GUI's part of a completed layout (switched: a requested slot became current).
  void paginationFinished(bool switched, int zoom, uint offset);
  // Shows the character of the main text at the top of the view.
  void scrollToOffset(uint32_t offset);
  // Measures the layout's size and colour for the task (GUI thread, bridge held).
  void measureLayout();
  // The main text's view height into *height; the bridge is held by the caller.
  uint32_t mainTextHeight(const ZoomSlot* slot, int32_t* height) const;

  std::unique_ptr<WindowQuestions> questions;
  std::unique_ptr<DLTNFile> file;
  std::unique_ptr<DLTNTile> prototypeTile;
  DLTNScrollViewPane* view = nullptr;
  PasswordDialog* passwordDialog = nullptr;
  QString privateFolder;
  // A save-as chooser of this window is open.
  bool saveAsActive = false;
  // A file command has asked about the changes and handed the document over: the close that
  // follows does not ask again.
  bool fileCommandActive = false;

  // Read and written with the bridge held.
  ZoomSlot zoomSlots[kZoomSlots];
  int32_t currentSlot = -1;
  int32_t requestedSlot = -1;
  uint32_t topOffset = 0;
  // What the task lays out to, measured on the GUI thread when the task is scheduled.
  int32_t layoutWidth = 0;
  int32_t layoutHeight = 0;
  ofc_rgb_value highlight{0, 0, 0};

  std::atomic<bool> mCancelPagination{false};
  std::atomic<bool> firstPaginationDone{false};
  std::atomic<bool> caretShown{false};
  PaginationTask paginationTask;
  QProgressBar* progressBar = nullptr;
  DZoomSlider* zoomSlider = nullptr;

  LTNToolBar* toolBar = nullptr;
  LTNFindReplaceToolbar* findBar = nullptr;
  QAction* menuActions[kMenuItems] = {};
  FullScreenBackButton* backButton = nullptr;
  QTimer* backButtonTimer = nullptr;
  bool fullScreen = false;
  QString engineClipboardPath;
  QString textClipboardPath;
  // Entry 0 the engine's own format, entry 1 plain text; the paths point into the strings above.
  ltn_clipboard clipboardFiles[2] = {};
};
