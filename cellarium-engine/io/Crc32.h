// The CRC-32 of the zip and PNG formats (reflected polynomial 0xEDB88320), the value zlib's crc32
// gives: a document's checksum says whether the file changed since its journal was made.
#pragma once

#include <cstddef>
#include <cstdint>

// Continues crc (0 to start) over length bytes of data, as zlib's crc32 does. Processors with a
// carry-less multiply fold 16 bytes at a time; others, and the last bytes, go through zlib.
uint32_t io_crc32(uint32_t crc, const void* data, size_t length);
