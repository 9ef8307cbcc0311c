/*
 * Peeks at the record headers at the start of the stream without needing earlier parsing, and
 * hands a FILEPASS body to the encryption layer found through the same stack.
 */
#include "cellarium-engine/open/OpenDecryption.h"

#include "cellarium-engine/io/EncIo.h"
#include "cellarium-engine/io/IoStack.h"

namespace {

constexpr uint16_t kRecordFilepass = 0x002F;

}  // namespace

BrmResult xls_open_start_decryption(const xls_pool* pool, brm_io* top, const uint16_t* password, int* encrypted) {
  *encrypted = 0;
  uint16_t type = 0;
  uint16_t length = 0;
  BrmResult rc = io_read_le16x2(top, 0, &type, &length);
  if (rc != NO_ERROR) {
    return rc;
  }
  // Skips the first record's 4-byte header and its body: with a length of 16, the second header is
  // at 20 and its body at 24.
  const unsigned second = 4u + length;
  if (io_read_le16x2(top, second, &type, &length) != NO_ERROR || type != kRecordFilepass) {
    return NO_ERROR;  // not encrypted; the globals reader judges the rest
  }
  // Must come before the read below, which puts length bytes into a fixed-size stack buffer.
  if (length > kEncioMaxRecordBody) {
    return 0x07371752;  // a record longer than the format allows
  }
  uint8_t body[kEncioMaxRecordBody];
  rc = io_read_exact(top, body, length, second + 4);
  if (rc != NO_ERROR) {
    return rc;
  }
  filepass_t filepass{};
  if (!cel_encio_parse_filepass(body, length, &filepass) || filepass.version != 1) {
    return kXlsErrUnsupportedEncryption;
  }
  brm_io* layer = cel_io_stack_io_enc(top);
  if (layer == nullptr) {
    return generalErrUnknownError;
  }
  auto* enc = static_cast<cel_io_enc*>(layer->context);
  rc = cel_encio_set_passwd(enc, password, &filepass);
  if (rc == NO_ERROR) {
    rc = cel_encio_do_decryption(pool, enc);
  }
  // Set only after both steps succeed, so every error return leaves it 0.
  if (rc == NO_ERROR) {
    *encrypted = 1;
  }
  return rc;
}
