// One relationships part of a word-processing package (the main document's, or the footnotes',
// endnotes' or comments' part's): the map from relationship ids to their targets, which the stories
// use to find hyperlink and picture targets, and the writing of new relationships with fresh ids.
// Only the ids, targets and target modes are kept, in ascending byte order of the id; the part's bytes stay in its
// working file.
#pragma once

#include <cstdint>

#include "package/DVector.h"
#include "package/xmlpart/DXmlDataObject.h"

namespace lettrino {

class DXmlRelationshipPart : public DXmlDataObject {
 public:
  // Change-file kinds of the four relationships parts.
  enum : unsigned { kMainKind = 4, kFootnotesKind = 5, kEndnotesKind = 6, kCommentsKind = 7 };
  static constexpr uint32_t kNoInsertionPoint = 0x7FFF7FFF;

  struct RelMap {
    char* id;      // malloc'd
    char* target;  // malloc'd
    bool external = false;  // TargetMode "External": the target lies outside the package
  };

  DXmlRelationshipPart() = default;
  ~DXmlRelationshipPart() override;

  // basePath is the folder of the part the relationships belong to, ending in "/" ("word/").
  BrmResult Load(XmlDataLoadParams* params, const char* basePath, unsigned kind);
  using DXmlDataObject::Load;

  // The target of the relationship id, after the base path when withBase is set, in a new malloc'd
  // string for the caller. An absent id succeeds and leaves *path alone.
  BrmResult GetRelationshipPath(const char* id, char** path, bool withBase) const;
  // Writes a relationship with the next free "rIdN" as the first child of "Relationships" and keeps
  // it in the map. Without a "Relationships" start tag: 0x07370009.
  BrmResult AddRelationship(const char* type, const char* target);
  // Whether the id names a relationship whose target lies outside the package; false when absent.
  bool IsExternal(const char* id) const;
  // The folder the targets are relative to, ending in "/" ("word/"); "" before the load.
  const char* GetBasePath() const { return basePath != nullptr ? basePath : ""; }

  // Undo and redo of a change that touched the part read the part again.
  BrmResult Undo(bool* changed) override;
  BrmResult Redo(bool* changed) override;
  using DXmlDataObject::Redo;
  using DXmlDataObject::Undo;
  BrmResult Flush() override;

  unsigned GetCount() const { return map.GetCount(); }
  const RelMap& GetRelationship(unsigned index) const { return map[index]; }
  // The byte offset just after the "Relationships" start tag.
  uint32_t GetInsertionPoint() const { return insertionPoint; }

 private:
  BrmResult ParseRelationshipPart();
  // Takes the entry's texts over (and frees them when it cannot keep them).
  BrmResult StoreRel(RelMap entry);
  BrmResult NextId(char** number) const;
  BrmResult Reread(bool changed);
  void FreeMap();

  char* basePath = nullptr;
  DVector<RelMap> map;
  uint32_t insertionPoint = kNoInsertionPoint;
};

}  // namespace lettrino
