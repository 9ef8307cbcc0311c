// The characters of text records as UTF-8.
#pragma once

#include <cstdint>
#include <string>

namespace metafiletext {

// ISO 8859-1 bytes; *wide (when given) tells whether any byte needed two.
std::string Latin1ToUtf8(const uint8_t* bytes, unsigned count, bool* wide);
// Little-endian UTF-16 units; a unit that needs three UTF-8 bytes or more becomes a question mark.
std::string Utf16ToUtf8(const uint8_t* bytes, unsigned count);

}  // namespace metafiletext
