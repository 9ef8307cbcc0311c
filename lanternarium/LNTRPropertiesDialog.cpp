/*
 * Answers the properties page's requests by reading the engine, which is checked out for the
 * length of one call. Both getters start from the null-pointer code, which stands if the checkout
 * is not held, and log a result other than lntrOk before returning it.
 */
#include "lanternarium/LNTRPropertiesDialog.h"

#include <QtDebug>

#include "framework/bridge/EngineCheckout.h"
#include "lanternarium/DLNTRFile.h"
#include "lanternarium/LntrResults.h"

LNTRPropertiesDialog::LNTRPropertiesDialog(QWidget* parent, DLNTRFile* file) : PropertiesDialog(parent), file(file) {}

int32_t LNTRPropertiesDialog::getFieldString(int field, ushort* buffer, int size, int* needed) {
  // Without a buffer the engine only reports the capacity it needs.
  uint16_t scratch = 0;
  // With a null buffer the engine writes to a single scratch unit at capacity 1, so it still has a
  // valid target. A caller can thus ask for the length first, allocate, and call again.
  uint16_t* target = buffer != nullptr ? reinterpret_cast<uint16_t*>(buffer) : &scratch;
  const int32_t capacity = buffer != nullptr ? size : 1;
  EngineCheckout<DLNTRFile> checkout(file);
  uint32_t result = lntrErrNullPointer;
  if (checkout.held()) {
    int32_t length = 0;
    if (field == FieldAuthor) {
      result = lntr_get_document_author(checkout.engine(), target, capacity, &length);
    } else if (field == FieldComments) {
      result = lntr_get_document_description(checkout.engine(), target, capacity, &length);
    } else {
      result = lntrErrUnknown;
    }
    if (result == lntrOk && needed != nullptr) {
      *needed = length;
    }
  }
  if (result != lntrOk) {
    qDebug() << "LNTRPropertiesDialog::getFieldString left with error code " << result;
  }
  return static_cast<int32_t>(result);
}

int32_t LNTRPropertiesDialog::getFieldDate(int field, uint* seconds) {
  long value = 0;
  EngineCheckout<DLNTRFile> checkout(file);
  uint32_t result = lntrErrNullPointer;
  if (checkout.held()) {
    if (field == FieldCreated) {
      result = lntr_get_document_creation_date(checkout.engine(), &value);
    } else if (field == FieldLastSaved) {
      result = lntr_get_document_last_saved_date(checkout.engine(), &value);
    } else {
      result = lntrErrUnknown;
    }
  }
  // Written on failure too, so the caller never reads an old value. Zero and negative times also
  // give 0, since the result is unsigned.
  if (seconds != nullptr) {
    *seconds = result == lntrOk && value > 0 ? static_cast<uint>(value) : 0;
  }
  if (result != lntrOk) {
    qDebug() << "LNTRPropertiesDialog::getFieldDate left with error code " << result;
  }
  return static_cast<int32_t>(result);
}
