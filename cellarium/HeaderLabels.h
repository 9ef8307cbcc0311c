// The labels of the row and column headers: their names, where a tap falls, and what a chosen
// menu entry does to the rows or columns.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

#include "cellarium-engine/interface/CelInterface.h"

class DCELFile;

enum class HeaderAxis { Columns, Rows };
enum class HeaderChoice { None, Fit, Hide, Unhide, Insert, Delete };

// "A" to "IV" for columns, "1" to "65536" for rows.
QString headerLabelText(HeaderAxis axis, int index);

// The label i of labels (count entries, count − 1 labels) with position(i) < position ≤
// position(i + 1); −1 when no label holds it.
int headerLabelAt(const cel_label_info* labels, int count, int position);

// Runs a menu choice on column or row index through the bridge. Delete runs only when confirm
// answers true; Insert at the sheet's last column or row is refused with the sheet-limit code
// without asking the engine; Unhide reaches at most to the sheet's last column or row.
uint32_t runHeaderChoice(DCELFile* file, HeaderAxis axis, HeaderChoice choice, int index,
                         const std::function<bool()>& confirm);
