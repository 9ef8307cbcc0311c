// Element names compared without their namespace prefixes: writers choose their own prefixes for
// the vocabularies of a package's parts, or write them as the default namespace.
#pragma once

#include <cstring>

#include "package/xml/DXMLTokenizer.h"

// A name without its namespace prefix.
inline const char* xml_local_name(const char* name) {
  const char* colon = std::strchr(name, ':');
  return colon != nullptr ? colon + 1 : name;
}

// Whether the item's name and name agree once both have lost their prefixes.
inline bool xml_is_local(const DXMLTokenizerItem& item, const char* name) {
  return std::strcmp(xml_local_name(item.text), xml_local_name(name)) == 0;
}
