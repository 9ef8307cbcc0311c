// One relationship part of a presentation package (the package's, the presentation's, a slide's): the
// table of its relationships sorted by id in byte order (rId10 before rId2), the lookups by id, by
// searchable type and by part, and new relationships written with fresh ids. Ids, targets and types are
// kept as written in the part; only the nine searchable types are kept at all.
#pragma once

#include <cstdint>

#include "lanternarium-engine/pptx/parts/DXmlDataObject.h"
#include "package/DVector.h"

namespace lanternarium {

class DXmlRelationshipPart : public DXmlDataObject {
 public:
  static constexpr uint32_t kNoInsertionPoint = 0x7FFF7FFF;

  struct RelMap {
    char* id;
    char* target;
    char* type;  // null unless searchable
  };

  DXmlRelationshipPart() = default;
  ~DXmlRelationshipPart() override;

  // basePath: the folder of the part whose relationships these are, ending in '/' ("" for the root).
  BrmResult Load(XmlDataLoadParams* params, const char* basePath);
  using DXmlDataObject::Load;
  BrmResult ParseRelationshipPart();
  BrmResult StoreRel(const char* id, const char* target, const char* type);
  void ClearRels();
  static bool IsTypeSearchable(const char* type);

  // The part the relationship id names (from the base path when useBase is set), malloc'ed for the caller;
  // an id not held succeeds and leaves *path untouched.
  BrmResult GetRelationshipPath(const char* id, char** path, bool useBase) const;
  // The part named by the first relationship of a searchable type; ssdmErrXmlRelationshipNotFound when none.
  BrmResult GetRelationshipPathByType(const char* type, char** path, bool useBase) const;
  // The id of the first relationship whose target names the part (*id points into the table);
  // ssdmErrXmlRelationshipNotFound when none.
  BrmResult GetRelationshipIdByPath(const char* partName, const char** id) const;
  // Writes a relationship to the part after the last one parsed, journalled, with the next free "rIdN";
  // *id (when given) receives a malloc'ed copy of the id.
  BrmResult CreateRelationship(const char* targetPartName, const char* type, char** id);

  BrmResult Undo(bool* changed) override;
  BrmResult Redo(bool* changed) override;
  BrmResult Flush() override;

  unsigned GetCount() const { return rels.GetCount(); }
  const RelMap& GetRelationship(unsigned index) const { return rels[index]; }
  uint32_t GetInsertionPoint() const { return insertionPoint; }
  uint32_t GetIdCounter() const { return idCounter; }
  const char* GetBasePath() const { return basePath != nullptr ? basePath : ""; }

 private:
  // The index of the id in the table, or its count when absent.
  unsigned FindId(const char* id) const;
  BrmResult Rebuild(BrmResult replayed, bool changed, bool* reported);

  char* basePath = nullptr;
  DVector<RelMap> rels;
  uint32_t insertionPoint = kNoInsertionPoint;
  uint32_t idCounter = 0;
};

}  // namespace lanternarium
