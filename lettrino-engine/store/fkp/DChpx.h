// The character property pages (data kind 12): one descriptor byte per run, the grpprl offset in
// words; a stored CHPX is a length byte and that many grpprl bytes at an even offset.
#pragma once

#include <cstddef>
#include <vector>

#include "lettrino-engine/store/fkp/DPx.h"

namespace lettrino {

class DChpx : public DPx {
 public:
  static constexpr uint32_t kInsertionPointSize = 255;

  DChpx() : DPx(1) {}
  BrmResult Load(const DataLoadParams* params, DStream* mainStream, DStream* dataStream, uint32_t kind) override;
  void FilterGrpprl(uint8_t* grpprl, uint32_t* length, bool* changed) const override;
  // Removes the revision sprms only.
  static void RemoveTrackChangesFromGrpprl(uint8_t* grpprl, uint32_t* length, bool* changed);

  // The format the next typed text takes; kept survives one ClearInsertionPointFormat(false).
  BrmResult SetInsertionPointFormat(const uint8_t* grpprl, uint32_t length, bool keep);
  void GetInsertionPointFormat(uint8_t* grpprl, uint32_t* length) const;
  void ClearInsertionPointFormat(bool force);
  bool IsInsertionPointPending() const { return pending; }

 protected:
  bool LocateGrpprl(const uint8_t* page, uint32_t offset, uint32_t* at, uint32_t* length) const override;
  BrmResult CreateDefaultData(DStream* mainStream, DStream* tableStream) override;
  uint32_t StoredSize(uint32_t length) const override { return length + 1; }
  void WriteStored(uint8_t* page, uint32_t offset, uint32_t length, const uint8_t* grpprl) const override;
  uint32_t GrpprlAreaEnd() const override { return kPageSize - 1; }
  bool HasRoomForRun(uint32_t available, bool newGrpprl, uint32_t length) const override;
  BrmResult ChooseTypedGrpprl(uint32_t reference, std::vector<uint8_t>* grpprl, bool* fresh,
                              uint32_t* sharedOffset) override;
  bool RemovesWholeRun() const override;

 private:
  std::vector<uint8_t> insertionPoint;
  bool kept = false;
  bool pending = false;
};

// A CHPX at offset of a page image: a length byte and the grpprl, inside the page's first 511 bytes.
bool LocateChpx(const uint8_t* page, uint32_t offset, uint32_t* at, uint32_t* length);

// Removes every sprm of the list from grpprl (skipping a paragraph's istd when skipIstd is set).
void RemoveSprms(const uint16_t* sprms, size_t count, uint8_t* grpprl, uint32_t* length, bool skipIstd, bool* changed);

}  // namespace lettrino
