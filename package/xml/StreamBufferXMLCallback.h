// The tokenizer's read callback over a DStreamBuffer (a part's working file read through its buffer).
#pragma once

// context is the DStreamBuffer; reads at its current position. A short count at the end of the
// buffer's region or stream is the end of the source.
unsigned StreamBufferXMLCallback(void* buffer, unsigned maximum, char* data, unsigned* count);
