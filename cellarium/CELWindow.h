// The spreadsheet program's document window: one workbook, shown in the sheet grid.
//
// The window owns the engine bridge of its workbook, builds the grid and everything around it,
// makes all their connections, and carries the commands of the window as a whole: opening and
// creating (CELWindowOpening.cpp), saving, sending and closing (CELWindowSaving.cpp), navigation
// modes, chart-sheet mode, zoom and the zoom keys, the title, and the clipboard exchange with the
// engine (here).
//
// Questions to the user go through a WindowQuestions object, which tests replace.
#pragma once

#include <QMessageBox>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "cellarium-engine/interface/CelInterface.h"
#include "cellarium/NavModes.h"
#include "framework/app/IDocumentWindow.h"

class CELColumnHeaderLabelView;
class CELFindReplaceToolbar;
class CELHeaderLabelView;
class CELRowHeaderLabelView;
class CELSheetSelector;
class CELTableScrollBar;
class CELFormulaBar;
class CELFormulaBarToolbar;
class CELLabel;
class CELToolBar;
class DCELFile;
class DCELScrollViewPane;
class DCELTile;
class DZoomSlider;
class FullScreenBackButton;
class PasswordDialog;
class QAction;
class QCloseEvent;
class QKeyEvent;
class QTimer;
class WindowQuestions;

class CELWindow : public IDocumentWindow {
  Q_OBJECT

 public:
  explicit CELWindow(QWidget* parent);
  ~CELWindow() override;

  int32_t Init() override;
  int createWidgets();
  void createMenus();
  int documentLoaded();
  void setBusyIndicator(bool busy);

  // Engine copy into the engine's clipboard and the text exchange file, whose text then goes on
  // the system clipboard; paste from the engine's clipboard.
  int copySelection();
  int cutSelection();
  int pasteSelection();
  int copyExchangeFileToClipboard();

  // The hand-over between the grid and the formula bar: a key typed on the grid starts the edit,
  // Return on the grid ends pointing references and gives the bar its caret back.
  void forwardKeyToFormulaBar(QKeyEvent* event);
  void returnToFormulaBar();
  // Shows the full-screen back button again for a while after a press in the grid.
  void revealBackButton();
  bool inFullScreen() const { return fullScreen; }
  // Opens the comment of a cell whose mark was tapped; shown tells whether a comment was shown.
  uint32_t showCellComment(cel_cell_reference cell, bool* shown);
  // Runs the format dialog on the tab (0 cell, 1 number) and applies what it edited to the
  // selection: 0, or the first failing code of building the dialog or applying the format.
  int runFormatDialog(int tab);

  DCELFile* bridge() const { return file; }
  DCELScrollViewPane* grid() const { return gridView; }
  CELColumnHeaderLabelView* columnHeaderView() const { return columnHeader; }
  CELRowHeaderLabelView* rowHeaderView() const { return rowHeader; }
  CELTableScrollBar* verticalIndicator() const { return verticalScrollBar; }
  CELTableScrollBar* horizontalIndicator() const { return horizontalScrollBar; }
  CELSheetSelector* sheetPicker() const { return sheetSelector; }
  CELFormulaBar* formulaEditor() const { return formulaBar; }
  CELFormulaBarToolbar* formulaToolbar() const { return formulaBarToolbar; }
  CELLabel* cellReferenceLabel() const { return cellLabel; }
  CELToolBar* mainToolBar() const { return toolBar; }
  CELFindReplaceToolbar* findToolbar() const { return findBar; }
  // The folder of this user's working files.
  QString workingFolder() const { return privateFolder; }
  // Takes ownership; the window asks its user through it from now on.
  void setQuestions(std::unique_ptr<WindowQuestions> questions);

 signals:
  void openUrlSignal(QString url);

 public slots:
  int32_t OpenFileSlot(QString filename) override;
  int32_t NewFileSlot() override;
  void CloseFileSlot() override;
  void tryPasswordSlot(const QString& password, int32_t* result);
  void OpenFileCommandSlot();
  void NewFileCommandSlot();
  void viewResizedSlot();
  void chartSheetModeSlot(bool chart);
  void sheetSelectedActionSlot(const QString& name);
  void changeNavMode(NavModes mode);
  void filePropertiesActionSlot();
  void helpActionSlot();
  void aboutActionSlot();
  void filenameChangedSlot(QString path);
  void saveActionSlot();
  uint32_t doSave(QMessageBox::ButtonRole* role);
  uint32_t saveAsActionSlot();
  void sendActionSlot();
  void zoomActionSlot();
  void fullscreenActionSlot();
  void onFullScreenBackButtonFinished();
  void formatCellActionSlot();
  void formatNumberActionSlot();
  // The find bar in place of the main toolbar, and back.
  void findActionSlot();
  void onCloseFindToolbar();
  void gotoCellActionSlot();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // *why: the user's words for the step that failed.
  uint32_t createEngineFile(QString* why);
  // The password question of an open: its outcome, 0x0737000A when the user cancels.
  uint32_t askPassword(const QString& path);
  // The new-document and open commands: settle unsaved changes, then ask the framework.
  void runDocumentCommand(const char* name, void (CELWindow::*request)());
  // Whether the workbook may go: asks about unsaved changes (also when the change check fails).
  bool mayLetWorkbookGo();
  // Refills the sheet selector from the workbook.
  void reloadSheetSelector();
  // The listed index of the sheet titled name in *found, -1 when none is.
  uint32_t sheetNamed(const QString& name, int* found);
  void connectHeader(CELHeaderLabelView* header);
  // The name the save-as chooser proposes.
  QString saveAsProposal() const;
  // The save-as road; *written tells whether the workbook was written under the chosen name.
  uint32_t saveAs(bool* written);
  // Saves as name, replacing a file there only once the workbook is written.
  uint32_t saveAsReplacing(const QString& name);
  // doSave's ending: the role reports whether the workbook was written; a failure leaves it.
  uint32_t finishSave(uint32_t result, bool written, QMessageBox::ButtonRole* role);
  // Shows "Saving", runs save, and swaps it for "Saved" on success.
  uint32_t saveWithNotices(const std::function<uint32_t()>& save);
  // Hands the saved document to the mail program; a refusal is told to the user.
  void sendSaved();

  DCELFile* file = nullptr;
  QWidget* centralWidget = nullptr;
  CELLabel* cellLabel = nullptr;
  CELFormulaBar* formulaBar = nullptr;
  CELFormulaBarToolbar* formulaBarToolbar = nullptr;
  CELToolBar* toolBar = nullptr;
  CELFindReplaceToolbar* findBar = nullptr;
  DCELScrollViewPane* gridView = nullptr;
  CELSheetSelector* sheetSelector = nullptr;
  CELColumnHeaderLabelView* columnHeader = nullptr;
  CELRowHeaderLabelView* rowHeader = nullptr;
  CELTableScrollBar* verticalScrollBar = nullptr;
  CELTableScrollBar* horizontalScrollBar = nullptr;
  DCELTile* prototypeTile = nullptr;
  QAction* formattingAction = nullptr;
  FullScreenBackButton* backButton = nullptr;
  DZoomSlider* zoomSlider = nullptr;
  bool fullScreen = false;
  QTimer* backButtonTimer = nullptr;
  PasswordDialog* passwordDialog = nullptr;
  bool commandInProgress = false;
  bool saveAsDialogOpen = false;
  QAction* menuActions[4] = {};
  cel_copy_target exchangeList[2] = {};
  QString engineClipboardFile;
  QString textClipboardFile;
  QString privateFolder;
  std::unique_ptr<WindowQuestions> questions;
};
