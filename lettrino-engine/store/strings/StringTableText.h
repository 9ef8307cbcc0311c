// The text of string-table entries: UTF-16 units as little-endian pairs (the extended form) or
// Windows-1252 bytes (the 8-bit form), and the engine's strings they become.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/VString.h"

namespace lettrino {

// The UTF-16 units of a string, whatever its encoding (none for an empty one).
BrmResult StringTableUnits(const VString& text, std::u16string* units);
// Sets text to the UTF-16 units.
BrmResult StringTableSetUnits(const std::u16string& units, VString* text);
// Stored characters as units: little-endian pairs when wide (an odd last byte is dropped), else
// Windows-1252 bytes.
std::u16string StringTableDecode(const std::vector<uint8_t>& stored, bool wide);
// Units as stored characters; a unit Windows-1252 lacks becomes an underscore.
std::vector<uint8_t> StringTableEncode(const std::u16string& units, bool wide);

}  // namespace lettrino
