// What the blocks of a text view broadcast to the view that owns them, on kViewBlockChannel: scroll
// while the pointer is dragged outside a block, and switch to another view.
#pragma once

#include <cstdint>

#include "package/messages/DMessage.h"

namespace lanternarium {

constexpr uint32_t kViewBlockChannel = 2003;

enum ViewBlockMessageType : uint32_t { kSwitchViewMessage = 7, kDragScrollMessage = 17 };

enum DragScrollDirection : uint32_t { kDragScrollUp = 0, kDragScrollDown = 1, kDragScrollLeft = 2, kDragScrollRight = 3 };

class DDragScrollMessage final : public DMessage {
 public:
  DDragScrollMessage(uint32_t direction, int amount) : DMessage(kDragScrollMessage), direction(direction), amount(amount) {}
  uint32_t direction;
  int amount;

 private:
  ~DDragScrollMessage() override = default;
};

// view: 0 the slide view, 2 the notes view.
class DSwitchViewMessage final : public DMessage {
 public:
  explicit DSwitchViewMessage(uint32_t view) : DMessage(kSwitchViewMessage), view(view) {}
  uint32_t view;
  uint16_t zoom = 100;
  uint16_t slideIndex = 0;

 private:
  ~DSwitchViewMessage() override = default;
};

}  // namespace lanternarium
