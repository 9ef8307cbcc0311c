/*
 * Splits the name at its last slash in a std::string, then copies the result to malloc'ed memory
 * for the caller.
 */
#include "lanternarium-engine/pptx/files/RelationshipPartName.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace lanternarium {

char* GetRelationshipPartName(const char* partName) {
  if (partName == nullptr) return nullptr;
  const std::string name(partName);
  std::string made;
  if (!name.empty()) {
    const size_t slash = name.rfind('/');
    // Without a slash the folder part is empty: "a.xml" gives "_rels/a.xml.rels".
    const size_t rest = slash == std::string::npos ? 0 : slash + 1;
    made = name.substr(0, rest) + "_rels/" + name.substr(rest) + ".rels";
  }
  char* copy = static_cast<char*>(std::malloc(made.size() + 1));
  if (copy != nullptr) std::memcpy(copy, made.c_str(), made.size() + 1);
  return copy;
}

}  // namespace lanternarium
