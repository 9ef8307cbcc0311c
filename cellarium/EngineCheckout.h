// Checks the engine out of a bridge for one operation and gives it back on every path: the guard
// of the widgets that make several engine calls in a row without a tile render between them.
#pragma once

#include "cellarium/DCELFile.h"

class EngineCheckout {
 public:
  explicit EngineCheckout(DCELFile* file) : file(file), handle(file != nullptr ? file->lockEngine() : nullptr) {}
  ~EngineCheckout() {
    if (handle != nullptr) file->unlockEngine(&handle);
  }
  EngineCheckout(const EngineCheckout&) = delete;
  EngineCheckout& operator=(const EngineCheckout&) = delete;
  bool held() const { return handle != nullptr; }
  cel_file* engine() const { return handle; }

 private:
  DCELFile* file;
  cel_file* handle;
};


