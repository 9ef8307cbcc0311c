// Part names of a word-processing package: relationship part names, the folder a relationship part
// resolves against, and relationship targets resolved to zip entry names by the package rules.
#pragma once

#include <string>

namespace lettrino {

// "word/document.xml" -> "word/_rels/document.xml.rels"; "" -> "".
std::string GetRelationshipPartName(const std::string& part);

// The folder of the part a relationship part describes, with its trailing slash:
// "word/_rels/document.xml.rels" -> "word/", "_rels/.rels" -> "".
std::string GetRelationshipPartBasePath(const std::string& relationshipPart);

// The entry name a target names from the folder base (as GetRelationshipPartBasePath gives it): a
// target beginning with '/' is taken from the package root, "." and ".." segments are resolved. False
// when the target is empty, climbs above the root or names a folder. The name never becomes a path.
bool ResolvePartName(const std::string& base, const std::string& target, std::string* name);

// ASCII case ignored.
bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b);

}  // namespace lettrino
