// Which end of a changed selection the view keeps in view.
#include <QList>
#include <QPoint>
#include <QRect>

#include <gtest/gtest.h>

#include "lettrino/SelectionFollow.h"

namespace {

// One change of selection: the rectangles it had before, those it has now, listed from the top
// line down, and the point the view should bring into sight. An empty remembered list stands for a
// selection that did not exist before.
struct FollowCase {
  const char* name;
  QList<QRect> remembered;
  QList<QRect> now;
  QPoint expected;
};

TEST(SelectionFollow, TheEndThatMovedIsFollowed) {
  // Lines of 20 pixels; a line's rectangles run from x 0 to 99 unless said otherwise.
  const QRect word(10, 100, 30, 20);
  const QRect lineOne(10, 100, 90, 20);
  const QRect lineTwo(0, 120, 50, 20);
  // QRect's right and bottom are inclusive, so word, 30 wide from x 10 and 20 high from y 100,
  // ends at (39, 119) and not at (40, 120).
  const FollowCase cases[] = {
      {"first selection: its end", {}, {word}, QPoint(39, 119)},
      {"the start moved up a line", {word}, {QRect(60, 80, 40, 20), word}, QPoint(60, 80)},
      {"the end moved down a line", {word}, {lineOne, lineTwo}, QPoint(49, 139)},
      {"the end moved right on the line", {word}, {QRect(10, 100, 50, 20)}, QPoint(59, 100)},
      {"the start moved left on the line", {word}, {QRect(0, 100, 40, 20)}, QPoint(0, 100)},
      {"the last line's end moved left", {lineOne, lineTwo}, {lineOne, QRect(0, 120, 30, 20)}, QPoint(29, 139)},
      {"the last line's start moved", {lineOne, lineTwo}, {lineOne, QRect(5, 120, 45, 20)}, QPoint(5, 139)},
      {"nothing moved", {word}, {word}, QPoint(39, 119)},
  };
  for (const FollowCase& c : cases) EXPECT_EQ(c.expected, selectionFollowPoint(c.remembered, c.now)) << c.name;
  // With no rectangles now there is no end to follow, and the answer is the null point (0, 0).
  EXPECT_EQ(QPoint(), selectionFollowPoint({word}, {}));
}

}  // namespace
