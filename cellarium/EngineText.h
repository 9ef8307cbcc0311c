// Reading the engine's length-limited texts. A getter takes a buffer and a 16-bit capacity that
// counts the characters it may copy besides the terminator, which it writes after them, so every
// buffer here holds the capacity plus one unit; it answers the text's full length in the capacity.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

using EngineTextGetter = std::function<uint32_t(uint16_t* buffer, uint16_t* capacity)>;

// At most capacity characters of the text; *text is written only on success.
uint32_t readEngineText(uint16_t capacity, const EngineTextGetter& get, QString* text);

// The whole text: its length is asked first, then the text is read at that length.
uint32_t readWholeEngineText(const EngineTextGetter& get, QString* text);

// The engine's view of a QString's characters.
inline const uint16_t* engineUnits(const QString& text) { return reinterpret_cast<const uint16_t*>(text.utf16()); }
