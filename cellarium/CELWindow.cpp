/*
 * Assembles the spreadsheet window around one file object and routes signals between its parts.
 * createWidgets builds the toolbars, headers, grid view and position indicators and connects them,
 * so that a sheet change, edit, scroll or zoom reaches the parts that depend on it; documentLoaded
 * then brings them in line with a newly shown document. User actions arrive as slots that call the
 * file, move the focus or open a dialog. Engine calls made here directly run under an
 * EngineCheckout. The destructor takes the parts down in a fixed order, since several still use
 * the file while they go.
 */
#include "cellarium/CELWindow.h"

#include <QAction>
#include <QApplication>
#include <QDesktopWidget>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>

#include "cellarium/CELColumnHeaderLabelView.h"
#include "cellarium/CELEditSheetsDialog.h"
#include "cellarium/CELFindReplaceToolbar.h"
#include "cellarium/CELFormatCellDialog.h"
#include "cellarium/CELFormulaBar.h"
#include "cellarium/CELFormulaBarToolbar.h"
#include "cellarium/CELGotoDialog.h"
#include "cellarium/CELLabel.h"
#include "cellarium/CELRowHeaderLabelView.h"
#include "cellarium/CELSheetSelector.h"
#include "cellarium/CELTableScrollBar.h"
#include "cellarium/CELToolBar.h"
#include "cellarium/CELWindowFactory.h"
#include "cellarium/DCELCellCommentDialog.h"
#include "cellarium/DCELFile.h"
#include "cellarium/DCELScrollViewPane.h"
#include "cellarium/DCELTile.h"
#include "cellarium/EngineResults.h"
#include "framework/app/ClipboardExchange.h"
#include "framework/app/TextDomain.h"
#include "framework/app/WindowQuestions.h"
#include "framework/bridge/EngineCheckout.h"
#include "framework/device/MaemoAttributes.h"
#include "framework/device/ZoomKeys.h"
#include "framework/dialogs/AboutDialog.h"
#include "framework/dialogs/DZoomSlider.h"
#include "framework/dialogs/FullScreenBackButton.h"

namespace {

const int kIndicatorThickness = 8;
const char kHelpAddress[] = "https://www.bramvel.com/help/cellarium";
const int kBackButtonSize = 64;
const int kBackButtonMargin = 5;
// Timer intervals in milliseconds: the back button stays 5 seconds on entering full screen and 2
// seconds when revealed again.
const int kBackButtonFirstShow = 5000;
const int kBackButtonReveal = 2000;

}  // namespace

CELWindow::CELWindow(QWidget* parent) : IDocumentWindow(parent), questions(std::make_unique<WindowQuestions>()) {
  grabZoomKeys(this, 1);
}

// Closes the document while the view, headers and file object still exist, then deletes them with
// the users of the file ahead of the file.
CELWindow::~CELWindow() {
  qDebug() << "CELWindow::~CELWindow()";
  CloseFileSlot();
  // The view's renderer thread stops before the tiles' prototype and the bridge go.
  delete gridView;
  // Slots such as viewResizedSlot, keyPressEvent and zoomActionSlot test this pointer, so it must
  // not be left pointing at the deleted view.
  gridView = nullptr;
  // The headers give their labels back to the engine through the bridge.
  delete columnHeader;
  columnHeader = nullptr;
  delete rowHeader;
  rowHeader = nullptr;
  delete prototypeTile;
  // Created without a parent, so no Qt parent would delete it.
  delete backButtonTimer;
  // The child widgets that remain, the scroll indicators among them, are deleted after this body
  // by the base class. Their destructors must therefore not use the file; that of
  // CELTableScrollBar just stops its timer.
  delete file;
  file = nullptr;
  // If a file was not written, QFile::remove merely returns false.
  QFile::remove(engineClipboardFile);
  QFile::remove(textClipboardFile);
}

// Takes ownership of the replacement and destroys the former object.
void CELWindow::setQuestions(std::unique_ptr<WindowQuestions> replacement) { questions = std::move(replacement); }

