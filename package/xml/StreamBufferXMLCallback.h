// The tokenizer's read callback over a DStreamBuffer (a part's working file read through its buffer).
#pragma once

// context is the DStreamBuffer; reads at its current position what its window holds (refilled when
// used up), so a tokenizer restarted at a paragraph reads about a window, not its whole input size.
// A count of 0 is the end of the buffer's region or stream.
unsigned StreamBufferXMLCallback(void* buffer, unsigned maximum, char* data, unsigned* count);
