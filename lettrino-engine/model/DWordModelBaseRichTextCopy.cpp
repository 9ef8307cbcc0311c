// Copy as rich text: each selection walked in pieces that share one paragraph format, one character
// format and one displayability, at most 512 characters each; the displayed ones become groups of
// the rich-text writer.
#include <algorithm>
#include <string>

#include "lettrino-engine/interchange/DRTFGenerator.h"
#include "lettrino-engine/model/DWordModelBase.h"
#include "lettrino-engine/store/format/FormatConverters.h"
#include "platform/core/VString.h"

namespace lettrino {

namespace rich_text_copy {

// Walks the selections in the order of the traversal and writes each displayed piece as a group of
// its own: paragraph format, character format, then text. CopyRTF finds where a piece ends from
// the model's formats and display state, and PieceText fetches its characters. The header is
// written after all the groups, and not at all when nothing was displayed.
constexpr unsigned kPiece = 512;

BrmResult PieceText(IDataProvider* data, DomainType story, unsigned start, unsigned end, std::u16string* units) {
  VString text;
  BrmResult rc = data->GetText(story, start, end - start, &text);
  if (rc == NO_ERROR) rc = text.Convert(VString::kEncodingUTF16LE);
  if (rc != NO_ERROR) return rc;
  units->clear();
  // Stops at the requested length even if the text holds more units, and at the text's end if it
  // holds fewer.
  for (unsigned i = 0; i < text.GetNumChars() && i < end - start; ++i) units->push_back(text.GetUCharAt(i));
  return NO_ERROR;
}

}  // namespace rich_text_copy

BrmResult DWordModelBase::CopyRTF(VFile* file, DSelectionManager::TraversalDirection direction) {
  if (file == nullptr || selectionManager == nullptr) return generalErrInvalidParameter;
  const auto story = static_cast<DomainType>(selectionManager->GetStory());
  DRTFGenerator rtf;
  BrmResult rc = rtf.Init(file, this);
  if (rc == NO_ERROR) rc = selectionManager->ResetTraversal(direction);
  bool written = false;
  DSelection selection{0, 0};
  while (rc == NO_ERROR && (rc = selectionManager->TraverseNext(&selection)) == NO_ERROR) {
    const DSelection range = selection.Ordered();
    for (unsigned p = range.start; rc == NO_ERROR && p < range.end;) {
      unsigned paraEnd = 0, runEnd = 0, shownEnd = 0;
      wdSmallPAP pap;
      wdSmallCHP chp;
      bool shown = false;
      rc = GetParagraphFormat(story, p, nullptr, &paraEnd, &pap);
      if (rc == NO_ERROR) rc = GetCharacterFormat(story, p, nullptr, &runEnd, &chp);
      if (rc == NO_ERROR) rc = GetDisplayableRange(story, p, nullptr, &shownEnd, &shown, nullptr);
      if (rc != NO_ERROR) break;
      // The nearest limit ends the piece: from 100, with a run ending at 640 and all else later,
      // the 512 limit gives 612. At least one character is taken, so the loop moves on even if a
      // limit is not beyond p.
      const unsigned end = std::max(p + 1, std::min({shownEnd, runEnd, paraEnd, range.end, p + rich_text_copy::kPiece}));
      if (shown) {
        DParaFormat paragraph;
        DCharFormat character;
        std::u16string text;
        rc = ConvertPapToParaFormat(&pap, &paragraph, false, nullptr);
        if (rc == NO_ERROR) rc = ConvertChpToCharFormat(&chp, &character, false, nullptr);
        if (rc == NO_ERROR) rc = rich_text_copy::PieceText(this, story, p, end, &text);
        if (rc == NO_ERROR) rc = rtf.OpenGroup();
        if (rc == NO_ERROR) rc = rtf.WriteParaFormat(paragraph);
        if (rc == NO_ERROR) rc = rtf.WriteCharFormat(character);
        if (rc == NO_ERROR) rc = rtf.WriteText(text);
        if (rc == NO_ERROR) rc = rtf.CloseGroup();
        written = true;
      }
      p = end;
    }
  }
  // The traversal reports its end as an error code, so this code is the normal way out of the loop
  // and any other is a real failure.
  if (rc != wdmErrSelectionTraversalFinished) return rc;
  return written ? rtf.WriteHeader() : NO_ERROR;
}

}  // namespace lettrino
