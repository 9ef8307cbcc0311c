// The user's message for an engine result code, and the information boxes the window shows.
#pragma once

#include <QString>

#include <cstdint>

class QWidget;

// The gettext msgid of the message for code; "Unknown error" for a code without its own.
const char* engineErrorMessage(uint32_t code);

// The translated message for code in an information box that stays until dismissed.
void showEngineError(uint32_t code);
