#include "platform/core/IBrmShiftStream.h"

IBrmShiftStream::~IBrmShiftStream() = default;