void CELWindow::setBusyIndicator(bool busy) { setMaemoAttribute(this, MaemoAttribute::ShowProgressIndicator, busy); }

void CELWindow::createMenus() {
  // The order matters: the connections below pick the actions by their place in this list.
  const char* const texts[] = {"Formatting", "Properties", "Help", "About"};
  auto* bar = new QMenuBar();
  for (int i = 0; i < 4; ++i) {
    menuActions[i] = new QAction(translatedText(texts[i]), this);
    bar->addAction(menuActions[i]);
  }
  // Kept apart so that chartSheetModeSlot can disable it while a chart sheet is shown.
  formattingAction = menuActions[0];
  connect(formattingAction, &QAction::triggered, this, &CELWindow::formatCellActionSlot);
  connect(menuActions[1], &QAction::triggered, this, &CELWindow::filePropertiesActionSlot);
  connect(menuActions[2], &QAction::triggered, this, &CELWindow::helpActionSlot);
  connect(menuActions[3], &QAction::triggered, this, &CELWindow::aboutActionSlot);
  setMenuBar(bar);
}

// The file object must exist before this runs, because the toolbar, headers, view and indicators
// are given its pointer and its signals are connected here. In the grid layout, row 0 holds the
// column header, row 1 the row header, the view and the vertical indicator, and row 2 the
// horizontal indicator and the corner.
int CELWindow::createWidgets() {
  auto* mainLayout = new QVBoxLayout();
  auto* gridLayout = new QGridLayout();
  centralWidget = new QWidget();

  toolBar = new CELToolBar(file);
  toolBar->createActions();
  findBar = new CELFindReplaceToolbar();
  findBar->createWidgets();
  cellLabel = new CELLabel(this);
  formulaBar = new CELFormulaBar(this);
  sheetSelector = new CELSheetSelector(this);
  formulaBarToolbar = new CELFormulaBarToolbar(this);
  // Takes the three widgets created just above, so it has to follow them.
  formulaBarToolbar->createActions(cellLabel, formulaBar, sheetSelector);

  mainLayout->setContentsMargins(0, 0, 0, 0);
  mainLayout->setAlignment(Qt::AlignTop);
  mainLayout->addWidget(formulaBarToolbar, 0);
  gridLayout->setSpacing(0);

  // Has no parent yet; setting the layout on centralWidget below makes that widget its parent.
  columnHeader = new CELColumnHeaderLabelView(file, nullptr);
  rowHeader = new CELRowHeaderLabelView(file, nullptr);
  columnHeader->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  rowHeader->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);

  prototypeTile = new DCELTile(0, 0);
  gridView = new DCELScrollViewPane(this);
  gridView->Init(file, prototypeTile, DCELScrollViewPane::kTileWidth, DCELScrollViewPane::kTileHeight);
  // Without a frame the viewport is the whole view, so the headers, which fill their cells up to
  // the viewport's extent, line up with the content pixels. An alignment would hold them to their
  // size hints instead.
  gridView->setFrameShape(QFrame::NoFrame);
  gridLayout->addWidget(gridView, 1, 1);
  gridLayout->addWidget(columnHeader, 0, 1);
  gridLayout->addWidget(rowHeader, 1, 0);
  // Sets the first limits; viewResizedSlot renews them when the view changes size.
  columnHeader->setMaximumWidth(gridView->viewport()->width());
  rowHeader->setMaximumHeight(gridView->viewport()->height());

  verticalScrollBar = new CELTableScrollBar(file, Qt::Vertical, gridView, this);
  horizontalScrollBar = new CELTableScrollBar(file, Qt::Horizontal, gridView, this);
  // Each indicator stretches along its track and keeps a fixed thickness across it.
  horizontalScrollBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  horizontalScrollBar->setFixedHeight(kIndicatorThickness);
  gridLayout->addWidget(horizontalScrollBar, 2, 1);
  verticalScrollBar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  verticalScrollBar->setFixedWidth(kIndicatorThickness);
  gridLayout->addWidget(verticalScrollBar, 1, 2);
  // The corner between the two indicators shows the view's background, as their tracks do.
  auto* corner = new QWidget(this);
  QPalette cornerPalette = corner->palette();
  cornerPalette.setBrush(QPalette::Window, gridView->backgroundBrush());
  corner->setPalette(cornerPalette);
  corner->setAutoFillBackground(true);
  gridLayout->addWidget(corner, 2, 2);

  // The stretch of 1 gives spare height to the grid, while the two bars with stretch 0 keep their
  // own height.
  mainLayout->addLayout(gridLayout, 1);
  mainLayout->addWidget(findBar, 0);
  findBar->hide();
  addToolBar(toolBar);
  centralWidget->setLayout(mainLayout);
  setCentralWidget(centralWidget);

  backButtonTimer = new QTimer();
  // A child of centralWidget but in no layout, so it lies over the grid and fullscreenActionSlot
  // has to size and place it by hand.
  backButton = new FullScreenBackButton(centralWidget);
  backButton->hide();

  connect(backButton, &FullScreenBackButton::clicked, this, &CELWindow::fullscreenActionSlot);
  connect(gridView, &DScrollViewPane::openFileSignal, this, &CELWindow::OpenFileCommandSlot);
  connect(gridView, &DScrollViewPane::saveFileSignal, this, &CELWindow::saveActionSlot);
  connect(gridView, &DScrollViewPane::newFileSignal, this, &CELWindow::NewFileCommandSlot);
  // The two headers have different types, and a braced list in a range loop needs a single one,
  // hence the casts to the common base.
  for (CELHeaderLabelView* header : {static_cast<CELHeaderLabelView*>(rowHeader),
                                     static_cast<CELHeaderLabelView*>(columnHeader)}) {
    connect(gridView, &DScrollViewPane::contentsScrolled, header, &CELHeaderLabelView::scrollTo);
    connect(gridView, &DCELScrollViewPane::zoomLevelChanged, header, &CELHeaderLabelView::zoomLevelSlot);
  }
  for (CELTableScrollBar* bar : {verticalScrollBar, horizontalScrollBar}) {
    connect(gridView, &DScrollViewPane::contentsScrolled, bar, &CELTableScrollBar::scrollTo);
    connect(gridView, &DCELScrollViewPane::zoomLevelChanged, bar, &CELTableScrollBar::zoomLevelSlot);
  }
  connect(gridView, &DScrollViewPane::resizedSignal, this, &CELWindow::viewResizedSlot);
  connectHeader(rowHeader);
  connectHeader(columnHeader);
  connect(gridView, &DCELScrollViewPane::chartModeChanged, this, &CELWindow::chartSheetModeSlot);
  connect(gridView, &DCELScrollViewPane::chartModeChanged, formulaBarToolbar,
          &CELFormulaBarToolbar::chartSheetModeSlot);
  connect(gridView, &DCELScrollViewPane::onChangeCellSelection, toolBar,
          &CELToolBar::updateButtonsForPossibleEditTypes);
  connect(toolBar, &CELToolBar::saveSignal, this, &CELWindow::saveActionSlot);
  connect(toolBar, &CELToolBar::saveAsSignal, this, &CELWindow::saveAsActionSlot);
  connect(toolBar, &CELToolBar::sendSignal, this, &CELWindow::sendActionSlot);
  connect(toolBar, &CELToolBar::zoomSignal, this, &CELWindow::zoomActionSlot);
  connect(toolBar, &CELToolBar::findSignal, this, &CELWindow::findActionSlot);
  connect(toolBar, &CELToolBar::fullscreenSignal, this, &CELWindow::fullscreenActionSlot);
  connect(toolBar, &CELToolBar::formatCellSignal, this, &CELWindow::formatCellActionSlot);
  connect(toolBar, &CELToolBar::formatNumberSignal, this, &CELWindow::formatNumberActionSlot);
  // Label and view are connected both ways: the view reports a new selection to the label, and a
  // cell entered in the label goes back to the view as a selection request.
  connect(gridView, &DCELScrollViewPane::onChangeCellSelection, cellLabel, &CELLabel::onChangeCellSelection);
  connect(cellLabel, &CELLabel::doChangeCellSelection, gridView,
          qOverload<cel_cell_reference, cel_cell_reference>(&DCELScrollViewPane::doChangeCellSelection));
  connect(gridView, &DCELScrollViewPane::gotoCellSignal, this, &CELWindow::gotoCellActionSlot);
  connect(cellLabel, &CELLabel::gotoCellRequested, this, &CELWindow::gotoCellActionSlot);
  connect(gridView, &DCELScrollViewPane::changeNavMode, this, &CELWindow::changeNavMode);
  connect(gridView, &DCELScrollViewPane::onChangeCellSelectionByInput, formulaBar,
          &CELFormulaBar::onChangeCellSelectionByInput);
  connect(formulaBar, &CELFormulaBar::changeNavMode, this, &CELWindow::changeNavMode);
  connect(formulaBar, &CELFormulaBar::doChangeCellSelection, gridView,
          qOverload<cel_cell_reference, cel_cell_reference>(&DCELScrollViewPane::doChangeCellSelection));
  // Qt runs directly connected slots in the order of their connection, so the view takes in a
  // sheet change before the selector, indicators and bars do. Keep it first if these lines are
  // rearranged.
  connect(file, &DCELFile::sheetChangedSignal, gridView, &DCELScrollViewPane::sheetSelectionChanged);
  connect(file, &DCELFile::sheetChangedSignal, sheetSelector, &CELSheetSelector::sheetChangedSignal);
  connect(file, &DCELFile::sheetChangedSignal, horizontalScrollBar, &CELTableScrollBar::sheetChangedSlot);
  connect(file, &DCELFile::sheetChangedSignal, verticalScrollBar, &CELTableScrollBar::sheetChangedSlot);
  connect(file, &DCELFile::fileEditedSignal, gridView, &DCELScrollViewPane::fileEditedSlot);
  connect(file, &DCELFile::fileEditedSignal, horizontalScrollBar, &CELTableScrollBar::tableSizeChanged);
  connect(file, &DCELFile::fileEditedSignal, verticalScrollBar, &CELTableScrollBar::tableSizeChanged);
  connect(file, &DCELFile::sheetChangedSignal, findBar, &CELFindReplaceToolbar::sheetChangedSlot);
  connect(file, &DCELFile::sheetChangedSignal, toolBar, &CELToolBar::sheetChangedSlot);
  connect(file, &DCELFile::sheetChangedSignal, formulaBar, &CELFormulaBar::sheetChangedSlot);
  connect(file, &DCELFile::fileEditedSignal, gridView, &DCELScrollViewPane::fileEditedSlot);
  connect(file, &DCELFile::fileEditedSignal, formulaBar, &CELFormulaBar::fileEditedSlot);
  connect(file, &DCELFile::findReplaceSelectionChangedSignal, gridView,
          &DCELScrollViewPane::findReplaceSelectionChangedSlot);
  connect(file, &DCELFile::fileEditedSignal, columnHeader, &CELHeaderLabelView::tableChangedSlot);
  connect(file, &DCELFile::fileEditedSignal, rowHeader, &CELHeaderLabelView::tableChangedSlot);
  connect(file, &DCELFile::filenameChangedSignal, this, &CELWindow::filenameChangedSlot);
  connect(findBar, &CELFindReplaceToolbar::closeToolbarSignal, this, &CELWindow::onCloseFindToolbar);
  connect(backButtonTimer, &QTimer::timeout, this, &CELWindow::onFullScreenBackButtonFinished);
  gridView->setFocus(Qt::OtherFocusReason);
  return 0;
}

