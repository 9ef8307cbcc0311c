/*
 * Answers the model and slide interfaces from plain data that a test fills in, and records the
 * operations called on them. An operation is recorded and its scripted result looked up, usually
 * through Call, before the data is used, so a scripted failure normally returns early. Slides
 * share their model's script and record under a "slide." prefix. Editing operations other than
 * Replace are recorded without changing the slides. State kept between calls ties SetSelection to
 * Replace, SuspendFile to UnsuspendFile, and GetSlideOutline to ReleaseSlideOutline.
 */
#include "lanternarium-engine/model/tests/support/FakeModel.h"

#include <cstring>
#include <new>

#include "lanternarium-engine/view/DPresViewState.h"
#include "package/docprops/DocProps.h"
#include "platform/core/VString.h"

namespace lanternarium::test {

namespace {

// A newly allocated 0-terminated copy (delete[]), or only the length when text is null.
BrmResult CopyOut(const std::u16string& from, uint16_t** text, uint32_t* length) {
  // The length is required even when the text is what the caller wants. It leaves out the
  // terminating 0: u"ab" reports 2 although three units are allocated.
  if (length == nullptr) return generalErrInvalidParameter;
  *length = static_cast<uint32_t>(from.size());
  if (text == nullptr) return NO_ERROR;
  *text = new (std::nothrow) uint16_t[from.size() + 1];
  if (*text == nullptr) return generalErrMemoryError;
  std::memcpy(*text, from.c_str(), (from.size() + 1) * sizeof(uint16_t));
  return NO_ERROR;
}

// SetString gets the length in 16-bit units, whereas GetNumBytes, used in Replace, counts bytes.
// An empty string goes in as a lone terminator with length 0.
BrmResult SetWide(VString* to, const std::u16string& from) {
  if (to == nullptr) return generalErrInvalidParameter;
  static const uint16_t kEmpty[] = {0};
  if (from.empty()) return to->SetString(kEmpty, 0, VString::kEncodingUTF16LE);
  return to->SetString(reinterpret_cast<const uint16_t*>(from.c_str()), static_cast<unsigned>(from.size()),
                       VString::kEncodingUTF16LE);
}

}  // namespace

// An operation without a scripted entry succeeds. The name must match exactly, including the
// "slide." prefix, and the lookup itself records nothing.
BrmResult FakeScript::ResultOf(const std::string& operation) const {
  const auto found = results.find(operation);
  return found != results.end() ? found->second : NO_ERROR;
}

// Compares whole records, so operations recorded with arguments must be counted with them:
// "InsertSlideAtIndex 2" matches, the bare name does not.
int FakeScript::Count(const std::string& operation) const {
  int count = 0;
  for (const std::string& call : calls) count += call == operation ? 1 : 0;
  return count;
}

// ---- Slides ----------------------------------------------------------------------------------

BrmResult FakeSlide::Call(const char* operation) {
  // Recording comes before the lookup, so a call that is scripted to fail still shows up in the
  // record.
  script->Record(std::string("slide.") + operation);
  return script->ResultOf(std::string("slide.") + operation);
}

ISlide* FakeSlide::AddRef() {
  ++references;
  return this;
}

// The slide deletes itself with the last reference, so the caller must not touch it after its own
// Release.
void FakeSlide::Release() {
  if (--references == 0) delete this;
}

// On a scripted failure the output keeps the value the caller gave it. The pointer itself is not
// checked and must be valid, as in the other simple getters here.
BrmResult FakeSlide::GetSlideID(uint32_t* id) {
  BrmResult result = Call("GetSlideID");
  if (result == NO_ERROR) *id = data.id;
  return result;
}

BrmResult FakeSlide::GetMasterSlideID(uint32_t* id) {
  BrmResult result = Call("GetMasterSlideID");
  if (result == NO_ERROR) *id = data.masterId;
  return result;
}

BrmResult FakeSlide::GetTitleTextBlock(uint32_t* block) {
  BrmResult result = Call("GetTitleTextBlock");
  if (result != NO_ERROR) return result;
  // Types 0 and 6 both count as a title and the lowest index wins: types 1, 6, 0 give block 1.
  // Without a title the output is set to 0xFFFFFFFF along with the error.
  for (uint32_t index = 0; index < data.blocks.size(); ++index) {
    if (data.blocks[index].type == 0 || data.blocks[index].type == 6) {
      *block = index;
      return NO_ERROR;
    }
  }
  *block = 0xFFFFFFFF;
  return ssdmErrTextBlockNotFound;
}

BrmResult FakeSlide::GetTextBlockCount(uint32_t* count) {
  BrmResult result = Call("GetTextBlockCount");
  if (result == NO_ERROR) *count = static_cast<uint32_t>(data.blocks.size());
  return result;
}

BrmResult FakeSlide::GetTextBlockType(uint32_t block, uint32_t* type) {
  BrmResult result = Call("GetTextBlockType");
  if (result != NO_ERROR) return result;
  if (block >= data.blocks.size()) return ssdmErrInvalidTextBlockIndex;
  *type = data.blocks[block].type;
  return NO_ERROR;
}

BrmResult FakeSlide::GetTextBlockText(uint32_t block, uint16_t** text, uint32_t* length) {
  BrmResult result = Call("GetTextBlockText");
  if (result != NO_ERROR) return result;
  if (block >= data.blocks.size()) return ssdmErrInvalidTextBlockIndex;
  // The caller owns the text and frees it with delete[]. Passing no text pointer asks for the
  // length alone.
  return CopyOut(data.blocks[block].text, text, length);
}

// The character offset is ignored: runs are numbered from the start of the block whatever offset
// is asked for.
BrmResult FakeSlide::GetTextBlockParaFmtRun(uint32_t block, uint32_t, uint16_t run, uint32_t* runLength,
                                            uint16_t* indentLevel, PowerPointParaFormat*) {
  BrmResult result = Call("GetTextBlockParaFmtRun");
  if (result != NO_ERROR) return result;
  if (block >= data.blocks.size()) return ssdmErrInvalidTextBlockIndex;
  if (runLength == nullptr || indentLevel == nullptr) return generalErrInvalidParameter;
  const FakeTextBlock& b = data.blocks[block];
  std::vector<std::pair<uint32_t, uint16_t>> runs = b.paragraphs;
  // A block without scripted paragraphs reads as one run over its whole text at level 0. For
  // u"cde", run 0 has length 3 and run 1 is refused, which tells a caller walking the runs that
  // they have ended.
  if (runs.empty()) runs.push_back({static_cast<uint32_t>(b.text.size()), 0});
  if (run >= runs.size()) return generalErrInvalidParameter;
  *runLength = runs[run].first;
  *indentLevel = runs[run].second;
  return NO_ERROR;
}

// Has no successful outcome: the result is the scripted failure or, without one,
// generalErrNotImplemented. The outputs are left untouched.
BrmResult FakeSlide::GetTextBlockCharFmtRun(uint32_t, uint32_t, uint16_t, uint32_t*, PowerPointCharFormat*) {
  return Call("GetTextBlockCharFmtRun") != NO_ERROR ? script->ResultOf("slide.GetTextBlockCharFmtRun")
                                                     : generalErrNotImplemented;
}

// An unknown block is not an error here and gives an empty number and no bullet. isBullet may be
// null, but the text may not, since SetWide refuses it.
BrmResult FakeSlide::GetTextBlockAutoNumber(uint32_t block, uint32_t, uint32_t, VString* text, bool* isBullet) {
  BrmResult result = Call("GetTextBlockAutoNumber");
  if (result != NO_ERROR) return result;
  const bool known = block < data.blocks.size();
  if (isBullet != nullptr) *isBullet = known && data.blocks[block].bullet;
  return SetWide(text, known ? data.blocks[block].autoNumber : u"");
}

BrmResult FakeSlide::GetTextBlockFlags(uint32_t block, uint32_t* flags) {
  BrmResult result = Call("GetTextBlockFlags");
  if (result != NO_ERROR) return result;
  if (flags == nullptr) return generalErrInvalidParameter;
  // The notes block is not an index into the blocks, so it has to be answered before the range
  // check, which would refuse it.
  if (block == 0x8000) {
    *flags = 0;
    return NO_ERROR;
  }
  if (block >= data.blocks.size()) return ssdmErrInvalidTextBlockIndex;
  *flags = data.blocks[block].flags;
  return NO_ERROR;
}

// Treats the whole note as one paragraph wherever the offset lies: u"abc" gives 0 to 3, without
// the terminating 0.
BrmResult FakeSlide::GetNoteBlockParagraphBounds(uint32_t, uint32_t, uint32_t* start, uint32_t* end) {
  BrmResult result = Call("GetNoteBlockParagraphBounds");
  if (result != NO_ERROR) return result;
  *start = 0;
  *end = static_cast<uint32_t>(data.note.size());
  return NO_ERROR;
}

BrmResult FakeSlide::GetSlideLayout(uint32_t* layout) {
  BrmResult result = Call("GetSlideLayout");
  if (result == NO_ERROR) *layout = 0;
  return result;
}

// Even on success the type is not written, so a caller sees whatever it put there before.
BrmResult FakeSlide::GetLayoutPlaceholderType(uint32_t, uint32_t*) { return Call("GetLayoutPlaceholderType"); }
BrmResult FakeSlide::AddTextboxesAsTextBlocks() { return Call("AddTextboxesAsTextBlocks"); }

// The flag is separate from the text, so a test may script a slide that has a note with nothing in
// it.
BrmResult FakeSlide::HasNote(bool* has) {
  BrmResult result = Call("HasNote");
  if (result == NO_ERROR) *has = data.hasNote;
  return result;
}

BrmResult FakeSlide::GetNote(uint16_t** text, uint32_t* length) {
  BrmResult result = Call("GetNote");
  if (result != NO_ERROR) return result;
  return CopyOut(data.note, text, length);
}

BrmResult FakeSlide::GetNoteInParts(uint32_t start, uint16_t* buffer, uint32_t capacity, uint32_t* copied) {
  BrmResult result = Call("GetNoteInParts");
  if (result != NO_ERROR) return result;
  if (copied == nullptr) return generalErrInvalidParameter;
  // As the binary model: without a buffer the note's length; with one, up to capacity units from start,
  // clipped to the note and its terminating 0.
  if (buffer == nullptr) {
    *copied = static_cast<uint32_t>(data.note.size());
    return NO_ERROR;
  }
  // The terminating 0 counts as a unit to copy. For u"abc", start 0 leaves 4 units, start 3 leaves
  // the 0 alone and start 4 leaves none. Checking start first keeps the unsigned subtraction from
  // wrapping.
  const size_t available = start <= data.note.size() ? data.note.size() + 1 - start : 0;
  const size_t count = available < capacity ? available : capacity;
  if (count > 0) std::memcpy(buffer, data.note.c_str() + start, count * sizeof(uint16_t));
  *copied = static_cast<uint32_t>(count);
  return NO_ERROR;
}

// Either pointer may be null when the caller wants one dimension.
BrmResult FakeSlide::GetDimensions(uint32_t* width, uint32_t* height) {
  BrmResult result = Call("GetDimensions");
  if (result != NO_ERROR) return result;
  if (width != nullptr) *width = data.width;
  if (height != nullptr) *height = data.height;
  return NO_ERROR;
}

BrmResult FakeSlide::UsesMasterSlideBackground(bool* uses) {
  BrmResult result = Call("UsesMasterSlideBackground");
  if (result == NO_ERROR) *uses = false;
  return result;
}

BrmResult FakeSlide::LoadMasterTextStyles() { return Call("LoadMasterTextStyles"); }

BrmResult FakeSlide::HasDrawing(bool* has) {
  BrmResult result = Call("HasDrawing");
  if (result == NO_ERROR) *has = false;
  return result;
}

BrmResult FakeSlide::GetRGB(uint32_t, uint8_t*, uint8_t*, uint8_t*, uint8_t*) { return Call("GetRGB"); }
// Nothing is drawn: the callback is not called, and a test sees the rendering through the record
// alone.
BrmResult FakeSlide::RenderSlideBackground(IPowerPointModelDrawCallback*) { return Call("RenderSlideBackground"); }
BrmResult FakeSlide::RenderSlideObjects(IPowerPointModelDrawCallback*, bool) { return Call("RenderSlideObjects"); }
BrmResult FakeSlide::SetBackgroundRenderCache(DPowerPointSlideRenderingCache*) {
  return Call("SetBackgroundRenderCache");
}
BrmResult FakeSlide::GetTextBlockParagraphBoundaries(uint32_t, uint32_t, uint32_t*, uint32_t*) {
  return Call("GetTextBlockParagraphBoundaries");
}

// ---- The model -------------------------------------------------------------------------------

BrmResult FakeModel::Call(const std::string& operation) {
  // Model operations are recorded without a prefix, which keeps them apart from slide operations
  // in the shared record.
  script.Record(operation);
  return script.ResultOf(operation);
}

// The first slide with the id wins if a test gives two slides the same one. The pointer leads into
// the slides vector and goes stale when that vector grows or is replaced.
const FakeSlideData* FakeModel::SlideById(uint32_t id) const {
  for (const FakeSlideData& slide : slides) {
    if (slide.id == id) return &slide;
  }
  return nullptr;
}

void FakeModel::AddRef() { ++references; }

void FakeModel::Release() {
  if (--references == 0) delete this;
}

// The selection record is laid out as FakeSelection: two places of a 16-bit slide, a 16-bit block
// and a 32-bit offset.
BrmResult FakeModel::SetSelection(const PptSelection* newSelection) {
  BrmResult result = Call("SetSelection");
  if (result != NO_ERROR) return result;
  if (newSelection == nullptr) return generalErrInvalidParameter;
  // No range check is made, so a test can set places that do not exist; Replace is where they are
  // refused. The copy relies on PptSelection having exactly the layout of FakeSelection.
  std::memcpy(&selection, newSelection, sizeof selection);
  return NO_ERROR;
}

BrmResult FakeModel::GetSelection(PptSelection* out) {
  BrmResult result = Call("GetSelection");
  if (result != NO_ERROR) return result;
  if (out == nullptr) return generalErrInvalidParameter;
  std::memcpy(out, &selection, sizeof selection);
  return NO_ERROR;
}

// The count has 16 bits, so a test must stay below 65536 slides. The flag is ignored, as it is in
// GetSlideID.
BrmResult FakeModel::GetSlideCount(uint16_t* count, bool) {
  BrmResult result = Call("GetSlideCount");
  if (result != NO_ERROR) return result;
  if (count == nullptr) return generalErrInvalidParameter;
  *count = static_cast<uint16_t>(slides.size());
  return NO_ERROR;
}

BrmResult FakeModel::GetSlideID(uint16_t index, uint32_t* id, bool) {
  BrmResult result = Call("GetSlideID");
  if (result != NO_ERROR) return result;
  if (index >= slides.size()) return ssdmErrSlideNotFound;
  *id = slides[index].id;
  return NO_ERROR;
}

// The new slide gets pointers to the model's script and live slide record, so it must be released
// before the model goes away. An unknown id returns without writing the output.
BrmResult FakeModel::GetSlide(uint32_t id, ISlide** slide) {
  BrmResult result = Call("GetSlide");
  if (result != NO_ERROR) return result;
  const FakeSlideData* data = SlideById(id);
  if (data == nullptr) return ssdmErrSlideNotFound;
  *slide = new (std::nothrow) FakeSlide(*data, &script, &liveSlides);
  return *slide != nullptr ? NO_ERROR : generalErrMemoryError;
}

// The title is a scripted value of its own and is not taken from the slide's title block, so a
// test that needs both has to set both.
BrmResult FakeModel::GetSlideTitle(uint32_t id, VString* out) {
  BrmResult result = Call("GetSlideTitle");
  if (result != NO_ERROR) return result;
  const FakeSlideData* data = SlideById(id);
  if (data == nullptr) return ssdmErrSlideNotFound;
  return SetWide(out, data->title);
}

BrmResult FakeModel::GetSlideTiming(uint32_t, uint32_t* milliseconds) {
  BrmResult result = Call("GetSlideTiming");
  if (result == NO_ERROR && milliseconds != nullptr) *milliseconds = 0;
  return result;
}

// The last index is inclusive: three slides give 0 to 2. An empty presentation gives 0 to 0, the
// same as a single slide.
BrmResult FakeModel::GetSlideshowRange(uint16_t* first, uint16_t* last) {
  BrmResult result = Call("GetSlideshowRange");
  if (result != NO_ERROR) return result;
  *first = 0;
  *last = static_cast<uint16_t>(slides.empty() ? 0 : slides.size() - 1);
  return NO_ERROR;
}

// Has no successful outcome: without a scripted failure, no font index is known. GetPictureInfo
// treats pictures the same way.
BrmResult FakeModel::GetFontInfo(uint32_t, uint16_t*, uint16_t*, uint16_t*, uint16_t*, uint32_t) {
  return Call("GetFontInfo") != NO_ERROR ? script.ResultOf("GetFontInfo") : ssdmErrInvalidFontIndex;
}
BrmResult FakeModel::GetPictureInfo(uint32_t, uint16_t*, IBrmStream**) {
  return Call("GetPictureInfo") != NO_ERROR ? script.ResultOf("GetPictureInfo") : ssdmErrInvalidPictureIndex;
}
BrmResult FakeModel::GetVisibleWordBounds(uint16_t, uint16_t, uint32_t, bool, uint32_t*, uint32_t*) {
  return Call("GetVisibleWordBounds");
}
BrmResult FakeModel::FlattenPlaceholderText(DList<CharacterBlock*>*) {
  return Call("FlattenPlaceholderText") != NO_ERROR ? script.ResultOf("FlattenPlaceholderText") : ssdmErrNotImplemented;
}
BrmResult FakeModel::FlattenNoteText(DList<CharacterBlock*>*) {
  return Call("FlattenNoteText") != NO_ERROR ? script.ResultOf("FlattenNoteText") : ssdmErrNotImplemented;
}
BrmResult FakeModel::OpenFile(VFile*, IPlatformExtender*, VString*, VString* second) {
  BrmResult result = Call("OpenFile");
  // The extra record tells a test whether a second string was passed. It is written whether or not
  // the open succeeds.
  if (second != nullptr) script.Record("OpenFile.second");
  return result;
}
BrmResult FakeModel::CloseFile() { return Call("CloseFile"); }
// Keeps the view mode and selection for UnsuspendFile. A scripted failure or a missing view state
// returns before anything is stored, so earlier values stay in place.
BrmResult FakeModel::SuspendFile(DPresViewState* viewState) {
  BrmResult result = Call("SuspendFile");
  if (result != NO_ERROR || viewState == nullptr) return result;
  suspendedMode = viewState->viewMode;
  return viewState->GetSelection(&suspendedSelection);
}

// Plays the outcome chosen in suspension. Apart from recovered, the output flags are set to true
// where they apply and never cleared, so the caller must start them at false.
BrmResult FakeModel::UnsuspendFile(VFile*, VString*, IPlatformExtender*, DataRecoveryPrefType preference,
                                   const FileSignature*, DPresViewState* viewState, bool* notResumed,
                                   bool* tempFilesMissing, bool* recovered, bool* viewStateRestored) {
  BrmResult result = Call("UnsuspendFile");
  if (result != NO_ERROR) return result;
  switch (suspension) {
    case Suspension::kFileChanged:
      if (preference == kRecoveryAbandon) return NO_ERROR;  // the file as it is on disk
      *notResumed = true;
      // A changed file can be opened just by abandoning the saved work. Asking to resume reports
      // the mismatch, and another preference reports that it is not implemented.
      return preference == kRecoveryResume ? ssdmErrFileMismatchedChecksum : ssdmErrNotImplemented;
    case Suspension::kClean:
      // The resume succeeds either way. viewStateRestored tells the caller whether its view state
      // was really filled in from the last SuspendFile.
      if (viewStateMatches && viewState != nullptr) {
        viewState->viewMode = suspendedMode;
        viewState->SetSelection(suspendedSelection);
        *viewStateRestored = true;
      }
      return NO_ERROR;
    // Missing working files are reported through the flag alone; the call itself succeeds.
    case Suspension::kWorkingFilesMissing:
      *tempFilesMissing = true;
      return NO_ERROR;
    case Suspension::kNeedsRecovery:
      // Resuming is refused until the caller picks another preference. Recovering then succeeds
      // with recovered set, and abandoning succeeds with it cleared.
      if (preference == kRecoveryResume) {
        *notResumed = true;
        return ssdmErrFileNeedsRecovery;
      }
      *recovered = preference == kRecoveryRecover;
      return NO_ERROR;
    case Suspension::kOther:
      return NO_ERROR;
  }
  // Reached just when suspension holds a value outside the enumerators. Leaving out a default lets
  // the compiler warn when a new one is not handled.
  return NO_ERROR;
}

BrmResult FakeModel::CloseSuspendedFile(IPlatformExtender*, const FileSignature&, bool) {
  return Call("CloseSuspendedFile");
}

BrmResult FakeModel::GetFileSignature(FileSignature* out) {
  BrmResult result = Call("GetFileSignature");
  if (result == NO_ERROR) *out = signature;
  return result;
}

BrmResult FakeModel::Repoint(const VFile*) { return Call("Repoint"); }
BrmResult FakeModel::SaveFile() { return Call("SaveFile"); }
BrmResult FakeModel::SaveFileAs(VFile*, bool) { return Call("SaveFileAs"); }
BrmResult FakeModel::CopyFileAs(VFile*) { return Call("CopyFileAs"); }

BrmResult FakeModel::CreateSingleSlideFile(uint16_t index, const uint16_t*) {
  // The index goes into the record but not into the scripted name: a test fails
  // "CreateSingleSlideFile" and looks for "CreateSingleSlideFile 3".
  script.Record("CreateSingleSlideFile " + std::to_string(index));
  return script.ResultOf("CreateSingleSlideFile");
}

BrmResult FakeModel::GetFileEdited(bool* out) {
  BrmResult result = Call("GetFileEdited");
  if (result == NO_ERROR) *out = edited;
  return result;
}

BrmResult FakeModel::GetOptionalDataActions(uint32_t mask, uint32_t* actions) {
  BrmResult result = Call("GetOptionalDataActions");
  // Reports no action outside the mask: actions 6 with mask 3 give 2.
  if (result == NO_ERROR) *actions = optionalActions & mask;
  return result;
}

// Records the kind and then the length, so five units of kind 2 read "SetText 2 5". A null text is
// recorded with length 0 whatever length was passed.
BrmResult FakeModel::SetText(const uint16_t* text, uint32_t length, uint32_t kind) {
  script.Record("SetText " + std::to_string(kind) + " " +
                std::to_string(text != nullptr ? length : 0));
  // Keeps the first unit of the text, so u"ab" leaves a here. A null or empty text leaves the
  // earlier value.
  if (text != nullptr && length > 0) lastCharacter = text[0];
  return script.ResultOf("SetText");
}

BrmResult FakeModel::InsertSlide() { return Call("InsertSlide"); }

BrmResult FakeModel::InsertSlideAtIndex(int32_t index) {
  script.Record("InsertSlideAtIndex " + std::to_string(index));
  return script.ResultOf("InsertSlideAtIndex");
}

BrmResult FakeModel::DuplicateSlide() { return Call("DuplicateSlide"); }
BrmResult FakeModel::DeleteSlide() { return Call("DeleteSlide"); }

BrmResult FakeModel::SetSlideOrder(const uint32_t* slideIds) {
  std::string call = "SetSlideOrder";
  // Reads one id per slide, so the array must hold at least that many. Three slides could give
  // "SetSlideOrder 3 1 2", and a null array leaves the bare name. The slides keep their order.
  for (size_t i = 0; slideIds != nullptr && i < slides.size(); ++i) call += " " + std::to_string(slideIds[i]);
  script.Record(call);
  return script.ResultOf("SetSlideOrder");
}

BrmResult FakeModel::Promote() { return Call("Promote"); }
BrmResult FakeModel::Demote() { return Call("Demote"); }
BrmResult FakeModel::Cut(VFile*) { return Call("Cut"); }
BrmResult FakeModel::Copy(VFile*) { return Call("Copy"); }
BrmResult FakeModel::Paste(VFile*) { return Call("Paste"); }
BrmResult FakeModel::Replace(VString* text) {
  BrmResult result = Call("Replace");
  if (result != NO_ERROR) return result;
  // Makes one chosen call fail so that a test can break off a run of replacements midway. Calls
  // already failed by the script are not counted.
  if (++replaceCalls == failReplaceOnCall) return generalErrUnknownError;
  // The selection must lie within one block of one existing slide and must not run backwards.
  if (text == nullptr || selection.startSlide >= slides.size() || selection.startSlide != selection.endSlide ||
      selection.startBlock != selection.endBlock || selection.startOffset > selection.endOffset) {
    return generalErrInvalidParameter;
  }
  FakeSlideData& slide = slides[selection.startSlide];
  // Chooses the string to edit: the note for block 0x8000, the block's text for a known index, and
  // null for an unknown one.
  std::u16string* target = selection.startBlock == 0x8000 ? &slide.note
                           : selection.startBlock < slide.blocks.size() ? &slide.blocks[selection.startBlock].text
                                                                        : nullptr;
  // Checking the end is enough, because the start was found not to lie after it.
  if (target == nullptr || selection.endOffset > target->size()) return generalErrInvalidParameter;
  VString wide;
  // Works on a copy so that the conversion to UTF-16 does not change the caller's string. An empty
  // text skips the conversion.
  result = wide.Copy(*text);
  if (result == NO_ERROR && wide.GetNumBytes() != 0) result = wide.Convert(VString::kEncodingUTF16LE);
  if (result != NO_ERROR) return result;
  const auto* units = reinterpret_cast<const char16_t*>(wide.GetWideStringPointer());
  // An empty text may have no pointer and then becomes an empty replacement, which deletes the
  // selected range.
  const std::u16string replacement(units != nullptr ? units : u"", units != nullptr ? wide.GetNumBytes() / 2 : 0);
  // Replacing 1 to 2 of u"abc" with u"XY" gives u"aXYc". The selection is not moved, so the caller
  // must set it again before the next replacement.
  target->replace(selection.startOffset, selection.endOffset - selection.startOffset, replacement);
  return NO_ERROR;
}
BrmResult FakeModel::ReplaceAll(IFindEngine*, VString*, VString*, uint16_t*) { return Call("ReplaceAll"); }
BrmResult FakeModel::Undo() { return Call("Undo"); }
BrmResult FakeModel::Redo() { return Call("Redo"); }

BrmResult FakeModel::CheckCanEditInSelection(bool* can, bool) {
  BrmResult result = Call("CheckCanEditInSelection");
  if (result == NO_ERROR) *can = canEdit;
  return result;
}

BrmResult FakeModel::GetSlideOutline(int32_t slide, SlideOutlineData** items, int32_t* count) {
  BrmResult result = Call("GetSlideOutline");
  if (result != NO_ERROR) return result;
  // The negative check must come before the cast, which would turn -1 into a huge index.
  if (slide < 0 || static_cast<size_t>(slide) >= slides.size()) return ssdmErrSlideNotFound;
  const std::vector<FakeOutlineItem>& outline = slides[slide].outline;
  *items = new SlideOutlineData[outline.size() + 1];
  // The map remembers the strings under the array's address, as the items hold plain pointers. The
  // caller must therefore return the array through ReleaseSlideOutline rather than delete it.
  std::vector<VString*>& texts = outlines[*items];
  for (size_t i = 0; i < outline.size(); ++i) {
    texts.push_back(new VString());
    SetWide(texts.back(), outline[i].text);
    (*items)[i].text = texts.back();
    (*items)[i].level = outline[i].level;
    (*items)[i].textBlock = outline[i].textBlock;
  }
  *count = static_cast<int32_t>(outline.size());
  return NO_ERROR;
}

// Accepts a null pointer and clears the caller's pointer at the end, so a second release through
// the same variable does nothing. The call is recorded in either case.
BrmResult FakeModel::ReleaseSlideOutline(SlideOutlineData** items) {
  script.Record("ReleaseSlideOutline");
  if (items == nullptr || *items == nullptr) return NO_ERROR;
  for (VString* text : outlines[*items]) delete text;
  // The entry has to go along with the array. A later outline could be allocated at the same
  // address and would then add its strings to the deleted ones.
  outlines.erase(*items);
  delete[] *items;
  *items = nullptr;
  return NO_ERROR;
}

BrmResult FakeModel::GetDocProperties(doc_props_t* properties) {
  BrmResult result = Call("GetDocProperties");
  if (result != NO_ERROR) return result;
  SetWide(&properties->title, title);
  SetWide(&properties->author, author);
  SetWide(&properties->description, description);
  properties->created = created;
  properties->last_saved = lastSaved;
  return NO_ERROR;
}

BrmResult FakeModel::ReleaseMemory() { return Call("ReleaseMemory"); }

// The count is a scripted value and is not worked out from the slides' notes.
// GetOutlineCharacterCount follows the same rule.
BrmResult FakeModel::GetNoteCharacterCount(uint32_t* count) {
  BrmResult result = Call("GetNoteCharacterCount");
  if (result == NO_ERROR) *count = noteCharacters;
  return result;
}

BrmResult FakeModel::GetOutlineCharacterCount(uint32_t* count) {
  BrmResult result = Call("GetOutlineCharacterCount");
  if (result == NO_ERROR) *count = outlineCharacters;
  return result;
}

// Gives ten characters to a slide without looking at its text: slide 2 covers 20 to 30. The mode
// affects just the record. Tests that need real offsets call the DLNTRModelBase version by its
// qualified name.
BrmResult FakeModel::GetSlideCharacterRange(uint32_t mode, int32_t slide, uint32_t* first, uint32_t* end) {
  script.Record("GetSlideCharacterRange " + std::to_string(mode) + " " + std::to_string(slide));
  BrmResult result = script.ResultOf("GetSlideCharacterRange");
  if (result != NO_ERROR) return result;
  *first = static_cast<uint32_t>(slide) * 10;
  *end = static_cast<uint32_t>(slide) * 10 + 10;
  return NO_ERROR;
}

}  // namespace lanternarium::test
