// The engine-wide application state every part of the engine may consult: the edit mode, whether
// tracked changes are shown and how, and the objects that may hold back background drawing.
#pragma once

#include <cstdint>

#include "lettrino-engine/model/DTrackChangeOptions.h"
#include "platform/core/DList.h"
#include "platform/core/ResultCodes.h"

namespace lettrino {

// Asked before background drawing; true lets it go on.
class IBackgroundDrawBlocker {
 public:
  virtual bool IsBackgroundDrawingEnabled() = 0;

 protected:
  ~IBackgroundDrawBlocker() = default;
};

class DAppState {
 public:
  enum AppEditMode : int32_t {
    kEditModeCharacterSelect = 0,  // the pointer selects single characters whatever the click count
    kEditModeStarting = 1,         // before the engine starts
    kEditModeCaretOnly = 2,        // the caret moves, nothing is edited
    kEditModeNormal = 3,
    kEditModeSpellCheck = 4,
  };
  using DrawBlockerFunction = bool (*)();

  // Exactly one of the two is set.
  struct DrawBlockerType {
    DrawBlockerFunction function;
    IBackgroundDrawBlocker* object;
  };

  DAppState() = default;
  DAppState(const DAppState&) = delete;
  DAppState& operator=(const DAppState&) = delete;

  void SetAppEditMode(AppEditMode mode) { editMode = mode; }
  AppEditMode GetAppEditMode() const { return editMode; }

  // False as soon as one blocker, asked in registration order, answers false.
  bool IsBackgroundDrawingEnabled() const;
  // Appends a blocker for the life of the state; null is ignored.
  BrmResult RegisterBackgroundDrawBlocker(IBackgroundDrawBlocker* blocker);
  BrmResult RegisterBackgroundDrawBlocker(DrawBlockerFunction blocker);

  // Copies the options out; a null out gives 0x07370004.
  BrmResult GetTrackChangeOptions(DTrackChangeOptions* out) const;
  void SetTrackChangeOptions(const DTrackChangeOptions& options) { trackChangeOptions.Copy(options); }

  // Whether tracked changes are shown; a model sets it from the document it opens.
  bool showTrackChanges = false;

 private:
  DTrackChangeOptions trackChangeOptions;
  AppEditMode editMode = kEditModeStarting;
  DList<DrawBlockerType> drawBlockers;
};

}  // namespace lettrino
