/*
 * Opens, creates and reopens the files behind a document and works out a file's path and checksum.
 * cel_open and cel_open_journal each form a UTF-8 path and pass it to OpenOrCreate with their own
 * mode and their own code for a path that is taken; the VFile they hand out belongs to the caller.
 * cel_reopen keeps the caller's object and points it at another path.
 */
#include "cellarium-engine/interface/CelDocumentFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>
#include <string>

#include "cellarium-engine/io/Crc32.h"
#include "cellarium-engine/os/OsFile.h"
#include "cellarium-engine/os/OsTempFile.h"
#include "platform/core/VFile.h"

namespace {

// The checksum reads the whole document: pieces this large keep it to one system call each, the
// stream's own 4 KB buffer aside.
constexpr unsigned kChecksumPiece = 64 * 1024;

// The limit counts UTF-8 bytes, not UTF-16 units, so a path with many non-ASCII letters reaches it
// with fewer characters.
BrmResult Utf8Path(const uint16_t* path, std::string* out) {
  cel_os_append_utf8(path, out);
  if (out->empty()) return generalErrInvalidParameter;
  return out->size() > kPathMax ? generalErrInvalidParameter : NO_ERROR;
}

// Creates the file exclusively and never through a link: a document or journal is never written
// into a file somebody else placed there.
BrmResult CreateExclusive(const char* path, mode_t mode, BrmResult exists_code) {
  // This descriptor only claims the name; it is closed at once because VFile opens the path by
  // itself.
  int fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return errno == EEXIST ? exists_code : cel_os_result_from_errno(errno);
  ::close(fd);
  return NO_ERROR;
}

BrmResult OpenOrCreate(const char* path, bool must_exist, mode_t mode, BrmResult exists_code, VFile** out) {
  std::unique_ptr<VFile> file(new (std::nothrow) VFile());
  if (!file) return generalErrMemoryError;
  BrmResult rc = file->Init(path);
  if (rc != NO_ERROR) return rc;
  bool created = false;
  if (!must_exist) {
    rc = CreateExclusive(path, mode, exists_code);
    if (rc != NO_ERROR) return rc;
    created = true;
  } else if (::access(path, F_OK) != 0) {
    return vfileErrFileNotFound;
  }
  rc = file->Open(must_exist ? VFile::kReadOnly : VFile::kReadWrite);
  if (rc != NO_ERROR) {
    // Only a file this call created is removed again; one that existed before stays.
    if (created) ::unlink(path);
    return rc;
  }
  *out = file.release();
  return NO_ERROR;
}

// Decodes UTF-8 with characters beyond the basic plane as surrogate pairs, the inverse of
// cel_os_append_utf8; a malformed byte becomes U+FFFD, so a path is never cut short.
void AppendUtf16(const std::string& utf8, std::u16string* out) {
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char lead = static_cast<unsigned char>(utf8[i]);
    int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
    // The mask keeps the payload bits of the lead byte: 0x1F for one extra byte, 0x0F for two,
    // 0x07 for three. An invalid lead (-1) skips the shift, which would be undefined for a
    // negative count.
    uint32_t code = extra <= 0 ? lead : lead & (0x3F >> extra);
    bool ok = extra >= 0 && i + extra < utf8.size();
    for (int k = 1; ok && k <= extra; ++k) {
      unsigned char next = static_cast<unsigned char>(utf8[i + k]);
      ok = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    if (!ok) {
      out->push_back(u'\uFFFD');
      // Stepping one byte, not the whole sequence, lets decoding resume at the next valid lead: E2
      // 82 41 gives U+FFFD, U+FFFD, 'A'.
      ++i;
      continue;
    }
    i += static_cast<size_t>(extra) + 1;
    if (code < 0x10000) {
      out->push_back(static_cast<char16_t>(code));
      continue;
    }
    // F0 9F 98 80 decodes to 0x1F600; less 0x10000 that is 0xF600, which splits into 0xD83D and
    // 0xDE00.
    code -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
  }
}

}  // namespace

