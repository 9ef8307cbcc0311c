/*
 * Builds numbered list texts from the titles the file gives, stopping at the first failure.
 */
#include "lanternarium/SlideListTexts.h"

#include "lanternarium/DLNTRFile.h"
#include "lanternarium/LntrResults.h"

// The number goes in first, so a %1 inside a title stays as it is.
QString slideListText(int position, const QString& title) { return QStringLiteral("%1. %2").arg(position).arg(title); }

uint32_t slideListTexts(DLNTRFile* file, const std::vector<uint32_t>& order, QStringList* texts) {
  texts->clear();
  if (file == nullptr) {
    return lntrErrNullPointer;
  }
  for (size_t i = 0; i < order.size(); ++i) {
    QString title;
    const uint32_t code = file->slideTitle(static_cast<int32_t>(order[i]), &title);
    if (code != lntrOk) {
      return code;
    }
    // Numbered by place: order {4, 2} lists slide 4 as 1.
    texts->append(slideListText(static_cast<int>(i) + 1, title));
  }
  return lntrOk;
}
