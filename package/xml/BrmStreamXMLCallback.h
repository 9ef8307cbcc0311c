// The tokenizer's read callback over an IBrmStream.
#pragma once

// context is the IBrmStream; the stream's end-of-file result stands as a short count, every other
// result is returned.
unsigned BrmStreamXMLCallback(void* stream, unsigned maximum, char* buffer, unsigned* count);
