/*
 * Keeps one process-wide pointer to the active configuration, and sends both reads and writes of
 * an option through a single lookup from option number to stored byte. Reads look at the active
 * configuration, while writes go to the configuration they are given, active or not. Activating
 * stores the pointer without copying, so a configuration must stay alive while it is active.
 */
#include "cellarium-engine/os/CelConfig.h"

#include <new>

namespace {

cel_file_configuration* g_active_configuration = nullptr;

uint8_t* Option(cel_file_configuration* config, cel_configuration_types option) {
  switch (option) {
    case CEL_CONFIG_SELECTION_FILL: return &config->option1;
    case CEL_CONFIG_SWAP_CELLS: return &config->option2;
    case CEL_CONFIG_ABSOLUTE_VIEW_OFFSETS: return &config->option3;
  }
  // A value outside the enumeration, such as a cast 4, ends here: the getter reads null as off,
  // the setter reports an invalid parameter.
  return nullptr;
}

}  // namespace

// The initializer follows the struct's declaration order (option3, option1, option2), so its 1
// lands in option2, cell swapping.
BrmResult cel_config_get_new_configuration(cel_file_configuration** out) {
  if (out == nullptr) return generalErrNULLPointer;
  *out = new (std::nothrow) cel_file_configuration{0, 0, 1};
  return *out == nullptr ? generalErrMemoryError : NO_ERROR;
}

void cel_config_release_configuration(cel_file_configuration** config) {
  if (config == nullptr || *config == nullptr) return;
  // Deactivated before the delete, or later option reads would go through a dangling pointer.
  if (g_active_configuration == *config) g_active_configuration = nullptr;
  delete *config;
  *config = nullptr;
}

void cel_config_set_active_configuration(cel_file_configuration* config) { g_active_configuration = config; }

cel_file_configuration* cel_config_get_active_configuration() { return g_active_configuration; }

bool cel_config_get_boolean_configuration_option(cel_configuration_types option) {
  if (g_active_configuration == nullptr) return false;
  const uint8_t* value = Option(g_active_configuration, option);
  return value != nullptr && *value != 0;
}

BrmResult cel_config_set_boolean_configuration_option(cel_file_configuration* config, cel_configuration_types option,
                                                      bool value) {
  if (config == nullptr) return generalErrNULLPointer;
  uint8_t* stored = Option(config, option);
  if (stored == nullptr) return generalErrInvalidParameter;
  *stored = value ? 1 : 0;
  return NO_ERROR;
}
