// The presentation toolbar over the fake engine: its buttons in order with their pictures, the
// buttons each view mode shows, the slide counter, no tooltips, and popups that close before their
// command goes out.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include "framework/app/InstalledFolders.h"
#include "framework/dialogs/DToolBarPopup.h"
#include "lanternarium/LNTRToolBar.h"
#include "lanternarium/LNTRWindow.h"
#include "lanternarium/tests/LanternariumTestSupport.h"
#include "lanternarium/tests/WindowFixture.h"
#include "lanternarium/tests/fake/FakeLntrEngine.h"

namespace {

using lanternarium::test::BridgeFixture;
using lanternarium::test::PresentationWindowTest;

// Tests the toolbar at two levels: alone on a bridge, where its own state and signals are the
// result, and inside a window, where its commands reach the engine and view changes come back to
// the buttons. The fixture sets up the actions and the slide view's mode before showing the bar,
// and deletes the bar before the bridge it was given. The popup test clicks from a queued timer,
// because the slot that opens a popup returns after the popup has closed.
class ToolBarTest : public BridgeFixture {
 protected:
  void SetUp() override {
    BridgeFixture::SetUp();
    toolBar = std::make_unique<LNTRToolBar>(bridge.get());
    toolBar->setupActions();
    toolBar->updateViewMode(LNTR_VIEW_SLIDE);
    toolBar->show();
  }
  void TearDown() override {
    toolBar.reset();
    BridgeFixture::TearDown();
  }

  // Asks the action, not its button widget, so the answer is the state the view mode gave it.
  bool shown(int index) const { return toolBar->action(index)->isVisible(); }

