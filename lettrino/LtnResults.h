// The word engine's result codes the program treats by name.
#pragma once

#include <cstdint>

constexpr uint32_t ltnOk = 0;
constexpr uint32_t ltnErrMemory = 0x07370001;
constexpr uint32_t ltnErrNullPointer = 0x07370003;
// The user cancelled the password question: nothing to tell.
constexpr uint32_t ltnErrCanceled = 0x0737000A;
// The document needs a password, or the one given is wrong.
constexpr uint32_t ltnErrPasswordProtected = 0x07370302;
// Ends the chunked layout of a pagination.
constexpr uint32_t ltnPaginationComplete = 0x0737090C;
// An improper sequence of pointer events: nothing to tell the user.
constexpr uint32_t ltnErrImproperMouseSequence = 0x0737000F;
// A getter's answer for an attribute that differs across the selection.
constexpr uint32_t ltnMixedSelection = 0x07370014;
constexpr uint32_t ltnErrNotImplemented = 0x073700FE;
constexpr uint32_t ltnErrUnknown = 0x073700FF;
