// Plays a random sequence of lntr_ entries with random arguments against scripted presentation
// models (or, for some inputs, the engine's own models of its binary template): the input lays out the
// slides and the selection, makes model operations fail with chosen codes, and picks each call and its
// arguments. Every sequence must end in result codes, never a crash, a leak or a model left behind; the
// working folder is empty once the instance is released.
#include <dirent.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lanternarium-engine/action/DActionManager.h"
#include "lanternarium-engine/action/templates/PresentationTemplates.h"
#include "lanternarium-engine/interface/DLNTREngine.h"
#include "lanternarium-engine/interface/LntrHandles.h"
#include "lanternarium-engine/interface/LntrInterface.h"
#include "lanternarium-engine/model/tests/support/FakeModel.h"
#include "testsupport/ScratchFolder.h"

namespace {

using lanternarium::test::FakeModel;

// Turns the input into a stream of small choices. Reads past the end give 0 instead of failing, so
// a short input still decodes into a full layout and a complete last call.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data(data), size(size) {}
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  // The top byte is widened before its shift, since a value of 0x80 or more shifted by 24 would
  // not fit a signed int.
  uint32_t Word() { return Byte() | (Byte() << 8) | (Byte() << 16) | (static_cast<uint32_t>(Byte()) << 24); }
  bool More() const { return at < size; }
  // Gives 0 to most characters from an alphabet of eight, so short search texts have a real chance
  // of occurring in the slides. Carriage return and vertical tab are among them, which brings
  // breaks into the text.
  std::u16string Text(uint32_t most) {
    std::u16string text(Byte() % (most + 1), u'a');
    for (char16_t& c : text) c = static_cast<char16_t>(u"aB c\r\x0b\xe9."[Byte() % 8]);
    return text;
  }

 private:
  const uint8_t* data;
  size_t size;
  size_t at = 0;
};

// Input bytes pick entries by position, here and in kCodes. Inserting or reordering entries
// changes what a stored input plays.
const char* const kOperations[] = {
    "OpenFile", "CloseFile", "SaveFile", "SaveFileAs", "CopyFileAs", "SuspendFile", "UnsuspendFile",
    "CloseSuspendedFile", "GetFileSignature", "GetSelection", "GetSlideCount", "GetSlideID", "GetSlide",
    "CheckCanEditInSelection", "SetText", "Undo", "Redo", "Cut", "Copy", "Paste", "Promote", "Demote",
    "DeleteSlide", "DuplicateSlide", "SetSlideOrder", "GetOptionalDataActions", "slide.GetTextBlockType",
    "slide.GetNote", "slide.GetNoteInParts", "GetDocProperties", "InsertSlideAtIndex"};
const BrmResult kCodes[] = {ssViewErrInvalidParam, ssdmErrUnknownError, ssActionErrNoSelection, vfileErrInvalidOpenMode,
                            ssdmErrXmlShapeNotFound, ssdmErrLowStorageCannotSave, generalErrNotImplemented,
                            ssdmErrFileNotRecognized};

// The presentation every model of this input starts with.
struct Layout {
  std::vector<lanternarium::test::FakeSlideData> slides;
  lanternarium::test::FakeSelection selection;
  // The names point at the literals in kOperations, so copying a Layout leaves them valid.
  std::vector<std::pair<const char*, BrmResult>> failures;
  int suspension = 0;
  uint32_t actions = 0;
};

// The factory function has no context parameter, so the layout reaches it through this static
// object. It holds one input's layout at a time.
Layout& CurrentLayout() {
  static Layout layout;
  return layout;
}

// Ignores the requested format and builds a new model from the current layout each time. A
// document opened again therefore starts from the original slides, not from the edits of an
// earlier model.
BrmResult MakeScripted(lanternarium::FileFormatType, lanternarium::IModel** made) {
  const Layout& layout = CurrentLayout();
  auto* model = new FakeModel();
  model->slides = layout.slides;
  model->selection = layout.selection;
  model->optionalActions = layout.actions;
  model->suspension = static_cast<FakeModel::Suspension>(layout.suspension);
  for (const auto& failure : layout.failures) model->script.Fail(failure.first, failure.second);
  *made = model;
  return NO_ERROR;
}

