/*
 * Creates and destroys file instances and gives access to their locale, their boolean options and
 * the engine version. A new instance starts at the default resolution with the United States
 * locale, then takes its working folder, memory interface, font folder and configuration in turn.
 * Each exported function opens a call scope first, because the active configuration and the
 * current workbook are globals shared by all instances. A count of live instances, raised at
 * creation and lowered at release, decides when the OS layer is shut down.
 */
#include "cellarium-engine/interface/CelFile.h"

#include "cellarium-engine/interface/CelDrawing.h"

#include <new>
#include <string>

#include "cellarium-engine/calc/XlsLocale.h"
#include "cellarium-engine/calc/XmlLocalizationLoader.h"
#include "cellarium-engine/model/XlsModel.h"
#include "cellarium-engine/os/OsLayer.h"
#include "cellarium-engine/os/OsMemory.h"
#include "cellarium-engine/os/OsTempFile.h"
#include "package/version/VersionString.h"

namespace {

constexpr int32_t kLastLocaleType = ofc_locale_russia;

// Converts into a std::string first, since the UTF-8 length is known only after conversion. The
// result is a new[] array that the caller must free with delete[].
BrmResult CopyUtf8(const uint16_t* text, char** out) {
  std::string utf8;
  cel_os_append_utf8(text, &utf8);
  *out = new (std::nothrow) char[utf8.size() + 1];
  if (!*out) return generalErrMemoryError;
  // std::string::copy writes no terminator, so the extra byte allocated above is set separately.
  utf8.copy(*out, utf8.size());
  (*out)[utf8.size()] = '\0';
  return NO_ERROR;
}

// A failure returns at once and leaves the later fields zero. The caller's pointer is already set
// by then, so the partly filled instance still has to go through cel_release_file_instance.
BrmResult FillInstance(cel_file* file, const uint16_t* font_folder, const uint16_t* working_folder) {
  file->dpi = kCelDefaultDpi;
  cel_locale_set(file, ofc_locale_united_states);
  if (working_folder) {
    BrmResult rc = cel_os_resolve_work_dir(working_folder, &file->working_directory);
    if (rc != NO_ERROR) return rc;
  }
  cel_os_get_mem(&file->mem);
  if (font_folder) {
    BrmResult rc = CopyUtf8(font_folder, &file->font_folder);
    if (rc != NO_ERROR) return rc;
  }
  return cel_config_get_new_configuration(&file->configuration);
}

// The strings go first, while the object that refers to them still exists.
void ReleaseLocale(xls_locale** locale) {
  if (!*locale) return;
  xls_free_locale_strings(*locale);
  delete *locale;
  *locale = nullptr;
}

}  // namespace

cel_call_scope::cel_call_scope(cel_file* file, bool with_workbook) {
  cel_config_set_active_configuration(file ? file->configuration : nullptr);
  g_current_wb = file && with_workbook ? file->workbook : nullptr;
}

// Clears the globals instead of restoring earlier values, so scopes do not nest: after an inner
// entry point returns, the outer one has no active configuration or current workbook left.
cel_call_scope::~cel_call_scope() {
  cel_config_set_active_configuration(nullptr);
  g_current_wb = nullptr;
}

extern "C" {

cel_result cel_get_file_instance(const uint16_t* font_folder, const uint16_t* working_folder, cel_file** out) {
  cel_call_scope call(nullptr);
  if (!out) return generalErrNULLPointer;
  cel_os_instance_started();
  *out = new (std::nothrow) cel_file{};
  if (!*out) {
    // No instance will be released for this request: the count must not stay raised.
    cel_os_instance_ended();
    return generalErrMemoryError;
  }
  return FillInstance(*out, font_folder, working_folder);
}

void cel_release_file_instance(cel_file** file) {
  cel_call_scope call(nullptr);
  if (file && *file) {
    cel_file* f = *file;
    // The view goes before the locale, which its table was constructed with.
    cel_file_release_view(f);
    cel_config_release_configuration(&f->configuration);
    ReleaseLocale(&f->locale);
    delete[] f->font_folder;
    delete[] f->working_directory;
    delete f;
    *file = nullptr;
    cel_os_instance_ended();
  }
  // Runs even when there was nothing to release. With two instances alive, the first release
  // leaves one and skips this; the second reaches zero and shuts down.
  if (cel_os_live_instances() == 0) cel_os_shutdown();
}

cel_result cel_locale_set(cel_file* file, int32_t locale_type) {
  cel_call_scope call(file);
  if (!file) return generalErrNULLPointer;
  if (locale_type < 0 || locale_type > kLastLocaleType) return generalErrInvalidParameter;
  // An existing locale object is refilled in place, so pointers to it stay valid.
  if (!file->locale) {
    file->locale = new (std::nothrow) xls_locale();
    if (!file->locale) return generalErrMemoryError;
  }
  return xls_init_locale_formats(file->locale, static_cast<ofc_locale_type_t>(locale_type));
}

cel_result cel_locale_load_overlay_string_file(cel_file* file, const uint16_t* path) {
  cel_call_scope call(file);
  if (!file || !path) return generalErrNULLPointer;
  DXmlLocalizationLoader loader;
  // The file is loaded before the locale is touched, so a failed load changes nothing.
  BrmResult rc = loader.Init(path);
  if (rc != NO_ERROR) return rc;
  if (!file->locale) {
    file->locale = new (std::nothrow) xls_locale();
    if (!file->locale) return generalErrMemoryError;
  }
  // Another component's file leaves the locale as it is.
  return xls_init_locale_strings(file->locale, &loader);
}

cel_result cel_get_version(uint16_t* version, uint32_t version_capacity, uint32_t* version_needed, uint16_t* build,
                           uint32_t build_capacity, uint32_t* build_needed) {
  cel_call_scope call(nullptr);
  static constexpr VersionNumbers kSpreadsheetEngineVersion = {2, 4, 13, 106};
  return GetVersionString(kSpreadsheetEngineVersion, version, version_capacity, version_needed, build, build_capacity,
                          build_needed);
}

cel_result cel_file_get_configuration_bool(cel_file* file, uint32_t option, uint8_t* value) {
  // The getter below is passed no configuration and relies on the one this scope makes active.
  cel_call_scope call(file);
  if (!file || !value) return generalErrNULLPointer;
  *value = cel_config_get_boolean_configuration_option(static_cast<cel_configuration_types>(option)) ? 1 : 0;
  return NO_ERROR;
}

cel_result cel_file_set_configuration_bool(cel_file* file, uint32_t option, uint8_t value) {
  cel_call_scope call(file);
  if (!file) return generalErrNULLPointer;
  // Cell swapping can be changed only while no workbook is open; other options pass this check at
  // any time.
  if (option == CEL_OPTION_SWAP_CELLS && file->workbook) return generalErrInvalidParameter;
  return cel_config_set_boolean_configuration_option(file->configuration, static_cast<cel_configuration_types>(option),
                                                     value != 0);
}

cel_result cel_release_memory(cel_file* file) {
  cel_call_scope call(file);
  return NO_ERROR;
}

}  // extern "C"