  std::unique_ptr<LNTRToolBar> toolBar;
};

// actions() returns hidden entries too, so Indent and Slide are listed although the slide view
// hides them. "Go to slide" is the text before slideChanged puts the counter in its place.
TEST_F(ToolBarTest, TheButtonsComeInOrderWithTheirPictures) {
  QStringList texts;
  for (QAction* action : toolBar->actions()) texts << action->text();
  EXPECT_EQ((QStringList{"Save", "Zoom", "Find", "Indent", "Slide", "Send", "", "Go to slide", "Fullscreen"}), texts);
  EXPECT_TRUE(toolBar->action(LNTRToolBar::kZoom)->isCheckable());
  EXPECT_FALSE(toolBar->action(LNTRToolBar::kZoom)->isChecked());
  for (int i : {LNTRToolBar::kSave, LNTRToolBar::kZoom, LNTRToolBar::kFind, LNTRToolBar::kIndent, LNTRToolBar::kSlide,
                LNTRToolBar::kSend}) {
    EXPECT_FALSE(toolBar->action(i)->icon().isNull()) << i;
  }
  // Keeps a right click from reaching the main window, whose standard menu could hide the toolbar.
  EXPECT_EQ(Qt::PreventContextMenu, toolBar->contextMenuPolicy());
  EXPECT_EQ(58, toolBar->maximumHeight());
}

TEST(ProgramPictures, EveryPictureTheProgramAndEngineNameIsDrawn) {
  lanternarium::test::PrepareLanternariumTest();
  const char* const names[] = {"ToolbarSaveIcon.png",
                               "ToolbarSaveAsIcon.png",
                               "ToolbarZoomIcon.png",
                               "ToolbarFindIcon.png",
                               "Toolbar_Indent_Icon_48x48.png",
                               "Toolbar_Increase_Indent_Icon_48x48.png",
                               "Toolbar_Decrease_Indent_Icon_48x48.png",
                               "ToolbarSlideEdits.png",
                               "ToolbarInsertSlide.png",
                               "ToolbarDuplicateSlide.png",
                               "ToolbarDeleteSlide.png",
                               "ToolbarSendIcon.png",
                               "general_fullsize.png",
                               "NoteIcon.png"};
  for (const char* name : names) {
    // The pixmap is tested rather than the icon, because a QIcon made from a file name is not null
    // even when the file cannot be read.
    EXPECT_FALSE(QIcon(iconPath(name)).pixmap(16, 16).isNull()) << name;
  }
}

TEST_F(ToolBarTest, EachViewModeShowsItsButtons) {
  struct Case {
    uint32_t mode;
    bool gotoSlide, indent, slide, zoom;
  };
  // The order of the rows matters: the last one expects what mode 1 left behind, so it must stay
  // right after it.
  const Case cases[] = {
      {2, false, false, false, false},
      {0, true, false, false, true},
      {1, false, true, true, false},
      // Another mode leaves the outline's buttons as they were.
      {3, false, true, true, false},
  };
  for (const Case& c : cases) {
    toolBar->updateViewMode(static_cast<lntr_view_mode>(c.mode));
    EXPECT_EQ(c.gotoSlide, shown(LNTRToolBar::kGotoSlide)) << c.mode;
    EXPECT_EQ(c.indent, shown(LNTRToolBar::kIndent)) << c.mode;
    EXPECT_EQ(c.slide, shown(LNTRToolBar::kSlide)) << c.mode;
    EXPECT_EQ(c.zoom, shown(LNTRToolBar::kZoom)) << c.mode;
    for (int always : {LNTRToolBar::kSave, LNTRToolBar::kFind, LNTRToolBar::kSend, LNTRToolBar::kFullscreen}) {
      EXPECT_TRUE(shown(always)) << c.mode;
    }
  }
}

TEST_F(ToolBarTest, TheCounterShowsTheSlideOverTheCount) {
  fake::engine().slideCount = 12;
  toolBar->slideChanged(0);
  EXPECT_EQ("  1 / 12  ", toolBar->action(LNTRToolBar::kGotoSlide)->text());
  // A failing count shows as 0, while the slide number still follows the signal: index 6 gives 7 /
  // 0.
  fake::setCode("lntr_get_slide_count", 0x07370005);
  toolBar->slideChanged(6);
  EXPECT_EQ("  7 / 0  ", toolBar->action(LNTRToolBar::kGotoSlide)->text());
  QSignalSpy goTo(toolBar.get(), &LNTRToolBar::gotoSlideSignal);
  toolBar->action(LNTRToolBar::kGotoSlide)->trigger();
  EXPECT_EQ(1, goTo.count());
}

TEST_F(ToolBarTest, ButtonsShowNoTooltips) {
  QWidget* button = toolBar->widgetForAction(toolBar->action(LNTRToolBar::kFind));
  ASSERT_NE(nullptr, button);
  QHelpEvent tip(QEvent::ToolTip, QPoint(1, 1), button->mapToGlobal(QPoint(1, 1)));
  // The filter is called directly. True swallows the tooltip event; false, for the other event,
  // lets it go on to the button.
  EXPECT_TRUE(toolBar->eventFilter(button, &tip));
  QEvent other(QEvent::Enter);
  EXPECT_FALSE(toolBar->eventFilter(button, &other));
}

TEST_F(ToolBarTest, APopupButtonClosesThePopupBeforeItsCommandGoesOut) {
  struct Case {
    void (LNTRToolBar::*open)();
    int column;
    void (LNTRToolBar::*signal)();
  };
  // The last two rows name members of PopupToolBar, a base of LNTRToolBar, whose member pointers
  // convert to the derived class.
  const Case cases[] = {
      {&LNTRToolBar::slideOutlinePopupSlot, 0, &LNTRToolBar::newSlideOutlineSignal},
      {&LNTRToolBar::slideOutlinePopupSlot, 1, &LNTRToolBar::duplicateSlideOutlineSignal},
      {&LNTRToolBar::slideOutlinePopupSlot, 2, &LNTRToolBar::deleteSlideOutlineSignal},
      {&LNTRToolBar::indentOutlinePopupSlot, 0, &LNTRToolBar::increaseIndentOutlineSignal},
      {&LNTRToolBar::indentOutlinePopupSlot, 1, &LNTRToolBar::decreaseIndentOutlineSignal},
      {&PopupToolBar::savePopupSlot, 0, &PopupToolBar::saveSignal},
      {&PopupToolBar::savePopupSlot, 1, &PopupToolBar::saveAsSignal},
  };
  for (const Case& c : cases) {
    int emitted = 0;
    bool closedFirst = false;
    // The lambda writes to locals of this round, so it is disconnected before they go out of
    // scope.
    auto connection = QObject::connect(toolBar.get(), c.signal, [&] {
      ++emitted;
      // When the command goes out, the popup must still be reachable through openPopup but already
      // hidden. Once the opening slot has returned, openPopup is null.
      closedFirst = toolBar->openPopup() != nullptr && !toolBar->openPopup()->isVisible();
    });
    // Runs in the popup's event loop. The column is the button's place among the popup's child
    // buttons, checked against their number before the click.
    QTimer::singleShot(0, [&] {
      DToolBarPopup* popup = toolBar->openPopup();
      ASSERT_NE(nullptr, popup);
      QList<QPushButton*> buttons = popup->findChildren<QPushButton*>();
      ASSERT_LT(c.column, buttons.size());
      buttons[c.column]->click();
    });
    (toolBar.get()->*c.open)();
    QObject::disconnect(connection);
    EXPECT_EQ(1, emitted) << c.column;
    EXPECT_TRUE(closedFirst) << c.column;
    EXPECT_EQ(nullptr, toolBar->openPopup());
  }
}

// These slots also serve the popup's buttons, so they must cope with openPopup being null and
// still emit once.
TEST_F(ToolBarTest, ARelaySlotWithoutAPopupOnlyEmits) {
  QSignalSpy added(toolBar.get(), &LNTRToolBar::newSlideOutlineSignal);
  QSignalSpy indented(toolBar.get(), &LNTRToolBar::increaseIndentOutlineSignal);
  toolBar->newSlideOutlineSlot();
  toolBar->increaseIndentOutlineSlot();
  EXPECT_EQ(1, added.count());
  EXPECT_EQ(1, indented.count());
  EXPECT_EQ(nullptr, toolBar->openPopup());
}

TEST_F(PresentationWindowTest, TheToolBarFollowsTheViewModeAndTheSlide) {
  LNTRToolBar* toolBar = window->toolBarWidget();
  ASSERT_NE(nullptr, toolBar);
  EXPECT_EQ(window.get(), toolBar->parentWidget());
  // Set before the file opens, because opening is what fills the counter with the first slide and
  // the count.
  fake::engine().slideCount = 12;
  ASSERT_EQ(0, window->OpenFileSlot(MakeDocument("Talk.ppt")));
  EXPECT_EQ("  1 / 12  ", toolBar->action(LNTRToolBar::kGotoSlide)->text());
  EXPECT_FALSE(toolBar->action(LNTRToolBar::kIndent)->isVisible());
  window->setOutlineViewMode();
  EXPECT_TRUE(toolBar->action(LNTRToolBar::kIndent)->isVisible());
  EXPECT_FALSE(toolBar->action(LNTRToolBar::kGotoSlide)->isVisible());
  window->setSlideViewMode();
  EXPECT_TRUE(toolBar->action(LNTRToolBar::kZoom)->isVisible());
  // The toolbar's commands reach the window's.
  fake::clearCalls();
  // The insert reaches the engine once, although the window is back in the slide view, where the
  // outline buttons are hidden.
  emit toolBar->newSlideOutlineSignal();
  EXPECT_EQ(1u, fake::callsOf("lntr_file_insert_slide").size());
  toolBar->action(LNTRToolBar::kZoom)->trigger();
  ASSERT_NE(nullptr, window->zoomControl());
  EXPECT_TRUE(toolBar->action(LNTRToolBar::kZoom)->isChecked());
  // Leaving the slide view has to uncheck Zoom as well as hide it, or it would come back checked.
  window->setOutlineViewMode();
  EXPECT_FALSE(toolBar->action(LNTRToolBar::kZoom)->isChecked());
}

TEST_F(PresentationWindowTest, FullScreenHidesTheToolBarAndLeavingItShowsIt) {
  // The same slot enters and leaves full screen. Here isVisible is the widget's own, which depends
  // on the fixture having shown the window.
  window->fullscreenSlot();
  EXPECT_FALSE(window->toolBarWidget()->isVisible());
  window->fullscreenSlot();
  EXPECT_TRUE(window->toolBarWidget()->isVisible());
}

}  // namespace
