/*
 * Takes a password-protected document through a fixed order: InitEncryption binds both files and
 * reads the salt and verifier, CheckPassword turns a password into key, and only then do
 * DecryptXMLFile and EncryptXMLFile agree to run. infoRead and accepted record how far that order
 * has come, and Clear takes it back to the start. root is the compound file opened on container;
 * it is closed before the container is replaced or rebound, and InitOleStream reopens it on
 * demand. Encryption replaces the package stream and leaves EncryptionInfo alone, so the salt and
 * verifier in the file still match the key in use.
 */
#include "package/crypto/DXMLEncryption.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "package/host/IFreeSpaceChecker.h"
#include "package/workfile/PrivateFile.h"
#include "platform/core/VFile.h"
#include "platform/core/VString.h"
#include "platform/core/crypto/AES.h"
#include "platform/core/ole/OleCompoundFile.h"

namespace {

const char kEncryptionInfoName[] = "EncryptionInfo";
const char kEncryptedPackageName[] = "EncryptedPackage";
constexpr unsigned kBlock = 16;
constexpr unsigned kSizeField = 8;

// The outer remainder keeps exact multiples unchanged: 20 gives 20 + 12 = 32, while 32 gives 32 +
// 16 % 16 = 32 and 0 stays 0. A value above 0xFFFFFFF0 would wrap to 0, so callers bound n first.
unsigned RoundUpToBlock(unsigned n) { return n + (kBlock - n % kBlock) % kBlock; }

bool HasStream(DHandleStruct* root, const char* name) {
  // Type 2 marks a stream in a compound file's directory, so a storage that merely bears the name
  // does not count.
  _oledir dir;
  return OleFindStream(root, name, &dir) == NO_ERROR && dir.type == 2;
}

// Asks the checker, when there is one, whether bytes more may be written.
BrmResult EnsureSpace(IFreeSpaceChecker* checker, unsigned long long bytes) {
  if (!checker) return NO_ERROR;
  // The checker takes a 32-bit count. A larger need is refused here, since the cast below would
  // cut it down to a small number that might pass.
  if (bytes > 0xFFFFFFFFull) return vfileErrOutOfStorageSpace;
  bool enough = false;
  const BrmResult result = checker->IsEnoughSpace(static_cast<uint32_t>(bytes), &enough);
  if (result != NO_ERROR) return result;
  return enough ? NO_ERROR : vfileErrOutOfStorageSpace;
}

// A buffer of secrets, wiped before it is freed.
class SecretBuffer {
 public:
  // A failed allocation does not throw; it leaves get() null, which users test before touching the
  // buffer.
  explicit SecretBuffer(unsigned size) : bytes(new (std::nothrow) uint8_t[size]), size(size) {}
  ~SecretBuffer() {
    if (bytes) ooxml_wipe(bytes.get(), size);
  }
  uint8_t* get() const { return bytes.get(); }

 private:
  std::unique_ptr<uint8_t[]> bytes;
  unsigned size;
};

// The count is judged before the result, so a read that delivers all n bytes succeeds even if it
// also reports the end of the file. A short read that reports success or end of file becomes
// generalErrXMLEncryption; other errors pass through unchanged.
BrmResult ReadExactly(VFile* file, unsigned n, void* data) {
  unsigned count = 0;
  const BrmResult result = file->Read(n, data, &count);
  if (count == n) return NO_ERROR;
  return result != NO_ERROR && result != vfileErrEOF ? result : generalErrXMLEncryption;
}

BrmResult WriteExactly(VFile* file, unsigned n, const void* data) {
  unsigned count = 0;
  const BrmResult result = file->Write(n, data, &count);
  if (result != NO_ERROR) return result;
  return count == n ? NO_ERROR : generalErrXMLEncryption;
}

}  // namespace

DXMLEncryption::DXMLEncryption() = default;

DXMLEncryption::~DXMLEncryption() { Clear(); }

// Setting root to null makes a second call harmless and tells InitOleStream that it has to open
// the file again.
void DXMLEncryption::CloseContainer() {
  if (root) OleCloseStorage(root);
  root = nullptr;
}