// Links a header with the view both ways: the view tells it of selections and chart sheets, and
// picking in the header selects cells in the view.
void CELWindow::connectHeader(CELHeaderLabelView* header) {
  connect(gridView, &DCELScrollViewPane::onChangeCellSelection, header, &CELHeaderLabelView::onChangeCellSelection);
  connect(gridView, &DCELScrollViewPane::chartModeChanged, header, &CELHeaderLabelView::chartSheetModeSlot);
  connect(header, &CELHeaderLabelView::doChangeCellSelection, gridView,
          qOverload<cel_cell_reference, cel_cell_reference>(&DCELScrollViewPane::doChangeCellSelection));
}

// Shows a freshly loaded document from its first sheet. The selector is filled before sheet 0 is
// made active, so the list is already there when the sheet changes.
int CELWindow::documentLoaded() {
  setWindowTitle(file->displayName());
  reloadSheetSelector();
  file->setActiveSheet(0);
  gridView->setFrozen(true);
  cellLabel->onChangeCellSelection();
  formulaBar->onChangeCellSelectionByInput(false);
  setBusyIndicator(false);
  // Comes after setActiveSheet, because the indicators measure whichever sheet is active at the
  // time.
  verticalScrollBar->refresh();
  horizontalScrollBar->refresh();
  return 0;
}

