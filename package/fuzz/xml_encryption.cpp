// Opens a compound file holding the input as its two streams: after a flag byte, two bytes
// (little-endian) give the length of "EncryptionInfo", the rest after it is "EncryptedPackage".
// Recognises it and reads the info; when the flag's bit 0 is set, also checks the password its seeds
// were made with and, when that is accepted, decrypts the package. (The key derivation's 50,000
// rounds of SHA-1 are slow, so inputs without the flag explore the reading quickly.)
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
#include "platform/core/VString.h"

namespace {

const std::string& ScratchFolder();

// Every input's files are gone by the time it returns; only the folder is left to remove.
void RemoveScratchFolder() { rmdir(ScratchFolder().c_str()); }

const std::string& ScratchFolder() {
  static const std::string folder = [] {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/xml_encryption.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) return std::string();
    atexit(RemoveScratchFolder);
    return std::string(name.data());
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || ScratchFolder().empty()) return 0;
  const bool checkPassword = (data[0] & 1) != 0;
  const size_t infoLength = std::min<size_t>(data[1] | data[2] << 8, size - 3);
  std::vector<uint8_t> info(data + 3, data + 3 + infoLength);
  std::vector<uint8_t> package(data + 3 + infoLength, data + size);
  const std::string path = ScratchFolder() + "/package.bin";
  if (!officina::test::BuildCompoundFile(path, {{"EncryptionInfo", info}, {"EncryptedPackage", package}})) return 0;
  VFile encrypted, target;
  encrypted.Init(path.c_str());
  target.Init((ScratchFolder() + "/noenc0000.tmp").c_str());
  bool answer = false;
  DXMLEncryption::RecognizeEncryptedFile(&encrypted, &answer);
  {
    DXMLEncryption enc;
    if (enc.InitEncryption(&encrypted, &target, nullptr) == NO_ERROR && checkPassword) {
      VString password;
      password.Copy("VelvetSweatshop", VString::kEncodingUTF8);
      bool accepted = false;
      if (enc.CheckPassword(&password, &accepted) == NO_ERROR && accepted) enc.DecryptXMLFile(16 * (1 + size % 300));
    }
  }
  unlink(path.c_str());
  return 0;
}
