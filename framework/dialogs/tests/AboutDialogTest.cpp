/*
 * Checks the About dialog's lines, link and results against a fake engine whose answers each test
 * can change. The dialog gets fakeVersion as its callback, which reads the shared engine record,
 * so a test sets that record before it constructs the dialog. The lines helper then turns the
 * dialog's layout into a list of texts to compare. The modal tests queue their answer first,
 * because running the dialog blocks until it closes.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QVBoxLayout>

#include <string>

#include "framework/app/DHomeWindow.h"
#include "framework/dialogs/AboutDialog.h"
#include "framework/dialogs/tests/DialogTestSupport.h"
#include "framework/tests/support/FrameworkTestSupport.h"

namespace {

// What the fake engine reports: the lengths it claims and the texts it fills.
struct FakeEngine {
  uint32_t result = 0;
  // Ten characters and the terminating zero; the build's 4 is likewise three digits and a zero.
  uint32_t versionLength = 11;
  uint32_t buildLength = 4;
  std::u16string version = u"2.4.13.106";
  std::u16string build = u"106";
};
// Global because the callback is a plain function with no argument through which a test could pass
// its own record.
FakeEngine engine;

// Writes exactly capacity units and pads with zeros after the text: with capacity 11 and a text of
// 10, the unit at index 10 is the terminating zero. A null buffer, as in a call that asks for
// lengths alone, gets nothing.
void fill(uint16_t* buffer, uint32_t capacity, const std::u16string& text) {
  for (uint32_t i = 0; buffer != nullptr && i < capacity; ++i) {
    buffer[i] = i < text.size() ? text[i] : 0;
  }
}

uint32_t fakeVersion(uint16_t* version, uint32_t versionCapacity, uint32_t* versionNeeded, uint16_t* build,
                     uint32_t buildCapacity, uint32_t* buildNeeded) {
  *versionNeeded = engine.versionLength;
  *buildNeeded = engine.buildLength;
  fill(version, versionCapacity, engine.version);
  fill(build, buildCapacity, engine.build);
  return engine.result;
}

// Gives the labels in layout order, with a marker for one that holds a picture. Items that are not
// labels are skipped, and a dialog without a layout gives an empty list.
QStringList lines(const QDialog& dialog) {
  QStringList texts;
  QLayout* layout = dialog.layout();
  for (int i = 0; layout != nullptr && i < layout->count(); ++i) {
    if (auto* label = qobject_cast<QLabel*>(layout->itemAt(i)->widget())) {
      texts << (!label->pixmap(Qt::ReturnByValue).isNull() ? "<logo>" : label->text());
    }
  }
  return texts;
}

class AboutDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    officina::test::FrameworkApplication();
    // Undoes what the previous test changed in the shared record.
    engine = FakeEngine();
  }
};

TEST_F(AboutDialogTest, ShowsTheLinesInOrder) {
  AboutDialog dialog(nullptr, "Cellarium", fakeVersion);
  EXPECT_EQ(dialog.windowTitle(), "About");
  QStringList texts = lines(dialog);
  ASSERT_EQ(texts.size(), 5);
  EXPECT_EQ(texts[0], "<logo>");
  EXPECT_EQ(texts[1], "Cellarium 2.001 (346)");
  EXPECT_EQ(texts[2], "Engine: 2.4.13.106");
  EXPECT_FALSE(texts[3].isEmpty());
  for (QLabel* label : dialog.findChildren<QLabel*>()) {
    EXPECT_EQ(static_cast<int>(label->alignment()), 196);
  }
}

TEST_F(AboutDialogTest, TheLinkIsWhiteInEveryStateAndOpensTheBrowser) {
  AboutDialog dialog(nullptr, "Cellarium", fakeVersion);
  auto* link = dialog.findChild<QLabel*>("link");
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(link->openExternalLinks());
  EXPECT_EQ(link->textFormat(), Qt::RichText);
  for (const char* state : {"a:link", "a:visited", "a:active", "a:focus", "a:hover"}) {
    EXPECT_TRUE(link->text().contains(QString("%1 { color:#ffffff; }").arg(state))) << state;
  }
  QString anchor = QString("<a href=\"%1\">%1</a>").arg(AboutDialog::kMakerAddress);
  EXPECT_TRUE(link->text().contains("<body>" + anchor + "</body>"));
}

TEST_F(AboutDialogTest, UnservableVersionsShowNotAvailable) {
  struct Case {
    const char* what;
    FakeEngine engine;
  };
  FakeEngine failing;
  failing.result = 0x07370001;
  FakeEngine empty;
  empty.versionLength = 0;
  FakeEngine negative;
  // Read as a signed 32-bit number this is -5.
  negative.versionLength = 0xFFFFFFFBu;
  FakeEngine huge;
  // 2097152 units, far more than a version text could need.
  huge.versionLength = 1u << 21;
  FakeEngine hugeBuild;
  // The version itself is fine here: a bad build length alone is enough to lose the whole line.
  hugeBuild.buildLength = 0x80000000u;
  for (const Case& c : {Case{"failing", failing}, Case{"empty", empty}, Case{"negative", negative},
                        Case{"huge", huge}, Case{"huge build", hugeBuild}}) {
    engine = c.engine;
    AboutDialog dialog(nullptr, "Cellarium", fakeVersion);
    // value gives an empty string when the line is missing, so a short list fails the comparison
    // instead of stopping the test program.
    EXPECT_EQ(lines(dialog).value(2), "<not available>") << c.what;
  }
  // A program without an engine callback keeps its own name and version line and loses the
  // engine's alone.
  AboutDialog withoutEngine(nullptr, "Lettrino", nullptr);
  EXPECT_EQ(lines(withoutEngine).value(2), "<not available>");
  EXPECT_EQ(lines(withoutEngine).value(1), "Lettrino 2.001 (346)");
}

TEST_F(AboutDialogTest, TheVersionTextEndsAtItsFirstZero) {
  // The explicit length keeps all 11 units, three before the zero and seven after it; without it
  // the string would end at the zero and the test would prove nothing.
  engine.version = std::u16string(u"2.4\0garbage", 11);
  AboutDialog dialog(nullptr, "Cellarium", fakeVersion);
  EXPECT_EQ(lines(dialog).value(2), "Engine: 2.4");
  // A length shorter than the text: what fits, without running past the buffer.
  engine = FakeEngine();
  // The three units hold "2.4" and leave no room for a terminating zero, so the dialog has to stop
  // at the length.
  engine.versionLength = 3;
  AboutDialog shortened(nullptr, "Cellarium", fakeVersion);
  EXPECT_EQ(lines(shortened).value(2), "Engine: 2.4");
}

TEST_F(AboutDialogTest, TheHomeWindowsAboutRunsItModally) {
  DHomeWindow home;
  home.setTitle("Cellarium");
  home.setEngineVersionCallback(fakeVersion);
  ASSERT_EQ(home.buildHomeScreen(), 0);
  QAction* about = nullptr;
  for (QAction* action : home.menuBar()->actions()) {
    if (action->text() == "About") {
      about = action;
    }
  }
  ASSERT_NE(about, nullptr);
  QStringList shown;
  bool modal = false;
  // Queued before the trigger, which does not return until the dialog has closed.
  officina::test::answerModalDialog<AboutDialog>([&](AboutDialog* dialog) {
    shown = lines(*dialog);
    // Application-modal: the home window behind it takes no input until it closes.
    modal = dialog->windowModality() == Qt::ApplicationModal && dialog->parentWidget() == &home;
    dialog->doneSlot();
  });
  about->trigger();
  EXPECT_TRUE(modal);
  EXPECT_EQ(shown.value(1), "Cellarium 2.001 (346)");
  EXPECT_EQ(shown.value(2), "Engine: 2.4.13.106");
  // The dialog is a child of the home window, so one that outlived its run would still be found
  // here.
  EXPECT_EQ(home.findChild<AboutDialog*>(), nullptr);
}

TEST_F(AboutDialogTest, ShowAboutDialogReturnsTheResult) {
  // The two ways out give different results: doneSlot gives 1 and a rejection gives 0.
  officina::test::answerModalDialog<AboutDialog>([](AboutDialog* dialog) { dialog->doneSlot(); });
  EXPECT_EQ(showAboutDialog(nullptr, "Lanternarium", fakeVersion), 1);
  officina::test::answerModalDialog<AboutDialog>([](AboutDialog* dialog) { dialog->reject(); });
  EXPECT_EQ(showAboutDialog(nullptr, "Lanternarium", fakeVersion), 0);
}

}  // namespace
