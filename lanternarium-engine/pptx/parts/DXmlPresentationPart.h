// The presentation part of a package ("ppt/presentation.xml" in most): the slides in show order with
// their ids, the slide masters, the notes master, the custom shows, the default text style's place and
// the slide size. The part keeps only byte offsets into its text; the slide list is edited in place
// (entries inserted, moved, removed; a notes-master entry added), every edit journalled and the cached
// offsets behind it moved with it.
#pragma once

#include <cstdint>

#include "lanternarium-engine/pptx/parts/DXmlDataObject.h"

namespace lanternarium {

class DPowerPointState;
class DXmlRelationshipPart;

struct XmlSldLstEntry {
  uint32_t id;
  char* relationshipId;  // owned by the list holding the entry
};

struct XmlRange {
  uint32_t start;
  uint32_t end;  // the first byte after the range
};

class DXmlPresentationPart : public DXmlDataObject {
 public:
  static constexpr uint32_t kNone = 0x7FFE7FFE;
  static constexpr uint32_t kFirstSlideId = 256;
  static constexpr uint32_t kLastSlideId = 0x7FFFFFFF;
  static constexpr uint32_t kFirstMasterId = 0x80000000;
  static constexpr uint32_t kFirstGeneratedMasterId = 0x80000001;
  static constexpr uint32_t kUnsetMasterId = 0x7FFF7FFF;
  // Slide size in master units (1/576 inch) until the part gives one: 10 by 7.5 inches.
  static constexpr uint32_t kDefaultWidth = 5760;
  static constexpr uint32_t kDefaultHeight = 4320;
  // The saved state's next slide id is outside the slide ids.
  static constexpr BrmResult kErrNoNextSlideId = 0x07372C2B;
  static constexpr unsigned kListGrowth = 10;

  DXmlPresentationPart() = default;
  ~DXmlPresentationPart() override;

  // Keeps the relationships and the saved state (either may be null), loads and parses the part; with a
  // saved state that is not resuming or recovering, its next slide id becomes the largest slide id + 1
  // (at least 256).
  BrmResult Load(XmlDataLoadParams* params, DXmlRelationshipPart* relationships, DPowerPointState* state);
  using DXmlDataObject::Load;
  BrmResult ParsePresentation();
  BrmResult ParseSlideList();
  BrmResult ParseNotesMasterList();

  uint32_t GetSlideCount() const { return slideCount; }
  BrmResult SlideIndexToId(uint32_t index, uint32_t* id) const;
  BrmResult SlideIdToIndex(uint32_t id, uint32_t* index) const;
  // Part names, malloc'ed for the caller.
  BrmResult GetSlidePath(uint32_t id, char** path) const;
  BrmResult GetMasterPath(uint32_t id, char** path) const;
  BrmResult GetMasterId(const char* partName, uint32_t* id) const;
  BrmResult GetNotesMasterPath(char** path) const;
  BrmResult GetViewPropsPath(char** path) const;
  BrmResult GetPresPropsPath(char** path) const;

  uint32_t GetMasterCount() const { return masterCount; }
  const XmlSldLstEntry& GetSlideEntry(uint32_t index) const { return slides[index]; }
  const XmlSldLstEntry& GetMasterEntry(uint32_t index) const { return masters[index]; }
  bool HasNotesMaster() const { return notesMasterPresent != 0; }
  const char* GetNotesMasterRelationshipId() const { return notesMasterId; }
  uint32_t GetSlideWidth() const { return slideWidth; }
  uint32_t GetSlideHeight() const { return slideHeight; }
  uint32_t GetSlideListOffset() const { return slideListOffset; }
  uint32_t GetMasterListOffset() const { return masterListOffset; }
  uint32_t GetMasterListEnd() const { return masterListEnd; }
  uint32_t GetNotesMasterListOffset() const { return notesMasterListOffset; }
  uint32_t GetDefaultTextStyleOffset() const { return defaultTextStyleOffset; }
  uint32_t GetCustomShowListOffset() const { return customShowListOffset; }
  DXmlRelationshipPart* GetRelationships() const { return relationships; }

  // Append to the in-memory lists, taking over the relationship id.
  BrmResult AddSlideEntry(XmlSldLstEntry* entry);
  BrmResult AddMasterEntry(XmlSldLstEntry* entry);
  void ClearSlideEntries();
  void ClearMasterEntries();
  void ClearNotesMasterEntry();

  // Edits of the text, journalled. The new slide's id is the saved state's next slide id.
  BrmResult AddSlideEntry(uint32_t index, const char* slidePartName);
  BrmResult RemoveSlideEntry(uint32_t index);
  BrmResult MoveSlideEntry(uint32_t id, uint32_t newIndex);
  // ids: the slide count's ids in their new order.
  BrmResult MoveSlideEntries(const uint32_t* ids);
  // Not journalled: the throwaway copy of a one-slide file keeps only that entry.
  BrmResult RemoveAllSlideEntries(uint32_t keep);
  BrmResult AddNotesMasterEntry(const char* notesMasterPartName);
  BrmResult RemoveSlideFromCustomShows(const char* slidePartName);

  BrmResult UpdateCachedOffsets(uint32_t position, int32_t delta);
  BrmResult ApplyUndoRedoShift(uint32_t position, int32_t delta) override {
    return UpdateCachedOffsets(position, delta);
  }
  BrmResult Undo(bool* changed) override;
  BrmResult Redo(bool* changed) override;
  BrmResult Flush() override;

 private:
  // Positions the buffer at the offset and restarts the tokenizer there.
  BrmResult StartAt(uint32_t offset);
  // Reads one item at the offset; ssdmErrInvalidXml unless it is the start tag named.
  BrmResult OpenList(uint32_t offset, const char* name);
  // The lists, read after their start tag up to their end tag; base: where the tokenizer started.
  BrmResult ReadSlideList();
  BrmResult ReadMasterList(uint32_t base);
  BrmResult ReadNotesMasterList();
  // The full part name of a relationship id from this part's folder.
  BrmResult ResolvePath(const char* relationshipId, char** path) const;
  // The span of the count-th p:sldId element of the list: its start and the first byte after it.
  BrmResult FindSlideElement(uint32_t index, XmlRange* span);
  BrmResult Reparse(BrmResult replayed, bool changed, bool* reported);

  uint32_t slideListOffset = 0;
  uint32_t slideCount = 0;
  XmlSldLstEntry* slides = nullptr;
  uint32_t masterListOffset = 0;
  uint32_t masterListEnd = 0;
  uint32_t masterCount = 0;
  XmlSldLstEntry* masters = nullptr;
  uint32_t notesMasterListOffset = 0;
  uint32_t notesMasterPresent = 0;
  char* notesMasterId = nullptr;
  uint32_t slideWidth = kDefaultWidth;
  uint32_t slideHeight = kDefaultHeight;
  uint32_t defaultTextStyleOffset = kNone;
  DPowerPointState* savedState = nullptr;
  DXmlRelationshipPart* relationships = nullptr;
  uint32_t customShowListOffset = kNone;
  uint32_t nextMasterId = kFirstGeneratedMasterId;
};

}  // namespace lanternarium