void CELWindow::reloadSheetSelector() {
  // Keeps the engine checked out until the list is loaded, since the selector reads from the
  // engine pointer directly.
  EngineCheckout checkout(file);
  sheetSelector->loadSheets(checkout.engine());
}

// Holds the headers to the visible part of the grid: a viewport of 700 by 400 limits the column
// header to 700 wide and the row header to 400 tall.
void CELWindow::viewResizedSlot() {
  if (gridView == nullptr) {
    return;
  }
  if (columnHeader != nullptr) {
    columnHeader->setMaximumWidth(gridView->viewport()->width());
  }
  if (rowHeader != nullptr) {
    rowHeader->setMaximumHeight(gridView->viewport()->height());
  }
}

// Looks a sheet up by title, and the first match wins: for the titles A, B, B the name B gives 1.
// A name without a match returns celOk with found at -1, so callers have to look at both.
uint32_t CELWindow::sheetNamed(const QString& name, int* found) {
  EngineCheckout checkout(file);
  int count = 0;
  uint32_t result = checkout.held() ? file->sheetCount(&count) : celErrNullPointer;
  *found = -1;
  // Stops at the first match or the first title that cannot be read; in the latter case the error
  // is returned and found stays -1.
  for (int sheet = 0; result == celOk && sheet < count && *found < 0; ++sheet) {
    QString title;
    result = file->sheetTitle(sheet, &title);
    if (result == celOk && title == name) {
      *found = sheet;
    }
  }
  return result;
}

