/*
 * Picks the corner to follow from the first and last rectangles alone, testing vertical growth
 * before sideways changes, so a selection that grows in both directions is followed to its new
 * line.
 */
#include "lettrino/SelectionFollow.h"

QPoint selectionFollowPoint(const QList<QRect>& remembered, const QList<QRect>& now) {
  // Returns the null point (0, 0), since first() and last() need an element.
  if (now.isEmpty()) return QPoint();
  const QList<QRect>& old = remembered.isEmpty() ? now : remembered;
  const QRect& oldFirst = old.first();
  const QRect& oldLast = old.last();
  const QRect& first = now.first();
  const QRect& last = now.last();
  if (oldFirst.top() > first.top()) return first.topLeft();
  if (last.bottom() > oldLast.bottom()) return last.bottomRight();
  if (first.right() != oldFirst.right()) return first.topRight();
  if (first.left() != oldFirst.left()) return first.topLeft();
  if (last.right() != oldLast.right()) return last.bottomRight();
  if (last.left() != oldLast.left()) return last.bottomLeft();
  return last.bottomRight();
}
