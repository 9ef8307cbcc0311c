/*
 * An empty weak LogMessage, which a host's ordinary definition replaces at link time.
 */
#include "platform/pictures/IGraphicData.h"

extern "C" __attribute__((weak)) void LogMessage(const char*, int) {}