void CELWindow::sheetSelectedActionSlot(const QString& name) {
  if (file == nullptr) {
    return;
  }
  // The entry is told by its place in the list, so a sheet that happens to be titled like the
  // "Edit sheets" entry is still reached by picking it.
  int sheet = -1;
  if (sheetSelector == nullptr || !sheetSelector->isEditEntryPick(name)) {
    if (sheetNamed(name, &sheet) != celOk) {
      return;
    }
  }
  if (sheet >= 0) {
    file->setActiveSheet(sheet);
    // Gives the focus back to the grid, which the selector had taken for the pick.
    changeNavMode(CellNavigationMode);
    return;
  }
  // Reached with sheet still at -1, either because the edit entry was picked or because no title
  // matched the name.
  CELEditSheetsDialog editor(this);
  editor.exec();
  // exec returns when the dialog closes, and sheets may have been changed in it, so the list is
  // built again.
  reloadSheetSelector();
}

// Moves the keyboard focus to the part that the mode belongs to. The formula bar mode leaves the
// view's own mode as it was; the two grid modes are stored in the view, and other values are
// ignored.
void CELWindow::changeNavMode(NavModes mode) {
  if (mode == FormulaBarMode) {
    formulaBar->setFocus(Qt::OtherFocusReason);
    formulaBar->onChangeNavToFormulaBar();
    return;
  }
  if (mode != CellNavigationMode && mode != PointReferenceMode) {
    return;
  }
  gridView->setNavMode(mode);
  gridView->setFocus(Qt::OtherFocusReason);
  // The cells are painted on the viewport, so the repaint is asked of it rather than of the view
  // around it.
  gridView->viewport()->update();
}

