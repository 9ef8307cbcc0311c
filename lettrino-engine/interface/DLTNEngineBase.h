// The engine instance behind an ltn_file handle: everything every ltn_ call needs (the command
// layer, the platform extender, the open document's file, its cached properties, the transient
// render state). DLTNEngine adds what is bound to the device.
#pragma once

#include <cstdint>

#include "lettrino-engine/host/DAppPreferences.h"
#include "lettrino-engine/interface/LtnChecks.h"
#include "lettrino-engine/interface/LtnInterface.h"
#include "package/docprops/DocProps.h"
#include "platform/core/ResultCodes.h"
#include "platform/core/VFile.h"

namespace lettrino {

class DActionManager;
class DAppState;
class DCanvasManager;
class DPagination;
class IDataProvider;
class DLinuxPlatformExtender;
class DLinuxResourceManager;

class DLTNEngineBase {
 public:
  DLTNEngineBase() = default;
  DLTNEngineBase(const DLTNEngineBase&) = delete;
  DLTNEngineBase& operator=(const DLTNEngineBase&) = delete;
  virtual ~DLTNEngineBase();

  // Makes the engine core in order; the first failing step ends it, and what was made stays for
  // the release to remove.
  virtual BrmResult InitializeCoreCode(const uint16_t* fontPath) = 0;
  virtual BrmResult CallSetBaseWorkingDirectory(const uint16_t* path) = 0;
  // Removes stale working files; always 0.
  virtual BrmResult CallCleanWorkingDirectory() = 0;
  virtual void CallDestroyPlatformExtender() = 0;
  // A new device canvas manager over the render buffer (null outside a render), with the
  // creator's reference.
  virtual BrmResult CreateCanvasManager(DCanvasManager** out) = 0;
  // Binds the canvas manager's drawing canvas to the render buffer, and releases it.
  virtual BrmResult SetRenderingCanvas(DCanvasManager* canvas) = 0;
  virtual BrmResult ReleaseRenderingCanvas(DCanvasManager* canvas) = 0;
  // Draws a pagination of the open document into the caller's buffer (no state check).
  virtual BrmResult RenderChecked(DPagination* pagination, IDataProvider* model, uint32_t viewMode, int32_t x,
                                  int32_t y, void* buffer, int32_t width, int32_t height, const ofc_rect* rect) = 0;

  // The document roads of the interface: paths are UTF-16.
  BrmResult OpenFile(const uint16_t* path, const uint16_t* password, ltn_file_signature* signature,
                     ltn_file_format_type* format);
  // Writes a new empty document of the format at a path where nothing exists yet (0x0737010C when
  // something does) and opens it.
  BrmResult CreateFile(const uint16_t* path, ltn_file_format_type format, ltn_file_signature* signature);
  BrmResult CreateWordWrapPagination(const ltn_pagination_settings& settings, int32_t chunk, ltn_pagination* record);
  BrmResult SuspendFile();
  // The save roads: on success the document properties are read again. A save-as or copy target
  // that exists already is refused with 0x0737010C; after a save-as the document lives at its path.
  BrmResult SaveFile(ltn_file_signature* signature);
  BrmResult SaveFileAs(const uint16_t* path, bool isNewFile, ltn_file_format_type format,
                       ltn_file_signature* signature);
  BrmResult CopyFileAs(const uint16_t* path, ltn_file_format_type format);
  // Reopens a suspended document with a recovery preference; giveCanvases (the plain unsuspend)
  // hands every restored pagination a new canvas manager after a result of 0.
  BrmResult UnsuspendHelper(const uint16_t* path, const uint16_t* password, const ltn_file_signature& signature,
                            ltn_data_recovery_preference preference, bool giveCanvases);
  BrmResult Render(ltn_pagination* record, ltn_view_mode viewMode, int32_t x, int32_t y, void* buffer, int32_t width,
                   int32_t height, const ofc_rect* rect);

  // The engine-state check of an ltn_ call (EngineStateFlags: each set bit skips one check).
  BrmResult VerifyEngineState(uint32_t flags) const;
  // Closes the document and forgets a running replace-all sequence; the result is the close's.
  BrmResult CloseFile();
  // Takes the engine core down (action manager, extender, resource manager, font folder, render
  // and click state).
  void UnInit();

  BrmResult RegisterCallback(ltn_callback_type type, ltn_callback function, void* user);
  BrmResult GetConfigurationBool(ltn_configuration_types type, bool* value) const;
  BrmResult SetConfigurationBool(ltn_configuration_types type, bool value);
  // The paginations an unsuspend restored; the record's address becomes the pagination's id.
  BrmResult RetrieveUnsuspendedPagination(uint32_t index, ltn_pagination* record);

  // Frees a link address the click record holds and zeroes it.
  void ClearClickInfo();

  DActionManager* GetActionManager() const { return actionManager; }
  DAppState* GetAppState() const { return appState; }
  DLinuxPlatformExtender* GetPlatformExtender() const { return platformExtender; }
  const char* GetFontPath() const { return fontPath; }
  bool IsFileOpen() const { return fileOpen; }
  void SetFileOpen(bool open) { fileOpen = open; }
  bool IsReplaceAllInProgress() const { return replaceAllInProgress; }
  void SetReplaceAllInProgress(bool running) { replaceAllInProgress = running; }
  bool GetRenderSelections() const { return renderSelections; }
  const ofc_rgb_value& GetHighlightColor() const { return highlightColor; }
  void SetHighlightColor(const ofc_rgb_value& color) { highlightColor = color; }
  ltn_click_info* GetClickInfo() { return &clickInfo; }
  DAppPreferences* GetAppPreferences() { return &appPreferences; }
  const doc_props_t& GetDocProperties() const { return docProperties; }
  BrmResult GetDocPropertiesResult() const { return docPropertiesResult; }
  // Whether a file exists at the UTF-16 path (a path that cannot be converted gives its code).
  static BrmResult PathExists(const uint16_t* path, bool* exists);
  // Points a file object at a UTF-16 path.
  static BrmResult BindFile(const uint16_t* path, VFile* file);

 protected:
  DActionManager* actionManager = nullptr;
  DAppState* appState = nullptr;  // the extender's
  DLinuxPlatformExtender* platformExtender = nullptr;
  DLinuxResourceManager* resourceManager = nullptr;
  // Behind every ltn_prefs handle of this instance.
  DAppPreferences appPreferences;
  // The file of the document being opened, created, saved as or unsuspended.
  VFile file;
  bool fileOpen = false;
  bool replaceAllInProgress = false;
  ltn_click_info clickInfo = {};
  // The caller's pixel buffer, only while a render call runs.
  void* renderBuffer = nullptr;
  int32_t renderWidth = 0;
  int32_t renderHeight = 0;
  // Black: none chosen.
  ofc_rgb_value highlightColor = {0, 0, 0};
  char* fontPath = nullptr;  // UTF-8, malloc
  doc_props_t docProperties = {};
  // Of the last property read; 0 when docProperties is valid.
  BrmResult docPropertiesResult = NO_ERROR;
  bool renderSelections = true;
};

// The instance behind a handle, and back.
inline DLTNEngineBase* EngineOf(ltn_file* file) { return reinterpret_cast<DLTNEngineBase*>(file); }
inline ltn_file* HandleOf(DLTNEngineBase* engine) { return reinterpret_cast<ltn_file*>(engine); }

}  // namespace lettrino
