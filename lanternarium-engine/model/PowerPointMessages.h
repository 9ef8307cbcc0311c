// The presentation models' messages: their types, the listener channel each is broadcast on and their
// payloads. A message starts with one reference (the sender's); a listener that keeps it adds its own.
#pragma once

#include <cstdint>

#include "lanternarium-engine/model/PptSelection.h"
#include "package/DVector.h"
#include "package/messages/DMessage.h"

namespace lanternarium {

// The binary model's internal channel (the model and its live slides), and the engine views' two.
constexpr uint32_t kPptModelChannel = 2000;
constexpr uint32_t kPptDataChannel = 2001;
constexpr uint32_t kPptSelectionChannel = 2002;

enum PptMessageType : uint32_t {
  kPptDataShiftMessage = 1,
  kPptSlideReloadMessage = 2,
  kPptSlideContainerReloadMessage = 3,
  kPptSlideDeleteMessage = 4,
  kPptDataChangeMessage = 5,
  kPptDataRedrawMessage = 6,
  kPptSelectionChangeMessage = 16,
  kPptCursorChangeMessage = 18,
  kPptShowSelectionMessage = 19,
};

// A range end of a data change that names nothing.
constexpr uint32_t kNoChangePosition = 0x7FFF7FFF;

// An extended paragraph atom of a slide: its offset in the document stream and its instance.
struct PrvExtParaAtom {
  uint32_t offset;
  uint32_t instance;
};

// What an edit changed: four range ends, the length delta and two flags.
struct DataChangeInfo {
  uint32_t range[4];
  int32_t delta;
  uint8_t flag;
  uint8_t wholeSlide;
};

// Bytes were inserted (delta > 0) or removed at offset of the document stream.
class DPowerPointDataShiftMessage final : public DMessage {
 public:
  DPowerPointDataShiftMessage() : DMessage(kPptDataShiftMessage) {}
  uint32_t offset = 0;
  int32_t delta = 0;

 private:
  ~DPowerPointDataShiftMessage() override = default;
};

// A slide's text must be read again; the message owns the slide's extended paragraph atoms.
class DPowerPointSlideReloadMessage final : public DMessage {
 public:
  DPowerPointSlideReloadMessage(uint32_t slideKey, uint32_t entryValue, DVector<PrvExtParaAtom>* atoms)
      : DMessage(kPptSlideReloadMessage), slideKey(slideKey), entryValue(entryValue), atoms(atoms) {}
  uint32_t slideKey;
  uint32_t entryValue;
  DVector<PrvExtParaAtom>* atoms;

 private:
  ~DPowerPointSlideReloadMessage() override;
};

// A slide's container moved or changed (type 3), or the slide was deleted (type 4).
class DPowerPointSlideKeyMessage final : public DMessage {
 public:
  DPowerPointSlideKeyMessage(PptMessageType type, uint32_t slideKey) : DMessage(type), slideKey(slideKey) {}
  uint32_t slideKey;

 private:
  ~DPowerPointSlideKeyMessage() override = default;
};

// The text of a slide (or, with block kNotesTextBlock, its notes) changed.
class DPowerPointDataChangeMessage final : public DMessage {
 public:
  DPowerPointDataChangeMessage() : DMessage(kPptDataChangeMessage) {}
  uint32_t slide = 0;
  uint32_t block = 0;
  uint32_t value = 1;
  DataChangeInfo info{{kNoChangePosition, kNoChangePosition, kNoChangePosition, kNoChangePosition}, 0, 0, 0};

 private:
  ~DPowerPointDataChangeMessage() override = default;
};

// Everything must be redrawn.
class DPowerPointDataRedrawMessage final : public DMessage {
 public:
  DPowerPointDataRedrawMessage() : DMessage(kPptDataRedrawMessage) {}

 private:
  ~DPowerPointDataRedrawMessage() override = default;
};

// The selection changed over this range.
class DSelectionChangeMessage final : public DMessage {
 public:
  explicit DSelectionChangeMessage(const PptSelection& range) : DMessage(kPptSelectionChangeMessage), range(range) {}
  PptSelection range;

 private:
  ~DSelectionChangeMessage() override = default;
};

// The insertion point is shown or hidden at a place.
class DCursorChangeMessage final : public DMessage {
 public:
  DCursorChangeMessage(bool shown, const PptOffset& place)
      : DMessage(kPptCursorChangeMessage), shown(shown), place(place) {}
  bool shown;
  PptOffset place;

 private:
  ~DCursorChangeMessage() override = default;
};

// A text view is to scroll to the selection the model has set (after a find or replace).
class DShowSelectionMessage final : public DMessage {
 public:
  static constexpr uint32_t kShowSelection = 2;
  // showType: where the view places the selection, 1 to 5.
  explicit DShowSelectionMessage(uint32_t showType = kShowSelection)
      : DMessage(kPptShowSelectionMessage), showType(showType) {}
  uint32_t showType;

 private:
  ~DShowSelectionMessage() override = default;
};

// The channel a message of that type is broadcast on; 0 for a type no presentation message has.
uint32_t PptMessageChannel(uint32_t type);

}  // namespace lanternarium
