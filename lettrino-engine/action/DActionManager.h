// The command layer of the word engine: the engine object sends it every document command, and it
// owns the document's model, its view and, for plain-text documents, the text liaison.
#pragma once

#include <cstdint>

#include "lettrino-engine/interface/LtnInterface.h"
#include "platform/core/ResultCodes.h"

class IPlatformExtender;

namespace lettrino {

class DAppState;
class DLTNView;
class IModel;
class LTNLocale;

class DActionManager {
 public:
  // The three program callbacks, indexed by ltn_callback_type.
  static constexpr uint32_t kCallbackCount = 3;
  struct Callback {
    ltn_callback function;
    void* user;
  };

  DActionManager() = default;
  DActionManager(const DActionManager&) = delete;
  DActionManager& operator=(const DActionManager&) = delete;

  // Keeps the extender and the style names and takes the application state from the extender. A
  // null extender, locale or application state gives 0x07370A02 (what is not null is still kept).
  BrmResult Init(IPlatformExtender* extender, LTNLocale* locale);
  // Keeps the callback of types 0-2 (others give 0x07370A02 and keep nothing) for this view and
  // every later one.
  BrmResult RegisterCallback(ltn_callback_type type, ltn_callback function, void* user);
  // Whether a document is open with its view; a null out is ignored. Always 0.
  BrmResult IsFileOpen(bool* open) const;

  IPlatformExtender* GetExtender() const { return extender; }
  DAppState* GetAppState() const { return appState; }
  LTNLocale* GetLocale() const { return locale; }
  const Callback& GetCallback(ltn_callback_type type) const { return callbacks[type % kCallbackCount]; }

 private:
  IModel* model = nullptr;
  DLTNView* view = nullptr;
  IPlatformExtender* extender = nullptr;
  DAppState* appState = nullptr;
  LTNLocale* locale = nullptr;
  Callback callbacks[kCallbackCount] = {};
};

}  // namespace lettrino
