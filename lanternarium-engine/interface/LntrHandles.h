// The engine object behind a lntr_file_instance.
#pragma once

#include "lanternarium-engine/interface/DLNTREngine.h"
#include "lanternarium-engine/interface/LntrInterface.h"

namespace lanternarium {

inline DLNTREngineBase* EngineOf(lntr_file_instance file) { return reinterpret_cast<DLNTREngineBase*>(file); }

}  // namespace lanternarium
