// The engine's whole small string library in one include.
#pragma once

#include "cellarium-engine/util/StackStr.h"
#include "cellarium-engine/util/Str8.h"
#include "cellarium-engine/util/StringBuilder.h"
#include "cellarium-engine/util/TextNumbers.h"
#include "cellarium-engine/util/TextPrint.h"
#include "cellarium-engine/util/Ucs2.h"
#include "cellarium-engine/util/Ucs2Builder.h"
#include "cellarium-engine/util/Utf8.h"
