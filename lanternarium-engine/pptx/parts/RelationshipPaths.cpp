/*
 * Converts between relationship targets and part names by plain string work, without checking that
 * a part exists. A base path taken from a relationship part's name is what targets are resolved
 * against, and GetRelativePath goes the opposite way.
 */
#include "lanternarium-engine/pptx/parts/RelationshipPaths.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace lanternarium {

namespace {

BrmResult HandOut(const std::string& text, char** out) {
  *out = static_cast<char*>(std::malloc(text.size() + 1));
  if (*out == nullptr) return ssdmErrMemoryError;
  std::memcpy(*out, text.c_str(), text.size() + 1);
  return NO_ERROR;
}

}  // namespace

BrmResult GetRelationshipPartBasePath(const char* relationshipPartName, char** basePath) {
  if (relationshipPartName == nullptr || basePath == nullptr) return ssdmErrNULLPointer;
  const std::string name(relationshipPartName);
  const size_t slash = name.rfind('/');
  // The folder before "_rels/".
  const size_t keep = slash != std::string::npos && slash >= 5 ? slash - 5 : 0;
  return HandOut(name.substr(0, keep), basePath);
}

BrmResult GetFullRelationshipPath(const char* basePath, const char* target, char** fullPath) {
  if (fullPath == nullptr) return ssdmErrNULLPointer;
  if (target == nullptr) return ssdmErrXmlRelationshipNotFound;
  if (target[0] == '/') return HandOut(target + 1, fullPath);
  unsigned ups = 0;
  while (std::strncmp(target, "../", 3) == 0) {
    target += 3;
    ++ups;
  }
  std::string folder = basePath != nullptr ? basePath : "";
  if (ups > 0) {
    // Without its final slash, each cut drops one folder: "ppt/slides/" with "../media/a.png"
    // becomes "ppt", then "ppt/media/a.png".
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    for (unsigned k = 0; k < ups; ++k) {
      const size_t slash = folder.rfind('/');
      folder.resize(slash == std::string::npos ? 0 : slash);
    }
    if (!folder.empty()) folder += '/';
  }
  return HandOut(folder + target, fullPath);
}

BrmResult GetRelativePath(const char* from, const char* to, char** relative) {
  if (from == nullptr || to == nullptr || relative == nullptr) return ssdmErrNULLPointer;
  size_t differ = 0;
  size_t stem = 0;
  while (from[differ] != '\0' && to[differ] != '\0' && from[differ] == to[differ]) {
    // The stem ends at a shared slash, not at the first difference: "ppt/slides/" and
    // "ppt/slideLayouts/x" agree up to "ppt/slide", but the stem is "ppt/", giving
    // "../slideLayouts/x".
    if (from[differ] == '/') stem = differ + 1;
    ++differ;
  }
  std::string made;
  for (const char* p = from + differ; *p != '\0'; ++p)
    if (*p == '/') made += "../";
  made += to + stem;
  return HandOut(made, relative);
}

}  // namespace lanternarium
