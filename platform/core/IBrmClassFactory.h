// The class factory through which engines obtain the platform library's objects by
// four-character identifier: canvases, file streams, compound-file streams and the one shared
// font manager, plus two compound-file functions by address.
#pragma once

#include <cstdint>

#include "platform/canvas/ICanvas.h"
#include "platform/core/ResultCodes.h"

// Identifiers: the first character in the most significant byte.
constexpr uint32_t kClassIdCanvas = 0x63637673;         // 'ccvs'
constexpr uint32_t kClassIdFileStream = 0x666C7374;     // 'flst'
constexpr uint32_t kClassIdOleStream = 0x6F6C7373;      // 'olss'
constexpr uint32_t kClassIdFontManager = 0x666E746D;    // 'fntm'
constexpr uint32_t kClassIdCreateOleFile = 0x66636F66;  // 'fcof'
constexpr uint32_t kClassIdOpenOleFile = 0x666F6F66;    // 'foof'

class IBrmClassFactory {
 public:
  virtual ~IBrmClassFactory() = default;
  // *object is set to null first. Objects made here belong to the caller.
  virtual BrmResult GetInstance(unsigned id, void** object) = 0;
  // A new canvas initialised with the shared font manager; the last two arguments are unused.
  virtual BrmResult GetCanvasInstance(ICanvas** canvas, CanvasType type, const DRect& rect,
                                      unsigned short bitDepth, void* unused,
                                      DRGBValue* unusedColor) = 0;
  virtual unsigned short GetOffscreenCanvasBitDepth() = 0;
};

class ILinuxClassFactory : public IBrmClassFactory {
 public:
  // Each returns the new reference count.
  virtual int AddRef() = 0;
  virtual int Release() = 0;
};

// The process's factory with one more reference for the caller, who gives it back with Release.
// Exported under its bare name, so that a loader can look it up.
extern "C" ILinuxClassFactory* BrmLinuxClassFactory();
