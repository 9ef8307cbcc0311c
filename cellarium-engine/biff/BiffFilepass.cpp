/*
 * Hands the body of a buffered FILEPASS record to the decryption layer's parser and stores the
 * result only on success.
 */
#include "cellarium-engine/biff/BiffRecords.h"

BrmResult cel_xls_read_FILEPASS(const uint8_t* record, filepass_t* out) {
  if (!record || !out) return generalErrNULLPointer;
  BiffCursor body = biff_record_body(record);
  filepass_t f{};
  if (!cel_encio_parse_filepass(body.data(), static_cast<unsigned>(body.size()), &f)) return kBiffErrDamaged;
  *out = f;
  return NO_ERROR;
}
