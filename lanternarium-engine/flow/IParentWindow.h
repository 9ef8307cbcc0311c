// What the window that owns a tree of view blocks tells the blocks: whether the note icons are shown
// beside the slides. Each text block reads it when it is initialised.
#pragma once

namespace lanternarium {

class IParentWindow {
 public:
  virtual bool DoIDisplayNoteIcons() = 0;

 protected:
  ~IParentWindow() = default;
};

}  // namespace lanternarium