void CELWindow::chartSheetModeSlot(bool chart) {
  // Still null if no menu has been created yet.
  if (formattingAction != nullptr) {
    formattingAction->setEnabled(!chart);
  }
}

void CELWindow::keyPressEvent(QKeyEvent* event) {
  if (gridView == nullptr) {
    return;
  }
  // Maemo devices report their zoom keys as F7 and F8.
  if (event->key() == Qt::Key_F7) {
    gridView->zoomIn();
    event->accept();
  } else if (event->key() == Qt::Key_F8) {
    gridView->zoomOut();
    event->accept();
  }
}

// Works as a switch: a null zoomSlider means that none is shown, so one call creates the slider
// and the next deletes it and returns to the cells.
void CELWindow::zoomActionSlot() {
  if (gridView == nullptr) {
    return;
  }
  if (zoomSlider != nullptr) {
    delete zoomSlider;
    zoomSlider = nullptr;
    changeNavMode(CellNavigationMode);
    return;
  }
  zoomSlider = new DZoomSlider(DCELScrollViewPane::kMinimumZoom, DCELScrollViewPane::kMaximumZoom,
                               DCELScrollViewPane::kZoomStep, gridView);
  zoomSlider->Init(true);
  // View and slider follow each other, so a zoom by key moves the slider and dragging the slider
  // zooms the view.
  connect(gridView, &DCELScrollViewPane::zoomLevelChanged, zoomSlider, &DZoomSlider::setCurrentZoom);
  connect(zoomSlider, &DZoomSlider::zoomLevelChanged, gridView, &DCELScrollViewPane::setZoom);
  // Must follow the connections: the announcement is what sets the new slider to the view's
  // present zoom.
  gridView->announceZoomLevel();
  zoomSlider->show();
}

// The name passed in is not used; the title comes from displayName, as it does in documentLoaded.
void CELWindow::filenameChangedSlot(QString) {
  if (file != nullptr) {
    setWindowTitle(file->displayName());
  }
}

// The window opens no browser itself; whoever is connected to openUrlSignal does.
void CELWindow::helpActionSlot() { emit openUrlSignal(QString::fromLatin1(kHelpAddress)); }

void CELWindow::aboutActionSlot() { showAboutDialog(this, translatedText("Cellarium"), engineVersionCallback); }

// Works in two steps: the engine writes the selection out through the exchange list, then the text
// file goes to the clipboard. The result is 0 on success, otherwise the code of the step that
// failed.
int CELWindow::copySelection() {
  uint32_t result = file->copy(2, exchangeList);
  return result != celOk ? static_cast<int>(result) : copyExchangeFileToClipboard();
}

// Like copySelection, but a failure in the clipboard step comes after the engine's cut and does
// not undo it.
int CELWindow::cutSelection() {
  uint32_t result = file->cut(2, exchangeList);
  return result != celOk ? static_cast<int>(result) : copyExchangeFileToClipboard();
}

int CELWindow::pasteSelection() {
  // The engine pastes from its own clipboard, the first entry of the exchange list.
  const int fromEngineClipboard = 0;
  return static_cast<int>(file->paste(&fromEngineClipboard));
}

// Turns the yes or no of the exchange into an engine code, so that copy and cut return one kind of
// result.
int CELWindow::copyExchangeFileToClipboard() {
  return exchangeFileToClipboard(textClipboardFile) ? 0 : static_cast<int>(celErrUnknown);
}

