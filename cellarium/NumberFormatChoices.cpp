/*
 * Converts between engine categories and list entries, which lie one apart, and builds the sample
 * label's markup and style around the same colour text.
 */
#include "cellarium/NumberFormatChoices.h"

#include <algorithm>

namespace number_format_choices {

int categoryEntry(uint32_t category, bool mixed) {
  if (mixed) {
    return kMixedEntry;
  }
  // Category 3 becomes entry 2, while 1 and 9 both become General.
  return category >= 2 && category <= 8 ? static_cast<int>(category) - 1 : kGeneralEntry;
}

uint32_t entryCategory(int entry) {
  return entry >= 0 && entry < kEntryCount ? static_cast<uint32_t>(entry) + 1 : 0;
}

int placesEntry(int32_t places) { return std::clamp<int32_t>(places, 0, kMostPlaces); }

QString hexColour(const QColor& colour) {
  return QString::asprintf("#%02x%02x%02x", colour.red(), colour.green(), colour.blue());
}

QString sampleMarkup(const QString& text, const QColor& colour) {
  // Both values go in through one arg call, so a "%1" within the cell text stays as it is.
  return QString("<font color=\"%1\">&nbsp;%2</font>").arg(hexColour(colour), text.toHtmlEscaped());
}

QString sampleBackground(const QColor& fill) { return QString("background-color:%1;").arg(hexColour(fill)); }

}  // namespace number_format_choices
