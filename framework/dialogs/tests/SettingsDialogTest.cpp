/*
 * Checks the settings dialog on its own and then as the home window opens it. The second test
 * stores a format, triggers the Settings entry, lets a callback pick and answer inside the modal
 * dialog, and reads the stored value back under another application name. Settings and application
 * name are shared by the whole process, so they are reset around the tests and again for every
 * case.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include "framework/app/DApplicationSettings.h"
#include "framework/app/DHomeWindow.h"
#include "framework/device/QMaemo5ValueButton.h"
#include "framework/dialogs/DSettingsDialog.h"
#include "framework/dialogs/tests/DialogTestSupport.h"
#include "framework/tests/support/FrameworkTestSupport.h"

namespace {

const char kBinary[] = "MS Office 97-2004, X, XP";
const char kXml[] = "MS Office 2007-2008";

class SettingsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    officina::test::FrameworkApplication();
    officina::test::ClearFrameworkSettings();
  }
  // The format test ends under the name "OtherProgram"; later tests must not inherit it.
  void TearDown() override { QCoreApplication::setApplicationName("FrameworkTest"); }

  // Finds a menu bar entry by its exact text, or returns null if there is none.
  static QAction* menuAction(DHomeWindow& home, const QString& text) {
    for (QAction* action : home.menuBar()->actions()) {
      if (action->text() == text) {
        return action;
      }
    }
    return nullptr;
  }
};

TEST_F(SettingsDialogTest, IsBuiltWithTheFormatChoiceAndSaveCancel) {
  DSettingsDialog dialog;
  EXPECT_EQ(dialog.windowTitle(), "Settings");
  QMaemo5ValueButton* button = dialog.formatButton();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), "Format for new files");
  EXPECT_EQ(button->valueLayout(), QMaemo5ValueButton::ValueBesideText);
  auto* buttons = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(buttons->standardButtons(), QDialogButtonBox::Save | QDialogButtonBox::Cancel);
  EXPECT_EQ(buttons->orientation(), Qt::Vertical);
}

// The home window's Settings entry runs the dialog; Save stores the choice for the whole suite.
TEST_F(SettingsDialogTest, NewFileTypeThroughTheHomeWindow) {
  struct Case {
    int stored;  // -1: never stored
    const char* shown;
    int pickRow;  // -1: leave the choice alone
    QDialogButtonBox::StandardButton answer;
    int afterwards;
  };
  // The stored number is also the row in the pick list. A value without a row, such as 5, shows an
  // empty text, and saving it untouched stores 0. Cancel drops a pick: with 1 stored and row 0
  // picked, 1 remains.
  const Case cases[] = {
      {-1, kBinary, -1, QDialogButtonBox::Save, 0},
      {5, "", -1, QDialogButtonBox::Save, 0},
      {1, kXml, -1, QDialogButtonBox::Cancel, 1},
      {0, kBinary, 1, QDialogButtonBox::Save, 1},
      {1, kXml, 0, QDialogButtonBox::Cancel, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    officina::test::ClearFrameworkSettings();
    // The previous round left the other program's name set.
    QCoreApplication::setApplicationName("FrameworkTest");
    if (c.stored >= 0) {
      DApplicationSettings::instance()->setCommonInt("NewFileType", c.stored);
    }
    DHomeWindow home;
    ASSERT_EQ(home.buildHomeScreen(), 0);
    QAction* settings = menuAction(home, "Settings");
    ASSERT_NE(settings, nullptr);
    // Stays like this if the dialog never opens, so the comparison after the trigger fails instead
    // of passing unnoticed.
    QString shown = "<not shown>";
    // Arranged before the trigger, because the menu entry runs the dialog modally and the answer
    // has to come from inside that run.
    officina::test::answerModalDialog<DSettingsDialog>([&shown, c](DSettingsDialog* dialog) {
      QMaemo5ValueButton* button = dialog->formatButton();
      shown = button->valueText();
      if (c.pickRow >= 0) {
        QTest::mouseClick(button, Qt::LeftButton);
        auto* list = button->findChild<QListView*>("pickList");
        ASSERT_NE(list, nullptr);
        // visualRect is in viewport coordinates, so the click must go to the viewport and not to
        // the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(list->model()->index(c.pickRow, 0)).center());
      }
      dialog->findChild<QDialogButtonBox*>()->button(c.answer)->click();
    });
    settings->trigger();
    EXPECT_EQ(shown, c.shown);
    // Another program of the suite reads it back; the program's own scope holds nothing.
    QCoreApplication::setApplicationName("OtherProgram");
    // Read under the other name, a value kept only in the first program's scope would not be found
    // here.
    EXPECT_EQ(DApplicationSettings::instance()->commonInt("NewFileType"), c.afterwards);
    EXPECT_FALSE(DApplicationSettings::instance()->contains("NewFileType"));
  }
}

}  // namespace