// Also runs at the start of InitEncryption, so binding new files deletes the previous target file
// and drops the accepted key. The compound file is closed first because root was opened on
// container, which is deleted further down.
void DXMLEncryption::Clear() {
  CloseContainer();
  if (target) {
    target->Destroy();
    delete target;
    target = nullptr;
  }
  delete container;
  container = nullptr;
  ooxml_wipe(&info, sizeof info);
  ooxml_wipe(key, sizeof key);
  infoRead = false;
  accepted = false;
  freeSpace = nullptr;
}

BrmResult DXMLEncryption::RecognizeEncryptedFile(VFile* file, bool* answer) {
  if (!answer) return generalErrInvalidParameter;
  *answer = false;
  if (!file) return generalErrInvalidParameter;
  file->Close();
  DHandleStruct* root = nullptr;
  // A file that cannot be opened as a compound file is an ordinary "no", not an error, so NO_ERROR
  // is returned with the answer still false.
  if (OleOpenDocFile(file, 0, &root) != NO_ERROR || !root) return NO_ERROR;
  *answer = HasStream(root, kEncryptionInfoName) && HasStream(root, kEncryptedPackageName);
  OleCloseStorage(root);
  file->Close();
  return NO_ERROR;
}

BrmResult DXMLEncryption::InitEncryption(VFile* encrypted, VFile* targetFile, IFreeSpaceChecker* checker) {
  if (!encrypted || !targetFile) return generalErrInvalidParameter;
  Clear();
  encrypted->Close();
  targetFile->Close();
  // The object works on VFiles of its own, bound to the callers' files. If a later step fails they
  // stay in place until Clear removes them.
  container = new (std::nothrow) VFile;
  target = new (std::nothrow) VFile;
  if (!container || !target) return generalErrMemoryError;
  BrmResult result = container->Init(encrypted);
  if (result == NO_ERROR) result = target->Init(targetFile);
  if (result != NO_ERROR) return result;
  freeSpace = checker;
  result = InitOleStream();
  if (result == NO_ERROR) result = GetEncryptionInfo();
  return result;
}

BrmResult DXMLEncryption::InitOleStream() {
  // An open compound file is kept, so this can be called before each use. After EncryptXMLFile or
  // SetTargetFile has closed it, the call opens the container as it now stands.
  if (root) return NO_ERROR;
  if (!container) return generalErrNotInitialized;
  if (OleOpenDocFile(container, 0, &root) != NO_ERROR || !root) {
    root = nullptr;
    return generalErrInvalidParameter;
  }
  return NO_ERROR;
}

BrmResult DXMLEncryption::GetEncryptionInfo() {
  DHandleStruct* stream = nullptr;
  BrmResult result = OleOpenStream(root, 0, kEncryptionInfoName, &stream);
  if (result != NO_ERROR) return generalErrXMLEncryption;
  const unsigned long size = OleGetStreamSize(stream);
  std::vector<uint8_t> bytes;
  // The stated size is checked before the buffer is made, so a damaged directory entry cannot
  // cause a huge allocation.
  if (size > kMaxEncryptionInfoSize) {
    result = generalErrXMLEncryption;
  } else {
    bytes.resize(size);
    unsigned long count = 0;
    result = size ? OleReadStream(stream, size, reinterpret_cast<char*>(bytes.data()), &count) : NO_ERROR;
    if (result == NO_ERROR && count != size) result = generalErrXMLEncryption;
  }
  if (result == NO_ERROR) result = ooxml_read_standard_info(bytes.data(), static_cast<unsigned>(size), &info);
  OleCloseStream(stream);
  if (!bytes.empty()) ooxml_wipe(bytes.data(), bytes.size());
  // CheckPassword relies on this flag: info holds a usable salt and verifier only when the whole
  // stream was read and parsed.
  infoRead = result == NO_ERROR;
  return result;
}