BrmResult cel_open(const uint16_t* path, bool must_exist, VFile** out) {
  if (!path || !out) return generalErrNULLPointer;
  *out = nullptr;
  std::string utf8;
  BrmResult rc = Utf8Path(path, &utf8);
  if (rc != NO_ERROR) return rc;
  return OpenOrCreate(utf8.c_str(), must_exist, 0666, vfileErrFileAlreadyExists, out);
}

BrmResult cel_open_journal(const uint16_t* working_directory, uint32_t id, bool must_exist, VFile** out) {
  if (!out) return generalErrNULLPointer;
  *out = nullptr;
  static const uint16_t kSuffix[] = {'j', 'o', 'u', 'r', 'n', 'a', 'l', 0};
  char path[kPathMax + 1];
  BrmResult rc = cel_os_name_temp_file(working_directory, id, kSuffix, path, sizeof path);
  if (rc != NO_ERROR) return rc;
  rc = OpenOrCreate(path, must_exist, 0600, kJournalIdTaken, out);
  // A journal just created is already open for reading and writing, so only an existing one goes
  // on to be opened again.
  if (rc != NO_ERROR || !must_exist) return rc;
  // An existing journal was opened for reading: the command object appends to it.
  (*out)->Close();
  rc = (*out)->Open(VFile::kReadWrite);
  if (rc != NO_ERROR) {
    delete *out;
    *out = nullptr;
  }
  return rc;
}

BrmResult cel_reopen(const uint16_t* path, VFile* file) {
  if (!path || !file) return generalErrNULLPointer;
  std::string utf8;
  BrmResult rc = Utf8Path(path, &utf8);
  if (rc != NO_ERROR) return rc;
  // The path is converted before this, so a bad one leaves the file as it was. A failure from here
  // on leaves the object with the caller, who still has to delete it.
  rc = file->Close();
  if (rc != NO_ERROR) return rc;
  rc = file->Init(utf8.c_str());
  if (rc != NO_ERROR) return rc;
  return file->Open(VFile::kReadOnly);
}

uint16_t* cel_file_get_filepath(VFile* file) {
  if (!file) return nullptr;
  unsigned length = 0;
  unsigned name_length = 0;
  // The first call only asks for the length, which sizes the buffer the second one fills.
  if (file->GetFileInfo(nullptr, nullptr, &length, &name_length) != NO_ERROR || length == 0) return nullptr;
  std::string utf8(length, '\0');
  if (file->GetFileInfo(&utf8[0], nullptr) != NO_ERROR) return nullptr;
  std::u16string units;
  AppendUtf16(utf8, &units);
  uint16_t* out = new (std::nothrow) uint16_t[units.size() + 1];
  if (!out) return nullptr;
  units.copy(reinterpret_cast<char16_t*>(out), units.size());
  out[units.size()] = 0;
  return out;
}

BrmResult cel_file_checksum(VFile* file, uint32_t* checksum) {
  if (!file || !checksum) return generalErrNULLPointer;
  BrmResult rc = file->Seek(0u);
  if (rc != NO_ERROR) return rc;
  std::unique_ptr<unsigned char[]> piece(new (std::nothrow) unsigned char[kChecksumPiece]);
  if (!piece) return generalErrMemoryError;
  uint32_t crc = 0;
  for (;;) {
    unsigned count = 0;
    rc = file->Read(kChecksumPiece, piece.get(), &count);
    // The bytes are added before the result is looked at, since the last piece can arrive together
    // with vfileErrEOF. On another error the sum is dropped and *checksum stays unset.
    crc = io_crc32(crc, piece.get(), count);
    if (rc == vfileErrEOF || count == 0) break;
    if (rc != NO_ERROR) return rc;
  }
  *checksum = crc;
  return NO_ERROR;
}
