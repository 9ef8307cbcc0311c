// The presentation's saved state, "PptSavedState.brm" after the document's working-file id: what state
// the working files are in, the counters that survive a suspension, the change files a recovery replays
// and the saved view state. Both presentation models keep one.
//
// Layout (little-endian): version 2 (u32), state (u16), edit offset, edit GUID, next slide id (u32
// each) form the 18-byte header; then the next temporary-file id at 18, the count of recoverable files
// at 22, their ids from 26, and the view state record behind them. Every field after the header may be
// missing.
#pragma once

#include <cstdint>

#include "platform/core/ResultCodes.h"

class IPlatformModelExtender;
class VFile;

namespace lanternarium {

// The saved-state file's version and a file of another version.
constexpr uint32_t kPptSavedStateVersion = 2;
constexpr BrmResult ssdmErrSavedStateVersion = 0x07372CF6;
// The view state record's size.
constexpr unsigned kPresViewStateSize = 56;
constexpr uint32_t kUnsetNextSlideId = 0x7FFE7FFE;
// The first temporary-file id handed out.
constexpr uint32_t kFirstTempFileId = 200;

class DPowerPointState {
 public:
  enum PptSaveState : uint16_t {
    kStateNone = 0,
    kStateOpen = 1,
    kStateSuspending = 2,
    kStateSaving = 3,
    kStateRecovering = 4,
    kStateOpening = 5,
    kStateClosed = 6,
    kStateSuspended = 7,
    kStateResuming = 8,
  };

  static constexpr const char* kFileName = "PptSavedState.brm";

  DPowerPointState() = default;
  ~DPowerPointState();
  DPowerPointState(const DPowerPointState&) = delete;
  DPowerPointState& operator=(const DPowerPointState&) = delete;

  // Opens prefix + "PptSavedState.brm" read-write, creating it empty with create. Without create the
  // header is read: a version other than 2, or none (a missing or short file), gives
  // ssdmErrSavedStateVersion. With writeHeader the header is written then.
  BrmResult Init(IPlatformModelExtender* extender, const char* prefix, bool create, bool writeHeader);
  // Writes the 18-byte header from the values in memory.
  BrmResult Flush();
  // Closes the file; with discard it is emptied or removed as the extender's working files are.
  BrmResult UnInit(bool discard);

  // Each setter keeps the value in memory even when writing it fails.
  BrmResult SetState(PptSaveState state);
  BrmResult SetEditOffset(uint32_t offset);
  BrmResult SetEditGuid(uint32_t guid);
  BrmResult SetNextSlideId(uint32_t id);
  uint16_t GetState() const { return state; }
  uint32_t GetEditOffset() const { return editOffset; }
  uint32_t GetEditGuid() const { return editGuid; }
  uint32_t GetNextSlideId() const { return nextSlideId; }

  // The next temporary-file id: the stored one + 1 when it is 200 or above, else 200; stored again.
  BrmResult GetNextTempFileID(uint32_t* id);
  // The count of recoverable files (0 when the file ends before it); a count the file's length cannot
  // hold gives oleErrCorruptFile.
  BrmResult GetRecoverableFileCount(uint32_t* count);
  BrmResult AddRecoverableFile(uint32_t id);
  // The id at index; an index at or beyond the count gives generalErrIndexOutOfRange.
  BrmResult GetRecoverableIDatIndex(uint32_t index, uint32_t* id);
  // Count 0, the file cut to 26 bytes (a view state written before goes too).
  BrmResult ClearRecoverableFileCount();
  // Where the view state record begins: 26 + 4 x count.
  BrmResult GetDataLength(uint32_t* length);
  BrmResult WriteViewState(const uint8_t record[kPresViewStateSize]);
  BrmResult ReadViewState(uint8_t record[kPresViewStateSize]);

 private:
  BrmResult WriteAt(uint32_t offset, const void* bytes, unsigned size);
  BrmResult WriteWord(uint32_t offset, uint32_t value);
  BrmResult ReadAt(uint32_t offset, void* bytes, unsigned size);
  // The count as stored, and whether the file holds it (a file that ends before it holds 0).
  BrmResult ReadCount(uint32_t* count);

  VFile* file = nullptr;
  IPlatformModelExtender* extender = nullptr;
  uint16_t state = kStateNone;
  uint32_t editOffset = 0;
  uint32_t editGuid = 0;
  uint32_t nextSlideId = kUnsetNextSlideId;
};

}  // namespace lanternarium
