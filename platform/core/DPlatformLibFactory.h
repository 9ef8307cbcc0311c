// The one class factory of the library: a static object that lives from library load to process
// exit and keeps the shared font manager once it has been asked for.
#pragma once

#include "platform/core/IBrmClassFactory.h"

class IBrmFontManager;

class DPlatformLibFactory : public ILinuxClassFactory {
 public:
  DPlatformLibFactory();
  ~DPlatformLibFactory() override;
  DPlatformLibFactory(const DPlatformLibFactory&) = delete;
  DPlatformLibFactory& operator=(const DPlatformLibFactory&) = delete;

  BrmResult GetInstance(unsigned id, void** object) override;
  BrmResult GetCanvasInstance(ICanvas** canvas, CanvasType type, const DRect& rect,
                              unsigned short bitDepth, void* unused,
                              DRGBValue* unusedColor) override;
  unsigned short GetOffscreenCanvasBitDepth() override;
  int AddRef() override;
  // The library holds the first reference: the count never drops below it and the static object
  // is never destroyed through Release.
  int Release() override;

 private:
  BrmResult SharedFontManager(void** object);

  int32_t refCount;
  IBrmFontManager* fontManager;
};
