// Test support: the three list tables over a table stream built by hand, loaded as the model loads
// them (overrides, definitions, levels) with a file information block that follows every move of
// the stream's bytes and a save state for changes, undo and redo.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lettrino-engine/model/DGenericChange.h"
#include "lettrino-engine/store/DFib.h"
#include "lettrino-engine/store/DWordState.h"
#include "lettrino-engine/store/DataLoadParams.h"
#include "lettrino-engine/store/lists/DLfo.h"
#include "lettrino-engine/store/lists/DLst.h"
#include "lettrino-engine/store/lists/DLvl.h"
#include "lettrino-engine/store/tests/support/FakeExtender.h"
#include "lettrino-engine/store/tests/support/TempStream.h"
#include "package/messages/IListener.h"

namespace lettrino::test {

// Little-endian bytes of the list tables, put together by tests.
struct TableBytes {
  std::vector<uint8_t> bytes;
  TableBytes& U8(uint32_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  TableBytes& U16(uint32_t v) { return U8(v).U8(v >> 8); }
  TableBytes& U32(uint32_t v) { return U16(v).U16(v >> 16); }
  TableBytes& Zeros(size_t n) {
    bytes.insert(bytes.end(), n, 0);
    return *this;
  }
  TableBytes& Append(const std::vector<uint8_t>& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }
  uint32_t Size() const { return static_cast<uint32_t>(bytes.size()); }
};

// A literal's whole text, placeholder 0 included.
template <size_t N>
std::u16string L(const char16_t (&literal)[N]) {
  return std::u16string(literal, N - 1);
}

// An LSTF with lsid, every linked style istd and the flags byte.
std::vector<uint8_t> Lstf(int32_t lsid, uint16_t istd, uint8_t flags);
// A level record: start, format, flags, text (placeholders as characters below 9), paragraph grpprl.
std::vector<uint8_t> Lvl(int32_t start, uint8_t format, uint8_t flags, const std::u16string& text,
                         const std::vector<uint8_t>& papx = {}, const std::vector<uint8_t>& chpx = {});
// An LFO record with lsid and its override count.
std::vector<uint8_t> Lfo(int32_t lsid, uint8_t overrides);

class ListTestDocument {
 public:
  // The table stream holds table; kinds 73 and 74 are the given ranges of it.
  ListTestDocument(const std::vector<uint8_t>& table, uint32_t lstPosition, uint32_t lstLength,
                   uint32_t lfoPosition, uint32_t lfoLength);
  ~ListTestDocument();

  BrmResult Load();
  BrmResult Start();
  BrmResult End();
  BrmResult Undo();
  BrmResult Redo();
  BrmResult Flush();
  std::vector<uint8_t> Table();
  std::vector<uint8_t> Range(uint32_t kind);

  FakeExtender extender;
  TempStream word;
  TempStream table;
  DFib fib;
  DGenericChange changes;
  DataLoadParams params;
  std::unique_ptr<DWordState> state;
  DLfo lfo;
  DLst lst;
  DLvl lvl;

 private:
  class Messenger : public IListener {
   public:
    explicit Messenger(ListTestDocument* document) : document(document) {}
    BrmResult HandleMessage(uint32_t channel, IMessage* message) override;

   private:
    ListTestDocument* document;
  };
  Messenger messenger{this};
};

}  // namespace lettrino::test
