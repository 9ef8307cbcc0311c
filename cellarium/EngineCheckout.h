// Checks the engine out of the bridge for one scope and gives it back on every path.
#pragma once

#include "cellarium/DCELFile.h"

class EngineCheckout {
 public:
  explicit EngineCheckout(DCELFile* file) : file(file), engine(file != nullptr ? file->lockEngine() : nullptr) {}
  ~EngineCheckout() {
    if (engine != nullptr) file->unlockEngine(&engine);
  }
  EngineCheckout(const EngineCheckout&) = delete;
  EngineCheckout& operator=(const EngineCheckout&) = delete;

  bool held() const { return engine != nullptr; }
  // The checked-out instance; null when the bridge had none.
  cel_file* handle() const { return engine; }

 private:
  DCELFile* file;
  cel_file* engine;
};