BrmResult DXMLEncryption::CheckPassword(VString* password, bool* answer) {
  if (!answer) return generalErrInvalidParameter;
  *answer = false;
  if (!password) return generalErrInvalidParameter;
  if (!infoRead) return generalErrNotInitialized;
  VString wide;
  // The conversion is done on a copy, which leaves the caller's string in its own encoding. If it
  // fails, the method returns before key and accepted change, so an earlier accepted password
  // stays in force.
  BrmResult result = wide.Copy(*password);
  if (result == NO_ERROR) result = wide.Convert(VString::kEncodingUTF16LE);
  if (result != NO_ERROR) return result;
  const unsigned short* units = wide.GetWideStringPointer();
  const unsigned length = units ? VString::GetWideStrLen(units) : 0;
  // Stands in for a null wide pointer. The length is then 0, so the key is derived from the salt
  // alone and an empty password is checked like any other.
  static const uint16_t kEmpty[1] = {0};
  ooxml_standard_key(info.salt, units ? reinterpret_cast<const uint16_t*>(units) : kEmpty, length, key);
  accepted = ooxml_standard_verify(key, info.verifier, info.verifier_hash);
  // A wrong password also ends an earlier acceptance, because the derivation has already
  // overwritten key. Decryption and encryption are refused until a password is accepted again.
  if (!accepted) ooxml_wipe(key, sizeof key);
  *answer = accepted;
  return NO_ERROR;
}

BrmResult DXMLEncryption::DecryptXMLFile(unsigned step) {
  // Pieces must be whole AES blocks, because each one is decrypted on its own and a block split
  // between two reads could not be.
  if (step == 0 || step % kBlock != 0 || !accepted) return generalErrInvalidParameter;
  BrmResult result = InitOleStream();
  if (result != NO_ERROR) return result;
  DHandleStruct* package = nullptr;
  result = OleOpenStream(root, 0, kEncryptedPackageName, &package);
  if (result != NO_ERROR) return result;
  uint8_t sizeField[kSizeField] = {};
  unsigned long count = 0;
  // Reading the size field also moves the stream on to the first encrypted block, where
  // DecryptInto continues.
  result = OleReadStream(package, kSizeField, reinterpret_cast<char*>(sizeField), &count);
  if (result == NO_ERROR && count != kSizeField) result = generalErrXMLEncryption;
  const unsigned plainSize =
      sizeField[0] | sizeField[1] << 8 | sizeField[2] << 16 | static_cast<unsigned>(sizeField[3]) << 24;
  // Only the stored blocks are decrypted: a size beyond them is a damaged package.
  const unsigned long streamSize = OleGetStreamSize(package);
  // The order matters: the first test keeps RoundUpToBlock from wrapping, and the second keeps the
  // subtraction from going below zero. A plain size of 20 needs 32 stored bytes, hence a stream of
  // at least 40.
  if (result == NO_ERROR &&
      (plainSize > 0xFFFFFFF0u || streamSize < kSizeField || streamSize - kSizeField < RoundUpToBlock(plainSize))) {
    result = generalErrXMLEncryption;
  }
  if (result == NO_ERROR) result = EnsureSpace(freeSpace, plainSize);
  if (result == NO_ERROR) result = DecryptInto(package, plainSize, step);
  OleCloseStream(package);
  // The target is closed on success and failure alike, before it may be destroyed. A failed close
  // counts as a failure too, as the written data may then be incomplete.
  const BrmResult closed = target->Close();
  if (result == NO_ERROR) result = closed;
  if (result != NO_ERROR) target->Destroy();
  return result;
}

