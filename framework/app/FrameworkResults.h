// Result codes of the framework: the system's general codes, and the refusal of the platform's
// mail client and browser.
#pragma once

#include <cstdint>

constexpr int32_t frameworkOk = 0;
constexpr int32_t frameworkErrMemory = 0x07370001;
constexpr int32_t frameworkErrInvalidParameter = 0x07370004;
constexpr int32_t frameworkPlatformRefused = -2;  // 0xFFFFFFFE

// The engines' version function: (version buffer, its capacity, out needed length, build buffer,
// its capacity, out needed length), UTF-16 buffers; null buffers with capacity 0 ask for the lengths.
typedef uint32_t (*EngineVersionFunction)(uint16_t* version, uint32_t versionCapacity, uint32_t* versionNeeded,
                                          uint16_t* build, uint32_t buildCapacity, uint32_t* buildNeeded);
