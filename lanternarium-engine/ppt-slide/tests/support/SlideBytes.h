// A presentation with text, built record by record for the slide tests, fuzz seeds and benchmark: one
// master with a title placeholder in its drawing and its text styles, then slides of three kinds (text
// in the slide list, text in the slide's own placeholders, no title), text boxes, a notes page with a
// slide-number field, and fonts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lanternarium-engine/ppt/tests/support/PptBytes.h"

namespace lanternarium::test {

// One text of a placeholder or text box: its text type and characters (one byte each when narrow).
struct SlideText {
  uint32_t type;
  std::u16string text;
  bool narrow = false;
  uint32_t shapeId = 0;
};

struct SlideSpec {
  std::vector<SlideText> listTexts;       // in the slide's entry of the slide list
  std::vector<SlideText> containerTexts;  // in the slide's drawing, each in a shape of its own
  std::u16string notes;                   // empty: no notes page
  int notesSlideNumberAt = -1;            // a slide-number field at that character of the notes
  int titleSlideNumberAt = -1;            // in the first slide-list text
  uint32_t advanceMilliseconds = 0;       // not 0: the slide advances by itself
  bool outlinePlaceholders = false;       // a placeholder shape in the drawing for each slide-list text
  int animatedText = -1;                  // the slide-list text whose placeholder an animation targets
};

struct FontSpec {
  std::u16string name;
  uint8_t characterSet;
  uint8_t pitchAndFamily;
  uint32_t bodyLength = 68;  // shorter bodies are cut
};

struct SlideDeckSpec {
  std::vector<SlideSpec> slides;
  std::vector<FontSpec> fonts;
  uint16_t slideshowFlags = 0;  // bit 0 auto advance, bit 2 use the range
  uint16_t firstShown = 0x7FFE;
  uint16_t lastShown = 0x7FFE;
  // TextMasterStyleAtom and TextMasterStyle9Atom bodies of the master, instance = index (none when empty).
  std::vector<Bytes> masterStyleAtoms;
  std::vector<Bytes> masterStyle9Atoms;
};

struct SlideDeck {
  PptFixture fixture;
  // Per slide: the ids of the placeholder shapes of its slide-list texts, and the positions of the
  // VisualShapeAtom of its animation and of the time node two levels down (0 when none).
  std::vector<std::vector<uint32_t>> placeholderShapes;
  std::vector<uint32_t> visualShapeAtoms;
  std::vector<uint32_t> timeNodes2;
  std::vector<uint32_t> slideIds;
  uint32_t masterId = kMasterSlideId;
};

SlideDeck BuildSlideDeck(const SlideDeckSpec& spec);

// The deck of the tests: four slides of every kind.
SlideDeckSpec StandardDeckSpec();

}  // namespace lanternarium::test
