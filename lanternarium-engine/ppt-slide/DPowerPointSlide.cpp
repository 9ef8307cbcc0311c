// The slide object's life: binding, reference counting, the slide atoms and the messages it follows.
#include "lanternarium-engine/ppt-slide/DPowerPointSlide.h"

#include <cstring>
#include <new>

#include "lanternarium-engine/ppt-slide/ISlideFormatting.h"
#include "lanternarium-engine/ppt/DPowerPointFile.h"
#include "lanternarium-engine/ppt/IPowerPointParentFile.h"
#include "package/messages/DListenerManager.h"
#include "platform/core/DByteView.h"

namespace lanternarium {

namespace {

// The constructor copies this table byte for byte into colourScheme, so the element type and
// kSchemeColourCount must agree with that member.
constexpr uint32_t kDefaultScheme[kSchemeColourCount] = {0xFFFFFF, 0x000000, 0x808080, 0x000000,
                                                          0xE3E0BB, 0x993333, 0x999900, 0x00CC99};
// Byte offsets into slideAtom, the raw slide atom: the layout is at 0, the eight placeholder type
// bytes at 4 to 11, the master id at 12 and the 16-bit flags at 20.
constexpr unsigned kMasterIdAt = 12;
constexpr unsigned kSlideFlagsAt = 20;
constexpr uint16_t kUsesMasterScheme = 0x2;
constexpr uint16_t kUsesMasterBackground = 0x4;

// Zero means "no such record" and must stay zero. A position exactly at offset moves too. With
// offset 1000 and delta -20, 1000 becomes 980 while 999 and 0 are unchanged; the unsigned sum
// wraps, which makes a negative delta work.
void MovePosition(uint32_t* position, uint32_t offset, int32_t delta) {
  if (*position != 0 && *position >= offset) *position = static_cast<uint32_t>(*position + delta);
}

// Moves the stream positions a block holds. A new position field in PrvTextBlockInfo has to be
// added here as well, or it will point at the wrong bytes after the first shift.
void MoveBlock(PrvTextBlockInfo* block, uint32_t offset, int32_t delta) {
  for (uint32_t* position : {&block->headerPosition, &block->textPosition, &block->stylePosition,
                             &block->rulerPosition, &block->specialPosition, &block->extendedStylePosition})
    MovePosition(position, offset, delta);
  for (uint32_t k = 0; k < block->slideNumberCount; ++k) MovePosition(&block->slideNumbers[k], offset, delta);
  for (uint32_t k = 0; k < block->interactiveCount; ++k) {
    MovePosition(&block->interactive[k].interactive, offset, delta);
    MovePosition(&block->interactive[k].range, offset, delta);
  }
}

}  // namespace

DPowerPointSlide::DPowerPointSlide() { std::memcpy(colourScheme, kDefaultScheme, sizeof colourScheme); }

// Unregisters first, so that the manager is not left with a pointer to a dying listener. listeners
// is non-null only after a successful registration, so there is nothing to undo otherwise.
DPowerPointSlide::~DPowerPointSlide() {
  if (listeners != nullptr) listeners->UnregisterListener(kPptModelChannel, this);
  FreeTextBlocks();
  ClearTextCache();
}

// Shared by the destructor and Reload. Each block's own arrays are freed while the block can still
// be reached, and the pointers are nulled so that a second call is harmless. It also drops the
// atom copies, so GetSlideID fails until Init fetches them again.
void DPowerPointSlide::FreeTextBlocks() {
  for (unsigned k = 0; k < blocks.GetCount(); ++k) FreeBlockArrays(&blocks[k]);
  blocks.Reset();
  FreeBlockArrays(&notesBlock);
  notesBlock = PrvTextBlockInfo{};
  delete slideAtomCopy;
  delete notesAtomCopy;
  slideAtomCopy = nullptr;
  notesAtomCopy = nullptr;
  outlineRefs.Reset();
  animationTargets.Reset();
}

ISlide* DPowerPointSlide::AddRef() {
  ++references;
  return this;
}

// The slide deletes itself with its last reference, so it must live on the heap and a caller must
// not touch it after its own Release.
void DPowerPointSlide::Release() {
  if (--references == 0) delete this;
}

// Runs once for a new slide and again from Reload. The parent, the registration and the stream are
// taken only when not yet held, so a second run keeps them. An error returns at once and leaves
// what was already obtained in the members, for the destructor or the next Reload to free.
BrmResult DPowerPointSlide::Init(IPowerPointParentFile* parentFile, DListenerManager* listenerManager,
                                 uint32_t slideListPosition, const DVector<PrvExtParaAtom>* extParaAtoms) {
  if (parentFile == nullptr) return generalErrInvalidParameter;
  if (parent == nullptr) parent = parentFile;
  if (listeners == nullptr && listenerManager != nullptr) {
    const BrmResult rc = listenerManager->RegisterListener(kPptModelChannel, this);
    if (rc != NO_ERROR) return rc;
    // Recorded only after registration succeeded, because the destructor takes a non-null value as
    // proof that it must unregister.
    listeners = listenerManager;
  }
  BrmResult rc = stream == nullptr ? parent->GetFilePowerPointStream(&stream) : NO_ERROR;
  if (rc != NO_ERROR) return rc;
  entryPosition = slideListPosition;
  rc = parent->GetSlidePersistAtom(slideListPosition, &slideAtomCopy);
  if (rc != NO_ERROR) return rc;
  rc = parent->GetNotePersistAtom(slideAtomCopy->slideId, nullptr, &notesAtomCopy);
  // The slide list entry is parsed before the loop below, which needs the blocks to exist in order
  // to match atoms to them.
  if (rc == NO_ERROR) rc = ParsePowerPointStream(slideListPosition, kBoundSlideEntry, kBlockOfSlideList, 0);
  if (rc != NO_ERROR) return rc;
  // Each atom goes to the first block with the same header instance. With block instances 0, 1, 1,
  // an atom of instance 1 sets only the second block; an atom that matches none is skipped.
  for (unsigned k = 0; extParaAtoms != nullptr && k < extParaAtoms->GetCount(); ++k) {
    for (unsigned b = 0; b < blocks.GetCount(); ++b) {
      if (blocks[b].headerInstance != (*extParaAtoms)[k].instance) continue;
      blocks[b].extendedStylePosition = (*extParaAtoms)[k].offset;
      break;
    }
  }
  // A slide without a notes atom is valid: notesBlock then stays blank, with header position 0.
  if (notesAtomCopy != nullptr) {
    uint32_t notesPosition = 0;
    rc = parent->GetPersistObjStreamPos(notesAtomCopy->persistIdRef, &notesPosition, nullptr);
    if (rc == NO_ERROR) rc = ParsePowerPointStream(notesPosition, kBoundFirstRecord, kBlockOfNotes, 0);
    if (rc != NO_ERROR) return rc;
  }
  // Ids with the top bit set are negative as signed values and skip the text search: 256 is
  // examined, 0x80000000 is not.
  if (static_cast<int32_t>(slideAtomCopy->slideId) >= 0) rc = ExamineSlideContainerForTextInfo();
  if (rc == NO_ERROR) rc = ParseSlideContainerForAnimation();
  return rc;
}

// The position is looked up once and then kept, with 0 meaning not yet known. Shift keeps it
// current and Reload sets it back to 0 to force a new lookup.
BrmResult DPowerPointSlide::LocateContainer() {
  if (containerPosition != 0) return NO_ERROR;
  if (slideAtomCopy == nullptr) return ssdmErrSlideNotFound;
  return parent->GetPersistObjStreamPos(slideAtomCopy->persistIdRef, &containerPosition, nullptr);
}

// Parses on first use, for the getters that read slideAtom, slideshowInfo or the drawing position.
// The flag is set only on success, so a failed parse is tried again by the next call. A record
// that is neither a slide nor a main master counts as parsed, but nothing is read from it.
BrmResult DPowerPointSlide::ParseSlideContainer() {
  if (containerParsed) return NO_ERROR;
  BrmResult rc = LocateContainer();
  PptRecordHeader header{};
  if (rc == NO_ERROR) rc = ReadRecordHeader(stream, containerPosition, &header);
  if (rc != NO_ERROR) return rc;
  if (header.type == kRecordSlide || header.type == kRecordMainMaster) {
    isMaster = header.type == kRecordMainMaster;
    // The parse starts behind the container's own header and covers just its payload, as
    // header.length does not include the header.
    rc = ParsePowerPointStream(containerPosition + kRecordHeaderSize, header.length, header.type, 0);
  }
  containerParsed = rc == NO_ERROR;
  return rc;
}

BrmResult DPowerPointSlide::GetSlideID(uint32_t* id) {
  if (id == nullptr) return generalErrNULLPointer;
  if (slideAtomCopy == nullptr) return ssdmErrSlideNotFound;
  *id = slideAtomCopy->slideId;
  return NO_ERROR;
}

BrmResult DPowerPointSlide::GetMasterSlideID(uint32_t* id) {
  if (id == nullptr) return generalErrNULLPointer;
  const BrmResult rc = ParseSlideContainer();
  if (rc == NO_ERROR) *id = DByteView(slideAtom, sizeof slideAtom).U32(kMasterIdAt);
  return rc;
}

BrmResult DPowerPointSlide::GetSlideLayout(uint32_t* layout) {
  if (layout == nullptr) return generalErrNULLPointer;
  const BrmResult rc = ParseSlideContainer();
  if (rc == NO_ERROR) *layout = DByteView(slideAtom, sizeof slideAtom).U32(0);
  return rc;
}

BrmResult DPowerPointSlide::GetLayoutPlaceholderType(uint32_t index, uint32_t* type) {
  if (type == nullptr) return generalErrNULLPointer;
  if (index >= 8) return NO_ERROR;
  const BrmResult rc = ParseSlideContainer();
  // Index 0 to 7 selects bytes 4 to 11 of the atom, ending just before the master id at 12.
  if (rc == NO_ERROR) *type = slideAtom[4 + index];
  return NO_ERROR;
}

BrmResult DPowerPointSlide::GetDimensions(uint32_t* width, uint32_t* height) {
  if (parent == nullptr) return ssdmErrNULLPointer;
  return parent->GetDefaultSlideDimensions(width, height);
}

BrmResult DPowerPointSlide::UsesMasterSlideBackground(bool* uses) {
  if (uses == nullptr) return generalErrNULLPointer;
  const BrmResult rc = ParseSlideContainer();
  if (rc == NO_ERROR) *uses = (DByteView(slideAtom, sizeof slideAtom).U16(kSlideFlagsAt) & kUsesMasterBackground) != 0;
  return rc;
}

BrmResult DPowerPointSlide::UsesMasterSlideColorScheme(bool* uses) {
  if (uses == nullptr) return generalErrNULLPointer;
  const BrmResult rc = ParseSlideContainer();
  if (rc == NO_ERROR) *uses = (DByteView(slideAtom, sizeof slideAtom).U16(kSlideFlagsAt) & kUsesMasterScheme) != 0;
  return rc;
}

BrmResult DPowerPointSlide::GetSlideshowInfoAtom(uint8_t* info) {
  if (info == nullptr) return generalErrNULLPointer;
  const BrmResult rc = ParseSlideContainer();
  if (rc == NO_ERROR) std::memcpy(info, slideshowInfo, sizeof slideshowInfo);
  return rc;
}

// Forces a master's container to be read again even if it was parsed before. The drawing position
// and length are cleared so that they come from the new pass; the container position is kept.
BrmResult DPowerPointSlide::LoadMasterTextStyles() {
  if (!isMaster) return NO_ERROR;
  containerParsed = false;
  drawingPosition = 0;
  drawingLength = 0;
  return ParseSlideContainer();
}

BrmResult DPowerPointSlide::HasDrawing(bool* has) {
  if (has == nullptr) return generalErrNULLPointer;
  const BrmResult rc = ParseSlideContainer();
  if (rc == NO_ERROR) *has = drawingPosition != 0;
  return rc;
}

// Notes can be edited when the slide has no notes page yet, or when its page has a notes text
// header. A page without that header gives false.
BrmResult DPowerPointSlide::GetNoteEditSupport(bool* supported) {
  if (supported == nullptr) return generalErrNULLPointer;
  *supported = notesAtomCopy == nullptr || notesBlock.headerPosition != 0;
  return NO_ERROR;
}

BrmResult DPowerPointSlide::SetBackgroundRenderCache(DPowerPointSlideRenderingCache*) { return NO_ERROR; }

BrmResult DPowerPointSlide::GetTextBlockParaFmtRun(uint32_t block, uint32_t textType, uint16_t run,
                                                   uint32_t* runLength, uint16_t* indentLevel,
                                                   PowerPointParaFormat* format) {
  // The formatting and rendering calls from here to RenderSlideObjects are passed to the
  // formatting object with this slide as first argument; without one they report
  // ssdmErrNotImplemented.
  if (formatting == nullptr) return ssdmErrNotImplemented;
  return formatting->GetTextBlockParaFmtRun(this, block, textType, run, runLength, indentLevel, format);
}

BrmResult DPowerPointSlide::GetTextBlockCharFmtRun(uint32_t block, uint32_t textType, uint16_t run,
                                                   uint32_t* runLength, PowerPointCharFormat* format) {
  if (formatting == nullptr) return ssdmErrNotImplemented;
  return formatting->GetTextBlockCharFmtRun(this, block, textType, run, runLength, format);
}

BrmResult DPowerPointSlide::GetTextBlockAutoNumber(uint32_t block, uint32_t textType, uint32_t offset, VString* text,
                                                   bool* isBullet) {
  if (formatting == nullptr) return ssdmErrNotImplemented;
  return formatting->GetTextBlockAutoNumber(this, block, textType, offset, text, isBullet);
}

BrmResult DPowerPointSlide::GetRGB(uint32_t colour, uint8_t* flag, uint8_t* red, uint8_t* green, uint8_t* blue) {
  if (formatting == nullptr) return ssdmErrNotImplemented;
  return formatting->GetRGB(this, colour, flag, red, green, blue);
}

BrmResult DPowerPointSlide::RenderSlideBackground(IPowerPointModelDrawCallback* callback) {
  if (formatting == nullptr) return ssdmErrNotImplemented;
  return formatting->RenderSlideBackground(this, callback);
}

BrmResult DPowerPointSlide::RenderSlideObjects(IPowerPointModelDrawCallback* callback, bool parseOnly) {
  if (formatting == nullptr) return ssdmErrNotImplemented;
  return formatting->RenderSlideObjects(this, callback, parseOnly);
}

// Keeps the stored stream positions valid after bytes were inserted or removed at offset, without
// parsing anything again.
void DPowerPointSlide::Shift(uint32_t offset, int32_t delta) {
  for (uint32_t* position : {&entryPosition, &containerPosition, &drawingPosition}) MovePosition(position, offset, delta);
  MoveBlock(&notesBlock, offset, delta);
  for (unsigned k = 0; k < blocks.GetCount(); ++k) MoveBlock(&blocks[k], offset, delta);
  for (unsigned k = 0; k < animationTargets.GetCount(); ++k) {
    PrvAnimationTarget& target = animationTargets[k];
    for (uint32_t* position : {&target.visualShapeAtom, &target.timeNode2, &target.timeNode4})
      MovePosition(position, offset, delta);
  }
  // The cached text is keyed by a position: it no longer names the same bytes.
  ClearTextCache();
}

// Brings the slide back to its unparsed state and runs Init on the new list entry. The cleared
// positions and flags matter: a leftover containerPosition or containerParsed would make the lazy
// getters keep using the old container.
BrmResult DPowerPointSlide::Reload(uint32_t slideListPosition, const DVector<PrvExtParaAtom>* extParaAtoms) {
  FreeTextBlocks();
  ClearTextCache();
  containerPosition = 0;
  drawingPosition = 0;
  drawingLength = 0;
  containerParsed = false;
  slideTextExamined = false;
  textBoxCount = 0;
  textBoxesAdded = false;
  return Init(parent, listeners, slideListPosition, extParaAtoms);
}

// A data shift concerns every slide that listens, whereas the other three messages act only on the
// slide whose id equals the key. Foreign channels and unknown types are ignored with NO_ERROR.
BrmResult DPowerPointSlide::HandleMessage(uint32_t channel, IMessage* message) {
  if (channel != kPptModelChannel || message == nullptr) return NO_ERROR;
  switch (message->GetType()) {
    case kPptDataShiftMessage: {
      const auto* shift = static_cast<DPowerPointDataShiftMessage*>(message);
      Shift(shift->offset, shift->delta);
      return NO_ERROR;
    }
    case kPptSlideReloadMessage: {
      const auto* reload = static_cast<DPowerPointSlideReloadMessage*>(message);
      if (slideAtomCopy == nullptr || reload->slideKey != slideAtomCopy->slideId) return NO_ERROR;
      return Reload(reload->entryValue, reload->atoms);
    }
    case kPptSlideContainerReloadMessage: {
      const auto* reload = static_cast<DPowerPointSlideKeyMessage*>(message);
      if (slideAtomCopy == nullptr || reload->slideKey != slideAtomCopy->slideId) return NO_ERROR;
      // Clearing the flag makes the next ParseSlideContainer read the container again. The text
      // blocks and atom copies are kept, unlike in a full reload.
      containerParsed = false;
      return ParseSlideContainerForAnimation();
    }
    case kPptSlideDeleteMessage: {
      const auto* deleted = static_cast<DPowerPointSlideKeyMessage*>(message);
      if (slideAtomCopy == nullptr || deleted->slideKey != slideAtomCopy->slideId) return NO_ERROR;
      // The object itself survives, since others may still hold references to it. Without its atom
      // GetSlideID reports ssdmErrSlideNotFound and later keyed messages no longer match. The
      // pointers are nulled because FreeTextBlocks deletes them again later.
      delete slideAtomCopy;
      delete notesAtomCopy;
      slideAtomCopy = nullptr;
      notesAtomCopy = nullptr;
      return NO_ERROR;
    }
    default:
      return NO_ERROR;
  }
}

}  // namespace lanternarium
