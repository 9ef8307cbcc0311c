// The built-in style definitions the style sheet writes when a document lacks them (Normal and
// Heading 1 to 3, in the 10-byte and 18-byte forms of the fixed part), and the style sheet of a new
// document.
#pragma once

#include <cstdint>
#include <vector>

namespace lettrino {

// The definition of built-in style sti (0 to 3) for the fixed-part size baseSize (10 or 18),
// beginning with its cbStd word; false for any other style or size.
bool GetStyleTemplate(uint16_t sti, uint16_t baseSize, std::vector<uint8_t>* bytes);

// The 932 bytes of a new document's style sheet.
std::vector<uint8_t> DefaultStyleSheet();

}  // namespace lettrino
