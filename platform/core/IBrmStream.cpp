#include "platform/core/IBrmStream.h"

IBrmStream::~IBrmStream() = default;
