// The paths of relationships: a relationship part's base path, a target resolved into a part name, and
// the target that names a part from a base path. Part names have no leading '/'; base paths end in '/'
// ("" for the package root). Each result is malloc'ed for the caller; without memory ssdmErrMemoryError.
#pragma once

#include "platform/core/ResultCodes.h"

namespace lanternarium {

// The base path of the part whose relationships the relationship part holds: "ppt/slides/_rels/slide1.xml.rels"
// gives "ppt/slides/", "_rels/.rels" gives "".
BrmResult GetRelationshipPartBasePath(const char* relationshipPartName, char** basePath);
// The part a target names from the base path (null: none): every leading "../" goes one folder up, none
// above the root. A target starting with '/' names a part from the package root. A null target gives
// ssdmErrXmlRelationshipNotFound.
BrmResult GetFullRelationshipPath(const char* basePath, const char* target, char** fullPath);
// The target naming the part `to` from `from` (a base path, or a part name standing for its folder):
// "../" for every folder of `from` below the common stem, then `to` after the stem.
BrmResult GetRelativePath(const char* from, const char* to, char** relative);

}  // namespace lanternarium
