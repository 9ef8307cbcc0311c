// The engine's configuration: three boolean options, of which deep engine code reads only the active
// configuration's, and reads every option as off while none is active.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

enum cel_configuration_types : uint32_t {
  CEL_CONFIG_SELECTION_FILL = 1,      // the cell painter fills the selection
  CEL_CONFIG_SWAP_CELLS = 2,          // cells are paged out to a swap file; fixed while a document is open
  CEL_CONFIG_ABSOLUTE_VIEW_OFFSETS = 3,
};

// Stored in this order.
struct cel_file_configuration {
  uint8_t option3;
  uint8_t option1;
  uint8_t option2;
};

// A new configuration with option 2 on and the others off.
BrmResult cel_config_get_new_configuration(cel_file_configuration** out);
// Frees it and nulls the pointer; when it was active, none is active afterwards.
void cel_config_release_configuration(cel_file_configuration** config);
void cel_config_set_active_configuration(cel_file_configuration* config);
cel_file_configuration* cel_config_get_active_configuration();
// The option of the active configuration; false without one or for an unknown option.
bool cel_config_get_boolean_configuration_option(cel_configuration_types option);
BrmResult cel_config_set_boolean_configuration_option(cel_file_configuration* config, cel_configuration_types option,
                                                      bool value);

// Makes a configuration active for a scope and puts the previous one back.
class cel_active_configuration_scope {
 public:
  explicit cel_active_configuration_scope(cel_file_configuration* config)
      : saved_(cel_config_get_active_configuration()) {
    cel_config_set_active_configuration(config);
  }
  ~cel_active_configuration_scope() { cel_config_set_active_configuration(saved_); }
  cel_active_configuration_scope(const cel_active_configuration_scope&) = delete;
  cel_active_configuration_scope& operator=(const cel_active_configuration_scope&) = delete;

 private:
  cel_file_configuration* saved_;
};
