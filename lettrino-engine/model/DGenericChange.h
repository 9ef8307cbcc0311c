// The general change log of a word document: one 18-byte record per record of a run, saying where an
// edit happened, how much text it added or removed, in which story, of what kind, and how it groups
// with its neighbours. The file position separates what can be undone (before it) from what can be
// redone (from it on). The change numbers themselves are kept by the save state, which the log only
// points to; data objects and the selection files reach it through the log.
#pragma once

#include <cstdint>

#include "lettrino-engine/model/DataChangeType.h"
#include "lettrino-engine/store/DomainType.h"
#include "platform/core/ResultCodes.h"

class IPlatformExtender;
class VFile;

namespace lettrino {

class DDomainManager;
class DWordState;

class DGenericChange {
 public:
  static constexpr unsigned kRecordSize = 18;
  static constexpr unsigned kNoStart = 0x3FFFFFFF;
  static constexpr int kNoTextbox = 0x7FFE7FFE;
  static constexpr signed char kNoStory = 7;
  static constexpr unsigned kLogBufferSize = 2048;
  static constexpr char kFileName[] = "GChange.brm";

  // Bits 8 to 15 of a record's flags word; bits 0-2 hold the story and bits 3-7 the kind.
  enum Flag : uint16_t {
    kFirstOfRun = 0x0100,
    kLastOfRun = 0x0200,
    kRedrawFromParagraphStart = 0x0400,
    kRedrawToParagraphEnd = 0x0800,
    kEditsPropagated = 0x1000,
    kSeveralSelections = 0x2000,
    kSeveralPlaces = 0x4000,
    kRepaginate = 0x8000,
  };

  DGenericChange();
  ~DGenericChange();
  DGenericChange(const DGenericChange&) = delete;
  DGenericChange& operator=(const DGenericChange&) = delete;

  // Opens the working file idText + "GChange.brm" (made when newFiles) and moves to record
  // resumeChange, or to the end of the last whole record when the log holds fewer.
  BrmResult Load(DDomainManager* domains, IPlatformExtender* platformExtender, const char* idText,
                 unsigned resumeChange, bool newFiles);
  // Closes the log file, deleting it when asked.
  BrmResult UnLoad(bool remove);
  // Takes an open log file (ownership passes even on failure), gives it its buffer and seeks as Load.
  BrmResult BindLogFile(VFile* file, unsigned resumeChange);
  VFile* GetLogFile() const { return logFile; }
  DDomainManager* GetDomainManager() const { return domainManager; }

  // The save state keeps the change numbers; the log only reads them. Without one both are 0.
  void SetWordState(DWordState* state) { wordState = state; }
  DWordState* GetWordState() const { return wordState; }
  // The number of the change in progress, or of the next one.
  uint32_t GetCurrentChangeNumber() const;
  // How many changes are recorded, undone ones included.
  uint32_t GetChangeCount() const;

  // Opening a record and a run, in the domain manager's current story (none without one).
  BrmResult BeginChange();
  BrmResult BeginChangeRun();
  bool IsInChange() const { return inChange; }
  bool IsInRun() const { return inRun; }

  // What the open record describes.
  void AddText(int textboxId, unsigned position, unsigned count);
  void RemoveText(int textboxId, unsigned from, unsigned to);
  void FormatText(int textboxId, unsigned from, unsigned to);

  // Writes the open record at the file position and clears it, whatever the outcome.
  BrmResult EndChange();
  // The same for the last record of a run.
  BrmResult EndChangeRun();
  void ClearCurrentChange();
  // Clears a record loaded for undo or redo; a record being built is kept.
  void ClearLoadedChange();

  // Walking the log.
  BrmResult SeekToChange(unsigned change);
  BrmResult LoadChange();
  BrmResult LoadNextChange();
  BrmResult LoadPreviousChange();
  BrmResult GetPosition(unsigned* position) const;

  // Housekeeping of the log file.
  BrmResult FlushChangeFile();
  BrmResult ResetChangeFile();
  BrmResult TruncateChangeFile();

  // The records up to and including the last one among the first limit records that closes a run:
  // what a replay can redo whole. The log's position is kept.
  BrmResult GetNumberOfCompleteRecords(unsigned* complete, unsigned limit = ~0u);

  // The current record.
  bool HasStart() const { return start != kNoStart; }
  unsigned GetStart() const { return start; }
  unsigned GetAdded() const { return added; }
  unsigned GetRemoved() const { return removed; }
  int GetTextboxId() const { return textboxId; }
  signed char GetStory() const { return story; }
  DomainType GetDomain() const { return static_cast<DomainType>(story); }
  uint32_t GetKind() const { return kind; }
  void SetKind(uint32_t newKind) { kind = newKind; }
  bool GetFlag(Flag flag) const { return (flags & flag) != 0; }
  void SetFlag(Flag flag, bool on);
  // The record's 18 bytes as the log stores them.
  void EncodeRecord(unsigned char* bytes) const;

 private:
  void DecodeRecord(const unsigned char* bytes);
  BrmResult ReadFlagsAt(unsigned offset, uint16_t* word) const;
  BrmResult GetFileSize(unsigned* size) const;

  VFile* logFile = nullptr;
  DDomainManager* domainManager = nullptr;
  DWordState* wordState = nullptr;
  IPlatformExtender* extender = nullptr;
  bool inRun = false;
  bool inChange = false;
  unsigned start = kNoStart;
  unsigned added = 0;
  unsigned removed = 0;
  int textboxId = kNoTextbox;
  signed char story = kNoStory;
  uint32_t kind = kChangeText;
  uint16_t flags = 0;
};

}  // namespace lettrino
