/*
 * Answers the framework page's questions about a word document by choosing the engine getter for
 * the field and calling it on a checked-out engine. The checkout is a local object, so it lives
 * until the getter has returned.
 */
#include "lettrino/LTNPropertiesDialog.h"

#include "framework/app/TextDomain.h"
#include "framework/bridge/EngineCheckout.h"
#include "lettrino/DLTNFile.h"
#include "lettrino/LtnResults.h"

LTNPropertiesDialog::LTNPropertiesDialog(QWidget* parent, DLTNFile* file) : PropertiesDialog(parent), file(file) {}

int32_t LTNPropertiesDialog::getFieldString(int field, ushort* buffer, int size, int* needed) {
  // A negative size is refused because the cast below would turn -1 into 4294967295; 0 is let
  // through.
  if ((field != FieldAuthor && field != FieldComments) || size < 0 || needed == nullptr) {
    return static_cast<int32_t>(ltnErrUnknown);
  }
  EngineCheckout<DLTNFile> checkout(file);
  if (!checkout.held()) {
    return static_cast<int32_t>(ltnErrNullPointer);
  }
  const auto get = field == FieldAuthor ? ltn_file_get_document_author : ltn_file_get_document_description;
  // Starting from 0 gives needed a defined value even if the getter fails without writing.
  uint32_t units = 0;
  const uint32_t result = get(checkout.engine(), buffer, static_cast<uint32_t>(size), &units);
  *needed = static_cast<int>(units);
  return static_cast<int32_t>(result);
}

int32_t LTNPropertiesDialog::getFieldDate(int field, uint* seconds) {
  if ((field != FieldCreated && field != FieldLastSaved) || seconds == nullptr) {
    return static_cast<int32_t>(ltnErrUnknown);
  }
  EngineCheckout<DLTNFile> checkout(file);
  if (!checkout.held()) {
    return static_cast<int32_t>(ltnErrNullPointer);
  }
  const auto get =
      field == FieldCreated ? ltn_file_get_document_creation_date : ltn_file_get_document_last_saved_date;
  int32_t time = 0;
  const uint32_t result = get(checkout.engine(), &time);
  // A date before 1970 or none at all shows as none.
  *seconds = result == ltnOk && time > 0 ? static_cast<uint>(time) : 0;
  // A failing getter is not reported: the caller gets 0 seconds and ltnOk.
  return ltnOk;
}

QString LTNPropertiesDialog::typeText(const QString& suffix) {
  const QString lower = suffix.toLower();
  if (lower == "doc") {
    return translatedText("MS Word 97-2004, X, XP Document");
  }
  // The suffix is compared without a dot: "DOCM" matches here, ".docx" does not.
  if (lower == "docx" || lower == "docm") {
    return translatedText("MS Word 2007-2008 Document");
  }
  return translatedText("Unknown Document");
}
