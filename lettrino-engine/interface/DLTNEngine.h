// The engine instance of this device: the built-in style names in the user's language, the
// platform's class factory and its shared font manager.
#pragma once

#include "lettrino-engine/interface/DLTNEngineBase.h"

class IBrmFontManager;
class ILinuxClassFactory;

namespace lettrino {

class DCanvasManager;
class DPagination;
class IDataProvider;
class LTNLocale;

class DLTNEngine : public DLTNEngineBase {
 public:
  // The steps of InitializeCoreCode, in order.
  enum class CoreStep {
    kFontPath,
    kResourceManager,
    kActionManager,
    kPlatformExtender,
    kAppState,
    kLocale,
    kFontManager,
    kActionManagerInit,
  };

  DLTNEngine() = default;
  ~DLTNEngine() override;

  BrmResult InitializeCoreCode(const uint16_t* fontPath) override;
  BrmResult CallSetBaseWorkingDirectory(const uint16_t* path) override;
  BrmResult CallCleanWorkingDirectory() override;
  void CallDestroyPlatformExtender() override;
  BrmResult CreateCanvasManager(DCanvasManager** out) override;
  BrmResult SetRenderingCanvas(DCanvasManager* canvas) override;
  BrmResult ReleaseRenderingCanvas(DCanvasManager* canvas) override;

  // Translates the built-in style names (making the table first).
  BrmResult SetupLocale();
  LTNLocale* GetLocale() const { return locale; }
  IBrmFontManager* GetFontManager() const { return fontManager; }
  ILinuxClassFactory* GetClassFactory() const { return classFactory; }

  // Draws rect (buffer pixels; null: the whole buffer) of a view mode of the pagination into the
  // caller's buffer, whose top-left pixel is the view point (x, y). The buffer is bound only
  // during the call and released on every path.
  BrmResult Render(DPagination* pagination, IDataProvider* model, uint32_t viewMode, int32_t x, int32_t y,
                   void* buffer, int32_t width, int32_t height, const ofc_rect* rect);
  // Render without the engine-state check.
  BrmResult RenderChecked(DPagination* pagination, IDataProvider* model, uint32_t viewMode, int32_t x, int32_t y,
                          void* buffer, int32_t width, int32_t height, const ofc_rect* rect) override;

 protected:
  // Asked before each step; a result other than 0 ends the initialisation with it. Tests fail the
  // steps here one by one.
  virtual BrmResult BeforeCoreStep(CoreStep) { return NO_ERROR; }

 private:
  BrmResult KeepFontPath(const uint16_t* path);
  BrmResult TakeFontManager();

  LTNLocale* locale = nullptr;
  ILinuxClassFactory* classFactory = nullptr;  // one reference held
  IBrmFontManager* fontManager = nullptr;      // one reference held
};

}  // namespace lettrino
