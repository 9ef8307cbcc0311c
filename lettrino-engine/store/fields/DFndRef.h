// The footnote or endnote references of a document: a point plex of 16-bit values at document CPs,
// tied to the range plex of the notes' texts. Deleting a reference first announces, on channel 2001,
// that its note's text must go.
#pragma once

#include <cstdint>

#include "lettrino-engine/store/DPointPlex.h"

class DListenerManager;

namespace lettrino {

class DRangePlex;

class DFndRef : public DPointPlex {
 public:
  DFndRef();

  BrmResult Load(const DataLoadParams* params, uint32_t kind) override;
  // The notes' text plex (footnote or endnote text ranges), set once loaded; not owned.
  void SetTextPlex(DRangePlex* plex) { textPlex = plex; }
  // The story whose text a deleted reference takes along: the endnotes for the binary endnote plex,
  // else the footnotes unless set (a word package's endnote references and text-box anchors).
  void SetTextStory(uint32_t story) { textStory = story; }
  uint32_t TextStory() const;

  // Marks the views' message: a footnote or endnote reference changed.
  BrmResult InsertAt(uint32_t index, uint32_t cp, const void* entry) override;
  // Broadcasts the deletion of note index's text range, then deletes the reference; a failed range
  // lookup or broadcast is returned and the reference stays.
  BrmResult DeleteAt(uint32_t index) override;
  // With references present the final CP becomes the end of all text + 1.
  BrmResult CheckData() override;

 private:
  void MarkDataChange();

  DListenerManager* listeners = nullptr;
  DRangePlex* textPlex = nullptr;
  uint32_t textStory = kNoStory;
  static constexpr uint32_t kNoStory = 0xFFFFFFFF;
};

}  // namespace lettrino
