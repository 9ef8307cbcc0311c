/*
 * Answers the properties page's requests for text and dates by picking the matching engine getter
 * and calling it under a checkout. Fields it does not serve, and an engine that cannot be held,
 * give celErrUnknown; otherwise the getter's own code is returned.
 */
#include "cellarium/CELPropertiesDialog.h"

#include "cellarium/CELWindow.h"
#include "cellarium/DCELFile.h"
#include "cellarium/DocumentTypes.h"
#include "cellarium/EngineResults.h"
#include "framework/app/TextDomain.h"
#include "framework/bridge/EngineCheckout.h"

CELPropertiesDialog::CELPropertiesDialog(QWidget* parent, CELWindow* window)
    : PropertiesDialog(parent), window(window) {}

int32_t CELPropertiesDialog::getFieldString(int field, ushort* buffer, int size, int* needed) {
  // A negative size is refused here because the cast to unsigned below would turn it into a huge
  // buffer length.
  if ((field != FieldAuthor && field != FieldComments) || size < 0) return static_cast<int32_t>(celErrUnknown);
  EngineCheckout checkout(window->bridge());
  if (!checkout.held()) return static_cast<int32_t>(celErrUnknown);
  const auto get = field == FieldAuthor ? cel_get_document_author : cel_get_document_description;
  return static_cast<int32_t>(get(checkout.engine(), buffer, static_cast<uint32_t>(size), needed));
}

int32_t CELPropertiesDialog::getFieldDate(int field, uint* seconds) {
  if (field != FieldCreated && field != FieldLastSaved) return static_cast<int32_t>(celErrUnknown);
  EngineCheckout checkout(window->bridge());
  if (!checkout.held()) return static_cast<int32_t>(celErrUnknown);
  // Both getters share one signature, so the field only selects which is called.
  const auto get = field == FieldCreated ? cel_get_document_creation_date : cel_get_document_last_saved_date;
  return static_cast<int32_t>(get(checkout.engine(), seconds));
}

QString CELPropertiesDialog::typeText(const QString& path) { return translatedText(documentTypeText(path)); }
