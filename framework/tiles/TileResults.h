// Result codes of the tiled view, the system's general codes.
#pragma once

#include <cstdint>

constexpr int32_t kTileOutOfMemory = 0x07370001;
constexpr int32_t kTileNullPointer = 0x07370003;
constexpr int32_t kTileInvalidParameter = 0x07370004;
