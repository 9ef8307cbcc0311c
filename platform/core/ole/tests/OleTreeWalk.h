// Test helper: reads every storage and stream of a compound file through the public interface,
// one line per entry ("<hex path> <type> <size> <sha1 or ERR>"), as the olefile oracle prints.
#pragma once

#include <string>
#include <vector>

#include "platform/core/ResultCodes.h"

struct DHandleStruct;

namespace oletest {

struct TreeWalk {
  std::vector<std::string> lines;
  BrmResult firstError = 0;  // the first failure anywhere (open, listing, reading)
  size_t streams = 0;
};

void WalkStorage(DHandleStruct* storage, const std::string& prefix, int depth, TreeWalk* walk);
// Opens the file read-only, walks it and closes it.
TreeWalk WalkFile(const std::string& path);

}  // namespace oletest
