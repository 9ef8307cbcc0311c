/*
 * Reads a story range run by run and passes the displayed text on in UTF-16 pieces. The data
 * provider tells which runs are shown and supplies their text; take receives the same buffer each
 * time, refilled for every piece.
 */
#include "lettrino-engine/model/DisplayedPieces.h"

#include <algorithm>

#include "platform/core/VString.h"

namespace lettrino {

BrmResult ForEachDisplayedPiece(IDataProvider* data, DomainType story, DSelection range, unsigned pieceLimit,
                                const std::function<BrmResult(unsigned, std::u16string*)>& take) {
  if (data == nullptr || pieceLimit == 0) return generalErrInvalidParameter;
  range = range.Ordered();
  std::u16string units;
  for (unsigned cp = range.start; cp < range.end;) {
    unsigned first = 0, last = 0;
    bool shown = false;
    BrmResult rc = data->GetDisplayableRange(story, cp, &first, &last, &shown, nullptr);
    if (rc != NO_ERROR) return rc;
    // At least one position is covered per round, so the walk ends even if the reported run stops
    // at or before cp.
    last = std::min(std::max(last, cp + 1), range.end);
    for (unsigned piece = cp; shown && piece < last;) {
      const unsigned wanted = std::min(last - piece, pieceLimit);
      VString text;
      rc = data->GetText(story, piece, wanted, &text);
      if (rc == NO_ERROR) rc = text.Convert(VString::kEncodingUTF16LE);
      if (rc != NO_ERROR) return rc;
      units.clear();
      for (unsigned i = 0; i < text.GetNumChars() && i < wanted; ++i) units.push_back(text.GetUCharAt(i));
      if ((rc = take(piece, &units)) != NO_ERROR) return rc;
      // Advances by the positions asked for, even when fewer characters came back.
      piece += wanted;
    }
    cp = last;
  }
  return NO_ERROR;
}

}  // namespace lettrino
