// The shape anchors of the main or of the header story: a point plex of SPA records. Deleting the
// anchor of a text box first announces, on channel 2001, that the box's story must go.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/DPointPlex.h"

class DListenerManager;

namespace lettrino {

class DShapeMgr;

class DSpa : public DPointPlex {
 public:
  BrmResult Load(const DataLoadParams* params, uint32_t kind) override;
  // The manager that classifies the anchored shapes; not owned.
  void SetShapeManager(DShapeMgr* manager) { shapes = manager; }
  // For a text box (a group holding one, or another shape whose id a text-box story carries), broadcasts the deletion of its story (text-box story for
  // the main anchors, header text-box story for the header ones), then deletes the anchor; a failed
  // broadcast is returned and the anchor stays.
  BrmResult DeleteAt(uint32_t index) override;

 private:
  BrmResult HoldsTextboxStory(uint32_t story, int32_t spid, bool* holds) const;

  DShapeMgr* shapes = nullptr;
  DListenerManager* listeners = nullptr;
};

}  // namespace lettrino
