/*
 * Turns engine result codes into user messages: the lookup yields an untranslated text, which is
 * then translated and shown, or null, which shows nothing.
 */
#include "lettrino/ErrorMessages.h"

#include "framework/app/BlackRichText.h"
#include "framework/app/TextDomain.h"
#include "framework/device/QMaemo5InformationBox.h"
#include "lettrino/LtnResults.h"

namespace {

struct WordCodeMessage {
  uint32_t code;
  const char* message;
};

// These texts are the keys for translation, so a changed wording no longer finds its catalogue
// entry.
const WordCodeMessage kWordMessages[] = {
    {0x07370301, "This file cannot be opened because it is not a valid MS Word 97-2008 file."},
    {0x07370312, "Lettrino does not support glossary documents."},
    {0x07370313, "Lettrino does not support workbook documents."},
    {0x07370314, "Lettrino does not support documents with versioning information."},
    {0x07370315, "Lettrino does not support supplemental files."},
    // Without a full stop, as the catalogues know it.
    {0x07370316, "Lettrino does not support linked text boxes"},
};

}  // namespace

const char* wordErrorMessage(uint32_t code) {
  if (code == ltnErrImproperMouseSequence) {
    return nullptr;
  }
  for (const WordCodeMessage& entry : kWordMessages) {
    if (entry.code == code) {
      return entry.message;
    }
  }
  // Reached by any code missing from the table, success included, so callers should pass failures
  // only.
  return "Unknown error";
}

void showErrorMessage(uint32_t code) {
  const char* message = wordErrorMessage(code);
  if (message == nullptr) {
    return;
  }
  QMaemo5InformationBox::information(nullptr, blackRichText(translatedText(message)), QMaemo5InformationBox::NoTimeout);
}
