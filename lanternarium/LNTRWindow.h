// The presentation program's document window: one presentation, shown slide by slide in the
// scroll view (LNTRWindow.cpp), with the view-mode, zoom, full-screen, outline and dialog commands
// (LNTRWindowCommands.cpp) and the file commands: open with a password, new, save, save as, send
// and close (LNTRWindowFiles.cpp, LNTRWindowSaving.cpp).
//
// The window owns the engine bridge. Slide renders run on the global thread pool and call the
// bridge: the destructor waits for the pool, whatever view is current, before the bridge goes.
// A save counts as done only when the document was written; close, New, Open and send go on after
// a save only then, so changes are never dropped.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "framework/app/IDocumentWindow.h"
#include "lanternarium-engine/interface/LntrInterface.h"

class DLNTRFile;
class DLNTRScrollView;
class DZoomSlider;
class FullScreenBackButton;
class LNTRNoteViewDialog;
class LNTRFindToolbar;
class LNTRToolBar;
class PasswordDialog;
class QAction;
class QActionGroup;
class QCloseEvent;
class QKeyEvent;
class QLayout;
class WindowQuestions;

class LNTRWindow : public IDocumentWindow {
  Q_OBJECT

 public:
  explicit LNTRWindow(QWidget* parent);
  ~LNTRWindow() override;

  int32_t Init() override;

  DLNTRFile* documentFile() const { return file.get(); }
  DLNTRScrollView* scrollView() const { return view; }
  LNTRNoteViewDialog* noteViewDialog() const { return noteDialog; }
  DZoomSlider* zoomControl() const { return zoomSlider; }
  LNTRToolBar* toolBarWidget() const { return toolBar; }
  LNTRFindToolbar* findToolbarWidget() const { return findToolbar; }
  FullScreenBackButton* fullScreenBackButton() const { return backButton; }
  // The folder of this user's working files (new presentations are reserved there).
  QString workingFolder() const { return privateFolder; }
  // The menu's items in order: Slide, Outline, Note, Slide Sorter, Properties, About, Help.
  static constexpr int kMenuItems = 7;
  QAction* menuAction(int index) const { return menuActions[index]; }
  int currentSlide() const;
  // The scroll view's mode, 3 without one.
  int viewMode() const;
  bool isFullScreenMode() const { return fullScreen; }
  // Takes ownership; the window asks its user through it from now on.
  void setQuestions(std::unique_ptr<WindowQuestions> questions);

 public slots:
  int32_t OpenFileSlot(QString filename) override;
  int32_t NewFileSlot() override;
  void CloseFileSlot() override;
  void tryPasswordSlot(const QString& password, int32_t* result);
  void OpenFileCommandSlot();
  void NewFileCommandSlot();
  void goToSlide(int32_t slide);
  void setSlideViewMode();
  void setOutlineViewMode();
  void setNoteViewMode();
  void saveSlot();
  void saveAsSlot();
  void zoomSlot();
  void findSlot();
  void gotoSlideSlot();
  void slideSorterActionSlot();
  void onCloseFindToolbar();
  void sendSlot();
  void fullscreenSlot();
  void increaseIndentOutlineSlot();
  void decreaseIndentOutlineSlot();
  void newSlideOutlineSlot();
  void duplicateSlideOutlineSlot();
  void deleteSlideOutlineSlot();
  void filePropertiesActionSlot();
  void helpActionSlot();
  void aboutActionSlot();
  void filenameChangedSlot(QString path);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  uint32_t createEngineFile();
  void createMenus();
  void buildViews();
  void checkViewModeAction();
  // The toolbar and its connections (LNTRWindowBars.cpp).
  void buildToolBar();
  // The find bar under the view, hidden.
  void buildFindToolbar(QLayout* layout);
  // The bars follow the view mode the scroll view was just put into.
  void barsFollowViewMode(lntr_view_mode mode);
  void showToolBar(bool shown);
  // Full screen and the notes view show neither the toolbar nor the find bar.
  void hideBars();
  void closeZoomSlider();
  // The password question of an open: its outcome, 0x0737000A when the user cancels.
  uint32_t askPassword(const QString& path);
  // After a successful open or create: the title, the slide counter, the highlight colour.
  void documentLoaded();
  // A failed outline command is told.
  void reportOutlineCommand(const char* caption, uint32_t result);

  // Saving (LNTRWindowSaving.cpp). *written: the document was written (not cancelled, not failed).
  uint32_t doSave(bool* written);
  uint32_t saveAs(bool* written);
  QString saveAsProposal() const;
  // Whether the document may go: asks about unsaved changes (also when the change check fails).
  bool mayLetDocumentGo();
  void runDocumentCommand(const char* name, void (IDocumentWindow::*request)());

  std::unique_ptr<WindowQuestions> questions;
  std::unique_ptr<DLNTRFile> file;
  DLNTRScrollView* view = nullptr;
  FullScreenBackButton* backButton = nullptr;
  DZoomSlider* zoomSlider = nullptr;
  bool fullScreen = false;
  PasswordDialog* passwordDialog = nullptr;
  // A file command has asked about the changes and handed the document over: the close that
  // follows does not ask again.
  bool switchingDocument = false;
  bool saveAsDialogOpen = false;
  QString privateFolder;
  QActionGroup* viewModeGroup = nullptr;
  QAction* menuActions[kMenuItems] = {};
  LNTRNoteViewDialog* noteDialog = nullptr;
  LNTRToolBar* toolBar = nullptr;
  LNTRFindToolbar* findToolbar = nullptr;
};
