// A drawing record that holds records: its children, in file order, owned. Reading a container reads
// its children's headers (containers among them read theirs); bytes that form no record header are
// passed over one at a time, and a record that does not fit its container counts as such bytes.
#pragma once

#include "lettrino-engine/store/drawing/DShape.h"
#include "platform/core/DList.h"

namespace lettrino {

class DCommonContainer;

class DContainer : public DShape {
 public:
  ~DContainer() override;

  // Binds the container and reads its children at depth + 1.
  BrmResult Init(DStreamBuffer* buffer, uint32_t dataPosition, uint32_t depth, const wdMSOFBH& header) override;
  // Depth-first through drawing, group and shape containers: the shape container whose shape id is
  // spid, or its parent when it is the parent's first child. None: null and success.
  virtual BrmResult GetContainerById(uint32_t spid, DContainer** container);
  // This container as a shape or group container, or null.
  virtual DCommonContainer* AsCommon() { return nullptr; }

  uint32_t GetChildCount() const { return children.GetCount(); }
  // Null past the last child.
  DShape* GetChild(uint32_t index) const;
  // The first child of that record type after index after (-1: from the first), or null.
  DShape* FindChild(uint16_t type, int64_t after = -1) const;

 protected:
  // Reads the children between the data position and the container's end at childDepth. bufferEnd
  // is where the buffer's bytes end: when the container reaches it, a record running past it gives
  // wdmErrCantParseEscherData.
  BrmResult Populate(uint32_t childDepth, uint64_t bufferEnd);
  // Destroys the children and empties the list.
  void DeleteChildren();
  // The depth-first search; a match that is the first child reports reportFirst when it is not null.
  BrmResult SearchChildren(uint32_t spid, DContainer* reportFirst, DContainer** container);

 private:
  // Makes and reads the node of a record that fits, or passes the record over.
  BrmResult TakeRecord(uint32_t dataAt, uint32_t childDepth, const wdMSOFBH& child);

  DList<DShape*> children;
};

}  // namespace lettrino
