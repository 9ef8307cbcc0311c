// The find bars' shared controls: their layout, each button and Return reaching its slot with the
// boxes' texts, the lists of texts used, the last text searched for, and the standard messages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "framework/dialogs/EditComboBox.h"
#include "framework/dialogs/FindBarControls.h"
#include "framework/dialogs/FindMessages.h"
#include "framework/tests/support/FrameworkTestSupport.h"

namespace {

// A bar that records what its slots were given; findActionSlot keeps the text as a program's does.
class RecordingBar : public FindBarControls {
 public:
  // Keeps both texts in the boxes' lists but does not call takeFindText, so the last text searched
  // for stays as it was.
  void replace(const QString& findText, const QString& replaceText) override {
    calls << "replace " + findText + " " + replaceText;
    rememberTexts(findText, replaceText);
  }
  // Records the call alone and leaves the lists as they are.
  void replaceAll(const QString& findText, const QString& replaceText) override {
    calls << "replace all " + findText + " " + replaceText;
  }
  void findActionSlot(const QString& text) override {
    // The last word is takeFindText's answer: new when the text differs from the last one searched
    // for, same when it repeats it. The texts used here must hold no percent markers, since the
    // second arg would replace them too.
    calls << QString("find %1 %2").arg(text).arg(takeFindText(text) ? "new" : "same");
  }
  void settingsActionSlot() override { calls << "settings"; }
  using FindBarControls::messages;

  // One line for each slot call, in the order they came, so that a test compares order and texts
  // together.
  QStringList calls;
};

class FindBarControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    officina::test::FrameworkApplication();
    made = std::make_unique<RecordingBar>();
    // The boxes and buttons come from this call and not from the constructor, so it has to precede
    // every lookup.
    made->buildControls();
  }
  QStringList items(QComboBox* box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
    return texts;
  }
  // Finds a button by its exact caption. An unknown caption gives null, which the callers do not
  // check, so a changed caption has to be changed in the tests as well.
  QPushButton* button(const char* text) {
    for (QPushButton* each : made->findChildren<QPushButton*>()) {
      if (each->text() == text) return each;
    }
    return nullptr;
  }

  // Made once the fixture has made the application.
  std::unique_ptr<RecordingBar> made;
};

TEST_F(FindBarControlsTest, BoxesAboveTheFourButtonsInOneRow) {
  QStringList labels;
  for (QLabel* label : made->findChildren<QLabel*>()) labels << label->text();
  EXPECT_EQ((QStringList{"Find:", "Replace:"}), labels);
  QStringList buttons;
  for (QPushButton* each : made->findChildren<QPushButton*>()) buttons << each->text();
  EXPECT_EQ((QStringList{"Settings", "Replace", "Replace all", "Done"}), buttons);
  ASSERT_NE(nullptr, made->findComboBox());
  ASSERT_NE(nullptr, made->replaceComboBox());
  EXPECT_NE(made->findComboBox(), made->replaceComboBox());
  EXPECT_EQ(45, button("Done")->maximumHeight());
  EXPECT_TRUE(made->findComboBox()->inputMethodHints().testFlag(Qt::ImhNoAutoUppercase));
}

TEST_F(FindBarControlsTest, EachButtonReachesItsSlotWithTheBoxesTexts) {
  made->findComboBox()->setEditText("old");
  made->replaceComboBox()->setEditText("new");
  QSignalSpy closing(made.get(), &FindBarControls::closeToolbarSignal);
  // Done is left out and pressed separately below, because it should emit the closing signal and
  // reach none of the recorded slots.
  for (const char* pressed : {"Settings", "Replace", "Replace all"}) button(pressed)->click();
  EXPECT_EQ((QStringList{"settings", "replace old new", "replace all old new"}), made->calls);
  EXPECT_EQ(0, closing.count());
  button("Done")->click();
  EXPECT_EQ(1, closing.count());
  // Still the three earlier calls: Done added none.
  EXPECT_EQ(3, made->calls.size());
}

