// Checks the engine out of a program's document bridge for one operation and gives it back on
// every path: the guard of the code that makes several engine calls in a row. Bridge is any class
// with lockEngine () returning the engine handle (null: nothing taken) and unlockEngine (&handle).
#pragma once

#include <type_traits>
#include <utility>

template <typename Bridge>
class EngineCheckout {
 public:
  using Engine = decltype(std::declval<Bridge&>().lockEngine());

  explicit EngineCheckout(Bridge* bridge)
      : bridge(bridge), handle(bridge != nullptr ? bridge->lockEngine() : nullptr) {}
  ~EngineCheckout() {
    if (handle != nullptr) bridge->unlockEngine(&handle);
  }
  EngineCheckout(const EngineCheckout&) = delete;
  EngineCheckout& operator=(const EngineCheckout&) = delete;
  bool held() const { return handle != nullptr; }
  Engine engine() const { return handle; }

 private:
  Bridge* bridge;
  Engine handle;
};
