// What every engine's platform extender does alike: its stream factories, the codes its working
// folder gives back, and the free-space answer built on its own measure.
#pragma once

#include <cstdint>
#include <new>

#include "package/host/IPlatformModelExtender.h"
#include "platform/core/ResultCodes.h"

// A new stream owned by the caller: a null out gives 0x07371A02, no memory 0x07371A01.
template <class Stream>
BrmResult NewExtenderStream(Stream** out) {
  if (out == nullptr) return wpPlatformExtenderErrInvalidParam;
  *out = new (std::nothrow) Stream();
  return *out != nullptr ? NO_ERROR : wpPlatformExtenderErrMemoryError;
}

// The working-folder helpers' codes as an extender reports them: invalid parameter 0x07371A02,
// invalid working path 0x07371A05, no memory 0x07371A01; any other code unchanged.
BrmResult ExtenderWorkingFileResult(BrmResult code);

// Enough is true when the extender's free space succeeds with at least bytes; the result is that
// of the free space. A null flag gives 0x07370004.
BrmResult IsEnoughSpaceOn(IPlatformModelExtender* extender, uint32_t bytes, bool* enough);
