/*
 * Derives and compares entry names by string handling alone, without checking that an entry
 * exists. A part name leads to its relationship part, that part's name leads back to the folder
 * its targets start from, and the folder and a target together give the entry name.
 */
#include "lettrino-engine/docx/WordPackageNames.h"

#include <vector>

namespace lettrino {

std::string GetRelationshipPartName(const std::string& part) {
  if (part.empty()) return std::string();
  const size_t slash = part.rfind('/');
  const size_t folderEnd = slash == std::string::npos ? 0 : slash + 1;
  return part.substr(0, folderEnd) + "_rels/" + part.substr(folderEnd) + ".rels";
}

std::string GetRelationshipPartBasePath(const std::string& relationshipPart) {
  const size_t slash = relationshipPart.rfind('/');
  // The 5 is the length of "_rels". In "word/_rels/document.xml.rels" the last slash is at 10, so
  // the first 5 characters, "word/", remain.
  if (slash == std::string::npos || slash <= 5) return std::string();
  return relationshipPart.substr(0, slash - 5);
}

// Segments are kept as a stack: "word/" with "../media/a.png" pushes "word", pops it and leaves
// "media/a.png". Empty segments are dropped. *name is written only on success.
bool ResolvePartName(const std::string& base, const std::string& target, std::string* name) {
  if (target.empty() || name == nullptr) return false;
  const std::string joined = target[0] == '/' ? target.substr(1) : base + target;
  std::vector<std::string> segments;
  size_t start = 0;
  for (;;) {
    const size_t slash = joined.find('/', start);
    const std::string segment = joined.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (segment == "..") {
      if (segments.empty()) return false;
      segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  const char last = joined.back();
  if (segments.empty() || last == '/') return false;
  std::string out;
  for (const std::string& segment : segments) out += (out.empty() ? "" : "/") + segment;
  *name = out;
  return true;
}

// Only A to Z are folded, independent of the locale; other bytes must match exactly.
bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace lettrino
