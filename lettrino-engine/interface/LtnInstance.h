// Making and taking down engine instances.
#pragma once

#include "lettrino-engine/interface/LtnInterface.h"

namespace lettrino {

class DLTNEngineBase;

// The steps of ltn_get_file_instance on an instance already allocated (null: none could be): it
// goes into *out at once, is initialised, and is released again (with *out null) when a step fails.
ltn_result StartFileInstance(DLTNEngineBase* engine, const uint16_t* fontFolder, const uint16_t* baseFolder,
                             ltn_file** out);

}  // namespace lettrino
