/*
 * Picks an English msgid for a result code and shows its translation in an information box;
 * translation happens only at display time, so the lookup itself needs no loaded text domain.
 */
#include "lanternarium/ErrorMessages.h"

#include "framework/app/BlackRichText.h"
#include "framework/app/TextDomain.h"
#include "framework/device/QMaemo5InformationBox.h"
#include "lanternarium/LntrResults.h"

// Returns string literals, so the pointer stays valid and is never freed.
const char* presentationErrorMessage(uint32_t code) {
  switch (code) {
    case lntrErrFileNotRecognized:
      return "This file cannot be opened because it is not a valid MS PowerPoint 97-2008 file.";
    case lntrErrPasswordProtectedUnsupported:
      return "This version of Officina does not support password protected PowerPoint 2003 files.";
    default:
      return "Unknown error";
  }
}

void showErrorMessage(const QString&, uint32_t code) {
  QMaemo5InformationBox::information(nullptr, blackRichText(translatedText(presentationErrorMessage(code))),
                                     QMaemo5InformationBox::NoTimeout);
}