BrmResult DXMLEncryption::DecryptInto(DHandleStruct* package, unsigned plainSize, unsigned step) {
  BrmResult result = CreatePrivateFile(target);
  if (result == NO_ERROR) result = target->Open(VFile::kReadWrite);
  if (result != NO_ERROR) return result;
  SecretBuffer piece(step);
  if (!piece.get()) return generalErrMemoryError;
  AES aes;
  aes.SetParameters(128, 128);
  aes.StartDecryption(key);
  // The loop counts stored bytes, not plain ones, because the last block is encrypted whole. With
  // plainSize 20 and step 16 it reads 16 and 16 bytes but writes 16 and then 20 - 16 = 4, which
  // drops the padding.
  const unsigned stored = RoundUpToBlock(plainSize);
  for (unsigned done = 0; done < stored && result == NO_ERROR;) {
    const unsigned n = std::min(step, stored - done);
    unsigned long count = 0;
    result = OleReadStream(package, n, reinterpret_cast<char*>(piece.get()), &count);
    if (result == NO_ERROR && count != n) result = generalErrXMLEncryption;
    if (result != NO_ERROR) break;
    aes.Decrypt(piece.get(), piece.get(), n / kBlock, AES::ECB);
    result = WriteExactly(target, std::min(n, plainSize - done), piece.get());
    done += n;
  }
  // The zeros matter for a package shorter than 2 bytes: nothing is read into head, so the test
  // for the zip signature "PK" fails and the package is refused.
  uint8_t head[2] = {};
  if (result == NO_ERROR) result = target->Seek(0u);
  if (result == NO_ERROR && plainSize >= 2) result = ReadExactly(target, 2, head);
  if (result == NO_ERROR && (head[0] != 'P' || head[1] != 'K')) result = generalErrXMLEncryption;
  return result;
}

BrmResult DXMLEncryption::EncryptXMLFile(VFile* zip, VFile* working, unsigned step) {
  if (!zip || !working || step == 0 || step % kBlock != 0 || !accepted) return generalErrInvalidParameter;
  // The working file is emptied first: it must be neither the package nor the container.
  bool sameAsZip = false;
  bool sameAsContainer = false;
  working->IsFileLocationEqual(zip, &sameAsZip);
  working->IsFileLocationEqual(container, &sameAsContainer);
  if (sameAsZip || sameAsContainer) return generalErrInvalidParameter;
  // The container is about to be copied and renamed over, so no compound file may stay open on it.
  CloseContainer();
  bool open = false;
  BrmResult result = zip->IsOpen(&open);
  if (result == NO_ERROR && !open) result = zip->Open(VFile::kReadOnly);
  unsigned size = 0;
  if (result == NO_ERROR) result = zip->GetFileSize(&size);
  // The 8 bytes of the size field are added in 64 bits, so a size close to 4 GiB reaches
  // EnsureSpace without wrapping.
  if (result == NO_ERROR) result = EnsureSpace(freeSpace, size + 8ull);
  if (result == NO_ERROR) result = EncryptInto(zip, working, size, step);
  if (result == NO_ERROR) result = ReplacePackage(working);
  zip->Close();
  working->Close();
  working->Destroy();
  return result;
}

BrmResult DXMLEncryption::EncryptInto(VFile* zip, VFile* working, unsigned size, unsigned step) {
  // Leaves room for the size field and the padding in 32 bits. The largest size let through,
  // 0xFFFFFFE7, pads to 0xFFFFFFF0, and 8 more still fit.
  if (size > 0xFFFFFFFFu - kSizeField - kBlock) return vfileErrOutOfStorageSpace;
  BrmResult result = CreatePrivateFile(working);
  if (result == NO_ERROR) result = working->Open(VFile::kReadWrite);
  // The plain size goes first, unencrypted and low byte first, with the upper four bytes zero: 300
  // is stored as 2C 01 00 00 00 00 00 00.
  const uint8_t prefix[kSizeField] = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                                      static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)};
  if (result == NO_ERROR) result = WriteExactly(working, kSizeField, prefix);
  if (result == NO_ERROR) result = zip->Seek(0u);
  if (result != NO_ERROR) return result;
  SecretBuffer piece(step + kBlock);
  if (!piece.get()) return generalErrMemoryError;
  AES aes;
  aes.SetParameters(128, 128);
  aes.StartEncryption(key);
  std::minstd_rand padding(std::random_device{}());
  const unsigned padded = RoundUpToBlock(size);
  for (unsigned done = 0; done < padded && result == NO_ERROR;) {
    const unsigned n = std::min(step, size - done);
    result = ReadExactly(zip, n, piece.get());
    unsigned whole = n;
    // Only the last piece can end inside a block. The bytes added to fill it carry no meaning,
    // since DecryptInto cuts them off by the stored size.
    if (done + n == size) {
      for (; whole % kBlock != 0; ++whole) piece.get()[whole] = static_cast<uint8_t>(padding() % 255);
    }
    if (result != NO_ERROR) break;
    aes.Encrypt(piece.get(), piece.get(), whole / kBlock, AES::ECB);
    result = WriteExactly(working, whole, piece.get());
    // Counting the padding too brings done exactly to padded after the last piece, so the loop
    // ends before size - done could go below zero.
    done += whole;
  }
  unsigned written = 0;
  if (result == NO_ERROR) result = working->GetFileSize(&written);
  if (result == NO_ERROR && written != kSizeField + padded) result = generalErrXMLEncryption;
  const BrmResult closed = working->Close();
  return result != NO_ERROR ? result : closed;
}