TEST_F(FindBarControlsTest, ReturnInTheFindBoxSearchesAndInTheReplaceBoxDoesNothing) {
  made->replaceComboBox()->setEditText("new");
  QTest::keyClick(made->replaceComboBox(), Qt::Key_Return);
  EXPECT_TRUE(made->calls.isEmpty());
  // An editable combo box by default adds its text to the list on Return; the count shows that
  // this one did not.
  EXPECT_EQ(0, made->replaceComboBox()->count());
  made->findComboBox()->setEditText("Total");
  QTest::keyClick(made->findComboBox(), Qt::Key_Return);
  // The "new" is takeFindText's answer for a first search, not the text of the replace box, which
  // happens to be the same word.
  EXPECT_EQ(QStringList{"find Total new"}, made->calls);
}

TEST_F(FindBarControlsTest, TheListsIgnoreCaseWhileTheSearchTextDoesNot) {
  // The second "Total" repeats the last search. "total" counts as a new search because case
  // matters there, but the list already holds it in another case and keeps the first spelling.
  for (const char* text : {"Total", "Total", "total", "Sum"}) made->findActionSlot(text);
  EXPECT_EQ((QStringList{"find Total new", "find Total same", "find total new", "find Sum new"}), made->calls);
  EXPECT_EQ((QStringList{"Total", "Sum"}), items(made->findComboBox()));
  EXPECT_EQ("Sum", made->searchText());
  // "sum" is already listed as "Sum", so this call adds "Count" alone; the next one adds "x"
  // alone, as "count" matches "Count".
  made->replace("sum", "Count");
  made->replace("x", "count");
  EXPECT_EQ((QStringList{"Total", "Sum", "x"}), items(made->findComboBox()));
  EXPECT_EQ((QStringList{"Count"}), items(made->replaceComboBox()));
  EXPECT_EQ("Sum", made->searchText()) << "a replace keeps the last text searched for";
}

// Closes the next modal box with the button after giving it to read.
void AnswerNextBox(const std::function<void(QMessageBox*)>& read, QMessageBox::StandardButton answer) {
  // The timer fires inside the box's own event loop, so this must be called before the code that
  // opens the box, which blocks until the click.
  QTimer::singleShot(0, [read, answer] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // A failure here leaves just the lambda, and a modal window of another kind stays open.
    ASSERT_NE(nullptr, box);
    read(box);
    box->button(answer)->click();
  });
}

TEST_F(FindBarControlsTest, TheStandardBoxesAskWithYesAsDefaultAndInformWithOk) {
  QString title, text;
  bool yesDefault = false;
  AnswerNextBox(
      [&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        yesDefault = box->defaultButton() == box->button(QMessageBox::Yes);
      },
      QMessageBox::No);
  // Answering No while Yes is the default shows that the result follows the button pressed.
  EXPECT_EQ(QMessageBox::No, made->messages().askStartAgain());
  EXPECT_EQ("Find completed", title);
  // The two spaces after the first sentence are part of the expected text.
  EXPECT_EQ("Text not found.  Do you want to start searching from the beginning of the document?", text);
  EXPECT_TRUE(yesDefault);
  bool onlyOk = false;
  AnswerNextBox(
      [&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        // Counting the buttons as well proves that Ok is there and that nothing else is.
        onlyOk = box->buttons().size() == 1 && box->button(QMessageBox::Ok) != nullptr;
      },
      QMessageBox::Ok);
  made->messages().inform("Replace", "Replace completed.");
  EXPECT_EQ("Replace", title);
  EXPECT_EQ("Replace completed.", text);
  EXPECT_TRUE(onlyOk);
}

// 0 has a sentence of its own, 1 takes the singular and larger counts the plural. 65536 is one
// more than 16 bits hold, so a count cut to that size would come out as 0.
TEST(FindMessagesTest, ReplaceAllReportsByCount) {
  const struct {
    int count;
    const char* text;
  } cases[] = {{0, "No text to replace"},
               {1, "1 occurrence was replaced."},
               {2, "2 occurrences were replaced."},
               {65536, "65536 occurrences were replaced."}};
  for (const auto& c : cases) EXPECT_EQ(QString(c.text), replaceAllReport(c.count));
}

}  // namespace
