// Where the view goes when the selection moves: the point of the selection that moved, found by
// comparing the rectangles the view last brought into view with the selection's new ones.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

// The point to keep in view. "Right" and "bottom" are a rectangle's last pixel column and row.
// Empty `remembered` counts as `now`. Then the first rule that holds: the start moved up (now's
// first top-left); the end moved down (now's last bottom-right); the first rectangles' right or
// left edges differ (now's first top-right or top-left); the last ones' right or left edges differ
// (now's last bottom-right or bottom-left); else now's last bottom-right. `now` must not be empty.
QPoint selectionFollowPoint(const QList<QRect>& remembered, const QList<QRect>& now);
