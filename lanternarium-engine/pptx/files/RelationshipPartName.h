// The name of a part's relationship part.
#pragma once

namespace lanternarium {

// The part name up to and including its last '/', then "_rels/", the rest of the name and ".rels"
// ("ppt/slides/slide1.xml" gives "ppt/slides/_rels/slide1.xml.rels"); an empty name gives "". The text
// is malloc'ed for the caller; null for a null name or without memory.
char* GetRelationshipPartName(const char* partName);

}  // namespace lanternarium
