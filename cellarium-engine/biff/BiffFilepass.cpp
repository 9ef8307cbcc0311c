#include "cellarium-engine/biff/BiffRecords.h"

BrmResult cel_xls_read_FILEPASS(const uint8_t* record, filepass_t* out) {
  if (!record || !out) return generalErrNULLPointer;
  BiffCursor c = biff_record_body(record);
  c.Skip(4);
  filepass_t f{};
  f.version = c.U16();
  c.Bytes(f.salt, sizeof f.salt);
  c.Bytes(f.verifier, sizeof f.verifier);
  c.Bytes(f.verifier_hash, sizeof f.verifier_hash);
  if (!c.ok()) return kBiffErrDamaged;
  *out = f;
  return NO_ERROR;
}
