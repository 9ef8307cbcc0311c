// The texts of result codes, for diagnostics: a code with a name gives its name, any other code a
// fallback text naming its module's group and number. Every 32-bit value has a text.
//
// Each function writes one 0-terminated text at the start of buffer, which must hold at least
// kErrorStringBufferSize bytes. A null buffer is ignored.
#pragma once

#include <cstddef>

#include "platform/core/ResultCodes.h"

constexpr size_t kErrorStringBufferSize = 52;

// Any code: dispatches by module to the table functions below.
void GetErrorString(char* buffer, unsigned int code);

// The operating system's codes: "Linux Error (" + the code as a signed number + ")", and the names
// of the working-folder codes. Answers 0 (generalErrInvalidParameter for a null buffer).
BrmResult NativeGetErrorString(char* buffer, unsigned int code);

// The platform's own modules; codes of other modules get their fallback text, and codes outside
// the system's range go to NativeGetErrorString.
void GetSubstratumErrorString(char* buffer, unsigned int code);

// The modules of the word processor, the spreadsheet, the presentation program, the mail program
// and the viewer. A code that their tables do not know goes to GetSubstratumErrorString.
void GetLettrinoErrorString(char* buffer, unsigned int code);
void GetCellariumErrorString(char* buffer, unsigned int code);
void GetLanternariumErrorString(char* buffer, unsigned int code);
void GetMailtideErrorString(char* buffer, unsigned int code);
void GetPagelightErrorString(char* buffer, unsigned int code);
