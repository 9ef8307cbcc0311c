// Fuzzes the workbook I/O stack over a compound file: finding the workbook stream, the layers, the
// FILEPASS password check and the record-by-record decryption into a working file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cellarium-engine/io/tests/MemStream.h"
#include "cellarium-engine/io/EncIo.h"
#include "cellarium-engine/io/IoDiff.h"
#include "cellarium-engine/io/IoStack.h"
#include "cellarium-engine/io/OleFile.h"
#include "cellarium-engine/os/OsMemory.h"
#include "cellarium-engine/os/OsTempFile.h"

namespace {

using officina::test::MemStream;

// Walks the records from the top and tries the FILEPASS, if any, with two passwords.
void Decrypt(xls_pool* pool, brm_io* top) {
  unsigned size = top->get_size(top->context);
  // A record is a four-byte header, type and length, followed by its body. The loop needs a whole
  // header and stops after 100000 records, which bounds the time spent on inputs full of empty
  // ones.
  for (unsigned at = 0, records = 0; at + 4 <= size && records < 100000; ++records) {
    unsigned short type = 0, length = 0;
    if (io_read_le16x2(top, at, &type, &length) != NO_ERROR) return;
    if (type == 0x002F) {
      std::vector<uint8_t> body(length);
      if (io_read_exact(top, body.data(), length, at + 4) != NO_ERROR) return;
      filepass_t fp;
      if (!cel_encio_parse_filepass(body.data(), length, &fp)) return;
      auto* enc = static_cast<cel_io_enc*>(cel_io_stack_io_enc(top)->context);
      static const uint16_t kPassword[] = {'p', 'a', 's', 's', 'w', 'o', 'r', 'd', 0};
      // The null password is tried only if the literal one is rejected; if both fail there is
      // nothing to decrypt.
      if (cel_encio_set_passwd(enc, kPassword, &fp) != NO_ERROR && cel_encio_set_passwd(enc, nullptr, &fp) != NO_ERROR) {
        return;
      }
      if (cel_encio_do_decryption(pool, enc) != NO_ERROR) return;
      io_diff* diff = static_cast<io_diff*>(top->context);
      // Decryption has produced new content below the top layer, so the difference layer must be
      // put on the encryption layer as its base before anything is read through the top again.
      iod_reset_to_new_base(diff, cel_io_stack_io_enc(top));
      // The size is asked for again after the change of base, and the whole stream is then read
      // through all layers; the result code does not matter here.
      std::vector<uint8_t> all(top->get_size(top->context));
      io_read_exact(top, all.data(), static_cast<unsigned>(all.size()), 0);
      return;
    }
    at += 4 + length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (8u << 20)) return 0;
  MemStream bytes{std::vector<uint8_t>(data, data + size)};
  ole_open_params params{};
  params.file = bytes.Io(false);
  cel_os_get_mem(&params.mem);
  ole_file* file = nullptr;
  ole_storage* root = nullptr;
  if (ole_open(&params, &file, &root) != NO_ERROR) return 0;
  static const uint16_t kWorkbook[] = {'W', 'o', 'r', 'k', 'b', 'o', 'o', 'k', 0};
  static const uint16_t kHere[] = {'.', 0};
  ole_dir_entry entry;
  ole_stream* stream = nullptr;
  // The stream is opened only if the entry was found, since entry is not filled in before that.
  if (ole_find_entry(root, kWorkbook, &entry) == NO_ERROR && ole_open_stream(root, &entry, &stream) == NO_ERROR) {
    xls_pool pool{};
    pool.working_directory = kHere;
    pool.name_temp_file = cel_os_name_temp_file;
    pool.mem = params.mem;
    brm_io* top = nullptr;
    if (cel_io_stack_open(&pool, stream, ole_get_stream_size(stream), nullptr, &top) == NO_ERROR) {
      Decrypt(&pool, top);
      // The stack was opened on the stream, so it is discarded first, then the stream, the storage
      // and the file are closed.
      cel_io_stack_discard(&top);
    }
    ole_close_stream(stream);
  }
  ole_close_storage(root);
  ole_close(file);
  return 0;
}