// Reads its bytes in a fixed order and reduces each choice by a modulo, so any input gives a
// usable layout. Moving a read changes the meaning of all bytes after it.
Layout ReadLayout(Input* input) {
  Layout layout;
  const uint32_t slides = input->Byte() % 5;
  for (uint32_t s = 0; s < slides; ++s) {
    lanternarium::test::FakeSlideData slide;
    // Ids run from 256 to 259 while indexes run from 0 to 3, so code that mixes the two up does
    // not work by accident.
    slide.id = 256 + s;
    slide.blocks.resize(input->Byte() % 4);
    for (auto& block : slide.blocks) {
      block.type = input->Byte() % 9;
      block.flags = input->Byte() % 2;
      block.text = input->Text(12);
    }
    slide.hasNote = (input->Byte() & 1) != 0;
    slide.note = input->Text(10);
    layout.slides.push_back(slide);
  }
  // A slide has at most three blocks here, so 0 to 2 may name a real one and the two large values
  // never do.
  const uint16_t blocks[] = {0, 1, 2, 0x8000, 0x7FFE};
  // The index runs from 0 to 5 with at most four slides, so the selection can lie past the end,
  // and always does when there are no slides.
  layout.selection.startSlide = layout.selection.endSlide = input->Byte() % 6;
  layout.selection.startBlock = blocks[input->Byte() % 5];
  layout.selection.endBlock = (input->Byte() & 1) != 0 ? layout.selection.startBlock : blocks[input->Byte() % 5];
  // The offsets are drawn independently, so the end can come before the start, and values up to 15
  // can exceed the 12 characters a block may hold.
  layout.selection.startOffset = input->Byte() % 16;
  layout.selection.endOffset = input->Byte() % 16;
  // Schedules up to three failures; the same operation may be drawn more than once.
  for (uint32_t n = input->Byte() % 4; n > 0; --n) {
    layout.failures.emplace_back(kOperations[input->Byte() % (sizeof kOperations / sizeof *kOperations)],
                                 kCodes[input->Byte() % (sizeof kCodes / sizeof *kCodes)]);
  }
  layout.suspension = input->Byte() % 5;
  layout.actions = input->Word();
  return layout;
}

// Keeps the wide strings alive for the whole run, because the calls receive bare pointers into
// them.
struct Paths {
  std::string folder;
  std::u16string document;
  std::u16string other;
  std::u16string clipboard;
};

bool FolderExists(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  closedir(dir);
  return true;
}

// Widens byte by byte, which is right for ASCII paths only.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }
// The pointer is borrowed. P16(Wide(x)) works inside a call because the temporary lives until the
// full expression ends, but the result must not be stored.
const uint16_t* P16(const std::u16string& text) { return reinterpret_cast<const uint16_t*>(text.c_str()); }

const Paths& ScratchPaths() {
  // Runs once per process, so all inputs share one folder. That is why the document is written
  // again for each input and the working folder has to be empty after each.
  static const Paths paths = [] {
    Paths made;
    made.folder = officina::test::MakeScratchFolder("lntr_calls");
    made.document = Wide(made.folder + "/deck.ppt");
    made.other = Wide(made.folder + "/other.ppt");
    made.clipboard = Wide(made.folder + "/clip.bin");
    return made;
  }();
  return paths;
}

