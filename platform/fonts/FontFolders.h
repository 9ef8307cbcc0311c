// Where the fonts of the machine are. Each folder can be pointed elsewhere by an environment
// variable holding an absolute path, so that tests and CI use folders of their own.
#pragma once

// The folder the engines hand the font manager: "/usr/share/fonts/ofc", or OFFICINA_FONT_DIR.
const char* BrmFontFolder();

// The folder the font manager scans first when it is created: "/usr/share/Officina/fonts", or
// OFFICINA_FALLBACK_FONT_DIR.
const char* BrmFallbackFontFolder();
