/*
 * Splits a path by finding the last slash and then the last dot after it, and copies the pieces
 * into the caller's buffers. For a/b.tar.gz with all buffers given, the parts are a/, b.tar and
 * gz.
 */
#include "package/workfile/SplitPath.h"

#include <cstring>

namespace {

void EmptyPart(PathPart part) {
  if (part.text && part.capacity > 0) part.text[0] = '\0';
}

BrmResult FillPart(PathPart part, const char* from, size_t length) {
  if (!part.text) return NO_ERROR;
  // A length equal to the capacity is refused too, because the terminator needs a byte.
  if (part.capacity == 0 || length >= part.capacity) return generalErrBufferTooSmall;
  std::memcpy(part.text, from, length);
  part.text[length] = '\0';
  return NO_ERROR;
}

}  // namespace

BrmResult SplitPath(const char* path, PathPart directory, PathPart name, PathPart extension) {
  EmptyPart(directory);
  EmptyPart(name);
  EmptyPart(extension);
  if (!path) return generalErrInvalidParameter;
  const size_t length = std::strlen(path);
  const char* slash = std::strrchr(path, '/');
  const size_t nameStart = slash ? static_cast<size_t>(slash - path) + 1 : 0;
  size_t nameEnd = length;
  const char* dot = std::strrchr(path + nameStart, '.');
  BrmResult result = FillPart(directory, path, nameStart);
  // Later parts are still filled after one fails, and the first error is returned. The extension
  // is cut from the name even when its own buffer is too small.
  if (dot && extension.text) {
    const BrmResult filled = FillPart(extension, dot + 1, length - static_cast<size_t>(dot + 1 - path));
    if (result == NO_ERROR) result = filled;
    nameEnd = static_cast<size_t>(dot - path);
  }
  const BrmResult filled = FillPart(name, path + nameStart, nameEnd - nameStart);
  return result != NO_ERROR ? result : filled;
}
