// The piece table of a word document: the map from every character position (CP) of the text to the
// file position (FC) of its bytes in "WordDocument". It is read from the table stream's CLX, which is
// checked whole at load, edited in memory with a deferred CP shift, written back at Flush, and every
// change of its pieces is logged in "PTChange.brm" so that undo and redo rebuild them. One record or
// one-byte marker ends every change, so the change file also counts the document's changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lettrino-engine/store/DChangeFile.h"
#include "lettrino-engine/store/DDataObject.h"
#include "lettrino-engine/store/wdPCD.h"
#include "platform/core/VFile.h"

namespace lettrino {

class DFib;
class DGenericChange;
class DStream;
struct DataLoadParams;

class DPieceTable : public DDataObject {
 public:
  static constexpr char kChangeFileName[] = "PTChange.brm";
  static constexpr uint32_t kNotSet = 0x7FFE7FFE;
  // The longest piece that typing continues.
  static constexpr uint32_t kMaxContinuedPiece = 2048;

  // Record types of the change file; a token byte holds the type in bits 0-5.
  enum RecordType : uint8_t { kInsertSplit = 0, kInsert = 1, kDeletionSplit = 2, kDelete = 3, kEmpty = 4 };
  static constexpr uint8_t kFirstOfChange = 0x80;
  static constexpr uint8_t kLastOfChange = 0x40;
  static constexpr uint8_t kEmptyChangeMarker = 0xC4;

  struct ChangeRecord {
    RecordType type = kEmpty;
    uint32_t cp = 0;
    wdPCD pcd;
    bool first = false;
    bool last = false;
  };

  DPieceTable() = default;
  ~DPieceTable() override;
  DPieceTable(const DPieceTable&) = delete;
  DPieceTable& operator=(const DPieceTable&) = delete;

  // Reads the CLX of FIB pair 33 from the table stream and opens the change file at the load context's
  // change number. textStreamSize is the size of "WordDocument": every piece's text must lie inside it.
  BrmResult Load(DataLoadParams* params, uint32_t textStreamSize);
  // The CLX from bytes: property-modifier entries are skipped inside the block, the piece array's
  // length is 4 + 12 n and inside it, CPs never decrease and every piece's text lies inside
  // textStreamSize bytes. Otherwise wdmErrUnknowCLXType.
  BrmResult LoadClx(const uint8_t* clx, size_t size, uint32_t textStreamSize);
  // Writes a CLX of one 8-bit piece over the whole text (from the FIB's first text position) into new
  // space of the table stream, and points FIB pair 33 at it.
  static BrmResult CreateDefaultPieceTable(DStream* tableStream, DFib* fib);
  // Takes an open change file (ownership passes even on failure) and seeks to changeNumber.
  BrmResult BindChangeFile(VFile* file, uint32_t changeNumber);
  void SetGenericChange(DGenericChange* change) { genericChange = change; }

  BrmResult UnLoad(bool remove) override;
  // Writes the CLX back into the table stream (in place when its size is unchanged).
  BrmResult Flush() override;
  BrmResult StartChange() override;
  BrmResult EndChange() override;
  BrmResult Undo() override;
  BrmResult Redo() override;
  BrmResult FlushChangeFile() override;
  BrmResult ResetChangeFile() override;
  BrmResult TruncateChangeFile() override;
  BrmResult ShiftDataPosition(unsigned position, int delta, const IBrmShiftStream* stream) override;

  // The CLX as Flush writes it.
  std::vector<uint8_t> SerializeClx() const;

  uint32_t GetPieceCount() const { return pieceCount; }
  uint32_t GetPieceArrayLength() const { return 12 * pieceCount + 4; }
  uint32_t GetLowestTextPosition() const { return lowestTextPosition; }
  uint32_t GetPropertyModifierSize() const { return propertyModifierSize; }
  // The CLX's property-modifier entries as loaded.
  const std::vector<uint8_t>& GetPropertyModifiers() const { return propertyModifiers; }
  uint32_t GetClxPosition() const { return clxPosition; }
  // After the entries' bytes left the table stream: the CLX starts with the piece table.
  void DropPropertyModifiers();
  VFile* GetChangeFile() { return changes.File(); }

