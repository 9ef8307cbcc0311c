/*
 * Builds the UTF-8 paths of the engine's working files and settles the folder they go in. A path
 * is put together in a std::string and reaches the caller's buffer through CopyOut, which checks
 * both length limits. The folder functions end in cel_os_private_work_dir, which may create a
 * folder on disk. The namers use a directory they are given without checking it, so it has to be
 * resolved first; with none they resolve the default folder themselves.
 */
#include "cellarium-engine/os/OsTempFile.h"

#include <unistd.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "cellarium-engine/os/OsFile.h"
#include "package/host/PrivateFolder.h"
#include "platform/core/VFile.h"

void cel_os_append_utf8(const uint16_t* text, std::string* out) {
  for (size_t k = 0; text && text[k]; ++k) {
    uint32_t c = text[k];
    // Reading text[k + 1] stays in bounds because text[k] is not the terminator; a high surrogate
    // at the very end sees the 0 and becomes U+FFFD. The pair D83D DE00 gives 0x10000 + (0x3D <<
    // 10) + 0x200 = 0x1F600.
    if (c >= 0xD800 && c <= 0xDBFF && text[k + 1] >= 0xDC00 && text[k + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[k + 1] - 0xDC00);
      ++k;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      *out += static_cast<char>(c);
    } else if (c < 0x800) {
      *out += static_cast<char>(0xC0 | (c >> 6));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *out += static_cast<char>(0xE0 | (c >> 12));
      *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | (c >> 18));
      *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
}

namespace {

// The path limit is tested before the buffer, so an overlong path gives the same error whatever
// the capacity. Nothing is written on failure.
BrmResult CopyOut(const std::string& text, char* path, size_t capacity) {
  if (text.size() > kPathMax) return generalErrInvalidParameter;
  if (text.size() + 1 > capacity) return generalErrBufferTooSmall;
  text.copy(path, text.size());
  path[text.size()] = '\0';
  return NO_ERROR;
}

}  // namespace

BrmResult cel_os_private_work_dir(const char* given, char* path, size_t capacity) {
  if (!path) return generalErrNULLPointer;
  std::string folder = given && given[0] ? given : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.size() > kPathMax) return generalErrInvalidParameter;
  if (IsPrivateFolder(folder.c_str())) return CopyOut(folder, path, capacity);
  // The root already ends in a slash, so it gets no second one. For user 1000, "/tmp" becomes
  // "/tmp/Cellarium-1000".
  folder += (folder == "/" ? "" : "/") + std::string("Cellarium-") + std::to_string(::geteuid());
  if (folder.size() > kPathMax) return generalErrInvalidParameter;
  BrmResult rc = MakePrivateFolder(folder.c_str());
  if (rc != NO_ERROR) return rc;
  return CopyOut(folder, path, capacity);
}

BrmResult cel_os_default_work_dir(char* path, size_t capacity) { return cel_os_private_work_dir(nullptr, path, capacity); }

BrmResult cel_os_name_temp_file(const uint16_t* directory, uint32_t number, const uint16_t* suffix, char* path,
                                size_t capacity) {
  if (!path || !suffix) return generalErrNULLPointer;
  std::string name;
  if (directory && directory[0]) {
    cel_os_append_utf8(directory, &name);
  } else {
    char folder[kPathMax + 1];
    BrmResult rc = cel_os_default_work_dir(folder, sizeof folder);
    if (rc != NO_ERROR) return rc;
    name = folder;
  }
  static const char kHex[] = "0123456789abcdef";
  std::string digits;
  // The loop runs at least once, so 0 gives "0". Digits come lowest first and are put in front:
  // 0x1A2B yields b, 2b, a2b, 1a2b.
  do {
    digits.insert(digits.begin(), kHex[number & 15]);
    number >>= 4;
  } while (number);
  name += "/" + digits + "_";
  cel_os_append_utf8(suffix, &name);
  return CopyOut(name, path, capacity);
}

BrmResult cel_os_name_temp_file(const uint16_t* directory, uint32_t number, const uint16_t* suffix, VFile* file) {
  if (!file) return generalErrNULLPointer;
  char path[kPathMax + 1];
  BrmResult rc = cel_os_name_temp_file(directory, number, suffix, path, sizeof path);
  return rc == NO_ERROR ? file->Init(path) : rc;
}

// Trailing slashes are cut here just as cel_os_private_work_dir cuts them, so utf8 is a prefix of
// the resolved path and its size marks where the new tail starts. With no folder given utf8 is
// empty and the whole default path is the tail. On failure *out stays null.
BrmResult cel_os_resolve_work_dir(const uint16_t* given, uint16_t** out) {
  if (!out) return generalErrNULLPointer;
  *out = nullptr;
  std::vector<uint16_t> folder;
  for (size_t k = 0; given && given[k]; ++k) folder.push_back(given[k]);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::string utf8;
  if (!folder.empty()) {
    folder.push_back(0);
    cel_os_append_utf8(folder.data(), &utf8);
    folder.pop_back();
  }
  char resolved[kPathMax + 1];
  BrmResult rc = cel_os_private_work_dir(utf8.c_str(), resolved, sizeof resolved);
  if (rc != NO_ERROR) return rc;
  // The resolved folder is the given one or a folder inside it; only its ASCII tail is new, so the
  // caller's UTF-16 stays exactly as given.
  for (const char* p = resolved + utf8.size(); *p; ++p) folder.push_back(static_cast<unsigned char>(*p));
  folder.push_back(0);
  *out = new (std::nothrow) uint16_t[folder.size()];
  if (!*out) return generalErrMemoryError;
  std::copy(folder.begin(), folder.end(), *out);
  return NO_ERROR;
}
