// Test support: a word document's "WordDocument" and table streams built from bytes in memory, for
// suites and fuzz targets that lay out structures by hand. The file information block is written
// over the first 898 bytes of the "WordDocument" bytes (which are padded to hold it) with the given
// position/length pairs, read back, and listens on channel 2002 as a loaded document's does. Working
// files go into the private folder given.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lettrino-engine/store/DFib.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"

namespace lettrino {

class DStream;

namespace test {

class MemoryDocument {
 public:
  explicit MemoryDocument(const std::string& folder);
  ~MemoryDocument();
  MemoryDocument(const MemoryDocument&) = delete;
  MemoryDocument& operator=(const MemoryDocument&) = delete;

  // pairs: FIB pair index to {position, length}; fcMin and fcMac are the text's file positions.
  BrmResult Build(std::vector<uint8_t> word, const std::vector<uint8_t>& table,
                  const std::map<uint32_t, wdFIBPair>& pairs, uint32_t fcMin = 0, uint32_t fcMac = 0);

  DFib* Fib() { return &fib; }
  DStream* WordStream() { return word; }
  DStream* TableStream() { return table; }
  FakeExtender* Extender() { return &extender; }
  DataLoadParams* Params() { return &params; }
  std::vector<uint8_t> WordBytes();
  std::vector<uint8_t> TableBytes();

 private:
  FakeExtender extender;
  DFib fib;
  DStream* word = nullptr;
  DStream* table = nullptr;
  bool registered = false;
  DataLoadParams params;
};

}  // namespace test
}  // namespace lettrino
