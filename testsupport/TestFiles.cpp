/*
 * Copies through memory; the target is opened only after the source was read, so a failed read
 * leaves an existing copy untouched.
 */
#include "testsupport/TestFiles.h"

#include <cstdint>
#include <vector>

#include "testsupport/TestSupport.h"

namespace officina::test {

bool CopyFile(const std::string& source, const std::string& copy) {
  std::vector<uint8_t> bytes;
  return ReadFileBytes(source, &bytes) && WriteFileBytes(copy, bytes);
}

}  // namespace officina::test
