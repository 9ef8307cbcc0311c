// Result codes of the zip module (0x32) and the mapping from minizip's unzip results.
#pragma once

#include "platform/core/ResultCodes.h"

constexpr BrmResult zipErrEndOfListOfFile = 0x07373201;
constexpr BrmResult zipErrErrno = 0x07373202;
constexpr BrmResult zipErrParamError = 0x07373203;
constexpr BrmResult zipErrBadZipFile = 0x07373204;
constexpr BrmResult zipErrInternalError = 0x07373205;
constexpr BrmResult zipErrCrcError = 0x07373206;

// 0 stays 0, minizip's failure values become zip module codes, any other value passes unchanged.
BrmResult TranslateMiniZipErrToCoreErr(int zipResult);