  // Mapping; a CP, FC or index that no piece covers gives wdmErrPieceIndexOutOfRange.
  static uint32_t CP2FC(uint32_t cp, const wdPCD& pcd, uint32_t firstCp);
  BrmResult CP2FC(uint32_t cp, uint32_t* fc);
  BrmResult FC2CP(uint32_t fc, uint32_t* cp, bool atEnd = false);
  BrmResult GetPieceIndex(uint32_t cp, uint32_t* index);
  // Any out pointer may be null.
  BrmResult GetPieceByIndex(uint32_t index, uint32_t* firstCp, uint32_t* endCp, uint32_t* firstFc,
                            uint32_t* endFc, wdPCD* pcd);
  BrmResult GetPieceByCharacter(uint32_t cp, uint32_t* index, uint32_t* firstCp, uint32_t* endCp, uint32_t* firstFc,
                                uint32_t* endFc, wdPCD* pcd);
  BrmResult GetPieceByFilePosition(uint32_t fc, uint32_t* index, uint32_t* firstCp, uint32_t* endCp);
  // A piece whose first CP is cp; with checkFc, among those the one whose text begins at fc.
  BrmResult FindExactPiece(uint32_t cp, uint32_t fc, bool checkFc, uint32_t* index);
  BrmResult GetPieceTableRange(uint32_t* firstCp, uint32_t* lastCp);
  BrmResult UpdatePiece(uint32_t index, uint32_t bytePosition);
  BrmResult RemovePieceFormatting(uint32_t index);
  // The piece that typing at cp with text at fc continues, when there is one.
  BrmResult CheckForExistingPiece(uint32_t cp, uint32_t fc, bool wide, bool* found, uint32_t* index);

  // Editing. fc is the byte position of the new text.
  BrmResult AddText(uint32_t cp, uint32_t fc, uint32_t count, bool wide, bool deferShift);
  BrmResult RemoveText(uint32_t firstCp, uint32_t endCp, bool deferShift);
  BrmResult InsertAt(uint32_t index, uint32_t cp, const wdPCD& pcd);
  BrmResult DeleteAt(uint32_t index);
  BrmResult DeleteEntries(uint32_t first, uint32_t last);
  void StoreShift(uint32_t index, int32_t amount);
  void ShiftPieces();

  // The change file.
  BrmResult SeekToChange(uint32_t change);
  BrmResult GetNextChange(ChangeRecord* record);
  BrmResult GetPreviousChange(ChangeRecord* record);

 private:
  uint32_t RawCp(uint32_t index) const;
  BrmResult SplitAt(uint32_t index, uint32_t cp);
  BrmResult WriteRecord(RecordType type, uint32_t cp, const wdPCD* pcd);
  BrmResult ReadRecordAt(uint32_t position, ChangeRecord* record, uint32_t* size);
  BrmResult UndoRecords(uint32_t position, bool* inserts, bool* splits);
  BrmResult WalkBack(uint32_t position, RecordType a, RecordType b, bool checkFc);
  BrmResult WalkForward(uint32_t position, uint32_t* end, bool* inserts, bool* deletes, int pass);
  void ComputeLowestTextPosition();
  uint32_t AddedInCurrentRecord() const;

  std::vector<uint8_t> propertyModifiers;  // the CLX's bytes in front of the piece table
  std::vector<uint32_t> cps;               // n + 1
  std::vector<wdPCD> pcds;                 // n
  DGenericChange* genericChange = nullptr;
  DStream* tableStream = nullptr;
  uint32_t clxPosition = 0;
  uint32_t clxLength = 0;
  DFib* fib = nullptr;  // set when loaded from the table stream
  uint32_t pieceCount = 0;
  uint32_t lowestTextPosition = kNotSet;
  uint32_t propertyModifierSize = 0;
  uint32_t cachedIndex = kNotSet;
  bool cacheEnabled = true;
  uint32_t pendingIndex = kNotSet;
  int32_t pendingAmount = 0;
  DChangeFile changes{1024};
  bool firstRecordPending = false;
  bool recordWritten = false;
  uint32_t lastRecordStart = 0;
  uint32_t lastRecordSize = 0;
  uint8_t lastRecordToken = 0;  // its first and last byte as written
};

}  // namespace lettrino
