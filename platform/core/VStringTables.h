// The fixed character tables of the single-byte code pages that VString maps by itself.
#pragma once

namespace vstring_tables {

// Unicode units of the Windows-1252 bytes 0x80-0x9F; 0 marks the five unused positions.
extern const unsigned short kWindows1252High[32];

// The Windows-1252 byte for each Mac Roman byte; an underscore where Windows-1252 has no such
// character (look-alikes for the fraction slash, the dotless i and the dot above).
extern const unsigned char kMacRomanToWindows1252[256];

}  // namespace vstring_tables
