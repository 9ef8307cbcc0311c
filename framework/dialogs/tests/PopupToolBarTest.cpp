// The toolbar whose buttons open popups: the save popup's two buttons, what each announces, the
// popup closed before the announcement and gone afterwards, and buttons without tooltips.
#include <gtest/gtest.h>

#include <QAction>
#include <QHelpEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <functional>
#include <memory>

#include "framework/dialogs/DToolBarPopup.h"
#include "framework/dialogs/PopupToolBar.h"
#include "framework/tests/support/FrameworkTestSupport.h"

namespace {

// A toolbar of the save button alone.
class SaveBar : public PopupToolBar {
 public:
  SaveBar() {
    save = addSaveAction();
    watchButtons();
  }
  QAction* save = nullptr;
};

class PopupToolBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    officina::test::FrameworkApplication();
    made = std::make_unique<SaveBar>();
  }

  // Opens the save popup as the save button does; the open popup is given to act. Whether a popup
  // opened.
  bool openSavePopup(const std::function<void(DToolBarPopup*)>& act) {
    bool opened = false;
    QTimer::singleShot(0, [&] {
      DToolBarPopup* popup = made->openPopup();
      if (popup == nullptr) return;
      opened = true;
      shown = popup;
      act(popup);
      if (made->openPopup() != nullptr && made->openPopup()->isVisible()) made->openPopup()->reject();
    });
    made->save->trigger();
    return opened;
  }

  // Made once the fixture has made the application.
  std::unique_ptr<SaveBar> made;
  QPointer<DToolBarPopup> shown;
};

TEST_F(PopupToolBarTest, TheSavePopupSavesOrSavesAsAndClosesFirst) {
  EXPECT_EQ("Save", made->save->text());
  for (int pressed : {0, 1}) {
    SCOPED_TRACE(pressed);
    QSignalSpy save(made.get(), &PopupToolBar::saveSignal);
    QSignalSpy saveAs(made.get(), &PopupToolBar::saveAsSignal);
    bool closedFirst = true;
    auto whenAnnounced = [&] { closedFirst = closedFirst && (shown.isNull() || !shown->isVisible()); };
    QObject::connect(made.get(), &PopupToolBar::saveSignal, made.get(), whenAnnounced);
    QObject::connect(made.get(), &PopupToolBar::saveAsSignal, made.get(), whenAnnounced);
    EXPECT_TRUE(openSavePopup([&](DToolBarPopup* popup) {
      QList<QPushButton*> buttons = popup->findChildren<QPushButton*>();
      ASSERT_EQ(2, buttons.size());
      for (QPushButton* button : buttons) {
        EXPECT_TRUE(button->text().isEmpty());
        EXPECT_FALSE(button->icon().isNull());
      }
      buttons[pressed]->click();
    }));
    QObject::disconnect(made.get(), &PopupToolBar::saveSignal, made.get(), nullptr);
    QObject::disconnect(made.get(), &PopupToolBar::saveAsSignal, made.get(), nullptr);
    EXPECT_EQ(pressed == 0 ? 1 : 0, save.count());
    EXPECT_EQ(pressed == 1 ? 1 : 0, saveAs.count());
    EXPECT_TRUE(closedFirst) << "the popup closes before the window acts";
    EXPECT_EQ(nullptr, made->openPopup());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull()) << "the popup is deleted once closed";
  }
}

TEST_F(PopupToolBarTest, ASavePopupClosedWithoutAChoiceAnnouncesNothing) {
  QSignalSpy save(made.get(), &PopupToolBar::saveSignal);
  QSignalSpy saveAs(made.get(), &PopupToolBar::saveAsSignal);
  EXPECT_TRUE(openSavePopup([](DToolBarPopup*) {}));
  EXPECT_EQ(0, save.count() + saveAs.count());
  EXPECT_EQ(nullptr, made->openPopup());
  // Without an open popup the relays only announce.
  made->saveSlot();
  EXPECT_EQ(1, save.count());
}

TEST_F(PopupToolBarTest, ButtonsShowNoToolTips) {
  made->show();
  QWidget* button = made->widgetForAction(made->save);
  ASSERT_NE(nullptr, button);
  QHelpEvent tip(QEvent::ToolTip, QPoint(1, 1), button->mapToGlobal(QPoint(1, 1)));
  EXPECT_TRUE(made->eventFilter(button, &tip));
  QEvent other(QEvent::Enter);
  EXPECT_FALSE(made->eventFilter(button, &other));
}

}  // namespace
