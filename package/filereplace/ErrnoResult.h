// The system's result code for a C library error number, for code that calls the operating system
// directly.
#pragma once

#include "platform/core/ResultCodes.h"

BrmResult file_result_from_errno(int error_number);
