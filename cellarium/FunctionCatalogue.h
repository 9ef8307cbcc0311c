// The functions the insert-function dialog offers, by category: each entry the function's syntax
// (name and argument names, "SUM(number1,number2,...)"), translated.
#pragma once

#include <QStringList>

// 0 all, 1 financial, 2 date and time, 3 maths and trigonometry, 4 statistical, 5 lookup and
// reference, 6 database, 7 text, 8 logical, 9 information.
constexpr int kAllFunctions = 0;
constexpr int kLastFunctionCategory = 9;

// The category's entries in the catalogue's order (all of them in Unicode order for 0); empty for a
// code outside 0 to 9.
QStringList functionCatalogue(int category);
