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
#include <vector>

#include "lettrino-engine/store/DChangeFile.h"
#include "lettrino-engine/store/DDataObject.h"
#include "lettrino-engine/store/fkp/PageImageCache.h"
#include "package/stream/DStreamBuffer.h"
#include "platform/core/ResultCodes.h"

class DListenerManager;
class VFile;

namespace lettrino {

class DFib;
class DGenericChange;
class DStream;
struct DataLoadParams;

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
  ~DPx() override = default;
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
  // grpprl (into a buffer of capacity bytes; a longer grpprl gives wdmErrUnknown and nothing is
  // copied). Each output may be null.
  BrmResult GetFkpEntryByIndex(uint32_t index, uint32_t* start, uint32_t* end, uint32_t* offset, uint32_t* length,
                               uint8_t* grpprl, uint32_t capacity = kGrpprlBufferSize);
  // The grpprl of the run holding fc, switching pages as needed.
  BrmResult GetGrpprlByOffset(uint32_t fc, uint32_t* index, uint32_t* length, uint8_t* grpprl,
                              uint32_t capacity = kGrpprlBufferSize);
  BrmResult SwitchFkpToOffset(uint32_t fc, uint32_t* index);
  void ClearFkpCache();
  void ClearBteCache();
  uint32_t GetDescriptorSize() const { return descriptorSize; }
  uint32_t GetDataKind() const { return kind; }
  // Whether edits are written to the change file (on unless a caller edits what cannot be undone).
  void SetLogging(bool on) { logging = on; }

  // Editing. A run's stored grpprl offsets are in bytes; kNewGrpprl asks for a new stored grpprl.
  enum ChangeType : int8_t {
    kPageSplit = 0,
    kNewPage = 1,
    kRunSplit = 2,
    kNewRun = 3,
    kOffsetChange = 4,
    kGrpprlModified = 5,
    kGrpprlCreated = 6,
    kGrpprlLost = 7,
    kCustom = 8,
  };
  enum FormatEditType { kUnchanged = 1, kPointAtOther = 2, kModifyInPlace = 3, kStoreNew = 4 };
  // A descriptor offset with this bit set names a grpprl no run uses any more.
  static constexpr uint32_t kLostFlag = 0x8000;
  static constexpr uint32_t kNewGrpprl = kNotSet;
  static constexpr uint32_t kKeepPosition = 0x7FFF;

  // Free bytes of the current page between the descriptors and the lowest stored grpprl.
  uint32_t GetFkpSizeAvailable() const;
  uint32_t GetFkpMinGrpprlPosition() const;
  BrmResult GetFormatEditType(uint32_t run, const uint8_t* newGrpprl, uint32_t newLength, const uint8_t* oldGrpprl,
                              uint32_t oldLength, FormatEditType* type, uint32_t* offset);
  BrmResult SplitFkp(uint32_t page, uint32_t newPage);
  BrmResult MergeFkp(uint32_t page, uint32_t secondPage, const std::vector<uint8_t>& offsets);
  BrmResult SplitFkpRange(uint32_t run, uint32_t position);
  BrmResult MergeFkpRange(uint32_t run, uint32_t position);
  BrmResult InsertGrpprl(uint32_t run, const uint8_t* grpprl, uint32_t length);
  BrmResult ModifyGrpprl(uint32_t run, const uint8_t* grpprl, uint32_t length, uint32_t position);
  BrmResult ModifyGrpprlOffset(uint32_t run, uint32_t offset, const uint8_t* lost, uint32_t lostLength);
  BrmResult AddFinalFkpEntry(uint32_t end, uint32_t length, const uint8_t* grpprl, uint32_t offset);
  BrmResult RemoveFinalFkpEntry();
  BrmResult CreateNewFkpAndPopulate(uint32_t page, uint32_t start, uint32_t end, uint32_t length,
                                    const uint8_t* grpprl);
  BrmResult InsertBte(uint32_t index, uint32_t fc, uint32_t page);
  BrmResult RemoveBte(uint32_t index);
  // Applies grpprl to the runs of [start, end) one step per call (see FormatStep).
  BrmResult FormatRange(uint32_t start, uint32_t end, const uint8_t* newGrpprl, uint32_t newLength,
                        const uint8_t* oldGrpprl, uint32_t oldLength, bool* done, uint32_t* runEnd);

  // Typing at the end of the text.
  virtual BrmResult AddText(uint32_t start, uint32_t end, uint32_t reference);
  virtual BrmResult AppendText(uint32_t start, uint32_t end);
  virtual BrmResult RemoveLastChar(uint32_t position);
  // A grpprl given to every run added while it is set; a length of 0 keeps the one stored.
  BrmResult SetBaseOverrideFormat(const uint8_t* grpprl, uint32_t length);
  void GetBaseOverrideFormat(uint8_t* grpprl, uint32_t* length) const;
  void EndBaseOverride() { baseOverride.clear(); }
  // Removes from a grpprl what typed text must not inherit.
  virtual void FilterGrpprl(uint8_t* grpprl, uint32_t* length, bool* changed) const;

