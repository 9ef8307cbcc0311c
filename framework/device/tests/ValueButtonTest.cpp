// The value button's drawing: a value too long for the button keeps its beginning in view and is
// cut at its end, beside the label or under it.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "framework/device/QMaemo5ValueButton.h"
#include "framework/tests/support/FrameworkTestSupport.h"

namespace {

// The leftmost column inside the value's area where the text leaves ink; −1 without any.
int inkLeft(QMaemo5ValueButton* button) {
  QImage shot = button->grab().toImage();
  const QRect area = button->valueArea();
  QRgb background = shot.pixel(area.right(), area.top());
  for (int x = area.left(); x <= area.right(); ++x) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
      if (qGray(shot.pixel(x, y)) + 60 < qGray(background)) return x;
    }
  }
  return -1;
}

TEST(ValueButtonTest, ALongValueKeepsItsBeginningAndIsCutAtItsEnd) {
  officina::test::FrameworkApplication();
  const QString shortName = "Sheet1";
  const QString longName = shortName + QString(25, QChar('x'));
  struct Case {
    QString label;
    QMaemo5ValueButton::ValueLayout layout;
  } cases[] = {{"", QMaemo5ValueButton::ValueBesideText},
               {"Sheet", QMaemo5ValueButton::ValueBesideText},
               {"Sheet", QMaemo5ValueButton::ValueUnderText}};
  for (const Case& c : cases) {
    QWidget window;
    auto* shortButton = new QMaemo5ValueButton(c.label, &window);
    auto* longButton = new QMaemo5ValueButton(c.label, &window);
    int top = 0;
    for (QMaemo5ValueButton* button : {shortButton, longButton}) {
      button->setValueLayout(c.layout);
      button->setMaximumWidth(150);
      button->setGeometry(0, top, 150, 60);
      top += 70;
    }
    shortButton->setValueText(shortName);
    longButton->setValueText(longName);
    window.resize(150, 140);
    window.show();

    EXPECT_EQ(shortName, shortButton->shownValue()) << c.label.toStdString();
    const QString shown = longButton->shownValue();
    EXPECT_TRUE(shown.startsWith(shortName)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(longButton->fontMetrics().horizontalAdvance(shown), longButton->valueArea().width());

    int shortInk = inkLeft(shortButton);
    EXPECT_GE(shortInk, 0) << c.label.toStdString();
    EXPECT_EQ(shortInk, inkLeft(longButton)) << "the value's start moved: " << c.label.toStdString();
  }
}

}  // namespace
