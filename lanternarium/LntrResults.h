// The presentation engine's result codes the program treats by name.
#pragma once

#include <cstdint>

constexpr uint32_t lntrOk = 0;
constexpr uint32_t lntrErrMemory = 0x07370001;
constexpr uint32_t lntrErrNullPointer = 0x07370003;
constexpr uint32_t lntrErrInvalidParameter = 0x07370004;
// The user cancelled the password question: nothing to tell.
constexpr uint32_t lntrErrCanceled = 0x0737000A;
constexpr uint32_t lntrErrNotImplemented = 0x073700FE;
constexpr uint32_t lntrErrUnknown = 0x073700FF;
// The file is no presentation the engine reads.
constexpr uint32_t lntrErrFileNotRecognized = 0x07372C01;
// The document needs a password, or the one given is wrong.
constexpr uint32_t lntrErrPasswordProtected = 0x07372C15;
// A binary presentation protected in a way the engine does not read.
constexpr uint32_t lntrErrPasswordProtectedUnsupported = 0x07372C34;
