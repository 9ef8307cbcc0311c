// The engine's result codes the program treats by name.
#pragma once

#include <cstdint>

constexpr uint32_t celOk = 0;
constexpr uint32_t celErrMemory = 0x07370001;
constexpr uint32_t celErrNullPointer = 0x07370003;
constexpr uint32_t celErrCanceled = 0x0737000A;
// A format attribute in which the selected cells differ.
constexpr uint32_t celIndeterminate = 0x07370014;
constexpr uint32_t celErrNotImplemented = 0x073700FE;
constexpr uint32_t celErrUnknown = 0x073700FF;
constexpr uint32_t celErrSheetLimit = 0x07371716;
constexpr uint32_t celErrLastSheet = 0x0737171F;
constexpr uint32_t celErrPasswordWrong = 0x07371732;
