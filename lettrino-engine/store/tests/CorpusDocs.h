// The corpus helpers moved to the test support every word-engine test program shares; this name
// stays for the suites that include it.
#pragma once

#include "lettrino-engine/tests/support/CorpusDocs.h"