// Builds the new compound file beside the container (the container copied, its package stream
// replaced) and renames it over the container with the container's mode.
BrmResult DXMLEncryption::ReplacePackage(VFile* working) {
  std::string path;
  BrmResult result = BoundPath(container, &path);
  if (result != NO_ERROR) return result;
  // Taken before anything is built: the size goes into the space check and the mode onto the new
  // file.
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return vfileErrFileNotFound;
  unsigned newSize = 0;
  result = working->Open(VFile::kReadOnly);
  if (result == NO_ERROR) result = working->GetFileSize(&newSize);
  if (result != NO_ERROR) return result;
  // mkstemp rewrites the X's in place, so it needs a writable, terminated copy; sizeof kSuffix
  // includes the terminator. Keeping the container's directory lets the final rename stay within
  // one file system.
  std::vector<char> name(path.begin(), path.end());
  const char kSuffix[] = ".XXXXXX";
  name.insert(name.end(), kSuffix, kSuffix + sizeof kSuffix);
  const int fd = mkstemp(name.data());
  if (fd < 0) return vfileErrCantCreateFile;
  ::close(fd);
  VFile built;
  result = built.Init(name.data());
  // The copy and the new package stream are both counted: a container of 1,000,000 bytes and a
  // working file of 600,008 ask for 1,600,008.
  if (result == NO_ERROR) result = EnsureSpace(freeSpace, static_cast<unsigned long long>(st.st_size) + newSize);
  if (result == NO_ERROR) result = container->CopyTo(&built);
  container->Close();
  built.Close();
  DHandleStruct* copyRoot = nullptr;
  if (result == NO_ERROR) result = OleOpenDocFile(&built, 1, &copyRoot);
  if (result == NO_ERROR) {
    // The old stream goes first, so that the new one can take its name.
    result = OleDeleteStream(copyRoot, kEncryptedPackageName);
    if (result == NO_ERROR) result = OleCreateStream(copyRoot, kEncryptedPackageName, working);
    // Closed even after a failed step, but its result counts only if nothing failed earlier, so
    // the first error is the one reported.
    const BrmResult closed = OleCloseStorage(copyRoot);
    if (result == NO_ERROR) result = closed;
  }
  built.Close();
  // mkstemp creates the file with mode 0600. The container's permission bits are set before the
  // rename, so the new file never stands under the container's path with other ones.
  if (result == NO_ERROR && chmod(name.data(), st.st_mode & 07777) != 0) result = vfileErrFileAccesDenied;
  // The last step that can fail. Until it succeeds the container's path still names the old file,
  // and a failure only costs the temporary one.
  if (result == NO_ERROR && std::rename(name.data(), path.c_str()) != 0) result = vfileErrCantCreateFile;
  if (result != NO_ERROR) ::unlink(name.data());
  return result;
}

// key and accepted are kept, so the next EncryptXMLFile uses the key of the file opened first. The
// new file must therefore hold the same EncryptionInfo, or its salt and verifier would not match
// the package.
BrmResult DXMLEncryption::SetTargetFile(VFile* file) {
  if (!file) return generalErrInvalidParameter;
  if (!container) return generalErrNotInitialized;
  CloseContainer();
  return container->Init(file);
}
