/*
 * Creates and destroys engine instances and passes on the calls that work without an open
 * document. ltn_get_file_instance allocates the engine and StartFileInstance brings it up; a
 * failed step goes through ltn_release_file_instance, so a half-started engine is taken down by
 * the same path as a finished one. HandleOf and EngineOf convert between the engine and the
 * ltn_file handle the caller holds.
 */
#include "lettrino-engine/interface/LtnInstance.h"

#include <new>

#include "lettrino-engine/interface/DLTNEngine.h"
#include "lettrino-engine/interface/LtnChecks.h"
#include "package/version/VersionString.h"

namespace lettrino {

ltn_result StartFileInstance(DLTNEngineBase* engine, const uint16_t* fontFolder, const uint16_t* baseFolder,
                             ltn_file** out) {
  *out = HandleOf(engine);
  if (engine == nullptr) return generalErrMemoryError;
  ltn_result result = engine->InitializeCoreCode(fontFolder);
  // Runs only after the core has been initialised; otherwise the first error is kept and returned.
  if (result == NO_ERROR) result = engine->CallSetBaseWorkingDirectory(baseFolder);
  if (result != NO_ERROR) ltn_release_file_instance(out);
  return result;
}

}  // namespace lettrino

using lettrino::EngineOf;
using lettrino::LtnCall;
using lettrino::LtnCheckPointers;

extern "C" {

ltn_result ltn_get_file_instance(const uint16_t* font_folder, const uint16_t* base_working_folder, ltn_file** out) {
  ltn_result result = LtnCheckPointers(LtnCall::kGetFileInstance, nullptr, {out});
  if (result != NO_ERROR) return result;
  // The nothrow form gives null when memory runs out, which StartFileInstance turns into an error
  // code instead of an exception crossing the C interface.
  return lettrino::StartFileInstance(new (std::nothrow) lettrino::DLTNEngine(), font_folder, base_working_folder,
                                     out);
}

void ltn_release_file_instance(ltn_file** file) {
  if (file == nullptr || *file == nullptr) return;
  lettrino::DLTNEngineBase* engine = EngineOf(*file);
  // The document is closed while the engine is still initialised; UnInit and the delete come last.
  // The results of these steps are not reported, as the function returns nothing.
  engine->CloseFile();
  engine->CallCleanWorkingDirectory();
  engine->UnInit();
  delete engine;
  *file = nullptr;
}

ltn_result ltn_get_version(uint16_t* version, uint32_t version_capacity, uint32_t* version_needed, uint16_t* build,
                           uint32_t build_capacity, uint32_t* build_needed) {
  static constexpr VersionNumbers kWordEngineVersion = {2, 4, 13, 106};
  return GetVersionString(kWordEngineVersion, version, version_capacity, version_needed, build, build_capacity,
                          build_needed);
}

ltn_result ltn_file_release_memory(ltn_file*) { return NO_ERROR; }

ltn_result ltn_release_memory(ltn_file* file) { return ltn_file_release_memory(file); }

ltn_result ltn_file_register_callback(ltn_file* file, ltn_callback_type type, ltn_callback function,
                                      void* user_data) {
  // The function pointer is among the required pointers, so null cannot be passed to remove a
  // callback; user_data is not checked and may be null.
  ltn_result result = LtnCheckPointers(LtnCall::kFileRegisterCallback, file, {reinterpret_cast<void*>(function)});
  if (result != NO_ERROR) return result;
  return EngineOf(file)->RegisterCallback(type, function, user_data);
}

ltn_result ltn_file_get_configuration_bool(ltn_file* file, ltn_configuration_types type, bool* value) {
  // Checks pointers only, not the engine's state, so the setting can be read before a document is
  // opened.
  ltn_result result = LtnCheckPointers(LtnCall::kFileGetConfigurationBool, file, {value});
  if (result != NO_ERROR) return result;
  return EngineOf(file)->GetConfigurationBool(type, value);
}

ltn_result ltn_file_set_configuration_bool(ltn_file* file, ltn_configuration_types type, bool value) {
  ltn_result result = LtnCheckPointers(LtnCall::kFileSetConfigurationBool, file);
  if (result != NO_ERROR) return result;
  return EngineOf(file)->SetConfigurationBool(type, value);
}

}  // extern "C"
