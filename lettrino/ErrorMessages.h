// The user's message for a word-engine result code, shown in an information box.
#pragma once

#include <cstdint>

// The gettext msgid of the message for code: "Unknown error" for a code without its own, null for
// the improper mouse sequence (0x0737000F), which is not told.
const char* wordErrorMessage(uint32_t code);

// The translated message for code, in black, in an information box that stays until dismissed;
// nothing for the code that is not told.
void showErrorMessage(uint32_t code);
