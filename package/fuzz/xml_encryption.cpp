// Opens a compound file holding the input as its two streams: the first two bytes (little-endian)
// give the length of "EncryptionInfo", the rest after it is "EncryptedPackage". Recognises the file
// and reads its EncryptionInfo. (The password check is left to the unit tests: its 50,000 rounds of
// SHA-1 take seconds per input under the fuzzer's instrumentation.)
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "package/crypto/DXMLEncryption.h"
#include "package/tests/CompoundFile.h"
#include "platform/core/VFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/xml_encryption.XXXXXX";
  std::vector<char> folder(pattern.begin(), pattern.end());
  folder.push_back('\0');
  if (!mkdtemp(folder.data())) return 0;
  const size_t infoLength = std::min<size_t>(data[0] | data[1] << 8, size - 2);
  std::vector<uint8_t> info(data + 2, data + 2 + infoLength);
  std::vector<uint8_t> package(data + 2 + infoLength, data + size);
  const std::string path = std::string(folder.data()) + "/package.bin";
  if (officina::test::BuildCompoundFile(path, {{"EncryptionInfo", info}, {"EncryptedPackage", package}})) {
    VFile encrypted, target;
    encrypted.Init(path.c_str());
    target.Init((std::string(folder.data()) + "/noenc0000.tmp").c_str());
    bool answer = false;
    DXMLEncryption::RecognizeEncryptedFile(&encrypted, &answer);
    DXMLEncryption enc;
    enc.InitEncryption(&encrypted, &target, nullptr);
  }
  unlink(path.c_str());
  rmdir(folder.data());
  return 0;
}
