// The configuration the command layer makes active around an open, with swapping on, for as long as
// the object lives.
#pragma once

#include "cellarium-engine/os/CelConfig.h"

namespace open_test {

struct SwappingOn {
  cel_file_configuration* config = nullptr;
  SwappingOn() {
    cel_config_get_new_configuration(&config);
    cel_config_set_active_configuration(config);
  }
  ~SwappingOn() { cel_config_release_configuration(&config); }
};

}  // namespace open_test
