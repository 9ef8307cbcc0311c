/*
 * Appends a value to a string of markup, escaped so that it cannot end the quoted attribute early;
 * the value must not be null.
 */
#include "lanternarium-engine/pptx/parts/XmlAttributeValue.h"

namespace lanternarium {

void AppendXmlAttributeValue(std::string* out, const char* value) {
  for (const char* p = value; *p != '\0'; ++p) {
    switch (*p) {
      case '&': *out += "&amp;"; break;
      case '<': *out += "&lt;"; break;
      case '>': *out += "&gt;"; break;
      case '"': *out += "&quot;"; break;
      default: *out += *p; break;
    }
  }
}

}  // namespace lanternarium
