// Whether the presentation engine opens a document yet: exit status 0 when it does, 77 when it
// answers that opening is not implemented (0x073700FE), 1 on any other failure.
//   lanternarium_open_probe WORKING_FOLDER DOCUMENT
#include <QString>

#include <cstdio>

#include "lanternarium-engine/interface/LntrInterface.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: lanternarium_open_probe WORKING_FOLDER DOCUMENT\n");
    return 2;
  }
  const QString working = QString::fromLocal8Bit(argv[1]);
  const QString document = QString::fromLocal8Bit(argv[2]);
  lntr_file_instance engine = nullptr;
  lntr_result result = lntr_get_file_instance(reinterpret_cast<const uint16_t*>(u""),
                                              reinterpret_cast<const uint16_t*>(working.utf16()), &engine);
  if (result == 0) {
    lntr_file_signature signature{0, 0};
    lntr_file_format_type format = LNTR_FORMAT_UNKNOWN;
    result = lntr_file_open_file(engine, reinterpret_cast<const uint16_t*>(document.utf16()),
                                 reinterpret_cast<const uint16_t*>(u""), &signature, &format);
    lntr_file_close_file(engine);
    lntr_release_file_instance(&engine);
  }
  std::printf("open: 0x%08X\n", static_cast<unsigned>(result));
  if (result == 0x073700FE) {
    return 77;
  }
  return result == 0 ? 0 : 1;
}
