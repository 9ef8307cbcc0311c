#include "platform/core/IBrmFileStream.h"

IBrmFileStream::~IBrmFileStream() = default;
