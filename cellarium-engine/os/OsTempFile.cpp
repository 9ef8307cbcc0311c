#include "cellarium-engine/os/OsTempFile.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/core/VFile.h"

namespace {

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
void AppendUtf8(const uint16_t* text, std::string* out) {
  for (size_t k = 0; text && text[k]; ++k) {
    uint32_t c = text[k];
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

BrmResult CopyOut(const std::string& text, char* path, size_t capacity) {
  if (text.size() + 1 > capacity) return generalErrBufferTooSmall;
  text.copy(path, text.size());
  path[text.size()] = '\0';
  return NO_ERROR;
}

}  // namespace

BrmResult cel_os_default_work_dir(char* path, size_t capacity) {
  if (!path) return generalErrNULLPointer;
  std::string dir = "/tmp/Cellarium-" + std::to_string(::getuid());
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return vfileErrCantCreateFile;
  struct stat st;
  if (::lstat(dir.c_str(), &st) != 0) return vfileErrCantCreateFile;
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 0077) != 0) return vfileErrFileAccesDenied;
  return CopyOut(dir, path, capacity);
}

BrmResult cel_os_name_temp_file(const uint16_t* directory, uint32_t number, const uint16_t* suffix, char* path,
                                size_t capacity) {
  if (!path || !suffix) return generalErrNULLPointer;
  std::string name;
  if (directory && directory[0]) {
    AppendUtf8(directory, &name);
  } else {
    char folder[4097];
    BrmResult rc = cel_os_default_work_dir(folder, sizeof folder);
    if (rc != NO_ERROR) return rc;
    name = folder;
  }
  static const char kHex[] = "0123456789abcdef";
  std::string digits;
  do {
    digits.insert(digits.begin(), kHex[number & 15]);
    number >>= 4;
  } while (number);
  name += "/" + digits + "_";
  AppendUtf8(suffix, &name);
  return CopyOut(name, path, capacity);
}

BrmResult cel_os_name_temp_file(const uint16_t* directory, uint32_t number, const uint16_t* suffix, VFile* file) {
  if (!file) return generalErrNULLPointer;
  char path[4097];
  BrmResult rc = cel_os_name_temp_file(directory, number, suffix, path, sizeof path);
  return rc == NO_ERROR ? file->Init(path) : rc;
}
