// Where keys go in the document window: to the formula bar, to the grid's selection, or into the
// formula being edited as cell references picked in the grid.
#pragma once

#include <QMetaType>

enum NavModes { FormulaBarMode = 0, CellNavigationMode = 1, PointReferenceMode = 2 };

Q_DECLARE_METATYPE(NavModes)
