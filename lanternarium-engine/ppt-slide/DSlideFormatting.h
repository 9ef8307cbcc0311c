// The reader of a .ppt slide's runs, automatic numbers, colours and drawing, which the file model sets
// on every slide it makes. It keeps nothing of a slide between calls: each call reads the block's run
// atoms, the slide's colour scheme or its drawing from the working document stream.
//
// Runs are laid over the master styles of the model (by text type and indent level); a slide's
// colours come from its own ColorSchemeAtom, or its master's when the slide says so; the drawing walk
// hands each shape to the callback, with the text box blocks of the slide (AddDrawingTextbox).
#pragma once

#include <cstdint>

#include "lanternarium-engine/ppt-slide/ISlideFormatting.h"
#include "lanternarium-engine/ppt-slide/SlideTextRuns.h"

namespace lanternarium {

class DSlideColorScheme;

// The text type that asks for the block's own.
constexpr uint32_t kBlockOwnTextType = 0xFFFFFFFF;

class DSlideFormatting final : public ISlideFormatting {
 public:
  BrmResult GetTextBlockParaFmtRun(DPowerPointSlide* slide, uint32_t block, uint32_t textType, uint16_t run,
                                   uint32_t* runLength, uint16_t* indentLevel, PowerPointParaFormat* format) override;
  BrmResult GetTextBlockCharFmtRun(DPowerPointSlide* slide, uint32_t block, uint32_t textType, uint16_t run,
                                   uint32_t* runLength, PowerPointCharFormat* format) override;
  BrmResult GetTextBlockAutoNumber(DPowerPointSlide* slide, uint32_t block, uint32_t textType, uint32_t offset,
                                   VString* text, bool* isBullet) override;
  BrmResult GetRGB(DPowerPointSlide* slide, uint32_t colour, uint8_t* flag, uint8_t* red, uint8_t* green,
                   uint8_t* blue) override;
  BrmResult RenderSlideBackground(DPowerPointSlide* slide, IPowerPointModelDrawCallback* callback) override;
  BrmResult RenderSlideObjects(DPowerPointSlide* slide, IPowerPointModelDrawCallback* callback,
                               bool parseOnly) override;

  // Where the runs of a slide's block (kNotesTextBlock: its notes) lie, with the text type asked
  // (kBlockOwnTextType: the block's).
  static BrmResult GetBlockRuns(DPowerPointSlide* slide, uint32_t block, uint32_t textType, TextBlockRuns* runs);
  // The slide's colour scheme as GetRGB reads it: its own ColorSchemeAtom and whether it takes its master's.
  static BrmResult LoadColorScheme(DPowerPointSlide* slide, DSlideColorScheme* scheme);
};

}  // namespace lanternarium
