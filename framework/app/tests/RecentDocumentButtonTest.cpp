/*
 * Checks the button that stands for one recent document: which icon its name leads to, how it
 * shows the file's size, what it paints and what it sends when clicked. Painting is checked on a
 * grabbed image, by looking for the colour of the name.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QSignalSpy>

#include "framework/app/DRecentDocumentButton.h"
#include "framework/tests/support/FrameworkTestSupport.h"

namespace {

TEST(RecentDocumentButtonTest, TypeIconsBySuffixInAnyCase) {
  officina::test::FrameworkApplication();
  // The variable is process-wide, so the end of the test points it at the real icon folder again
  // for whatever runs later.
  setenv("OFFICINA_ICON_DIR", "/icons", 1);
  // Templates and macro files share the icon of their family, and only the last suffix counts:
  // "archive.xls.zip" is a zip and gets none.
  struct Case {
    const char* name;
    const char* icon;
  } cases[] = {
      {"Budget.XLSX", "/icons/fileType_XLSX.png"}, {"a.xls", "/icons/fileType_XLS.png"},
      {"a.Xlt", "/icons/fileType_XLS.png"},        {"a.xlsm", "/icons/fileType_XLSX.png"},
      {"a.doc", "/icons/fileType_DOC.png"},        {"a.DOTM", "/icons/fileType_DOCX.png"},
      {"a.pps", "/icons/fileType_PPT.png"},        {"slides.potm", "/icons/fileType_PPTX.png"},
      {"notes.txt", ""},                            {"no-suffix", ""},
      {"archive.xls.zip", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DRecentDocumentButton::iconFileFor(c.name), c.icon) << c.name;
  }
  setenv("OFFICINA_ICON_DIR", OFFICINA_FRAMEWORK_ICON_DIR, 1);
}

// The leftmost column holding the name colour, or -1.
int firstNameColumn(const QImage& image) {
  QRgb name = DRecentDocumentButton::nameColor().rgb();
  for (int x = 0; x < image.width(); ++x) {
    for (int y = 0; y < image.height(); ++y) {
      // The mask leaves out the alpha byte, so only red, green and blue are compared.
      if ((image.pixel(x, y) & 0xFFFFFF) == (name & 0xFFFFFF)) {
        return x;
      }
    }
  }
  return -1;
}

TEST(RecentDocumentButtonTest, AMissingFileStillPaints) {
  officina::test::FrameworkApplication();
  DRecentDocumentButton button("/no/such/folder/notes.txt");
  EXPECT_EQ(button.sizeText(), "0kB");
  button.resize(600, 80);
  QImage picture = button.grab().toImage();
  // Smoothed glyph edges are blends and do not match the exact colour, so the first match may lie
  // a little right of 16. A name not painted at all gives -1 and fails the lower bound.
  int left = firstNameColumn(picture);
  EXPECT_GE(left, 16) << "without an icon the name starts 16 pixels in";
  EXPECT_LE(left, 20);
  QSignalSpy clicks(&button, &DRecentDocumentButton::recentDocumentClicked);
  button.click();
  ASSERT_EQ(clicks.count(), 1);
  EXPECT_EQ(clicks.at(0).at(0).toString(), "/no/such/folder/notes.txt");
}

TEST(RecentDocumentButtonTest, ShowsTheSizeOfTheFile) {
  officina::test::FrameworkApplication();
  QString path = officina::test::FrameworkScratchDir() + "/sized.xls";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(600 * 1024, 'x'));
  // Closing writes out the buffered bytes before the button asks for the size: 614400 bytes are
  // 600 times 1024.
  file.close();
  DRecentDocumentButton button(path);
  EXPECT_EQ(button.sizeText(), "600kB");
}

}  // namespace
