/*
 * Writes the one-character marks that end paragraphs and cells, in either a narrow or a wide
 * encoding, and recognises the paragraph mark again.
 */
#include "lettrino-engine/store/format/ParagraphMarks.h"

namespace lettrino {

namespace {
void SetSingleCharacter(VString* text, unsigned short unit, bool wide) {
  if (text == nullptr) return;
  if (wide) text->SetString(&unit, 1, VString::kEncodingUTF16LE);
  else {
    const char narrow = char(unit);
    text->SetString(&narrow, 1, VString::kEncodingWindows1252);
  }
}
}  // namespace

void GetEop(VString* text, bool wide) { SetSingleCharacter(text, 13, wide); }

// Any depth other than 1, including 0, gets the paragraph mark.
void GetEoc(VString* text, int depth, bool wide) {
  if (depth == 1) SetSingleCharacter(text, 7, wide);
  else GetEop(text, wide);
}

// A mark followed by other text does not count.
bool IsEop(const VString* text) {
  return text != nullptr && text->GetNumChars() == 1 && text->GetUCharAt(0) == 13;
}

}  // namespace lettrino