// Makes one call. The signature, view mode, slide and call number are read first whichever call
// follows, then the call's own arguments. Result codes are mostly ignored, since a refusal is a
// valid outcome.
void Play(lntr_file_instance file, Input* input, const Paths& paths) {
  // Static so that the memory outlives this function; a view buffer set in one step may still be
  // in use in a later one.
  static uint32_t pixels[3][64];
  lntr_file_signature signature{input->Word(), input->Word()};
  lntr_file_format_type format = LNTR_FORMAT_PPT;
  lntr_find_status status = LNTR_FIND_FINISHED;
  lntr_find_result result{};
  lntr_clipboard clipboards[2] = {{0, P16(paths.clipboard)}, {0, P16(paths.other)}};
  // Runs from 0 to 3, and 3 is kNoViewMode, so calls also get a mode that is no view.
  const auto mode = static_cast<lntr_view_mode>(input->Byte() % 4);
  // Runs from -1 to 5, so it falls on both sides of the valid indexes of a layout with at most
  // four slides.
  const int32_t slide = static_cast<int32_t>(input->Byte() % 7) - 1;
  // Cases 0 to 32 are labelled and 33 reaches the default. A new case needs a larger modulus, or
  // it is never picked.
  switch (input->Byte() % 34) {
    case 0: lntr_file_open_file(file, P16(paths.document), nullptr, &signature, &format); break;
    case 1: lntr_file_close_file(file); break;
    case 2: lntr_file_save_file(file, &signature); break;
    case 3: lntr_file_save_file_as(file, P16(paths.other), (input->Byte() & 1) != 0, &signature); break;
    case 4: lntr_file_copy_file_as(file, P16(paths.other)); break;
    case 5: lntr_file_suspend_file(file); break;
    case 6: lntr_file_unsuspend_file(file, P16(paths.document), nullptr, &signature); break;
    case 7: lntr_file_recover_suspended_edits(file, P16(paths.document), nullptr, &signature); break;
    case 8: lntr_file_abandon_suspended_edits(file, P16(paths.document), nullptr, &signature); break;
    case 9: lntr_file_close_suspended_file(file, P16(paths.document), &signature, false); break;
    case 10: {
      const std::u16string text = input->Text(6);
      lntr_file_enter_text(file, P16(text));
      break;
    }
    case 11:
      lntr_file_enter_control_character(file, static_cast<lntr_control_char>(input->Byte() % 7),
                                        (input->Byte() & 1) != 0);
      break;
    case 12: lntr_file_undo(file); break;
    case 13: lntr_file_redo(file); break;
    // The count is 1 or 2 and must not exceed the size of the clipboards array.
    case 14: lntr_file_copy(file, 1 + input->Byte() % 2, clipboards); break;
    case 15: lntr_file_cut(file, 1 + input->Byte() % 2, clipboards); break;
    case 16: lntr_file_paste(file, &clipboards[0]); break;
    case 17: lntr_file_promote(file); break;
    case 18: lntr_file_demote(file); break;
    case 19: {
      uint32_t order[8];
      // Positions can repeat or lie past the last slide, so the entry also receives orders that
      // are not permutations.
      for (uint32_t& position : order) position = input->Byte() % 8;
      lntr_file_set_slide_order(file, order);
      break;
    }
    case 20: lntr_file_insert_slide(file, slide); break;
    case 21: lntr_file_delete_slide(file, slide); break;
    case 22: lntr_file_duplicate_slide(file, slide); break;
    case 23: {
      uint16_t buffer[24];
      int32_t needed = 0;
      // At most 24, the size of the buffer. The capacity is kept when a null buffer is passed, so
      // that combination is played too.
      const int32_t capacity = input->Byte() % 25;
      lntr_get_slide_note(file, slide, (input->Byte() & 1) != 0 ? buffer : nullptr, capacity,
                          static_cast<int32_t>(input->Byte() % 12) - 1, &needed);
      break;
    }
    case 24: {
      uint16_t buffer[16];
      int32_t needed = 0;
      int32_t count = 0;
      bool has = false;
      lntr_get_slide_count(file, &count);
      lntr_get_slide_title(file, slide, buffer, 16, &needed);
      lntr_slide_has_note(file, slide, &has);
      break;
    }
    case 25: {
      const std::u16string search = input->Text(3);
      const std::u16string replacement = input->Text(3);
      lntr_file_set_find_replace_parameters(file, P16(search), P16(replacement), input->Byte());
      break;
    }
    case 26: lntr_file_initialize_slide_find_replace(file, slide, input->Byte()); break;
    case 27: lntr_file_initialize_outline_find_replace(file, slide, input->Byte()); break;
    case 28: lntr_file_find_next(file, &status, &result); break;
    case 29: lntr_file_replace(file, &status, &result); break;
    case 30: {
      int32_t count = 0;
      lntr_file_do_replace_all(file, &status, &count);
      break;
    }
    case 31: {
      lntr_find_region region{nullptr, 0};
      // After success the rectangles belong to the caller and are released with free, unlike the
      // block that the result list keeps for itself. After a failure there is nothing to release.
      if (lntr_file_get_found_region(file, &region) == NO_ERROR) std::free(region.rects);
      lntr_file_end_find_replace(file);
      break;
    }
    case 32:
      // There are three buffers but four possible modes, so the modulo sends mode 3 to the first
      // buffer.
      lntr_file_set_view_buffer(file, mode, 0, (input->Byte() & 1) != 0 ? pixels[mode % 3] : nullptr, 4, 4);
      break;
    default: {
      bool possible = false;
      lntr_file_is_edit_type_possible(file, static_cast<lntr_conditional_edit_type>(input->Byte() % 8), &possible);
      break;
    }
  }
}

}  // namespace

// Writes the document, reads the layout, creates an instance, plays the calls and releases it. The
// check at the end only makes sense after the release, since an open document may have working
// files.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input input(data, size);
  const Paths& paths = ScratchPaths();
  // The document afresh (a save-as of an earlier input may have moved it).
  if (FILE* out = std::fopen((paths.folder + "/deck.ppt").c_str(), "wb")) {
    std::fwrite(lanternarium::kBinaryTemplate, 1, lanternarium::kBinaryTemplateSize, out);
    std::fclose(out);
  }
  // Has to be in place before the first call that makes a model. It is read even when the engine's
  // own models are used, so the later bytes keep their positions.
  CurrentLayout() = ReadLayout(&input);
  lntr_file_instance file = nullptr;
  if (lntr_get_file_instance(nullptr, P16(Wide(paths.folder)), &file) != NO_ERROR) return 0;
  // Most inputs play against scripted models, some against the engine's own models of the template.
  if (input.Byte() % 4 != 0) lanternarium::EngineOf(file)->GetActionManager()->SetModelFactory(MakeScripted);
  // The limit of 64 calls bounds the time one input can take, however long it is.
  for (int steps = 0; steps < 64 && input.More(); ++steps) Play(file, &input, paths);
  lntr_release_file_instance(&file);
  // Whatever the sequence, no working file outlives the instance.
  const std::string working = paths.folder + "/Lanternarium";
  // The folder may not exist, which counts as nothing left behind. The trap stops the process in
  // builds without assertions too, so the fuzzer records the input.
  if (FolderExists(working) && !officina::test::IsFolderEmpty(working)) __builtin_trap();
  return 0;
}
