// Reading the engines' texts in two passes: the length first, then the text at that length.
//
// The spreadsheet engine's getters take a buffer and a 16-bit capacity that counts the characters
// they may copy besides the terminator, which they write after them, so every buffer here holds the
// capacity plus one unit; they answer the text's full length in the capacity.
//
// The word engine's getters take a buffer (null: none), its capacity in units including the
// terminator, and a place for the capacity the whole text needs (its length plus one).
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

using EngineTextGetter = std::function<uint32_t(uint16_t* buffer, uint16_t* capacity)>;

// At most capacity characters of the text; *text is written only on success.
uint32_t readEngineText(uint16_t capacity, const EngineTextGetter& get, QString* text);

// The whole text: its length is asked first, then the text is read at that length.
uint32_t readWholeEngineText(const EngineTextGetter& get, QString* text);

using MeasuredTextGetter = std::function<uint32_t(uint16_t* buffer, uint32_t capacity, uint32_t* needed)>;

// The whole text of a word-engine getter: asked without a buffer for the capacity needed, then with
// a buffer of that capacity; the text ends at its terminator. *text is written only on success.
// 0x07370001 when the buffer cannot be had (a needed capacity above 16 M units counts as that).
uint32_t readMeasuredEngineText(const MeasuredTextGetter& get, QString* text);

// The engine's view of a QString's characters.
inline const uint16_t* engineUnits(const QString& text) { return reinterpret_cast<const uint16_t*>(text.utf16()); }
