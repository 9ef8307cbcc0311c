// The formatted property pages of a word document: 512-byte pages in the "WordDocument" stream, each
// holding runs of file positions with a grpprl per run, found through a bin table in the table
// stream that lists the pages in text order with the file-position range each covers. DPx reads and
// changes pages and bin table in place: it finds the page and run of a file position, reads and
// writes runs and their stored grpprls, and appends runs and pages. What differs between character,
// paragraph and kind-86 pages (the descriptor size, how a stored grpprl is laid out) the derived
// classes supply.
//
// Page layout: crun + 1 run boundaries (u32 file positions) from offset 0, then crun descriptors of
// d bytes whose first byte is the stored grpprl's offset in 16-bit words (0: none), stored grpprls
// packed downward from the page end, and crun in byte 511.
//
// Damaged input: a bin table whose length is not 4 + 8 n, whose positions decrease, or whose page
// numbers lie outside "WordDocument" (512 (page + 1) above its size), and a page whose descriptors
// do not fit (4 (crun + 1) + d crun > 511) or whose grpprl offsets or stored lengths reach past it,
// give wdmErrCantFindAffectedFkpRange on every lookup that needs them; nothing outside the 512
// bytes is read.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/DDataObject.h"
#include "package/stream/DStreamBuffer.h"

class DListenerManager;

namespace lettrino {

class DFib;
class DStream;
struct DataLoadParams;

constexpr BrmResult wdmErrCantSplitFkp = 0x07370305;
constexpr BrmResult wdmErrCantFindAffectedFkpRange = 0x07370309;

class DPx : public DDataObject {
 public:
  static constexpr uint32_t kPageSize = 512;
  static constexpr uint32_t kNotSet = 0x7FFE7FFE;
  // Grpprl buffers of callers hold this many bytes.
  static constexpr uint32_t kGrpprlBufferSize = 488;
  static constexpr uint32_t kCharacterKind = 12;
  static constexpr uint32_t kParagraphKind = 13;
  static constexpr uint32_t kLevelKind = 86;

  DPx() = default;
  ~DPx() override;
  DPx(const DPx&) = delete;
  DPx& operator=(const DPx&) = delete;

  virtual BrmResult Load(const DataLoadParams* params, DStream* mainStream, DStream* dataStream, uint32_t kind);

  // Bin table.
  uint32_t GetBteCount() const { return bteCount; }
  BrmResult GetBteByIndex(uint32_t index, uint32_t* start, uint32_t* end, uint32_t* page);
  BrmResult SetBteByIndex(uint32_t index, const uint32_t* start, const uint32_t* end, const uint32_t* page);
  BrmResult FindNextApplicableBte(uint32_t fc, uint32_t* page, uint32_t* index);

  // Pages.
  BrmResult SwitchFkpsByPage(uint32_t page);
  BrmResult SwitchFkpsByOffset(uint32_t fc);
  uint32_t GetCurrentPage() const { return currentPage; }
  // crun of the current page (0 when the page is damaged).
  uint32_t GetFkpEntryCount() const { return pageValid ? image[kPageSize - 1] : 0; }
  BrmResult FindNextApplicableFkpEntry(uint32_t fc, uint32_t* index, uint32_t* start, uint32_t* end);
  // Run index of the current page: its range, its stored grpprl's offset in bytes (0: none) and the
  // grpprl (into a buffer of kGrpprlBufferSize bytes). Each output may be null.
  BrmResult GetFkpEntryByIndex(uint32_t index, uint32_t* start, uint32_t* end, uint32_t* offset, uint32_t* length,
                               uint8_t* grpprl);
  // The grpprl of the run holding fc, switching pages as needed.
  BrmResult GetGrpprlByOffset(uint32_t fc, uint32_t* index, uint32_t* length, uint8_t* grpprl);
  BrmResult SwitchFkpToOffset(uint32_t fc, uint32_t* index);
  void ClearFkpCache();
  void ClearBteCache();
  uint32_t GetDescriptorSize() const { return descriptorSize; }
  uint32_t GetDataKind() const { return kind; }

  BrmResult Flush() override;
  BrmResult ShiftDataPosition(unsigned position, int delta, const IBrmShiftStream* stream) override;

 protected:
  explicit DPx(uint32_t descriptorSize) : descriptorSize(descriptorSize) {}
  // The stored grpprl at byte offset of a page image: where its bytes start and how many; false when
  // it does not lie inside the page.
  virtual bool LocateGrpprl(const uint8_t* page, uint32_t offset, uint32_t* at, uint32_t* length) const = 0;
  virtual BrmResult CreateDefaultData(DStream* mainStream, DStream* tableStream);

  // The page's validity: descriptors inside, every grpprl inside.
  bool CheckPage(const uint8_t* page) const;
  uint32_t RunBoundary(uint32_t i) const;
  uint32_t DescriptorOffset(uint32_t i) const;

  DListenerManager* listeners = nullptr;
  DFib* fib = nullptr;
  DStream* mainStream = nullptr;
  DStream* dataStream = nullptr;
  DStream* tableStream = nullptr;
  DStreamBuffer bin;
  DStreamBuffer pageBuffer;
  uint32_t kind = 0;
  uint32_t bteCount = 0;
  uint32_t currentPage = kNotSet;
  uint32_t descriptorSize = 1;
  uint8_t image[kPageSize] = {};
  bool pageValid = false;
  // Run cache: the last run found.
  uint32_t runIndex = kNotSet;
  uint32_t runStart = kNotSet;
  uint32_t runEnd = kNotSet;
  // Bin-table cache: the last entry read.
  uint32_t bteIndex = kNotSet;
  uint32_t bteStart = kNotSet;
  uint32_t bteEnd = kNotSet;
  uint32_t btePage = kNotSet;

 private:
  BrmResult ReadBinLong(uint32_t offset, uint32_t* value);
  BrmResult CheckBinTable();
};

}  // namespace lettrino
