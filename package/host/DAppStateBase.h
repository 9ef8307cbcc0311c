// The engine-neutral part of an engine's application state: its edit mode and the objects that may
// hold back background drawing. Each engine derives its own state from it.
#pragma once

#include <cstdint>

#include "platform/core/DList.h"
#include "platform/core/ResultCodes.h"

// Asked before background drawing; true lets it go on.
class IBackgroundDrawBlocker {
 public:
  virtual bool IsBackgroundDrawingEnabled() = 0;

 protected:
  ~IBackgroundDrawBlocker() = default;
};

class DAppStateBase {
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

  explicit DAppStateBase(AppEditMode initial) : editMode(initial) {}
  DAppStateBase(const DAppStateBase&) = delete;
  DAppStateBase& operator=(const DAppStateBase&) = delete;

  void SetAppEditMode(AppEditMode mode) { editMode = mode; }
  AppEditMode GetAppEditMode() const { return editMode; }

  // False as soon as one blocker, asked in registration order, answers false.
  bool IsBackgroundDrawingEnabled() const;
  // Appends a blocker for the life of the state; null is ignored.
  BrmResult RegisterBackgroundDrawBlocker(IBackgroundDrawBlocker* blocker);
  BrmResult RegisterBackgroundDrawBlocker(DrawBlockerFunction blocker);

 protected:
  ~DAppStateBase() = default;

 private:
  AppEditMode editMode;
  DList<DrawBlockerType> drawBlockers;
};