  // A last bin-table entry ending after its page's last run is cut back to that run, unless the
  // block's 16-bit values at 34 and 38 say otherwise.
  BrmResult CheckData() override;
  BrmResult UnLoad(bool remove) override;
  BrmResult StartChange() override;
  BrmResult EndChange() override;
  BrmResult Undo() override;
  BrmResult Redo() override;
  BrmResult FlushChangeFile() override;
  BrmResult ResetChangeFile() override;
  BrmResult TruncateChangeFile() override;
  BrmResult Flush() override;
  BrmResult ShiftDataPosition(unsigned position, int delta, const IBrmShiftStream* stream) override;

  // One logged entry in memory.
  struct Change {
    ChangeType type = kPageSplit;
    uint32_t a = 0, b = 0, c = 0;  // positions and pages of the entry
    uint32_t oldOffset = 0, newOffset = 0;
    std::vector<uint8_t> first, second;  // grpprls or descriptor offsets
    uint8_t custom = 0;
  };

 protected:
  // How a stored grpprl of length bytes is laid out in a page.
  virtual uint32_t StoredSize(uint32_t length) const = 0;
  virtual void WriteStored(uint8_t* page, uint32_t offset, uint32_t length, const uint8_t* grpprl) const = 0;
  // Where stored grpprls end: 511 for character pages, 510 for paragraph pages.
  virtual uint32_t GrpprlAreaEnd() const = 0;
  // Bytes a typed run needs: with a new stored grpprl of length bytes, or sharing one.
  virtual bool HasRoomForRun(uint32_t available, bool newGrpprl, uint32_t length) const = 0;
  // The grpprl of a typed run: the base override, else the insertion point's (character pages), else
  // the reference run's, filtered. fresh says whether it must be stored anew.
  virtual BrmResult ChooseTypedGrpprl(uint32_t reference, std::vector<uint8_t>* grpprl, bool* fresh,
                                      uint32_t* sharedOffset);
  // Character pages take the last character's run away when it was the only one typed in the change.
  virtual bool RemovesWholeRun() const;
  virtual BrmResult HandleCustomChangeUndo(const Change& change);
  virtual BrmResult HandleCustomChangeRedo(const Change& change);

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
  // The page the page buffer holds.
  uint32_t bufferPage = kNotSet;
  PageImageCache recentPages;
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

  // The run cache's grpprl of a reference run; the model's general change log.
  DGenericChange* genericChange = nullptr;
  std::vector<uint8_t> baseOverride;
  bool baseOverrideSet = false;

  // Writes the current page's image through the page buffer.
  BrmResult WritePage();
  // The page buffer moved onto the current page before anything is written through it: a page
  // taken from the cache leaves the buffer where it was.
  BrmResult PageBufferAtCurrentPage();
  // No page is current and no copy is kept: pages were freed or rewritten behind the cache.
  void ForgetPages();
  BrmResult WritePageImage(uint32_t page, const uint8_t* bytes);
  BrmResult FindBteOfPage(uint32_t page, uint32_t* index);
  BrmResult SwitchToLastPage(uint32_t* index);
  BrmResult ReadStored(uint32_t offset, std::vector<uint8_t>* grpprl) const;
  BrmResult LogChange(const Change& change);
  BrmResult UndoChange(const Change& change);
  BrmResult RedoChange(const Change& change);
  BrmResult RunAt(uint32_t fc, uint32_t* run);
  void SetDescriptor(uint8_t* page, uint32_t run, uint32_t offset) const;
  // Zeroes a stored grpprl no run points at.
  void ForgetGrpprl(uint32_t offset);
  BrmResult MoveLastRunEnd(uint32_t end);
  // Takes the last run away (with its page when it is the page's only run) as a logged step of the
  // change that watches the typed runs: what the change made so far is logged first, the removal
  // after it as the undoing of the run's (or page's) addition, and the change watches the pages the
  // removal leaves. Needs another run before it (on its page or an earlier one).
  BrmResult RemoveLastRunLogged();

 private:
  struct FormatState {
    uint32_t bte = kNotSet, run = kNotSet, start = kNotSet, end = kNotSet;
  };
  BrmResult ReadBinLong(uint32_t offset, uint32_t* value);
  BrmResult CheckBinTable();
  BrmResult FormatStep(uint32_t start, uint32_t end, const uint8_t* newGrpprl, uint32_t newLength,
                       const uint8_t* oldGrpprl, uint32_t oldLength, bool* done, uint32_t* runEnd);
  BrmResult CopyFkpDataRange(uint32_t first, uint32_t count, uint8_t* out, std::vector<uint8_t>* offsets) const;
  BrmResult StoreFormatState();
  BrmResult ComputeChangeFromFormatState();
  BrmResult ReadEntryBackward(Change* change);
  BrmResult ReadEntryForward(Change* change);
  BrmResult ReadBytesAt(uint32_t position, uint32_t size, std::vector<uint8_t>* bytes);
  BrmResult SeekToChange(uint32_t changeNumber);
  // The change file's name for the object's data kind.
  const char* ChangeFileName() const;
  // The entry that adds run r of the current page: for run 0 the page with it, else the run.
  BrmResult AdditionOfRun(uint32_t r, Change* change) const;
  // Logs an entry that undoes by redoing change and redoes by undoing it.
  BrmResult LogUndone(const Change& change);

  DChangeFile changes;
  bool logging = true;
  FormatState state;
};

}  // namespace lettrino
