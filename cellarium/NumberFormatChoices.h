// What the format dialog's Number tab decides without a screen: which Category entry stands for
// an engine category, how many decimal places an entry list can show, and the sample's markup.
#pragma once

#include <QColor>
#include <QString>

#include <cstdint>

namespace number_format_choices {

// Entries of the Category list: entry i is engine category i + 1; the empty entry follows them
// when the selected cells' formats differ.
constexpr int kGeneralEntry = 0;
constexpr int kEntryCount = 8;
constexpr int kMixedEntry = 8;
constexpr uint32_t kCurrencyCategory = 3;
constexpr uint32_t kDateCategory = 4;
constexpr uint32_t kTimeCategory = 5;
// The decimal-places lists offer 0 to this many places.
constexpr int kMostPlaces = 30;

// The entry of an engine category (anything but 2 to 8 shows as General), the empty one when mixed.
int categoryEntry(uint32_t category, bool mixed);
// The engine category an entry stands for; 0 for the empty entry or none.
uint32_t entryCategory(int entry);
// The decimal-places entry showing a count: clamped to 0 … kMostPlaces.
int placesEntry(int32_t places);
// "#rrggbb" in lower case.
QString hexColour(const QColor& colour);
// The sample label's rich text: the previewed cell text, escaped so that markup in a cell shows
// as text, in the colour.
QString sampleMarkup(const QString& text, const QColor& colour);
// The sample label's style: the selection's fill as its background.
QString sampleBackground(const QColor& fill);

}  // namespace number_format_choices
