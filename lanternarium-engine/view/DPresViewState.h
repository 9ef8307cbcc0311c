// What the engine remembers of its views when a presentation is suspended: the active view, the
// selection, the slide view's slide and pan, and where the outline and notes views were scrolled to
// at which resolution. The action manager fills one at suspend time and the model keeps it in the
// saved-state file (a 56-byte little-endian record); at resume the model reads it back, checks it
// against the reopened document and the first view that activates takes it over.
#pragma once

#include <cstdint>

#include "lanternarium-engine/model/PptSelection.h"
#include "lanternarium-engine/view/IPendingViewState.h"
#include "platform/core/Point.h"
#include "platform/core/ResultCodes.h"

class VFile;

namespace lanternarium {

class IDataProvider;

class DPresViewState final : public IPendingViewState {
 public:
  static constexpr uint32_t kDataLength = 56;
  // The part of a record the default overwrites: the selection end stays.
  static constexpr uint32_t kDefaultLength = 48;
  static constexpr uint32_t kModeNone = 3;
  static constexpr uint32_t kNoSlide = 0x7FFF7FFF;
  // The text block a reset outline record selects when slide 0 has no placeholder block.
  static constexpr uint16_t kEmptyTitleBlock = 0x4000;

  DPresViewState();

  BrmResult SetSelection(const PptSelection& value);
  BrmResult GetSelection(PptSelection* out) const;
  BrmResult SetPanLocation(const DPoint& value);
  BrmResult GetPanLocation(DPoint* out) const;
  static uint32_t GetDataLength() { return kDataLength; }

  // Write the record at the offset; SerializeIn then writes the default record over it, on every path
  // once it has a file, so that a stored state applies once.
  BrmResult SerializeOut(VFile* file, uint32_t offset) const;
  BrmResult SerializeIn(VFile* file, uint32_t offset);
  static BrmResult SerializeOutDefaults(VFile* file, uint32_t offset);

  // Makes the record fit the document: a stale record is reset to slide 0 of its mode.
  BrmResult VerifyViewState(IDataProvider* model);

  // As a resumed presentation's pending state: the selection's slide, the active mode, and the view's
  // own part of the record.
  BrmResult GetStartSlide(uint32_t* slide) override;
  uint32_t GetViewMode() override { return viewMode; }
  BrmResult UnsuspendView(DEngineView* view) override;

  uint32_t viewMode = kModeNone;  // 0 slide, 1 outline, 2 notes, 3 none
  PptSelection selection;
  uint32_t slideIndex = kNoSlide;
  DPoint panLocation{0, 0};
  uint32_t outlineTopOffset = 0;
  int32_t outlineTopPixel = 0;
  uint32_t outlineResolution = 0;
  uint32_t notesTopOffset = 0;
  int32_t notesTopPixel = 0;
  uint32_t notesResolution = 0;

 private:
  // Decodes the fields wholly inside the bytes read.
  void Decode(const uint8_t* bytes, uint32_t count);
  BrmResult VerifyTextSelection(IDataProvider* model, uint16_t slideCount);
  BrmResult TextLength(IDataProvider* model, uint32_t* length);
  // Resets and returns the result of the checks before it (or a failure met while choosing the block).
  BrmResult Reset(IDataProvider* model, BrmResult result);
  static BrmResult FirstPlaceholderBlock(IDataProvider* model, uint16_t* block);
};

}  // namespace lanternarium
