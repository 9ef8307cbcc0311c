// Text written into an attribute value of a part: '&', '<', '>' and '"' as entity references.
#pragma once

#include <string>

namespace lanternarium {

void AppendXmlAttributeValue(std::string* out, const char* value);

}  // namespace lanternarium
