// The user's message for a presentation-engine result code, shown in an information box.
#pragma once

#include <QString>

#include <cstdint>

// The gettext msgid of the message for code: "Unknown error" for a code without its own.
const char* presentationErrorMessage(uint32_t code);

// The translated message for code, in black, in an information box that stays until dismissed.
// The caption (the failing command) is not shown.
void showErrorMessage(const QString& caption, uint32_t code);