void CELWindow::forwardKeyToFormulaBar(QKeyEvent* event) {
  // While pointing, the pointed reference stays selected; a key typed on the grid goes after it
  // instead of replacing it.
  formulaBar->moveCursorToSelectionEnd();
  formulaBar->postKeyEvent(event);
}

// Also moves the focus, unlike forwardKeyToFormulaBar, so further typing goes straight to the
// formula bar, behind the pointed reference.
void CELWindow::returnToFormulaBar() {
  formulaBar->moveCursorToSelectionEnd();
  formulaBar->setFocus(Qt::OtherFocusReason);
}

// The return value is celOk in either case; callers learn from shown whether the comment was
// displayed.
uint32_t CELWindow::showCellComment(cel_cell_reference cell, bool* shown) {
  DCELCellCommentDialog dialog(gridView);
  uint32_t result = dialog.init();
  if (result == celOk) {
    result = dialog.showComment(file, &cell);
  }
  // A comment that cannot be read leaves the tap unhandled and shows nothing.
  *shown = result == celOk;
  return celOk;
}

// Switches between the two states by the fullScreen flag. Entering hides the bars, the find bar
// included; leaving brings back the toolbar and the formula bar, but not the find bar.
void CELWindow::fullscreenActionSlot() {
  if (!fullScreen) {
    showFullScreen();
    findBar->hide();
    toolBar->hide();
    formulaBarToolbar->hide();
    // The position is taken from the desktop, as the window may not have its full size yet right
    // after showFullScreen. On an 800 by 480 screen the button goes to 731, 411, which leaves 5
    // pixels at the right and bottom.
    QRect desktop = QApplication::desktop()->geometry();
    backButton->resize(kBackButtonSize, kBackButtonSize);
    backButton->move(desktop.width() - kBackButtonSize - kBackButtonMargin,
                     desktop.height() - kBackButtonSize - kBackButtonMargin);
    backButton->show();
    backButtonTimer->start(kBackButtonFirstShow);
    fullScreen = true;
    return;
  }
  showNormal();
  toolBar->show();
  formulaBarToolbar->show();
  backButton->hide();
  fullScreen = false;
}

void CELWindow::revealBackButton() {
  if (!fullScreen) {
    return;
  }
  backButton->show();
  // Starting a running timer begins its interval anew, so the 2 seconds count from the latest
  // call.
  backButtonTimer->start(kBackButtonReveal);
}

void CELWindow::onFullScreenBackButtonFinished() { backButton->hide(); }

void CELWindow::formatCellActionSlot() { runFormatDialog(0); }

void CELWindow::formatNumberActionSlot() { runFormatDialog(1); }

// Runs the format dialog on the given tab, 0 for the cell action and 1 for the number action. The
// cells change if run returns 1 and the dialog has a format; a dismissed dialog returns the celOk
// of init.
int CELWindow::runFormatDialog(int tab) {
  CELFormatCellDialog dialog(this);
  if (file == nullptr) {
    return 0;
  }
  uint32_t result = dialog.init(file);
  if (result != celOk) {
    return static_cast<int>(result);
  }
  if (dialog.run(tab) == 1 && dialog.cellFormat() != nullptr) {
    // Applied while the dialog still exists, since the format is obtained from it.
    result = file->setCellFormat(dialog.cellFormat());
  }
  return static_cast<int>(result);
}

// The find bar takes the toolbar's place and is attached to the file while it is open;
// onCloseFindToolbar undoes both.
void CELWindow::findActionSlot() {
  toolBar->hide();
  findBar->show();
  findBar->attachFile(file);
}

void CELWindow::onCloseFindToolbar() {
  findBar->hide();
  findBar->detachFile();
  toolBar->show();
}

// Serves requests from the view as well as from the cell label, and hands the label to the dialog
// in both cases.
void CELWindow::gotoCellActionSlot() { runGotoDialog(cellLabel); }
