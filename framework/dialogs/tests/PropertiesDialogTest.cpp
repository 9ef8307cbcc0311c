/*
 * Drives PropertiesDialog through a small subclass that stands in for a program's engine.
 * buildContents asks the subclass for author, comments and creation date through the two virtual
 * getters, takes the size and modification date from a real file on disk, and lays the results out
 * as title and value labels in a grid. The tests set the fake's fields first, then call
 * buildContents, then read the labels back by row and column. They also cover failing requests,
 * misreported text lengths and comments too long for the window.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <climits>
#include <string>
#include <type_traits>

#include "framework/dialogs/PropertiesDialog.h"
#include "framework/tests/support/FrameworkTestSupport.h"

namespace {

// The programs' engines answer through these two; their types are the same in all three.
static_assert(std::is_same_v<decltype(&PropertiesDialog::getFieldDate), int32_t (PropertiesDialog::*)(int, uint*)>);
static_assert(std::is_same_v<decltype(&PropertiesDialog::getFieldString),
                             int32_t (PropertiesDialog::*)(int, ushort*, int, int*)>);

// Returned for a text the fake does not have, so that a request for some other field cannot pass
// as a success.
const int32_t kUnknownField = 0x073700FF;

// A program's subclass in miniature: texts and a creation date, a length it may misreport and
// a field that may fail.
class FakeProperties : public PropertiesDialog {
 public:
  // Works in two calls: with a null buffer it only reports the length, terminating zero included,
  // and with a buffer it fills exactly size units. For "Ada" the first call reports 4 and the
  // second writes A, d, a and 0.
  int32_t getFieldString(int field, ushort* buffer, int size, int* needed) override {
    // Checked before anything is written, so a failing request leaves the caller's buffer and
    // length untouched.
    if (field == failingField) {
      return failure;
    }
    const std::u16string* text = field == FieldAuthor ? &author : field == FieldComments ? &comments : nullptr;
    if (text == nullptr) {
      return kUnknownField;
    }
    if (buffer == nullptr) {
      *needed = reportedLength != kTrueLength ? reportedLength : static_cast<int>(text->size()) + 1;
      return 0;
    }
    // The whole buffer is filled as far as size says, whatever the text's length. A size of 3 for
    // "Ada Lovelace" gives A, d, a and no zero; places after the zero get X, so reading past the
    // end would show.
    for (int i = 0; i < size; ++i) {
      buffer[i] = i < static_cast<int>(text->size()) ? (*text)[i] : (i == static_cast<int>(text->size()) ? 0 : 'X');
    }
    return 0;
  }
  // Only the creation date can be set; another date field is answered with 0, which the dialog
  // shows as an empty text.
  int32_t getFieldDate(int field, uint* seconds) override {
    if (field == failingField) {
      return failure;
    }
    *seconds = field == FieldCreated ? created : 0;
    return 0;
  }

  std::u16string author = u"Ada";
  std::u16string comments = u"Quarterly figures";
  uint created = 0;
  // Marks "report the real length". It cannot be 0 or -1, because those are among the wrong
  // lengths the tests report.
  static constexpr int kTrueLength = INT_MIN;
  int reportedLength = kTrueLength;
  // Set failure together with this: while failure is 0, the chosen field would return success
  // without having written its output.
  int failingField = -1;
  int32_t failure = 0;
};

class PropertiesDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { officina::test::FrameworkApplication(); }

  // Makes a file of exactly this many bytes by resizing an empty one. The name depends on the size
  // alone, so two calls with the same size reuse one path. The checks are EXPECT because ASSERT
  // cannot be used in a function that returns a value.
  static QString fileOfSize(qint64 bytes) {
    QString path = officina::test::FrameworkScratchDir() + QString("/size-%1.xls").arg(bytes);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_TRUE(file.resize(bytes));
    return path;
  }
  // Reads the value label in column 1 of a row. A missing grid or cell gives "<no row>", which
  // keeps it distinct from a row whose text is empty.
  static QString value(const PropertiesDialog& dialog, int row) {
    auto* grid = dialog.findChild<QGridLayout*>();
    if (grid == nullptr || grid->itemAtPosition(row, 1) == nullptr) {
      return "<no row>";
    }
    return qobject_cast<QLabel*>(grid->itemAtPosition(row, 1)->widget())->text();
  }
};

TEST_F(PropertiesDialogTest, ShowsTheRowsInOrder) {
  FakeProperties dialog;
  QString path = fileOfSize(1000);
  ASSERT_EQ(dialog.buildContents(path, "Excel 97-2003", "size-1000.xls"), 0);
  EXPECT_EQ(dialog.windowTitle(), "Document Properties");
  auto* grid = dialog.findChild<QGridLayout*>();
  ASSERT_NE(grid, nullptr);
  QStringList titles;
  for (int row = 0; row < grid->rowCount(); ++row) {
    titles << qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget())->text();
  }
  EXPECT_EQ(titles, (QStringList{"Name", "Author", "Size", "Type", "Date Created", "Date Modified", "Comments"}));
  EXPECT_EQ(value(dialog, 0), "size-1000.xls");
  EXPECT_EQ(value(dialog, 1), "Ada");
  EXPECT_EQ(value(dialog, 3), "Excel 97-2003");
  EXPECT_EQ(value(dialog, 6), "Quarterly figures");
  // Only a multi-line value needs its title held at the top; the one-line Author row keeps the
  // default alignment.
  EXPECT_EQ(grid->itemAtPosition(6, 0)->alignment(), Qt::AlignTop);
  EXPECT_EQ(grid->itemAtPosition(1, 0)->alignment(), Qt::Alignment());
  EXPECT_TRUE(qobject_cast<QLabel*>(grid->itemAtPosition(6, 1)->widget())->wordWrap());
  // Plain text keeps markup in a document's own fields from being interpreted by the label.
  EXPECT_EQ(qobject_cast<QLabel*>(grid->itemAtPosition(1, 1)->widget())->textFormat(), Qt::PlainText);
  // Shown first, since a dialog that was never visible would pass the check below without being
  // closed.
  dialog.show();
  dialog.doneSlot();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), 1);
}

TEST_F(PropertiesDialogTest, SizeText) {
  struct Case {
    qint64 bytes;
    const char* text;
  };
  // 1048576 bytes are exactly 1024 kB and still shown in kB; 1049600 are 1025 kB, about 1.001 MB,
  // shown as "1MB" without decimals. 1000 bytes are less than one whole kB, and 1530000 are about
  // 1.459 MB, rounded to 1.46.
  for (Case c : {Case{1048576, "1024kB"}, Case{1049600, "1MB"}, Case{1000, "0kB"}, Case{1530000, "1.46MB"}}) {
    FakeProperties dialog;
    ASSERT_EQ(dialog.buildContents(fileOfSize(c.bytes), "", ""), 0);
    EXPECT_EQ(value(dialog, 2), c.text) << c.bytes;
  }
}

TEST_F(PropertiesDialogTest, DatesComeFromTheDocumentAndTheFile) {
  QString path = fileOfSize(1000);
  QString modified = QLocale::system().toString(QFileInfo(path).lastModified(), QLocale::LongFormat);
  ASSERT_FALSE(modified.isEmpty());
  FakeProperties undated;
  ASSERT_EQ(undated.buildContents(path, "", ""), 0);
  EXPECT_EQ(value(undated, 4), "");
  EXPECT_EQ(value(undated, 5), modified);

  FakeProperties dated;
  dated.created = 1000000000;
  ASSERT_EQ(dated.buildContents(path, "", ""), 0);
  // The expected text goes through the same local time and system locale, so the test does not
  // depend on the machine's settings.
  QDateTime created = QDateTime::fromSecsSinceEpoch(1000000000);
  EXPECT_EQ(value(dated, 4), QLocale::system().toString(created, QLocale::LongFormat));
  EXPECT_EQ(value(dated, 5), modified);
}

TEST_F(PropertiesDialogTest, AFailingRequestLeavesNoRows) {
  // Each request fails in turn on a fresh dialog; the engine's code must come back unchanged, with
  // no half-built grid or stray label left behind.
  for (int field : {PropertiesDialog::FieldAuthor, PropertiesDialog::FieldComments, PropertiesDialog::FieldCreated}) {
    FakeProperties dialog;
    dialog.failingField = field;
    dialog.failure = 0x07371234;
    EXPECT_EQ(dialog.buildContents(fileOfSize(1000), "", ""), 0x07371234) << field;
    EXPECT_EQ(dialog.findChild<QGridLayout*>(), nullptr);
    EXPECT_EQ(dialog.findChild<QLabel*>(), nullptr);
  }
}

TEST_F(PropertiesDialogTest, ReportedLengthsAreCheckedAndTextsEndAtTheirZero) {
  struct Case {
    int reported;
    std::u16string author;
    const char* shown;
  };
  // In the last case the length 9 is given explicitly, because building the string from the
  // literal alone would stop at the zero inside it. The fake then reports 10, and only "Ada" may
  // be shown.
  const Case cases[] = {
      {0, u"Ada", ""},
      {-5, u"Ada", ""},
      {-1, u"Ada", ""},       // as a huge unsigned length would arrive
      {1 << 21, u"Ada", ""},  // beyond any sane text: nothing allocated
      {3, u"Ada Lovelace", "Ada"},  // too short and filled without a zero: cut at the buffer's end
      {FakeProperties::kTrueLength, std::u16string(u"Ada\0Byron", 9), "Ada"},
  };
  for (const Case& c : cases) {
    FakeProperties dialog;
    dialog.author = c.author;
    dialog.reportedLength = c.reported;
    ASSERT_EQ(dialog.buildContents(fileOfSize(1000), "", ""), 0) << c.reported;
    EXPECT_EQ(value(dialog, 1), c.shown) << c.reported;
  }
}

TEST_F(PropertiesDialogTest, LongCommentsScroll) {
  FakeProperties dialog;
  for (int line = 0; line < 200; ++line) {
    dialog.comments += u"A long line of comments that wraps inside the dialog. ";
  }
  ASSERT_EQ(dialog.buildContents(fileOfSize(1000), "", ""), 0);
  dialog.resize(400, 300);
  dialog.show();
  // The scroll range depends on the laid-out size, so it is read only once the window is really on
  // the screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  auto* area = dialog.findChild<QScrollArea*>();
  ASSERT_NE(area, nullptr);
  EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
  EXPECT_LE(dialog.height(), 300);
}

}  // namespace
